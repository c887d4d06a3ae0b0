#pragma once

#include <windows.h>

namespace fenwix::platform::win32 {

// OK button, error icon, in front of every other window; with no owner, a
// worker thread can show it while the UI thread goes on.
inline constexpr UINT ERROR_BOX_STYLE = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST;
inline constexpr UINT INFO_BOX_STYLE = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST;
// Yes is the first button and so the default one.
inline constexpr UINT QUESTION_BOX_STYLE = MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST;

// MessageBoxW, or what a test puts in its place to see the call. Returns the
// one it replaces.
using MessageBoxFunction = int(WINAPI*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
MessageBoxFunction replace_message_box_function(MessageBoxFunction function);

}  // namespace fenwix::platform::win32

#include "platform/win32/message_box_win32.h"

#include <atomic>
#include <string>

#include "platform/message_box.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace {

std::atomic<win32::MessageBoxFunction> message_box{&MessageBoxW};

void write_to_standard_error(std::string_view caption, std::string_view text) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) {
        return;
    }
    std::string line;
    line.append(caption).append(": ").append(text).append("\n");
    std::string_view rest = line;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!WriteFile(error, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0) {
            return;
        }
        rest.remove_prefix(written);
    }
}

// No box could be shown (no interactive desktop, as for a service): the
// text still goes somewhere a caller's log or console may catch it.
int show(std::string_view caption, std::string_view text, UINT style) {
    const std::wstring wide_caption = win32::to_wide(caption);
    const std::wstring wide_text = win32::to_wide(text);
    const int answer = message_box.load()(nullptr, wide_text.c_str(), wide_caption.c_str(), style);
    if (answer <= 0) {
        write_to_standard_error(caption, text);
    }
    return answer;
}

}  // namespace

win32::MessageBoxFunction win32::replace_message_box_function(MessageBoxFunction function) {
    return message_box.exchange(function);
}

void show_error_message_box(std::string_view caption, std::string_view text) {
    (void)show(caption, text, win32::ERROR_BOX_STYLE);
}

void show_info_message_box(std::string_view caption, std::string_view text) {
    (void)show(caption, text, win32::INFO_BOX_STYLE);
}

bool ask_yes_no(std::string_view caption, std::string_view question) {
    return show(caption, question, win32::QUESTION_BOX_STYLE) == IDYES;
}

}  // namespace fenwix::platform

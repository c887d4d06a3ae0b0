#pragma once

#include <string_view>

namespace fenwix::platform {

// The system's modal error box: OK button, error icon, topmost, no owner;
// callable from any thread. Where there is no desktop to show it on, the text
// goes to standard error.
void show_error_message_box(std::string_view caption, std::string_view text);

// The same box with an information icon, for a result that is no failure.
void show_info_message_box(std::string_view caption, std::string_view text);

// A question with Yes and No buttons (Yes the default), question icon,
// topmost. Anything but a clear Yes counts as No, so a box that cannot be
// shown never agrees to anything. The host has no system box: it asks on
// standard error and reads one line of standard input ("y" or "yes").
bool ask_yes_no(std::string_view caption, std::string_view question);

}  // namespace fenwix::platform

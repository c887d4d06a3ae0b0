#pragma once

#include <string_view>

namespace fenwix::platform {

// The system's modal error box: OK button, error icon, topmost, no owner;
// callable from any thread. Where there is no desktop to show it on, the text
// goes to standard error.
void show_error_message_box(std::string_view caption, std::string_view text);

}  // namespace fenwix::platform

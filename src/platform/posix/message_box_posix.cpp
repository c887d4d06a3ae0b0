#include <unistd.h>

#include <string>

#include "platform/message_box.h"

namespace fenwix::platform {

// The host has no system message box; the window layer shows a real dialog
// when a display is there, and this is what remains without one.
void show_error_message_box(std::string_view caption, std::string_view text) {
    std::string line;
    line.reserve(caption.size() + text.size() + 3);
    line.append(caption).append(": ").append(text).append("\n");
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace fenwix::platform

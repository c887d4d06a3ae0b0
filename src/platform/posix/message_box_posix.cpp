#include <unistd.h>

#include <string>

#include "platform/message_box.h"
#include "platform/text_case.h"

namespace fenwix::platform {

// The host has no system message box; the window layer shows a real dialog
// when a display is there, and this is what remains without one.
namespace {

void write_to_standard_error(std::string_view caption, std::string_view text, std::string_view end) {
    std::string line;
    line.reserve(caption.size() + text.size() + end.size() + 2);
    line.append(caption).append(": ").append(text).append(end);
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) {
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void show_error_message_box(std::string_view caption, std::string_view text) {
    write_to_standard_error(caption, text, "\n");
}

void show_info_message_box(std::string_view caption, std::string_view text) {
    write_to_standard_error(caption, text, "\n");
}

// Standard input is read byte by byte up to the end of the line, so nothing
// after the answer is taken from a caller who shares it.
bool ask_yes_no(std::string_view caption, std::string_view question) {
    write_to_standard_error(caption, question, " [y/N] ");
    std::string answer;
    char c = 0;
    while (answer.size() < 64) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got != 1 || c == '\n') {
            break;
        }
        if (c != '\r' && c != ' ' && c != '\t') {
            answer += ascii_lower(c);
        }
    }
    return answer == "y" || answer == "yes";
}

}  // namespace fenwix::platform

#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"
#include "platform/log.h"
#include "platform/system_info.h"

namespace fenwix {

// Records from these modules never reach the file, whatever their level: the
// libraries' own chatter. The test is a byte-wise prefix test with no check for
// a module boundary. Qt reports through its logging categories, which become the
// module path of its records; "qt." already covers the four Qt roles after it,
// which stay listed so that each role has its entry.
inline constexpr std::array<std::string_view, 7> NOISY_MODULE_PREFIXES = {
    "qml",              // the UI toolkit's public modules: the QML engine and its console
    "qt.",              // the UI toolkit's core and back-end categories
    "qt.qpa.",          // the windowing layer: Qt's platform plugins (xcb, windows)
    "qt.scenegraph.",   // the renderer: Qt Quick's scene graph
    "qt.core.",         // the event loop: QtCore's dispatcher and object model
    "qt.qpa.wayland",   // the Wayland client
    "shell_link",       // the shortcut (.lnk) writer
};

bool is_noisy_module(std::string_view module_path);

// The log lies next to the executable: the file name's stem, with its own last
// extension replaced by "log" (FenwixSetup.exe -> FenwixSetup.log, Fenwix.Setup.exe
// -> Fenwix.log). Nothing when the path has no file name.
std::optional<std::filesystem::path> log_path_for(const std::filesystem::path& executable);

// The message as one line that reads the same in any viewer, so text from a
// server cannot forge records or reorder what a line shows: line feed,
// carriage return and tab become \n, \r and \t; every other C0 control,
// DEL, the C1 controls, U+2028, U+2029 and the bidirectional embeddings,
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069) become \u{hex},
// lower-case hex digits of the code point. A backslash stays as it is, so
// Windows paths read as written; the escape is for reading, not reversible.
// The status list of the Installation page shows its lines the same way.
std::string escape_log_message(std::string_view message);

// One line of the log: "[HH:MM:SS.mmm LEVEL module] message\n", the message escaped.
std::string format_log_line(const platform::LocalTime& time, log::Level level,
                            std::optional<std::string_view> module_path, std::string_view message);

// Creates (or truncates) the log next to `executable`, installs the sink at the
// Debug level and the crash handler. Never fails: without a file, records are
// formatted and dropped.
void init_log_file(const std::optional<std::filesystem::path>& executable);

// The same with the log at `path`, for a program whose own folder is no place
// for it.
void init_log_file_at(const std::optional<std::filesystem::path>& path);

void write_log_header(const std::optional<std::filesystem::path>& executable, const platform::SystemInfo& system);

// One record on whether manifests must be signed: that signatures are not
// checked (no release keys), or the ids of the keys that are trusted.
void write_release_signing_record(const std::vector<std::string>& release_keys);

// The open log's path; nothing without one.
std::optional<std::filesystem::path> current_log_path();

// At a normal exit: closes the log and deletes it unless an Error was logged.
void finish_log_file();

}  // namespace fenwix

#pragma once

// One install's registry writes, made by both layers: the host build writes
// them into its registry file (host_registry_export), the Windows build into
// the real registry, and the Windows test imports the host file with reg.exe
// and expects the very same values.

#include <expected>
#include <string>

#include "installer/launch.h"
#include "installer/uninstall_entry.h"
#include "integration/url_protocol.h"
#include "platform/path_text.h"

namespace fenwix::test {

// Spaces, non-ASCII, quotes and backslashes: what the file's quoting must carry.
inline constexpr std::string_view CROSSCHECK_FOLDER = "C:\\Apps\\Fen wix Zo\xC3\xAB";
inline constexpr std::string_view CROSSCHECK_VERSION = "2.0.0 \"\xCE\xB2\" \\ 1";
inline constexpr std::uint64_t CROSSCHECK_BYTES = 5'000'000;

inline std::expected<void, std::string> write_crosscheck_install() {
    if (auto written = write_uninstall_entry(uninstall_entry_values(CROSSCHECK_FOLDER, CROSSCHECK_VERSION,
                                                                    CROSSCHECK_BYTES));
        !written) {
        return written;
    }
    return integration::register_url_protocol(
        platform::path_from_utf8(join_folder_text(CROSSCHECK_FOLDER, layout::PROGRAM_NAME)));
}

}  // namespace fenwix::test

// A running program's file can be unlinked at once on POSIX: the process keeps
// its open image and the name is gone, so no helper is needed.

#include "platform/self_removal.h"

#include <cerrno>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/path_text.h"

namespace fenwix::platform {

std::expected<void, std::string> remove_own_program(const std::filesystem::path& program,
                                                    const std::filesystem::path& folder) {
    if (auto removed = remove_file(program); !removed && removed.error().code != ENOENT) {
        return std::unexpected(
            fmt::format("could not remove {}: {}", display_text(program), removed.error().text()));
    }
    // A folder that still holds a user's own files stays, which is no failure.
    (void)remove_empty_folder(folder);
    return {};
}

std::optional<int> run_own_program_remover() { return std::nullopt; }

}  // namespace fenwix::platform

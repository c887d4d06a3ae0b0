#pragma once

#include <filesystem>
#include <optional>

namespace fenwix::platform {

enum class KnownFolder { LocalAppData, RoamingAppData, Desktop };

// The current user's known folder, or nothing when the system cannot name it.
std::optional<std::filesystem::path> known_folder(KnownFolder folder);

// The current user's folder for temporary files (GetTempPathW; on the host
// $TMPDIR, else /tmp), or nothing when there is none.
std::optional<std::filesystem::path> temporary_folder();

}  // namespace fenwix::platform

#pragma once

#include <filesystem>
#include <optional>

namespace fenwix::platform {

enum class KnownFolder { LocalAppData, RoamingAppData, Desktop };

// The current user's known folder, or nothing when the system cannot name it.
std::optional<std::filesystem::path> known_folder(KnownFolder folder);

}  // namespace fenwix::platform

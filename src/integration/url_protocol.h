#pragma once

// The 1-click protocol: links of the `fenwix-launcher` scheme open the
// installed program with the whole URL as its argument.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "product/installation_layout.h"

namespace fenwix::integration {

inline constexpr std::string_view MODULE_ONECLICK = "shared::oneclick";

// Points the scheme's class key below HKCU\Software\Classes at `program`.
// Stops at the first failure; what was written before it stays.
std::expected<void, std::string> register_url_protocol(const std::filesystem::path& program);

}  // namespace fenwix::integration

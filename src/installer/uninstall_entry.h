#pragma once

// The per-user entry in Add or Remove Programs.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "integration/registry_ops.h"
#include "product/installation_layout.h"

namespace fenwix {


using integration::RegistryValue;

// Total bytes in KiB, rounded down, at most 4294967295.
std::uint32_t estimated_size_kib(std::uint64_t total_bytes);

// The folder's text, a backslash unless it already ends with a separator, then
// the file name.
std::string join_folder_text(std::string_view folder, std::string_view file_name);

// The nine values of the entry, in the order they are written.
std::vector<RegistryValue> uninstall_entry_values(std::string_view install_folder, std::string_view version,
                                                  std::uint64_t total_bytes);

// Writes the values in order into the uninstall key and stops at the first
// failure. Values written before it stay: a partial entry still lets the user
// find the program, and the next install overwrites it.
std::expected<void, std::string> write_uninstall_entry(const std::vector<RegistryValue>& values);

}  // namespace fenwix

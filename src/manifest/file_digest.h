#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/os_error.h"

namespace fenwix {

// The SHA-256 of a file's bytes as 64 lower-case hex digits, the form the
// manifest writes every digest in.
std::expected<std::string, platform::OsError> sha256_file(const std::filesystem::path& path);

// The same for the bytes read from an open file, from where it stands to its end.
std::expected<std::string, platform::OsError> sha256_of(platform::File& file);
std::expected<std::string, platform::OsError> sha256_of(platform::HeldFile& file);

}  // namespace fenwix

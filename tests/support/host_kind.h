#pragma once

#include <filesystem>

namespace fenwix::test {

// The operating-system error numbers a test may name differ between the host
// (errno) and Windows; tests that pin one check this first.
inline constexpr bool posix_host = std::filesystem::path::preferred_separator == '/';

}  // namespace fenwix::test

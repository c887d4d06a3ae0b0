#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenwix::platform::win32 {

// Windows 11 still calls itself "Windows 10 ..." in ProductName; its build
// numbers start at 22000.
std::string windows_long_name(std::string_view product_name, std::string_view build_number);

// The name of a PROCESSOR_ARCHITECTURE_* value; "x86_64" (this build's own)
// for any value without one.
std::string architecture_name(std::uint16_t processor_architecture);

}  // namespace fenwix::platform::win32

#pragma once

#include <string_view>

namespace fenwix {

// The setup program's own name and version, as the log's header gives them.
inline constexpr std::string_view PRODUCT_NAME = "Fenwix";
inline constexpr std::string_view PRODUCT_VERSION = "2.0.0";

}  // namespace fenwix

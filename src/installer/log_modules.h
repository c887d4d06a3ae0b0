#pragma once

#include <string_view>

#include "product/product.h"

namespace fenwix {

// Module paths of the installer's own log records.
inline constexpr std::string_view MODULE_MAIN = "FenwixInstaller";
inline constexpr std::string_view MODULE_LOGFILE = "FenwixInstaller::logfile";
inline constexpr std::string_view MODULE_INSTALL = "FenwixInstaller::install";
inline constexpr std::string_view MODULE_NET = "FenwixInstaller::net";

}  // namespace fenwix

/*
 * Formats an error for display: code 5 ends in "(os error 5)".
 */
#include "platform/os_error.h"

#include <fmt/format.h>

namespace fenwix::platform {

std::string OsError::text() const { return fmt::format("{} (os error {})", message, code); }

}  // namespace fenwix::platform

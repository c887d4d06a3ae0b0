#pragma once

#include <string>
#include <string_view>

namespace fenwix::platform {

bool is_valid_utf8(std::string_view bytes);

// Every ill-formed sequence becomes U+FFFD (one per maximal invalid subpart),
// so the result is always valid UTF-8 and valid text passes unchanged.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace fenwix::platform

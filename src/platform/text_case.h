#pragma once

#include <string>
#include <string_view>

namespace fenwix::platform {

// Unicode's full default lower-case mapping (root locale, final-sigma rule
// included, no case folding: "ß" and "ss" stay different). Anything that is
// not valid UTF-8 becomes U+FFFD first, so the result is always valid UTF-8.
std::string to_lower_full(std::string_view utf8);

}  // namespace fenwix::platform

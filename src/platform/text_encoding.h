#pragma once

#include <string>
#include <string_view>

namespace fenwix::platform {

bool is_valid_utf8(std::string_view bytes);

// Every ill-formed sequence becomes U+FFFD (one per maximal invalid subpart),
// so the result is always valid UTF-8 and valid text passes unchanged.
std::string to_valid_utf8(std::string_view bytes);

// UTF-16 as Windows stores text. Ill-formed UTF-8 becomes U+FFFD as above.
std::u16string utf8_to_utf16(std::string_view bytes);

// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

}  // namespace fenwix::platform

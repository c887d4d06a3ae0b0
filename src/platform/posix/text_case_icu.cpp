#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "platform/panic.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"

namespace fenwix::platform {
namespace {

// ICU's length-preflighting pattern: the first call with no room tells the
// size, the second one fills the buffer.
template <typename Call>
auto preflighted(Call call) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = call(nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        panic("ICU refused text it was given as valid");
    }
    return length;
}

std::u16string utf8_to_utf16(const std::string& utf8) {
    const auto source_length = static_cast<int32_t>(utf8.size());
    const int32_t length = preflighted([&](UChar* dest, int32_t capacity, UErrorCode* status) {
        int32_t needed = 0;
        u_strFromUTF8(dest, capacity, &needed, utf8.data(), source_length, status);
        return needed;
    });
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), length, nullptr, utf8.data(), source_length, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        panic("ICU could not convert valid UTF-8");
    }
    return out;
}

std::string utf16_to_utf8(const std::u16string& utf16) {
    const auto source_length = static_cast<int32_t>(utf16.size());
    const int32_t length = preflighted([&](char* dest, int32_t capacity, UErrorCode* status) {
        int32_t needed = 0;
        u_strToUTF8(dest, capacity, &needed, utf16.data(), source_length, status);
        return needed;
    });
    std::string out(static_cast<std::size_t>(length), '\0');
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, utf16.data(), source_length, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        panic("ICU could not convert its own UTF-16");
    }
    return out;
}

}  // namespace

std::string file_name_key(std::string_view utf8) { return to_lower_full(utf8); }

std::string to_lower_full(std::string_view utf8) {
    const std::u16string source = utf8_to_utf16(to_valid_utf8(utf8));
    const auto source_length = static_cast<int32_t>(source.size());
    // "" is ICU's root locale: no Turkish or Lithuanian special cases.
    const int32_t length = preflighted([&](UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strToLower(dest, capacity, source.data(), source_length, "", status);
    });
    std::u16string lower(static_cast<std::size_t>(length), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    u_strToLower(lower.data(), length, source.data(), source_length, "", &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
        panic("ICU could not lower-case valid text");
    }
    return utf16_to_utf8(lower);
}

}  // namespace fenwix::platform

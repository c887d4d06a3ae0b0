#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace fenwix::platform {

// Unicode's full default lower-case mapping (root locale, final-sigma rule
// included, no case folding: "ß" and "ss" stay different). Anything that is
// not valid UTF-8 becomes U+FFFD first, so the result is always valid UTF-8.
std::string to_lower_full(std::string_view utf8);

// The form in which this system's file names that are one file compare
// equal. On Windows that is NTFS's: every UTF-16 unit upper-cased with the
// file system's own table (ordinal, no linguistic rules, one unit to one:
// "ı" and "ſ" become "I" and "S", "ß" stays), as CompareStringOrdinal with
// ignore-case compares. Here it is to_lower_full. Anything that is not valid
// UTF-8 becomes U+FFFD first.
std::string file_name_key(std::string_view utf8);

// A-Z to a-z and nothing else: for names whose case rules are ASCII's, such
// as HTTP header names, drive letters and the host registry's key names.
template <typename Char>
constexpr Char ascii_lower(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <typename Char>
constexpr bool equals_ignoring_ascii_case(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    return std::ranges::equal(a, b, [](Char x, Char y) { return ascii_lower(x) == ascii_lower(y); });
}
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return equals_ignoring_ascii_case<char>(a, b);
}
constexpr bool equals_ignoring_ascii_case(std::u16string_view a, std::u16string_view b) {
    return equals_ignoring_ascii_case<char16_t>(a, b);
}

}  // namespace fenwix::platform

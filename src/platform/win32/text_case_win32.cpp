// Windows lower-cases with the simple (one-to-one) Unicode mappings. The full
// default mapping differs from it in two places only, which are done here:
// U+0130 LATIN CAPITAL LETTER I WITH DOT ABOVE becomes "i" + U+0307, and a
// capital sigma at the end of a word becomes the final sigma U+03C2 (Unicode's
// Final_Sigma condition). The language-specific rules (Lithuanian, Turkish,
// Azeri) do not apply in the root locale.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/panic.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"

namespace fenwix::platform {
namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

#include "platform/win32/case_properties.inc"

template <std::size_t N>
bool in_table(const CodePointRange (&table)[N], char32_t cp) {
    const auto* after = std::upper_bound(std::begin(table), std::end(table), cp,
                                         [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return after != std::begin(table) && cp <= (after - 1)->last;
}

constexpr char16_t CAPITAL_I_WITH_DOT = 0x0130;
constexpr char16_t CAPITAL_SIGMA = 0x03A3;
constexpr char16_t SMALL_SIGMA = 0x03C3;
constexpr char16_t FINAL_SIGMA = 0x03C2;

bool is_high(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The input is well-formed UTF-16 here (it came from valid UTF-8).
char32_t code_point_at(std::u16string_view text, std::size_t i) {
    if (is_high(text[i]) && i + 1 < text.size() && is_low(text[i + 1])) {
        return 0x10000 + ((char32_t{text[i]} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return text[i];
}

// Whether a cased letter comes next in the given direction once the
// case-ignorable characters in between are skipped. A character that is both
// (U+0345) counts as ignorable, as in ICU, which the host build uses.
bool cased_letter_beside(std::u16string_view text, std::size_t sigma, bool forward) {
    std::size_t i = sigma;
    for (;;) {
        if (forward) {
            i += 1;
            if (i < text.size() && is_low(text[i]) && is_high(text[i - 1])) {
                i += 1;
            }
            if (i >= text.size()) {
                return false;
            }
        } else {
            if (i == 0) {
                return false;
            }
            i -= 1;
            if (i > 0 && is_low(text[i]) && is_high(text[i - 1])) {
                i -= 1;
            }
        }
        const char32_t cp = code_point_at(text, i);
        if (!in_table(CASE_IGNORABLE, cp)) {
            return in_table(CASED, cp);
        }
    }
}

void append_lower_simple(std::u16string& out, std::u16string_view run) {
    if (run.empty()) {
        return;
    }
    const auto* source = reinterpret_cast<const wchar_t*>(run.data());
    const int length = static_cast<int>(run.size());
    constexpr DWORD flags = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
    const int needed = LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source, length, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0) {
        panic("the system refused to lower-case a text");
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    auto* target = reinterpret_cast<wchar_t*>(out.data() + start);
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, flags, source, length, target, needed, nullptr, nullptr, 0) != needed) {
        panic("the system refused to lower-case a text");
    }
}

}  // namespace

std::string file_name_key(std::string_view utf8) {
    const std::u16string text = utf8_to_utf16(to_valid_utf8(utf8));
    if (text.empty()) {
        return {};
    }
    // Without LCMAP_LINGUISTIC_CASING the mapping is the file system's, unit
    // for unit, so the length stays.
    const auto* source = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    std::u16string upper(text.size(), u'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, source, length, reinterpret_cast<wchar_t*>(upper.data()),
                      length, nullptr, nullptr, 0) != length) {
        panic("the system refused to upper-case a file name");
    }
    return utf16_to_utf8(upper);
}

std::string to_lower_full(std::string_view utf8) {
    const std::u16string text = utf8_to_utf16(utf8);
    std::u16string out;
    out.reserve(text.size() + 8);
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != CAPITAL_I_WITH_DOT && text[i] != CAPITAL_SIGMA) {
            continue;
        }
        append_lower_simple(out, std::u16string_view(text).substr(run_start, i - run_start));
        if (text[i] == CAPITAL_I_WITH_DOT) {
            out += u"i\u0307";
        } else {
            const bool final = cased_letter_beside(text, i, false) && !cased_letter_beside(text, i, true);
            out += final ? FINAL_SIGMA : SMALL_SIGMA;
        }
        run_start = i + 1;
    }
    append_lower_simple(out, std::u16string_view(text).substr(run_start));
    return utf16_to_utf8(out);
}

}  // namespace fenwix::platform

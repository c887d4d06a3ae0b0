#include "manifest/signature_file.h"

#include <fmt/format.h>

#include "product/installation_layout.h"
#include "platform/text_encoding.h"

namespace fenwix {

namespace {

constexpr std::string_view FORMAT_NAME = "fenwix-release-signature";
constexpr std::string_view FORMAT_VERSION = "1";
constexpr std::size_t MAX_SIGNATURE_LINES = 16;

// Takes both letter cases, although hex_text writes lower case only; -1 marks a character that is
// no hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex text of exactly out.size() bytes.
bool decode_hex(std::string_view text, std::span<std::uint8_t> out) {
    // This exact length check keeps both indexes below in range: a 32-byte key id needs 64
    // characters.
    if (text.size() != out.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = hex_digit(text[2 * i]);
        const int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "a3" gives 10 * 16 + 3 = 163. Bytes before a bad digit are already stored when decoding
        // fails, so the caller must drop `out` then.
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}


// Every single space separates, so "a  b" gives "a", "" and "b", and a doubled or trailing space
// changes the word count. An empty line gives one empty word; the result is never empty, which
// makes front() valid for callers.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (;;) {
        const auto space = line.find(' ', start);
        words.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) {
            return words;
        }
        start = space + 1;
    }
}

// The views point into `text`, which must outlive them. A newline at the very end adds no line,
// but "a\n\n" gives "a" and an empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

}  // namespace

std::string signature_url(std::string_view manifest_url) {
    return std::string(manifest_url) + std::string(layout::SIGNATURE_SUFFIX);
}

std::expected<std::vector<SignatureLine>, std::string> parse_signature_file(std::string_view text) {
    const std::vector<std::string_view> lines = split_lines(text);
    if (lines.empty()) {
        return std::unexpected(std::string("the signature file is empty"));
    }
    const auto header = split_words(lines.front());
    // The name is checked before the version, so that an unrelated file is not reported as an
    // unsupported version.
    if (header.size() != 2 || header[0] != FORMAT_NAME) {
        return std::unexpected(std::string("not a release signature file"));
    }
    if (header[1] != FORMAT_VERSION) {
        return std::unexpected(fmt::format("unsupported signature format version `{}`", header[1]));
    }
    std::vector<SignatureLine> signatures;
    for (std::size_t number = 2; number <= lines.size(); ++number) {
        const auto words = split_words(lines[number - 1]);
        // Lines of other algorithms are for other readers; a later format
        // version may add them without breaking this one.
        if (words.front() != SIGNATURE_ALGORITHM) {
            // A blank line, even one at the end of the file, is an error rather than a line of
            // another algorithm.
            if (words.front().empty() && words.size() == 1) {
                return std::unexpected(fmt::format("line {} is empty", number));
            }
            continue;
        }
        SignatureLine parsed;
        if (words.size() != 3 || !decode_hex(words[1], parsed.key_id) || !decode_hex(words[2], parsed.signature)) {
            return std::unexpected(fmt::format("line {} is not `{} <key id: 64 hex digits> <r||s: 128 hex digits>`",
                                               number, SIGNATURE_ALGORITHM));
        }
        // Checked before adding, so 16 signatures pass and the 17th fails. Skipped lines do not
        // count.
        if (signatures.size() == MAX_SIGNATURE_LINES) {
            return std::unexpected(fmt::format("more than {} signatures", MAX_SIGNATURE_LINES));
        }
        signatures.push_back(parsed);
    }
    // Success therefore always means at least one signature.
    if (signatures.empty()) {
        return std::unexpected(fmt::format("the file holds no {} signature", SIGNATURE_ALGORITHM));
    }
    return signatures;
}

std::string signature_file_text(std::string_view key_id, std::span<const std::uint8_t, 64> signature) {
    return fmt::format("{} {}\n{} {} {}\n", FORMAT_NAME, FORMAT_VERSION, SIGNATURE_ALGORITHM, key_id,
                       platform::hex_text(signature));
}

}  // namespace fenwix

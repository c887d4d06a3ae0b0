/*
 * Checks a signed release manifest and remembers which one was installed. check_release_signature
 * ties the exact manifest bytes to one of the given keys, read_signed_members pulls out sequence,
 * expiry and sizes, and check_freshness compares the first two with the stored sequence and the
 * clock. The functions share no state in memory; what outlasts a call is the sequence in the
 * user's registry, which installed_release_sequence reads and record_release_sequence writes. The
 * members must be read from the same text whose signature was checked, or the signature says
 * nothing about them.
 */
#include "manifest/release_trust.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "manifest/json_reader.h"
#include "platform/registry.h"
#include "platform/release_key.h"
#include "platform/sha256.h"

namespace fenwix {

namespace {

constexpr std::string_view FORMAT_NAME = "fenwix-release-signature";
constexpr std::string_view FORMAT_VERSION = "1";
constexpr std::string_view ALGORITHM = "ecdsa-p256-sha256";
constexpr std::size_t MAX_SIGNATURE_LINES = 16;

constexpr std::u16string_view STATE_KEY = u"Software\\Fenwix\\Setup";
constexpr std::u16string_view SEQUENCE_VALUE = u"ReleaseSequence";

// Gives 0 to 15, or -1 for any other character. Both letter cases count, so a key id written in
// upper case decodes to the same bytes and still matches.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex text of exactly out.size() bytes.
bool decode_hex(std::string_view text, std::span<std::uint8_t> out) {
    if (text.size() != out.size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = hex_digit(text[2 * i]);
        const int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // `a3` gives 10 * 16 + 3 = 163. Bytes before a bad digit are already written, so `out` is
        // meaningful only after a true return.
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}

std::string key_id(const platform::ReleaseKey& key) {
    platform::Sha256 hash;
    hash.update(std::as_bytes(std::span(key.der())));
    const auto digest = hash.finish();
    return to_hex(digest);
}

// The decoded form of one line. decode_hex takes the expected digit count from the array sizes: 32
// bytes need 64 digits and 64 bytes need 128.
struct SignatureLine {
    std::array<std::uint8_t, 32> key_id{};
    std::array<std::uint8_t, 64> signature{};
};

// Splits at every single space and drops nothing: two spaces between `a` and `b` give `a`, an
// empty word and `b`, and an empty line gives one empty word. The result therefore has at least
// one word, which lets callers use front(). The words are views into the line's text.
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

std::expected<std::vector<SignatureLine>, std::string> parse_signature_file(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // A line break ends a line rather than starting one, so `a\n` is one line and `a\n\n` is
        // two, the second empty. Without a final break the last line takes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    if (lines.empty()) {
        return std::unexpected(std::string("the signature file is empty"));
    }
    const auto header = split_words(lines.front());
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
        if (words.front() != ALGORITHM) {
            // Only a wholly empty line is an error here; one that starts with a space also has an
            // empty first word, but more than one word, and is skipped like another algorithm.
            if (words.front().empty() && words.size() == 1) {
                return std::unexpected(fmt::format("line {} is empty", number));
            }
            continue;
        }
        SignatureLine parsed;
        if (words.size() != 3 || !decode_hex(words[1], parsed.key_id) || !decode_hex(words[2], parsed.signature)) {
            return std::unexpected(fmt::format(
                "line {} is not `{} <key id: 64 hex digits> <r||s: 128 hex digits>`", number, ALGORITHM));
        }
        // Tested before adding, so the sixteenth signature is accepted and the seventeenth
        // refused. Skipped lines do not count.
        if (signatures.size() == MAX_SIGNATURE_LINES) {
            return std::unexpected(fmt::format("more than {} signatures", MAX_SIGNATURE_LINES));
        }
        signatures.push_back(parsed);
    }
    // check_release_signature calls front() on the result when no key matches, which needs this
    // guarantee of at least one signature.
    if (signatures.empty()) {
        return std::unexpected(fmt::format("the file holds no {} signature", ALGORITHM));
    }
    return signatures;
}

// Whole numbers only: digits, within 64 bits.
std::optional<std::uint64_t> whole_number(std::string_view token) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // from_chars stops at the first character that does not fit, so `1.5` and `1e3` leave `end`
    // short of the token's end and are refused; a number above 2^64-1 sets `error`.
    if (error != std::errc() || end != token.data() + token.size() || token.empty() || token[0] == '-') {
        return std::nullopt;
    }
    return value;
}

std::optional<std::chrono::sys_seconds> utc_time(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // Seconds stop at 59, so a leap second written as 60 is refused, as is 24:00:00.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Catches month 13 and days the month lacks: 2027-02-29 fails, 2028-02-29 passes.
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

using json::Reader;

// Steps over a value of any type, so broken JSON gets the reader's own message, while well-formed
// JSON of the wrong kind, such as `"7"` or `-1`, gets the range message with `what` in it.
std::expected<std::uint64_t, std::string> read_whole_number(Reader& reader, std::string_view what) {
    const int next = reader.peek_value();
    if (next == '-' || (next >= '0' && next <= '9')) {
        std::string_view token;
        if (!reader.read_number_text(token)) {
            return std::unexpected(reader.error().text());
        }
        if (auto value = whole_number(token)) {
            return *value;
        }
    } else if (!reader.skip_value()) {
        return std::unexpected(reader.error().text());
    }
    return std::unexpected(fmt::format("{} is not a whole number from 0 to {}", what,
                                       std::numeric_limits<std::uint64_t>::max()));
}

// One entry of "files": its "size" when it is an object that has one.
std::expected<std::optional<std::uint64_t>, std::string> read_entry_size(Reader& reader, std::size_t index) {
    // An entry written as an array has no member names and so cannot carry a size; it is stepped
    // over and counts as having none.
    if (reader.peek_value() != '{') {
        if (!reader.skip_value()) {
            return std::unexpected(reader.error().text());
        }
        return std::nullopt;
    }
    if (!reader.begin_container()) {
        return std::unexpected(reader.error().text());
    }
    std::optional<std::uint64_t> size;
    std::string key;
    // The loop stops only at End, so Error enters the body and has to be tested before anything is
    // read.
    for (auto next = reader.first_member(); next != Reader::Next::End; next = reader.next_member()) {
        if (next == Reader::Next::Error || !reader.read_key(key) || !reader.expect_colon()) {
            return std::unexpected(reader.error().text());
        }
        if (key == "size") {
            if (size) {
                return std::unexpected(fmt::format("file entry {} has `size` twice", index + 1));
            }
            auto value = read_whole_number(reader, fmt::format("`size` of file entry {}", index + 1));
            if (!value) {
                return std::unexpected(value.error());
            }
            size = *value;
        } else if (!reader.skip_value()) {
            return std::unexpected(reader.error().text());
        }
    }
    reader.end_container();
    return size;
}

}  // namespace

std::string signature_url(std::string_view manifest_url) { return std::string(manifest_url) + ".sig"; }

std::optional<std::string> release_key_id(std::string_view pem) {
    auto key = platform::ReleaseKey::from_pem(pem);
    if (!key) {
        return std::nullopt;
    }
    return key_id(*key);
}

std::expected<void, std::string> check_release_signature(const std::vector<std::string>& keys,
                                                         std::string_view manifest,
                                                         std::string_view signature_file) {
    auto signatures = parse_signature_file(signature_file);
    if (!signatures) {
        return std::unexpected(std::move(signatures.error()));
    }
    std::vector<std::pair<std::string, platform::ReleaseKey>> trusted;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto key = platform::ReleaseKey::from_pem(keys[i]);
        if (!key) {
            return std::unexpected(fmt::format("built-in release key {} cannot be used: {}", i + 1, key.error()));
        }
        auto id = key_id(*key);
        trusted.emplace_back(std::move(id), std::move(*key));
    }
    const auto message = std::as_bytes(std::span(manifest));
    std::optional<std::string> mismatch;
    for (const SignatureLine& line : *signatures) {
        // Encoding the decoded bytes again gives lower case, the form key_id produces, so the
        // texts can be compared directly.
        const std::string id = to_hex(line.key_id);
        const auto key = std::ranges::find(trusted, id, &std::pair<std::string, platform::ReleaseKey>::first);
        if (key == trusted.end()) {
            continue;
        }
        if (key->second.verifies(message, line.signature)) {
            return {};
        }
        // Kept for the message only; the loop goes on because a later line may hold a signature
        // that verifies.
        mismatch = id;
    }
    if (mismatch) {
        return std::unexpected(fmt::format("the signature by key {} does not match the manifest", *mismatch));
    }
    return std::unexpected(fmt::format("signed only by key(s) this build does not trust ({})",
                                       to_hex(signatures->front().key_id)));
}

std::expected<SignedMembers, std::string> read_signed_members(std::string_view manifest) {
    Reader reader(manifest);
    // The array form that parse_manifest takes is refused here, since it has no place for a
    // `sequence`.
    if (!reader.begin_document() || reader.peek_value() != '{') {
        return std::unexpected(std::string("a signed manifest must be a JSON object with a `sequence`"));
    }
    if (!reader.begin_container()) {
        return std::unexpected(reader.error().text());
    }
    SignedMembers members;
    // Needed apart from the value because 0 is a valid sequence; `expires` needs no flag of its
    // own, being an optional.
    bool have_sequence = false;
    std::string key;
    for (auto next = reader.first_member(); next != Reader::Next::End; next = reader.next_member()) {
        if (next == Reader::Next::Error || !reader.read_key(key) || !reader.expect_colon()) {
            return std::unexpected(reader.error().text());
        }
        if ((key == "sequence" && have_sequence) || (key == "expires" && members.expires)) {
            return std::unexpected(fmt::format("the manifest has `{}` twice", key));
        }
        if (key == "sequence") {
            auto sequence = read_whole_number(reader, "`sequence`");
            if (!sequence) {
                return std::unexpected(sequence.error());
            }
            members.sequence = *sequence;
            have_sequence = true;
        } else if (key == "expires") {
            std::string text;
            std::optional<std::chrono::sys_seconds> at;
            // A value that is not a string is skipped and leaves `at` empty, so it ends in the
            // same message as a string of the wrong form.
            if (reader.peek_value() == '"' && reader.read_string(text)) {
                at = utc_time(text);
            } else if (!reader.skip_value()) {
                return std::unexpected(reader.error().text());
            }
            if (!at) {
                return std::unexpected(std::string("`expires` is not a UTC time of the form YYYY-MM-DDTHH:MM:SSZ"));
            }
            // The two are set together, so expires_at means something only while `expires` holds a
            // value.
            members.expires = std::move(text);
            members.expires_at = *at;
        } else if (key == "files" && reader.peek_value() == '[') {
            if (!reader.begin_container()) {
                return std::unexpected(reader.error().text());
            }
            for (auto element = reader.first_element(); element != Reader::Next::End;
                 element = reader.next_element()) {
                if (element == Reader::Next::Error) {
                    return std::unexpected(reader.error().text());
                }
                auto size = read_entry_size(reader, members.sizes.size());
                if (!size) {
                    return std::unexpected(size.error());
                }
                // Added even when empty, so that each size keeps its entry's index: sizes of 10,
                // none and 20 leave 20 at index 2.
                members.sizes.push_back(*size);
            }
            reader.end_container();
        } else if (!reader.skip_value()) {
            return std::unexpected(reader.error().text());
        }
    }
    if (!have_sequence) {
        return std::unexpected(std::string("the signed manifest has no `sequence`"));
    }
    return members;
}

std::expected<void, std::string> check_freshness(const SignedMembers& members,
                                                 std::optional<std::uint64_t> installed_sequence,
                                                 std::chrono::system_clock::time_point now) {
    // Equal sequences pass, so the installed release can be installed again: with 7 recorded, 7
    // passes and 6 is refused. With nothing recorded there is no lower limit.
    if (installed_sequence && members.sequence < *installed_sequence) {
        return std::unexpected(fmt::format("manifest sequence {} is lower than {}, the release installed before",
                                           members.sequence, *installed_sequence));
    }
    // Compared in seconds: a time past 2262 does not fit the clock's own
    // nanoseconds, and makers may well write one.
    if (members.expires && std::chrono::floor<std::chrono::seconds>(now) >= members.expires_at) {
        // The expiry second itself counts as expired: for an expiry at 12:00:00, a clock at
        // 11:59:59.9 rounds down to 11:59:59 and passes, while 12:00:00 is refused.
        return std::unexpected(fmt::format("the manifest expired at {}", *members.expires));
    }
    return {};
}

std::expected<std::optional<std::uint64_t>, std::string> installed_release_sequence() {
    auto value = platform::registry::get_string_value(STATE_KEY, SEQUENCE_VALUE);
    if (!value) {
        return std::unexpected(fmt::format("cannot read the installed release sequence (registry status {})",
                                           value.error()));
    }
    // A successful read without a value means that nothing was recorded, which the return type
    // keeps apart from a failed read.
    if (!*value) {
        return std::nullopt;
    }
    std::string digits;
    // Cutting a unit down to eight bits instead would let a damaged value pass as a number: U+0131
    // would become 0x31, the digit 1. A `?` makes whole_number refuse it.
    for (const char16_t unit : **value) {
        digits += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    auto number = whole_number(digits);
    if (!number) {
        return std::unexpected(fmt::format("the installed release sequence `{}` is not a number", digits));
    }
    return number;
}

std::expected<void, std::string> record_release_sequence(std::uint64_t sequence) {
    auto installed = installed_release_sequence();
    // Returns early only when a number was read and is at least `sequence`. After a failed read,
    // an unusable value or none, the write below goes ahead.
    if (installed && *installed && **installed >= sequence) {
        return {};
    }
    auto key = platform::registry::create_user_key(STATE_KEY);
    if (!key) {
        return std::unexpected(fmt::format("registry status {}", key.error()));
    }
    const std::string text = std::to_string(sequence);
    // to_string yields only ASCII digits here, so widening each char gives the same text in
    // UTF-16.
    const std::u16string units(text.begin(), text.end());
    if (const auto status = platform::registry::set_string_value(*key, SEQUENCE_VALUE, units);
        status != platform::registry::SUCCESS) {
        return std::unexpected(fmt::format("registry status {}", status));
    }
    return {};
}

}  // namespace fenwix

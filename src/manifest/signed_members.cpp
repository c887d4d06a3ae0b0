/*
 * Walks a manifest's text to collect its sequence, expiry and file sizes, then judges them against
 * the installed sequence and the clock. SignedMembersReader drives a JSON reader through the
 * object and dispatches the known members by index. A failure is either a refusal worded here or
 * the JSON reader's own error. The caller passes the members it gets from read_signed_members on
 * to check_freshness.
 */
#include "manifest/signed_members.h"

#include <charconv>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "manifest/json_object.h"
#include "manifest/json_reader.h"

namespace fenwix {

namespace {

// Accepts this one fixed-width form: no fractions of a second, no offsets and no lower-case
// letters.
std::optional<std::chrono::sys_seconds> utc_time(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    // Takes digits only, so a sign or space inside a field fails. Fields have at most four digits,
    // which cannot overflow an int.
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
    // A leap second written as 60 is refused, and so is hour 24.
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // Catches months and days that do not exist: 2027-02-29 fails here, 2028-02-29 passes.
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

// The order matters: a name's position is the index that read_member switches on and that `seen`
// is checked with.
constexpr json::FieldNames<3> MANIFEST_MEMBERS{"sequence", "expires", "files"};
constexpr json::FieldNames<1> ENTRY_MEMBERS{"size"};

// The manifest's text read once more, through the same object walk as the
// manifest reader, for the members only a signed manifest has. The text has
// passed that reader, so the failures here are about the members themselves
// and carry no position.
class SignedMembersReader {
public:
    explicit SignedMembersReader(std::string_view text) : reader_(text) {}

    std::expected<SignedMembers, std::string> read() {
        if (!reader_.begin_document() || reader_.peek_value() != '{') {
            return std::unexpected(std::string("a signed manifest must be a JSON object with a `sequence`"));
        }
        json::FieldsSeen<3> seen{};
        // The first callback reads a member's value, the second words the refusal when a name
        // comes twice.
        const bool walked = json::walk_object(
            reader_, MANIFEST_MEMBERS, seen, [this](std::size_t field) { return read_member(field); },
            [this](std::size_t field) { refuse(fmt::format("the manifest has `{}` twice", MANIFEST_MEMBERS[field])); });
        if (!walked) {
            return std::unexpected(failure());
        }
        // The default sequence is 0, which is also a valid value, so only `seen` can tell a
        // missing member from a written 0.
        if (!seen[0]) {
            return std::unexpected(std::string("the signed manifest has no `sequence`"));
        }
        // Moves the result out of the reader, so read() works once per object.
        return std::move(members_);
    }

private:
    bool read_member(std::size_t field) {
        switch (field) {
        case 0: return read_whole_number("`sequence`", members_.sequence);
        case 1: return read_expires();
        default: return read_files();
        }
    }

    // Sets `out` only on success. A value of another type is skipped first, so that broken JSON
    // inside it is reported as the reader's error and a well-formed wrong value as a refusal.
    bool read_whole_number(std::string_view what, std::uint64_t& out) {
        const int next = reader_.peek_value();
        // A minus sign is let through so that -1 is read as a number and then refused by
        // parse_sequence, as 1.5 is.
        if (next == '-' || (next >= '0' && next <= '9')) {
            std::string_view token;
            if (!reader_.read_number_text(token)) {
                return false;
            }
            if (auto value = parse_sequence(token)) {
                out = *value;
                return true;
            }
        } else if (!reader_.skip_value()) {
            return false;
        }
        return refuse(fmt::format("{} is not a whole number from 0 to {}", what,
                                  std::numeric_limits<std::uint64_t>::max()));
    }

    // `at` stays empty both for a string of the wrong form and for a value that is no string, so
    // both end in the same refusal.
    bool read_expires() {
        std::string text;
        std::optional<std::chrono::sys_seconds> at;
        if (reader_.peek_value() == '"') {
            if (!reader_.read_string(text)) {
                return false;
            }
            at = utc_time(text);
        } else if (!reader_.skip_value()) {
            return false;
        }
        if (!at) {
            return refuse("`expires` is not a UTC time of the form YYYY-MM-DDTHH:MM:SSZ");
        }
        // Both are set together: `expires_at` means something only when `expires` holds a value.
        members_.expires = std::move(text);
        members_.expires_at = *at;
        return true;
    }

    bool read_files() {
        // A `files` value that is no array is passed over and leaves `sizes` empty.
        if (reader_.peek_value() != '[') {
            return reader_.skip_value();
        }
        if (!reader_.begin_container()) {
            return false;
        }
        json::Reader::Next next = reader_.first_element();
        for (; next == json::Reader::Next::Item; next = reader_.next_element()) {
            // The slot is added before the entry is read, so an entry without a size still takes
            // its place and the indexes match the manifest's. The reference stays valid because
            // nothing else is added while the entry is read.
            if (!read_entry_size(members_.sizes.emplace_back())) {
                return false;
            }
        }
        if (next == json::Reader::Next::Error) {
            return false;
        }
        reader_.end_container();
        return true;
    }

    // An entry in the array form has no room for a size.
    bool read_entry_size(std::optional<std::uint64_t>& size) {
        if (reader_.peek_value() != '{') {
            return reader_.skip_value();
        }
        // The entry's slot is already in the vector, so its size is this entry's number counted
        // from 1.
        const std::size_t number = members_.sizes.size();
        json::FieldsSeen<1> seen{};
        return json::walk_object(
            reader_, ENTRY_MEMBERS, seen,
            [&](std::size_t) {
                // A local value keeps `size` empty unless the number is valid; a signed size of 0
                // stays distinct from none.
                std::uint64_t value = 0;
                if (!read_whole_number(fmt::format("`size` of file entry {}", number), value)) {
                    return false;
                }
                size = value;
                return true;
            },
            [&](std::size_t) { refuse(fmt::format("file entry {} has `size` twice", number)); });
    }

    // Returns false so that a reading method can record the reason and stop in one statement.
    bool refuse(std::string text) {
        refusal_ = std::move(text);
        return false;
    }
    // The refusal comes first: it is set for values that the JSON reader itself read without an
    // error.
    std::string failure() const { return refusal_ ? *refusal_ : reader_.error().text(); }

    json::Reader reader_;
    SignedMembers members_;
    std::optional<std::string> refusal_;
};

}  // namespace

std::optional<std::uint64_t> parse_sequence(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so `end` must be the end of the
    // text: "12x" fails. 18446744073709551616 is one too large and sets `error`.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || digits[0] == '-') {
        return std::nullopt;
    }
    return value;
}

std::expected<SignedMembers, std::string> read_signed_members(std::string_view manifest) {
    return SignedMembersReader(manifest).read();
}

std::expected<void, std::string> check_freshness(const SignedMembers& members,
                                                 std::optional<std::uint64_t> installed_sequence,
                                                 std::chrono::system_clock::time_point now) {
    // An equal sequence passes, so the same release can be installed again: with 7 installed, 6 is
    // refused while 7 and 8 pass. Without an installed sequence there is nothing to compare.
    if (installed_sequence && members.sequence < *installed_sequence) {
        return std::unexpected(fmt::format("manifest sequence {} is lower than {}, the release installed before",
                                           members.sequence, *installed_sequence));
    }
    // Compared in seconds: a time past 2262 does not fit the clock's own
    // nanoseconds, and makers may well write one.
    if (members.expires && std::chrono::floor<std::chrono::seconds>(now) >= members.expires_at) {
        return std::unexpected(fmt::format("the manifest expired at {}", *members.expires));
    }
    return {};
}

}  // namespace fenwix

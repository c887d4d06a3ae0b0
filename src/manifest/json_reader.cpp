#include "manifest/json_reader.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "platform/text_encoding.h"

namespace fenwix::json {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A decoded string as the messages show it: quoted, with the quote, the
// backslash and control characters escaped the way path messages show them.
std::string quoted_for_message(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

// Numbers are named the way they would be stored: whole numbers that fit in
// 64 bits are integers, everything else floating point. Both are shown as
// written, since the reader never needs their value.
std::string describe_number(std::string_view token) {
    const bool whole = token.find_first_of(".eE") == std::string_view::npos;
    if (whole) {
        const char* first = token.data();
        const char* last = token.data() + token.size();
        bool fits = false;
        if (token.front() == '-') {
            std::int64_t value = 0;
            const auto [ptr, ec] = std::from_chars(first, last, value);
            fits = ec == std::errc{} && ptr == last;
        } else {
            std::uint64_t value = 0;
            const auto [ptr, ec] = std::from_chars(first, last, value);
            fits = ec == std::errc{} && ptr == last;
        }
        if (fits) {
            return fmt::format("integer `{}`", token);
        }
    }
    return fmt::format("floating point `{}`", token);
}

}  // namespace

std::string ReadError::text() const { return fmt::format("{} at line {} column {}", message, line, column); }

bool Reader::fail(ErrorKind kind, std::string message, std::optional<std::size_t> at) {
    ReadError error{kind, std::move(message), 1, 0};
    if (at) {
        // Only the prefix up to the stopping byte is scanned, once, on failure.
        const std::string_view before = text_.substr(0, *at);
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i] == '\n') {
                ++error.line;
                line_start = i + 1;
            }
        }
        error.column = *at - line_start + 1;
    }
    error_ = std::move(error);
    return false;
}

bool Reader::fail_end_of_text(std::string message) {
    const std::optional<std::size_t> last =
        text_.empty() ? std::nullopt : std::optional<std::size_t>(text_.size() - 1);
    return fail(ErrorKind::Syntax, std::move(message), last);
}

bool Reader::fail_shape(std::string message) { return fail(ErrorKind::Shape, std::move(message), pos_ - 1); }

bool Reader::fail_shape_at_cursor(std::string message) { return fail(ErrorKind::Shape, std::move(message), pos_); }

void Reader::skip_whitespace() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            break;
        }
        ++pos_;
    }
}

int Reader::peek_value() {
    skip_whitespace();
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : END;
}

bool Reader::begin_document() {
    if (text_.starts_with("\xEF\xBB\xBF")) {
        return fail_syntax_here("byte-order mark is not allowed");
    }
    return true;
}

bool Reader::end_document() {
    if (peek_value() != END) {
        return fail_syntax_here("trailing characters");
    }
    return true;
}

bool Reader::begin_container() {
    if (depth_ == MAX_NESTING) {
        return fail(ErrorKind::Limit,
                    fmt::format("nesting limit exceeded: more than {} levels of arrays and objects", MAX_NESTING),
                    pos_);
    }
    open_[depth_++] = text_[pos_++];
    return true;
}

Reader::Next Reader::first_member() {
    const int c = peek_value();
    if (c == '}') {
        ++pos_;
        return Next::End;
    }
    if (c == '"') {
        return Next::Item;
    }
    if (c == END) {
        fail_end_of_text("EOF while parsing an object");
    } else {
        fail_syntax_here("key must be a string");
    }
    return Next::Error;
}

Reader::Next Reader::next_member() {
    const int c = peek_value();
    if (c == '}') {
        ++pos_;
        return Next::End;
    }
    if (c == ',') {
        ++pos_;
        const int key = peek_value();
        if (key == '"') {
            return Next::Item;
        }
        if (key == '}') {
            fail_syntax_here("trailing comma");
        } else if (key == END) {
            fail_end_of_text("EOF while parsing an object");
        } else {
            fail_syntax_here("key must be a string");
        }
        return Next::Error;
    }
    if (c == END) {
        fail_end_of_text("EOF while parsing an object");
    } else {
        fail_syntax_here("expected `,` or `}`");
    }
    return Next::Error;
}

bool Reader::expect_colon() {
    const int c = peek_value();
    if (c == ':') {
        ++pos_;
        return true;
    }
    if (c == END) {
        return fail_end_of_text("EOF while parsing an object");
    }
    return fail_syntax_here("expected `:`");
}

Reader::Next Reader::first_element() {
    const int c = peek_value();
    if (c == ']') {
        ++pos_;
        return Next::End;
    }
    if (c == END) {
        fail_end_of_text("EOF while parsing a list");
        return Next::Error;
    }
    return Next::Item;
}

Reader::Next Reader::next_element() {
    const int c = peek_value();
    if (c == ']') {
        ++pos_;
        return Next::End;
    }
    if (c == ',') {
        ++pos_;
        const int value = peek_value();
        if (value == ']') {
            fail_syntax_here("trailing comma");
            return Next::Error;
        }
        if (value == END) {
            fail_end_of_text("EOF while parsing a list");
            return Next::Error;
        }
        return Next::Item;
    }
    if (c == END) {
        fail_end_of_text("EOF while parsing a list");
    } else {
        fail_syntax_here("expected `,` or `]`");
    }
    return Next::Error;
}

bool Reader::read_hex4(unsigned& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos_ == text_.size()) {
            return fail_end_of_text("EOF while parsing a string");
        }
        const int digit = hex_value(text_[pos_]);
        if (digit < 0) {
            return fail_syntax_here("invalid hex escape");
        }
        value = value * 16 + static_cast<unsigned>(digit);
        ++pos_;
    }
    return true;
}

// The cursor is on the letter after a backslash.
bool Reader::read_escape(std::string& out) {
    if (pos_ == text_.size()) {
        return fail_end_of_text("EOF while parsing a string");
    }
    const char letter = text_[pos_];
    switch (letter) {
    case '"': out.push_back('"'); break;
    case '\\': out.push_back('\\'); break;
    case '/': out.push_back('/'); break;
    case 'b': out.push_back('\b'); break;
    case 'f': out.push_back('\f'); break;
    case 'n': out.push_back('\n'); break;
    case 'r': out.push_back('\r'); break;
    case 't': out.push_back('\t'); break;
    case 'u': {
        ++pos_;
        unsigned code = 0;
        if (!read_hex4(code)) {
            return false;
        }
        if (code >= 0xDC00 && code <= 0xDFFF) {
            --pos_;
            return fail_syntax_here("lone trailing surrogate in hex escape");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Only a \u escape of a trailing surrogate may follow.
            for (const char expected : {'\\', 'u'}) {
                if (pos_ == text_.size()) {
                    return fail_end_of_text("EOF while parsing a string");
                }
                if (text_[pos_] != expected) {
                    return fail_syntax_here("lone leading surrogate in hex escape");
                }
                ++pos_;
            }
            unsigned low = 0;
            if (!read_hex4(low)) {
                return false;
            }
            if (low < 0xDC00 || low > 0xDFFF) {
                --pos_;
                return fail_syntax_here("lone leading surrogate in hex escape");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        platform::append_utf8(out, static_cast<char32_t>(code));
        return true;
    }
    default:
        return fail_syntax_here("invalid escape");
    }
    ++pos_;
    return true;
}

// One multi-byte sequence at the cursor; reading stops at the byte that makes
// it ill-formed, or at the end of a text that ends inside it.
bool Reader::read_utf8_sequence(std::string& out) {
    using Fault = platform::Utf8Sequence::Fault;
    const platform::Utf8Sequence sequence = platform::scan_utf8_sequence(text_, pos_);
    switch (sequence.fault) {
    case Fault::None:
        out.append(text_.substr(pos_, sequence.length));
        pos_ += sequence.length;
        return true;
    case Fault::BadLead:
        return fail_syntax_here("invalid UTF-8 in string");
    case Fault::Truncated:
        pos_ = text_.size();
        return fail_end_of_text("EOF while parsing a string");
    case Fault::BadContinuation:
        pos_ += sequence.length;
        return fail_syntax_here("invalid UTF-8 in string");
    }
    return fail_syntax_here("invalid UTF-8 in string");
}

bool Reader::read_string(std::string& out) {
    out.clear();
    ++pos_;  // the opening quote
    for (;;) {
        // Plain ASCII runs are copied in one piece.
        const std::size_t run_start = pos_;
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
                break;
            }
            ++pos_;
        }
        out.append(text_.substr(run_start, pos_ - run_start));
        if (pos_ == text_.size()) {
            return fail_end_of_text("EOF while parsing a string");
        }
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c == '\\') {
            ++pos_;
            if (!read_escape(out)) {
                return false;
            }
        } else if (c < 0x20) {
            return fail_syntax_here("control character (\\u0000-\\u001F) found while parsing a string");
        } else if (!read_utf8_sequence(out)) {
            return false;
        }
    }
}

bool Reader::read_number(std::string_view& token) {
    const std::size_t start = pos_;
    const auto digit_here = [&] { return pos_ < text_.size() && is_digit(text_[pos_]); };
    const auto need_digit = [&] {
        if (pos_ == text_.size()) {
            return fail_end_of_text("EOF while parsing a value");
        }
        if (!is_digit(text_[pos_])) {
            return fail_syntax_here("invalid number");
        }
        return true;
    };
    if (text_[pos_] == '-') {
        ++pos_;
        if (!need_digit()) {
            return false;
        }
    }
    if (text_[pos_] == '0') {
        ++pos_;
        if (digit_here()) {
            return fail_syntax_here("invalid number");
        }
    } else {
        while (digit_here()) {
            ++pos_;
        }
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!need_digit()) {
            return false;
        }
        while (digit_here()) {
            ++pos_;
        }
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            ++pos_;
        }
        if (!need_digit()) {
            return false;
        }
        while (digit_here()) {
            ++pos_;
        }
    }
    token = text_.substr(start, pos_ - start);
    return true;
}

bool Reader::read_literal(std::string_view word) {
    for (const char expected : word) {
        if (pos_ == text_.size()) {
            return fail_end_of_text("EOF while parsing a value");
        }
        if (text_[pos_] != expected) {
            return fail_syntax_here("expected ident");
        }
        ++pos_;
    }
    return true;
}

bool Reader::skip_value() {
    const std::size_t outer = depth_;
    bool want_value = true;
    for (;;) {
        if (want_value) {
            const int c = peek_value();
            std::string_view number;
            switch (c) {
            case '{':
            case '[': {
                if (!begin_container()) {
                    return false;
                }
                const Next next = (c == '{') ? first_member() : first_element();
                if (next == Next::Error) {
                    return false;
                }
                if (next == Next::Item) {
                    if (c == '{' && !(read_key(scratch_) && expect_colon())) {
                        return false;
                    }
                    continue;
                }
                end_container();
                break;
            }
            case '"':
                if (!read_string(scratch_)) {
                    return false;
                }
                break;
            case 't':
                if (!read_literal("true")) {
                    return false;
                }
                break;
            case 'f':
                if (!read_literal("false")) {
                    return false;
                }
                break;
            case 'n':
                if (!read_literal("null")) {
                    return false;
                }
                break;
            case END:
                return fail_end_of_text("EOF while parsing a value");
            default:
                if (c != '-' && !is_digit(c)) {
                    return fail_syntax_here("expected value");
                }
                if (!read_number(number)) {
                    return false;
                }
            }
            want_value = false;
        }
        // A value is complete: close every container it completes.
        if (depth_ == outer) {
            return true;
        }
        const bool in_object = open_[depth_ - 1] == '{';
        const Next next = in_object ? next_member() : next_element();
        if (next == Next::Error) {
            return false;
        }
        if (next == Next::End) {
            end_container();
            continue;
        }
        if (in_object && !(read_key(scratch_) && expect_colon())) {
            return false;
        }
        want_value = true;
    }
}

std::string Reader::describe_value_at_cursor(bool& ok) {
    ok = false;
    const int c = peek_value();
    std::string_view number;
    switch (c) {
    case '{':
        ++pos_;
        ok = true;
        return "map";
    case '[':
        ++pos_;
        ok = true;
        return "sequence";
    case '"':
        ok = read_string(scratch_);
        return fmt::format("string {}", quoted_for_message(scratch_));
    case 't':
        ok = read_literal("true");
        return "boolean `true`";
    case 'f':
        ok = read_literal("false");
        return "boolean `false`";
    case 'n':
        ok = read_literal("null");
        return "null";
    case END:
        fail_end_of_text("EOF while parsing a value");
        return {};
    default:
        if (c != '-' && !is_digit(c)) {
            fail_syntax_here("expected value");
            return {};
        }
        ok = read_number(number);
        return ok ? describe_number(number) : std::string();
    }
}

bool Reader::fail_invalid_type(std::string_view expected) {
    bool ok = false;
    const std::string found = describe_value_at_cursor(ok);
    if (!ok) {
        return false;  // the syntax error is already recorded
    }
    return fail_shape(fmt::format("invalid type: {}, expected {}", found, expected));
}

std::expected<void, ReadError> check_json_syntax(std::string_view text) {
    Reader reader(text);
    if (reader.begin_document() && reader.skip_value() && reader.end_document()) {
        return {};
    }
    return std::unexpected(reader.error());
}

}  // namespace fenwix::json

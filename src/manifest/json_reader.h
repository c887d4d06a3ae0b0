#pragma once

// The byte-level JSON scanner under the manifest reader. It knows JSON
// (RFC 8259) and nothing about manifests: manifest.cpp drives it value by
// value and decides what each value has to be.
//
// Where reading stopped. Every error carries the position of one byte of the
// text, the byte at which the reader gave up:
//   - a byte that is not allowed where it stands: that byte (the stray
//     character, the bad escape letter, the byte that breaks a UTF-8
//     sequence, the '"' or ']' that ends a lone surrogate's chance of a pair);
//   - a value that is valid JSON but of the wrong type: the last byte of that
//     value when it is a string, number or literal (its closing quote, last
//     digit, last letter), or its opening '[' or '{' (the rest is not read);
//   - a repeated field: the closing quote of the repeated key;
//   - a missing field or too few array elements: the closing '}' or ']';
//   - a fourth element in the array form: the first byte of that element;
//   - a text that ends too early: its last byte.
// Lines are counted from 1 and end with a line feed, which is the last byte
// of its line; columns count bytes from 1. An empty text stops at line 1
// column 0, before any byte.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace fenwix::json {

enum class ErrorKind {
    Syntax,  // the text is not JSON
    Limit,   // JSON, but nested deeper than the reader follows
    Shape,   // JSON, but not the record that was asked for
};

struct ReadError {
    ErrorKind kind = ErrorKind::Syntax;
    std::string message;
    std::size_t line = 1;
    std::size_t column = 0;

    // "{message} at line {line} column {column}"
    std::string text() const;
};

// Arrays and objects nest at most this deep, counting the outermost one as
// level 1. A manifest needs three levels; the rest is room for whatever an
// unknown key holds. The scanner keeps no call stack per level, so the bound
// is not about the stack: it keeps the per-level bookkeeping a fixed array
// and gives a hostile text a clear refusal instead of a long walk.
inline constexpr std::size_t MAX_NESTING = 128;

// Whether the text is exactly one JSON value with optional white space
// around it, judged by the same scanner that reads manifests. A Shape error
// never comes from here.
std::expected<void, ReadError> check_json_syntax(std::string_view text);

class Reader {
public:
    static constexpr int END = -1;

    enum class Next { Item, End, Error };

    explicit Reader(std::string_view text) : text_(text) {}

    // Refuses a leading byte-order mark; call once before the first value.
    bool begin_document();
    // Only white space may follow the value.
    bool end_document();

    // Skips white space and returns the next byte without taking it, or END.
    int peek_value();

    // Takes the '[' or '{' at the cursor and enters it.
    bool begin_container();
    // After first_member/next_member or first_element/next_element gave End.
    void end_container() { --depth_; }

    // Object members: Item when a key follows (read it with read_key, then
    // expect_colon); End when the closing '}' was taken.
    Next first_member();
    Next next_member();
    bool read_key(std::string& key) { return read_string(key); }
    bool expect_colon();

    // Array elements: Item when a value follows; End when ']' was taken.
    Next first_element();
    Next next_element();

    // The string at the cursor (a '"'), decoded.
    bool read_string(std::string& out);
    // Any value at the cursor, checked and thrown away.
    bool skip_value();
    // The number at the cursor (peek_value gave '-' or a digit), as written.
    bool read_number_text(std::string_view& token) { return read_number(token); }

    // Fails with "invalid type: {found}, expected {expected}" for the value at
    // the cursor, or with the syntax error that describing it runs into.
    bool fail_invalid_type(std::string_view expected);
    // A shape error at the last byte taken.
    bool fail_shape(std::string message);
    // A shape error at the byte under the cursor (after peek_value).
    bool fail_shape_at_cursor(std::string message);

    const ReadError& error() const { return *error_; }

private:
    bool read_number(std::string_view& token);
    bool read_literal(std::string_view word);
    bool read_escape(std::string& out);
    bool read_hex4(unsigned& value);
    bool read_utf8_sequence(std::string& out);
    void skip_whitespace();
    std::string describe_value_at_cursor(bool& ok);

    bool fail(ErrorKind kind, std::string message, std::optional<std::size_t> at);
    bool fail_syntax_here(std::string message) { return fail(ErrorKind::Syntax, std::move(message), pos_); }
    bool fail_end_of_text(std::string message);

    std::string_view text_;
    std::size_t pos_ = 0;        // next byte to read
    std::size_t depth_ = 0;      // containers entered and not yet left
    std::array<char, MAX_NESTING> open_{};  // '[' or '{' per level
    std::string scratch_;        // strings that are read only to be checked
    std::optional<ReadError> error_;
};

}  // namespace fenwix::json

#pragma once

// The one walk over a JSON object that every reader of the release's texts
// shares: a table of the field names a reader wants, each value handed to the
// reader when its name comes, every other member checked and skipped. The
// readers differ in their tables and in what a repeated or missing field
// means to them, never in how the object is walked.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "manifest/json_reader.h"

namespace fenwix::json {

template <std::size_t N>
using FieldNames = std::array<std::string_view, N>;

// Which fields of the table the walk met, by their index in the table.
template <std::size_t N>
using FieldsSeen = std::array<bool, N>;

// Walks the object at the cursor (peek_value gave '{'). A member named in
// `fields` goes to read_field(index) with the cursor on its value; a name that
// comes a second time goes to repeated(index) instead, right after its key,
// and the walk ends there. false: the reader, read_field or a repeated field
// ended the walk.
template <std::size_t N, typename ReadField, typename Repeated>
bool walk_object(Reader& reader, const FieldNames<N>& fields, FieldsSeen<N>& seen, ReadField&& read_field,
                 Repeated&& repeated) {
    if (!reader.begin_container()) {
        return false;
    }
    std::string key;
    Reader::Next next = reader.first_member();
    for (; next == Reader::Next::Item; next = reader.next_member()) {
        if (!reader.read_key(key)) {
            return false;
        }
        const auto index = static_cast<std::size_t>(std::ranges::find(fields, key) - fields.begin());
        if (index < N && seen[index]) {
            repeated(index);
            return false;
        }
        if (!reader.expect_colon()) {
            return false;
        }
        if (index < N) {
            if (!read_field(index)) {
                return false;
            }
            seen[index] = true;
        } else if (!reader.skip_value()) {
            return false;
        }
    }
    if (next == Reader::Next::Error) {
        return false;
    }
    reader.end_container();
    return true;
}

// The rule of the release's own records: every field of the table exactly
// once. A repeated field fails at its key's closing quote, a missing one at
// the object's closing '}'.
template <std::size_t N, typename ReadField>
bool read_required_fields(Reader& reader, const FieldNames<N>& fields, ReadField&& read_field) {
    FieldsSeen<N> seen{};
    const bool walked = walk_object(reader, fields, seen, read_field, [&](std::size_t index) {
        reader.fail_shape(fmt::format("duplicate field `{}`", fields[index]));
    });
    if (!walked) {
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i]) {
            return reader.fail_shape(fmt::format("missing field `{}`", fields[i]));
        }
    }
    return true;
}

// Strings are never made from other types: null, numbers and booleans are
// refused like any other wrong type.
inline bool read_text(Reader& reader, std::string& out) {
    if (reader.peek_value() != '"') {
        return reader.fail_invalid_type("a string");
    }
    return reader.read_string(out);
}

}  // namespace fenwix::json

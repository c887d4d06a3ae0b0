#pragma once

// What the fuzzers check on every input, shared with the replay test that
// runs the seed corpus in the ordinary build. Each check returns the first
// broken property, or nothing; a crash or sanitizer report counts as broken
// too.

#include <optional>
#include <string>
#include <string_view>

namespace fenwix::fuzz {

// The reader against itself (syntax-only scan, round trip of what it
// accepted) and against nlohmann-json's verdict on the same bytes.
std::optional<std::string> check_manifest_input(std::string_view bytes);

// Each line is an entry path: the path rules, join_entry_path, the release
// asset form and check_entries over all lines as one manifest.
std::optional<std::string> check_entry_input(std::string_view bytes);

// nlohmann-json's verdict on the text's syntax, or nothing where it differs
// from the reader's by design rather than by mistake. nlohmann accepts more
// in three ways: it skips a leading byte-order mark, it takes a NUL byte
// outside a string for the end of the text, and it has no nesting bound;
// the reader refuses all three, so an acceptance by nlohmann is not compared
// there. It also refuses a number beyond the range of a double ("number
// overflow"), which the grammar allows and the reader accepts, since it
// never needs a number's value.
std::optional<bool> nlohmann_syntax_verdict(std::string_view bytes);

}  // namespace fenwix::fuzz

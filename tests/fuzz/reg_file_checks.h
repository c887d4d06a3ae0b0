#pragma once

// What the registry file fuzzer checks on every input, shared with the
// replay test. Host only: the file is the host's stand-in for the registry.

#include <optional>
#include <string>
#include <string_view>

namespace fenwix::fuzz {

// The parser never crashes; what it refuses it refuses with a line inside the
// file and a reason; what it accepts is a hive whose keys and names are each
// there once, that the writer turns into a file the parser reads back as the
// same hive, and that writing again gives the same bytes.
std::optional<std::string> check_reg_file_input(std::string_view bytes);

}  // namespace fenwix::fuzz

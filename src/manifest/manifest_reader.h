#pragma once

// parse_manifest with its error still classified, for the tests and fuzzers
// that need to tell a syntax error from a manifest of the wrong shape.

#include <expected>
#include <string_view>

#include "manifest/json_reader.h"
#include "manifest/manifest.h"

namespace fenwix::json {

std::expected<Manifest, ReadError> read_manifest(std::string_view text);

}  // namespace fenwix::json

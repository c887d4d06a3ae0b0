#pragma once

#include <string>
#include <string_view>

namespace fenwix::net {

// The url as a request can carry it. Asset names may hold spaces, non-ASCII
// text and other characters that an HTTP request target cannot hold as they
// are; everything after the authority has those bytes percent-encoded: space,
// control characters, bytes above 0x7F, `"`, `<`, `>`, `\`, `^`, the backtick,
// `{`, `|`, `}`, and a "%" that does not start a %XX escape. Existing escapes
// and the reserved characters stay as written, so the server sees the same
// name the manifest gave. Only the client sees this form; logs and error texts
// keep the url as written.
std::string wire_url(std::string_view url);

}  // namespace fenwix::net

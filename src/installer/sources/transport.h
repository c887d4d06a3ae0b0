#pragma once

// The one thing the source policy needs from HTTPS: one request, with the
// redirects it meets, whose final response is handed over as headers and then
// body pieces. How the bytes travel (the client, TLS, redirects, proxies, the
// connection limit, the stall limit, the throughput floor and the request's
// deadline) is the transport's; which source is asked, what is trusted and
// what is written is the policy's (installer/sources/fetch.h). The program's
// transport is libcurl (installer/net/); tests also use an in-memory one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fenwix::net {

// What the final response's headers say about its body.
struct ResponseHead {
    // The body length the response declares; 0 when it declares none.
    std::uint64_t declared_length = 0;
    // Its raw "content-length" value, when it has one.
    std::optional<std::string> content_length;
};

// What the caller answers once the headers are in.
struct HeadersAnswer {
    // False ends the transfer before its body.
    bool go_on = true;
    // A new overall deadline for the request, counted from its start, when the
    // headers change what the request may take (a declared length).
    std::optional<std::chrono::milliseconds> deadline{};
};

struct Request {
    // As the manifest or the settings write it; the transport puts it in the
    // form a request can carry.
    std::string url;
    bool head_only = false;
    // From the request's start to its last byte, redirects included.
    std::chrono::milliseconds deadline = std::chrono::milliseconds::max();
    // Called once, when the final response's headers are in (also for an
    // empty body), before any body piece.
    std::function<HeadersAnswer(const ResponseHead&)> on_headers = [](const ResponseHead&) { return HeadersAnswer{}; };
    // Called with each piece of the body; false ends the transfer.
    std::function<bool(std::string_view)> on_body = [](std::string_view) { return true; };
};

struct ExchangeResult {
    // The transport's description of the failure; nothing when the whole
    // body arrived. A transfer that a callback ended is a failure too.
    std::optional<std::string> error;
    // Whether a successful final response's headers arrived: a failure after
    // them is a failure of the body, one before them of the request.
    bool response_arrived = false;

    bool ok() const { return !error; }
};

class Transport {
public:
    virtual ~Transport() = default;
    // Blocks until the exchange ends. A status of 400 or above is a failure
    // before any response.
    virtual ExchangeResult exchange(const Request& request) = 0;
};

}  // namespace fenwix::net

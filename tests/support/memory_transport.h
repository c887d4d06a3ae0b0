#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installer/sources/transport.h"

namespace fenwix::test {

// A transport made of in-memory responses, for the source policy's tests on
// every platform: each url answers with its body in pieces, an unknown url
// fails before any response as a 404 does, and a body can break off.
class MemoryTransport final : public net::Transport {
public:
    struct Response {
        std::string body;
        bool declare_length = true;
        // The body breaks off after this many bytes.
        std::optional<std::size_t> cut_after{};
        // A HEAD request fails, as a server that refuses HEAD does.
        bool head_fails = false;
    };

    void serve(const std::string& url, std::string body) { responses[url] = Response{std::move(body)}; }

    net::ExchangeResult exchange(const net::Request& request) override {
        requests.push_back((request.head_only ? "HEAD " : "GET ") + request.url);
        const auto found = responses.find(request.url);
        if (found == responses.end() || (request.head_only && found->second.head_fails)) {
            return {std::string("The requested URL returned error: 404"), false};
        }
        const Response& response = found->second;
        const std::uint64_t length = response.declare_length ? response.body.size() : 0;
        const std::optional<std::string> header =
            response.declare_length ? std::optional<std::string>(std::to_string(length)) : std::nullopt;
        if (!request.on_headers(net::ResponseHead{length, header}).go_on) {
            return {std::string("Failure writing output to destination"), true};
        }
        if (request.head_only) {
            return {std::nullopt, true};
        }
        const std::size_t end = std::min(response.cut_after.value_or(response.body.size()), response.body.size());
        for (std::size_t offset = 0; offset < end; offset += PIECE) {
            if (!request.on_body(std::string_view(response.body).substr(offset, std::min(PIECE, end - offset)))) {
                return {std::string("Failure writing output to destination"), true};
            }
        }
        if (end < response.body.size()) {
            return {"transfer closed with " + std::to_string(response.body.size() - end) + " bytes remaining to read",
                    true};
        }
        return {std::nullopt, true};
    }

    static constexpr std::size_t PIECE = 16'384;
    std::map<std::string, Response> responses;
    std::vector<std::string> requests;
};

}  // namespace fenwix::test

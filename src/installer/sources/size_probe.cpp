#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "installer/log_modules.h"
#include "installer/sources/fetch.h"
#include "platform/log.h"

namespace fenwix::net {

namespace {

std::expected<std::uint64_t, std::string> probe_one(Transport& transport, const std::string& url,
                                                    const NetOptions& options) {
    std::uint64_t head_length = 0;
    Request head{.url = url, .head_only = true, .deadline = options.probe_deadline};
    head.on_headers = [&](const ResponseHead& response) {
        head_length = response.declared_length;
        return HeadersAnswer{};
    };
    if (const ExchangeResult result = transport.exchange(head); !result.ok()) {
        return std::unexpected(fmt::format("HEAD {} failed: {}", url, *result.error));
    }
    if (head_length > 0) {
        return head_length;
    }
    std::optional<std::string> content_length;
    Request get{.url = url, .deadline = options.probe_deadline};
    // Only the headers matter: stop before the body.
    get.on_headers = [&](const ResponseHead& response) {
        content_length = response.content_length;
        return HeadersAnswer{.go_on = false};
    };
    const ExchangeResult result = transport.exchange(get);
    if (!result.response_arrived) {
        return std::unexpected(fmt::format("GET {} failed: {}", url, result.error.value_or("no response")));
    }
    if (!content_length) {
        return std::unexpected(fmt::format("GET {} declares no length", url));
    }
    if (const auto size = parse_content_length(*content_length)) {
        return *size;
    }
    return std::unexpected(fmt::format("GET {} declares a length that is no size: {}", url, *content_length));
}

}  // namespace

std::expected<std::uint64_t, std::string> probe_size(Transport& transport, const std::vector<std::string>& urls,
                                                     const NetOptions& options) {
    std::string last_error = "no download sources available";
    for (const auto& url : urls) {
        log::debug(MODULE_NET, "HEAD {}", url);
        auto size = probe_one(transport, url, options);
        if (size) {
            return size;
        }
        last_error = std::move(size.error());
    }
    return std::unexpected(fmt::format("no source told the size (last error: {})", last_error));
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    if (!std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); })) {
        return std::nullopt;
    }
    if (const auto slash = value.rfind('/'); slash != std::string_view::npos) {
        value.remove_prefix(slash + 1);
    }
    if (value.starts_with('+')) {
        value.remove_prefix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (number > (max - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace fenwix::net

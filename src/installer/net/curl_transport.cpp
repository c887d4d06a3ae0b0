#include "installer/net/curl_transport.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "installer/net/net_client.h"
#include "installer/net/wire_url.h"
#include "platform/text_case.h"

namespace fenwix::net {

namespace {

std::string_view trim_header_space(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Where a redirect's Location leads from `from`, resolved as libcurl resolves
// the redirects it follows itself.
std::expected<std::string, std::string> redirect_target(const std::string& from, const std::string& location) {
    struct Cleanup {
        void operator()(CURLU* url) const { curl_url_cleanup(url); }
    };
    const std::unique_ptr<CURLU, Cleanup> url(curl_url());
    CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, from.c_str(), 0);
    if (code == CURLUE_OK) {
        code = curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE);
    }
    char* text = nullptr;
    if (code == CURLUE_OK) {
        code = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    }
    if (code != CURLUE_OK) {
        return std::unexpected(fmt::format("The redirect target URL could not be parsed: {}", curl_url_strerror(code)));
    }
    std::string target(text);
    curl_free(text);
    return target;
}

// One request on one client, with the redirects it meets. Each redirect is
// dropped as soon as its headers are in and followed with a new request on
// the same client: its body is never read, so a server cannot hold a fetch
// with an endless one.
class Exchange {
public:
    Exchange(NetClient& client, const Request& request) : client_(client), request_(request) {}

    CURLcode run() {
        handle_ = client_.handle();
        curl_easy_setopt(handle_, CURLOPT_NOBODY, request_.head_only ? 1L : 0L);
        curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Exchange::header_line);
        curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Exchange::body_piece);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
        std::string target = wire_url(request_.url);
        for (long followed = 0;; ++followed) {
            redirect_.reset();
            curl_easy_setopt(handle_, CURLOPT_URL, target.c_str());
            const CURLcode code = client_.perform();
            if (!redirect_) {
                return code;
            }
            // The same limit and words as libcurl's own following.
            if (followed == MAX_REDIRECTS) {
                client_.fail_with(fmt::format("Maximum ({}) redirects followed", MAX_REDIRECTS));
                return CURLE_TOO_MANY_REDIRECTS;
            }
            auto next = redirect_target(target, *redirect_);
            if (!next) {
                client_.fail_with(std::move(next.error()));
                return CURLE_URL_MALFORMAT;
            }
            target = std::move(*next);
        }
    }

    bool response_arrived() const { return headers_complete_; }

    // Tells the caller the final response's headers; false ends the transfer.
    bool deliver_headers() {
        headers_complete_ = true;
        curl_off_t length = -1;
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        const ResponseHead head{length > 0 ? static_cast<std::uint64_t>(length) : 0, content_length_};
        const HeadersAnswer answer = request_.on_headers(head);
        if (answer.deadline) {
            client_.set_deadline(*answer.deadline);
        }
        return answer.go_on;
    }

private:
    static std::size_t header_line(char* data, std::size_t size, std::size_t count, void* self_pointer) {
        auto& self = *static_cast<Exchange*>(self_pointer);
        const std::size_t length = size * count;
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            self.location_.reset();
            self.content_length_.reset();
            return length;
        }
        if (trim_header_space(line).empty()) {
            long status = 0;
            curl_easy_getinfo(self.handle_, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 300 && status < 400 && self.location_) {
                // Ends this transfer before its body; run() follows.
                self.redirect_ = std::move(self.location_);
                return 0;
            }
            if (status >= 200 && status < 400 && !self.deliver_headers()) {
                return 0;
            }
            return length;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            const auto name = line.substr(0, colon);
            const auto value = trim_header_space(line.substr(colon + 1));
            // libcurl ignores an empty Location, and so does this.
            if (platform::equals_ignoring_ascii_case(name, "location") && !value.empty() && !self.location_) {
                self.location_ = std::string(value);
            } else if (platform::equals_ignoring_ascii_case(name, "content-length") && !self.content_length_) {
                self.content_length_ = std::string(value);
            }
        }
        return length;
    }

    static std::size_t body_piece(char* data, std::size_t size, std::size_t count, void* self_pointer) {
        auto& self = *static_cast<Exchange*>(self_pointer);
        const std::size_t length = size * count;
        if (!self.headers_complete_ && !self.deliver_headers()) {
            return 0;
        }
        return self.request_.on_body(std::string_view(data, length)) ? length : 0;
    }

    NetClient& client_;
    const Request& request_;
    CURL* handle_ = nullptr;
    bool headers_complete_ = false;
    std::optional<std::string> location_;
    std::optional<std::string> redirect_;
    std::optional<std::string> content_length_;
};

}  // namespace

CurlTransport::CurlTransport(Settings settings, NetOptions options)
    : settings_(std::move(settings)), options_(options) {}

ExchangeResult CurlTransport::exchange(const Request& request) {
    auto client = new_net_client(settings_, options_);
    client.set_deadline(request.deadline);
    Exchange exchange(client, request);
    const CURLcode code = exchange.run();
    if (code != CURLE_OK) {
        return ExchangeResult{client.describe(code), exchange.response_arrived()};
    }
    // A response whose headers never reached the blank line that ends them
    // is still one; the caller hears of it before the exchange ends.
    if (!exchange.response_arrived() && !exchange.deliver_headers()) {
        return ExchangeResult{std::string("the transfer was ended at the response's headers"), true};
    }
    return ExchangeResult{std::nullopt, true};
}

}  // namespace fenwix::net

#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include <curl/curl.h>

#include "installer/sources/net_options.h"
#include "product/settings.h"

namespace fenwix::net {

class TlsSessionCache;

// Redirects one request follows in a row; one more fails it.
inline constexpr long MAX_REDIRECTS = 10;

// One libcurl easy handle, used for exactly one request attempt (with the
// redirects it meets).
class NetClient {
public:
    CURL* handle() const { return handle_.get(); }

    // The deadline counts from the client's making; it may be changed while
    // a transfer runs.
    void set_deadline(std::chrono::milliseconds deadline) { time_limits_->deadline = deadline; }
    CURLcode perform();
    // Makes `text` the description of the failure that follows.
    void fail_with(std::string text) { own_error_ = std::move(text); }
    // The client's own description of the last failure: its detailed message
    // when it gave one, else the generic text of the code.
    std::string describe(CURLcode code) const;

private:
    friend NetClient new_net_client(const Settings& settings, const NetOptions& options);

    // The throughput floor and the overall deadline, checked in libcurl's
    // progress callback; it lives on the heap so the handle's callback
    // pointer stays valid when the client moves.
    struct TransferTimeLimits {
        using Clock = std::chrono::steady_clock;
        std::uint64_t floor = 0;
        std::chrono::milliseconds window{};
        Clock::time_point started;
        // (time, bytes received) samples; the first is the newest one at least
        // a window old.
        std::deque<std::pair<Clock::time_point, std::uint64_t>> samples;
        bool too_slow = false;
        Clock::time_point made;
        std::chrono::milliseconds deadline = std::chrono::milliseconds::max();
        bool past_deadline = false;
        static int on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);
    };

    struct Cleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, Cleanup> handle_;
    std::unique_ptr<char[]> error_buffer_;
    std::unique_ptr<TransferTimeLimits> time_limits_;
    std::string own_error_;
};

// A fresh client: connection limit, HTTPS only, TLS 1.2 or later, status 400
// and above as failure, verified certificates, proxies from the environment,
// the stall limit and the throughput floor. It follows no redirect itself:
// libcurl would read and throw away the body of each one, which no limit of
// ours sees (curl_transport.cpp follows them).
NetClient new_net_client(const Settings& settings, const NetOptions& options = {});

// libcurl's global set-up, done once before the first handle; safe to call from
// any thread.
void ensure_curl_initialised();

}  // namespace fenwix::net

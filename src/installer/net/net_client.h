#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "manifest/settings.h"

namespace fenwix::net {

class TlsSessionCache;

// How every client is set up beyond the build's settings. The defaults are the
// program's; tests shorten the stall limit.
struct NetOptions {
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // A transfer that receives no byte for this long fails, so that a server
    // that stops sending cannot hold the installation forever and the next
    // source gets its turn.
    std::chrono::seconds stall_limit{30};
    // A transfer that has run for at least `throughput_window` and received
    // less than `throughput_floor` bytes a second over the last window fails
    // the same way, so a server that drips a byte now and then cannot hold
    // the installation for days either.
    std::uint64_t throughput_floor = 1024;
    std::chrono::milliseconds throughput_window{std::chrono::seconds(60)};
    // When set, clients resume TLS sessions negotiated by earlier clients.
    TlsSessionCache* tls_sessions = nullptr;
};

// One libcurl easy handle, used for exactly one request attempt.
class NetClient {
public:
    CURL* handle() const { return handle_.get(); }

    CURLcode perform();
    // The client's own description of the last failure: its detailed message
    // when it gave one, else the generic text of the code.
    std::string describe(CURLcode code) const;

private:
    friend NetClient new_net_client(const Settings& settings, const NetOptions& options);

    // What the throughput floor watches; it lives on the heap so the handle's
    // callback pointer stays valid when the client moves.
    struct Throughput {
        using Clock = std::chrono::steady_clock;
        std::uint64_t floor = 0;
        std::chrono::milliseconds window{};
        Clock::time_point started;
        // (time, bytes received) samples; the first is the newest one at least
        // a window old.
        std::deque<std::pair<Clock::time_point, std::uint64_t>> samples;
        bool too_slow = false;
        static int on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);
    };

    struct Cleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, Cleanup> handle_;
    std::unique_ptr<char[]> error_buffer_;
    std::unique_ptr<Throughput> throughput_;
};

// A fresh client: connection limit, HTTPS only (the first request and every
// redirect, at most 10), TLS 1.2 or later, status 400 and above as failure,
// verified certificates, proxies from the environment, the stall limit and the
// throughput floor.
NetClient new_net_client(const Settings& settings, const NetOptions& options = {});

// libcurl's global set-up, done once before the first handle; safe to call from
// any thread.
void ensure_curl_initialised();

}  // namespace fenwix::net

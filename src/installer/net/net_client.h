#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include <curl/curl.h>

#include "manifest/settings.h"

namespace fenwix::net {

class TlsSessionCache;

// Redirects one request follows in a row; one more fails it.
inline constexpr long MAX_REDIRECTS = 10;

// How every client is set up beyond the build's settings. The defaults are the
// program's; tests shorten the limits.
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
    // Every request has an overall deadline, redirects included, which a
    // server that keeps sending just above the floor cannot pass either
    // (docs/network.md has the figures). A manifest and its signature, and a
    // size probe, are small:
    std::chrono::milliseconds manifest_deadline{std::chrono::minutes(2)};
    std::chrono::milliseconds probe_deadline{std::chrono::seconds(30)};
    // A download gets the allowance plus its size at the deadline rate. Its
    // size is the signed or measured one, else the length its response
    // declares; with none of them it gets `unsized_download_deadline`, which
    // is also the most that a size the server itself gave (measured or
    // declared) can give it.
    std::chrono::milliseconds download_allowance{std::chrono::minutes(1)};
    std::uint64_t download_deadline_rate = 8 * 1024;
    std::chrono::milliseconds unsized_download_deadline{std::chrono::hours(1)};
    // A download stops before it leaves less than this free on the volume of
    // its file; 0 leaves it to the file system to say when it is full.
    std::uint64_t free_space_reserve = 128 * 1024 * 1024;
    // When set, clients resume TLS sessions negotiated by earlier clients.
    TlsSessionCache* tls_sessions = nullptr;
};

// The deadline of a download of `size` bytes under `options`.
std::chrono::milliseconds download_deadline(const NetOptions& options, std::uint64_t size);

// One libcurl easy handle, used for exactly one request attempt (with the
// redirects it meets).
class NetClient {
public:
    CURL* handle() const { return handle_.get(); }

    // The deadline counts from the client's making; it may be changed while
    // a transfer runs.
    void set_deadline(std::chrono::milliseconds deadline) { watch_->deadline = deadline; }
    CURLcode perform();
    // Makes `text` the description of the failure that follows.
    void fail_with(std::string text) { own_error_ = std::move(text); }
    // The client's own description of the last failure: its detailed message
    // when it gave one, else the generic text of the code.
    std::string describe(CURLcode code) const;

private:
    friend NetClient new_net_client(const Settings& settings, const NetOptions& options);

    // What the throughput floor and the deadline watch; it lives on the heap
    // so the handle's callback pointer stays valid when the client moves.
    struct Watch {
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
    std::unique_ptr<Watch> watch_;
    std::string own_error_;
};

// A fresh client: connection limit, HTTPS only, TLS 1.2 or later, status 400
// and above as failure, verified certificates, proxies from the environment,
// the stall limit and the throughput floor. It follows no redirect itself:
// libcurl would read and throw away the body of each one, which no limit of
// ours sees (fetch.cpp follows them).
NetClient new_net_client(const Settings& settings, const NetOptions& options = {});

// libcurl's global set-up, done once before the first handle; safe to call from
// any thread.
void ensure_curl_initialised();

}  // namespace fenwix::net

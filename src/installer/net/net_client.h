#pragma once

#include <chrono>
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

    struct Cleanup {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, Cleanup> handle_;
    std::unique_ptr<char[]> error_buffer_;
};

// A fresh client: connection limit, redirects (at most 10, HTTPS only), status
// 400 and above as failure, verified certificates, proxies from the
// environment, the stall limit.
NetClient new_net_client(const Settings& settings, const NetOptions& options = {});

// libcurl's global set-up, done once before the first handle; safe to call from
// any thread.
void ensure_curl_initialised();

}  // namespace fenwix::net

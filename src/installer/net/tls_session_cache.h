#pragma once

#include <array>
#include <mutex>

#include <curl/curl.h>

namespace fenwix::net {

// TLS sessions remembered across clients. Every request attempt still gets a
// fresh client and a fresh connection; only the TLS handshake can be shortened
// by resuming a session that an earlier client to the same host negotiated.
// Safe to use from several threads at once.
class TlsSessionCache {
public:
    TlsSessionCache();
    ~TlsSessionCache();
    TlsSessionCache(const TlsSessionCache&) = delete;
    TlsSessionCache& operator=(const TlsSessionCache&) = delete;

    CURLSH* share() const { return share_; }

private:
    static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void unlock(CURL* handle, curl_lock_data data, void* self);

    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

}  // namespace fenwix::net

#include "installer/net/tls_session_cache.h"

#include "installer/net/net_client.h"

namespace fenwix::net {

TlsSessionCache::TlsSessionCache() {
    ensure_curl_initialised();
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &TlsSessionCache::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &TlsSessionCache::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

TlsSessionCache::~TlsSessionCache() {
    curl_share_cleanup(share_);
}

void TlsSessionCache::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<TlsSessionCache*>(self)->locks_.at(static_cast<std::size_t>(data)).lock();
}

void TlsSessionCache::unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<TlsSessionCache*>(self)->locks_.at(static_cast<std::size_t>(data)).unlock();
}

}  // namespace fenwix::net

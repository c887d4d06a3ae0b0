#include "installer/net/net_client.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "installer/net/tls_session_cache.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace fenwix::net {

namespace {

constexpr long RECEIVE_BUFFER_BYTES = 65'536;

// Trust is the system store plus, when the build names one, an extra PEM file;
// libcurl's CA file option replaces the system bundle instead of adding to it.
// Where the system keeps its anchors in a hashed certificate folder (CAPATH),
// that folder alone carries the system store: OpenSSL then loads only the
// issuers a handshake needs, instead of parsing the whole bundle for every
// fresh client, which costs tens of milliseconds each time. The extra file
// then takes the CA file's place. Without such a folder the client gets one
// PEM made of the system bundle followed by the extra file.
void set_trust_anchors(CURL* handle, const std::string& extra_bundle) {
    char* system_folder = nullptr;
    char* system_bundle = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAPATH, &system_folder);
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &system_bundle);
    if (system_folder != nullptr) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, extra_bundle.empty() ? nullptr : extra_bundle.c_str());
        return;
    }
    if (extra_bundle.empty()) {
        return;
    }
    const auto extra = platform::read_whole_file(platform::path_from_utf8(extra_bundle));
    if (!extra) {
        // Let the transfer fail with libcurl's own words about the file.
        curl_easy_setopt(handle, CURLOPT_CAINFO, extra_bundle.c_str());
        return;
    }
    std::string pem;
    if (system_bundle != nullptr) {
        pem = platform::read_whole_file(platform::path_from_utf8(system_bundle)).value_or("");
        pem += '\n';
    }
    pem += *extra;
    curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
}

}  // namespace

void ensure_curl_initialised() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

int NetClient::TransferTimeLimits::on_progress(void* self_pointer, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& self = *static_cast<TransferTimeLimits*>(self_pointer);
    const Clock::time_point now = Clock::now();
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - self.made) >= self.deadline) {
        self.past_deadline = true;
        return 1;
    }
    const auto bytes = static_cast<std::uint64_t>(received < 0 ? 0 : received);
    if (self.samples.empty()) {
        self.samples.emplace_back(self.started, 0);
    }
    // libcurl calls back for every piece it receives; a few samples a window
    // are enough to measure it.
    if (now - self.samples.back().first >= self.window / 16) {
        self.samples.emplace_back(now, bytes);
    }
    while (self.samples.size() > 1 && now - self.samples[1].first >= self.window) {
        self.samples.pop_front();
    }
    const auto [since, base] = self.samples.front();
    if (now - since < self.window) {
        return 0;
    }
    const double seconds = std::chrono::duration<double>(now - since).count();
    if (static_cast<double>(bytes - base) < static_cast<double>(self.floor) * seconds) {
        self.too_slow = true;
        return 1;
    }
    return 0;
}

CURLcode NetClient::perform() {
    error_buffer_[0] = '\0';
    own_error_.clear();
    time_limits_->started = TransferTimeLimits::Clock::now();
    time_limits_->samples.clear();
    time_limits_->too_slow = false;
    return curl_easy_perform(handle_.get());
}

std::string NetClient::describe(CURLcode code) const {
    if (!own_error_.empty()) {
        return own_error_;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && time_limits_->past_deadline) {
        return fmt::format("Operation timed out: the request took longer than its deadline of {:g} seconds",
                           std::chrono::duration<double>(time_limits_->deadline).count());
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && time_limits_->too_slow) {
        // Worded like libcurl's own stall message, which it stands beside.
        return fmt::format("Operation too slow. Less than {} bytes/sec transferred the last {:g} seconds",
                           time_limits_->floor, std::chrono::duration<double>(time_limits_->window).count());
    }
    if (error_buffer_[0] != '\0') {
        return error_buffer_.get();
    }
    return curl_easy_strerror(code);
}

NetClient new_net_client(const Settings& settings, const NetOptions& options) {
    ensure_curl_initialised();
    NetClient client;
    client.handle_.reset(curl_easy_init());
    client.error_buffer_ = std::make_unique<char[]>(CURL_ERROR_SIZE);
    client.error_buffer_[0] = '\0';
    CURL* handle = client.handle_.get();

    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, client.error_buffer_.get());
    // Worker threads: no signals for name resolution time-outs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Every request is verified HTTPS, whatever a base, a manifest or a
    // redirect names.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    // Older Windows still offers TLS 1.0 and 1.1 through Schannel.
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // A proxy's answer to CONNECT is not the server's response.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Schannel otherwise fails every request when the revocation servers
    // cannot be reached (offline, behind a proxy that blocks them, on a
    // captive network); a certificate known to be revoked is still refused.
    // The OpenSSL back end does no revocation check and ignores the bit.
    curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    set_trust_anchors(handle, settings.ca_bundle);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
    client.time_limits_ = std::make_unique<NetClient::TransferTimeLimits>();
    client.time_limits_->floor = options.throughput_floor;
    client.time_limits_->window = options.throughput_window;
    client.time_limits_->made = NetClient::TransferTimeLimits::Clock::now();
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &NetClient::TransferTimeLimits::on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, client.time_limits_.get());
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (options.tls_sessions != nullptr) {
        curl_easy_setopt(handle, CURLOPT_SHARE, options.tls_sessions->share());
    }
    // Proxies: no CURLOPT_PROXY is set, so libcurl reads https_proxy,
    // HTTPS_PROXY, all_proxy, ALL_PROXY and no_proxy, NO_PROXY itself for
    // every request (docs/network.md).
    return client;
}

}  // namespace fenwix::net

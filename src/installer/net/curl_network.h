#pragma once

#include "installer/net/curl_transport.h"
#include "installer/net/tls_session_cache.h"
#include "installer/network.h"
#include "installer/sources/install_plan.h"
#include "installer/sources/source_network.h"
#include "product/settings.h"

namespace fenwix::net {

// The program's network: the source policy over the libcurl transport, whose
// clients resume each other's TLS sessions.
class CurlNetwork final : public Network {
public:
    explicit CurlNetwork(Settings settings, InstallPlanCache& cache = InstallPlanCache::process_wide(),
                         NetOptions options = {}, FreshnessInputs freshness = {});

    std::expected<InstallPlan, std::string> fetch_install_plan() override { return sources_.fetch_install_plan(); }
    std::expected<void, std::string> download_file(const std::vector<std::string>& urls,
                                                   const std::filesystem::path& destination,
                                                   const DownloadProgressCallback& progress,
                                                   const DownloadLimits& limits) override {
        return sources_.download_file(urls, destination, progress, limits);
    }
    std::vector<std::string> download_sources(const FileEntry& entry) override {
        return sources_.download_sources(entry);
    }
    std::expected<void, std::string> check_room(const std::filesystem::path& folder, std::uint64_t bytes) override {
        return sources_.check_room(folder, bytes);
    }

private:
    static NetOptions with_sessions(NetOptions options, TlsSessionCache& sessions) {
        options.tls_sessions = &sessions;
        return options;
    }

    TlsSessionCache tls_sessions_;
    CurlTransport transport_;
    SourceNetwork sources_;
};

}  // namespace fenwix::net

#pragma once

#include "installer/net/install_plan.h"
#include "installer/net/net_client.h"
#include "installer/net/tls_session_cache.h"
#include "installer/network.h"
#include "manifest/settings.h"

namespace fenwix::net {

// The program's network: libcurl behind the interface the pipeline uses.
class CurlNetwork final : public Network {
public:
    explicit CurlNetwork(Settings settings, InstallPlanCache& cache = InstallPlanCache::process_wide(),
                         NetOptions options = {}, FreshnessInputs freshness = {});

    std::expected<InstallPlan, std::string> fetch_install_plan() override;
    std::expected<void, std::string> download_file(const std::vector<std::string>& urls,
                                                   const std::filesystem::path& destination,
                                                   const DownloadProgressCallback& progress,
                                                   const DownloadLimits& limits) override;
    std::vector<std::string> download_sources(const FileEntry& entry) override;

private:
    Settings settings_;
    InstallPlanCache& cache_;
    TlsSessionCache tls_sessions_;
    NetOptions options_;
    FreshnessInputs freshness_;
};

}  // namespace fenwix::net

#pragma once

#include "installer/network.h"
#include "installer/sources/fetch.h"
#include "installer/sources/install_plan.h"
#include "installer/sources/transport.h"
#include "product/settings.h"

namespace fenwix::net {

// The network the pipeline uses: the source policy over a transport. The
// program's transport is libcurl (installer/net/curl_network.h); the tests'
// can be in memory.
class SourceNetwork final : public Network {
public:
    SourceNetwork(Transport& transport, Settings settings, InstallPlanCache& cache = InstallPlanCache::process_wide(),
                  NetOptions options = {}, FreshnessInputs freshness = {});

    std::expected<InstallPlan, std::string> fetch_install_plan() override;
    std::expected<void, std::string> download_file(const std::vector<std::string>& urls,
                                                   const std::filesystem::path& destination,
                                                   const DownloadProgressCallback& progress,
                                                   const DownloadLimits& limits) override;
    std::vector<std::string> download_sources(const FileEntry& entry) override;
    std::expected<void, std::string> check_room(const std::filesystem::path& folder, std::uint64_t bytes) override;

private:
    Transport& transport_;
    Settings settings_;
    InstallPlanCache& cache_;
    NetOptions options_;
    FreshnessInputs freshness_;
};

}  // namespace fenwix::net

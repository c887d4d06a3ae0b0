#include "installer/net/curl_network.h"

#include <utility>

#include "installer/net/fetch.h"

namespace fenwix::net {

CurlNetwork::CurlNetwork(Settings settings, InstallPlanCache& cache, NetOptions options, FreshnessInputs freshness)
    : settings_(std::move(settings)), cache_(cache), options_(options), freshness_(std::move(freshness)) {
    options_.tls_sessions = &tls_sessions_;
}

std::expected<InstallPlan, std::string> CurlNetwork::fetch_install_plan() {
    return net::fetch_install_plan(settings_, cache_, options_, freshness_);
}

std::expected<void, std::string> CurlNetwork::download_file(const std::vector<std::string>& urls,
                                                            const std::filesystem::path& destination,
                                                            const DownloadProgressCallback& progress,
                                                            const DownloadLimits& limits) {
    return net::download_file(settings_, urls, destination, progress, options_, limits);
}

std::vector<std::string> CurlNetwork::download_sources(const FileEntry& entry) {
    return net::download_sources(settings_, entry);
}

}  // namespace fenwix::net

#include "installer/sources/source_network.h"

#include <utility>

namespace fenwix::net {

SourceNetwork::SourceNetwork(Transport& transport, Settings settings, InstallPlanCache& cache, NetOptions options,
                             FreshnessInputs freshness)
    : transport_(transport),
      settings_(std::move(settings)),
      cache_(cache),
      options_(options),
      freshness_(std::move(freshness)) {}

std::expected<InstallPlan, std::string> SourceNetwork::fetch_install_plan() {
    return net::fetch_install_plan(transport_, settings_, cache_, options_, freshness_);
}

std::expected<void, std::string> SourceNetwork::download_file(const std::vector<std::string>& urls,
                                                              const std::filesystem::path& destination,
                                                              const DownloadProgressCallback& progress,
                                                              const DownloadLimits& limits) {
    return net::download_file(transport_, urls, destination, progress, options_, limits);
}

std::vector<std::string> SourceNetwork::download_sources(const FileEntry& entry) {
    return net::download_sources(settings_, entry);
}

std::expected<void, std::string> SourceNetwork::check_room(const std::filesystem::path& folder, std::uint64_t bytes) {
    return net::check_room(folder, bytes, options_);
}

}  // namespace fenwix::net

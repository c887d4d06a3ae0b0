#include "installer/lazy_network.h"

#include <utility>

#include "platform/panic.h"

namespace fenwix {

LazyNetwork::LazyNetwork(std::function<std::unique_ptr<Network>()> make) : make_(std::move(make)) {}

Network& LazyNetwork::network() {
    std::call_once(made_, [this] { network_ = make_(); });
    if (!network_) {
        panic("the network could not be made");
    }
    return *network_;
}

void LazyNetwork::prepare() { (void)network(); }

std::expected<InstallPlan, std::string> LazyNetwork::fetch_install_plan() { return network().fetch_install_plan(); }

std::expected<void, std::string> LazyNetwork::download_file(const std::vector<std::string>& urls,
                                                            const std::filesystem::path& destination,
                                                            const DownloadProgressCallback& progress,
                                                            const DownloadLimits& limits) {
    return network().download_file(urls, destination, progress, limits);
}

std::vector<std::string> LazyNetwork::download_sources(const FileEntry& entry) {
    return network().download_sources(entry);
}

std::expected<void, std::string> LazyNetwork::check_room(const std::filesystem::path& folder, std::uint64_t bytes) {
    return network().check_room(folder, bytes);
}

}  // namespace fenwix

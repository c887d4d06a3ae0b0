#pragma once

// The program's network, made on first use. Making the HTTPS client loads
// and starts the TLS stack, which the window does not need to show itself:
// a worker can make it meanwhile, and a request that comes first waits for
// it.

#include <functional>
#include <memory>
#include <mutex>

#include "installer/network.h"

namespace fenwix {

class LazyNetwork final : public Network {
public:
    // `make` runs once, on the thread of the first call; calls made
    // meanwhile on other threads wait for it and then use what it made.
    explicit LazyNetwork(std::function<std::unique_ptr<Network>()> make);

    // Makes it now, unless a call has made it already; for a worker that
    // makes it before anything needs it.
    void prepare();

    std::expected<InstallPlan, std::string> fetch_install_plan() override;
    std::expected<void, std::string> download_file(const std::vector<std::string>& urls,
                                                   const std::filesystem::path& destination,
                                                   const DownloadProgressCallback& progress,
                                                   const DownloadLimits& limits) override;
    std::vector<std::string> download_sources(const FileEntry& entry) override;
    std::expected<void, std::string> check_room(const std::filesystem::path& folder, std::uint64_t bytes) override;

private:
    Network& network();

    std::function<std::unique_ptr<Network>()> make_;
    std::once_flag made_;
    std::unique_ptr<Network> network_;
};

}  // namespace fenwix

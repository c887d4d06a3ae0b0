#pragma once

// The source policy's operations (installer/sources/fetch.h) over a fresh
// libcurl transport made from the settings and options, for callers that
// keep no transport of their own: the tests against real HTTPS servers and
// the benches.

#include "installer/net/curl_transport.h"
#include "installer/sources/fetch.h"
#include "installer/sources/install_plan.h"

namespace fenwix::net {

inline std::expected<Manifest, std::string> fetch_manifest(const Settings& settings, const NetOptions& options = {},
                                                           const FreshnessInputs& freshness = {}) {
    CurlTransport transport(settings, options);
    return fetch_manifest(transport, settings, options, freshness);
}

inline std::expected<void, std::string> download_file(const Settings& settings, const std::vector<std::string>& urls,
                                                      const std::filesystem::path& destination,
                                                      const DownloadProgressCallback& progress,
                                                      const NetOptions& options = {},
                                                      const DownloadLimits& limits = {}) {
    CurlTransport transport(settings, options);
    return download_file(transport, urls, destination, progress, options, limits);
}

inline std::expected<std::uint64_t, std::string> probe_size(const Settings& settings,
                                                            const std::vector<std::string>& urls,
                                                            const NetOptions& options = {}) {
    CurlTransport transport(settings, options);
    return probe_size(transport, urls, options);
}

inline std::expected<InstallPlan, std::string> fetch_install_plan(
    const Settings& settings, InstallPlanCache& cache = InstallPlanCache::process_wide(),
    const NetOptions& options = {}, const FreshnessInputs& freshness = {}) {
    CurlTransport transport(settings, options);
    return fetch_install_plan(transport, settings, cache, options, freshness);
}

}  // namespace fenwix::net

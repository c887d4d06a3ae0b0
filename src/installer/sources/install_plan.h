#pragma once

#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "installer/network.h"
#include "installer/sources/fetch.h"
#include "product/settings.h"

namespace fenwix::net {

// The one plan of a run, shared by the summary and the installation so both
// work from the same manifest. The lock is held only while a plan is copied
// in or out; callers always get their own copy.
class InstallPlanCache {
public:
    std::optional<InstallPlan> load() const;
    // Replaces whatever the cache holds.
    void store(const InstallPlan& plan);

    // The program's cache; tests make their own.
    static InstallPlanCache& process_wide();

private:
    mutable std::mutex mutex_;
    std::optional<InstallPlan> plan_;
};

// The cached plan, or the manifest with every file's size, which is then
// cached: the size a signed manifest gives it, else the one its probe finds,
// else 0. A failure leaves the cache as it was, so the next call tries the
// network again.
std::expected<InstallPlan, std::string> fetch_install_plan(Transport& transport, const Settings& settings,
                                                           InstallPlanCache& cache = InstallPlanCache::process_wide(),
                                                           const NetOptions& options = {},
                                                           const FreshnessInputs& freshness = {});

}  // namespace fenwix::net

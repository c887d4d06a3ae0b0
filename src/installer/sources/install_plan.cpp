#include "installer/sources/install_plan.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "manifest/entry_rules.h"

namespace fenwix::net {

std::optional<InstallPlan> InstallPlanCache::load() const {
    std::lock_guard lock(mutex_);
    return plan_;
}

void InstallPlanCache::store(const InstallPlan& plan) {
    std::lock_guard lock(mutex_);
    plan_ = plan;
}

InstallPlanCache& InstallPlanCache::process_wide() {
    static InstallPlanCache cache;
    return cache;
}

std::expected<InstallPlan, std::string> fetch_install_plan(Transport& transport, const Settings& settings,
                                                           InstallPlanCache& cache,
                                                           const NetOptions& options, const FreshnessInputs& freshness) {
    if (auto cached = cache.load()) {
        return std::move(*cached);
    }
    auto manifest = fetch_manifest(transport, settings, options, freshness);
    if (!manifest) {
        return std::unexpected(std::move(manifest.error()));
    }
    if (auto entries_ok = check_entries(*manifest); !entries_ok) {
        return std::unexpected(std::move(entries_ok.error()));
    }
    std::vector<std::pair<std::string, std::uint64_t>> sizes;
    sizes.reserve(manifest->files.size());
    for (const auto& entry : manifest->files) {
        // A signed size is the maker's word; a probe only asks a source, which
        // need not hold the key. With every size signed no probe is sent. A
        // size no source tells counts 0 (the summary, the progress by files,
        // the uninstall entry's estimate); the probe's Debug records are all
        // the log needs of it.
        std::uint64_t size = 0;
        if (entry.signed_size) {
            size = *entry.signed_size;
        } else if (auto probed = probe_size(transport, download_sources(settings, entry), options)) {
            size = *probed;
        }
        sizes.emplace_back(entry.path, size);
    }
    std::ranges::stable_sort(sizes, {}, &std::pair<std::string, std::uint64_t>::first);

    InstallPlan plan{std::move(manifest->version), std::move(manifest->updater_hash), std::move(manifest->files), {},
                     manifest->sequence};
    for (auto& [path, size] : sizes) {
        plan.sizes.insert_or_assign(std::move(path), size);
    }
    cache.store(plan);
    return plan;
}

}  // namespace fenwix::net

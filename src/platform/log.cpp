/*
 * Keeps the sink and the level limit in two atomics, so any thread may log. A record must pass the
 * limit, then the sink's own check; until both are set, records are dropped.
 */
#include "platform/log.h"

#include <atomic>

namespace fenwix::log {
namespace {

std::atomic<Sink*> installed_sink{nullptr};
std::atomic<LevelFilter> max_level_filter{LevelFilter::Off};

}  // namespace

void set_sink(Sink* sink) { installed_sink.store(sink, std::memory_order_release); }

void set_max_level(LevelFilter filter) { max_level_filter.store(filter, std::memory_order_relaxed); }

LevelFilter max_level() { return max_level_filter.load(std::memory_order_relaxed); }

void write(Level level, std::optional<std::string_view> module_path, std::string_view message) {
    if (!enabled(level)) {
        return;
    }
    // Pairs with the release store in set_sink, so the sink's construction is visible here.
    Sink* sink = installed_sink.load(std::memory_order_acquire);
    if (sink != nullptr && sink->enabled(level)) {
        sink->log(Record{level, module_path, message});
    }
}

}  // namespace fenwix::log

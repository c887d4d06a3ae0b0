#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log.h"

namespace fenwix::test {

struct CapturedRecord {
    log::Level level;
    std::string module_path;
    std::string message;

    bool operator==(const CapturedRecord&) const = default;
};

// Installs itself as the facade's sink at the Debug level while it lives.
class LogCapture final : public log::Sink {
public:
    LogCapture() {
        log::set_sink(this);
        log::set_max_level(log::LevelFilter::Debug);
    }
    ~LogCapture() override {
        log::set_max_level(log::LevelFilter::Off);
        log::set_sink(nullptr);
    }

    bool enabled(log::Level) const override { return true; }
    void log(const log::Record& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back({record.level, std::string(record.module_path.value_or("")), std::string(record.message)});
    }
    void flush() override {}

    std::vector<CapturedRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<CapturedRecord> records_;
};

}  // namespace fenwix::test

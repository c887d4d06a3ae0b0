#pragma once

#include <mutex>
#include <optional>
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

// Installs itself as the facade's sink for as long as it lives, so a test can
// see exactly which records a unit wrote.
class LogCapture final : public log::Sink {
public:
    LogCapture() {
        log::set_sink(this);
        log::set_max_level(log::LevelFilter::Debug);
    }
    ~LogCapture() override { log::set_sink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool enabled(log::Level level) const override { return level <= log::Level::Debug; }
    void log(const log::Record& record) override {
        std::lock_guard lock(mutex_);
        records_.push_back({record.level, std::string(record.module_path.value_or("")), std::string(record.message)});
    }
    void flush() override {}

    std::vector<CapturedRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& record : records()) {
            out.push_back(record.message);
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<CapturedRecord> records_;
};

}  // namespace fenwix::test

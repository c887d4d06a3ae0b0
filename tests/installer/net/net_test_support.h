#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "manifest/manifest.h"
#include "product/settings.h"
#include "support/https_server.h"
#include "support/log_capture.h"

namespace fenwix::test {

// Both download bases on the test server, trusting its CA.
inline Settings settings_for(const HttpsServer& server) {
    return {server.url("/files/app/"), server.url("/fenwix/releases/releases/latest/download/"),
            test_certificates().ca.string()};
}

inline std::string primary_manifest_path() { return "/files/app/windows/manifest.json"; }
inline std::string release_manifest_path() { return "/fenwix/releases/releases/latest/download/windows__manifest.json"; }

// Paths and urls in the tests need no JSON escapes.
inline std::string manifest_json(const std::string& version, const std::vector<FileEntry>& files) {
    std::string entries;
    for (const auto& file : files) {
        entries += fmt::format(R"({}{{"path": "{}", "sha256": "{}", "url": "{}"}})", entries.empty() ? "" : ",",
                               file.path, file.sha256, file.url);
    }
    return fmt::format(R"({{"version": "{}", "updater_hash": "u-{}", "files": [{}]}})", version, version, entries);
}

// The records one unit wrote under its module path.
inline std::vector<CapturedRecord> records_of(const LogCapture& logs, const std::string& module_path) {
    std::vector<CapturedRecord> out;
    for (auto& record : logs.records()) {
        if (record.module_path == module_path) {
            out.push_back(std::move(record));
        }
    }
    return out;
}

// Sets or unsets environment variables for one test and puts back what was
// there before.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const std::string& value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        remember(name);
        ::unsetenv(name.c_str());
    }

private:
    void remember(const std::string& name) {
        if (saved_.contains(name)) {
            return;
        }
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

inline const std::vector<std::string>& proxy_variables() {
    static const std::vector<std::string> names{"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy",
                                                "HTTP_PROXY", "http_proxy", "NO_PROXY", "no_proxy"};
    return names;
}

// A trusted test server with both bases on it, the log captured, and no proxy
// variable from the surroundings.
class NetTest : public ::testing::Test {
protected:
    NetTest() {
        for (const auto& name : proxy_variables()) {
            environment.unset(name);
        }
    }
    std::vector<CapturedRecord> net_records() const { return records_of(logs, "FenwixInstaller::net"); }

    ScopedEnvironment environment;
    HttpsServer server;
    Settings settings = settings_for(server);
    LogCapture logs;
};

}  // namespace fenwix::test

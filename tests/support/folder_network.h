#pragma once

#include <atomic>
#include <map>
#include <string>

#include <fmt/format.h>

#include "installer/network.h"
#include "manifest/file_digest.h"
#include "platform/files.h"
#include "platform/path_text.h"
#include "platform/sha256.h"
#include "platform/text_encoding.h"

namespace fenwix::test {

// A network made of in-memory bodies, for pipeline tests that are about the
// pipeline: each URL serves its body in 64 KiB chunks, an unknown URL fails
// like a 404, and a body listed in `cut_after` breaks off after that many
// bytes. Downloads go through the platform's files like the real client.
class FolderNetwork final : public Network {
public:
    std::expected<InstallPlan, std::string> fetch_install_plan() override {
        ++plan_requests;
        return plan;
    }

    std::vector<std::string> download_sources(const FileEntry& entry) override {
        if (auto extra = mirrors.find(entry.url); extra != mirrors.end()) {
            return {entry.url, extra->second};
        }
        return {entry.url};
    }

    std::expected<void, std::string> download_file(const std::vector<std::string>& urls,
                                                   const std::filesystem::path& destination,
                                                   const DownloadProgressCallback& progress,
                                                   const DownloadLimits& limits) override {
        limits_seen.push_back(DownloadLimits{limits.signed_size, limits.measured_size});
        digests_seen.push_back(limits.sha256);
        std::string last_error = "no download sources available";
        for (const std::string& url : urls) {
            ++download_requests;
            auto attempt = download_one(url, destination, progress);
            if (attempt) {
                return {};
            }
            (void)platform::remove_file(destination);
            last_error = attempt.error();
        }
        return std::unexpected(fmt::format("all download sources failed (last error: {})", last_error));
    }

    std::expected<void, std::string> check_room(const std::filesystem::path&, std::uint64_t bytes) override {
        room_asked.push_back(bytes);
        return room;
    }

    // Adds a file to the release: its body, its manifest entry and its size.
    FileEntry& add(const std::string& path, const std::string& body, bool size_known = true) {
        const std::string url = "https://primary.test/files/app/" + path;
        bodies[url] = body;
        plan.value().files.push_back(FileEntry{path, sha256_of(body), url});
        plan.value().sizes[path] = size_known ? body.size() : 0;
        return plan.value().files.back();
    }

    static std::string sha256_of(const std::string& body) {
        platform::Sha256 digest;
        digest.update(std::as_bytes(std::span(body.data(), body.size())));
        return platform::hex_text(digest.finish());
    }

    std::expected<InstallPlan, std::string> plan = InstallPlan{"1.4.0", "updater-hash", {}, {}};
    std::map<std::string, std::string> bodies;
    std::map<std::string, std::string> mirrors;
    std::map<std::string, std::size_t> cut_after;
    bool declare_length = true;
    std::atomic<int> plan_requests{0};
    std::atomic<int> download_requests{0};
    // The sizes each download_file call was held to, and the digest it named.
    std::vector<DownloadLimits> limits_seen;
    std::vector<std::string> digests_seen;
    std::vector<std::uint64_t> room_asked;
    // What check_room answers.
    std::expected<void, std::string> room;

private:
    std::expected<void, std::string> download_one(const std::string& url, const std::filesystem::path& destination,
                                                  const DownloadProgressCallback& progress) {
        const auto body = bodies.find(url);
        if (body == bodies.end()) {
            return std::unexpected(fmt::format("download request failed for {}: The requested URL returned error: 404", url));
        }
        auto file = platform::File::create_replacing(destination);
        if (!file) {
            return std::unexpected(fmt::format("failed to create {}: {}", platform::display_text(destination), file.error().text()));
        }
        const std::size_t limit = cut_after.contains(url) ? cut_after[url] : body->second.size();
        const std::uint64_t total = declare_length ? body->second.size() : 0;
        std::uint64_t written = 0;
        for (std::size_t offset = 0; offset < limit; offset += 65536) {
            const std::string_view chunk = std::string_view(body->second).substr(offset, std::min<std::size_t>(65536, limit - offset));
            if (auto ok = file->write_all(chunk); !ok) {
                return std::unexpected(fmt::format("failed to write {}: {}", platform::display_text(destination), ok.error().text()));
            }
            written += chunk.size();
            progress(written, total);
        }
        if (limit < body->second.size()) {
            return std::unexpected(fmt::format("failed to read download for {}: transfer closed with {} bytes remaining to read", url, body->second.size() - limit));
        }
        return {};
    }
};

}  // namespace fenwix::test

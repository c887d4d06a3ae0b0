#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "installer/install_summary.h"
#include "installer/log_modules.h"
#include "installer/sources/fetch.h"
#include "manifest/entry_rules.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/sha256.h"
#include "platform/text_encoding.h"
#include "platform/volumes.h"

namespace fenwix::net {

namespace {

std::string larger_than_signed(const std::string& url, std::uint64_t size) {
    return fmt::format("failed to read download for {}: the body is larger than its signed size of {} byte(s)", url,
                       size);
}

std::string larger_than_measured(const std::string& url, std::uint64_t size) {
    return fmt::format("failed to read download for {}: the body is larger than the {} byte(s) its size probe found",
                       url, size);
}

// Why one source did not deliver the file.
struct AttemptFailure {
    std::string text;
    // The volume has no room for the file, which needed this many bytes:
    // another source would meet the same disk.
    std::optional<std::uint64_t> disk_needed{};
    // The body arrived whole but is not the file the manifest describes.
    bool wrong_bytes = false;
};

// How many bytes a download may write before the free space of its file's
// volume falls below the reserve; nothing when that cannot be told, and then
// the file system's own "disk full" is what stops it.
std::optional<std::uint64_t> writable_before_reserve(const std::filesystem::path& destination,
                                                     const NetOptions& options) {
    if (options.free_space_reserve == 0) {
        return std::nullopt;
    }
    // Once a download, when its headers arrive.
    const auto free_bytes = platform::free_bytes_of(destination.parent_path());
    if (!free_bytes) {
        return std::nullopt;
    }
    return *free_bytes > options.free_space_reserve ? *free_bytes - options.free_space_reserve : 0;
}

std::expected<void, AttemptFailure> download_attempt(Transport& transport, const std::string& url,
                                                     const std::filesystem::path& destination,
                                                     const DownloadProgressCallback& progress,
                                                     const NetOptions& options, const DownloadLimits& limits) {
    // The bound the body is held to, and the reason given when it passes it.
    std::optional<std::uint64_t> bound = limits.signed_size;
    auto too_large = larger_than_signed;
    if (!bound && limits.measured_size > 0) {
        bound = limits.measured_size;
        too_large = larger_than_measured;
    }
    // Only a signed size may buy a download more time than one of unknown
    // size gets: a measured or declared size comes from the server being timed.
    const auto deadline_for = [&](std::uint64_t size, bool is_signed) {
        const auto deadline = download_deadline(options, size);
        return is_signed ? deadline : std::min(deadline, options.unsized_download_deadline);
    };
    Request request{.url = url,
                    .deadline = bound ? deadline_for(*bound, limits.signed_size.has_value())
                                      : options.unsized_download_deadline};
    platform::File file;
    platform::Sha256 digest;
    std::optional<AttemptFailure> local_failure;
    std::optional<std::uint64_t> writable;
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    // What the file needs on the disk: the signed size when there is one,
    // else as much as the source has said or sent.
    const auto needed = [&](std::uint64_t more) {
        return limits.signed_size ? std::max(*limits.signed_size, written + more)
                                  : std::max({total, bound.value_or(0), written + more});
    };
    const auto write_failure = [&](const platform::OsError& error, std::string text) {
        local_failure = AttemptFailure{std::move(text)};
        if (platform::is_disk_full(error)) {
            local_failure->disk_needed = needed(0);
        }
    };
    request.on_headers = [&](const ResponseHead& head) {
        total = head.declared_length;
        log::debug(MODULE_NET, "GET {} -> {} byte(s)", url, total);
        if (bound && total > *bound) {
            local_failure = AttemptFailure{too_large(url, *bound)};
            return HeadersAnswer{.go_on = false};
        }
        HeadersAnswer answer;
        if (!bound && total > 0) {
            answer.deadline = deadline_for(total, false);
        }
        writable = writable_before_reserve(destination, options);
        // A file whose signed size does not fit fails before its first byte.
        // What a server declares is no measure of the disk: a source that
        // claims a terabyte fails on its own deadline, not as a full disk.
        if (writable && limits.signed_size && *limits.signed_size > *writable) {
            local_failure = AttemptFailure{"the volume has no room for the file", needed(0)};
            return HeadersAnswer{.go_on = false};
        }
        auto created = platform::File::create_replacing(destination);
        if (!created) {
            write_failure(created.error(), fmt::format("failed to create {}: {}", platform::display_text(destination),
                                                       created.error().text()));
            return HeadersAnswer{.go_on = false};
        }
        file = std::move(*created);
        return answer;
    };
    request.on_body = [&](std::string_view piece) {
        // Checked before the piece is written: a server cannot make the file
        // grow past what the maker signed or the probe found, however long it
        // keeps sending.
        if (bound && piece.size() > *bound - written) {
            local_failure = AttemptFailure{too_large(url, *bound)};
            return false;
        }
        if (writable && piece.size() > *writable - written) {
            local_failure = AttemptFailure{
                fmt::format("failed to write {}: the volume would have less than {} byte(s) free",
                            platform::display_text(destination), options.free_space_reserve),
                needed(piece.size())};
            return false;
        }
        if (auto done = file.write_all(piece); !done) {
            write_failure(done.error(), fmt::format("failed to write {}: {}", platform::display_text(destination),
                                                    done.error().text()));
            return false;
        }
        digest.update(std::as_bytes(std::span(piece.data(), piece.size())));
        written += piece.size();
        if (progress) {
            progress(written, total);
        }
        return true;
    };
    const ExchangeResult result = transport.exchange(request);
    if (local_failure) {
        return std::unexpected(std::move(*local_failure));
    }
    if (!result.ok() && !result.response_arrived) {
        return std::unexpected(
            AttemptFailure{fmt::format("download request failed for {}: {}", url, *result.error)});
    }
    if (!result.ok()) {
        return std::unexpected(AttemptFailure{fmt::format("failed to read download for {}: {}", url, *result.error)});
    }
    file.close();
    // A source may not mend the file by serving fewer bytes than the maker
    // signed, nor other bytes than the manifest's digest: the next source may
    // hold the right ones (a stale mirror copy is enough to be wrong).
    if (limits.signed_size && written < *limits.signed_size) {
        return std::unexpected(AttemptFailure{
            fmt::format("failed to read download for {}: the body is {} byte(s), shorter than its signed size of {} "
                        "byte(s)",
                        url, written, *limits.signed_size),
            std::nullopt, true});
    }
    if (!limits.sha256.empty()) {
        const auto hash = digest.finish();
        if (const std::string actual = platform::hex_text(hash); actual != limits.sha256) {
            return std::unexpected(AttemptFailure{
                fmt::format("hash mismatch for {}: expected {}, got {}", url, limits.sha256, actual), std::nullopt,
                true});
        }
    }
    return {};
}

}  // namespace

std::string disk_space_text(const std::filesystem::path& folder, std::uint64_t needed, std::uint64_t free_bytes,
                            std::uint64_t reserve) {
    return fmt::format("not enough free space on the disk of {}: {} needed, {} free, of which {} must stay free",
                       platform::display_text(folder), format_size(needed), format_size(free_bytes),
                       format_size(reserve));
}

std::expected<void, std::string> check_room(const std::filesystem::path& folder, std::uint64_t needed,
                                            const NetOptions& options) {
    const auto free_bytes = platform::free_bytes_of(folder);
    if (!free_bytes) {
        return {};
    }
    if (needed > *free_bytes || *free_bytes - needed < options.free_space_reserve) {
        return std::unexpected(disk_space_text(folder, needed, *free_bytes, options.free_space_reserve));
    }
    return {};
}

std::vector<std::string> download_sources(const Settings& settings, const FileEntry& entry) {
    std::vector<std::string> urls;
    if (is_known_asset(settings, entry.url)) {
        urls.push_back(entry.url);
    }
    auto release = release_asset_url(settings, entry.path);
    if (is_known_asset(settings, release) && std::ranges::find(urls, release) == urls.end()) {
        urls.push_back(std::move(release));
    }
    return urls;
}

std::expected<void, std::string> download_file(Transport& transport, const std::vector<std::string>& urls,
                                               const std::filesystem::path& destination,
                                               const DownloadProgressCallback& progress, const NetOptions& options,
                                               const DownloadLimits& limits) {
    std::string last_error = "no download sources available";
    for (std::size_t index = 0; index < urls.size(); ++index) {
        const std::string& url = urls[index];
        auto attempt = download_attempt(transport, url, destination, progress, options, limits);
        if (attempt) {
            return {};
        }
        AttemptFailure& failure = attempt.error();
        log::warn(MODULE_NET, "Download source {} failed: {}", url, failure.text);
        // The last source's wrong bytes stay for the caller's verification,
        // which says what the file should have been and what it is.
        if (failure.wrong_bytes && index + 1 == urls.size()) {
            return {};
        }
        // A partly written file must never look like a download.
        (void)platform::remove_file(destination);
        if (failure.disk_needed) {
            // Measured once the attempt's bytes are gone again: what is free
            // for the next try.
            const std::filesystem::path folder = destination.parent_path();
            const auto free_bytes = platform::free_bytes_of(folder);
            return std::unexpected(disk_space_text(limits.folder.empty() ? folder : limits.folder, *failure.disk_needed, free_bytes.value_or(0),
                                                   options.free_space_reserve));
        }
        last_error = std::move(failure.text);
    }
    return std::unexpected(fmt::format("all download sources failed (last error: {})", last_error));
}

}  // namespace fenwix::net

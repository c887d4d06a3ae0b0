#include "installer/net/fetch.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "installer/net/wire_url.h"
#include "installer/product.h"
#include "manifest/entry_rules.h"
#include "manifest/installation_layout.h"
#include "manifest/release_signature.h"
#include "manifest/signature_file.h"
#include "manifest/signed_members.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/path_text.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"

namespace fenwix::net {

namespace {

// Line ends count as space too, so the blank line that closes a header block trims to nothing. The
// result points into the caller's text and lives no longer than it.
std::string_view trim_header_space(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Where a redirect's Location leads from `from`, resolved as libcurl resolves
// the redirects it follows itself.
std::expected<std::string, std::string> redirect_target(const std::string& from, const std::string& location) {
    struct Cleanup {
        void operator()(CURLU* url) const { curl_url_cleanup(url); }
    };
    const std::unique_ptr<CURLU, Cleanup> url(curl_url());
    CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, from.c_str(), 0);
    if (code == CURLUE_OK) {
        code = curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE);
    }
    char* text = nullptr;
    if (code == CURLUE_OK) {
        code = curl_url_get(url.get(), CURLUPART_URL, &text, 0);
    }
    if (code != CURLUE_OK) {
        return std::unexpected(fmt::format("The redirect target URL could not be parsed: {}", curl_url_strerror(code)));
    }
    std::string target(text);
    curl_free(text);
    return target;
}

// One request on one client, with the redirects it meets. Each redirect is
// dropped as soon as its headers are in and followed with a new request on
// the same client: its body is never read, so a server cannot hold a fetch
// with an endless one.
class Exchange {
public:
    // Called once the final response's headers are in; false ends the transfer.
    std::function<bool()> on_headers = [] { return true; };
    // Called with each piece of the body; false ends the transfer.
    std::function<bool(std::string_view)> on_body = [](std::string_view) { return true; };

    CURLcode run(NetClient& client, const std::string& url, bool head_only) {
        handle_ = client.handle();
        curl_easy_setopt(handle_, CURLOPT_NOBODY, head_only ? 1L : 0L);
        curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &Exchange::header_line);
        curl_easy_setopt(handle_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Exchange::body_piece);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
        std::string target = wire_url(url);
        for (long followed = 0;; ++followed) {
            redirect_.reset();
            curl_easy_setopt(handle_, CURLOPT_URL, target.c_str());
            const CURLcode code = client.perform();
            if (!redirect_) {
                return code;
            }
            // The same limit and words as libcurl's own following.
            if (followed == MAX_REDIRECTS) {
                client.fail_with(fmt::format("Maximum ({}) redirects followed", MAX_REDIRECTS));
                return CURLE_TOO_MANY_REDIRECTS;
            }
            auto next = redirect_target(target, *redirect_);
            if (!next) {
                client.fail_with(std::move(next.error()));
                return CURLE_URL_MALFORMAT;
            }
            target = std::move(*next);
        }
    }

    bool response_arrived() const { return headers_complete_; }
    // The raw "content-length" value of the final response, if it had one.
    const std::optional<std::string>& content_length() const { return content_length_; }

    // The body length the final response declares, 0 when none.
    std::uint64_t declared_length() const {
        // libcurl reports -1 for an unknown length. That and a real length of 0 both come back as
        // 0, so callers have to read 0 as "not known".
        curl_off_t length = -1;
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return length > 0 ? static_cast<std::uint64_t>(length) : 0;
    }

private:
    static std::size_t header_line(char* data, std::size_t size, std::size_t count, void* self_pointer) {
        auto& self = *static_cast<Exchange*>(self_pointer);
        const std::size_t length = size * count;
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            self.location_.reset();
            self.content_length_.reset();
            return length;
        }
        if (trim_header_space(line).empty()) {
            long status = 0;
            curl_easy_getinfo(self.handle_, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 300 && status < 400 && self.location_) {
                // Ends this transfer before its body; run() follows.
                self.redirect_ = std::move(self.location_);
                return 0;
            }
            if (status >= 200 && status < 400) {
                self.headers_complete_ = true;
                if (!self.on_headers()) {
                    return 0;
                }
            }
            return length;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            const auto name = line.substr(0, colon);
            const auto value = trim_header_space(line.substr(colon + 1));
            // libcurl ignores an empty Location, and so does this.
            if (platform::equals_ignoring_ascii_case(name, "location") && !value.empty() && !self.location_) {
                self.location_ = std::string(value);
            } else if (platform::equals_ignoring_ascii_case(name, "content-length") && !self.content_length_) {
                self.content_length_ = std::string(value);
            }
        }
        return length;
    }

    static std::size_t body_piece(char* data, std::size_t size, std::size_t count, void* self_pointer) {
        auto& self = *static_cast<Exchange*>(self_pointer);
        const std::size_t length = size * count;
        // Makes sure on_headers has run before the first piece reaches on_body, even when no
        // header block was accepted as final. download_attempt depends on this order, because its
        // on_headers opens the file that on_body writes to.
        if (!self.headers_complete_) {
            self.headers_complete_ = true;
            if (!self.on_headers()) {
                return 0;
            }
        }
        return self.on_body(std::string_view(data, length)) ? length : 0;
    }

    CURL* handle_ = nullptr;
    bool headers_complete_ = false;
    std::optional<std::string> location_;
    std::optional<std::string> redirect_;
    std::optional<std::string> content_length_;
};

// The whole body of one GET, at most `max_bytes`, as UTF-8 text. The failure
// texts are those of a manifest source.
std::expected<std::string, std::string> fetch_text(const Settings& settings, const std::string& url,
                                                   const NetOptions& options, std::size_t max_bytes) {
    auto client = new_net_client(settings, options);
    client.set_deadline(options.manifest_deadline);
    std::string body;
    std::optional<std::string> body_error;
    Exchange exchange;
    exchange.on_body = [&](std::string_view piece) {
        if (piece.size() > max_bytes - body.size()) {
            body_error = fmt::format("response body is larger than {} bytes", max_bytes);
            return false;
        }
        body.append(piece);
        return true;
    };
    const CURLcode code = exchange.run(client, url, false);
    if (code != CURLE_OK && !exchange.response_arrived()) {
        return std::unexpected("request failed: " + client.describe(code));
    }
    if (code != CURLE_OK) {
        return std::unexpected("failed to read body: " + body_error.value_or(client.describe(code)));
    }
    if (!platform::is_valid_utf8(body)) {
        return std::unexpected(std::string("failed to read body: response body is not valid UTF-8"));
    }
    return body;
}

// With release keys built in: the signature over the exact bytes of the body,
// checked before anything reads them.
std::expected<void, std::string> check_signed_source(const Settings& settings, const std::string& url,
                                                     std::string_view body, const NetOptions& options) {
    // Derived from the manifest's own URL, so each source has to supply a signature along with its
    // manifest.
    const std::string sig_url = signature_url(url);
    auto signature = fetch_text(settings, sig_url, options, SIGNATURE_MAX_BYTES);
    if (!signature) {
        return std::unexpected(fmt::format("signature check failed: {}: {}", sig_url, signature.error()));
    }
    if (auto valid = check_release_signature(settings.release_keys, body, *signature); !valid) {
        return std::unexpected("signature check failed: " + valid.error());
    }
    return {};
}

// What only a signed manifest is read for: it must be no rollback and not
// expired, and its sequence and sizes travel on with the manifest.
std::expected<void, std::string> apply_signed_members(std::string_view body, const FreshnessInputs& freshness,
                                                      Manifest& manifest) {
    auto members = read_signed_members(body);
    if (!members) {
        return std::unexpected("invalid signed manifest: " + members.error());
    }
    // Without a record to hold the manifest against, the rollback check
    // cannot be made, and a source that cannot be checked is refused.
    auto installed = freshness.installed_sequence
                         ? freshness.installed_sequence()
                         : std::unexpected(std::string("the installed release sequence is not known"));
    if (!installed) {
        return std::unexpected(std::move(installed.error()));
    }
    if (auto fresh = check_freshness(*members, *installed, freshness.now()); !fresh) {
        return std::unexpected(std::move(fresh.error()));
    }
    manifest.sequence = members->sequence;
    for (std::size_t i = 0; i < manifest.files.size() && i < members->sizes.size(); ++i) {
        manifest.files[i].signed_size = members->sizes[i];
    }
    return {};
}

std::expected<Manifest, std::string> fetch_manifest_from(const Settings& settings, const std::string& url,
                                                         const NetOptions& options, const FreshnessInputs& freshness) {
    auto body = fetch_text(settings, url, options, MANIFEST_MAX_BYTES);
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    // Decides both the signature check before parsing and the freshness check after it. Without
    // release keys neither happens, and no signed sequence or sizes are added to the manifest.
    const bool signed_release = !settings.release_keys.empty();
    if (signed_release) {
        // Must stay ahead of parse_manifest, so that the parser sees only text whose signature
        // holds.
        if (auto trusted = check_signed_source(settings, url, *body, options); !trusted) {
            return std::unexpected(std::move(trusted.error()));
        }
    }
    auto manifest = parse_manifest(*body);
    if (!manifest) {
        return std::unexpected("invalid manifest JSON: " + manifest.error());
    }
    // A manifest with a URL that fails this check is refused as a whole, so fetch_manifest moves
    // on to the next source.
    if (auto urls_ok = check_manifest_urls(settings, *manifest); !urls_ok) {
        return std::unexpected(urls_ok.error());
    }
    if (signed_release) {
        if (auto applied = apply_signed_members(*body, freshness, *manifest); !applied) {
            return std::unexpected(std::move(applied.error()));
        }
    }
    return std::move(*manifest);
}

std::string larger_than_signed(const std::string& url, std::uint64_t size) {
    return fmt::format("failed to read download for {}: the body is larger than its signed size of {} byte(s)", url,
                       size);
}

std::string larger_than_measured(const std::string& url, std::uint64_t size) {
    return fmt::format("failed to read download for {}: the body is larger than the {} byte(s) its size probe found",
                       url, size);
}

// How many bytes a download may write before the free space of its file's
// volume falls below the reserve; nothing when that cannot be told, and then
// the file system's own "disk full" is what stops it.
std::optional<std::uint64_t> writable_before_reserve(const std::filesystem::path& destination,
                                                     const NetOptions& options) {
    if (options.free_space_reserve == 0) {
        return std::nullopt;
    }
    // Only the file's own volume is asked (not every mount, one of which may
    // hang), and once a download, when its headers arrive.
    std::error_code error;
    const auto space = std::filesystem::space(destination.parent_path(), error);
    if (error || space.free == static_cast<std::uintmax_t>(-1)) {
        return std::nullopt;
    }
    const std::uint64_t free_bytes = space.free;
    return free_bytes > options.free_space_reserve ? free_bytes - options.free_space_reserve : 0;
}

std::expected<void, std::string> download_attempt(const Settings& settings, const std::string& url,
                                                  const std::filesystem::path& destination,
                                                  const DownloadProgressCallback& progress, const NetOptions& options,
                                                  const DownloadLimits& limits) {
    auto client = new_net_client(settings, options);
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
    client.set_deadline(bound ? deadline_for(*bound, limits.signed_size.has_value())
                              : options.unsized_download_deadline);
    platform::File file;
    std::optional<std::string> local_error;
    std::optional<std::uint64_t> writable;
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    Exchange exchange;
    exchange.on_headers = [&] {
        total = exchange.declared_length();
        log::debug(MODULE_NET, "GET {} -> {} byte(s)", url, total);
        if (bound && total > *bound) {
            local_error = too_large(url, *bound);
            return false;
        }
        if (!bound && total > 0) {
            client.set_deadline(deadline_for(total, false));
        }
        writable = writable_before_reserve(destination, options);
        auto created = platform::File::create_replacing(destination);
        if (!created) {
            local_error = fmt::format("failed to create {}: {}", platform::display_text(destination),
                                      created.error().text());
            return false;
        }
        file = std::move(*created);
        return true;
    };
    exchange.on_body = [&](std::string_view piece) {
        // Checked before the piece is written: a server cannot make the file
        // grow past what the maker signed or the probe found, however long it
        // keeps sending.
        if (bound && piece.size() > *bound - written) {
            local_error = too_large(url, *bound);
            return false;
        }
        if (writable && piece.size() > *writable - written) {
            local_error = fmt::format("failed to write {}: the volume would have less than {} byte(s) free",
                                      platform::display_text(destination), options.free_space_reserve);
            return false;
        }
        if (auto done = file.write_all(piece); !done) {
            local_error = fmt::format("failed to write {}: {}", platform::display_text(destination),
                                      done.error().text());
            return false;
        }
        written += piece.size();
        if (progress) {
            progress(written, total);
        }
        return true;
    };
    const CURLcode code = exchange.run(client, url, false);
    if (local_error) {
        return std::unexpected(*local_error);
    }
    if (code != CURLE_OK && !exchange.response_arrived()) {
        return std::unexpected(fmt::format("download request failed for {}: {}", url, client.describe(code)));
    }
    if (code != CURLE_OK) {
        return std::unexpected(fmt::format("failed to read download for {}: {}", url, client.describe(code)));
    }
    if (!exchange.response_arrived() && !exchange.on_headers()) {
        return std::unexpected(*local_error);
    }
    file.close();
    return {};
}

std::optional<std::uint64_t> probe_one(const Settings& settings, const std::string& url, const NetOptions& options) {
    {
        auto client = new_net_client(settings, options);
        client.set_deadline(options.probe_deadline);
        Exchange head;
        if (head.run(client, url, true) != CURLE_OK) {
            return std::nullopt;
        }
        if (const auto length = head.declared_length(); length > 0) {
            return length;
        }
    }
    auto client = new_net_client(settings, options);
    client.set_deadline(options.probe_deadline);
    Exchange get;
    // Only the headers matter: stop before the body.
    get.on_headers = [] { return false; };
    get.run(client, url, false);
    if (!get.response_arrived() || !get.content_length()) {
        return std::nullopt;
    }
    return parse_content_length(*get.content_length());
}

}  // namespace

// Gives two entries, the primary source first. A source without a base becomes an empty string,
// which callers must skip. Base and name are joined as they are, with no separator added.
std::vector<std::string> manifest_sources(const Settings& settings) {
    const auto source = [](const std::string& base, std::string_view name) {
        return base.empty() ? std::string() : base + std::string(name);
    };
    return {source(settings.primary_base, layout::MANIFEST_PATH),
            source(settings.release_base, layout::MANIFEST_ASSET_NAME)};
}

std::expected<Manifest, std::string> fetch_manifest(const Settings& settings, const NetOptions& options,
                                                    const FreshnessInputs& freshness) {
    // Survives to the final message only if every source was empty.
    std::string last_error = "no manifest sources configured";
    for (const auto& url : manifest_sources(settings)) {
        if (url.empty()) {
            continue;
        }
        log::info(MODULE_NET, "Fetching manifest from {}", url);
        auto manifest = fetch_manifest_from(settings, url, options, freshness);
        if (manifest) {
            log::info(MODULE_NET, "Manifest {} fetched from {}", manifest->version, url);
            return manifest;
        }
        log::warn(MODULE_NET, "Manifest source {} failed: {}", url, manifest.error());
        // A bad signature, a parse error and an expired manifest are handled like a network
        // failure: the next source gets its turn, and only the last reason is returned. Earlier
        // ones are found in the log.
        last_error = std::move(manifest.error());
    }
    return std::unexpected(fmt::format("all manifest sources failed (last error: {})", last_error));
}

// The entry's own URL comes first and the release asset second. Either is left out if
// is_known_asset rejects it, and the second also if it repeats the first. The list can be empty,
// which download_file reports as "no download sources available".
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

std::expected<void, std::string> download_file(const Settings& settings, const std::vector<std::string>& urls,
                                               const std::filesystem::path& destination,
                                               const DownloadProgressCallback& progress, const NetOptions& options,
                                               const DownloadLimits& limits) {
    std::string last_error = "no download sources available";
    for (const auto& url : urls) {
        auto attempt = download_attempt(settings, url, destination, progress, options, limits);
        if (attempt) {
            return {};
        }
        log::warn(MODULE_NET, "Download source {} failed: {}", url, attempt.error());
        // A partly written file must never look like a download.
        (void)platform::remove_file(destination);
        last_error = std::move(attempt.error());
    }
    return std::unexpected(fmt::format("all download sources failed (last error: {})", last_error));
}

std::optional<std::uint64_t> probe_size(const Settings& settings, const std::vector<std::string>& urls,
                                        const NetOptions& options) {
    // The first source to give a size decides; sizes from different sources are not compared.
    for (const auto& url : urls) {
        log::debug(MODULE_NET, "HEAD {}", url);
        if (auto size = probe_one(settings, url, options)) {
            return size;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    // The digit loop below refuses odd characters in the number itself, so this test matters for
    // text ahead of a slash, which is cut off before that loop runs.
    if (!std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); })) {
        return std::nullopt;
    }
    // Keeps what follows the last slash, so "0-0/1234" is read as 1234. One leading plus sign is
    // dropped as well, so "+42" gives 42.
    if (const auto slash = value.rfind('/'); slash != std::string_view::npos) {
        value.remove_prefix(slash + 1);
    }
    if (value.starts_with('+')) {
        value.remove_prefix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before it can happen. The largest value is 18446744073709551615: with
        // 1844674407370955161 read so far, a next digit of 5 still fits, while 6 lowers the bound
        // to 1844674407370955160 and the value is refused.
        if (number > (max - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace fenwix::net

/*
 * Fetches the manifest by trying the configured sources in order until one passes its checks. For
 * one source the body is downloaded under a size limit and, when release keys exist, its signature
 * is checked before the JSON is parsed. The url rule follows, and then the signed members are held
 * against the installed sequence and the clock. A failure at any step drops that source with a
 * logged reason, and the last reason goes into the final error.
 */
#include <utility>

#include <fmt/format.h>

#include "installer/log_modules.h"
#include "installer/sources/fetch.h"
#include "manifest/entry_rules.h"
#include "product/installation_layout.h"
#include "manifest/release_signature.h"
#include "manifest/signature_file.h"
#include "manifest/signed_members.h"
#include "platform/log.h"
#include "platform/text_encoding.h"

namespace fenwix::net {

namespace {

// The whole body of one GET, at most `max_bytes`, as UTF-8 text. The failure
// texts are those of a manifest source.
std::expected<std::string, std::string> fetch_text(Transport& transport, const std::string& url,
                                                   const NetOptions& options, std::size_t max_bytes) {
    std::string body;
    std::optional<std::string> body_error;
    Request request{.url = url, .deadline = options.manifest_deadline};
    request.on_body = [&](std::string_view piece) {
        // The limit is tested before appending, so body.size() never exceeds max_bytes and the
        // subtraction cannot wrap. With a limit of 10 and 8 bytes held, a piece of 2 still fits
        // and a piece of 3 stops the transfer.
        if (piece.size() > max_bytes - body.size()) {
            body_error = fmt::format("response body is larger than {} bytes", max_bytes);
            return false;
        }
        body.append(piece);
        return true;
    };
    const ExchangeResult result = transport.exchange(request);
    if (!result.ok() && !result.response_arrived) {
        return std::unexpected("request failed: " + *result.error);
    }
    if (!result.ok()) {
        // When the size limit stopped the body, its own reason is reported in place of the
        // transport's error.
        return std::unexpected("failed to read body: " + body_error.value_or(*result.error));
    }
    if (!platform::is_valid_utf8(body)) {
        return std::unexpected(std::string("failed to read body: response body is not valid UTF-8"));
    }
    return body;
}

// With release keys built in: the signature over the exact bytes of the body,
// checked before anything reads them.
std::expected<void, std::string> check_signed_source(Transport& transport, const Settings& settings,
                                                     const std::string& url, std::string_view body,
                                                     const NetOptions& options) {
    // The signature's address is derived from the manifest's own url, so a source has to deliver a
    // matching pair; a signature that cannot be fetched fails the source just as a wrong one does.
    const std::string sig_url = signature_url(url);
    auto signature = fetch_text(transport, sig_url, options, SIGNATURE_MAX_BYTES);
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
    // The installed value may be empty, which means no signed install came before; that differs
    // from the error handled above, which refuses the source.
    if (auto fresh = check_freshness(*members, *installed, freshness.now()); !fresh) {
        return std::unexpected(std::move(fresh.error()));
    }
    manifest.sequence = members->sequence;
    // Sizes are paired with files by position, so the file list must keep its parsed order until
    // here. If the two lists differ in length, the loop ends with the shorter one and the
    // remaining files keep the signed_size they had.
    for (std::size_t i = 0; i < manifest.files.size() && i < members->sizes.size(); ++i) {
        manifest.files[i].signed_size = members->sizes[i];
    }
    return {};
}

std::expected<Manifest, std::string> fetch_manifest_from(Transport& transport, const Settings& settings,
                                                         const std::string& url, const NetOptions& options,
                                                         const FreshnessInputs& freshness) {
    auto body = fetch_text(transport, url, options, MANIFEST_MAX_BYTES);
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    // Without release keys both the signature and the freshness steps are skipped, and neither the
    // sequence nor the signed sizes are filled in here.
    const bool signed_release = !settings.release_keys.empty();
    if (signed_release) {
        if (auto trusted = check_signed_source(transport, settings, url, *body, options); !trusted) {
            return std::unexpected(std::move(trusted.error()));
        }
    }
    auto manifest = parse_manifest(*body);
    if (!manifest) {
        return std::unexpected("invalid manifest JSON: " + manifest.error());
    }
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

}  // namespace

std::vector<std::string> manifest_sources(const Settings& settings) {
    // An empty base must stay empty: joined with the name it would look like a configured source
    // and be requested. No separator is added between base and name.
    const auto source = [](const std::string& base, std::string_view name) {
        return base.empty() ? std::string() : base + std::string(name);
    };
    return {source(settings.primary_base, layout::MANIFEST_PATH),
            source(settings.release_base, layout::MANIFEST_ASSET_NAME)};
}

std::expected<Manifest, std::string> fetch_manifest(Transport& transport, const Settings& settings,
                                                    const NetOptions& options, const FreshnessInputs& freshness) {
    // This text survives only when every source is empty, since a source that fails replaces it.
    std::string last_error = "no manifest sources configured";
    for (const auto& url : manifest_sources(settings)) {
        if (url.empty()) {
            continue;
        }
        log::info(MODULE_NET, "Fetching manifest from {}", url);
        auto manifest = fetch_manifest_from(transport, settings, url, options, freshness);
        if (manifest) {
            log::info(MODULE_NET, "Manifest {} fetched from {}", manifest->version, url);
            return manifest;
        }
        log::warn(MODULE_NET, "Manifest source {} failed: {}", url, manifest.error());
        last_error = std::move(manifest.error());
    }
    return std::unexpected(fmt::format("all manifest sources failed (last error: {})", last_error));
}

}  // namespace fenwix::net

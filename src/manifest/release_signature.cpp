#include "manifest/release_signature.h"

#include <algorithm>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "manifest/signature_file.h"
#include "platform/release_key.h"
#include "platform/sha256.h"
#include "platform/text_encoding.h"

namespace fenwix {

namespace {

std::string key_id(const platform::ReleaseKey& key) {
    platform::Sha256 hash;
    hash.update(std::as_bytes(std::span(key.der())));
    const auto digest = hash.finish();
    return platform::hex_text(digest);
}

}  // namespace

std::optional<std::string> release_key_id(std::string_view pem) {
    auto key = platform::ReleaseKey::from_pem(pem);
    if (!key) {
        return std::nullopt;
    }
    return key_id(*key);
}

std::expected<void, std::string> check_release_signature(const std::vector<std::string>& keys,
                                                         std::string_view manifest,
                                                         std::string_view signature_file) {
    auto signatures = parse_signature_file(signature_file);
    if (!signatures) {
        return std::unexpected(std::move(signatures.error()));
    }
    std::vector<std::pair<std::string, platform::ReleaseKey>> trusted;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto key = platform::ReleaseKey::from_pem(keys[i]);
        if (!key) {
            return std::unexpected(fmt::format("built-in release key {} cannot be used: {}", i + 1, key.error()));
        }
        auto id = key_id(*key);
        trusted.emplace_back(std::move(id), std::move(*key));
    }
    const auto message = std::as_bytes(std::span(manifest));
    std::optional<std::string> mismatch;
    for (const SignatureLine& line : *signatures) {
        const std::string id = platform::hex_text(line.key_id);
        const auto key = std::ranges::find(trusted, id, &std::pair<std::string, platform::ReleaseKey>::first);
        if (key == trusted.end()) {
            continue;
        }
        if (key->second.verifies(message, line.signature)) {
            return {};
        }
        mismatch = id;
    }
    if (mismatch) {
        return std::unexpected(fmt::format("the signature by key {} does not match the manifest", *mismatch));
    }
    return std::unexpected(fmt::format("signed only by key(s) this build does not trust ({})",
                                       platform::hex_text(signatures->front().key_id)));
}

}  // namespace fenwix

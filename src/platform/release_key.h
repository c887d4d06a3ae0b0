#pragma once

// Checking a release's signature: ECDSA on the curve P-256 with SHA-256,
// through the platform's own cryptography (OpenSSL's EVP on the host, CNG's
// BCrypt on Windows). Nothing here knows about manifests or signature files.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenwix::platform {

// A public key that may sign releases.
class ReleaseKey {
public:
    // The signature as both platforms take it without any conversion on our
    // side: r then s, each 32 bytes, big-endian.
    using Signature = std::span<const std::uint8_t, 64>;

    // Reads the first PEM block of the text, which must be a "PUBLIC KEY"
    // (SubjectPublicKeyInfo) of an ECDSA key on P-256 with its point written
    // uncompressed, the form that `openssl ec -pubout` writes. Anything else
    // is refused with a short reason.
    static std::expected<ReleaseKey, std::string> from_pem(std::string_view pem);

    ReleaseKey(ReleaseKey&&) noexcept;
    ReleaseKey& operator=(ReleaseKey&&) noexcept;
    ~ReleaseKey();

    // The key's DER SubjectPublicKeyInfo, exactly as the PEM block held it.
    const std::vector<std::uint8_t>& der() const;

    // Whether `signature` is this key's signature of SHA-256(message). Any
    // signature the platform cannot use counts as not valid.
    bool verifies(std::span<const std::byte> message, Signature signature) const;

private:
    struct State;
    explicit ReleaseKey(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace fenwix::platform

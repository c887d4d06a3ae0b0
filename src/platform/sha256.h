#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace fenwix::platform {

// SHA-256 (FIPS 180-4), fed block by block, from the platform's own
// implementation (OpenSSL's EVP digest on the host, BCrypt on Windows).
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(std::span<const std::byte> data);
    Digest finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fenwix::platform

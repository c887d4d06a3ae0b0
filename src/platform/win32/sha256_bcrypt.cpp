#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "platform/panic.h"
#include "platform/sha256.h"

namespace fenwix::platform {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash != nullptr) {
            BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    // Without a buffer of ours, CNG keeps the hash object itself (Windows 7 on).
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
        panic("the SHA-256 digest could not be initialised");
    }
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> data) {
    while (!data.empty()) {
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(data.size(), std::numeric_limits<ULONG>::max()));
        // BCryptHashData only reads the block, whatever its signature says.
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(data.data()));
        if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, chunk, 0))) {
            panic("the SHA-256 digest refused a block");
        }
        data = data.subspan(chunk);
    }
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        panic("the SHA-256 digest could not be finished");
    }
    return digest;
}

}  // namespace fenwix::platform

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/release_key.h"
#include "platform/sha256.h"

namespace fenwix::platform {

namespace {

// An uncompressed P-256 SubjectPublicKeyInfo is always this long.
constexpr std::size_t P256_SPKI_BYTES = 91;
// The DER of the named curve's object identifier, 1.2.840.10045.3.1.7, as the
// algorithm parameters carry it.
constexpr std::array<BYTE, 10> P256_CURVE_PARAMETERS = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};

}  // namespace

struct ReleaseKey::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    std::vector<std::uint8_t> der;
    ~State() {
        if (key != nullptr) {
            BCryptDestroyKey(key);
        }
        if (algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

ReleaseKey::ReleaseKey(std::unique_ptr<State> state) : state_(std::move(state)) {}
ReleaseKey::ReleaseKey(ReleaseKey&&) noexcept = default;
ReleaseKey& ReleaseKey::operator=(ReleaseKey&&) noexcept = default;
ReleaseKey::~ReleaseKey() = default;

std::expected<ReleaseKey, std::string> ReleaseKey::from_pem(std::string_view pem) {
    if (pem.size() > std::numeric_limits<DWORD>::max() / 2) {
        return std::unexpected(std::string("the key text is too long"));
    }
    const auto label = pem.find("-----BEGIN ");
    if (label == std::string_view::npos || pem.substr(label).rfind("-----BEGIN PUBLIC KEY-----", 0) != 0) {
        return std::unexpected(label == std::string_view::npos ? std::string("no PEM block")
                                                               : std::string("the PEM block is not a PUBLIC KEY"));
    }
    DWORD length = 0;
    if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &length, nullptr, nullptr)) {
        return std::unexpected(std::string("no PEM block"));
    }
    auto state = std::make_unique<State>();
    state->der.resize(length);
    if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              state->der.data(), &length, nullptr, nullptr)) {
        return std::unexpected(std::string("no PEM block"));
    }
    state->der.resize(length);

    CERT_PUBLIC_KEY_INFO* info = nullptr;
    DWORD info_length = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, state->der.data(),
                             static_cast<DWORD>(state->der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info,
                             &info_length)) {
        return std::unexpected(std::string("the PUBLIC KEY does not parse"));
    }
    const bool p256 = std::strcmp(info->Algorithm.pszObjId, szOID_ECC_PUBLIC_KEY) == 0 &&
                      info->Algorithm.Parameters.cbData == P256_CURVE_PARAMETERS.size() &&
                      std::equal(P256_CURVE_PARAMETERS.begin(), P256_CURVE_PARAMETERS.end(),
                                 info->Algorithm.Parameters.pbData);
    // BCrypt's public blob: the header, then X and Y, each 32 bytes.
    std::array<BYTE, sizeof(BCRYPT_ECCKEY_BLOB) + 64> blob{};
    const bool uncompressed = info->PublicKey.cbData == 65 && info->PublicKey.cUnusedBits == 0 &&
                              info->PublicKey.pbData[0] == 0x04;
    if (p256 && uncompressed) {
        const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
        std::memcpy(blob.data(), &header, sizeof header);
        std::memcpy(blob.data() + sizeof header, info->PublicKey.pbData + 1, 64);
    }
    LocalFree(info);
    if (!p256) {
        return std::unexpected(std::string("not an ECDSA key on P-256"));
    }
    if (!uncompressed || state->der.size() != P256_SPKI_BYTES) {
        return std::unexpected(std::string("the key's point is not written uncompressed"));
    }
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptImportKeyPair(state->algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &state->key,
                                            blob.data(), static_cast<ULONG>(blob.size()), 0))) {
        return std::unexpected(std::string("the system refused the key"));
    }
    return ReleaseKey(std::move(state));
}

const std::vector<std::uint8_t>& ReleaseKey::der() const { return state_->der; }

bool ReleaseKey::verifies(std::span<const std::byte> message, Signature signature) const {
    Sha256 hash;
    hash.update(message);
    auto digest = hash.finish();
    // BCrypt takes r || s as it stands and only reads the buffers.
    std::array<UCHAR, 64> raw{};
    std::copy(signature.begin(), signature.end(), raw.begin());
    return BCryptVerifySignature(state_->key, nullptr, digest.data(), static_cast<ULONG>(digest.size()), raw.data(),
                                 static_cast<ULONG>(raw.size()), 0) == 0;
}

}  // namespace fenwix::platform

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <limits>

#include "platform/release_key.h"

namespace fenwix::platform {

namespace {

// An uncompressed P-256 SubjectPublicKeyInfo is always this long; the Win32
// layer reads only that form, so the host takes no other either.
constexpr std::size_t P256_SPKI_BYTES = 91;

struct PemBlock {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    ~PemBlock() {
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
};

}  // namespace

struct ReleaseKey::State {
    EVP_PKEY* key = nullptr;
    std::vector<std::uint8_t> der;
    ~State() { EVP_PKEY_free(key); }
};

ReleaseKey::ReleaseKey(std::unique_ptr<State> state) : state_(std::move(state)) {}
ReleaseKey::ReleaseKey(ReleaseKey&&) noexcept = default;
ReleaseKey& ReleaseKey::operator=(ReleaseKey&&) noexcept = default;
ReleaseKey::~ReleaseKey() = default;

std::expected<ReleaseKey, std::string> ReleaseKey::from_pem(std::string_view pem) {
    if (pem.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return std::unexpected(std::string("the key text is too long"));
    }
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) {
        return std::unexpected(std::string("out of memory"));
    }
    PemBlock block;
    const int read = PEM_read_bio(bio, &block.name, &block.header, &block.data, &block.length);
    BIO_free(bio);
    ERR_clear_error();
    if (read != 1) {
        return std::unexpected(std::string("no PEM block"));
    }
    if (std::strcmp(block.name, "PUBLIC KEY") != 0) {
        return std::unexpected(std::string("the PEM block is not a PUBLIC KEY"));
    }
    auto state = std::make_unique<State>();
    const unsigned char* cursor = block.data;
    state->key = d2i_PUBKEY(nullptr, &cursor, block.length);
    ERR_clear_error();
    if (state->key == nullptr || cursor != block.data + block.length) {
        return std::unexpected(std::string("the PUBLIC KEY does not parse"));
    }
    char group[64] = {};
    std::size_t group_length = 0;
    if (!EVP_PKEY_is_a(state->key, "EC") ||
        EVP_PKEY_get_utf8_string_param(state->key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                       &group_length) != 1 ||
        std::strcmp(group, SN_X9_62_prime256v1) != 0) {
        ERR_clear_error();
        return std::unexpected(std::string("not an ECDSA key on P-256"));
    }
    if (static_cast<std::size_t>(block.length) != P256_SPKI_BYTES) {
        return std::unexpected(std::string("the key's point is not written uncompressed"));
    }
    state->der.assign(block.data, block.data + block.length);
    return ReleaseKey(std::move(state));
}

const std::vector<std::uint8_t>& ReleaseKey::der() const { return state_->der; }

bool ReleaseKey::verifies(std::span<const std::byte> message, Signature signature) const {
    // OpenSSL takes the DER form; ECDSA_SIG builds it from r and s.
    ECDSA_SIG* sig = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
    BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
    if (sig == nullptr || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig, r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ECDSA_SIG_free(sig);
        ERR_clear_error();
        return false;
    }
    unsigned char* der = nullptr;
    const int der_length = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool valid =
        der_length > 0 && context != nullptr &&
        EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, state_->key) == 1 &&
        EVP_DigestVerify(context, der, static_cast<std::size_t>(der_length),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(context);
    OPENSSL_free(der);
    ERR_clear_error();
    return valid;
}

}  // namespace fenwix::platform

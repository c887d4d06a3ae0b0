#pragma once

// The maker's side of a signed release, for tests: a throw-away ECDSA P-256
// key made with OpenSSL, and signature files for texts in the documented
// format (docs/release-signing.md).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "manifest/release_signature.h"
#include "manifest/signature_file.h"

namespace fenwix::test {

class ReleaseSigner {
public:
    ReleaseSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free) {
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(out, key_.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        public_pem_.assign(data, static_cast<std::size_t>(size));
        BIO_free(out);
        id_ = release_key_id(public_pem_).value_or("");
    }

    const std::string& public_pem() const { return public_pem_; }
    const std::string& id() const { return id_; }

    // A whole signature file for the exact bytes of `text`.
    std::string signature_file(const std::string& text) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        std::size_t length = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get());
        EVP_DigestSign(context.get(), nullptr, &length, bytes, text.size());
        std::vector<unsigned char> der(length);
        EVP_DigestSign(context.get(), der.data(), &length, bytes, text.size());
        const unsigned char* cursor = der.data();
        ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length));
        std::array<std::uint8_t, 64> raw{};
        BN_bn2binpad(ECDSA_SIG_get0_r(sig), raw.data(), 32);
        BN_bn2binpad(ECDSA_SIG_get0_s(sig), raw.data() + 32, 32);
        ECDSA_SIG_free(sig);
        return signature_file_text(id_, raw);
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    std::string public_pem_;
    std::string id_;
};

}  // namespace fenwix::test

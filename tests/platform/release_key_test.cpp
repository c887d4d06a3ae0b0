// The release-key check of the platform layer. The same vectors run on the
// host (OpenSSL) and, in the Windows check, under Wine (BCrypt), so both
// layers accept and refuse the same keys and signatures.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/release_key.h"
#include "support/release_vectors.h"

namespace fenwix::platform {
namespace {

using namespace test::release_vectors;

std::array<std::uint8_t, 64> signature_bytes() {
    std::array<std::uint8_t, 64> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(std::stoi(std::string(SIGNATURE_HEX.substr(2 * i, 2)), nullptr, 16));
    }
    return bytes;
}

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

TEST(ReleaseKey, VerifiesTheMakersSignatureAndNothingElse) {
    auto key = ReleaseKey::from_pem(KEY_A);
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_EQ(key->der().size(), 91u);
    const auto signature = signature_bytes();
    EXPECT_TRUE(key->verifies(bytes_of(MESSAGE), signature));

    // One byte of the message, of r, of s; and the message under another key.
    EXPECT_FALSE(key->verifies(bytes_of("Fenwix release 1.0.1\n"), signature));
    for (const std::size_t at : {std::size_t{0}, std::size_t{40}, std::size_t{63}}) {
        auto changed = signature;
        changed[at] ^= 0x01;
        EXPECT_FALSE(key->verifies(bytes_of(MESSAGE), changed)) << "byte " << at;
    }
    auto other = ReleaseKey::from_pem(KEY_B);
    ASSERT_TRUE(other.has_value()) << other.error();
    EXPECT_FALSE(other->verifies(bytes_of(MESSAGE), signature));

    // r and s zero, or both above the group order (all ones): never valid,
    // and neither layer may stumble over them.
    std::array<std::uint8_t, 64> zeros{};
    EXPECT_FALSE(key->verifies(bytes_of(MESSAGE), zeros));
    std::array<std::uint8_t, 64> ones{};
    ones.fill(0xFF);
    EXPECT_FALSE(key->verifies(bytes_of(MESSAGE), ones));
}

TEST(ReleaseKey, TheKeyIsReadFromTheFirstPemBlockWhateverSurroundsIt) {
    const std::string framed = "Release key of Fenwix\r\n" + std::string(KEY_A) + "trailing words\n";
    auto key = ReleaseKey::from_pem(framed);
    ASSERT_TRUE(key.has_value()) << key.error();
    EXPECT_TRUE(key->verifies(bytes_of(MESSAGE), signature_bytes()));
}

TEST(ReleaseKey, RefusesEverythingButAnUncompressedP256PublicKey) {
    struct Case {
        const char* name;
        std::string_view pem;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no PEM block", "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAENEeDAl9iIql1aKwi58qr+NHjqKwf"},
        {"a certificate label", R"(-----BEGIN CERTIFICATE-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAENEeDAl9iIql1aKwi58qr+NHjqKwf
VPhrRur9MXztyxfH/g4nCxitVyYwSLWjmZJisJIsQjyjC//Ntl2YJozJ2Q==
-----END CERTIFICATE-----
)"},
        {"P-384", R"(-----BEGIN PUBLIC KEY-----
MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAEPdf+cqDqgxRkiglBGFuKoWEhAHJA35iB
Wu5HJ2GpToEXs8p7HV05pVSBbR00FlM6o+sFDmkPwDOxh+j1XHwqQvFEGY8mQmcB
UlJtvR4vXBMsYJf5zm7mJKaB7ORhm4L2
-----END PUBLIC KEY-----
)"},
        {"RSA", R"(-----BEGIN PUBLIC KEY-----
MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC4/pyh1HNuqz6rz1EZeqF5kYYB
GFlmAJQDNnLKmqvKnS9bmIP3SpjYZvsKozHbIZhGMD/bmrRWgfSH5IfoTT1db6ve
SevAX43Vea2DZjK+DmKbbJHIn2r7GBAm5pVU3GZ9YGTjuHMsMvlhr4e55GUfPcOS
9HH2tzQnf0dVQjSYMQIDAQAB
-----END PUBLIC KEY-----
)"},
        {"the P-256 key with its point compressed", R"(-----BEGIN PUBLIC KEY-----
MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgADNEeDAl9iIql1aKwi58qr+NHjqKwf
VPhrRur9MXztyxc=
-----END PUBLIC KEY-----
)"},
        {"a truncated key", R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAENEeDAl9iIql1aKwi58qr+NHjqKwf
-----END PUBLIC KEY-----
)"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ReleaseKey::from_pem(c.pem).has_value()) << c.name;
    }
}

}  // namespace
}  // namespace fenwix::platform

#pragma once

// One signed manifest, made once with a throw-away key by the tests' release
// signer, so that the signature check runs on the same bytes with OpenSSL on
// the host and BCrypt under Wine.

#include <string_view>

namespace fenwix::test::signed_vector {

inline constexpr std::string_view KEY = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEqU6NoAjQZXL+4A81VCgqYZRWYzAy
eQ5BDaczLlvmze7cJhftIcgo0JsHILj9ELhsV1R2JV5BOspB2/f3+7jheg==
-----END PUBLIC KEY-----
)";
// The one file the manifest lists, at the primary base of
// https://primary.test/files/app/.
inline constexpr std::string_view PROGRAM = "Fenwix program\n";
inline constexpr std::string_view PROGRAM_SHA256 = "f03cbb2c05d30a622efd8649c3811eeb11aa1b134c4e09b1fc409d8698c186c2";
inline constexpr std::string_view MANIFEST =
    R"({"version": "2.0", "updater_hash": "", "sequence": 5, "files": [{"path": "Fenwix.exe", "sha256": )"
    R"("f03cbb2c05d30a622efd8649c3811eeb11aa1b134c4e09b1fc409d8698c186c2", "url": )"
    R"("https://primary.test/files/app/Fenwix.exe", "size": 15}]})";
inline constexpr std::string_view SIGNATURE =
    "fenwix-release-signature 1\n"
    "ecdsa-p256-sha256 4ebd44b3cdeaee2e06fd404d1ac01dcceec6e33d3ae3214b719ad5efc5ff44a8 "
    "760ae01d8e8b5bd810c31a5175d92e34cd3add54ffe49746e805def217e2e655efdd94692db85e0b8a757636f4430202de3e97195a2addbf3"
    "46dd5773978323f\n";

}  // namespace fenwix::test::signed_vector

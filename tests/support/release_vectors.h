#pragma once

// Two release keys and one signature, made once with the openssl command line,
// shared by the platform's key test (OpenSSL on the host, BCrypt under Wine)
// and the signature-file rules, so that all of them agree on the same bytes.

#include <string_view>

namespace fenwix::test::release_vectors {

inline constexpr std::string_view KEY_A = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAENEeDAl9iIql1aKwi58qr+NHjqKwf
VPhrRur9MXztyxfH/g4nCxitVyYwSLWjmZJisJIsQjyjC//Ntl2YJozJ2Q==
-----END PUBLIC KEY-----
)";
inline constexpr std::string_view KEY_B = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE36wIdxZU5GuLkBt0VTZsOCEh0fFS
eIqe49Lt4F17LxP+gxfeX+er6apGw8f3pvgQOVRk8m1feL6PDgMsQVgZgg==
-----END PUBLIC KEY-----
)";
// `openssl pkey -pubin -outform DER | sha256sum` of each key.
inline constexpr std::string_view KEY_A_ID = "e6bd9eafe95c2c3e25e57f0f6433b56c05c6ae2c98e63d6c71fffdcf86d10568";
inline constexpr std::string_view KEY_B_ID = "05acf130fb47bd40b040e208ef714e1158329cfc6569920d7f22c3571b34611f";

// `openssl dgst -sha256 -sign a.key` of MESSAGE, its DER taken apart into r || s.
inline constexpr std::string_view MESSAGE = "Fenwix release 1.0.0\n";
inline constexpr std::string_view SIGNATURE_HEX =
    "4c06bb517277026c9754c2ef5a28b538b5ee0a296f4b512f764a457571ee8de8"
    "67bfb287af939532561239a510fdd0197cb04102e7ce9706d4bdd949cfcc6c46";

}  // namespace fenwix::test::release_vectors

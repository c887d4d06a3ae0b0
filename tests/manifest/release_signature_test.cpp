// Which signature files make a manifest the maker's, and what each refusal says.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manifest/release_signature.h"
#include "manifest/signature_file.h"
#include "support/release_vectors.h"

namespace fenwix {
namespace {

namespace vectors = test::release_vectors;
// These vectors belong together: SIGNATURE is the signature of MESSAGE by the key KEY_A, and the
// ids match the keys. Replacing one of them alone breaks the tests below.
const std::string KEY_A(vectors::KEY_A);
const std::string KEY_B(vectors::KEY_B);
const std::string KEY_A_ID(vectors::KEY_A_ID);
const std::string KEY_B_ID(vectors::KEY_B_ID);
const std::string MESSAGE(vectors::MESSAGE);
const std::string SIGNATURE(vectors::SIGNATURE_HEX);

// Builds one signature line: algorithm, key id and hex digits with single spaces, ended by a line
// feed. The signature is a parameter so that refusal rows can put a damaged one into an otherwise
// correct line.
std::string line_a(const std::string& signature = SIGNATURE) {
    return "ecdsa-p256-sha256 " + KEY_A_ID + " " + signature + "\n";
}

TEST(ReleaseSignature, KeyIdsAreTheDigestOfTheKey) {
    EXPECT_EQ(release_key_id(KEY_A), KEY_A_ID);
    EXPECT_EQ(release_key_id(KEY_B), KEY_B_ID);
    // Text that is not a key gives no id, rather than a digest of the text.
    EXPECT_EQ(release_key_id("not a key"), std::nullopt);
    EXPECT_EQ(signature_url("https://h/files/app/windows/manifest.json"),
              "https://h/files/app/windows/manifest.json.sig");
}

TEST(ReleaseSignature, FilesThatCarryAValidSignature) {
    const std::string header = "fenwix-release-signature 1\n";
    struct Case {
        const char* name;
        // The built-in keys, in order. The row with {KEY_B, KEY_A} shows that a match need not be
        // the first.
        std::vector<std::string> keys;
        std::string file;
    };
    std::string upper = SIGNATURE;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Built piece by piece: GCC 12 at -O3 reports a false -Wrestrict for an
    // insert or a "..." + std::string here.
    std::string crlf = "fenwix-release-signature 1\r\n";
    // Drops the final line feed so that CR LF can be added instead. The view points into a
    // temporary string that lives until the end of this statement, so it must not be kept in a
    // variable.
    crlf += std::string_view(line_a()).substr(0, line_a().size() - 1);
    crlf += "\r\n";
    // Lines that cannot be used do not end the search. The last row puts KEY_A's signature under
    // KEY_B's id; as KEY_B is not among the keys, that line is passed over and the next one
    // decides.
    const Case cases[] = {
        {"one line", {KEY_A}, header + line_a()},
        {"no final line break", {KEY_A}, header + line_a().substr(0, line_a().size() - 1)},
        {"CRLF lines", {KEY_A}, crlf},
        {"upper-case digits", {KEY_A}, header + "ecdsa-p256-sha256 " + KEY_A_ID + " " + upper + "\n"},
        {"the second of two built-in keys", {KEY_B, KEY_A}, header + line_a()},
        {"a line of another algorithm first", {KEY_A}, header + "ed25519 abc def\n" + line_a()},
        {"an untrusted key's line first", {KEY_A},
         header + "ecdsa-p256-sha256 " + KEY_B_ID + " " + SIGNATURE + "\n" + line_a()},
    };
    for (const Case& c : cases) {
        const auto checked = check_release_signature(c.keys, MESSAGE, c.file);
        EXPECT_TRUE(checked.has_value()) << c.name << ": " << checked.error();
    }
}

// The maker's side writes with the same code: the documented form, which
// the check then accepts.
TEST(ReleaseSignature, AWrittenFileIsTheDocumentedFormAndVerifies) {
    // A P-256 signature is two 32-byte numbers, 64 bytes in all, written as 128 hex digits.
    std::array<std::uint8_t, 64> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Byte i comes from digits 2i and 2i + 1, so byte 5 is read from digits 10 and 11.
        raw[i] = static_cast<std::uint8_t>(std::stoi(SIGNATURE.substr(2 * i, 2), nullptr, 16));
    }
    const std::string file = signature_file_text(KEY_A_ID, raw);
    std::string documented = "fenwix-release-signature 1\n";
    documented += line_a();
    // An exact comparison: spacing, digit case and the final line feed all have to match.
    EXPECT_EQ(file, documented);
    const auto checked = check_release_signature({KEY_A}, MESSAGE, file);
    EXPECT_TRUE(checked.has_value()) << checked.error();
}

TEST(ReleaseSignature, FilesThatDoNotAndWhy) {
    const std::string header = "fenwix-release-signature 1\n";
    std::string changed_signature = SIGNATURE;
    // Picks a digit that differs from the present one and is still hex. The line keeps its correct
    // form, so the refusal comes from the verification and not from parsing.
    changed_signature[10] = changed_signature[10] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string message;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"empty file", {KEY_A}, MESSAGE, "", "the signature file is empty"},
        {"another format", {KEY_A}, MESSAGE, "-----BEGIN SIGNATURE-----\n", "not a release signature file"},
        {"a later version", {KEY_A}, MESSAGE, "fenwix-release-signature 2\n" + line_a(),
         "unsupported signature format version `2`"},
        {"header only", {KEY_A}, MESSAGE, header, "the file holds no ecdsa-p256-sha256 signature"},
        {"only other algorithms", {KEY_A}, MESSAGE, header + "ed25519 abc def\n",
         "the file holds no ecdsa-p256-sha256 signature"},
        {"short signature", {KEY_A}, MESSAGE, header + line_a(SIGNATURE.substr(2)), "line 2 is not `ecdsa-p256-sha256"},
        {"not hex", {KEY_A}, MESSAGE, header + line_a("zz" + SIGNATURE.substr(2)), "line 2 is not"},
        {"two spaces", {KEY_A}, MESSAGE, header + "ecdsa-p256-sha256  " + KEY_A_ID + " " + SIGNATURE + "\n",
         "line 2 is not"},
        {"an empty line", {KEY_A}, MESSAGE, header + "\n" + line_a(), "line 2 is empty"},
        {"a key not built in", {KEY_B}, MESSAGE, header + line_a(),
         "signed only by key(s) this build does not trust (" + KEY_A_ID + ")"},
        {"one byte of the manifest changed", {KEY_A}, "Fenwix release 1.0.1\n", header + line_a(),
         "the signature by key " + KEY_A_ID + " does not match the manifest"},
        {"one digit of the signature changed", {KEY_A}, MESSAGE, header + line_a(changed_signature),
         "does not match the manifest"},
        {"a built-in key that is no key", {"-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"}, MESSAGE,
         header + line_a(), "built-in release key 1 cannot be used: "},
    };
    for (const Case& c : cases) {
        const auto checked = check_release_signature(c.keys, c.message, c.file);
        // Stops at the first accepted file, because error() below may be called only on a refusal.
        ASSERT_FALSE(checked.has_value()) << c.name;
        EXPECT_NE(checked.error().find(c.error), std::string::npos) << c.name << ": " << checked.error();
    }
}

}  // namespace
}  // namespace fenwix

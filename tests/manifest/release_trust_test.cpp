// The rules of a signed release that need no network: the signature file,
// the members a signed manifest adds, and freshness.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manifest/release_trust.h"
#include "support/release_vectors.h"

namespace fenwix {
namespace {

namespace vectors = test::release_vectors;
// The test vectors as strings. Tests below rely on SIGNATURE being made over MESSAGE with KEY_A;
// there is no signature made with KEY_B, which serves as the other key.
const std::string KEY_A(vectors::KEY_A);
const std::string KEY_B(vectors::KEY_B);
const std::string KEY_A_ID(vectors::KEY_A_ID);
const std::string KEY_B_ID(vectors::KEY_B_ID);
const std::string MESSAGE(vectors::MESSAGE);
const std::string SIGNATURE(vectors::SIGNATURE_HEX);

// A well-formed signature line for KEY_A. Called without an argument it carries the valid
// signature; refusal rows pass a shortened or altered one.
std::string line_a(const std::string& signature = SIGNATURE) {
    return "ecdsa-p256-sha256 " + KEY_A_ID + " " + signature + "\n";
}

TEST(ReleaseSignature, KeyIdsAreTheDigestOfTheKey) {
    EXPECT_EQ(release_key_id(KEY_A), KEY_A_ID);
    EXPECT_EQ(release_key_id(KEY_B), KEY_B_ID);
    // The result is optional, and input that cannot be read as a key gives an empty one.
    EXPECT_EQ(release_key_id("not a key"), std::nullopt);
    EXPECT_EQ(signature_url("https://h/files/app/windows/manifest.json"),
              "https://h/files/app/windows/manifest.json.sig");
}

TEST(ReleaseSignature, FilesThatCarryAValidSignature) {
    const std::string header = "fenwix-release-signature 1\n";
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string file;
    };
    std::string upper = SIGNATURE;
    // std::toupper takes an int that must fit an unsigned char, hence the inner cast. Digits 0 to
    // 9 stay as they are.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The CRLF row inserts the carriage return at size - 1, just before the line feed that ends
    // the line. Rows with an extra line first show that another algorithm or an unlisted key is
    // skipped without hiding the valid line after it.
    const Case cases[] = {
        {"one line", {KEY_A}, header + line_a()},
        {"no final line break", {KEY_A}, header + line_a().substr(0, line_a().size() - 1)},
        {"CRLF lines", {KEY_A}, "fenwix-release-signature 1\r\n" + line_a().insert(line_a().size() - 1, "\r")},
        {"upper-case digits", {KEY_A}, header + "ecdsa-p256-sha256 " + KEY_A_ID + " " + upper + "\n"},
        {"the second of two built-in keys", {KEY_B, KEY_A}, header + line_a()},
        {"a line of another algorithm first", {KEY_A}, header + "ed25519 abc def\n" + line_a()},
        {"an untrusted key's line first", {KEY_A},
         header + "ecdsa-p256-sha256 " + KEY_B_ID + " " + SIGNATURE + "\n" + line_a()},
    };
    // EXPECT lets the remaining rows run after a failure, and the row's name tells which one
    // failed.
    for (const Case& c : cases) {
        const auto checked = check_release_signature(c.keys, MESSAGE, c.file);
        EXPECT_TRUE(checked.has_value()) << c.name << ": " << checked.error();
    }
}

TEST(ReleaseSignature, FilesThatDoNotAndWhy) {
    const std::string header = "fenwix-release-signature 1\n";
    std::string changed_signature = SIGNATURE;
    // Swaps one hex digit for another: 0 becomes 1, and anything else becomes 0. The length and
    // the alphabet stay correct, so only the signature check can refuse it.
    changed_signature[10] = changed_signature[10] == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string message;
        std::string file;
        std::string error;
    };
    // The rows separate three causes: a file of the wrong form, a file with no signature by a
    // listed key, and a signature that does not fit the manifest. A built-in key that cannot be
    // read is an error too, and is not skipped as if it were missing.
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
        ASSERT_FALSE(checked.has_value()) << c.name;
        // Looks for the expected text anywhere in the message, so rows may leave out the parts
        // that do not matter to them.
        EXPECT_NE(checked.error().find(c.error), std::string::npos) << c.name << ": " << checked.error();
    }
}

// Builds a manifest with extra members. `members` stands between two commas and must not be empty;
// `entry_extra` is placed inside the first file entry and has to begin with its own comma. The
// second entry is in array form, which has no name to attach a size to.
std::string manifest_with(const std::string& members, const std::string& entry_extra = "") {
    return R"({"version": "1.0", "updater_hash": "", )" + members +
           R"(, "files": [{"path": "a.dll", "sha256": "x", "url": "u")" + entry_extra +
           R"(}, ["b.dll", "y", "v"]]})";
}

TEST(SignedMembers, AreReadFromTheManifestText) {
    // The sequence is 2^64 - 1, the largest 64-bit value, which would be rounded if it passed
    // through a double. The `sequence` inside `x` is a string and would be refused if nested
    // members were mistaken for those of the root.
    const auto members = read_signed_members(
        manifest_with(R"("sequence": 18446744073709551615, "expires": "2027-01-31T12:00:00Z", "x": {"sequence": "no"})",
                      R"(, "size": 1048576)"));
    ASSERT_TRUE(members.has_value()) << members.error();
    EXPECT_EQ(members->sequence, 18446744073709551615u);
    EXPECT_EQ(members->expires, "2027-01-31T12:00:00Z");
    EXPECT_EQ(members->expires_at, std::chrono::sys_days(std::chrono::year(2027) / 1 / 31) + std::chrono::hours(12));
    // One place for each file entry, in manifest order. The array-form entry gives an empty one,
    // so later sizes would still line up with their files.
    EXPECT_EQ(members->sizes, (std::vector<std::optional<std::uint64_t>>{1048576, std::nullopt}));

    // Zero is a valid sequence and differs from a missing one, which is refused below. `expires`
    // may be left out.
    const auto plain = read_signed_members(manifest_with(R"("sequence": 0)"));
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->sequence, 0u);
    EXPECT_FALSE(plain->expires.has_value());
}

TEST(SignedMembers, RefusedForms) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Numbers are judged by how they are written: 1e3 is refused although its value is whole, and
    // 18446744073709551616 is 2^64, one too large. Times must name a real date and end in Z, so 30
    // February and a +01:00 offset both fail. A repeated `size` is refused even when both values
    // are equal, and entries are counted from 1.
    const Case cases[] = {
        {manifest_with(R"("other": 1)"), "the signed manifest has no `sequence`"},
        {R"(["1.0", "", []])", "a signed manifest must be a JSON object"},
        {manifest_with(R"("sequence": -1)"), "`sequence` is not a whole number"},
        {manifest_with(R"("sequence": 1.5)"), "`sequence` is not a whole number"},
        {manifest_with(R"("sequence": 1e3)"), "`sequence` is not a whole number"},
        {manifest_with(R"("sequence": "7")"), "`sequence` is not a whole number"},
        {manifest_with(R"("sequence": 18446744073709551616)"), "`sequence` is not a whole number"},
        {manifest_with(R"("sequence": 1, "sequence": 2)"), "the manifest has `sequence` twice"},
        {manifest_with(R"("sequence": 1, "expires": "2027-02-30T00:00:00Z")"), "`expires` is not a UTC time"},
        {manifest_with(R"("sequence": 1, "expires": "2027-01-31 12:00:00")"), "`expires` is not a UTC time"},
        {manifest_with(R"("sequence": 1, "expires": "2027-01-31T12:00:00+01:00")"), "`expires` is not a UTC time"},
        {manifest_with(R"("sequence": 1, "expires": 1800000000)"), "`expires` is not a UTC time"},
        {manifest_with(R"("sequence": 1)", R"(, "size": "12")"), "`size` of file entry 1 is not a whole number"},
        {manifest_with(R"("sequence": 1)", R"(, "size": 1, "size": 1)"), "file entry 1 has `size` twice"},
    };
    for (const Case& c : cases) {
        const auto members = read_signed_members(c.text);
        // The failing text is printed because these rows have no names.
        ASSERT_FALSE(members.has_value()) << c.text;
        EXPECT_NE(members.error().find(c.error), std::string::npos) << c.text << "\n  " << members.error();
    }
}

TEST(SignedMembers, FreshnessRefusesRollbackAndExpiry) {
    using namespace std::chrono;
    // A fixed time, 10:00 UTC on 16 December 2026, so that the result does not depend on the day
    // the test runs.
    const auto now = sys_days(year(2026) / 12 / 16) + hours(10);
    SignedMembers members;
    members.sequence = 5;
    // With no earlier release there is nothing to compare with, and any sequence passes. An equal
    // sequence passes too, so the installed release may be offered again; a lower one is a
    // rollback.
    EXPECT_TRUE(check_freshness(members, std::nullopt, now).has_value());
    EXPECT_TRUE(check_freshness(members, 5, now).has_value());
    EXPECT_EQ(check_freshness(members, 6, now).error(),
              "manifest sequence 5 is lower than 6, the release installed before");

    // `expires` is the text shown in the message and `expires_at` is the time that is compared, so
    // the test sets both. The earlier sequence is 4 from here on, which keeps the rollback rule
    // satisfied and leaves the decision to expiry.
    members.expires = "2026-12-16T10:00:01Z";
    members.expires_at = now + seconds(1);
    EXPECT_TRUE(check_freshness(members, 4, now).has_value());
    members.expires = "2026-12-16T10:00:00Z";
    // The limit itself already counts as expired: one second before it the manifest passed, and at
    // equal times it is refused.
    members.expires_at = now;
    EXPECT_EQ(check_freshness(members, 4, now).error(), "the manifest expired at 2026-12-16T10:00:00Z");

    // Beyond the year 2262, where the clock's nanoseconds end.
    members.expires_at = sys_days(year(9999) / 12 / 31);
    // Uses the real clock, since the case is about comparing a far date with the clock's own type.
    // Converting the date to 64-bit nanoseconds would overflow and could make it look long past.
    EXPECT_TRUE(check_freshness(members, 4, system_clock::now()).has_value());
}

}  // namespace
}  // namespace fenwix

// The members a signed manifest adds, and the freshness rule they serve.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manifest/signed_members.h"

namespace fenwix {
namespace {

// The text around the arguments already holds the commas before and after `members`, so that
// argument needs at least one member. With `"sequence": 0` the result reads `"updater_hash": "",
// "sequence": 0, "files": [...`. The second argument extends the first file entry and brings its
// own leading comma.
std::string manifest_with(const std::string& members, const std::string& entry_extra = "") {
    return R"({"version": "1.0", "updater_hash": "", )" + members +
           R"(, "files": [{"path": "a.dll", "sha256": "x", "url": "u")" + entry_extra +
           R"(}, ["b.dll", "y", "v"]]})";
}

TEST(SignedMembers, AreReadFromTheManifestText) {
    // Uses the largest 64-bit sequence, and hides a second `sequence` inside an unknown member to
    // show that only the root's own member counts.
    const auto members = read_signed_members(
        manifest_with(R"("sequence": 18446744073709551615, "expires": "2027-01-31T12:00:00Z", "x": {"sequence": "no"})",
                      R"(, "size": 1048576)"));
    ASSERT_TRUE(members.has_value()) << members.error();
    EXPECT_EQ(members->sequence, 18446744073709551615u);
    EXPECT_EQ(members->expires, "2027-01-31T12:00:00Z");
    EXPECT_EQ(members->expires_at, std::chrono::sys_days(std::chrono::year(2027) / 1 / 31) + std::chrono::hours(12));
    // Sizes follow the order of the file entries. The second entry is an array without a size, so
    // its place is kept but empty.
    EXPECT_EQ(members->sizes, (std::vector<std::optional<std::uint64_t>>{1048576, std::nullopt}));

    const auto plain = read_signed_members(manifest_with(R"("sequence": 0)"));
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(plain->sequence, 0u);
    // A manifest without `expires` is accepted and the member stays empty.
    EXPECT_FALSE(plain->expires.has_value());
}

TEST(SignedMembers, RefusedForms) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The array form of a manifest is refused because it has no names under which these members
    // could stand. The value 1800000000 shows that a time given as a number is not accepted, only
    // the text form.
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
        // Needed before error() is called, which is undefined on a result that holds members.
        ASSERT_FALSE(members.has_value()) << c.text;
        EXPECT_NE(members.error().find(c.error), std::string::npos) << c.text << "\n  " << members.error();
    }
}

TEST(SignedMembers, FreshnessRefusesRollbackAndExpiry) {
    using namespace std::chrono;
    // Whole hours are enough here; adding seconds(1) below gives a time in seconds without loss.
    const auto now = sys_days(year(2026) / 12 / 16) + hours(10);
    SignedMembers members;
    members.sequence = 5;
    EXPECT_TRUE(check_freshness(members, std::nullopt, now).has_value());
    // The lowest sequence that passes is the installed one itself: 5 against 5 is accepted, 5
    // against 6 is refused.
    EXPECT_TRUE(check_freshness(members, 5, now).has_value());
    EXPECT_EQ(check_freshness(members, 6, now).error(),
              "manifest sequence 5 is lower than 6, the release installed before");

    members.expires = "2026-12-16T10:00:01Z";
    // One second of validity is left, so this passes. The next step moves the limit to `now` and
    // is refused, which fixes the exact boundary.
    members.expires_at = now + seconds(1);
    EXPECT_TRUE(check_freshness(members, 4, now).has_value());
    members.expires = "2026-12-16T10:00:00Z";
    members.expires_at = now;
    EXPECT_EQ(check_freshness(members, 4, now).error(), "the manifest expired at 2026-12-16T10:00:00Z");

    // Beyond the year 2262, where the clock's nanoseconds end.
    members.expires_at = sys_days(year(9999) / 12 / 31);
    EXPECT_TRUE(check_freshness(members, 4, system_clock::now()).has_value());
}

}  // namespace
}  // namespace fenwix

// This user's record of the installed release sequence, in the host registry
// of a home of the test's own.

#include "installer/release_sequence.h"

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/host_home.h"

namespace fenwix {
namespace {

namespace registry = platform::registry;

using Installed = std::expected<std::optional<std::uint64_t>, std::string>;

void plant(std::u16string_view text) {
    auto key = registry::create_user_key(u"Software\\Fenwix\\Setup");
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(registry::set_string_value(*key, u"ReleaseSequence", text), registry::SUCCESS);
}

TEST(ReleaseSequence, OnlyAHigherSequenceReplacesTheRecord) {
    test::HostHome home;
    EXPECT_EQ(installed_release_sequence(), Installed(std::nullopt));

    const std::pair<std::uint64_t, std::uint64_t> steps[] = {{7, 7}, {5, 7}, {7, 7}, {18446744073709551615u, 18446744073709551615u}};
    for (const auto& [recorded, kept] : steps) {
        ASSERT_TRUE(record_release_sequence(recorded).has_value()) << recorded;
        EXPECT_EQ(installed_release_sequence(), Installed(kept)) << "after recording " << recorded;
    }
    EXPECT_EQ(registry::get_string_value(u"Software\\Fenwix\\Setup", u"ReleaseSequence").value(),
              std::u16string(u"18446744073709551615"));
}

// A damaged record is an error, never "nothing installed": that would let
// any older release back in.
TEST(ReleaseSequence, ARecordThatIsNoNumberIsAnError) {
    const std::pair<std::u16string_view, std::string> cases[] = {
        {u"seven", "the installed release sequence `seven` is not a number"},
        {u"", "the installed release sequence `` is not a number"},
        {u"-1", "the installed release sequence `-1` is not a number"},
        {u"18446744073709551616", "the installed release sequence `18446744073709551616` is not a number"},
        {u"7\u00e9", "the installed release sequence `7?` is not a number"},
    };
    for (const auto& [text, error] : cases) {
        test::HostHome home;
        plant(text);
        EXPECT_EQ(installed_release_sequence(), Installed(std::unexpected(error)));
    }
}

}  // namespace
}  // namespace fenwix

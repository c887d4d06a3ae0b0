// What both registry layers promise the callers, run against the host's file
// and, in the Windows check, the real registry. What only one of them does
// (the host's file format, Windows' value bytes) stays in its own test.

#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "registry_sandbox.h"

namespace fenwix {
namespace {

namespace registry = platform::registry;

TEST(RegistryContract, StringValuesReadBackAndOtherTypesAreNamed) {
    test::RegistrySandbox sandbox;
    const auto read = [](std::u16string_view subkey, std::u16string_view name) -> std::string {
        const auto value = registry::get_string_value(subkey, name);
        if (!value) {
            return "status " + std::to_string(value.error());
        }
        return *value ? platform::utf16_to_utf8(**value) : "absent";
    };
    EXPECT_EQ(read(u"Software\\FenwixTest\\Setup", u"ReleaseSequence"), "absent");
    auto key = registry::create_user_key(u"Software\\FenwixTest\\Setup");
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(registry::set_string_value(*key, u"ReleaseSequence", u"1734300000"), registry::SUCCESS);
    ASSERT_EQ(registry::set_dword_value(*key, u"Count", 7), registry::SUCCESS);

    EXPECT_EQ(read(u"software\\FENWIXTEST\\setup", u"releasesequence"), "1734300000");
    EXPECT_EQ(read(u"Software\\FenwixTest\\Setup", u"Missing"), "absent");
    EXPECT_EQ(read(u"Software\\FenwixTest\\Setup", u"Count"), "status 1630");
}

}  // namespace
}  // namespace fenwix

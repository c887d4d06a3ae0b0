#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/url_protocol.h"
#include "integration/registry_ops.h"
#include "support/file_size_limit.h"
#include "support/file_text.h"
#include "support/host_home.h"
#include "support/log_capture.h"
#include "support/reg_file_reader.h"

namespace fenwix::integration {
namespace {

using test::RegData;
using Values = std::vector<std::pair<std::string, RegData>>;

const std::string CLASS_KEY = "HKEY_CURRENT_USER\\Software\\Classes\\fenwix-launcher";

TEST(RegisterUrlProtocol, WritesTheClassKeyIconAndQuotedCommand) {
    struct Case {
        std::string folder;
        std::string exe;
    };
    // One registry for all rows: each install rewrites the same keys.
    const std::vector<Case> cases = {
        {"C:\\Apps\\Fenwix", "C:\\Apps\\Fenwix\\Fenwix.exe"},
        {"C:\\Program Files\\My Apps\\Fenwix", "C:\\Program Files\\My Apps\\Fenwix\\Fenwix.exe"},
        {"C:\\Users\\Zo\xC3\xAB\\Fenwix", "C:\\Users\\Zo\xC3\xAB\\Fenwix\\Fenwix.exe"},
    };
    test::HostHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        test::LogCapture log;
        ASSERT_TRUE(register_url_protocol(c.exe).has_value());

        const auto file = test::read_reg_file(home.registry_file());
        const auto* scheme = file.section(CLASS_KEY);
        const auto* icon = file.section(CLASS_KEY + "\\DefaultIcon");
        const auto* command = file.section(CLASS_KEY + "\\shell\\open\\command");
        ASSERT_TRUE(scheme && icon && command);
        EXPECT_EQ(scheme->values, (Values{{"", std::string("URL:Fenwix Launcher Protocol")},
                                          {"URL Protocol", std::string("")}}));
        EXPECT_EQ(icon->values, (Values{{"", c.exe + ",0"}}));
        EXPECT_EQ(command->values, (Values{{"", "\"" + c.exe + "\" \"%1\""}}));
        EXPECT_NE(file.section(CLASS_KEY + "\\shell"), nullptr);
        EXPECT_NE(file.section(CLASS_KEY + "\\shell\\open"), nullptr);

        EXPECT_EQ(log.records(), (std::vector<test::CapturedRecord>{
                                     {log::Level::Info, "shared::oneclick",
                                      "1-Click: registered protocol `fenwix-launcher`"}}));
    }
}

// The registry file is allowed to keep its size but not grow, so the first
// write that adds anything fails for real, with ERROR_DISK_FULL (112).
TEST(RegisterUrlProtocol, StopsAtTheFirstFailureAndKeepsWhatWasWritten) {
    struct Case {
        std::string what;
        Values class_values_before;
        std::string error;
        Values class_values_after;
    };
    const std::vector<Case> cases = {
        {"default value of the class key", {}, "could not write `` (error 112)", {}},
        {"DefaultIcon key",
         // Same length as what the call writes, so rewriting it does not grow the file.
         {{"", std::string("URL:XXXXXX Launcher Protocol")}, {"URL Protocol", std::string("")}},
         "could not create HKCU\\Software\\Classes\\fenwix-launcher\\DefaultIcon (error 112)",
         {{"", std::string("URL:Fenwix Launcher Protocol")}, {"URL Protocol", std::string("")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HostHome home;
        {
            auto key = create_user_key("Software\\Classes\\fenwix-launcher");
            ASSERT_TRUE(key.has_value());
            for (const auto& [name, data] : c.class_values_before) {
                ASSERT_TRUE(set_string_value(*key, name, std::get<std::string>(data)).has_value());
            }
        }
        test::LogCapture log;
        std::expected<void, std::string> result;
        {
            test::FileSizeLimit no_growth(std::filesystem::file_size(home.registry_file()));
            result = register_url_protocol("C:\\Apps\\Fenwix\\Fenwix.exe");
        }
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);

        const auto file = test::read_reg_file(home.registry_file());
        ASSERT_NE(file.section(CLASS_KEY), nullptr);
        EXPECT_EQ(file.section(CLASS_KEY)->values, c.class_values_after);
        EXPECT_EQ(file.section(CLASS_KEY + "\\DefaultIcon"), nullptr);
        EXPECT_EQ(file.section(CLASS_KEY + "\\shell\\open\\command"), nullptr);
        for (const auto& record : log.records()) {
            EXPECT_NE(record.module_path, "shared::oneclick") << record.message;
        }
    }
}

TEST(RegistryOps, StringSizeLimitIsTwoToTheThirtyFirstUnits) {
    EXPECT_TRUE(reg_sz_fits((std::size_t{1} << 31) - 1));
    EXPECT_FALSE(reg_sz_fits(std::size_t{1} << 31));
    EXPECT_EQ(reg_sz_units(""), 1u);
    EXPECT_EQ(reg_sz_units("Zo\xC3\xAB \xF0\x9F\x98\x80"), 7u);  // a surrogate pair counts twice
}

}  // namespace
}  // namespace fenwix::integration

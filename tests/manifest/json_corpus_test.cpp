// The reader over public JSON corpora: JSONTestSuite's verdicts, and the
// reader's judgement of syntax against nlohmann-json's on every corpus file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "manifest/manifest_reader.h"
#include "support/file_text.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;
using json::ErrorKind;

fs::path source_dir() {
    const char* source = std::getenv("FENWIX_SOURCE_DIR");
    return source != nullptr ? fs::path(source) : fs::current_path();
}

fs::path suite_dir() { return source_dir() / "../shared/corpora/JSONTestSuite/test_parsing"; }

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder)) {
        files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

#define SKIP_WITHOUT_SUITE()                                                                          \
    if (!fs::is_directory(suite_dir())) {                                                             \
        GTEST_SKIP() << "JSONTestSuite not found at " << suite_dir()                                  \
                     << " (it lives in the shared corpora folder beside the source tree)";            \
    }

std::string name_of(const fs::path& path) { return path.filename().string(); }

TEST(JsonTestSuite, VerdictsItsReadmeAsksFor) {
    SKIP_WITHOUT_SUITE();
    // These nest deeper than the reader follows; it stops at the bound
    // before it could see their syntax error.
    const std::set<std::string> refused_by_bound = {"n_structure_100000_opening_arrays.json",
                                                    "n_structure_open_array_object.json"};
    int n_files = 0;
    int y_files = 0;
    for (const fs::path& path : files_in(suite_dir())) {
        const std::string name = name_of(path);
        const std::string text = test::read_file(path);
        const auto syntax = json::check_json_syntax(text);
        const auto manifest = json::read_manifest(text);
        if (name.starts_with("n_")) {
            ++n_files;
            ASSERT_FALSE(syntax.has_value()) << name;
            EXPECT_FALSE(manifest.has_value()) << name;
            const ErrorKind expected = refused_by_bound.contains(name) ? ErrorKind::Limit : ErrorKind::Syntax;
            EXPECT_EQ(syntax.error().kind, expected) << name << ": " << syntax.error().text();
        } else if (name.starts_with("y_")) {
            ++y_files;
            EXPECT_TRUE(syntax.has_value()) << name << ": " << syntax.error().text();
            if (!manifest) {
                EXPECT_EQ(manifest.error().kind, ErrorKind::Shape) << name << ": " << manifest.error().text();
            }
        }
        // i_ files may go either way; reading them at all shows they
        // neither crash nor hang the reader.
    }
    EXPECT_GT(n_files, 0);
    EXPECT_GT(y_files, 0);
}

// nlohmann_syntax_verdict says which differences are by design; this pins
// the files they cover, so a new disagreement cannot hide among them.
TEST(JsonSyntaxCrossCheck, AgreesWithNlohmannOnEveryCorpusFile) {
    std::vector<fs::path> files = files_in(source_dir() / "tests/fuzz/corpus/manifest");
    const bool have_suite = fs::is_directory(suite_dir());
    if (have_suite) {
        for (const fs::path& path : files_in(suite_dir())) {
            files.push_back(path);
        }
    }
    std::set<std::string> not_compared;
    for (const fs::path& path : files) {
        const std::string text = test::read_file(path);
        const std::optional<bool> theirs = fuzz::nlohmann_syntax_verdict(text);
        if (!theirs) {
            not_compared.insert(name_of(path));
            continue;
        }
        const auto ours = json::check_json_syntax(text);
        EXPECT_EQ(ours.has_value(), *theirs)
            << name_of(path) << ": reader " << (ours ? std::string("accepts") : ours.error().text());
    }
    // Texts that nlohmann accepts and the reader refuses on purpose, and
    // numbers that nlohmann cannot hold in a double.
    std::set<std::string> expected = {"bom.json", "deep.json", "nul_after_value.json", "numbers.json"};
    if (have_suite) {
        expected.insert({
            "i_structure_UTF-8_BOM_empty_object.json",  // byte-order mark
            "n_multidigit_number_then_00.json",         // NUL byte after the value
            "i_structure_500_nested_arrays.json",       // deeper than the bound
            "i_number_huge_exp.json",                   // numbers beyond a double
            "i_number_neg_int_huge_exp.json",
            "i_number_pos_double_huge_exp.json",
            "i_number_real_neg_overflow.json",
            "i_number_real_pos_overflow.json",
        });
    }
    EXPECT_EQ(not_compared, expected);
}

}  // namespace
}  // namespace fenwix

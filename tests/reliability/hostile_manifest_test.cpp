// Installs every manifest of hostile_manifests.txt from a real HTTPS server
// into a temporary home, through the same network, rules and file phase as the
// program, and checks that each one is refused for its reason or installed
// strictly inside the folder.

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "installer/install_pipeline.h"
#include "installer/net/curl_network.h"
#include "installer/net/net_test_support.h"
#include "support/file_text.h"
#include "support/folder_network.h"
#include "support/host_home.h"

namespace fenwix::test {
namespace {

namespace fs = std::filesystem;

// One usable line of the corpus, with tabs between verdict, description and entries. `line` counts
// from 1 in the text file and also names the test.
struct HostileCase {
    int line = 0;
    std::string verdict;
    std::string what;
    std::vector<std::string> entries;  // JSON string contents or whole entry objects
};

void PrintTo(const HostileCase& hostile, std::ostream* out) {
    *out << "line " << hostile.line << " (" << hostile.what << ")";
}

// Keeps empty fields, so n tabs give n + 1 fields: a line ending in a tab yields a last entry that
// is an empty path.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<HostileCase> corpus() {
    std::ifstream file(std::string(FENWIX_SOURCE_DIR) + "/tests/reliability/hostile_manifests.txt");
    std::vector<HostileCase> cases;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        // Counted before blank lines and # comments are skipped, so the number matches the file as
        // an editor shows it.
        ++number;
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        auto fields = split_tabs(line);
        if (fields.size() < 3) {
            ADD_FAILURE() << "hostile_manifests.txt line " << number << " has no entry";
            continue;
        }
        cases.push_back({number, fields[0], fields[1], {fields.begin() + 2, fields.end()}});
    }
    return cases;
}

// The phrase each verdict's error text carries.
std::optional<std::string> expected_phrase(const std::string& verdict) {
    // "install" is missing on purpose of the lookup: the test returns before asking for its
    // phrase. An unknown verdict gives nullopt, which the test reports as a failure.
    if (verdict == "rejected") return "rejected manifest entry `";
    if (verdict == "duplicate") return "` more than once";
    if (verdict == "collision") return "`, which is the ";
    if (verdict == "json") return "invalid manifest JSON: ";
    if (verdict == "system") return "all download sources failed (last error: ";
    if (verdict == "link") return " is a symbolic link or junction; the installer does not write through links";
    return std::nullopt;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // Continues after the inserted text, so a replacement that contains `from` is not expanded
    // again. `from` must not be empty, or the search would never end.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Every regular file and link under `root`, relative to it.
std::set<std::string> files_under(const fs::path& root) {
    std::set<std::string> names;
    if (!fs::exists(root)) {
        return names;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // is_directory() follows links, so a link to a folder is left out while a link to a file
        // or to nothing is listed. The iterator does not descend into linked folders.
        if (!entry.is_directory()) {
            names.insert(entry.path().lexically_relative(root).string());
        }
    }
    return names;
}

// Takes the parameter through WithParamInterface because NetTest already brings the
// ::testing::Test base, which TestWithParam would add a second time.
class HostileManifestTest : public NetTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileManifestTest, RefusedOrInstalledInsideTheFolder) {
    const HostileCase& hostile = GetParam();
    HostHome home;
    const fs::path folder = home / "Apps/Fenwix";

    // What a planted link may point at: a folder and a file outside the
    // installation folder, which must stay as they are.
    const fs::path outside = home / "outside";
    fs::create_directories(outside);
    write_file(outside / "victim.txt", "untouched");
    std::set<std::string> planted;

    std::string entries;
    std::vector<std::pair<fs::path, std::string>> expected_files;
    for (std::size_t i = 0; i < hostile.entries.size(); ++i) {
        // The text differs for each entry and line, so a file's content shows which entry it was
        // installed from.
        const std::string body = fmt::format("body {} of line {}", i, hostile.line);
        const std::string asset = fmt::format("f{}", i);
        server.route("/files/app/" + asset, Route::file(body));
        const std::string& entry = hostile.entries[i];
        // Plants a link before the install instead of adding to the manifest. "@bin->OUTSIDE" has
        // its arrow at 4, so the link is `bin` in the folder and its target is the outside
        // folder's full path.
        if (entry.starts_with('@')) {
            const auto arrow = entry.find("->");
            ASSERT_NE(arrow, std::string::npos) << entry;
            const fs::path link = folder / entry.substr(1, arrow - 1);
            const std::string target = replace_all(replace_all(entry.substr(arrow + 2), "OUTSIDE", outside.string()),
                                                   "FOLDER", folder.string());
            fs::create_directories(link.parent_path());
            fs::create_symlink(target, link);
            planted.insert(entry.substr(1, arrow - 1));
            continue;
        }
        std::string object;
        if (entry.starts_with('{')) {
            // Fills the placeholders with values that fit this entry's body, so a case can shape
            // the object freely and still carry a matching digest and a working URL.
            object = replace_all(replace_all(replace_all(entry, "$SHA", FolderNetwork::sha256_of(body)), "$URL",
                                             settings.primary_base + asset),
                                 "$BASE", settings.primary_base);
        } else {
            // The entry goes in without escaping, so the JSON escapes written in the corpus reach
            // the installer's parser unchanged.
            object = fmt::format(R"({{"path": "{}", "sha256": "{}", "url": "{}"}})", entry,
                                 FolderNetwork::sha256_of(body), settings.primary_base + asset);
            if (hostile.verdict == "install") {
                // Decodes the entry as a JSON string and turns backslashes into slashes:
                // `bin\\a.dll` in the corpus is expected on disk as bin/a.dll.
                const std::string path = nlohmann::json::parse("\"" + entry + "\"").get<std::string>();
                expected_files.emplace_back(replace_all(path, "\\", "/"), body);
            }
        }
        entries += (entries.empty() ? "" : ", ") + object;
    }
    const std::string manifest =
        fmt::format(R"({{"version": "6.6.6", "updater_hash": "h", "files": [{}]}})", entries);
    // Both manifest addresses serve the same text, so a fallback from one to the other meets the
    // same entries.
    server.route(primary_manifest_path(), Route::file(manifest));
    server.route(release_manifest_path(), Route::file(manifest));

    net::InstallPlanCache cache;
    net::CurlNetwork network(settings, cache);
    InstallServices services = default_install_services(network);
    // Keeps the programs running on the test machine from influencing the result.
    services.is_app_running = [] { return false; };
    InstallReporter reporter([](ProgressReport) {});
    const auto outcome = run_install(InstallRequest{folder.string(), false, false}, reporter, services);

    // Evaluated at once, after the install, and checked for refused and installed cases alike.
    // Desktop registration files are allowed. The slash after "Apps/Fenwix" matters: a file in a
    // sibling such as Apps/Fenwix2 still counts as outside.
    const auto outside_names = [&] {
        std::set<std::string> names;
        for (const auto& name : files_under(home.path())) {
            const bool registration =
                name.starts_with(".config/fenwix-host-registry/") || name.starts_with(".local/share/applications/");
            if (!name.starts_with("Apps/Fenwix/") && !registration && name != "outside/victim.txt") names.insert(name);
        }
        return names;
    }();
    EXPECT_EQ(outside_names, std::set<std::string>{}) << "written outside the folder";
    // The list above skips this file by name, so a change to its content would show only here.
    EXPECT_EQ(read_file(outside / "victim.txt"), "untouched");
    // is_symlink() looks at the link itself, so a file or folder put in its place fails the check.
    for (const std::string& link : planted) {
        EXPECT_TRUE(fs::is_symlink(folder / link)) << link << " was replaced";
    }
    // Planted links that point at files are listed like files.
    const auto installed = [&] {
        std::set<std::string> names;
        for (const auto& name : files_under(folder)) {
            if (!planted.contains(name)) names.insert(name);
        }
        return names;
    };

    if (hostile.verdict == "install") {
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
        // The installer's own record is expected beside the manifest's files. Comparing whole sets
        // catches both missing and extra files.
        std::set<std::string> expected_names{".fenwix_manifest.json"};
        for (const auto& [path, body] : expected_files) {
            expected_names.insert(path.string());
            EXPECT_EQ(read_file(folder / path), body) << path;
        }
        EXPECT_EQ(installed(), expected_names);
        return;
    }
    const auto phrase = expected_phrase(hostile.verdict);
    ASSERT_TRUE(phrase.has_value()) << "unknown verdict `" << hostile.verdict << "`";
    ASSERT_FALSE(outcome.has_value()) << "installed: " << ::testing::PrintToString(files_under(folder));
    EXPECT_NE(outcome.error().find(*phrase), std::string::npos) << outcome.error();
    // Even the local record must be absent, so a refusal after part of the files were placed would
    // fail here.
    EXPECT_EQ(installed(), std::set<std::string>{}) << "a refused manifest leaves no file";
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostileManifestTest, ::testing::ValuesIn(corpus()),
                         [](const ::testing::TestParamInfo<HostileCase>& param_info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores; the line number meets both, which a free description
                             // might not.
                             return fmt::format("line{}", param_info.param.line);
                         });

}  // namespace
}  // namespace fenwix::test

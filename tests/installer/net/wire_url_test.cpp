#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installer/net/curl_fetch.h"
#include "installer/sources/install_plan.h"
#include "installer/net/wire_url.h"
#include "net_test_support.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

TEST(WireUrl, EncodesWhatARequestTargetCannotHoldAndNothingElse) {
    struct Case {
        const char* url;
        const char* wire;
    };
    const Case cases[] = {
        {"https://h.test/files/app/Readme FIRST.txt", "https://h.test/files/app/Readme%20FIRST.txt"},
        {"https://h.test/a/caf\xC3\xA9.txt", "https://h.test/a/caf%C3%A9.txt"},
        {"https://h.test/a/\x01\x1F\x7F\xFF", "https://h.test/a/%01%1F%7F%FF"},
        {"https://h.test/a/\"<>\\^`{|}", "https://h.test/a/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        // Escapes already there are kept; a "%" that starts none is encoded.
        {"https://h.test/a/core%2Fx%c3%A9.dll", "https://h.test/a/core%2Fx%c3%A9.dll"},
        {"https://h.test/a/50%off%4%", "https://h.test/a/50%25off%254%25"},
        // Reserved and other allowed characters go as written.
        {"https://h.test/a/!$&'()*+,;=:@[]~-._?q=1#f", "https://h.test/a/!$&'()*+,;=:@[]~-._?q=1#f"},
        // The authority is never touched.
        {"https://user@h.test:8443/a b", "https://user@h.test:8443/a%20b"},
        {"https://h.test", "https://h.test"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net::wire_url(c.url), c.wire) << c.url;
    }
}

// JSON string text for the manifest: quotes, backslashes and control characters escaped.
std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Every character that needs encoding, in both download bases and in the
// asset names: the manifest, the size probe and the download each go on the
// wire encoded, from either source position, and reach the file the manifest
// names. What is logged keeps the url as written.
class AwkwardNames : public NetTest {
protected:
    static constexpr const char* awkward = " \xC3\xA9\x01\x7F\"<>\\^`{|}";
    static constexpr const char* awkward_wire = "%20%C3%A9%01%7F%22%3C%3E%5C%5E%60%7B%7C%7D";

    AwkwardNames() {
        settings.primary_base = server.url(fmt::format("/files{}/app/", awkward));
        settings.release_base = server.url(fmt::format("/releases{}/download/", awkward));
        // "%41" is an escape already and reaches the server as "A".
        own_url = settings.primary_base + "Readme FIRST \xC3\xA9\x01\"<>^`{|}%41 50%.txt";
        release_url = settings.release_base + "data__Readme FIRST \xC3\xA9^`{}.txt";
    }

    // The route for a url: the path the server decodes from its wire form.
    std::string route_of(const std::string& url) const { return url.substr(server.url("").size()); }
    std::string wire_of(const std::string& url) const { return route_of(net::wire_url(url)); }

    const std::string path = "data\\Readme FIRST \xC3\xA9^`{}.txt";
    std::string own_url;
    std::string release_url;
    const std::string body = std::string(5'000, 'r');
};

TEST_F(AwkwardNames, ReachTheServerEncodedFromEitherSource) {
    const std::string primary_manifest = net::manifest_sources(settings)[0];
    const std::string release_manifest = net::manifest_sources(settings)[1];
    const std::string manifest =
        fmt::format(R"({{"version": "3.1.0", "updater_hash": "u", "files": [{{"path": {}, "sha256": "{}", "url": {}}}]}})",
                    json_text(path), std::string(64, '0'), json_text(own_url));
    const std::string own_route = route_of(settings.primary_base) + "Readme FIRST \xC3\xA9\x01\"<>^`{|}A 50%.txt";
    EXPECT_EQ(wire_of(primary_manifest), fmt::format("/files{}/app/windows/manifest.json", awkward_wire));
    EXPECT_EQ(wire_of(own_url), fmt::format("/files{}/app/Readme%20FIRST%20%C3%A9%01%22%3C%3E%5E%60%7B%7C%7D%41%2050%25.txt",
                                            awkward_wire));

    for (const bool first_serves : {true, false}) {
        SCOPED_TRACE(first_serves ? "the first source serves" : "only the second source serves");
        server.clear_requests();
        LogCapture case_logs;
        server.route(route_of(primary_manifest), first_serves ? Route::file(manifest) : Route::failing(404));
        server.route(route_of(release_manifest), Route::file(manifest));
        server.route(own_route, first_serves ? Route::file(body) : Route::failing(404));
        server.route(route_of(release_url), Route::file(body));

        net::InstallPlanCache cache;
        const auto plan = net::fetch_install_plan(settings, cache);
        ASSERT_TRUE(plan) << plan.error();
        ASSERT_EQ(plan->files.size(), 1u);
        EXPECT_EQ(plan->files[0].url, own_url) << "the manifest's text is kept as written";
        EXPECT_EQ(plan->sizes.at(path), body.size());

        TempDir folder;
        const auto urls = net::download_sources(settings, plan->files[0]);
        EXPECT_EQ(urls, (std::vector<std::string>{own_url, release_url}));
        const auto downloaded = net::download_file(settings, urls, folder / "readme.tmp", {});
        ASSERT_TRUE(downloaded) << downloaded.error();
        EXPECT_EQ(read_file(folder / "readme.tmp"), body);

        const std::vector<std::string> expected =
            first_serves ? std::vector<std::string>{"GET " + wire_of(primary_manifest), "HEAD " + wire_of(own_url),
                                                    "GET " + wire_of(own_url)}
                         : std::vector<std::string>{"GET " + wire_of(primary_manifest), "GET " + wire_of(release_manifest),
                                                    "HEAD " + wire_of(own_url),         "HEAD " + wire_of(release_url),
                                                    "GET " + wire_of(own_url),          "GET " + wire_of(release_url)};
        EXPECT_EQ(server.request_lines(), expected);

        std::vector<std::string> warnings;
        for (const auto& record : records_of(case_logs, "FenwixInstaller::net")) {
            if (record.level == log::Level::Warn) warnings.push_back(record.message);
        }
        const std::string not_found = "The requested URL returned error: 404";
        const std::vector<std::string> expected_warnings{
            fmt::format("Manifest source {} failed: request failed: {}", primary_manifest, not_found),
            fmt::format("Download source {0} failed: download request failed for {0}: {1}", own_url, not_found)};
        EXPECT_EQ(warnings, first_serves ? std::vector<std::string>{} : expected_warnings);
    }
}

}  // namespace
}  // namespace fenwix::test

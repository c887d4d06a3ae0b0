#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "installer/net/curl_fetch.h"
#include "installer/net/net_client.h"
#include "net_test_support.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

using log::Level;

class ManifestFetchTest : public NetTest {
protected:
    std::string primary() const { return server.url(primary_manifest_path()); }
    std::string release() const { return server.url(release_manifest_path()); }
    std::string good_manifest(const std::string& version) const {
        return manifest_json(version, {{"core.dll", std::string(64, 'a'), settings.primary_base + "core.dll"}});
    }
};

TEST_F(ManifestFetchTest, FirstSourceAnswering404FallsBackToTheSecond) {
    server.route(primary_manifest_path(), Route::failing(404));
    server.route(release_manifest_path(), Route::file(good_manifest("2.1")));

    const auto manifest = net::fetch_manifest(settings);

    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(manifest->version, "2.1");
    EXPECT_EQ(manifest->files.size(), 1u);
    const std::string net = "FenwixInstaller::net";
    EXPECT_EQ(net_records(),
              (std::vector<CapturedRecord>{
                  {Level::Info, net, "Fetching manifest from " + primary()},
                  {Level::Warn, net,
                   "Manifest source " + primary() + " failed: request failed: The requested URL returned error: 404"},
                  {Level::Info, net, "Fetching manifest from " + release()},
                  {Level::Info, net, "Manifest 2.1 fetched from " + release()},
              }));
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"GET " + primary_manifest_path(), "GET " + release_manifest_path()}));
}

TEST_F(ManifestFetchTest, FirstGoodSourceEndsTheSearch) {
    server.route(primary_manifest_path(), Route::file(good_manifest("3.0")));
    server.route(release_manifest_path(), Route::file(good_manifest("other")));

    const auto manifest = net::fetch_manifest(settings);

    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(manifest->version, "3.0");
    EXPECT_EQ(server.count("GET " + release_manifest_path()), 0u);
}

TEST_F(ManifestFetchTest, EntryOnAnotherHostFailsThatSourceAndTheNextIsTried) {
    server.route(primary_manifest_path(),
                 Route::file(manifest_json("bad", {{"core.dll", std::string(64, 'a'),
                                                    "https://elsewhere.example/files/app/core.dll"}})));
    server.route(release_manifest_path(), Route::file(good_manifest("2.2")));

    const auto manifest = net::fetch_manifest(settings);

    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(manifest->version, "2.2");
    const auto records = net_records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].level, Level::Warn);
    EXPECT_EQ(records[1].message, "Manifest source " + primary() +
                                      " failed: rejected manifest entry `core.dll`: url "
                                      "`https://elsewhere.example/files/app/core.dll` is not an asset under a "
                                      "known download base");
}

TEST_F(ManifestFetchTest, WhenBothFailTheSecondSourcesTextIsTheLastError) {
    server.route(primary_manifest_path(), Route::failing(404));
    server.route(release_manifest_path(), Route::file("{\"version\": 1}"));

    const auto manifest = net::fetch_manifest(settings);

    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error(),
              "all manifest sources failed (last error: invalid manifest JSON: invalid type: integer `1`, "
              "expected a string at line 1 column 13)");
}

TEST_F(ManifestFetchTest, WithoutConfiguredSourcesNothingIsFetchedOrLogged) {
    settings.primary_base.clear();
    settings.release_base.clear();

    const auto manifest = net::fetch_manifest(settings);

    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error(), "all manifest sources failed (last error: no manifest sources configured)");
    EXPECT_TRUE(net_records().empty());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ManifestFetchTest, BodiesThatCannotBeReadFailTheSource) {
    const std::string valid = good_manifest("1");
    const std::string padded_over_limit = valid + std::string(net::MANIFEST_MAX_BYTES + 1 - valid.size(), ' ');
    const struct {
        const char* name;
        Route route;
        std::string expected_failure;
    } cases[] = {
        {"one byte over the limit", Route::file(padded_over_limit),
         "failed to read body: response body is larger than 10485760 bytes"},
        {"11 MiB without a declared length", Route::file_without_length(std::string(11 << 20, ' ')),
         "failed to read body: response body is larger than 10485760 bytes"},
        {"invalid UTF-8", Route::file("{\"version\": \"\xff\"}"),
         "failed to read body: response body is not valid UTF-8"},
        {"cut off", Route::cut_off(valid, 10),
         fmt::format("failed to read body: transfer closed with {} bytes remaining to read", valid.size() - 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(primary_manifest_path(), c.route);
        LogCapture case_logs;

        const auto manifest = net::fetch_manifest(settings);

        ASSERT_FALSE(manifest.has_value());
        EXPECT_EQ(manifest.error(), "all manifest sources failed (last error: request failed: The requested URL "
                                    "returned error: 404)");
        const auto records = records_of(case_logs, "FenwixInstaller::net");
        ASSERT_GE(records.size(), 2u);
        EXPECT_EQ(records[1].message, "Manifest source " + primary() + " failed: " + c.expected_failure);
    }
}

TEST_F(ManifestFetchTest, BodyOfExactlyTheLimitIsRead) {
    const std::string valid = good_manifest("at-limit");
    server.route(primary_manifest_path(),
                 Route::file(valid + std::string(net::MANIFEST_MAX_BYTES - valid.size(), '\n')));

    const auto manifest = net::fetch_manifest(settings);

    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(manifest->version, "at-limit");
}

TEST_F(ManifestFetchTest, RedirectsAreFollowedUpToTenInARow) {
    // /hop/0 -> /hop/1 -> ... -> /hop/N -> the manifest.
    const auto chain = [&](int redirects) {
        server.route(primary_manifest_path(), Route::redirect(server.url("/hop/1")));
        for (int hop = 1; hop < redirects; ++hop) {
            server.route("/hop/" + std::to_string(hop), Route::redirect(server.url("/hop/" + std::to_string(hop + 1))));
        }
        server.route("/hop/" + std::to_string(redirects), Route::file(good_manifest("redirected")));
    };
    settings.release_base.clear();

    chain(10);
    const auto ten = net::fetch_manifest(settings);
    ASSERT_TRUE(ten.has_value()) << ten.error();
    EXPECT_EQ(ten->version, "redirected");

    chain(11);
    const auto eleven = net::fetch_manifest(settings);
    ASSERT_FALSE(eleven.has_value());
    EXPECT_EQ(eleven.error(),
              "all manifest sources failed (last error: request failed: Maximum (10) redirects followed)");

    server.route(primary_manifest_path(), Route::redirect(server.url(primary_manifest_path())));
    const auto loop = net::fetch_manifest(settings);
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error(), eleven.error());
}

TEST_F(ManifestFetchTest, RedirectToPlainHttpIsNotFollowed) {
    httplib::Server plain;
    std::atomic<bool> plain_contacted = false;
    plain.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        plain_contacted = true;
        response.set_content("{}", "text/plain");
    });
    const int plain_port = plain.bind_to_any_port("127.0.0.1");
    ASSERT_GT(plain_port, 0);
    std::thread plain_thread([&] { plain.listen_after_bind(); });
    settings.release_base.clear();
    server.route(primary_manifest_path(),
                 Route::redirect(fmt::format("http://127.0.0.1:{}/files/app/windows/manifest.json", plain_port)));

    const auto manifest = net::fetch_manifest(settings);

    plain.stop();
    plain_thread.join();
    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error(), "all manifest sources failed (last error: request failed: Protocol \"http\" not "
                                "supported or disabled in libcurl)");
    EXPECT_FALSE(plain_contacted);
}

// A build or a manifest that names plain HTTP gets no request out at all.
TEST_F(ManifestFetchTest, PlainHttpIsRefusedForEveryRequest) {
    httplib::Server plain;
    std::atomic<int> contacted = 0;
    plain.set_logger([&](const httplib::Request&, const httplib::Response&) { ++contacted; });
    plain.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(good_manifest("1"), "application/json");
    });
    const int plain_port = plain.bind_to_any_port("127.0.0.1");
    ASSERT_GT(plain_port, 0);
    std::thread plain_thread([&] { plain.listen_after_bind(); });
    // Every request below fails at once; a stop before the listening starts would be lost.
    while (!plain.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Settings plain_settings = settings;
    plain_settings.primary_base = fmt::format("http://127.0.0.1:{}/files/app/", plain_port);
    plain_settings.release_base.clear();
    const std::string asset = plain_settings.primary_base + "core.dll";
    const std::string refused = "Protocol \"http\" not supported or disabled in libcurl";
    TempDir folder;

    const auto manifest = net::fetch_manifest(plain_settings);
    const auto download = net::download_file(plain_settings, {asset}, folder / "core.dll.tmp", {});
    const auto size = net::probe_size(plain_settings, {asset});

    plain.stop();
    plain_thread.join();
    EXPECT_EQ(manifest, std::unexpected("all manifest sources failed (last error: request failed: " + refused + ")"));
    EXPECT_EQ(download, std::unexpected(fmt::format(
                            "all download sources failed (last error: download request failed for {}: {})", asset,
                            refused)));
    EXPECT_EQ(size, std::unexpected(fmt::format("no source told the size (last error: HEAD {} failed: {})", asset,
                                                refused)));
    EXPECT_EQ(contacted.load(), 0);
}

// What the client offers, read from its own TLS session: servers that would
// settle on TLS 1.0 or 1.1 (which older Windows still speaks) are refused.
TEST_F(ManifestFetchTest, TheClientOffersNoTlsOlderThan12) {
    server.route(primary_manifest_path(), Route::file(good_manifest("1")));
    auto client = net::new_net_client(settings);
    struct Seen {
        CURL* handle;
        long min_version = -1;
    } seen{client.handle()};
    curl_easy_setopt(client.handle(), CURLOPT_URL, primary().c_str());
    curl_easy_setopt(client.handle(), CURLOPT_WRITEDATA, &seen);
    curl_easy_setopt(client.handle(), CURLOPT_WRITEFUNCTION,
                     +[](char*, std::size_t size, std::size_t count, void* data) -> std::size_t {
                         auto& state = *static_cast<Seen*>(data);
                         const curl_tlssessioninfo* session = nullptr;
                         if (curl_easy_getinfo(state.handle, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK &&
                             session != nullptr && session->backend == CURLSSLBACKEND_OPENSSL) {
                             state.min_version = SSL_get_min_proto_version(static_cast<SSL*>(session->internals));
                         }
                         return size * count;
                     });

    ASSERT_EQ(client.perform(), CURLE_OK);
    EXPECT_EQ(seen.min_version, TLS1_2_VERSION);
}

TEST_F(ManifestFetchTest, ServerThatIsNotTrustedFailsTheRequest) {
    HttpsServer stranger(HttpsServer::Certificate::Stranger);
    stranger.route(primary_manifest_path(), Route::file(good_manifest("1")));
    Settings trusting_test_ca = settings_for(stranger);
    trusting_test_ca.release_base.clear();
    // Without the extra anchors, the system store alone knows neither test CA.
    Settings system_store_only = settings;
    system_store_only.release_base.clear();
    system_store_only.ca_bundle.clear();
    server.route(primary_manifest_path(), Route::file(good_manifest("1")));

    for (const auto& [name, case_settings] :
         {std::pair{"certificate from an unknown CA", trusting_test_ca}, {"system store only", system_store_only}}) {
        SCOPED_TRACE(name);
        const auto manifest = net::fetch_manifest(case_settings);
        ASSERT_FALSE(manifest.has_value());
        EXPECT_EQ(manifest.error(), "all manifest sources failed (last error: request failed: SSL certificate "
                                    "problem: unable to get local issuer certificate)");
    }
}

}  // namespace
}  // namespace fenwix::test

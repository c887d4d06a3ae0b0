#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/net/curl_fetch.h"
#include "net_test_support.h"

namespace fenwix::test {
namespace {

class ProbeSizeTest : public NetTest {};

TEST_F(ProbeSizeTest, HeadThatDeclaresTheLengthIsEnough) {
    server.route("/one/core.dll", Route::file(std::string(12'345, 'x')));

    EXPECT_EQ(net::probe_size(settings, {server.url("/one/core.dll")}), 12'345u);
    EXPECT_EQ(server.requests(), std::vector<std::string>{"HEAD /one/core.dll"});
    EXPECT_EQ(net_records(), (std::vector<CapturedRecord>{{log::Level::Debug, "FenwixInstaller::net",
                                                           "HEAD " + server.url("/one/core.dll")}}));
}

TEST_F(ProbeSizeTest, HeadWithoutAUsefulLengthIsFollowedByTheHeadersOfAGet) {
    for (const auto head : {Route::Head::NoLength, Route::Head::ZeroLength}) {
        SCOPED_TRACE(head == Route::Head::NoLength ? "no length" : "length 0");
        auto route = Route::file(std::string(4'321, 'x'));
        route.head = head;
        server.route("/one/core.dll", route);
        server.clear_requests();

        EXPECT_EQ(net::probe_size(settings, {server.url("/one/core.dll")}), 4'321u);
        EXPECT_EQ(server.requests(), (std::vector<std::string>{"HEAD /one/core.dll", "GET /one/core.dll"}));
    }
}

TEST_F(ProbeSizeTest, FailedHeadMovesOnWithoutAGet) {
    auto refuses_head = Route::file("GET would work");
    refuses_head.head = Route::Head::Fails;
    server.route("/one/core.dll", refuses_head);
    server.route("/two/core.dll", Route::file(std::string(77, 'x')));

    EXPECT_EQ(net::probe_size(settings, {server.url("/one/core.dll"), server.url("/two/core.dll")}), 77u);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"HEAD /one/core.dll", "HEAD /two/core.dll"}));
    EXPECT_EQ(net_records().size(), 2u);
}

TEST_F(ProbeSizeTest, NoSourceTellsASize) {
    auto chunked = Route::file_without_length("no length anywhere");
    server.route("/two/core.dll", chunked);

    const auto none = net::probe_size(settings, {server.url("/one/core.dll"), server.url("/two/core.dll")});
    ASSERT_FALSE(none.has_value());
    // The reason is the last url's, for the caller to word or drop.
    EXPECT_EQ(none.error(), fmt::format("no source told the size (last error: GET {} declares no length)",
                                        server.url("/two/core.dll")));
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"HEAD /one/core.dll", "HEAD /two/core.dll", "GET /two/core.dll"}));
    const auto no_urls = net::probe_size(settings, {});
    ASSERT_FALSE(no_urls.has_value());
    EXPECT_EQ(no_urls.error(), "no source told the size (last error: no download sources available)");
}

TEST(ContentLengthValue, ReadLikeTheSizeProbe) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::string value;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"+123", 123},
        {"007", 7},
        {"bytes 0-99/500", 500},
        {"a/b/42", 42},
        {"18446744073709551615", max},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"-1", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"42/", std::nullopt},
        {"\xc3\xa9/5", std::nullopt},
        {std::string("5\x01", 2), std::nullopt},
        {"x\t/9", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(net::parse_content_length(c.value), c.expected);
    }
}

}  // namespace
}  // namespace fenwix::test

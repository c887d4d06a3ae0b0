// Every way a download source can fail, at each place in the order of
// sources: the failure must carry the client's own reason, the next source
// must get its turn, and a failed download must leave no file behind.

#include <algorithm>
#include <chrono>
#include <iterator>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installer/net/curl_fetch.h"
#include "installer/net/net_test_support.h"
#include "reliability/fault_peer.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace fenwix::test {
namespace {

namespace fs = std::filesystem;

// Selects both what FaultySource sets up and which row of the table describes the expected
// failure. A new value needs a row in faults() and, unless a plain working server will do, a case
// in the constructor or in serve.
enum class FaultId {
    Refused,
    NotTls,
    ResetMidBody,
    CutOffBeforeDeclaredEnd,
    ChunkedCutOff,
    UntrustedCertificate,
    WrongHostName,
    RedirectLoop,
    RedirectToHttp,
    Stall,
    NotFound,
    ServerError,
    NoLength,
    OversizedManifest,
};

// One row of expectations. The two flags at the end have defaults, so most rows leave them out.
struct Fault {
    FaultId id;
    const char* name;
    // Whether the final response's headers arrive before the failure, which
    // decides how the failure is described.
    bool response_arrives;
    // The part of the description that names the cause.
    const char* cause;
    // Keeps the row out of download_faults(), and so out of the file download suite.
    bool manifest_only = false;
    // The source still delivers, so the next one is never asked.
    bool delivers = false;
};

// gtest finds this overload by argument lookup and prints the fault's name in failure messages
// instead of the bytes of the struct.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

// The causes are compared literally with the end of the client's message, so several depend on
// numbers set elsewhere here: the 199,000 bytes on serve, the one second on the fixture's stall
// limit. The 404 and 500 rows count as no response because they are expected to be worded as
// failed requests.
const std::vector<Fault>& faults() {
    static const std::vector<Fault> table{
        {FaultId::Refused, "Refused", false, "Couldn't connect to server"},
        {FaultId::NotTls, "NotTls", false, "wrong version number"},
        {FaultId::ResetMidBody, "ResetMidBody", true, "Connection reset by peer"},
        {FaultId::CutOffBeforeDeclaredEnd, "CutOffBeforeDeclaredEnd", true,
         "transfer closed with 199000 bytes remaining to read"},
        {FaultId::ChunkedCutOff, "ChunkedCutOff", true, "transfer closed with outstanding read data remaining"},
        {FaultId::UntrustedCertificate, "UntrustedCertificate", false,
         "SSL certificate problem: unable to get local issuer certificate"},
        {FaultId::WrongHostName, "WrongHostName", false,
         "SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
        {FaultId::RedirectLoop, "RedirectLoop", false, "Maximum (10) redirects followed"},
        {FaultId::RedirectToHttp, "RedirectToHttp", false, "Protocol \"http\" not supported or disabled in libcurl"},
        {FaultId::Stall, "Stall", true, "Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds"},
        {FaultId::NotFound, "NotFound", false, "The requested URL returned error: 404"},
        {FaultId::ServerError, "ServerError", false, "The requested URL returned error: 500"},
        {FaultId::NoLength, "NoLength", true, "", false, true},
        {FaultId::OversizedManifest, "OversizedManifest", true, "response body is larger than 10485760 bytes", true},
    };
    return table;
}

// One download source that fails in one way, whatever asset is asked of it.
class FaultySource {
public:
    // Sets up at most one of the two servers. Refused returns early with neither, since its base
    // needs only a port; the other cases must set one, because the line after the switch takes its
    // URL.
    explicit FaultySource(FaultId id) : id_(id) {
        switch (id) {
        case FaultId::Refused: base_ = fmt::format("https://127.0.0.1:{}/src/", refused_port()); return;
        case FaultId::NotTls: peer_ = std::make_unique<FaultPeer>(FaultPeer::Fault::PlainHttp); break;
        case FaultId::ResetMidBody: peer_ = std::make_unique<FaultPeer>(FaultPeer::Fault::ResetMidBody); break;
        case FaultId::ChunkedCutOff: peer_ = std::make_unique<FaultPeer>(FaultPeer::Fault::ChunkedCutOff); break;
        case FaultId::UntrustedCertificate:
            server_ = std::make_unique<HttpsServer>(HttpsServer::Certificate::Stranger);
            break;
        case FaultId::WrongHostName: server_ = std::make_unique<HttpsServer>(HttpsServer::Certificate::WrongName); break;
        default: server_ = std::make_unique<HttpsServer>(); break;
        }
        base_ = peer_ ? peer_->url("/src/") : server_->url("/src/");
    }

    const std::string& base() const { return base_; }

    // Makes `asset` fail; `body` is what a working source would send.
    void serve(const std::string& asset, const std::string& body) {
        // Without an HttpsServer there is nothing to route: the refused port and the FaultPeer
        // kinds fail whatever path is asked for.
        if (!server_) {
            return;
        }
        const std::string path = "/src/" + asset;
        // Pads the body to the next multiple of 200,000, so the substr below always finds its full
        // length: 70,000 bytes gain 130,000, and an exact multiple gains another 200,000.
        const std::string long_body = body + std::string(200'000 - body.size() % 200'000, '~');
        switch (id_) {
        // Declares 200,000 bytes and breaks off after 1,000, which gives the 199,000 remaining
        // bytes named in the table.
        case FaultId::CutOffBeforeDeclaredEnd: server_->route(path, Route::cut_off(long_body.substr(0, 200'000), 1'000)); break;
        // The route redirects to its own URL, so the client goes round until its redirect limit
        // stops it.
        case FaultId::RedirectLoop: server_->route(path, Route::redirect(server_->url(path))); break;
        // The target port has no listener. A client that did follow the redirect would report a
        // refused connection, which does not match the expected cause.
        case FaultId::RedirectToHttp:
            server_->route(path, Route::redirect(fmt::format("http://127.0.0.1:{}/src/{}", refused_port(), asset)));
            break;
        case FaultId::Stall: server_->route(path, Route::stall(long_body, 0)); break;
        // No route is added, and the server answers 404 to an unknown path.
        case FaultId::NotFound: break;
        case FaultId::ServerError: server_->route(path, Route::failing(500)); break;
        case FaultId::NoLength: server_->route(path, Route::file_without_length(body)); break;
        // One byte over the limit, the smallest body that must be rejected.
        case FaultId::OversizedManifest: server_->route(path, Route::generated(net::MANIFEST_MAX_BYTES + 1)); break;
        // The asset itself is served properly, so a client that accepted the wrong certificate
        // would succeed and the test would notice.
        default: server_->route(path, Route::file(body)); break;  // the certificate is the fault
        }
    }

private:
    FaultId id_;
    std::string base_;
    // At most one of these two pointers is set, and base_ points at it. Both live as long as the
    // fixture, so the source answers for the whole test.
    std::unique_ptr<HttpsServer> server_;
    std::unique_ptr<FaultPeer> peer_;
};

enum class Position { First, Second };

void PrintTo(Position position, std::ostream* out) { *out << (position == Position::First ? "first" : "second"); }

using FaultCase = std::tuple<Fault, Position>;

// Pairs each fault with a place in the order of sources. The inherited test server plays the
// healthy source, and `faulty` plays the other one.
class NetworkFaultTest : public NetTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // Keeps the stall cases short. The table's text for Stall quotes this one second, so the two
    // must change together.
    NetworkFaultTest() { options.stall_limit = std::chrono::seconds(1); }

    const Fault& fault() const { return std::get<0>(GetParam()); }
    bool faulty_first() const { return std::get<1>(GetParam()) == Position::First; }

    // True when `text` is `head`, then the client's description of the failure,
    // then `tail`. The description may carry details before the cause (the
    // port, the time it took, the TLS library's version).
    ::testing::AssertionResult describes(const std::string& text, const std::string& head,
                                         const std::string& tail = "") const {
        const std::string cause = fault().cause;
        // Where the cause must begin. The min keeps the unsigned subtraction from wrapping on a
        // short text, and the comparison with the head's length keeps head and cause from
        // overlapping: a text of 50 with a cause of 20 and a tail of 1 gives 29, so a head of up
        // to 29 fits.
        const std::size_t middle = text.size() - std::min(text.size(), cause.size() + tail.size());
        if (text.starts_with(head) && text.ends_with(cause + tail) && middle >= head.size()) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "`" << text << "` is not `" << head << "…" << cause << tail << "`";
    }
    // Picks the expected wording by whether the failure came before or after the response was
    // accepted.
    std::string request_or_body(const std::string& no_response, const std::string& response) const {
        return fault().response_arrives ? response : no_response;
    }

    // The client logs a warning for a source it gives up on, so the tests read the skipped sources
    // from here.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& record : net_records()) {
            if (record.level == log::Level::Warn) out.push_back(record.message);
        }
        return out;
    }

    // Built from the test parameter before the test body runs, so its base URL is ready when the
    // sources are put together.
    FaultySource faulty{fault().id};
    net::NetOptions options;
};

// Separate fixtures, because gtest instantiates each suite with its own parameters and the two
// lists of faults differ.
class ManifestFaultTest : public NetworkFaultTest {};
class DownloadFaultTest : public NetworkFaultTest {};

TEST_P(ManifestFaultTest, ManifestSources) {
    // The good source is the test server; the other one fails.
    Settings sources = settings;
    (faulty_first() ? sources.primary_base : sources.release_base) = faulty.base();
    // The two sources spell the same asset differently: the primary keeps the slash, the release
    // source replaces it with two underscores. The route and the expected message must follow the
    // position.
    const std::string faulty_url = faulty_first() ? faulty.base() + "windows/manifest.json"
                                                  : faulty.base() + "windows__manifest.json";
    faulty.serve(faulty_first() ? "windows/manifest.json" : "windows__manifest.json", manifest_json("faulty", {}));
    if (faulty_first()) {
        server.route(release_manifest_path(), Route::file(manifest_json("good", {})));
    }  // else the good server's first source answers 404

    const auto manifest = net::fetch_manifest(sources, options);

    const std::string reason = request_or_body("request failed: ", "failed to read body: ");
    // Holds for both positions: in the second, the primary's 404 comes first and the faulty source
    // still delivers its manifest.
    if (fault().delivers) {
        ASSERT_TRUE(manifest.has_value()) << manifest.error();
        EXPECT_EQ(manifest->version, "faulty");
    } else if (faulty_first()) {
        ASSERT_TRUE(manifest.has_value()) << manifest.error();
        EXPECT_EQ(manifest->version, "good");
        // One warning, for the source that failed; the good source must add none.
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_TRUE(describes(warnings()[0], fmt::format("Manifest source {} failed: {}", faulty_url, reason)));
    } else {
        ASSERT_FALSE(manifest.has_value());
        // With both sources failing, the error must quote the last one, which is the faulty
        // source, and not the 404 before it.
        EXPECT_TRUE(describes(manifest.error(), "all manifest sources failed (last error: " + reason, ")"));
        EXPECT_EQ(server.count("GET " + primary_manifest_path()), 1u) << "the first source was tried first";
    }
}

TEST_P(DownloadFaultTest, FileDownloads) {
    const std::string body(70'000, 'g');
    faulty.serve("core.dll", body);
    server.route("/good/core.dll", Route::file(body));
    const std::string faulty_url = faulty.base() + "core.dll";
    // In the second position the good server's source fails with 404 first.
    const std::string other_url = server.url(faulty_first() ? "/good/core.dll" : "/missing/core.dll");
    const std::vector<std::string> urls =
        faulty_first() ? std::vector{faulty_url, other_url} : std::vector{other_url, faulty_url};
    TempDir folder;
    const fs::path destination = folder / "core.dll.tmp";

    const auto done = net::download_file(settings, urls, destination, {}, options);

    const std::string reason = request_or_body(fmt::format("download request failed for {}: ", faulty_url),
                                               fmt::format("failed to read download for {}: ", faulty_url));
    // The download succeeds unless a source that really fails is the last in the list.
    if (fault().delivers || faulty_first()) {
        ASSERT_TRUE(done.has_value()) << done.error();
        // The cut-off source delivers 1,000 bytes before it fails. If they stayed and the next
        // source appended to them, the file would hold 71,000 bytes instead of 70,000.
        EXPECT_EQ(read_file(destination), body) << "nothing of a failed attempt stays in the file";
        if (!fault().delivers) {
            ASSERT_EQ(warnings().size(), 1u);
            EXPECT_TRUE(describes(warnings()[0], fmt::format("Download source {} failed: {}", faulty_url, reason)));
        }
    } else {
        ASSERT_FALSE(done.has_value());
        EXPECT_TRUE(describes(done.error(), "all download sources failed (last error: " + reason, ")"));
        EXPECT_TRUE(fs::is_empty(folder.path())) << "a failed download leaves no file";
    }
    // The good URL is asked only as the fallback after a real failure. In the second position it
    // is not in the list at all, because the missing path takes its place.
    EXPECT_EQ(server.count("GET /good/core.dll"), faulty_first() && !fault().delivers ? 1u : 0u);
}

// Joins fault and position, as in Stall_First, which keeps the names unique within a suite and
// limited to characters gtest accepts.
std::string case_name(const ::testing::TestParamInfo<FaultCase>& param_info) {
    return std::string(std::get<0>(param_info.param).name) +
           (std::get<1>(param_info.param) == Position::First ? "_First" : "_Second");
}

// Leaves out the manifest-only row, so 13 of the 14 faults remain, or 26 cases over both
// positions.
std::vector<Fault> download_faults() {
    std::vector<Fault> out;
    std::ranges::copy_if(faults(), std::back_inserter(out), [](const Fault& fault) { return !fault.manifest_only; });
    return out;
}

INSTANTIATE_TEST_SUITE_P(EverySourcePosition, ManifestFaultTest,
                         ::testing::Combine(::testing::ValuesIn(faults()),
                                            ::testing::Values(Position::First, Position::Second)),
                         case_name);

// Files have no size limit, so the oversized manifest has no counterpart here.
INSTANTIATE_TEST_SUITE_P(EverySourcePosition, DownloadFaultTest,
                         ::testing::Combine(::testing::ValuesIn(download_faults()),
                                            ::testing::Values(Position::First, Position::Second)),
                         case_name);

}  // namespace
}  // namespace fenwix::test

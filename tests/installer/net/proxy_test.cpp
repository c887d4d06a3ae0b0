#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "installer/net/curl_fetch.h"
#include "net_test_support.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

extern char** environ;

namespace fenwix::test {
namespace {

std::uint16_t free_local_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool accepts_connections(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A real tinyproxy on 127.0.0.1 that may tunnel only to the test server.
class Tinyproxy {
public:
    explicit Tinyproxy(std::uint16_t server_port) : port_(free_local_port()) {
        write_file(folder_ / "tinyproxy.conf",
                   fmt::format("Port {}\nListen 127.0.0.1\nAllow 127.0.0.1\nConnectPort {}\nLogFile \"{}\"\n"
                               "LogLevel Connect\nMaxClients 8\nTimeout 30\n",
                               port_, server_port, (folder_ / "tinyproxy.log").string()));
        std::string program = "/usr/bin/tinyproxy";
        std::string foreground = "-d";
        std::string config_flag = "-c";
        std::string config = (folder_ / "tinyproxy.conf").string();
        char* argv[] = {program.data(), foreground.data(), config_flag.data(), config.data(), nullptr};
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ) != 0) {
            throw std::runtime_error("tinyproxy cannot be started (apt-get install tinyproxy)");
        }
        for (int i = 0; i < 500 && !accepts_connections(port_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!accepts_connections(port_)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            throw std::runtime_error(
                fmt::format("tinyproxy did not accept connections on 127.0.0.1:{} within 5 s", port_));
        }
    }
    Tinyproxy(const Tinyproxy&) = delete;
    Tinyproxy& operator=(const Tinyproxy&) = delete;
    // Not SIGTERM: tinyproxy 1.11 once caught one here and went on running,
    // and the test waited for it for minutes. Nothing it still holds is
    // needed: it writes its log line by line.
    ~Tinyproxy() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

    std::string url() const { return fmt::format("http://127.0.0.1:{}", port_); }
    // How many tunnels to the port it was asked to open.
    std::size_t tunnels_to(std::uint16_t port) const {
        const std::string log = read_file(folder_ / "tinyproxy.log");
        const std::string request = fmt::format("CONNECT 127.0.0.1:{} ", port);
        std::size_t count = 0;
        for (auto at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) {
            ++count;
        }
        return count;
    }

private:
    TempDir folder_;
    std::uint16_t port_;
    pid_t pid_ = -1;
};

class ProxyTest : public NetTest {
protected:
    ProxyTest() { server.route("/files/app/core.dll", Route::file("through or around the proxy")); }

    void expect_download() {
        const auto done = net::download_file(settings, {server.url("/files/app/core.dll")}, folder / "core.dll", {});
        ASSERT_TRUE(done.has_value()) << done.error();
        EXPECT_EQ(read_file(folder / "core.dll"), "through or around the proxy");
    }

    Tinyproxy proxy{server.port()};
    TempDir folder;
};

TEST_F(ProxyTest, HttpsRequestsGoThroughTheProxyNamedInTheEnvironment) {
    std::size_t tunnels = 0;
    for (const char* variable : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
        SCOPED_TRACE(variable);
        ScopedEnvironment only_this;
        only_this.set(variable, proxy.url());

        expect_download();

        EXPECT_EQ(proxy.tunnels_to(server.port()), ++tunnels);
    }
}

TEST_F(ProxyTest, NoProxyBypassesIt) {
    for (const char* variable : {"NO_PROXY", "no_proxy"}) {
        SCOPED_TRACE(variable);
        ScopedEnvironment bypass;
        bypass.set("HTTPS_PROXY", proxy.url());
        bypass.set(variable, "localhost,127.0.0.1");

        expect_download();

        EXPECT_EQ(proxy.tunnels_to(server.port()), 0u);
    }
}

// HTTP_PROXY names the proxy for plain http:// urls; the installer only ever
// fetches https:// (redirects included), so it never takes effect.
TEST_F(ProxyTest, HttpProxyIsNotUsedForHttps) {
    for (const char* variable : {"HTTP_PROXY", "http_proxy"}) {
        SCOPED_TRACE(variable);
        ScopedEnvironment plain_only;
        plain_only.set(variable, proxy.url());

        expect_download();

        EXPECT_EQ(proxy.tunnels_to(server.port()), 0u);
    }
}

TEST_F(ProxyTest, ProxyThatRefusesTheTunnelFailsTheRequest) {
    HttpsServer elsewhere;  // a port tinyproxy is not allowed to tunnel to
    elsewhere.route("/files/app/windows/manifest.json", Route::file("{}"));
    Settings other = settings_for(elsewhere);
    other.release_base.clear();
    environment.set("HTTPS_PROXY", proxy.url());

    const auto manifest = net::fetch_manifest(other);

    ASSERT_FALSE(manifest.has_value());
    EXPECT_TRUE(manifest.error().starts_with("all manifest sources failed (last error: request failed: "))
        << manifest.error();
    EXPECT_TRUE(elsewhere.requests().empty());
}

}  // namespace
}  // namespace fenwix::test

#pragma once

// An HTTPS server inside the test process, on 127.0.0.1 and a port the system
// picks, with a certificate from a throw-away CA made at test time. Each path
// gets a route that says how to answer, including the ways real servers fail.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace fenwix::test {

struct TestCertificates {
    std::filesystem::path ca;           // the CA that the tests trust
    std::filesystem::path server_cert;  // 127.0.0.1 and localhost, signed by `ca`
    std::filesystem::path server_key;
    std::filesystem::path stranger_cert;  // the same names, signed by a CA nobody trusts
    std::filesystem::path stranger_key;
    std::filesystem::path wrong_name_cert;  // only "wrong-name.test", signed by `ca`
    std::filesystem::path wrong_name_key;
};

// Made once per process with the openssl command, removed at exit.
const TestCertificates& test_certificates();

struct Route {
    enum class Kind { Body, Status, CutOff, Redirect, Stall, Generated, Drip, RedirectWithBody };
    // How a HEAD request for the path is answered; GET is never affected.
    enum class Head { Normal, NoLength, ZeroLength, Fails };

    Kind kind = Kind::Body;
    std::string body;
    bool declare_length = true;
    int status = 200;
    std::size_t cut_at = 0;
    std::string location;
    std::uint64_t generated_size = 0;
    Head head = Head::Normal;
    std::size_t drip_piece = 0;
    std::chrono::milliseconds drip_pause{0};
    // Runs in the server's thread before it answers; tests hold responses with it.
    std::function<void()> before_answer;
    // Body bytes the client took from a RedirectWithBody answer.
    std::shared_ptr<std::atomic<std::uint64_t>> body_bytes_taken;

    static Route file(std::string body) {
        Route route;
        route.body = std::move(body);
        return route;
    }
    // Sent chunked, so no Content-Length is declared.
    static Route file_without_length(std::string body) {
        Route route = file(std::move(body));
        route.declare_length = false;
        return route;
    }
    static Route failing(int status) {
        Route route;
        route.kind = Kind::Status;
        route.status = status;
        return route;
    }
    // Declares the whole length, sends the first `at` bytes and closes.
    static Route cut_off(std::string body, std::size_t at) {
        Route route = file(std::move(body));
        route.kind = Kind::CutOff;
        route.cut_at = at;
        return route;
    }
    static Route redirect(std::string location) {
        Route route;
        route.kind = Kind::Redirect;
        route.location = std::move(location);
        return route;
    }
    // Declares the whole length, sends the first `at` bytes, then nothing until
    // the server stops.
    static Route stall(std::string body, std::size_t at) {
        Route route = cut_off(std::move(body), at);
        route.kind = Kind::Stall;
        return route;
    }
    // Declares the whole length and sends it `piece` bytes at a time, with
    // `pause` after each piece: a slow server that never stalls.
    static Route drip(std::string body, std::size_t piece, std::chrono::milliseconds pause) {
        Route route = file(std::move(body));
        route.kind = Kind::Drip;
        route.drip_piece = piece;
        route.drip_pause = pause;
        return route;
    }
    // The same, declaring `declared` bytes and sending `body` over and over
    // until then: a server that names a length of its own choosing.
    static Route drip_declaring(std::string body, std::uint64_t declared, std::size_t piece,
                                std::chrono::milliseconds pause) {
        Route route = drip(std::move(body), piece, pause);
        route.generated_size = declared;
        return route;
    }
    // A 302 to `location` whose body goes on for `size` bytes (sent chunked,
    // as fast as the client takes it), and the count of what it took.
    static Route redirect_with_body(std::string location, std::uint64_t size) {
        Route route = redirect(std::move(location));
        route.kind = Kind::RedirectWithBody;
        route.generated_size = size;
        route.body_bytes_taken = std::make_shared<std::atomic<std::uint64_t>>(0);
        return route;
    }
    // `size` bytes made on the fly, never held in memory.
    static Route generated(std::uint64_t size) {
        Route route;
        route.kind = Kind::Generated;
        route.generated_size = size;
        return route;
    }
};

class HttpsServer {
public:
    enum class Certificate { Trusted, Stranger, WrongName };

    explicit HttpsServer(Certificate certificate = Certificate::Trusted);
    ~HttpsServer();
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "https://127.0.0.1:{port}" followed by the path (which starts with "/").
    std::string url(std::string_view path) const;

    // A later route for the same path replaces the earlier one; a path without
    // a route answers 404.
    void route(const std::string& path, Route route);

    // "GET /path" or "HEAD /path", in the order the requests arrived.
    std::vector<std::string> requests() const;
    // The same with the request target exactly as it came over the wire,
    // before the server decoded any escape.
    std::vector<std::string> request_lines() const;
    std::size_t count(std::string_view method_and_path) const;
    void clear_requests();

private:
    void answer(const std::string& method, const std::string& path, const std::string& target, void* response);

    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_changed_;
    bool stopping_ = false;
    std::map<std::string, Route> routes_;
    std::vector<std::string> requests_;
    std::vector<std::string> request_lines_;
};

}  // namespace fenwix::test

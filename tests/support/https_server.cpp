#include "support/https_server.h"

#include <httplib.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "support/file_text.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace fenwix::test {

namespace {

void openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = run_process(argv);
    if (!result.exited || result.exit_code != 0) {
        throw std::runtime_error("openssl " + args.front() + " failed: " + result.err);
    }
}

// A CA and a certificate for 127.0.0.1 and localhost signed by it. EC keys
// keep the generation quick.
void make_server(const std::filesystem::path& dir, const std::string& ca, const std::string& name,
                 const std::string& alt_names) {
    const auto file = [&](const std::string& stem, const char* suffix) { return (dir / (stem + suffix)).string(); };
    openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             file(name, ".key"), "-out", file(name, ".csr"), "-subj", "/CN=" + name});
    write_file(file(name, ".ext"),
               "subjectAltName=" + alt_names + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    openssl({"x509", "-req", "-in", file(name, ".csr"), "-CA", file(ca, "-ca.pem"), "-CAkey", file(ca, "-ca.key"),
             "-CAcreateserial", "-days", "2", "-out", file(name, ".pem"), "-extfile", file(name, ".ext")});
}

void make_ca_and_server(const std::filesystem::path& dir, const std::string& name) {
    const auto file = [&](const char* suffix) { return (dir / (name + suffix)).string(); };
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             file("-ca.key"), "-out", file("-ca.pem"), "-days", "2", "-subj", "/CN=" + name + " test CA", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    make_server(dir, name, name + "-server", "IP:127.0.0.1,DNS:localhost");
}

}  // namespace

const TestCertificates& test_certificates() {
    static const TempDir dir;
    static const TestCertificates certificates = [] {
        make_ca_and_server(dir.path(), "trusted");
        make_ca_and_server(dir.path(), "stranger");
        make_server(dir.path(), "trusted", "wrong-name", "DNS:wrong-name.test");
        return TestCertificates{dir / "trusted-ca.pem",       dir / "trusted-server.pem",  dir / "trusted-server.key",
                                dir / "stranger-server.pem",  dir / "stranger-server.key", dir / "wrong-name.pem",
                                dir / "wrong-name.key"};
    }();
    return certificates;
}

HttpsServer::HttpsServer(Certificate certificate) {
    const auto& certificates = test_certificates();
    std::string cert = certificates.server_cert.string();
    std::string key = certificates.server_key.string();
    if (certificate == Certificate::Stranger) {
        cert = certificates.stranger_cert.string();
        key = certificates.stranger_key.string();
    } else if (certificate == Certificate::WrongName) {
        cert = certificates.wrong_name_cert.string();
        key = certificates.wrong_name_key.string();
    }
    server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!server_->is_valid()) {
        throw std::runtime_error("the test server cannot load its certificate");
    }
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        answer(request.method, request.path, request.target, &response);
    };
    server_->Get(".*", handler);
    // Headers and body go out in separate writes; without this, delayed ACKs
    // add tens of milliseconds to every small response.
    server_->set_tcp_nodelay(true);
    const int port = server_->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        throw std::runtime_error("the test server cannot bind to 127.0.0.1");
    }
    port_ = static_cast<std::uint16_t>(port);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 500 && !server_->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Said here, not later as a refused connection that reads like the fault
    // under test.
    if (!server_->is_running()) {
        server_->stop();
        thread_.join();
        throw std::runtime_error(fmt::format("the test server on 127.0.0.1:{} did not start listening within 5 s",
                                             port_));
    }
}

HttpsServer::~HttpsServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_changed_.notify_all();
    server_->stop();
    thread_.join();
}

std::string HttpsServer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpsServer::route(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_.insert_or_assign(path, std::move(route));
}

std::vector<std::string> HttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t HttpsServer::count(std::string_view method_and_path) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::ranges::count(requests_, method_and_path));
}

std::vector<std::string> HttpsServer::request_lines() const {
    std::lock_guard lock(mutex_);
    return request_lines_;
}

void HttpsServer::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    request_lines_.clear();
}

void HttpsServer::answer(const std::string& method, const std::string& path, const std::string& target,
                         void* response_pointer) {
    auto& response = *static_cast<httplib::Response*>(response_pointer);
    Route route;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(method + " " + path);
        request_lines_.push_back(method + " " + target);
        const auto found = routes_.find(path);
        if (found == routes_.end()) {
            response.status = 404;
            return;
        }
        route = found->second;
    }
    if (route.before_answer) {
        route.before_answer();
    }
    const bool head = method == "HEAD";
    if (head && route.head == Route::Head::Fails) {
        response.status = 404;
        return;
    }
    if (head && route.head == Route::Head::NoLength) {
        route.declare_length = false;
    }
    if (head && route.head == Route::Head::ZeroLength) {
        route.body.clear();
    }
    constexpr const char* type = "application/octet-stream";
    switch (route.kind) {
    case Route::Kind::Body:
        if (route.declare_length) {
            response.set_content(route.body, type);
        } else {
            response.set_chunked_content_provider(type, [body = route.body](std::size_t offset, httplib::DataSink& sink) {
                if (offset < body.size()) {
                    sink.write(body.data() + offset, body.size() - offset);
                }
                sink.done();
                return true;
            });
        }
        return;
    case Route::Kind::Status:
        response.status = route.status;
        response.set_content("failure page", "text/plain");
        return;
    case Route::Kind::Redirect:
        response.set_redirect(route.location);
        return;
    case Route::Kind::CutOff:
    case Route::Kind::Stall:
        response.set_content_provider(
            route.body.size(), type,
            [this, route](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset < route.cut_at) {
                    return sink.write(route.body.data() + offset, route.cut_at - offset);
                }
                if (route.kind == Route::Kind::Stall) {
                    std::unique_lock lock(mutex_);
                    stopping_changed_.wait(lock, [this] { return stopping_; });
                }
                return false;
            });
        return;
    case Route::Kind::Drip:
        response.set_content_provider(
            route.generated_size > 0 ? route.generated_size : route.body.size(), type,
            [this, route](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                const std::size_t at = offset % route.body.size();
                const std::size_t piece = std::min({route.drip_piece, route.body.size() - at, length});
                if (!sink.write(route.body.data() + at, piece)) {
                    return false;
                }
                std::unique_lock lock(mutex_);
                return !stopping_changed_.wait_for(lock, route.drip_pause, [this] { return stopping_; });
            });
        return;
    case Route::Kind::RedirectWithBody:
        response.status = 302;
        response.set_header("Location", route.location);
        response.set_chunked_content_provider(
            type, [route, piece = std::string(16'384, 'r')](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= route.generated_size) {
                    sink.done();
                    return true;
                }
                const std::size_t length = std::min<std::uint64_t>(piece.size(), route.generated_size - offset);
                if (!sink.write(piece.data(), length)) {
                    return false;
                }
                *route.body_bytes_taken += length;
                return true;
            });
        return;
    case Route::Kind::Generated:
        response.set_content_provider(
            static_cast<std::size_t>(route.generated_size), type,
            [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static const std::string pattern = [] {
                    std::string bytes(65'536, '\0');
                    for (std::size_t i = 0; i < bytes.size(); ++i) {
                        bytes[i] = static_cast<char>('a' + i % 26);
                    }
                    return bytes;
                }();
                const std::size_t start = offset % pattern.size();
                return sink.write(pattern.data() + start, std::min(length, pattern.size() - start));
            });
        return;
    }
}

}  // namespace fenwix::test

#pragma once

// Servers that break in ways an HTTP library will not break on purpose: a
// port where nobody listens, a server that does not speak TLS, a connection
// reset in the middle of a body, a chunked body that stops before its end.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace fenwix::test {

// A port on 127.0.0.1 that was free a moment ago and has no listener now, so a
// connection to it is refused.
std::uint16_t refused_port();

class FaultPeer {
public:
    enum class Fault {
        PlainHttp,      // answers in clear text on what the client takes for TLS
        ResetMidBody,   // TLS; declares 1 MiB, sends 64 KiB, then resets the connection
        ChunkedCutOff,  // TLS; a chunked body that ends without its last chunk
    };

    explicit FaultPeer(Fault fault);
    ~FaultPeer();
    FaultPeer(const FaultPeer&) = delete;
    FaultPeer& operator=(const FaultPeer&) = delete;

    // "https://127.0.0.1:{port}" followed by the path.
    std::string url(std::string_view path) const;
    int connections() const { return connections_; }

private:
    void serve();
    void answer(int socket);

    Fault fault_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    void* tls_context_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace fenwix::test

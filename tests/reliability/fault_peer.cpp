/*
 * Runs a loopback server on one background thread that breaks every connection in the single way
 * chosen at construction. The constructor prepares the TLS context where one is needed, then the
 * listener, and starts the thread last because `serve` uses both. `serve` polls for clients,
 * counts them and passes each socket to `answer`, which closes it before the next client is
 * accepted. The destructor must stop and join that thread before it releases the listener and the
 * context.
 */
#include "reliability/fault_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <stdexcept>

#include "support/https_server.h"

namespace fenwix::test {

namespace {

int listen_on_loopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("no socket for the fault peer");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is still zero, so bind() takes a free one and getsockname() is what
    // reveals its number.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("the fault peer cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

SSL_CTX* server_context() {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    const auto& certificates = test_certificates();
    if (context == nullptr ||
        SSL_CTX_use_certificate_chain_file(context, certificates.server_cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, certificates.server_key.c_str(), SSL_FILETYPE_PEM) != 1) {
        // SSL_CTX_free() accepts null, so this branch also covers a context that was never
        // created.
        SSL_CTX_free(context);
        throw std::runtime_error("the fault peer cannot load its certificate");
    }
    return context;
}

// Reads until the end of the request's headers; false when the client went away.
bool read_request(SSL* tls) {
    std::string request;
    char buffer[4096];
    // Searches the whole text collected so far, since the blank line may be split between two
    // reads.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = SSL_read(tls, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        request.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool write_all(SSL* tls, std::string_view data) {
    while (!data.empty()) {
        const int put = SSL_write(tls, data.data(), static_cast<int>(data.size()));
        if (put <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

std::uint16_t refused_port() {
    std::uint16_t port = 0;
    ::close(listen_on_loopback(port));
    return port;
}

FaultPeer::FaultPeer(Fault fault) : fault_(fault) {
    if (fault_ != Fault::PlainHttp) {
        tls_context_ = server_context();
    }
    // A constructor that throws never reaches the destructor, so the context must be freed here.
    // It is null for PlainHttp, which SSL_CTX_free() ignores.
    try {
        listener_ = listen_on_loopback(port_);
    } catch (...) {
        SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
        throw;
    }
    thread_ = std::thread([this] { serve(); });
}

FaultPeer::~FaultPeer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
}

std::string FaultPeer::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void FaultPeer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms limit lets the loop notice `stopping_` when no client comes; without it the
        // join in the destructor could wait forever.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        ++connections_;
        answer(socket);
    }
}

void FaultPeer::answer(int socket) {
    if (fault_ == Fault::PlainHttp) {
        // Takes the client's first bytes off the socket before closing, because Linux turns a
        // close with unread data into a reset that could overtake the reply.
        char hello[1024];
        (void)!::read(socket, hello, sizeof hello);
        constexpr std::string_view reply = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        (void)!::write(socket, reply.data(), reply.size());
        ::close(socket);
        return;
    }
    SSL* tls = SSL_new(static_cast<SSL_CTX*>(tls_context_));
    SSL_set_fd(tls, socket);
    if (SSL_accept(tls) == 1 && read_request(tls)) {
        if (fault_ == Fault::ResetMidBody) {
            const int flag = 1;
            ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag);
            // Declares 1,048,576 bytes but sends 65,536, so the client still waits for 983,040
            // when the reset comes.
            if (write_all(tls, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Length: 1048576\r\n\r\n") &&
                write_all(tls, std::string(65'536, 'r'))) {
                // A zero linger time turns close() into a reset.
                const linger abort_on_close{1, 0};
                ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
            }
        } else {
            // Chunk sizes are hexadecimal: 1024 bytes are announced as 400. The closing zero-size
            // chunk is left out.
            const std::string chunk(1024, 'c');
            if (write_all(tls, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n") &&
                write_all(tls, "400\r\n" + chunk + "\r\n")) {
                // Ends the TLS stream in an orderly way, so only the chunked framing shows that
                // the body is incomplete.
                SSL_shutdown(tls);
            }
        }
    }
    SSL_free(tls);
    // OpenSSL keeps its error queue per thread, and this thread goes on to serve the next client.
    ERR_clear_error();
    ::close(socket);
}

}  // namespace fenwix::test

#pragma once

#include <chrono>
#include <cstdint>

namespace fenwix::net {

class TlsSessionCache;

// The figures of the network: the transport's time limits and the policy's
// deadlines and free-space reserve. The defaults are the program's; tests
// shorten the limits.
struct NetOptions {
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // A transfer that receives no byte for this long fails, so that a server
    // that stops sending cannot hold the installation forever and the next
    // source gets its turn.
    std::chrono::seconds stall_limit{30};
    // A transfer that has run for at least `throughput_window` and received
    // less than `throughput_floor` bytes a second over the last window fails
    // the same way, so a server that drips a byte now and then cannot hold
    // the installation for days either.
    std::uint64_t throughput_floor = 1024;
    std::chrono::milliseconds throughput_window{std::chrono::seconds(60)};
    // Every request has an overall deadline, redirects included, which a
    // server that keeps sending just above the floor cannot pass either
    // (docs/network.md has the figures). A manifest and its signature, and a
    // size probe, are small:
    std::chrono::milliseconds manifest_deadline{std::chrono::minutes(2)};
    std::chrono::milliseconds probe_deadline{std::chrono::seconds(30)};
    // A download gets the allowance plus its size at the deadline rate. Its
    // size is the signed or measured one, else the length its response
    // declares; with none of them it gets `unsized_download_deadline`, which
    // is also the most that a size the server itself gave (measured or
    // declared) can give it.
    std::chrono::milliseconds download_allowance{std::chrono::minutes(1)};
    std::uint64_t download_deadline_rate = 8 * 1024;
    std::chrono::milliseconds unsized_download_deadline{std::chrono::hours(1)};
    // A download stops before it leaves less than this free on the volume of
    // its file; 0 leaves it to the file system to say when it is full.
    std::uint64_t free_space_reserve = 128 * 1024 * 1024;
    // When set, the libcurl transport's clients resume TLS sessions
    // negotiated by earlier clients.
    TlsSessionCache* tls_sessions = nullptr;
};

// The deadline of a download of `size` bytes under `options`.
std::chrono::milliseconds download_deadline(const NetOptions& options, std::uint64_t size);

}  // namespace fenwix::net

// Hashes one file with sha256_file and prints "<digest> <seconds>", for
// bench/sha256.sh to set beside sha256sum and openssl.

#include <chrono>
#include <cstdio>

#include "manifest/file_digest.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_sha256_file FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto digest = fenwix::sha256_file(argv[1]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!digest) {
        std::fprintf(stderr, "failed to hash %s: %s\n", argv[1], digest.error().text().c_str());
        return 1;
    }
    std::printf("%s %.6f\n", digest->c_str(), elapsed.count());
    return 0;
}

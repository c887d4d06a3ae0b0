#pragma once

// The body of every fuzzer: one input through its checks, and a broken
// property ends the process so that libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fenwix::fuzz {

template <typename Check>
int run_input(const std::uint8_t* data, std::size_t size, Check check) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto broken = check(bytes)) {
        std::fprintf(stderr, "broken property: %s\n", broken->c_str());
        std::abort();
    }
    return 0;
}

}  // namespace fenwix::fuzz

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "reg_file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto broken = fenwix::fuzz::check_reg_file_input(bytes)) {
        std::fprintf(stderr, "broken property: %s\n", broken->c_str());
        std::abort();
    }
    return 0;
}

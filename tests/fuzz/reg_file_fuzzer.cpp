/*
 * Feeds each libFuzzer input to the registry file check.
 */
#include "reg_file_checks.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fenwix::fuzz::run_input(data, size, fenwix::fuzz::check_reg_file_input);
}

#pragma once

// Runs every seed of one of the fuzzers' corpus folders through that fuzzer's
// checks, so a regression input added there fails the ordinary build.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/file_text.h"

namespace fenwix::fuzz {

inline std::filesystem::path corpus(const char* name) {
    const char* source = std::getenv("FENWIX_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / "tests/fuzz/corpus" / name;
}

template <typename Check>
void replay(const char* name, Check check) {
    const std::filesystem::path folder = corpus(name);
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int seeds = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        ++seeds;
        EXPECT_EQ(check(test::read_file(item.path())), std::nullopt) << item.path();
    }
    EXPECT_GT(seeds, 0) << "no seeds in " << folder;
}

}  // namespace fenwix::fuzz

#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace fenwix::test {

// A fresh folder under the system's temporary folder, removed with its content
// when the test ends.
class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
    // Under `base` rather than the system's temporary folder.
    explicit TempDir(const std::filesystem::path& base) {
        std::random_device seed;
        for (;;) {
            path_ = base / ("fenwix-test-" + std::to_string(seed()));
            if (std::filesystem::create_directory(path_)) {
                break;
            }
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

}  // namespace fenwix::test

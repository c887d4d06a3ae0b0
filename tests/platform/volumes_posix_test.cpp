/*
 * Checks the parsing of the kernel's mount table on fixed text, then compares the volume list of
 * the running system with statvfs for a temporary folder.
 */
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/mountinfo.h"
#include "platform/volumes.h"
#include "support/temp_dir.h"

namespace fenwix::platform {
namespace {

TEST(MountInfo, ReadsTheMountPointFieldAndUndoesTheKernelsEscapes) {
    // The fifth field is the mount point. The kernel writes special characters as a backslash and
    // three octal digits, so \040 is a space and \134 a backslash. \08 and \04 do not fit that
    // form and stay as they are; the blank line gives no entry.
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "35 22 8:2 / /mnt/My\\040Data rw - ext4 /dev/sda2 rw\n"
        "36 22 8:3 /sub /mnt/tab\\011and\\012line\\134end rw - xfs /dev/sda3 rw\n"
        "37 22 0:5 / /mnt/not\\08octal\\04 rw - tmpfs tmpfs rw\n"
        "\n";
    EXPECT_EQ(host_volumes::mount_points(text),
              (std::vector<std::string>{"/", "/mnt/My Data", "/mnt/tab\tand\nline\\end", "/mnt/not\\08octal\\04"}));
    EXPECT_TRUE(host_volumes::mount_points("").empty());
}

TEST(Volumes, TheFolderOfATemporaryFileIsOnAListedVolumeWithItsFreeBlocks) {
    const auto volumes = mounted_volumes();
    ASSERT_TRUE(volumes.has_value()) << volumes.error().text();
    test::TempDir dir;
    const std::filesystem::path folder = std::filesystem::canonical(dir.path());
    const Volume* holder = nullptr;
    for (const Volume& volume : *volumes) {
        // For /tmp/x this gives tmp/x under / but ../tmp/x under /home, so a leading ".." means
        // the folder lies outside.
        const auto relative = folder.lexically_relative(volume.mount_point);
        const bool contains = !relative.empty() && *relative.begin() != "..";
        // The longest mount point wins; on a tie the later one does, as a later mount covers an
        // earlier one.
        if (contains && (holder == nullptr || volume.mount_point.native().size() >= holder->mount_point.native().size())) {
            holder = &volume;
        }
    }
    ASSERT_NE(holder, nullptr);
    struct statvfs info {};
    ASSERT_EQ(::statvfs(folder.c_str(), &info), 0);
    // Root's reserve counts as free: the figure is f_bfree, not f_bavail. The
    // two readings are a moment apart; others may write in between.
    const double expected = double(info.f_bfree) * double(info.f_frsize);
    EXPECT_NEAR(double(holder->free_bytes), expected, 0.01 * expected + 64.0 * 1024 * 1024);
}

}  // namespace
}  // namespace fenwix::platform

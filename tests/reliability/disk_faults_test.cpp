// A full disk and a folder that turns read-only, each at three moments of an
// update over an older installation: while a file downloads, when the commit
// starts, and when the local manifest is written. The install folder lives on
// a 1 MiB tmpfs in a mount namespace of the test's own, so "No space left on
// device" and "Read-only file system" are the kernel's own answers.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installer/install_pipeline.h"
#include "manifest/local_manifest.h"
#include "support/file_text.h"
#include "support/folder_network.h"
#include "support/host_home.h"
#include "support/read_only_folder.h"

namespace fenwix::test {
namespace {

namespace fs = std::filesystem;

enum class Fault { DiskFull, ReadOnly };
enum class Moment { Download, Commit, LocalManifest };

// What the folder must hold afterwards.
enum class Expect {
    NewInstallation,       // succeeded: new files and the new record
    OldInstallation,       // failed, and every old file and the old record are whole
    NewFilesOldRecord,     // failed after the commit: new files, the old record whole
};

struct DiskCase {
    Fault fault;
    Moment moment;
    Expect expect;
    const char* error_start;
    const char* cause;
};

void PrintTo(const DiskCase& c, std::ostream* out) {
    *out << (c.fault == Fault::DiskFull ? "disk full" : "read-only") << " at "
         << (c.moment == Moment::Download ? "download" : c.moment == Moment::Commit ? "commit" : "local manifest");
}

const std::string old_program = "old program";
const std::string old_core = "old core";
const std::string new_program(100'000, 'P');
const std::string new_core(100'000, 'C');
const std::string new_data(100'000, 'D');

LocalManifest old_record() {
    return {"1.0.0", {{"Fenwix.exe", FolderNetwork::sha256_of(old_program)},
                      {"bin/core.dll", FolderNetwork::sha256_of(old_core)}}};
}

LocalManifest new_record() {
    return {"2.0.0", {{"Fenwix.exe", FolderNetwork::sha256_of(new_program)},
                      {"bin/core.dll", FolderNetwork::sha256_of(new_core)},
                      {"data/new.dat", FolderNetwork::sha256_of(new_data)}}};
}

// Fills the file system under `dir` until it refuses another byte; true when
// it then has no free block left.
bool fill_up(const fs::path& dir) {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::string block(65'536, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const std::string byte(1, 'f');
    while (::write(fd, byte.data(), 1) > 0) {
    }
    ::close(fd);
    struct statvfs disk_state {};
    return ::statvfs(dir.c_str(), &disk_state) == 0 && disk_state.f_bavail == 0;
}

bool make_read_only(const fs::path& dir) {
    struct statvfs disk_state {};
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 &&
           ::statvfs(dir.c_str(), &disk_state) == 0 && (disk_state.f_flag & ST_RDONLY) != 0;
}

// Runs the update in the child and describes the outcome and the folder: a
// line that says whether the fault took effect, then "ok" or "error: …", then
// one line per file, its path and digest.
std::optional<std::string> update_on_small_disk(const DiskCase& c, const fs::path& disk) {
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) {
        return std::nullopt;
    }
    const fs::path folder = disk / "Fenwix";
    fs::create_directories(folder / "bin");
    write_file(folder / "Fenwix.exe", old_program);
    write_file(folder / "bin/core.dll", old_core);
    write_file(folder / ".fenwix_manifest.json", local_manifest_text(old_record()));

    FolderNetwork network;
    network.plan->version = "2.0.0";
    network.add("Fenwix.exe", new_program);
    network.add("bin/core.dll", new_core);
    network.add("data/new.dat", new_data);
    InstallServices services = default_install_services(network);
    services.is_app_running = [] { return false; };

    const std::string trigger = c.moment == Moment::Download ? "Downloading bin/core.dll..."
                                : c.moment == Moment::Commit ? "Installing files..."
                                                             : "Writing manifest...";
    std::string fault_state = "the fault was never made";
    InstallReporter reporter([&](ProgressReport report) {
        const auto* line = std::get_if<std::string>(&report.payload);
        if (line == nullptr || *line != trigger) {
            return;
        }
        const bool made = c.fault == Fault::DiskFull ? fill_up(disk) : make_read_only(disk);
        fault_state = made ? "fault made" : "the fault could not be made";
    });
    const auto outcome = run_install(InstallRequest{folder.string(), false, false}, reporter, services);

    std::string described = fault_state + "\n" + (outcome ? "ok\n" : "error: " + outcome.error() + "\n");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            described += fmt::format("{}\t{}\n", fs::relative(entry.path(), folder).string(),
                                     FolderNetwork::sha256_of(read_file(entry.path())));
        }
    }
    return described;
}

class DiskFaultTest : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskFaultTest, UpdateFailsCleanlyAndLosesNothing) {
    const DiskCase& c = GetParam();
    HostHome home;
    const fs::path disk = home / "disk";
    fs::create_directories(disk);

    const auto result = run_in_own_mounts([&] { return update_on_small_disk(c, disk); });
    if (!result) {
        GTEST_SKIP() << "this machine does not allow a tmpfs in a mount namespace";
    }
    std::istringstream lines(*result);
    std::string fault_state;
    std::string outcome;
    std::getline(lines, fault_state);
    std::getline(lines, outcome);
    ASSERT_EQ(fault_state, "fault made") << *result;
    std::map<std::string, std::string> digests;
    for (std::string line; std::getline(lines, line);) {
        digests[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    }

    if (c.expect == Expect::NewInstallation) {
        ASSERT_EQ(outcome, "ok");
    } else {
        ASSERT_TRUE(outcome.starts_with(std::string("error: ") + c.error_start)) << outcome;
        EXPECT_NE(outcome.find(c.cause), std::string::npos) << outcome;
    }
    const LocalManifest& expected_files = c.expect == Expect::OldInstallation ? old_record() : new_record();
    const LocalManifest& expected_record = c.expect == Expect::NewInstallation ? new_record() : old_record();
    std::map<std::string, std::string> expected{
        {".fenwix_manifest.json", FolderNetwork::sha256_of(local_manifest_text(expected_record))}};
    for (const auto& [path, digest] : expected_files.files) {
        expected[path] = digest;
    }
    // A read-only folder cannot even lose the downloads it staged.
    std::erase_if(digests, [&](const auto& file) {
        return c.fault == Fault::ReadOnly && file.first.ends_with(".tmp") && !expected.contains(file.first);
    });
    EXPECT_EQ(digests, expected) << *result;
}

INSTANTIATE_TEST_SUITE_P(
    EveryMoment, DiskFaultTest,
    ::testing::Values(
        DiskCase{Fault::DiskFull, Moment::Download, Expect::OldInstallation,
                 "all download sources failed (last error: failed to write ", "No space left on device (os error 28)"},
        DiskCase{Fault::ReadOnly, Moment::Download, Expect::OldInstallation,
                 "all download sources failed (last error: failed to create ", "Read-only file system (os error 30)"},
        // Renames need no space, and removing the backups frees enough for the record.
        DiskCase{Fault::DiskFull, Moment::Commit, Expect::NewInstallation, "", ""},
        DiskCase{Fault::ReadOnly, Moment::Commit, Expect::OldInstallation, "failed to replace ",
                 "Read-only file system (os error 30)"},
        DiskCase{Fault::DiskFull, Moment::LocalManifest, Expect::NewFilesOldRecord, "failed to save local manifest: ",
                 "No space left on device (os error 28)"},
        DiskCase{Fault::ReadOnly, Moment::LocalManifest, Expect::NewFilesOldRecord, "failed to save local manifest: ",
                 "Read-only file system (os error 30)"}),
    [](const ::testing::TestParamInfo<DiskCase>& param_info) {
        const DiskCase& c = param_info.param;
        return std::string(c.fault == Fault::DiskFull ? "DiskFull" : "ReadOnly") +
               (c.moment == Moment::Download ? "AtDownload" : c.moment == Moment::Commit ? "AtCommit" : "AtLocalManifest");
    });

}  // namespace
}  // namespace fenwix::test

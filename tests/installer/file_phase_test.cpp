#include "installer/file_phase.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <set>

#include "support/file_text.h"
#include "support/folder_network.h"
#include "support/log_capture.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

// The test binary is linked with --wrap=rename,--wrap=unlink,--wrap=unlinkat:
// a call on a path a test names here fails with EIO, every other call goes
// through. unlinkat's path is its folder's (read from /proc) and its name.
namespace injected {
std::set<std::string> renames_from;
std::set<std::string> unlinks;
}  // namespace injected

extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __real_unlink(const char* path);
extern "C" int __real_unlinkat(int folder, const char* name, int flags);

extern "C" int __wrap_rename(const char* from, const char* to) {
    if (injected::renames_from.contains(from)) {
        errno = EIO;
        return -1;
    }
    return __real_rename(from, to);
}

extern "C" int __wrap_unlink(const char* path) {
    if (injected::unlinks.contains(path)) {
        errno = EIO;
        return -1;
    }
    return __real_unlink(path);
}

extern "C" int __wrap_unlinkat(int folder, const char* name, int flags) {
    std::error_code ec;
    const std::filesystem::path at = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder), ec);
    if (!ec && injected::unlinks.contains((at / name).string())) {
        errno = EIO;
        return -1;
    }
    return __real_unlinkat(folder, name, flags);
}

namespace fenwix {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict
        // inside "=" + std::string.
        std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            name += '/';
        } else {
            name += '=';
            name += read_file(entry.path());
        }
        names.push_back(std::move(name));
    }
    std::ranges::sort(names);
    return names;
}

TEST(StagingNames, EntriesNamedLikeAnotherEntrysWorkingFilesOrTheLocalManifestAreRefused) {
    struct Case {
        std::vector<const char*> paths;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {{"a.dll", "a.dll.tmp"}, "manifest lists `a.dll.tmp`, which is the temporary name of `a.dll`"},
        {{"a.dll.tmp", "a.dll"}, "manifest lists `a.dll.tmp`, which is the temporary name of `a.dll`"},
        {{"bin/a.dll", "BIN\\A.DLL.BAK"}, "manifest lists `BIN\\A.DLL.BAK`, which is the backup name of `bin/a.dll`"},
        {{"a.dll", "a.dll.tmp.tmp"}, nullptr},
        {{"a.dll", "a.tmp", "a.dll.old"}, nullptr},
        {{"a.dll", "b/a.dll.tmp"}, nullptr},
        {{"Straße.txt", "STRASSE.txt.tmp"}, nullptr},
        {{"a.dll", ".Fenwix_Manifest.JSON"}, "manifest lists `.Fenwix_Manifest.JSON`, which is the name of the local manifest"},
        {{"bin/.fenwix_manifest.json"}, nullptr},
        {{"bin/core.dll", "BIN"}, "manifest lists `BIN`, which is the folder of `bin/core.dll`"},
        {{"a/b", "a\\b/c.dll"}, "manifest lists `a/b`, which is the folder of `a\\b/c.dll`"},
        {{"bin", "bin.dll", "bin2/x.dll"}, nullptr},
        // One release asset for two files.
        {{"engine/core.dll", "engine__core.dll"},
         "manifest lists `engine/core.dll` and `engine__core.dll`, which share the release asset `engine__core.dll`"},
        {{"Engine__Core.DLL", "a.dll", "engine\\core.dll"},
         "manifest lists `Engine__Core.DLL` and `engine\\core.dll`, which share the release asset `engine__core.dll`"},
        {{"engine/core.dll", "engine_core.dll", "engine___core.dll"}, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<FileEntry> files;
        for (const char* path : c.paths) {
            files.push_back({path, "", ""});
        }
        const auto checked = check_staging_names(files);
        if (c.error == nullptr) {
            EXPECT_TRUE(checked) << c.paths[0] << ": " << checked.error();
        } else {
            ASSERT_FALSE(checked) << c.paths[0];
            EXPECT_EQ(checked.error(), c.error);
        }
    }
}

TEST(StagingNames, SuffixesGoOnTheLastComponentsText) {
    EXPECT_EQ(with_suffix("/i/bin/core.dll", ".tmp"), fs::path("/i/bin/core.dll.tmp"));
    EXPECT_EQ(with_suffix("/i/Fenwix.exe", ".bak"), fs::path("/i/Fenwix.exe.bak"));
    EXPECT_EQ(with_suffix("/i/\xff.dll", ".tmp"), fs::path("/i/\xEF\xBF\xBD.dll.tmp"));
}

class StageAndVerifyTest : public ::testing::Test {
protected:
    std::expected<void, std::string> stage(const FileEntry& entry) {
        auto prepared = prepare_files(dir_.path(), InstallPlan{"1", "h", {entry}, {}});
        if (!prepared) {
            return std::unexpected(prepared.error());
        }
        return stage_and_verify(dir_.path(), prepared->front(), progress_, staged_, network_, reporter_);
    }

    test::TempDir dir_;
    test::FolderNetwork network_;
    std::vector<std::string> lines_;
    InstallReporter reporter_{[this](ProgressReport r) {
        if (auto* line = std::get_if<std::string>(&r.payload)) lines_.push_back(*line);
    }};
    DownloadProgress progress_{.reporter = &reporter_};
    std::vector<StagedFile> staged_;
};

TEST_F(StageAndVerifyTest, DownloadsBesideTheFinalPlaceAndChecksTheDigest) {
    const FileEntry entry = network_.add("engine/bin/core.dll", "core bytes");
    ASSERT_TRUE(stage(entry));
    EXPECT_EQ(staged_, (std::vector<StagedFile>{{dir_ / "engine/bin/core.dll.tmp", dir_ / "engine/bin/core.dll"}}));
    EXPECT_EQ(read_file(dir_ / "engine/bin/core.dll.tmp"), "core bytes");
    EXPECT_FALSE(fs::exists(dir_ / "engine/bin/core.dll"));
    EXPECT_EQ(lines_, (std::vector<std::string>{"Downloading engine/bin/core.dll...", "Verifying engine/bin/core.dll..."}));
}

TEST_F(StageAndVerifyTest, EveryFailureIsReportedWithItsTextAndTheFileStaysRecorded) {
    FileEntry upper = network_.add("upper.dll", "right content");
    for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto mismatch = stage(upper);
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error(), "hash mismatch for upper.dll: expected " + upper.sha256 + ", got " +
                                    test::FolderNetwork::sha256_of("right content"));

    const auto rejected = stage(FileEntry{"../outside.dll", "", "https://primary.test/files/app/x"});
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error(), "rejected manifest entry `../outside.dll`");

    const auto missing = stage(FileEntry{"gone.dll", "", "https://primary.test/files/app/gone.dll"});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("all download sources failed (last error: download request failed for "))
        << missing.error();

    write_file(dir_ / "blocker", "a file where a folder is needed");
    // The message names the folder the file needs, not the one in the way.
    const auto folder = stage(FileEntry{"blocker/sub/x.dll", "", "https://primary.test/files/app/x"});
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "failed to create " + (dir_ / "blocker/sub").string() + ": Not a directory (os error 20)");

    // The two that got as far as a download are recorded; the rejected path and
    // the folder that could not be made never were.
    ASSERT_EQ(staged_.size(), 2u);
    remove_staged(staged_);
    EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"blocker=a file where a folder is needed"}));
}

// The entry passes the path rules on its own; joined to a deep installation
// folder, its working name is longer than Windows can hold.
TEST_F(StageAndVerifyTest, APathWindowsCannotHoldIsRefusedBeforeAnythingIsMade) {
    fs::path folder = dir_.path();
    for (int i = 0; i < 131; ++i) {
        folder /= std::string(251, 'f');
    }
    const FileEntry entry = network_.add("x.dll", "bytes");
    const std::size_t units = (folder / "x.dll.tmp").string().size();
    ASSERT_GT(units, 32'767u);

    const auto prepared = prepare_files(folder, InstallPlan{"1", "h", {entry}, {}});

    EXPECT_EQ(prepared, std::unexpected(fmt::format(
                          "rejected manifest entry `x.dll`: path is {} UTF-16 code units long; Windows holds at most 32767",
                          units)));
    EXPECT_EQ(network_.download_requests.load(), 0);
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

class CommitTest : public ::testing::Test {
protected:
    StagedFile stage_file(const std::string& name, const std::string& content) {
        write_file(dir_ / (name + ".tmp"), content);
        return {dir_ / (name + ".tmp"), dir_ / name};
    }
    std::expected<void, std::string> commit_staged(const std::vector<StagedFile>& staged) {
        return fenwix::commit_staged(staged, reporter_);
    }
    test::TempDir dir_;
    std::vector<std::string> lines_;
    InstallReporter reporter_{[this](ProgressReport r) { lines_.push_back(std::get<std::string>(r.payload)); }};
};

TEST_F(CommitTest, ReplacesOldFilesThroughBackupsAndRemovesThemAfterwards) {
    write_file(dir_ / "a.dll", "old a");
    write_file(dir_ / "a.dll.bak", "stale backup of an earlier failed run");
    const std::vector<StagedFile> staged{stage_file("a.dll", "new a"), stage_file("b.dll", "new b")};
    ASSERT_TRUE(commit_staged(staged));
    EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"a.dll=new a", "b.dll=new b"}));
    EXPECT_EQ(lines_, std::vector<std::string>{});
}

TEST_F(CommitTest, ABackupThatCannotBeDeletedIsAWarningAndTheCommitStands) {
    // What was a folder in the old release is a file in the new one: the
    // folder moves aside like any old file, but deleting a file cannot remove it.
    fs::create_directories(dir_ / "plugins");
    write_file(dir_ / "plugins/old.dll", "old plugin");
    write_file(dir_ / "a.dll", "old a");
    const std::vector<StagedFile> staged{stage_file("a.dll", "new a"), stage_file("plugins", "now a file")};
    ASSERT_TRUE(commit_staged(staged));
    EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"a.dll=new a", "plugins.bak/",
                                                               "plugins.bak/old.dll=old plugin", "plugins=now a file"}));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_TRUE(lines_[0].starts_with("WARNING: could not delete backup " + (dir_ / "plugins.bak").string() + ": "))
        << lines_[0];
}

TEST_F(CommitTest, AFileThatCannotBeReplacedRollsBackEverythingPlacedBeforeIt) {
    write_file(dir_ / "a.dll", "old a");
    // A non-empty folder in the way, with another at its backup name: even root cannot move it.
    fs::create_directories(dir_ / "b.dll/inside");
    fs::create_directories(dir_ / "b.dll.bak/inside");
    const std::vector<StagedFile> staged{stage_file("a.dll", "new a"), stage_file("new.dll", "new file"),
                                         stage_file("b.dll", "new b")};
    const auto committed = commit_staged(staged);
    ASSERT_FALSE(committed);
    EXPECT_TRUE(committed.error().starts_with("failed to replace " + (dir_ / "b.dll").string() + ": ")) << committed.error();
    remove_staged(staged);
    EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"a.dll=old a", "b.dll.bak/", "b.dll.bak/inside/",
                                                               "b.dll/", "b.dll/inside/"}));
}

TEST_F(CommitTest, AFileThatCannotBeMovedIntoPlaceGetsItsOldVersionBack) {
    write_file(dir_ / "a.dll", "old a");
    write_file(dir_ / "b.dll", "old b");
    // Staged on another file system, where no rename can reach.
    const test::TempDir elsewhere("/dev/shm");
    ASSERT_NE(fs::status(elsewhere.path()).type(), fs::file_type::not_found);
    write_file(elsewhere / "b.dll.tmp", "new b");
    const std::vector<StagedFile> staged{stage_file("a.dll", "new a"), {elsewhere / "b.dll.tmp", dir_ / "b.dll"}};
    const auto committed = commit_staged(staged);
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(), "failed to move " + (dir_ / "b.dll").string() +
                                     " into place: Invalid cross-device link (os error 18)");
    EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"a.dll=old a", "b.dll=old b"}));
}

// When a step of the rollback fails too, the rollback carries on, the log
// says which step failed, and the error names every old file that is left
// only under its backup name.
TEST_F(CommitTest, ARollbackThatCannotPutEverythingBackSaysWhatItLeft) {
    const auto path = [this](const std::string& name) { return (dir_ / name).string(); };
    const std::string eio = fmt::format("{} (os error {})", std::strerror(EIO), EIO);
    struct Case {
        const char* name;
        std::set<std::string> renames_from;  // besides the last file's move into place
        std::set<std::string> unlinks;
        std::string error_tail;
        std::vector<std::string> warnings;
        std::vector<std::string> listing;
    };
    const Case cases[] = {
        {"one backup cannot be restored",
         {path("b.dll.bak")},
         {},
         fmt::format("; the previous version of {} remains only as {}", path("b.dll"), path("b.dll.bak")),
         {fmt::format("Rollback could not restore {} from {}: {}", path("b.dll"), path("b.dll.bak"), eio)},
         {"a.dll=old a", "b.dll.bak=old b", "new.dll.tmp=new file"}},
        {"no backup can be restored",
         {path("a.dll.bak"), path("b.dll.bak")},
         {},
         fmt::format("; the previous version of {} remains only as {}; the previous version of {} remains only as {}",
                     path("a.dll"), path("a.dll.bak"), path("b.dll"), path("b.dll.bak")),
         {fmt::format("Rollback could not restore {} from {}: {}", path("a.dll"), path("a.dll.bak"), eio),
          fmt::format("Rollback could not restore {} from {}: {}", path("b.dll"), path("b.dll.bak"), eio)},
         {"a.dll.bak=old a", "b.dll.bak=old b", "new.dll.tmp=new file"}},
        // The new version that stays where the old one is put back is replaced
        // by it; only the log can tell that the removal failed.
        {"a placed file cannot be removed",
         {},
         {path("a.dll")},
         "",
         {fmt::format("Rollback could not remove {}: {}", path("a.dll"), eio)},
         {"a.dll=old a", "b.dll=old b", "new.dll.tmp=new file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        write_file(dir_ / "a.dll", "old a");
        write_file(dir_ / "b.dll", "old b");
        const std::vector<StagedFile> staged{stage_file("a.dll", "new a"), stage_file("b.dll", "new b"),
                                             stage_file("new.dll", "new file")};
        injected::renames_from = c.renames_from;
        injected::renames_from.insert(path("new.dll.tmp"));
        injected::unlinks = c.unlinks;
        test::LogCapture logs;

        const auto committed = commit_staged(staged);
        injected::renames_from.clear();
        injected::unlinks.clear();

        ASSERT_FALSE(committed);
        EXPECT_EQ(committed.error(), fmt::format("failed to move {} into place: {}", path("new.dll"), eio) + c.error_tail);
        std::vector<std::string> warnings;
        for (const auto& record : logs.records()) {
            if (record.level == log::Level::Warn) {
                warnings.push_back(record.message);
            }
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(listing(dir_.path()), c.listing);
    }
}

TEST_F(CommitTest, AStagingFileThatCannotBeFlushedStopsTheCommitBeforeAnyMove) {
    write_file(dir_ / "a.dll", "old a");
    write_file(dir_ / "b.dll", "old b");
    std::vector<StagedFile> staged{stage_file("a.dll", "new a"), stage_file("b.dll", "new b")};
    fs::remove(staged[1].temp_path);  // its download vanished before the commit
    const auto committed = commit_staged(staged);
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(),
              "failed to flush " + staged[1].temp_path.string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"a.dll.tmp=new a", "a.dll=old a", "b.dll=old b"}));
}

TEST(CommitCrash, AKillAfterAnyRenameLeavesEveryOldFileWholeAndNoNewFileHalfWritten) {
    const std::map<std::string, std::string> old_files{{"a.dll", "old a"}, {"b.dll", "old b"}, {"c.dll", "old c"}};
    const std::map<std::string, std::string> new_files{
        {"a.dll", "new a"}, {"b.dll", "new b"}, {"c.dll", "new c"}, {"d.dll", "new d"}};
    const int renames = 2 * 3 + 1;
    for (int kill_after = 1; kill_after <= renames + 1; ++kill_after) {
        test::TempDir dir;
        for (const auto& [name, content] : old_files) write_file(dir / name, content);
        for (const auto& [name, content] : new_files) write_file(dir / (name + ".tmp"), content);

        const auto result = test::run_process({FENWIX_BINARY_DIR "/bin/commit_probe", dir.path().string()},
                                              {{"FENWIX_KILL_AFTER_RENAMES", std::to_string(kill_after)}});
        if (kill_after <= renames) {
            ASSERT_EQ(result.signal, SIGKILL) << "after rename " << kill_after;
        } else {
            ASSERT_TRUE(result.exited && result.exit_code == 0) << result.err;
        }
        for (const auto& [name, old_content] : old_files) {
            const bool kept = fs::exists(dir / name) && read_file(dir / name) == old_content;
            const bool backed_up = fs::exists(dir / (name + ".bak")) && read_file(dir / (name + ".bak")) == old_content;
            EXPECT_TRUE(kept || backed_up || kill_after > renames) << name << " lost after rename " << kill_after;
        }
        for (const auto& [name, new_content] : new_files) {
            if (fs::exists(dir / name)) {
                const std::string content = read_file(dir / name);
                EXPECT_TRUE(content == new_content || content == old_files.at(name)) << name << ": " << content;
            }
        }
    }
}

TEST(FilesLeftBehind, OneThatCannotBeRemovedIsAWarningAndTheOthersStillGo) {
    test::TempDir dir;
    test::LogCapture log;
    std::vector<std::string> lines;
    InstallReporter reporter{[&lines](ProgressReport r) { lines.push_back(std::get<std::string>(r.payload)); }};
    LocalManifest previous{"1.0", {}};
    for (const char* name : {"lib/held.dll", "lib/gone.dll", "old/deep/x.dll"}) {
        fs::create_directories((dir / name).parent_path());
        write_file(dir / name, name);
        previous.files[name] = test::FolderNetwork::sha256_of(name);
    }
    previous.files["already-deleted.dll"] = test::FolderNetwork::sha256_of("whatever");
    const fs::path held = dir / "lib/held.dll";

    injected::unlinks = {held.string()};
    const auto still_there = remove_files_left_behind(dir.path(), previous, {}, reporter);
    injected::unlinks.clear();

    // Only the file that stays comes back, with the digest its release recorded.
    EXPECT_EQ(still_there, (std::map<std::string, std::string>{{"lib/held.dll", previous.files.at("lib/held.dll")}}));

    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"lib/", "lib/held.dll=lib/held.dll"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("WARNING: could not remove " + held.string() + ", which this version no longer uses: "))
        << lines[0];
    EXPECT_TRUE(std::ranges::any_of(log.records(), [&](const test::CapturedRecord& r) {
        return r.level == log::Level::Warn && r.message == lines[0].substr(9);
    }));
}

// A process that can write the installation folder swaps the folder `sub`
// for a link to a folder outside, with a file of the same bytes, at the moment
// the listed file has been opened for its digest check.
TEST(FilesLeftBehind, AFolderSwappedForALinkWhileTheFileIsCheckedLeadsNothingOutside) {
    test::TempDir dir;
    const fs::path folder = dir / "Fenwix";
    const fs::path victim = dir / "victim";
    fs::create_directories(folder / "sub/deeper");
    fs::create_directories(victim / "deeper");
    write_file(folder / "sub/bait.dll", "bait");
    write_file(folder / "sub/deeper/more.dll", "more");
    write_file(victim / "bait.dll", "bait");
    write_file(victim / "deeper/more.dll", "more");
    LocalManifest previous{"1.0", {{"sub/bait.dll", test::FolderNetwork::sha256_of("bait")},
                                   {"sub/deeper/more.dll", test::FolderNetwork::sha256_of("more")}}};
    int swaps = 0;
    const RemovalHook swap = [&](const fs::path& file) {
        if (file == folder / "sub/bait.dll" && swaps++ == 0) {
            fs::rename(folder / "sub", folder / "sub.moved");
            fs::create_directory_symlink(victim, folder / "sub");
        }
    };
    InstallReporter reporter{[](ProgressReport) {}};
    const auto still_there = remove_files_left_behind(folder, previous, {}, reporter, swap);

    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(read_file(victim / "bait.dll"), "bait");
    EXPECT_EQ(read_file(victim / "deeper/more.dll"), "more");
    EXPECT_TRUE(fs::is_symlink(folder / "sub"));
    // What was checked is what went: the file the digest was read from.
    EXPECT_FALSE(fs::exists(folder / "sub.moved/bait.dll"));
    EXPECT_TRUE(still_there.empty());
}

// Another name of a file the new release just placed (here a hard link; on
// Windows also an 8.3 name, tested under Wine) is that file: it stays.
TEST(FilesLeftBehind, AnotherNameOfAFileJustPlacedStays) {
    test::TempDir dir;
    write_file(dir / "core.dll", "new core");
    fs::create_hard_link(dir / "core.dll", dir / "alias.dll");
    write_file(dir / "old.dll", "old");
    const LocalManifest previous{"1.0", {{"alias.dll", test::FolderNetwork::sha256_of("new core")},
                                         {"old.dll", test::FolderNetwork::sha256_of("old")}}};
    InstallReporter reporter{[](ProgressReport) {}};

    remove_files_left_behind(dir.path(), previous, {{"core.dll", test::FolderNetwork::sha256_of("new core"), "u"}},
                             reporter);

    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"alias.dll=new core", "core.dll=new core"}));
}

}  // namespace
}  // namespace fenwix

// Kills an update of an installed Fenwix on entering each call that changes a
// file (install_crash_probe counts them as steps), then looks at what is left
// and runs the update again. FENWIX_RELIABILITY_LONG=1 uses a larger release.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ranges>
#include <regex>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "manifest/local_manifest.h"
#include "support/file_text.h"
#include "support/folder_network.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using Files = std::map<std::string, std::string>;  // generic path below a root -> content

constexpr std::size_t CHUNK = 64 * 1024;  // what the network hands over at once

bool long_form() {
    const char* value = std::getenv("FENWIX_RELIABILITY_LONG");
    return value != nullptr && std::string_view(value) == "1";
}

// Bytes that differ from seed to seed all the way through, so a file cut at a
// chunk or pieced together from two versions never equals a whole one.
std::string body(std::string_view seed, std::size_t size) {
    std::uint64_t state = 1469598103934665603ULL;
    for (const char c : seed) {
        state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state & 0xff);
    }
    return bytes;
}

// A kill leaves the page cache as it was, so what the matrix looks at does not
// depend on the disk; in memory the program's fsyncs cost nothing, where on a
// busy disk they made the short form take most of a minute.
fs::path sandbox_base() {
    std::error_code ignored;
    return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct Release {
    std::string version;
    Files files;
};

// 1.0 as installed and 2.0 over it: changed files, an unchanged one, new files
// in an old and in a new subfolder, a dropped file, files of several chunks.
// The last file in commit order existed before, so a commit failing there has
// every kind of file to put back.
std::pair<Release, Release> releases() {
    Release old_release{"1.0.0",
                        {{"Fenwix.exe", "Fenwix 1.0\n"},
                         {"bin/core.dll", body("core 1.0", CHUNK + 1000)},
                         {"bin/legacy.dll", "dropped by 2.0\n"},
                         {"data/readme.txt", "Read me.\n"},
                         {"resources/strings.txt", "strings 1.0\n"}}};
    Release new_release{"2.0.0",
                        {{"Fenwix.exe", "Fenwix 2.0\n"},
                         {"bin/core.dll", body("core 2.0", 2 * CHUNK + 5000)},
                         {"bin/new.dll", "new in 2.0\n"},
                         {"data/readme.txt", "Read me.\n"},
                         {"plugins/pdf/viewer.dll", body("viewer 2.0", 3000)},
                         {"resources/strings.txt", "strings 2.0\n"}}};
    if (long_form()) {
        const char* folders[] = {"lib/gfx", "lib/gfx/shaders", "lib/audio", "lib/net/tls"};
        for (std::size_t i = 0; i < 24; ++i) {
            const std::string path = fmt::format("{}/module{:02}.dll", folders[i % 4], i);
            const std::size_t size = 3 * CHUNK + 1 + i * 997;
            if (i % 3 != 0) {
                old_release.files[path] = body(path + " 1.0", size - 5000);
            }
            new_release.files[path] = body(path + " 2.0", size);
        }
    }
    return {old_release, new_release};
}

void write_tree(const fs::path& root, const Files& files) {
    for (const auto& [path, content] : files) {
        fs::create_directories((root / path).parent_path());
        test::write_file(root / path, content);
    }
}

// A shortcut records its target's times, which differ from run to run; with
// them zeroed two shortcuts to the same file compare equal.
std::string comparable(const fs::path& path, std::string content) {
    constexpr std::size_t times_offset = 28;  // creation, access and write time, 8 bytes each
    if (path.extension() == ".lnk" && content.size() >= times_offset + 24) {
        std::fill_n(content.begin() + times_offset, 24, '\0');
    }
    return content;
}

Files snapshot(const fs::path& root) {
    Files files;
    if (fs::exists(root)) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                const std::string path = fs::relative(entry.path(), root).generic_string();
                files[path] = comparable(entry.path(), read_file(entry.path()));
            }
        }
    }
    return files;
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

// Where two trees differ, by path, without dumping contents.
std::string differences(const Files& expected, const Files& actual) {
    std::string text;
    for (const auto& [path, content] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end()) {
            text += fmt::format(" missing {};", path);
        } else if (found->second != content) {
            text += fmt::format(" {} differs ({} bytes, expected {});", path, found->second.size(), content.size());
        }
    }
    for (const auto& [path, content] : actual) {
        if (!expected.contains(path)) {
            text += fmt::format(" unexpected {} ({} bytes);", path, content.size());
        }
    }
    return text;
}

// The path relative to `base` when it lies inside it.
std::optional<std::string> below(const fs::path& path, const fs::path& base) {
    const fs::path relative = path.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    return relative.generic_string();
}

const std::regex& manifest_staging_name() {
    static const std::regex name(R"(\.fenwix_manifest\.json\.[0-9]+\.tmp)");
    return name;
}

// One call of the probe, as it printed it.
struct Step {
    std::string call;
    fs::path path;
    std::string detail;  // the target of a rename, the size of a write
};

struct ProbeRun {
    test::ProcessResult process;
    std::vector<Step> steps;
    std::optional<std::size_t> counted;  // the total it printed when it was not killed
};

ProbeRun parse_probe_output(test::ProcessResult process) {
    ProbeRun run{std::move(process), {}, {}};
    std::istringstream lines(run.process.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        if (fields.size() >= 4 && fields[0] == "step" && std::stoul(fields[1]) == run.steps.size() + 1) {
            run.steps.push_back({fields[2], fields[3], fields.size() > 4 ? fields[4] : ""});
        } else if (fields.size() == 2 && fields[0] == "steps") {
            run.counted = std::stoul(fields[1]);
        }
    }
    return run;
}

// How many steps the probe printed before `line`.
std::size_t steps_before(const std::string& out, std::string_view line) {
    const std::size_t at = out.find(fmt::format("\n{}\n", line));
    if (at == std::string::npos) {
        return 0;
    }
    std::size_t steps = 0;
    for (std::size_t start = 0; start < at; start = out.find('\n', start) + 1) {
        if (out.compare(start, 5, "step\t") == 0) {
            ++steps;
        }
    }
    return steps;
}

enum class Fault {
    None,
    FailedCommit,  // the last file's move into place fails: the commit rolls back
    WrongDigest,   // the last download does not match its digest: nothing is committed
};

struct Scenario {
    const char* name;
    Fault fault;
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class UpdateRun : public ::testing::Test {
protected:
    UpdateRun() {
        std::tie(old_, new_) = releases();
        write_tree(release_dir(old_), old_.files);
        write_tree(release_dir(new_), new_.files);
    }

    fs::path release_dir(const Release& release) const { return root_ / ("release-" + release.version); }

    // "rename Programs/Fenwix/a.tmp -> Programs/Fenwix/a", paths below the work folder.
    std::string describe(const Step& step) const {
        auto shown = [this](const fs::path& path) {
            return std::regex_replace(path.lexically_relative(work_).generic_string(), manifest_staging_name(),
                                      ".fenwix_manifest.json.<pid>.tmp");
        };
        if (step.call == "rename") {
            return fmt::format("rename {} -> {}", shown(step.path), shown(step.detail));
        }
        return fmt::format("{} {}{}", step.call, shown(step.path), step.detail.empty() ? "" : " (" + step.detail + ")");
    }

    bool inside_work_areas(const fs::path& path) const { return below(path, folder_) || below(path, home_); }

    // Runs the probe over the work folder with the fault the scenario asks for.
    ProbeRun run(const Release& release, Fault fault, std::map<std::string, std::string> control = {}) {
        control["HOME"] = home_.string();
        control["XDG_CONFIG_HOME"] = (home_ / ".config").string();
        control["XDG_DATA_HOME"] = (home_ / ".local/share").string();
        std::vector<std::string> argv{FENWIX_BINARY_DIR "/bin/install_crash_probe", release_dir(release).string(),
                                      release.version, folder_.string()};
        if (fault == Fault::WrongDigest) {
            argv.push_back(std::prev(release.files.end())->first);
        }
        if (fault == Fault::FailedCommit) {
            control["FENWIX_FAIL_AT_STEP"] = std::to_string(failing_step_);
        }
        std::vector<std::string> unset;
        for (const char* name : {"FENWIX_KILL_AT_STEP", "FENWIX_FAIL_AT_STEP", "FENWIX_PUBLISHED_DIR"}) {
            if (!control.contains(name)) {
                unset.emplace_back(name);
            }
        }
        return parse_probe_output(test::run_process(argv, control, unset));
    }

    void restore_old_installation() {
        fs::remove_all(work_);
        fs::copy(before_, work_, fs::copy_options::recursive);
    }

    // 1.0 installed by the program itself, then what time adds: a file of the
    // user's and a backup a crashed update once left behind.
    void install_old_version() {
        fs::create_directories(home_);
        const ProbeRun installed = run(old_, Fault::None);
        ASSERT_EQ(installed.process.exit_code, 0) << installed.process.out << installed.process.err;
        test::write_file(folder_ / "notes.txt", "the user's own notes\n");
        test::write_file(folder_ / "Fenwix.exe.bak", "Fenwix 0.9, left by an old crash\n");
        fs::copy(work_, before_, fs::copy_options::recursive);
        old_folder_ = snapshot(folder_);
        old_home_ = snapshot(home_);
    }

    // From here on the "old installation" is nothing at all: an empty home
    // and no folder.
    void forget_old_installation() {
        fs::remove_all(before_);
        fs::create_directories(before_ / "home");
        old_folder_.clear();
        old_home_.clear();
    }

    Files folder_after_update() const {
        Files after = old_folder_;
        // Backups are only of use until the new files are in place.
        std::erase_if(after, [](const auto& file) { return file.first.ends_with(".bak"); });
        // What the old release shipped and the new one does not goes too.
        std::erase_if(after, [this](const auto& file) {
            return old_.files.contains(file.first) && !new_.files.contains(file.first);
        });
        LocalManifest manifest{new_.version, {}};
        for (const auto& [path, content] : new_.files) {
            after[path] = content;
            manifest.files[path] = test::FolderNetwork::sha256_of(content);
        }
        after[std::string(layout::LOCAL_MANIFEST_NAME)] = local_manifest_text(manifest);
        return after;
    }

    // A run without a kill: it must end as `expected_exit` says, and what it
    // puts in place in the home becomes `published` (path -> contents).
    ProbeRun reference_run(Fault fault, int expected_exit, std::map<std::string, std::set<std::string>>& published) {
        restore_old_installation();
        const fs::path copies = root_ / "published";
        fs::remove_all(copies);
        fs::create_directories(copies);
        ProbeRun reference = run(new_, fault, {{"FENWIX_PUBLISHED_DIR", copies.string()}});
        EXPECT_TRUE(reference.process.exited && reference.process.exit_code == expected_exit)
            << reference.process.out << reference.process.err;
        EXPECT_EQ(reference.counted, reference.steps.size()) << reference.process.out;
        for (std::size_t index = 0; index < reference.steps.size(); ++index) {
            const Step& step = reference.steps[index];
            if (const auto in_home = below(step.detail, home_); step.call == "rename" && in_home) {
                published[*in_home].insert(comparable(step.detail, read_file(copies / std::to_string(index + 1))));
            }
        }
        return reference;
    }

    // What the kill left, against the two rules of the update: every old file
    // stays whole under its own name or its ".bak" name until the whole new
    // set is in place, and a final name holds a whole old or a whole new file.
    std::vector<std::string> folder_problems(const Files& now) const {
        std::vector<std::string> problems;
        const Files after = folder_after_update();
        const bool all_new_in_place = std::ranges::all_of(new_.files, [&now](const auto& file) {
            const auto found = now.find(file.first);
            return found != now.end() && found->second == file.second;
        });
        for (const auto& [path, content] : now) {
            const bool staging = path.ends_with(".tmp") && (new_.files.contains(path.substr(0, path.size() - 4)) ||
                                                            std::regex_match(path, manifest_staging_name()));
            if (staging) {
                continue;  // a download or a manifest not yet in place may be cut anywhere
            }
            std::set<std::string> allowed;
            if (path.ends_with(".bak")) {
                const std::string original = path.substr(0, path.size() - 4);
                for (const std::string& whole : {original, path}) {
                    if (old_folder_.contains(whole)) allowed.insert(old_folder_.at(whole));
                }
            } else {
                if (old_folder_.contains(path)) allowed.insert(old_folder_.at(path));
                if (after.contains(path)) allowed.insert(after.at(path));
            }
            if (!allowed.contains(content)) {
                problems.push_back(fmt::format("{} ({} bytes) is no whole old or new file", path, content.size()));
            }
        }
        for (const auto& [path, content] : old_folder_) {
            if (path.ends_with(".bak")) {
                continue;
            }
            auto holds = [&now](const std::string& name, const std::string& text) {
                const auto found = now.find(name);
                return found != now.end() && found->second == text;
            };
            // Once every new file is in place, a file only the old release
            // shipped may be gone.
            const bool replaced = all_new_in_place && (!after.contains(path) || holds(path, after.at(path)));
            if (!holds(path, content) && !holds(path + ".bak", content) && !replaced) {
                problems.push_back(fmt::format("old {} is lost", path));
            }
        }
        return problems;
    }

    std::vector<std::string> home_problems(const Files& now,
                                           const std::map<std::string, std::set<std::string>>& published) const {
        std::vector<std::string> problems;
        for (const auto& [path, content] : now) {
            if (path.ends_with(".staging")) {
                continue;
            }
            const auto old = old_home_.find(path);
            const auto put = published.find(path);
            const bool whole_old = old != old_home_.end() && old->second == content;
            if (!whole_old && !(put != published.end() && put->second.contains(content))) {
                problems.push_back(fmt::format("home {} ({} bytes) is no whole old or new file", path, content.size()));
            }
        }
        for (const auto& [path, content] : old_home_) {
            if (!now.contains(path)) {
                problems.push_back(fmt::format("home {} is lost", path));
            }
        }
        return problems;
    }

    // What a run's steps break of the order that makes an update durable: a
    // staging file is flushed before it is renamed into place, and a backup
    // is deleted only once every new file was flushed and put in place and
    // every folder that holds one was flushed after its last change.
    std::vector<std::string> durability_problems(const std::vector<Step>& steps) const {
        std::vector<std::string> problems;
        std::map<fs::path, std::size_t> flushed;      // path -> its latest fsync
        std::map<fs::path, std::size_t> changed;      // folder -> its latest rename in or out
        std::map<fs::path, std::size_t> placed;       // final path -> its rename into place
        std::set<fs::path> backups;
        for (std::size_t index = 0; index < steps.size(); ++index) {
            const Step& step = steps[index];
            const std::string where = fmt::format("step {}: {}", index + 1, describe(step));
            if (step.call == "fsync") {
                flushed[step.path] = index;
            } else if (step.call == "rename") {
                changed[step.path.parent_path()] = index;
                changed[fs::path(step.detail).parent_path()] = index;
                if (step.path.string() == step.detail + ".tmp") {
                    if (!flushed.contains(step.path)) {
                        problems.push_back(where + ", never flushed before");
                    }
                    placed[step.detail] = index;
                } else if (step.detail == step.path.string() + ".bak") {
                    backups.insert(step.detail);
                }
            } else if (step.call == "unlink" && backups.contains(step.path)) {
                for (const auto& [path, rename] : placed) {
                    const std::string file = path.lexically_relative(work_).generic_string();
                    if (!flushed.contains(path.string() + ".tmp")) {
                        problems.push_back(fmt::format("{}, before {} was flushed", where, file));
                    }
                    // Its folder, and the folders above it that staging may have made.
                    for (fs::path folder = path.parent_path(); below(folder, work_); folder = folder.parent_path()) {
                        const auto folder_flush = flushed.find(folder);
                        const auto last_change = changed.find(folder);
                        if (folder_flush == flushed.end() ||
                            (last_change != changed.end() && folder_flush->second < last_change->second)) {
                            problems.push_back(fmt::format("{}, before {} (above {}) was flushed", where,
                                                           folder.lexically_relative(work_).generic_string(), file));
                        }
                        if (folder == folder_) {
                            break;
                        }
                    }
                }
                if (placed.size() != new_.files.size()) {
                    problems.push_back(fmt::format("{}, with {} of {} new files in place", where, placed.size(),
                                                   new_.files.size()));
                }
            }
        }
        return problems;
    }

    test::TempDir root_{sandbox_base()};
    fs::path work_ = root_ / "work";
    fs::path home_ = work_ / "home";
    fs::path folder_ = work_ / "Programs/Fenwix";
    fs::path before_ = root_ / "before";
    Release old_;
    Release new_;
    Files old_folder_;
    Files old_home_;
    std::size_t failing_step_ = 0;
};

class CrashMatrix : public UpdateRun, public ::testing::WithParamInterface<Scenario> {};

TEST_F(UpdateRun, EveryNewFileIsFlushedBeforeItIsPublishedAndBeforeAnyBackupIsDeleted) {
    ASSERT_NO_FATAL_FAILURE(install_old_version());
    std::map<std::string, std::set<std::string>> published;
    const ProbeRun update = reference_run(Fault::None, 0, published);
    ASSERT_FALSE(testing::Test::HasFailure());
    const auto backup_deletions = std::ranges::count_if(update.steps, [](const Step& step) {
        return step.call == "unlink" && step.path.extension() == ".bak";
    });
    ASSERT_GT(backup_deletions, 1) << "an update that replaces files deletes their backups";
    std::string listed;
    for (const std::string& problem : durability_problems(update.steps)) {
        listed += "\n  " + problem;
    }
    EXPECT_EQ(listed, "");
}

TEST_F(UpdateRun, ABackupThatCannotBeDeletedIsReportedAndTheUpdateSucceeds) {
    ASSERT_NO_FATAL_FAILURE(install_old_version());
    std::map<std::string, std::set<std::string>> published;
    const ProbeRun update = reference_run(Fault::None, 0, published);
    ASSERT_FALSE(testing::Test::HasFailure());
    // The last one: the commit first clears the backup name before it uses it.
    const auto deletion = std::ranges::find_if(std::views::reverse(update.steps), [](const Step& step) {
        return step.call == "unlink" && step.path.filename() == "core.dll.bak";
    });
    ASSERT_NE(deletion.base(), update.steps.begin()) << update.process.out;
    const auto step = std::distance(update.steps.begin(), deletion.base());

    restore_old_installation();
    const ProbeRun failed = run(new_, Fault::None, {{"FENWIX_FAIL_AT_STEP", std::to_string(step)}});
    ASSERT_TRUE(failed.process.exited && failed.process.exit_code == 0) << failed.process.out << failed.process.err;
    const std::string warning = fmt::format("line\tWARNING: could not delete backup {}: {} (os error {})",
                                            (folder_ / "bin/core.dll.bak").string(), std::strerror(EIO), EIO);
    const std::string& out = failed.process.out;
    ASSERT_NE(out.find(warning + "\n"), std::string::npos) << out;
    EXPECT_LT(out.find("line\tInstalling files..."), out.find(warning));
    EXPECT_LT(out.find(warning), out.find("line\tWriting manifest..."));
    EXPECT_NE(out.find("line\tInstallation complete."), std::string::npos);

    Files expected = folder_after_update();
    expected["bin/core.dll.bak"] = old_folder_.at("bin/core.dll");
    EXPECT_EQ(differences(expected, snapshot(folder_)), "");
}

// The window closed on entering each step of an update and of a first
// installation. Before the commit the program ends at once and leaves what
// was there, without a staging file; once the commit has begun it ends only
// when the folder, the registry and the links hold the whole new installation:
// never an uninstall entry without its UninstallString, a protocol without
// its command or half of the shortcuts.
TEST_F(UpdateRun, AClosedWindowLeavesTheOldOrTheWholeNewInstallationAtAnyStep) {
    ASSERT_NO_FATAL_FAILURE(install_old_version());
    for (const bool first_install : {false, true}) {
        SCOPED_TRACE(first_install ? "a first installation" : "an update");
        if (first_install) {
            forget_old_installation();
        }
        std::map<std::string, std::set<std::string>> published;
        const ProbeRun reference = reference_run(Fault::None, 0, published);
        ASSERT_TRUE(reference.process.exited && reference.process.exit_code == 0);
        const Files home_after = snapshot(home_);
        ASSERT_NE(home_after, old_home_);
        // The steps made after this line are the commit's and the registration's.
        const std::size_t commit_from = steps_before(reference.process.out, "line\tInstalling files...") + 1;
        ASSERT_GT(commit_from, 1u);
        ASSERT_LT(commit_from, reference.steps.size());

        for (std::size_t close_at = 1; close_at <= reference.steps.size(); ++close_at) {
            const bool committing = close_at >= commit_from;
            const std::string where = fmt::format("closed on entering step {} of {} ({}): {}", close_at,
                                                  reference.steps.size(), committing ? "committing" : "downloading",
                                                  describe(reference.steps[close_at - 1]));
            restore_old_installation();
            const ProbeRun closed = run(new_, Fault::None, {{"FENWIX_CLOSE_AT_STEP", std::to_string(close_at)}});
            if (!closed.process.exited || closed.process.exit_code != 0 ||
                closed.process.out.find("\nclosed\n") == std::string::npos) {
                ADD_FAILURE() << where << ", but the probe ended otherwise\n" << closed.process.out << closed.process.err;
                continue;
            }
            const std::string folder_left =
                differences(committing ? folder_after_update() : old_folder_, snapshot(folder_));
            const std::string home_left = differences(committing ? home_after : old_home_, snapshot(home_));
            EXPECT_EQ(folder_left, "") << where;
            EXPECT_EQ(home_left, "") << where;

            const ProbeRun again = run(new_, Fault::None);
            EXPECT_TRUE(again.process.exited && again.process.exit_code == 0) << where << ", then the next run failed";
            EXPECT_EQ(differences(folder_after_update(), snapshot(folder_)), "") << where << ", after the next run";
            EXPECT_EQ(differences(home_after, snapshot(home_)), "") << where << ", after the next run";
        }
        std::cout << "[ close    ] " << (first_install ? "first installation" : "update") << ": closed at each of "
                  << reference.steps.size() << " steps\n";
    }
}

TEST_P(CrashMatrix, AKillAtAnyStepLosesNoOldFileAndTheNextRunRecovers) {
    const Scenario& scenario = GetParam();
    ASSERT_NO_FATAL_FAILURE(install_old_version());

    std::map<std::string, std::set<std::string>> published_by_update;
    const ProbeRun update = reference_run(Fault::None, 0, published_by_update);
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_EQ(differences(folder_after_update(), snapshot(folder_)), "");
    const Files home_after_update = snapshot(home_);

    std::vector<Step> steps = update.steps;
    std::map<std::string, std::set<std::string>> published = published_by_update;
    if (scenario.fault != Fault::None) {
        if (scenario.fault == Fault::FailedCommit) {
            const auto last_move = std::ranges::find_if(std::views::reverse(update.steps), [](const Step& step) {
                return step.call == "rename" && step.path.string() == step.detail + ".tmp";
            });
            ASSERT_NE(last_move.base(), update.steps.begin());
            failing_step_ = static_cast<std::size_t>(std::distance(update.steps.begin(), last_move.base()));
        }
        published.clear();
        const ProbeRun failed = reference_run(scenario.fault, 1, published);
        ASSERT_FALSE(testing::Test::HasFailure());
        Files expected = old_folder_;
        if (scenario.fault == Fault::FailedCommit) {
            // The stale backup made way for the real one, which went back into place.
            std::erase_if(expected, [](const auto& file) { return file.first.ends_with(".bak"); });
        }
        ASSERT_EQ(differences(expected, snapshot(folder_)), "") << failed.process.out;
        ASSERT_EQ(differences(old_home_, snapshot(home_)), "");
        steps = failed.steps;
    }

    for (std::size_t kill_at = 1; kill_at <= steps.size(); ++kill_at) {
        const std::string where =
            fmt::format("killed on entering step {} of {}: {}", kill_at, steps.size(), describe(steps[kill_at - 1]));
        restore_old_installation();
        const ProbeRun killed = run(new_, scenario.fault, {{"FENWIX_KILL_AT_STEP", std::to_string(kill_at)}});
        if (killed.process.signal != SIGKILL || killed.steps.size() != kill_at) {
            ADD_FAILURE() << where << ", but the probe ended otherwise (signal " << killed.process.signal << ", exit "
                          << killed.process.exit_code << ", " << killed.steps.size() << " steps)\n"
                          << killed.process.err;
            continue;
        }
        std::vector<std::string> problems;
        if (const std::string made = describe(killed.steps.back()); made != describe(steps[kill_at - 1])) {
            problems.push_back("this run's step was " + made);
        }
        for (const Step& step : killed.steps) {
            if (!inside_work_areas(step.path) || (step.call == "rename" && !inside_work_areas(step.detail))) {
                problems.push_back("outside the install folder and the home: " + describe(step));
            }
        }
        if (names_in(work_) != std::vector<std::string>{"Programs", "home"} ||
            names_in(work_ / "Programs") != std::vector<std::string>{"Fenwix"}) {
            problems.push_back("something appeared next to the install folder or the home");
        }
        std::ranges::move(folder_problems(snapshot(folder_)), std::back_inserter(problems));
        std::ranges::move(home_problems(snapshot(home_), published), std::back_inserter(problems));

        const ProbeRun again = run(new_, Fault::None);
        if (!again.process.exited || again.process.exit_code != 0) {
            problems.push_back("the next run failed: " + again.process.out + again.process.err);
        }
        // Two leftovers of a kill stay, by design, and lose nothing. A local
        // manifest staging file carries its writer's process id, so a later
        // run neither uses nor removes it. A kill between a commit's two
        // renames leaves the old file only under its ".bak" name; the next
        // commit finds no file to back up there and leaves that old version
        // where it is, rather than guess whether a ".bak" is the user's own.
        Files folder_now = snapshot(folder_);
        std::erase_if(folder_now, [this](const auto& file) {
            const std::string& name = file.first;
            if (std::regex_match(name, manifest_staging_name())) {
                return true;
            }
            const std::string original = name.ends_with(".bak") ? name.substr(0, name.size() - 4) : "";
            return !original.empty() && old_folder_.contains(original) && old_folder_.at(original) == file.second;
        });
        if (const std::string left = differences(folder_after_update(), folder_now); !left.empty()) {
            problems.push_back("after the next run, in the install folder:" + left);
        }
        if (const std::string left = differences(home_after_update, snapshot(home_)); !left.empty()) {
            problems.push_back("after the next run, in the home:" + left);
        }
        std::string listed;
        for (const std::string& problem : problems) {
            listed += "\n  " + problem;
        }
        EXPECT_TRUE(problems.empty()) << where << listed;
    }
    std::cout << "[ matrix   ] " << scenario.name << ": killed at each of " << steps.size() << " steps\n";
    RecordProperty("steps", static_cast<int>(steps.size()));

    EXPECT_EQ(differences(old_.files, snapshot(release_dir(old_))), "");
    EXPECT_EQ(differences(new_.files, snapshot(release_dir(new_))), "");
}

INSTANTIATE_TEST_SUITE_P(Update, CrashMatrix,
                         ::testing::Values(Scenario{"Succeeds", Fault::None},
                                           Scenario{"CommitFailsOnTheLastFile", Fault::FailedCommit},
                                           Scenario{"LastDownloadHasAWrongDigest", Fault::WrongDigest}),
                         [](const auto& scenario) { return std::string(scenario.param.name); });

}  // namespace
}  // namespace fenwix

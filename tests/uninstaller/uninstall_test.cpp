/*
 * Checks what the uninstaller removes, what it keeps and which exit code and message it gives. One
 * fixture builds a complete installation in a test home, with files, manifest, registry keys,
 * links and release sequence, and hands run_uninstall services that record questions and messages
 * for later checks. Derived fixtures put the built program into that installation and run it
 * through a shell, or leave the home empty so that the real install pipeline can fill it. Files,
 * links and the registry file are real in all of them, so each run changes state, and tests that
 * run twice install again in between.
 */
#include "uninstaller/uninstall.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "installer/install_pipeline.h"
#include "installer/release_sequence.h"
#include "installer/running_instance.h"
#include "installer/single_run.h"
#include "installer/uninstall_entry.h"
#include "integration/shortcuts.h"
#include "integration/url_protocol.h"
#include "manifest/local_manifest.h"
#include "platform/instance_guard.h"
#include "platform/self_removal.h"
#include "support/file_text.h"
#include "support/folder_network.h"
#include "support/host_home.h"
#include "support/reg_file_reader.h"
#include "support/subprocess.h"

namespace fenwix::uninstaller {
namespace {

namespace fs = std::filesystem;

// Two entries lie in nested folders, engine/gpu and resources/locales, so a full removal must also
// clear folders that are empty only once their subfolders are gone.
const char* const RELEASE_FILES[] = {"Fenwix.exe", "FenwixUninstaller.exe", "engine/core.dll",
                                     "engine/gpu/shader.bin", "resources/locales/de.txt", "resources/readme.txt"};

// Creates missing parent folders first, so tests can name a deep path directly. Parents that exist
// already are no error.
void put(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    test::write_file(file, text);
}

// Everything below `root`, relative, folders with a trailing slash.
std::set<std::string> tree(const fs::path& root) {
    // A missing root and an empty one both give an empty set, so tests that need the folder itself
    // gone ask fs::exists instead.
    std::set<std::string> names;
    if (!fs::exists(root)) {
        return names;
    }
    // The iterator lists a link to a folder but does not enter it, while is_directory() follows
    // the link. A linked folder therefore shows up as one name with a slash, without the files
    // behind it.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        names.insert(entry.path().lexically_relative(root).generic_string() + (entry.is_directory() ? "/" : ""));
    }
    return names;
}

// An installation as the installer leaves it: the files with their local
// manifest, the uninstall entry, the protocol, both links and the sequence of
// the signed release.
class Uninstall : public ::testing::Test {
protected:
    void SetUp() override { install(folder); }

    // Separate from SetUp so that a test can restore everything after a run has removed it. A
    // failed ASSERT here returns from install() only: from SetUp that skips the test body, but a
    // test calling it directly goes on.
    void install(const fs::path& into) {
        LocalManifest manifest{"1.2.3", {}};
        for (const char* file : RELEASE_FILES) {
            put(into / file, std::string("content of ") + file);
            // The same value for every file, whatever its content. The tests still expect these
            // files to be removed, so a value that does not fit the content must not stop the
            // removal.
            manifest.files[file] = std::string(64, 'a');
        }
        ASSERT_TRUE(save_local_manifest(manifest, into));
        ASSERT_TRUE(write_uninstall_entry(uninstall_entry_values(into.string(), "1.2.3", 1000)));
        ASSERT_TRUE(integration::register_url_protocol(into / "Fenwix.exe"));
        ASSERT_TRUE(integration::create_desktop_shortcut(into / "Fenwix.exe"));
        ASSERT_TRUE(integration::add_start_menu_entry(into / "Fenwix.exe"));
        // The path in start_menu_link() is spelled out by hand. Were it wrong, the later checks
        // that the link is gone would pass without proving anything, so it has to exist here
        // first.
        ASSERT_TRUE(fs::exists(start_menu_link()));
        // Read back after a complete uninstall, which must leave the 7 in place.
        ASSERT_TRUE(record_release_sequence(7));
    }

    fs::path desktop_link() const { return home / "Desktop/Fenwix.lnk"; }
    fs::path start_menu_link() const { return home / ".config/Microsoft/Windows/Start Menu/Programs/Fenwix.lnk"; }
    fs::path program() const { return folder / "FenwixUninstaller.exe"; }

    // Reads the file anew on each call, so a check after a run sees what that run wrote.
    test::RegFile registry() const { return test::read_reg_file(home.registry_file()); }
    bool has_key(const std::string& key) const {
        return registry().section("HKEY_CURRENT_USER\\" + key) != nullptr;
    }
    bool has_uninstall_key() const { return has_key(std::string(layout::UNINSTALL_KEY)); }
    bool has_protocol_key() const { return has_key("Software\\Classes\\fenwix-launcher"); }

    // Replaces the dialogs and the running check but keeps the real removal of the own program, so
    // FenwixUninstaller.exe really has to disappear. The lambdas hold `this`: `answer` is read
    // when the question is asked, and the records end up in the fixture, which must outlive the
    // returned object.
    Services services() {
        Services s;
        s.is_app_running = [] { return false; };
        s.confirm = [this](std::string_view question) {
            questions.emplace_back(question);
            return answer;
        };
        s.tell_done = [this](std::string_view text) { done.emplace_back(text); };
        s.tell_failure = [this](std::string_view text) { failures.emplace_back(text); };
        s.remove_own_program = &platform::remove_own_program;
        // Only a name for the in-process tests: the failure message has to quote this path as the
        // place of the details.
        s.log_path = [] { return std::optional<fs::path>("/tmp/FenwixUninstaller.log"); };
        return s;
    }

    // Proves that a refused or cancelled run changed nothing that can be seen by existence. It
    // does not compare file contents or registry values.
    void expect_everything_installed() {
        for (const char* file : RELEASE_FILES) {
            EXPECT_TRUE(fs::exists(folder / file)) << file;
        }
        EXPECT_TRUE(fs::exists(folder / layout::LOCAL_MANIFEST_NAME));
        EXPECT_TRUE(has_uninstall_key());
        EXPECT_TRUE(has_protocol_key());
        EXPECT_TRUE(fs::exists(desktop_link()));
        EXPECT_TRUE(fs::exists(start_menu_link()));
    }

    // Must stay declared before `folder`, whose initializer uses it: members are initialized in
    // the order of their declaration.
    test::HostHome home;
    fs::path folder = home / ".local/share/Fenwix";
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<std::string> done;
    std::vector<std::string> failures;
};

TEST_F(Uninstall, RemovesEverythingOfOursAndKeepsTheUsersOwnFilesAndFolders) {
    put(folder / "resources/locales/mine.txt", "the user's own");
    fs::create_directories(folder / "saves");
    put(home / ".config/fenwix-other/keep.txt", "not ours");

    EXPECT_EQ(run_uninstall(program(), {}, services()), EXIT_DONE);

    // The user's mine.txt keeps both folders above it alive, and `saves/` stays although it is
    // empty, because no removed file ever lay in it. `engine/` and `engine/gpu/` held only listed
    // files and are gone, as is the manifest itself.
    EXPECT_EQ(tree(folder), (std::set<std::string>{"resources/", "resources/locales/", "resources/locales/mine.txt",
                                                   "saves/"}));
    EXPECT_FALSE(has_uninstall_key());
    EXPECT_FALSE(has_protocol_key());
    EXPECT_FALSE(fs::exists(desktop_link()));
    EXPECT_FALSE(fs::exists(start_menu_link()));
    EXPECT_TRUE(fs::exists(home / ".config/fenwix-other/keep.txt"));
    // Kept, so that a later installation still refuses an older signed release.
    EXPECT_EQ(installed_release_sequence().value(), std::optional<std::uint64_t>(7));
    // An ASSERT, since the next line reads the first element and must not run on an empty vector.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(folder.string()), std::string::npos) << questions[0];
    EXPECT_EQ(done, std::vector<std::string>{"Fenwix was removed from your computer."});
    EXPECT_TRUE(failures.empty());
}

TEST_F(Uninstall, AnInstallationWithNothingElseInItLeavesNoFolder) {
    EXPECT_EQ(run_uninstall(program(), {}, services()), EXIT_DONE);
    EXPECT_FALSE(fs::exists(folder));
    // Clearing empty folders has to stop at the installation folder, even if its parent may hold
    // nothing else.
    EXPECT_TRUE(fs::exists(folder.parent_path()));
}

TEST_F(Uninstall, NoAndARunningFenwixRemoveNothing) {
    answer = false;
    EXPECT_EQ(run_uninstall(program(), {}, services()), EXIT_CANCELLED);
    expect_everything_installed();
    EXPECT_TRUE(done.empty() && failures.empty());

    // The installer's own check, against a real process named Fenwix.exe.
    answer = true;
    test::TempDir elsewhere;
    const fs::path fake = elsewhere / "Fenwix.exe";
    // A copy of sleep under another file name gives a harmless process that the process list shows
    // as Fenwix.exe.
    fs::copy_file("/bin/sleep", fake);
    std::string program_text = fake.string();
    std::string seconds = "30";
    char* argv[] = {program_text.data(), seconds.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, fake.c_str(), nullptr, nullptr, argv, environ), 0);
    // The child may not show under its new name as soon as posix_spawn returns, so this polls up
    // to 50 times with 20 ms between, about 1 s. A check that fails counts as "not yet" through
    // value_or(false).
    for (int i = 0; i < 50 && !is_app_running_now().value_or(false); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!is_app_running_now()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the process list did not show " << fake << " within 1 s";
    }
    Services real = services();
    // Only the running check is the program's own; the question is still answered with yes, so the
    // refusal can come from nothing but the process.
    real.is_app_running = default_services().is_app_running;
    // The code is stored so that the child is killed and reaped before the results are checked.
    const int code = run_uninstall(program(), {}, real);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    EXPECT_EQ(code, EXIT_APP_RUNNING);
    EXPECT_EQ(failures, std::vector<std::string>{std::string(APP_RUNNING_MESSAGE)});
    expect_everything_installed();
}

TEST_F(Uninstall, TheProtocolAndLinksOfAnotherInstallationStay) {
    // Another installation registered the protocol and the desktop link
    // later; the Start Menu link is still ours.
    const fs::path other = home / "Apps/Fenwix";
    put(other / "Fenwix.exe", "another installation");
    ASSERT_TRUE(integration::register_url_protocol(other / "Fenwix.exe"));
    // Both installations use the same link path and the same protocol key, so these calls
    // overwrite ours. Removal must therefore look at where a link or command points and not just
    // at whether it exists.
    ASSERT_TRUE(integration::create_desktop_shortcut(other / "Fenwix.exe"));
    // A link the user pointed at something else entirely.
    put(home / "notes.txt", "x");
    const std::string start_menu_before = test::read_file(start_menu_link());

    EXPECT_EQ(run_uninstall(program(), {}, services()), EXIT_DONE);

    EXPECT_FALSE(has_uninstall_key());
    // Kept in a named variable because `command` is used over several statements and must not
    // outlive the registry data it was looked up in.
    const test::RegFile after = registry();
    const auto* command = after.section("HKEY_CURRENT_USER\\Software\\Classes\\fenwix-launcher\\shell\\open\\command");
    ASSERT_NE(command, nullptr);
    // The command must still be the other program, quoted, followed by the quoted %1, exactly as
    // it was registered.
    EXPECT_EQ(std::get<std::string>(*command->value("")),
              fmt::format("\"{}\" \"%1\"", (other / "Fenwix.exe").string()));
    EXPECT_TRUE(fs::exists(desktop_link()));
    EXPECT_FALSE(fs::exists(start_menu_link()));
    EXPECT_FALSE(start_menu_before.empty());
    EXPECT_EQ(tree(other), std::set<std::string>{"Fenwix.exe"});
}

TEST_F(Uninstall, AMissingOrDamagedManifestLeavesTheFolderAndRemovesOurRegistration) {
    const std::string damaged[] = {
        "",                                         // the file is missing
        "{\"version\": \"1.2.3\", \"files\": {",    // cut short
        "{\"version\": \"1.2.3\", \"files\": [\"Fenwix.exe\"]}",
        "{\"files\": {}}",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        if (text.empty()) {
            fs::remove(folder / layout::LOCAL_MANIFEST_NAME);
        } else {
            put(folder / layout::LOCAL_MANIFEST_NAME, text);
        }
        // Taken after the manifest was damaged or deleted, so the comparison covers only what the
        // run itself does. It compares names, not contents.
        const auto before = tree(folder);
        // The records add up over the rounds, and each round expects exactly one failure. `done`
        // is left alone on purpose of the last check, which covers all rounds at once.
        failures.clear();
        EXPECT_EQ(run_uninstall(program(), {}, services()), EXIT_INCOMPLETE);
        EXPECT_EQ(tree(folder), before);
        EXPECT_FALSE(has_uninstall_key());
        EXPECT_FALSE(has_protocol_key());
        EXPECT_FALSE(fs::exists(desktop_link()));
        EXPECT_FALSE(fs::exists(start_menu_link()));
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find("were left as they are"), std::string::npos) << failures[0];
        EXPECT_NE(failures[0].find("The details are in /tmp/FenwixUninstaller.log."), std::string::npos)
            << failures[0];
        // The run took away the registration and links, so the next round needs a complete
        // installation with a good manifest before it damages it again.
        install(folder);
    }
    EXPECT_TRUE(done.empty());
}

TEST_F(Uninstall, ARefusedEntryIsSkippedAndReportedAndNothingOutsideIsTouched) {
    put(home / ".local/share/outside.txt", "not in the folder");
    LocalManifest manifest{"1.2.3", {}};
    for (const char* file : RELEASE_FILES) {
        manifest.files[file] = std::string(64, 'a');
    }
    // Both spellings lead to the same real file: from .local/share/Fenwix, `../outside.txt` is
    // .local/share/outside.txt, and `engine/../../outside.txt` goes one level down and two up to
    // reach it too. The `shared` link below is a third way there, without any `..` in the entry.
    manifest.files["../outside.txt"] = std::string(64, 'b');
    manifest.files["engine/../../outside.txt"] = std::string(64, 'b');
    manifest.files["engine/missing.dll"] = std::string(64, 'c');  // already gone: no problem
    // A folder the user linked elsewhere does not lead the removal out.
    fs::create_directory_symlink(home / ".local/share", folder / "shared");
    manifest.files["shared/outside.txt"] = std::string(64, 'd');
    ASSERT_TRUE(save_local_manifest(manifest, folder));

    // Refused entries do not stop the run: the remaining files are still removed, but the result
    // is incomplete instead of done.
    EXPECT_EQ(run_uninstall(program(), {}, services()), EXIT_INCOMPLETE);

    EXPECT_TRUE(fs::exists(home / ".local/share/outside.txt"));
    EXPECT_EQ(tree(folder), std::set<std::string>{"shared/"});  // the user's link, not ours
    // All refused entries are gathered in a single message, so the searches below all look into
    // the same text.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("skipped manifest entry `shared/outside.txt`: " + (folder / "shared").string() +
                              " is a symbolic link or junction, which could lead it out of the installation folder"),
              std::string::npos)
        << failures[0];
    EXPECT_NE(failures[0].find("skipped manifest entry `../outside.txt`"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("skipped manifest entry `engine/../../outside.txt`"), std::string::npos);
    // A listed file that does not exist counts as removed and must not be mentioned.
    EXPECT_EQ(failures[0].find("missing.dll"), std::string::npos) << failures[0];
}

// A process that can write the installation folder swaps `engine` for a link
// to a folder outside at the moment a file in it is opened for removal.
TEST_F(Uninstall, AFolderSwappedForALinkDuringTheRemovalLeadsNothingOutside) {
    const fs::path victim = home / "victim";
    put(victim / "core.dll", "the user's own");
    put(victim / "gpu/shader.bin", "the user's own too");
    int swaps = 0;
    Services watched = services();
    watched.file_opened = [&](const fs::path& file) {
        // The counter rises only when the path matches, and the swap happens at the first match
        // alone. The later check for 1 thus also proves that the hook was called for this file,
        // without which the test would show nothing.
        if (file == folder / "engine/core.dll" && swaps++ == 0) {
            fs::rename(folder / "engine", folder / "engine.moved");
            fs::create_directory_symlink(victim, folder / "engine");
        }
    };

    EXPECT_EQ(run_uninstall(program(), {}, watched), EXIT_INCOMPLETE);

    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(test::read_file(victim / "core.dll"), "the user's own");
    EXPECT_EQ(test::read_file(victim / "gpu/shader.bin"), "the user's own too");
    EXPECT_TRUE(fs::is_symlink(folder / "engine"));
    // The opened file was carried along by the rename, and it is the one that must be gone.
    // Removing by path instead would have hit victim/core.dll, which the same path names after the
    // swap.
    EXPECT_FALSE(fs::exists(folder / "engine.moved/core.dll"));
    ASSERT_EQ(failures.size(), 1u);
    // This entry comes after the swap, so its parent is already the link and the entry must be
    // refused before anything behind it is opened.
    EXPECT_NE(failures[0].find("skipped manifest entry `engine/gpu/shader.bin`: " + (folder / "engine").string() +
                              " is a symbolic link or junction"),
              std::string::npos)
        << failures[0];
}

TEST_F(Uninstall, SilentModeAsksAndTellsNothing) {
    Options silent;
    silent.silent = true;
    EXPECT_EQ(run_uninstall(program(), silent, services()), EXIT_DONE);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(questions.empty() && done.empty() && failures.empty());

    install(folder);
    Services running = services();
    // Silent mode drops the message but not the check: the exit code is then the only sign of the
    // refusal.
    running.is_app_running = [] { return true; };
    EXPECT_EQ(run_uninstall(program(), silent, running), EXIT_APP_RUNNING);
    expect_everything_installed();
    EXPECT_TRUE(questions.empty() && done.empty() && failures.empty());
}

TEST(UninstallArguments, OnlySlashSInEitherCaseMeansSilent) {
    const std::string_view upper[] = {"/S"};
    const std::string_view lower[] = {"/s"};
    // Near misses: the whole argument has to match, so neither another prefix, a longer word nor
    // the bare letter turns the questions off.
    const std::string_view other[] = {"-S", "/SILENT", "S"};
    EXPECT_TRUE(parse_arguments(upper).silent);
    EXPECT_TRUE(parse_arguments(lower).silent);
    EXPECT_FALSE(parse_arguments(other).silent);
    EXPECT_FALSE(parse_arguments({}).silent);
}

TEST(UninstallCommand, TheProgramOfACommandLineIsItsFirstArgument) {
    // Quotes keep a path with spaces together and are stripped; without quotes, leading blanks are
    // skipped and the next blank ends the path.
    EXPECT_EQ(command_program("\"C:\\Apps\\My Fenwix\\Fenwix.exe\" \"%1\""), "C:\\Apps\\My Fenwix\\Fenwix.exe");
    EXPECT_EQ(command_program("  /opt/Fenwix/Fenwix.exe %1"), "/opt/Fenwix/Fenwix.exe");
    EXPECT_EQ(command_program(""), "");
    // Paths are compared in normalized form, so `/./`, a doubled slash and a trailing slash on the
    // folder make no difference. Fenwix2 shows that a folder whose name merely begins the same
    // does not match.
    EXPECT_TRUE(names_installed_program("/opt/Fenwix/./Fenwix.exe", "/opt/Fenwix"));
    EXPECT_TRUE(names_installed_program("/opt/Fenwix//Fenwix.exe", "/opt/Fenwix/"));
    EXPECT_FALSE(names_installed_program("/opt/Fenwix2/Fenwix.exe", "/opt/Fenwix"));
    EXPECT_FALSE(names_installed_program("/opt/Fenwix/fenwix.exe", "/opt/Fenwix"));  // the host compares case
    EXPECT_FALSE(names_installed_program("", "/opt/Fenwix"));
}

// The real program, started as Windows starts it and answered on standard
// input, with its log in the temporary folder.
class UninstallProgram : public Uninstall {
protected:
    void SetUp() override {
        // Has to come first: install() writes placeholder text to the program's path, which
        // put_program() then replaces. Every later install() needs put_program() after it for the
        // same reason.
        Uninstall::SetUp();
        put_program();
    }

    // The installed FenwixUninstaller.exe is this build's program.
    void put_program() {
        // Without overwrite_existing the copy would fail, as the placeholder is already there.
        fs::copy_file(FENWIX_BINARY_DIR "/bin/FenwixUninstaller", program(), fs::copy_options::overwrite_existing);
        fs::permissions(program(), fs::perms::owner_exec, fs::perm_options::add);
    }

    // Builds for example `printf 'y\n' | "$0" "$1"`. The shell takes the program's path as $0 and
    // the arguments from $1 on, so these need no quoting. The answer stands in single quotes as
    // printf's format, so it must hold neither a quote nor a percent sign. The exit code is that
    // of the last command in the pipe, the uninstaller.
    test::ProcessResult run(const std::string& answer_line, const std::vector<std::string>& arguments = {}) {
        std::string command = "printf '" + answer_line + "' | \"$0\"";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            command += " \"$" + std::to_string(i + 1) + "\"";
        }
        std::vector<std::string> argv{"/bin/sh", "-c", command, program().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return test::run_process(argv, {{"TMPDIR", temp.path().string()}});
    }

    // TMPDIR points the program at `temp`, so the log lands there and not in the machine's own
    // temporary folder.
    fs::path log() const { return temp / "FenwixUninstaller.log"; }

    test::TempDir temp;
};

TEST_F(UninstallProgram, AnsweredYesItRemovesTheInstallationAndItselfAndLeavesNoLog) {
    const auto result = run("y\\n");
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, EXIT_DONE) << result.err;
    EXPECT_NE(result.err.find("Fenwix Uninstall: Do you want to remove Fenwix"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Fenwix Uninstall: Fenwix was removed from your computer."), std::string::npos)
        << result.err;
    // Includes the program itself, which was running from this folder.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(has_uninstall_key());
    EXPECT_FALSE(fs::exists(log()));
}

TEST_F(UninstallProgram, AnythingButYesIsNo) {
    // The empty string ends the input without any answer, and `yep` shows that beginning with y is
    // not enough.
    for (const char* line : {"n\\n", "", "yep\\n"}) {
        const auto result = run(line);
        EXPECT_EQ(result.exit_code, EXIT_CANCELLED) << line;
        expect_everything_installed();
    }
}

TEST_F(UninstallProgram, SilentExitCodesAndTheKeptLog) {
    // Cut-off JSON forces an incomplete run, the case in which the log has to stay because silent
    // mode prints nothing.
    put(folder / layout::LOCAL_MANIFEST_NAME, "{");
    auto result = run("", {"/S"});
    EXPECT_EQ(result.exit_code, EXIT_INCOMPLETE);
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_TRUE(fs::exists(program()));
    const std::string text = test::read_file(log());
    EXPECT_NE(text.find("ERROR FenwixUninstaller] the list of installed files is missing or damaged"),
              std::string::npos)
        << text;

    install(folder);
    put_program();
    result = run("", {"/S"});
    EXPECT_EQ(result.exit_code, EXIT_DONE) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_FALSE(fs::exists(folder));
    // The first run left a log under this name, so the successful run must also clear away an
    // older one.
    EXPECT_FALSE(fs::exists(log()));
}

// The temporary folder is shared with other users: a link planted at the
// log's name must not lead the log into a file of the user's.
// Started while Fenwix Setup (or another uninstaller) runs for the same
// user, it touches nothing, not even a log of its own.
TEST_F(UninstallProgram, WhileASetupProgramRunsItTouchesNothing) {
    struct Case {
        platform::GuardedProgram running;
        std::string_view said;
    };
    for (const Case c : {Case{platform::GuardedProgram::Installer, SETUP_RUNNING_FOR_UNINSTALLER},
                         Case{platform::GuardedProgram::Uninstaller, UNINSTALLER_ALREADY_RUNNING}}) {
        // Held by the test process for one round only, so the next round and the final run meet no
        // leftover guard.
        auto running = platform::take_instance_guard(c.running);
        ASSERT_TRUE(running.has_value() && running->held());
        auto result = run("y\\n");
        EXPECT_EQ(result.exit_code, EXIT_OTHER_SETUP_RUNNING) << result.err;
        // Compared as a whole, not searched: the refusal must be the only output, which also shows
        // that no question was asked, although a yes was waiting.
        EXPECT_EQ(result.err, "Fenwix Uninstall: " + std::string(c.said) + "\n");
        result = run("", {"/S"});
        EXPECT_EQ(result.exit_code, EXIT_OTHER_SETUP_RUNNING) << result.err;
        EXPECT_EQ(result.err, "");
        expect_everything_installed();
        EXPECT_TRUE(fs::exists(program()));
        EXPECT_FALSE(fs::exists(log()));
    }
    // Once the other one has ended, it runs.
    EXPECT_EQ(run("y\\n").exit_code, EXIT_DONE);
}

TEST_F(UninstallProgram, ALinkPlantedAtTheLogsNameIsNotFollowed) {
    const fs::path victim = temp / "victim.txt";
    test::write_file(victim, "the user's own file");
    fs::create_symlink(victim, log());
    put(folder / layout::LOCAL_MANIFEST_NAME, "{");  // an incomplete run, so the log is kept
    const auto result = run("", {"/S"});
    EXPECT_EQ(result.exit_code, EXIT_INCOMPLETE);
    EXPECT_EQ(test::read_file(victim), "the user's own file");
    // The link must have been replaced by a file of the program's own: the target is unchanged,
    // yet the log's text can be read under the log's name.
    EXPECT_FALSE(fs::is_symlink(log()));
    EXPECT_NE(test::read_file(log()).find("the list of installed files is missing or damaged"), std::string::npos);
}

// Installed and updated by the real pipeline, the update without the second
// library, then uninstalled.
class UpdateThenUninstall : public Uninstall {
protected:
    // Leaves out the prepared installation, since here the pipeline has to create everything. The
    // home, the folder and the recording services still come from the base class.
    void SetUp() override {}
};

TEST_F(UpdateThenUninstall, LeavesNothingBehindButAFileTheUserChanged) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "the second library changed by the user" : "nothing changed");
        test::FolderNetwork network;
        InstallServices install_services = default_install_services(network);
        install_services.is_app_running = [] { return false; };
        InstallReporter reporter{[](ProgressReport) {}};
        const auto install = [&] {
            return run_install(InstallRequest{folder.string(), true, true}, reporter, install_services);
        };
        network.add("Fenwix.exe", "program 1");
        network.add("FenwixUninstaller.exe", "uninstaller 1");
        network.add("lib/first.dll", "first 1");
        network.add("lib/second.dll", "second 1");
        ASSERT_TRUE(install());
        if (edited) {
            // Changed between installation and update, so the update meets a file that differs
            // from what was installed.
            test::write_file(folder / "lib/second.dll", "changed by the user");
        }
        // A fresh plan drops the first release's files, and lib/second.dll is not added again.
        // Left untouched, it must be gone in the end; edited, it must survive both the update and
        // the uninstall.
        network.plan = InstallPlan{"2.0.0", "h", {}, {}};
        network.add("Fenwix.exe", "program 2");
        network.add("FenwixUninstaller.exe", "uninstaller 2");
        network.add("lib/first.dll", "first 2");
        ASSERT_TRUE(install());

        // The kept file does not make the run incomplete: leaving a user's file behind is a normal
        // result.
        EXPECT_EQ(run_uninstall(program(), Options{.silent = true}, services()), EXIT_DONE);
        if (edited) {
            EXPECT_EQ(tree(folder), (std::set<std::string>{"lib/", "lib/second.dll"}));
            EXPECT_EQ(test::read_file(folder / "lib/second.dll"), "changed by the user");
        } else {
            EXPECT_FALSE(fs::exists(folder));
        }
        // Clears the edited file so that no round starts with leftovers; if the folder is already
        // gone, this does nothing.
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace fenwix::uninstaller

/*
 * Exercises the Windows file layer on a real disk: path rewriting, folder creation, links, paths
 * past MAX_PATH, sharing, and replacing a file by renaming another over it. Apart from the pure
 * prefix checks and the planted links, the tests work in a test::TempDir and mix platform calls
 * with raw Win32 calls, so that one side inspects what the other made. Where std::filesystem can
 * be called, its answers serve as the reference. The rename tests share a fixture with a staged
 * and a final file, and keep one of them open to make the rename fail for a moment or for good.
 */
#include "platform/win32/files_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/win32/wide_text.h"
#include "support/temp_dir.h"

namespace fenwix::platform {
namespace {

namespace fs = std::filesystem;

std::wstring current_folder() {
    wchar_t buffer[32768] = {};
    GetCurrentDirectoryW(32768, buffer);
    return buffer;
}

TEST(ExtendedLengthPath, GivesTheSystemAnAbsoluteNormalisedPrefixedPath) {
    const std::wstring here = current_folder();
    const std::wstring here_slash = here.ends_with(L'\\') ? here : here + L"\\";
    struct Case {
        std::wstring given;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\Apps\\Fenwix", L"\\\\?\\C:\\Apps\\Fenwix"},
        {L"C:/Apps/Fenwix/../Other/./Fenwix.exe", L"\\\\?\\C:\\Apps\\Other\\Fenwix.exe"},
        {L"\\\\server\\share\\Fenwix", L"\\\\?\\UNC\\server\\share\\Fenwix"},
        {L"\\\\?\\C:\\already\\long", L"\\\\?\\C:\\already\\long"},
        {L"\\\\.\\pipe\\fenwix", L"\\\\.\\pipe\\fenwix"},
        {L"sub\\Fenwix.exe", L"\\\\?\\" + here_slash + L"sub\\Fenwix.exe"},
        // The prefix switches off the system's clean-up of names, so it is
        // done first: a trailing dot or space never reaches the disk.
        {L"C:\\Apps\\Fenwix. ", L"\\\\?\\C:\\Apps\\Fenwix"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::extended_length_path(fs::path(c.given)), c.expected) << win32::to_utf8(c.given);
    }
    // The reverse direction drops the prefix only where an ordinary spelling exists. Volume{0}\x
    // without its prefix would read as a relative path, so that name keeps it.
    for (const Case& c : {Case{L"\\\\?\\C:\\x", L"C:\\x"}, Case{L"\\\\?\\UNC\\server\\share\\x", L"\\\\server\\share\\x"},
                          Case{L"\\\\?\\Volume{0}\\x", L"\\\\?\\Volume{0}\\x"}, Case{L"C:\\x", L"C:\\x"}}) {
        EXPECT_EQ(win32::without_extended_prefix(c.given), c.expected) << win32::to_utf8(c.given);
    }
}

// The programs link none of std::filesystem's operations; the platform's
// stand-ins must give what those gave, here where both can be called.
TEST(PathOperations, GiveWhatTheCppLibrarysOperationsGave) {
    test::TempDir dir;
    const fs::path folder = dir.path();
    ASSERT_TRUE(platform::create_directory(folder / L"sub").has_value());
    {
        auto file = File::create_replacing(folder / L"sub" / L"Fenwix.exe");
        ASSERT_TRUE(file.has_value());
    }
    const std::wstring here = folder.native();
    // The mix matters: an existing file, dot components, forward slashes, a missing folder
    // cancelled by "..", a missing non-ASCII name, and relative paths. weakly_canonical resolves
    // the part that exists on disk and treats the rest as text, so both halves get covered.
    const std::vector<fs::path> paths = {
        fs::path(here + L"\\sub\\Fenwix.exe"),
        fs::path(here + L"\\sub\\.\\..\\sub\\Fenwix.exe"),
        fs::path(here + L"/sub/missing/../Fenwix.exe"),
        fs::path(here + L"\\not there\\Zo\u00eb.exe"),
        fs::path(L"sub\\Fenwix.exe"),
        fs::path(L"..\\up\\.\\Fenwix.exe"),
        fs::path(L"C:\\Apps\\Fenwix"),
    };
    for (const fs::path& path : paths) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(path, ec);
        ASSERT_FALSE(ec) << win32::to_utf8(path.native());
        // The native text is compared because path equality works component by component and would
        // let a wrong separator pass.
        EXPECT_EQ(absolute_path(path).native(), absolute.native()) << win32::to_utf8(path.native());
        const fs::path canonical = fs::weakly_canonical(path, ec);
        ASSERT_FALSE(ec) << win32::to_utf8(path.native());
        EXPECT_EQ(resolved_path(path).native(), canonical.native()) << win32::to_utf8(path.native());
    }
    EXPECT_TRUE(is_folder(folder / L"sub"));
    EXPECT_FALSE(is_folder(folder / L"sub" / L"Fenwix.exe"));
    EXPECT_FALSE(is_folder(folder / L"missing"));
}

// Deletes what the long-path test made: std::filesystem cannot on MinGW.
void remove_long_tree(const std::wstring& deepest, const std::wstring& stop_at) {
    // Removes the deepest folder, cuts the text at its last backslash and goes on until the path
    // is no longer than stop_at. With C:\t\a\b and C:\t it removes b, then a, and leaves C:\t to
    // the TempDir. RemoveDirectoryW takes only empty folders, so files must be gone first, and
    // after one failure the parents cannot be empty either.
    for (std::wstring folder = deepest; folder.size() > stop_at.size();) {
        if (!RemoveDirectoryW((L"\\\\?\\" + folder).c_str())) {
            break;
        }
        folder = folder.substr(0, folder.find_last_of(L'\\'));
    }
}

TEST(LongPaths, EveryFileOperationWorksPastMaxPath) {
    test::TempDir dir;
    fs::path folder = dir.path();
    // A round adds 22 characters while the number has one digit: a separator, 20 characters of
    // text and the digit. The total passes 300 while a single component stays far below the file
    // system's limit of 255.
    for (int i = 0; folder.native().size() < 300; ++i) {
        folder /= L"installation folder " + std::to_wstring(i);
    }
    const fs::path staged = folder / L"Fenwix.exe.tmp";
    const fs::path final_name = folder / L"Fenwix.exe";
    // MAX_PATH is 260, so this guards the point of the test: with a shorter path the calls below
    // would prove nothing.
    ASSERT_GT(final_name.native().size(), 300u);

    ASSERT_TRUE(platform::create_directories(folder).has_value());
    ASSERT_TRUE(platform::create_directories(folder).has_value()) << "an existing folder is no error";
    // The two texts differ in length, 3 and 11 bytes, so the size alone tells later which file
    // ended up under the final name.
    for (const auto& [path, text] : {std::pair{final_name, std::string("old")}, std::pair{staged, std::string("new program")}}) {
        auto file = File::create_replacing(path);
        ASSERT_TRUE(file.has_value()) << file.error().text();
        ASSERT_TRUE(file->write_all(text).has_value());
        ASSERT_TRUE(file->sync_to_device().has_value());
    }
    // Closed files are flushed by name before the commit publishes them.
    const auto flushed = platform::sync_file(staged);
    // The streamed part of a gtest assertion runs only when the assertion fails, so error() is not
    // called on a result that holds a value.
    EXPECT_TRUE(flushed.has_value()) << flushed.error().text();
    EXPECT_FALSE(platform::sync_file(folder / L"missing.tmp").has_value());
    EXPECT_TRUE(platform::sync_folder(folder).has_value());
    ASSERT_TRUE(platform::rename_replacing(staged, final_name).has_value());
    EXPECT_FALSE(platform::exists(staged));

    auto metadata = file_metadata(final_name);
    ASSERT_TRUE(metadata.has_value()) << metadata.error().text();
    EXPECT_EQ(metadata->size, 11u);
    EXPECT_EQ(metadata->attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    auto reader = File::open_read(final_name);
    ASSERT_TRUE(reader.has_value());
    std::byte buffer[64];
    auto got = reader->read(buffer);
    ASSERT_TRUE(got.has_value());
    // The buffer has no terminator, so the count that read returned must bound the string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), *got), "new program");
    // A deleted file can keep its name until its last handle closes, so the reader goes before the
    // removal; the exists check and the folder clean-up after it depend on that.
    reader->close();

    EXPECT_TRUE(platform::remove_file(final_name).has_value());
    EXPECT_FALSE(platform::exists(final_name));
    remove_long_tree(folder.native(), dir.path().native());
    EXPECT_FALSE(platform::exists(folder));
}

// Wine 8 cannot make a link itself (CreateSymbolicLinkW succeeds without
// making one; junctions are not supported), so tools/windows_check.sh plants
// Unix links, which Wine shows as reparse points when they lead to a folder:
// FOLDER\real is a folder, FOLDER\bin a link to a folder beside FOLDER.
TEST(Links, AFolderLinkIsSeenAsALinkAndIsNoFolderToCreate) {
    // getenv gives null for an unset variable, which std::string must not be built from. Unset and
    // empty therefore both end as an empty string and skip the test.
    const std::string fixture = std::getenv("FENWIX_LINK_FIXTURE") ? std::getenv("FENWIX_LINK_FIXTURE") : "";
    if (fixture.empty()) {
        GTEST_SKIP() << "FENWIX_LINK_FIXTURE names no planted links (tools/windows_check.sh sets it)";
    }
    // Widens byte by byte without decoding, so the fixture's path must be plain ASCII.
    const fs::path folder = fs::path(std::wstring(fixture.begin(), fixture.end()));
    // An error from is_link reads as "no link" here, which is why the missing name is checked once
    // more below to have given a value and not an error.
    const auto link = [](const fs::path& path) { return is_link(path).value_or(false) ? "link" : "no link"; };
    EXPECT_STREQ(link(folder / L"bin"), "link");
    EXPECT_STREQ(link(folder / L"real"), "no link");
    EXPECT_STREQ(link(folder / L"missing"), "no link");
    EXPECT_TRUE(is_link(folder / L"missing").has_value());
    EXPECT_TRUE(platform::create_directory(folder / L"real").has_value());
    // Creating a folder that is already there succeeds, but a link at that name must be refused
    // even though it leads to a folder; otherwise later files would land outside FOLDER.
    const auto through_link = platform::create_directory(folder / L"bin");
    ASSERT_FALSE(through_link.has_value());
    EXPECT_EQ(through_link.error().code, ERROR_ALREADY_EXISTS);
}

// Wine looks each component up again for every call, so the depth stays
// modest here; the host installs a path of 1,500 folders (hostile corpus).
TEST(Folders, ADeepPathIsMadeOneFolderAtATime) {
    test::TempDir dir;
    fs::path deep = dir.path();
    for (int i = 0; i < 200; ++i) {
        // Adds two characters a round, 400 in all, which takes the path past MAX_PATH although the
        // names are tiny.
        deep /= L"d";
    }
    ASSERT_TRUE(platform::create_directories(deep).has_value());
    EXPECT_NE(GetFileAttributesW(win32::extended_length_path(deep).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(platform::create_directories(deep / L"e").has_value()) << "only the missing end is made";
}

// Collects the file in pieces of up to 256 bytes. A failed open gives a marker text that no
// expectation equals; a failed read ends the loop and gives what was read so far.
std::string read_all(const std::filesystem::path& path) {
    auto file = File::open_read(path);
    if (!file) {
        return "(unreadable: " + file.error().text() + ")";
    }
    std::string text;
    std::byte buffer[256];
    while (auto got = file->read(buffer)) {
        // A read of zero bytes is still a success and keeps the loop condition true, so the end of
        // the file needs its own check.
        if (*got == 0) {
            break;
        }
        text.append(reinterpret_cast<const char*>(buffer), *got);
    }
    return text;
}

TEST(Files, ANewFileNeverWritesThroughAHardLinkAtItsName) {
    const test::TempDir dir;
    const std::filesystem::path outside = dir.path() / "outside.txt";
    const std::filesystem::path staging = dir.path() / "Fenwix.exe.tmp";
    {
        auto file = File::create_replacing(outside);
        ASSERT_TRUE(file.has_value());
        ASSERT_TRUE(file->write_all(std::string_view("the user's own file")).has_value());
    }
    // Both names now lead to the same file. Truncating what lies at the staging name would empty
    // outside.txt too, so create_replacing has to put a new file there, as the two reads at the
    // end confirm.
    ASSERT_TRUE(CreateHardLinkW(staging.c_str(), outside.c_str(), nullptr)) << GetLastError();
    {
        auto file = File::create_replacing(staging);
        ASSERT_TRUE(file.has_value()) << file.error().text();
        ASSERT_TRUE(file->write_all(std::string_view("download")).has_value());
    }
    EXPECT_EQ(read_all(outside), "the user's own file");
    EXPECT_EQ(read_all(staging), "download");
}

TEST(Files, AnOpenFileCanBeReadAndDeletedByOthers) {
    test::TempDir dir;
    const fs::path log = dir / "FenwixSetup.log";
    auto file = File::create_replacing(log);
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->write_all("line\n").has_value());
    // The reader has to share writing, because `file` is still open for it; without that flag this
    // open would itself fail with a sharing violation.
    HANDLE reader = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // `file` is still open here, so the deletion succeeds only if create_replacing opened it with
    // delete sharing.
    EXPECT_TRUE(DeleteFileW(log.c_str())) << GetLastError();
}

TEST(Files, ErrorsReadAsTheSystemsMessageWithTheCode) {
    test::TempDir dir;
    const auto missing = File::open_read(dir / "missing.json");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
    const std::string text = missing.error().text();
    EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
    // System messages normally end in a line break, which would split a log line. The size check
    // after this one makes sure that some message precedes the code.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_GT(text.size(), std::string(" (os error 2)").size());
}

// Holds a file the way a virus scanner does: open, without delete sharing.
class HeldFile {
public:
    // Renaming a file, or renaming over it, needs delete access, which this handle denies to
    // others. Reading stays shared, so a test can still look at the content while the file is
    // held.
    explicit HeldFile(const fs::path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr)) {}
    ~HeldFile() { release(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Resetting the handle makes a second call harmless, so the destructor may follow an explicit
    // release. The retry test calls this from another thread and must join that thread before the
    // object goes.
    void release() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE handle_;
};

class RenameRetry : public ::testing::Test {
protected:
    // Also called directly by a test that needs fresh files, since a successful rename uses up the
    // staged one.
    void SetUp() override {
        for (const auto& [path, text] : {std::pair{staged_, "new"}, std::pair{final_, "old"}}) {
            auto file = File::create_replacing(path);
            ASSERT_TRUE(file.has_value());
            ASSERT_TRUE(file->write_all(text).has_value());
        }
    }
    std::string content(const fs::path& path) {
        auto file = File::open_read(path);
        std::byte buffer[16];
        // A failed open is turned into a count of zero, so failures to open or read both give an
        // empty string, which matches neither "old" nor "new".
        auto got = file ? file->read(buffer) : std::expected<std::size_t, OsError>(0);
        return std::string(reinterpret_cast<const char*>(buffer), got.value_or(0));
    }

    // Must stay above the two paths: members are initialised in order of declaration, and both
    // paths are built from the folder.
    test::TempDir dir_;
    fs::path staged_ = dir_ / "Fenwix.exe.tmp";
    fs::path final_ = dir_ / "Fenwix.exe";
};

TEST_F(RenameRetry, AFileHeldForAMomentIsReplacedOnceItIsReleased) {
    for (const fs::path* held_one : {&staged_, &final_}) {
        SCOPED_TRACE(held_one->string());
        SetUp();
        auto holder = std::make_unique<HeldFile>(*held_one);
        ASSERT_TRUE(holder->held());
        std::thread scanner([&] {
            // Must stay shorter than the time rename_replacing goes on retrying, but long enough
            // for its first attempt to meet the held file.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder->release();
        });
        const auto renamed = platform::rename_replacing(staged_, final_);
        // The join comes before the assertions because a failed ASSERT returns at once, and
        // destroying a thread that is still joinable ends the whole program.
        scanner.join();
        ASSERT_TRUE(renamed.has_value()) << renamed.error().text();
        EXPECT_EQ(content(final_), "new");
        EXPECT_FALSE(platform::exists(staged_));
    }
}

TEST_F(RenameRetry, AFileNeverReleasedFailsAfterTheLastPause) {
    HeldFile holder(final_);
    ASSERT_TRUE(holder.held());
    int pauses = 0;
    // The callback only counts and returns at once, so the full series of retries runs without
    // real waiting.
    const auto renamed =
        win32::rename_replacing_with_pauses(staged_, final_, [&](std::chrono::milliseconds) { ++pauses; });
    ASSERT_FALSE(renamed.has_value());
    // Either code can stand for a file that somebody holds, so the test accepts both and leaves
    // the choice to the system.
    EXPECT_TRUE(renamed.error().code == ERROR_SHARING_VIOLATION || renamed.error().code == ERROR_ACCESS_DENIED)
        << renamed.error().text();
    EXPECT_EQ(pauses, win32::RENAME_RETRY_PAUSES);
    EXPECT_EQ(content(final_), "old");
}

// A missing source and a missing target folder are not cured by waiting. Both calls share one
// counter, which must still be zero at the end.
TEST_F(RenameRetry, OtherErrorsFailWithoutWaiting) {
    int pauses = 0;
    const auto count = [&](std::chrono::milliseconds) { ++pauses; };
    const auto missing = win32::rename_replacing_with_pauses(dir_ / "missing.tmp", final_, count);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
    const auto no_folder = win32::rename_replacing_with_pauses(staged_, dir_ / "no such folder" / "Fenwix.exe", count);
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_EQ(no_folder.error().code, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(pauses, 0);
}

}  // namespace
}  // namespace fenwix::platform

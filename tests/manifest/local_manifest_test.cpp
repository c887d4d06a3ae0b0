/*
 * Checks that the installed-files manifest is saved byte for byte, that a failed save leaves the
 * folder as it was, and that the reader accepts what the writer produces. A save goes through a
 * staging file beside the final one, named after the process id, which is then renamed over the
 * final name. The tests therefore compare snapshots of the whole folder, so a leftover staging
 * file shows up as well as a damaged manifest. The reader is tested on text alone, without
 * touching the disk.
 */
#include "manifest/local_manifest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "platform/process_info.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/host_kind.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;

// To the writer these are plain strings that it copies out as given; the one-letter digests `D`
// and `E` in a later case are written just the same.
const std::string CORE_DIGEST = "2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae";
const std::string EXE_DIGEST = "fcde2b2edba56bf408601fb721fe9b5c338d10ee429ea04fae5511b68fbf8fb9";

// Every entry of a folder with its content ("<dir>" for folders), to show
// that a failed save created, removed or changed nothing.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Keys are paths relative to the folder, and the map sorts them, so two snapshots compare
    // equal whatever order the directory is listed in.
    std::map<std::string, std::string> entries;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        entries[fs::relative(item.path(), folder).string()] =
            item.is_directory() ? "<dir>" : test::read_file(item.path());
    }
    return entries;
}

// Has to match the name the saver builds: for process 1234 it is the manifest name followed by
// `.1234.tmp`. If the two drift apart, the folder placed under this name below blocks nothing and
// the save succeeds.
std::string staging_name() {
    return std::string(layout::LOCAL_MANIFEST_NAME) + "." + std::to_string(platform::current_process_id()) + ".tmp";
}

struct TextCase {
    const char* name;
    LocalManifest manifest;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class LocalManifestText : public testing::TestWithParam<TextCase> {};

TEST_P(LocalManifestText, IsWrittenByteForByte) {
    test::TempDir dir;
    ASSERT_TRUE(save_local_manifest(GetParam().manifest, dir.path()).has_value());
    EXPECT_EQ(test::read_file(dir / layout::LOCAL_MANIFEST_NAME), GetParam().text);
    EXPECT_EQ(snapshot(dir.path()).size(), 1U) << "only the manifest may remain";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalManifestText,
    testing::Values(
        // "F" sorts before "b" in byte order.
        TextCase{"TwoEntries",
                 LocalManifest{"1.4.0", {{"bin/core.dll", CORE_DIGEST}, {"Fenwix.exe", EXE_DIGEST}}},
                 "{\n"
                 "  \"version\": \"1.4.0\",\n"
                 "  \"files\": {\n"
                 "    \"Fenwix.exe\": \"" + EXE_DIGEST + "\",\n"
                 "    \"bin/core.dll\": \"" + CORE_DIGEST + "\"\n"
                 "  }\n"
                 "}"},
        TextCase{"NoFiles", LocalManifest{"2.0", {}}, "{\n  \"version\": \"2.0\",\n  \"files\": {}\n}"},
        TextCase{"EscapesOnlyWhatJsonNeeds",
                 LocalManifest{"1 \"beta\"", {{"bin\\core.dll", "D"}, {"Stra\xC3\x9F" "e/\x07.txt", "E"}}},
                 "{\n"
                 "  \"version\": \"1 \\\"beta\\\"\",\n"
                 "  \"files\": {\n"
                 "    \"Stra\xC3\x9F" "e/\\u0007.txt\": \"E\",\n"
                 "    \"bin\\\\core.dll\": \"D\"\n"
                 "  }\n"
                 "}"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SaveLocalManifest, ReplacesThePreviousFileAndLeavesNoStagingFile) {
    test::TempDir dir;
    // Longer than the new text on purpose: writing over it in place without truncating would leave
    // its tail behind.
    test::write_file(dir / layout::LOCAL_MANIFEST_NAME, "previous manifest, longer than the new one ...............");
    ASSERT_TRUE(save_local_manifest(LocalManifest{"2", {}}, dir.path()).has_value());
    EXPECT_EQ(snapshot(dir.path()),
              (std::map<std::string, std::string>{
                  {std::string(layout::LOCAL_MANIFEST_NAME), "{\n  \"version\": \"2\",\n  \"files\": {}\n}"}}));
}

// Root ignores permission bits, so every case makes the file system itself
// refuse: a folder that cannot exist, a staging name or a final name taken
// by a folder.
TEST(SaveLocalManifest, FailedStepReturnsItsErrorAndChangesNothing) {
    const LocalManifest manifest{"3", {{"a", "b"}}};

    {
        SCOPED_TRACE("folder below a regular file");
        test::TempDir dir;
        test::write_file(dir / "not-a-folder", "x");
        // Taken after the setup and before the save, so any difference later comes from the save
        // itself.
        const auto before = snapshot(dir.path());
        const auto saved = save_local_manifest(manifest, dir / "not-a-folder");
        ASSERT_FALSE(saved.has_value());
        // Error numbers are compared only on POSIX hosts; elsewhere it is enough that the save
        // fails.
        if (test::posix_host) {
            EXPECT_EQ(saved.error().code, ENOTDIR);
        }
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    {
        SCOPED_TRACE("staging name taken by a folder");
        test::TempDir dir;
        test::write_file(dir / layout::LOCAL_MANIFEST_NAME, "old manifest");
        // Opening the staging file fails before the old manifest is touched. The folder is empty,
        // so a cleanup that removed the staging name regardless would delete it, and the snapshot
        // would show that.
        fs::create_directory(dir / staging_name());
        const auto before = snapshot(dir.path());
        const auto saved = save_local_manifest(manifest, dir.path());
        ASSERT_FALSE(saved.has_value());
        if (test::posix_host) {
            EXPECT_EQ(saved.error().code, EISDIR);
        }
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    {
        SCOPED_TRACE("final name taken by a folder: the rename fails after the staging file was written");
        test::TempDir dir;
        // A file cannot be renamed onto a folder. By then the staging file exists, so equal
        // snapshots also prove that it was removed after the failure.
        fs::create_directories(dir / layout::LOCAL_MANIFEST_NAME / "inside");
        const auto before = snapshot(dir.path());
        const auto saved = save_local_manifest(manifest, dir.path());
        ASSERT_FALSE(saved.has_value());
        if (test::posix_host) {
            EXPECT_EQ(saved.error().code, EISDIR);
        }
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

}  // namespace
}  // namespace fenwix

namespace fenwix {
namespace {

// The uninstaller reads back exactly what the installer wrote; anything that
// is not such a file is refused with where it went wrong.
TEST(LocalManifestReader, ReadsBackWhatTheWriterWritesAndRefusesTheRest) {
    // Covers a backslash, which has to be escaped and restored, and a name with spaces and
    // non-ASCII letters. The digest `c` shows that the reader does not insist on a length.
    const LocalManifest written{"1.4.0",
                                {{"Fenwix.exe", std::string(64, 'a')},
                                 {"bin\\core.dll", std::string(64, 'b')},
                                 {"resources/Readme FIRST \xE2\x80\x93 Gr\xC3\xBC\xC3\x9F" "e.txt", "c"}}};
    const auto read = parse_local_manifest(local_manifest_text(written));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->version, written.version);
    EXPECT_EQ(read->files, written.files);

    // Unknown fields are skipped together with their nested values, the fields may come in any
    // order, and an empty version is accepted.
    const auto empty = parse_local_manifest("{\"extra\": [1, {\"x\": null}], \"files\": {}, \"version\": \"\"}");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->files.empty());

    // Each row pairs a text with a fragment of its error. The second text is cut short: its one
    // closing brace ends `files`, not the outer object. The last one lists the values in the right
    // order but as an array, which is refused too.
    const std::pair<const char*, const char*> refused[] = {
        {"", "at line 1 column 0"},
        {"{\"version\": \"1\", \"files\": {\"a\": \"x\"}", "at line 1 column"},
        {"{\"version\": \"1\"}", "missing field `files`"},
        {"{\"files\": {}}", "missing field `version`"},
        {"{\"version\": \"1\", \"files\": {\"a\": 5}}", "invalid type"},
        {"{\"version\": \"1\", \"files\": [\"a\"]}", "invalid type"},
        {"{\"version\": \"1\", \"version\": \"2\", \"files\": {}}", "duplicate field `version`"},
        {"[\"1\", {}]", "invalid type"},
    };
    for (const auto& [text, message] : refused) {
        const auto result = parse_local_manifest(text);
        ASSERT_FALSE(result) << text;
        // Searches for the fragment only, since the full message may carry more, such as the exact
        // column.
        EXPECT_NE(result.error().find(message), std::string::npos) << text << " -> " << result.error();
    }
}

}  // namespace
}  // namespace fenwix

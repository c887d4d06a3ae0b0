#include <sys/stat.h>

#include <functional>

#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace fenwix {
namespace {

namespace fs = std::filesystem;

const std::string PRIMARY = "https://127.0.0.1:1/files/app/";
const std::string RELEASE = "https://127.0.0.1:1/fenwix/fenwix-releases/releases/latest/download/";

void put(const fs::path& file) {
    fs::create_directories(file.parent_path());
    test::write_file(file, "content of " + file.filename().string());
}

// The release tool as a maker runs it, on a small release folder that sits
// beside the folder holding the maker's private key.
class Maker {
public:
    Maker() {
        for (const char* file : {"Fenwix.exe", "FenwixUninstaller.exe", "engine/core.dll"}) {
            put(input / file);
        }
        fs::create_directories(dir / "keys");
        const auto made = test::run_process(
            {"/usr/bin/openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key().string()});
        EXPECT_EQ(made.exit_code, 0) << made.err;
    }

    fs::path key() const { return dir / "keys/release-key.pem"; }

    test::ProcessResult make(const std::vector<std::string>& options = {}) const {
        std::vector<std::string> argv{FENWIX_BINARY_DIR "/bin/fenwix_make_release", "--sign", key().string()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"1.0", PRIMARY, RELEASE, input.string(), web.string()});
        return test::run_process(argv);
    }

    std::string manifest() const { return test::read_file(web / "files/app/windows/manifest.json"); }

    test::TempDir dir;
    fs::path input = dir / "release";
    fs::path web = dir / "web";
};

struct Planted {
    const char* what;
    std::function<void(const fs::path& input)> plant;
    const char* said;
};

TEST(MakeRelease, AFolderThatLeadsOutsideOrThatTheInstallerWouldRefuseIsNotReleased) {
    const Planted cases[] = {
        {"a link to the private key",
         [](const fs::path& in) { fs::create_symlink("../keys/release-key.pem", in / "key.pem"); },
         "key.pem in the release folder is a symbolic link"},
        {"a link to the folder of the key",
         [](const fs::path& in) { fs::create_directory_symlink("../../keys", in / "engine/keys"); },
         "engine/keys in the release folder is a symbolic link"},
        {"a link to a file of the release",
         [](const fs::path& in) { fs::create_symlink("engine/core.dll", in / "copy.dll"); },
         "copy.dll in the release folder is a symbolic link"},
        {"a fifo", [](const fs::path& in) { ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0600), 0); },
         "pipe in the release folder is neither a file nor a folder"},
        {"a name that is not UTF-8", [](const fs::path& in) { put(in / "engine/bad\xff.dll"); },
         "engine/bad\xef\xbf\xbd.dll in the release folder is not named in UTF-8"},
        {"a reserved device name", [](const fs::path& in) { put(in / "aux.txt"); },
         "rejected manifest entry `aux.txt`: path component `aux.txt` is a reserved device name"},
        {"a reserved device name as a folder", [](const fs::path& in) { put(in / "nul/readme.txt"); },
         "rejected manifest entry `nul/readme.txt`: path component `nul` is a reserved device name"},
        {"a trailing dot", [](const fs::path& in) { put(in / "notes."); },
         "rejected manifest entry `notes.`: path component `notes.` ends with a space or a dot"},
        {"a trailing space", [](const fs::path& in) { put(in / "engine/core.dll "); },
         "path component `core.dll ` ends with a space or a dot"},
        {"a character Windows refuses", [](const fs::path& in) { put(in / "a:b.txt"); },
         "rejected manifest entry `a:b.txt`: path component `a:b.txt` contains invalid character ':'"},
        {"names that differ in letter case only", [](const fs::path& in) { put(in / "engine/CORE.dll"); },
         "more than once"},
        {"another file's temporary name", [](const fs::path& in) { put(in / "engine/core.dll.tmp"); },
         "manifest lists `engine/core.dll.tmp`, which is the temporary name of `engine/core.dll`"},
        {"the local manifest's name", [](const fs::path& in) { put(in / ".fenwix_manifest.json"); },
         "manifest lists `.fenwix_manifest.json`, which is the name of the local manifest"},
        {"a top-level file named like a file's release asset", [](const fs::path& in) { put(in / "engine__core.dll"); },
         "manifest lists `engine/core.dll` and `engine__core.dll`, which share the release asset `engine__core.dll`"},
        {"the same in another letter case", [](const fs::path& in) { put(in / "Engine__Core.DLL"); },
         "manifest lists `Engine__Core.DLL` and `engine/core.dll`, which share the release asset `engine__core.dll`"},
    };
    for (const Planted& planted : cases) {
        SCOPED_TRACE(planted.what);
        Maker maker;
        planted.plant(maker.input);

        const auto result = maker.make();

        EXPECT_EQ(result.exit_code, 1) << result.out;
        EXPECT_NE(result.err.find(planted.said), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(maker.web)) << "nothing is written for a release that is refused";
    }
}

TEST(MakeRelease, NamesThatOnlyLookDangerousAreReleased) {
    Maker maker;
    for (const char* name : {"COM10.txt", "CONSOLE.txt", "engine/notes.txt", "..data", "~"}) {
        put(maker.input / name);
    }

    const auto result = maker.make();

    ASSERT_EQ(result.exit_code, 0) << result.err;
    for (const char* listed : {"\"COM10.txt\"", "\"CONSOLE.txt\"", "\"engine/notes.txt\"", "\"..data\"", "\"~\""}) {
        EXPECT_NE(maker.manifest().find(listed), std::string::npos) << listed;
    }
    EXPECT_TRUE(fs::exists(maker.web / "files/app/engine__notes.txt"));
}

// A later release must count higher, and past 2^53 - 1 a JSON number is no
// longer exact in every reader.
TEST(MakeRelease, ASequenceMustLeaveRoomForALaterRelease) {
    const struct {
        const char* sequence;
        int exit_code;
        const char* said;
    } cases[] = {
        {"9007199254740990", 0, ""},
        {"9007199254740991", 1, "sequence 9007199254740991 leaves no room for a later release"},
        {"9007199254740992", 1, "leaves no room for a later release"},
        {"18446744073709551615", 1, "leaves no room for a later release"},
        {"18446744073709551616", 2, "usage:"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sequence);
        Maker maker;

        const auto result = maker.make({"--sequence", row.sequence});

        EXPECT_EQ(result.exit_code, row.exit_code) << result.err;
        EXPECT_NE(result.err.find(row.said), std::string::npos) << result.err;
        if (row.exit_code == 0) {
            EXPECT_NE(maker.manifest().find(std::string("\"sequence\": ") + row.sequence), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace fenwix

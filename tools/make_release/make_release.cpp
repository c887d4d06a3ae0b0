// The maker's side of a release: from a folder of files, writes what the two
// download bases serve. Every file becomes an asset named after its path with
// "/" written as "__", published under both bases, and the manifest lists each
// file with its digest and its URL under the primary base.
//
//   fenwix_make_release [--uninstaller FILE] VERSION PRIMARY_BASE RELEASE_BASE INPUT_FOLDER WEB_ROOT
//
// Every release carries the uninstaller as FenwixUninstaller.exe at the top of
// the folder, listed with its digest like any other file, so the installer
// installs it beside Fenwix.exe where the uninstall entry names it.
// --uninstaller names the program to ship under that name (the host build's
// FenwixUninstaller, or FenwixUninstaller.exe from the Windows build); without
// it the input folder must already hold FenwixUninstaller.exe.
//
// WEB_ROOT receives the files at the URL paths of the bases (the part after the
// host), so a web server with that root serves both: the primary manifest at
// windows/manifest.json, the release's at windows__manifest.json.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"

namespace fs = std::filesystem;

namespace {

// "https://host:port/a/b/" -> "a/b/"
std::string path_of(const std::string& base) {
    const auto scheme = base.find("://");
    const auto slash = base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? std::string() : base.substr(slash + 1);
}

bool write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

constexpr const char* UNINSTALLER_NAME = "FenwixUninstaller.exe";

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<fs::path> uninstaller;
    if (args.size() >= 2 && args[0] == "--uninstaller") {
        uninstaller = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 5) {
        std::fprintf(stderr,
                     "usage: %s [--uninstaller FILE] VERSION PRIMARY_BASE RELEASE_BASE INPUT_FOLDER WEB_ROOT\n",
                     argv[0]);
        return 2;
    }
    const std::string version = args[0];
    const fenwix::Settings bases{args[1], args[2], ""};
    const fs::path input = args[3];
    const fs::path web_root = args[4];

    // Where each file of the release is read from, by its path in the release.
    std::map<fs::path, fs::path> sources;
    for (const auto& entry : fs::recursive_directory_iterator(input)) {
        if (entry.is_regular_file()) {
            const fs::path relative = fs::relative(entry.path(), input);
            sources.emplace(relative, input / relative);
        }
    }
    if (uninstaller) {
        if (!fs::is_regular_file(*uninstaller)) {
            std::fprintf(stderr, "no uninstaller at %s\n", uninstaller->c_str());
            return 1;
        }
        sources.insert_or_assign(fs::path(UNINSTALLER_NAME), *uninstaller);
    } else if (!sources.contains(fs::path(UNINSTALLER_NAME))) {
        std::fprintf(stderr, "a release needs %s: name it with --uninstaller FILE\n", UNINSTALLER_NAME);
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto& [relative, source] : sources) {
        files.push_back(relative);
    }

    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    std::string updater_hash;
    for (const fs::path& relative : files) {
        const std::string path = relative.generic_string();
        const fs::path& source = sources.at(relative);
        const auto digest = fenwix::sha256_file(source);
        if (!digest) {
            std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), digest.error().text().c_str());
            return 1;
        }
        const std::string release_url = fenwix::release_asset_url(bases, path);
        const std::string asset = release_url.substr(bases.release_base.size());
        for (const std::string& base : {bases.primary_base, bases.release_base}) {
            const fs::path target = web_root / path_of(base) / asset;
            fs::create_directories(target.parent_path());
            fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        }
        if (relative.filename() == "FenwixUpdater.exe") {
            updater_hash = *digest;
        }
        entries.push_back({{"path", path}, {"sha256", *digest}, {"url", bases.primary_base + asset}});
    }

    const nlohmann::ordered_json manifest{{"version", version}, {"updater_hash", updater_hash}, {"files", entries}};
    const std::string text = manifest.dump(2) + "\n";
    if (!write_text(web_root / path_of(bases.primary_base) / "windows/manifest.json", text) ||
        !write_text(web_root / path_of(bases.release_base) / "windows__manifest.json", text)) {
        std::fprintf(stderr, "cannot write the manifests below %s\n", web_root.c_str());
        return 1;
    }
    std::printf("Release %s: %zu file(s) below %s\n", version.c_str(), files.size(), web_root.c_str());
    return 0;
}

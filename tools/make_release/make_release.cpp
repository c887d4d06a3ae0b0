// The maker's side of a release: from a folder of files, writes what the two
// download bases serve. Every file becomes an asset named after its path with
// "/" written as "__", published under both bases, and the manifest lists each
// file with its digest and its URL under the primary base.
//
//   fenwix_make_release VERSION PRIMARY_BASE RELEASE_BASE INPUT_FOLDER WEB_ROOT
//
// WEB_ROOT receives the files at the URL paths of the bases (the part after the
// host), so a web server with that root serves both: the primary manifest at
// windows/manifest.json, the release's at windows__manifest.json.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s VERSION PRIMARY_BASE RELEASE_BASE INPUT_FOLDER WEB_ROOT\n", argv[0]);
        return 2;
    }
    const std::string version = argv[1];
    const fenwix::Settings bases{argv[2], argv[3], ""};
    const fs::path input = argv[4];
    const fs::path web_root = argv[5];

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(input)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), input));
        }
    }
    std::ranges::sort(files);

    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    std::string updater_hash;
    for (const fs::path& relative : files) {
        const std::string path = relative.generic_string();
        const auto digest = fenwix::sha256_file(input / relative);
        if (!digest) {
            std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), digest.error().text().c_str());
            return 1;
        }
        const std::string release_url = fenwix::release_asset_url(bases, path);
        const std::string asset = release_url.substr(bases.release_base.size());
        for (const std::string& base : {bases.primary_base, bases.release_base}) {
            const fs::path target = web_root / path_of(base) / asset;
            fs::create_directories(target.parent_path());
            fs::copy_file(input / relative, target, fs::copy_options::overwrite_existing);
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

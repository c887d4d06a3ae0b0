// The maker's side of a release: from a folder of files, writes what the two
// download bases serve. Every file becomes an asset named after its path with
// "/" written as "__", published under both bases, and the manifest lists each
// file with its digest and its URL under the primary base.
//
//   fenwix_make_release [--uninstaller FILE] [--sign KEY.pem [--sequence N] [--expires TIME]]
//                       VERSION PRIMARY_BASE RELEASE_BASE INPUT_FOLDER WEB_ROOT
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
//
// With --sign the release is signed for installers built with release keys:
// the manifest gains "sequence" (N, by default the current time in seconds
// since 1970, so each release made later counts higher), "expires" when given
// (a UTC time, YYYY-MM-DDTHH:MM:SSZ) and each file's "size", and a signature
// file is written beside each manifest (docs/release-signing.md). KEY.pem is
// the ECDSA P-256 private key in PEM.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "manifest/installation_layout.h"
#include "manifest/release_signature.h"
#include "manifest/signature_file.h"
#include "manifest/signed_members.h"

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

// The maker's private key and what the signature file calls it.
class SigningKey {
public:
    ~SigningKey() { EVP_PKEY_free(key_); }

    bool load(const fs::path& file, std::string& error) {
        BIO* bio = BIO_new_file(file.c_str(), "r");
        if (bio == nullptr) {
            error = "cannot open " + file.string();
            return false;
        }
        key_ = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        char group[64] = {};
        std::size_t length = 0;
        if (key_ == nullptr || !EVP_PKEY_is_a(key_, "EC") ||
            EVP_PKEY_get_utf8_string_param(key_, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1 ||
            std::strcmp(group, SN_X9_62_prime256v1) != 0) {
            error = file.string() + " is not an ECDSA P-256 private key in PEM";
            return false;
        }
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(out, key_);
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        public_pem_.assign(data, static_cast<std::size_t>(size));
        BIO_free(out);
        const auto id = fenwix::release_key_id(public_pem_);
        if (!id) {
            error = file.string() + ": the public key is not one an installer can use";
            return false;
        }
        id_ = *id;
        return true;
    }

    // The signature file for the exact bytes of `text`.
    std::optional<std::string> signature_file(const std::string& text) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        std::size_t length = 0;
        std::vector<unsigned char> der;
        bool ok = context != nullptr && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_) == 1 &&
                  EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size()) == 1;
        if (ok) {
            der.resize(length);
            ok = EVP_DigestSign(context, der.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                                text.size()) == 1;
        }
        EVP_MD_CTX_free(context);
        if (!ok) {
            return std::nullopt;
        }
        // OpenSSL writes DER; the file holds r and s as 32 bytes each.
        const unsigned char* cursor = der.data();
        ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length));
        if (sig == nullptr) {
            return std::nullopt;
        }
        std::array<std::uint8_t, 64> raw{};
        ok = BN_bn2binpad(ECDSA_SIG_get0_r(sig), raw.data(), 32) == 32 &&
             BN_bn2binpad(ECDSA_SIG_get0_s(sig), raw.data() + 32, 32) == 32;
        ECDSA_SIG_free(sig);
        if (!ok) {
            return std::nullopt;
        }
        return fenwix::signature_file_text(id_, raw);
    }

    const std::string& public_pem() const { return public_pem_; }
    const std::string& id() const { return id_; }

private:
    EVP_PKEY* key_ = nullptr;
    std::string public_pem_;
    std::string id_;
};

struct Signing {
    fs::path key_file;
    std::uint64_t sequence = 0;
    std::optional<std::string> expires;
};

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--uninstaller FILE] [--sign KEY.pem [--sequence N] [--expires YYYY-MM-DDTHH:MM:SSZ]]\n"
                 "          VERSION PRIMARY_BASE RELEASE_BASE INPUT_FOLDER WEB_ROOT\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Signing> signing;
    std::optional<fs::path> uninstaller;
    std::optional<std::string> sequence_text;
    std::optional<std::string> expires;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--uninstaller" && has_value) {
            uninstaller = argv[++i];
        } else if (argument == "--sign" && has_value) {
            signing = Signing{argv[++i], 0, std::nullopt};
        } else if (argument == "--sequence" && has_value) {
            sequence_text = argv[++i];
        } else if (argument == "--expires" && has_value) {
            expires = argv[++i];
        } else if (argument.starts_with("--")) {
            return usage(argv[0]);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 5 || (!signing && (sequence_text || expires))) {
        return usage(argv[0]);
    }
    SigningKey key;
    if (signing) {
        std::string error;
        if (!key.load(signing->key_file, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        signing->sequence = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        if (sequence_text) {
            try {
                std::size_t used = 0;
                signing->sequence = std::stoull(*sequence_text, &used);
                if (used != sequence_text->size() || sequence_text->starts_with('-')) {
                    return usage(argv[0]);
                }
            } catch (const std::exception&) {
                return usage(argv[0]);
            }
        }
        signing->expires = expires;
    }
    const std::string version = positional[0];
    const fenwix::Settings bases{positional[1], positional[2], ""};
    const fs::path input = positional[3];
    const fs::path web_root = positional[4];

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
        sources.insert_or_assign(fs::path(fenwix::layout::UNINSTALLER_NAME), *uninstaller);
    } else if (!sources.contains(fs::path(fenwix::layout::UNINSTALLER_NAME))) {
        std::fprintf(stderr, "a release needs %s: name it with --uninstaller FILE\n",
                     std::string(fenwix::layout::UNINSTALLER_NAME).c_str());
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
        nlohmann::ordered_json entry{{"path", path}, {"sha256", *digest}, {"url", bases.primary_base + asset}};
        if (signing) {
            entry["size"] = static_cast<std::uint64_t>(fs::file_size(source));
        }
        entries.push_back(std::move(entry));
    }

    nlohmann::ordered_json manifest{{"version", version}, {"updater_hash", updater_hash}};
    if (signing) {
        manifest["sequence"] = signing->sequence;
        if (signing->expires) {
            manifest["expires"] = *signing->expires;
        }
    }
    manifest["files"] = entries;
    const std::string text = manifest.dump(2) + "\n";
    // What the installer will read, read here first with its own code.
    if (auto members = fenwix::read_signed_members(text); signing && !members) {
        std::fprintf(stderr, "the signed manifest does not read back: %s\n", members.error().c_str());
        return 1;
    }
    const fs::path primary_manifest = web_root / path_of(bases.primary_base) / fenwix::layout::MANIFEST_PATH;
    const fs::path release_manifest = web_root / path_of(bases.release_base) / fenwix::layout::MANIFEST_ASSET_NAME;
    if (!write_text(primary_manifest, text) || !write_text(release_manifest, text)) {
        std::fprintf(stderr, "cannot write the manifests below %s\n", web_root.c_str());
        return 1;
    }
    if (signing) {
        const std::string signature = key.signature_file(text).value_or("");
        if (auto valid = fenwix::check_release_signature({key.public_pem()}, text, signature); !valid) {
            std::fprintf(stderr, "the signature does not verify: %s\n", valid.error().c_str());
            return 1;
        }
        if (!write_text(fenwix::signature_url(primary_manifest.string()), signature) ||
            !write_text(fenwix::signature_url(release_manifest.string()), signature)) {
            std::fprintf(stderr, "cannot write the signature files below %s\n", web_root.c_str());
            return 1;
        }
    }
    std::printf("Release %s: %zu file(s) below %s\n", version.c_str(), files.size(), web_root.c_str());
    if (signing) {
        std::printf("Signed by key %s, sequence %llu%s%s\n", key.id().c_str(),
                    static_cast<unsigned long long>(signing->sequence), signing->expires ? ", expires " : "",
                    signing->expires ? signing->expires->c_str() : "");
    }
    return 0;
}

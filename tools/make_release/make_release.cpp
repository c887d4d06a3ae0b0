// The maker's side of a release: from a folder of files, writes what the two
// download bases serve. Every file becomes an asset named after its path with
// "/" written as "__", published under both bases, and the manifest lists each
// file with its digest and its URL under the primary base.
//
//   fenwix_make_release [--uninstaller FILE]
//                       [--sign KEY.pem [--sequence N] [--expires TIME | --expires-in DAYS | --no-expires]]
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
// since 1970, so each release made later counts higher; below 2^53 - 1),
// "expires" (a UTC time, YYYY-MM-DDTHH:MM:SSZ: the one given with --expires,
// else 30 days or --expires-in DAYS from now; --no-expires leaves it out and
// says what that gives up) and each file's "size", and a signature
// file is written beside each manifest (docs/release-signing.md). KEY.pem is
// the ECDSA P-256 private key in PEM.
//
// The input folder is read as it is: a symbolic link in it is refused, never
// followed, and a release whose files the installer would refuse (its path
// rules, names that differ only in letter case, its own working names) is not
// made at all; nothing is written before every file has passed.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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

#include "installer/file_phase.h"
#include "manifest/entry_rules.h"
#include "manifest/file_digest.h"
#include "product/installation_layout.h"
#include "manifest/release_signature.h"
#include "manifest/signature_file.h"
#include "manifest/signed_members.h"
#include "platform/text_encoding.h"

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
    bool load(const fs::path& file, std::string& error) {
        BIO* bio = BIO_new_file(file.c_str(), "r");
        if (bio == nullptr) {
            error = "cannot open " + file.string();
            return false;
        }
        key_.reset(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
        BIO_free(bio);
        char group[64] = {};
        std::size_t length = 0;
        if (key_ == nullptr || !EVP_PKEY_is_a(key_.get(), "EC") ||
            EVP_PKEY_get_utf8_string_param(key_.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1 ||
            std::strcmp(group, SN_X9_62_prime256v1) != 0) {
            error = file.string() + " is not an ECDSA P-256 private key in PEM";
            return false;
        }
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(out, key_.get());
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
        bool ok = context != nullptr && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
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
    struct Free {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, Free> key_;
    std::string public_pem_;
    std::string id_;
};

// Why the tool stops before the end: its exit code, once the step that
// stopped it has said why on standard error.
struct Stop {
    int code;
};
constexpr Stop USAGE{2};
constexpr Stop FAILED{1};

template <typename T>
using Step = std::expected<T, Stop>;

struct Arguments {
    std::string version;
    fenwix::Settings bases;
    fs::path input;
    fs::path web_root;
    std::optional<fs::path> uninstaller;
    std::optional<fs::path> key_file;
    std::optional<std::string> sequence;
    std::optional<std::string> expires;
    std::optional<std::string> expires_in_days;
    bool no_expires = false;
};

struct Signing {
    SigningKey key;
    std::uint64_t sequence = 0;
    std::optional<std::string> expires;
};

// Each file of the release by its path in the release, to where it is read from.
using Sources = std::map<fs::path, fs::path>;

// The default lifetime of a signed release: makers publish more often than
// that, and an installer offered a stale manifest refuses it.
constexpr long DEFAULT_EXPIRY_DAYS = 30;
constexpr std::uint64_t MAX_SEQUENCE = 9007199254740991;  // 2^53 - 1

// A time as a signed manifest writes it: UTC, YYYY-MM-DDTHH:MM:SSZ.
std::string utc_time_text(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Stop usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--uninstaller FILE]\n"
                 "          [--sign KEY.pem [--sequence N] [--expires YYYY-MM-DDTHH:MM:SSZ | --expires-in DAYS | --no-expires]]\n"
                 "          VERSION PRIMARY_BASE RELEASE_BASE INPUT_FOLDER WEB_ROOT\n",
                 program);
    return USAGE;
}

Step<Arguments> parse_arguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--uninstaller" && has_value) {
            arguments.uninstaller = argv[++i];
        } else if (argument == "--sign" && has_value) {
            arguments.key_file = argv[++i];
        } else if (argument == "--sequence" && has_value) {
            arguments.sequence = argv[++i];
        } else if (argument == "--expires" && has_value) {
            arguments.expires = argv[++i];
        } else if (argument == "--expires-in" && has_value) {
            arguments.expires_in_days = argv[++i];
        } else if (argument == "--no-expires") {
            arguments.no_expires = true;
        } else if (argument.starts_with("--")) {
            return std::unexpected(usage(argv[0]));
        } else {
            positional.push_back(argument);
        }
    }
    const int expiry_choices = (arguments.expires ? 1 : 0) + (arguments.expires_in_days ? 1 : 0) + (arguments.no_expires ? 1 : 0);
    const bool signing_options = arguments.sequence || expiry_choices > 0;
    if (positional.size() != 5 || (!arguments.key_file && signing_options) || expiry_choices > 1) {
        return std::unexpected(usage(argv[0]));
    }
    arguments.version = positional[0];
    arguments.bases = fenwix::Settings{positional[1], positional[2], ""};
    arguments.input = positional[3];
    arguments.web_root = positional[4];
    return arguments;
}

// The key, and the sequence: the one given, or the current time in seconds
// since 1970, so that each release made later counts higher.
Step<Signing> prepare_signing(const Arguments& arguments, const char* program) {
    Signing signing;
    if (std::string error; !signing.key.load(*arguments.key_file, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return std::unexpected(FAILED);
    }
    signing.sequence = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    if (const auto& text = arguments.sequence) {
        try {
            std::size_t used = 0;
            signing.sequence = std::stoull(*text, &used);
            if (used != text->size() || text->starts_with('-')) {
                return std::unexpected(usage(program));
            }
        } catch (const std::exception&) {
            return std::unexpected(usage(program));
        }
    }
    // Installers that saw a later release refuse an earlier sequence, and
    // past 2^53 - 1 a JSON number is no longer exact in every reader: a
    // release at that figure or above leaves no room for a later one.
    if (signing.sequence >= MAX_SEQUENCE) {
        std::fprintf(stderr, "sequence %llu leaves no room for a later release: a sequence must be below %llu\n",
                     static_cast<unsigned long long>(signing.sequence), static_cast<unsigned long long>(MAX_SEQUENCE));
        return std::unexpected(FAILED);
    }
    // Without an expiry, whoever serves the manifest can keep handing out
    // this release after later ones exist, to a machine that never saw
    // them: by default a signed release expires after DEFAULT_EXPIRY_DAYS.
    if (arguments.expires) {
        signing.expires = arguments.expires;
    } else if (!arguments.no_expires) {
        long days = DEFAULT_EXPIRY_DAYS;
        if (const auto& text = arguments.expires_in_days) {
            char* end = nullptr;
            days = std::strtol(text->c_str(), &end, 10);
            if (text->empty() || *end != '\0' || days < 1 || days > 3650) {
                return std::unexpected(usage(program));
            }
        }
        signing.expires = utc_time_text(std::chrono::system_clock::now() + std::chrono::days(days));
    } else {
        std::fprintf(stderr,
                     "WARNING: --no-expires: this release never expires. A server can keep serving it, "
                     "or serve it again after later releases, to any machine that has not installed a later one.\n");
    }
    return signing;
}

// Every file below the input folder, read where it is: a link is refused,
// not followed, since it could carry any file of the maker's machine (the
// private key included) into both web folders under a name that leads out of
// the release. A link that stays inside would only publish a file twice, but
// telling the two apart means resolving the link, and the installer refuses
// links in its own folder as well. Then the uninstaller under the name the
// installation gives it.
Step<Sources> collect_sources(const Arguments& arguments) {
    Sources sources;
    std::error_code error;
    fs::recursive_directory_iterator entry(arguments.input, error);
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(arguments.input);
        const fs::file_status status = entry->symlink_status(error);
        if (error) {
            break;
        }
        if (fs::is_symlink(status)) {
            std::fprintf(stderr,
                         "%s in the release folder is a symbolic link; a release holds files only: copy what it "
                         "points to into the folder\n",
                         relative.c_str());
            return std::unexpected(FAILED);
        }
        if (fs::is_regular_file(status)) {
            sources.emplace(relative, entry->path());
        } else if (!fs::is_directory(status)) {
            std::fprintf(stderr, "%s in the release folder is neither a file nor a folder\n", relative.c_str());
            return std::unexpected(FAILED);
        }
    }
    if (error) {
        std::fprintf(stderr, "cannot read the release folder %s: %s\n", arguments.input.c_str(), error.message().c_str());
        return std::unexpected(FAILED);
    }
    const fs::path uninstaller_name(fenwix::layout::UNINSTALLER_NAME);
    if (arguments.uninstaller) {
        if (!fs::is_regular_file(*arguments.uninstaller)) {
            std::fprintf(stderr, "no uninstaller at %s\n", arguments.uninstaller->c_str());
            return std::unexpected(FAILED);
        }
        sources.insert_or_assign(uninstaller_name, *arguments.uninstaller);
    } else if (!sources.contains(uninstaller_name)) {
        std::fprintf(stderr, "a release needs %s: name it with --uninstaller FILE\n", uninstaller_name.c_str());
        return std::unexpected(FAILED);
    }
    return sources;
}

// The installer's own rules for the entries it is about to be given, so that
// a release it would refuse is never signed: the path rules, letter-case
// duplicates, the asset urls and the names the installer keeps for itself.
Step<void> check_release_entries(const Sources& sources, const fenwix::Settings& bases) {
    fenwix::Manifest manifest;
    for (const auto& [relative, source] : sources) {
        const std::string path = relative.generic_string();
        // The manifest is JSON, which holds UTF-8 only; the rules below take
        // that as given.
        if (!fenwix::platform::is_valid_utf8(path)) {
            std::fprintf(stderr, "%s in the release folder is not named in UTF-8, which a manifest must be\n",
                         fenwix::platform::to_valid_utf8(path).c_str());
            return std::unexpected(FAILED);
        }
        const std::string asset = fenwix::release_asset_url(bases, path).substr(bases.release_base.size());
        manifest.files.push_back(fenwix::FileEntry{path, std::string(64, '0'), bases.primary_base + asset});
    }
    auto checked = fenwix::check_entries(manifest);
    if (checked) {
        checked = fenwix::check_manifest_urls(bases, manifest);
    }
    if (checked) {
        checked = fenwix::check_staging_names(manifest.files);
    }
    if (!checked) {
        std::fprintf(stderr, "the installer would refuse this release: %s\n", checked.error().c_str());
        return std::unexpected(FAILED);
    }
    return {};
}

struct PublishedFiles {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    std::string updater_hash;
};

// Copies each file under both bases as its release asset and makes its
// manifest entry; a signed release adds each file's size.
Step<PublishedFiles> publish_files(const Sources& sources, const Arguments& arguments, bool with_sizes) {
    const fenwix::Settings& bases = arguments.bases;
    PublishedFiles published;
    for (const auto& [relative, source] : sources) {
        const std::string path = relative.generic_string();
        const auto digest = fenwix::sha256_file(source);
        if (!digest) {
            std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), digest.error().text().c_str());
            return std::unexpected(FAILED);
        }
        const std::string release_url = fenwix::release_asset_url(bases, path);
        const std::string asset = release_url.substr(bases.release_base.size());
        for (const std::string& base : {bases.primary_base, bases.release_base}) {
            const fs::path target = arguments.web_root / path_of(base) / asset;
            fs::create_directories(target.parent_path());
            fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        }
        if (relative.filename() == "FenwixUpdater.exe") {
            published.updater_hash = *digest;
        }
        nlohmann::ordered_json entry{{"path", path}, {"sha256", *digest}, {"url", bases.primary_base + asset}};
        if (with_sizes) {
            entry["size"] = static_cast<std::uint64_t>(fs::file_size(source));
        }
        published.entries.push_back(std::move(entry));
    }
    return published;
}

// The manifest's text; a signed one is read back first with the installer's
// own code, as the installer will read it.
Step<std::string> manifest_text(const std::string& version, const PublishedFiles& published,
                                const std::optional<Signing>& signing) {
    nlohmann::ordered_json manifest{{"version", version}, {"updater_hash", published.updater_hash}};
    if (signing) {
        manifest["sequence"] = signing->sequence;
        if (signing->expires) {
            manifest["expires"] = *signing->expires;
        }
    }
    manifest["files"] = published.entries;
    std::string text = manifest.dump(2) + "\n";
    if (auto members = fenwix::read_signed_members(text); signing && !members) {
        std::fprintf(stderr, "the signed manifest does not read back: %s\n", members.error().c_str());
        return std::unexpected(FAILED);
    }
    return text;
}

// Where each base serves the manifest, below the web root.
std::array<fs::path, 2> manifest_files(const Arguments& arguments) {
    return {arguments.web_root / path_of(arguments.bases.primary_base) / fenwix::layout::MANIFEST_PATH,
            arguments.web_root / path_of(arguments.bases.release_base) / fenwix::layout::MANIFEST_ASSET_NAME};
}

Step<void> write_manifests(const std::array<fs::path, 2>& files, const std::string& text, const fs::path& web_root) {
    if (!write_text(files[0], text) || !write_text(files[1], text)) {
        std::fprintf(stderr, "cannot write the manifests below %s\n", web_root.c_str());
        return std::unexpected(FAILED);
    }
    return {};
}

// The signature is checked with the installer's own code before it is written.
Step<void> write_signatures(const std::array<fs::path, 2>& manifests, const std::string& text, const Signing& signing,
                            const fs::path& web_root) {
    const std::string signature = signing.key.signature_file(text).value_or("");
    if (auto valid = fenwix::check_release_signature({signing.key.public_pem()}, text, signature); !valid) {
        std::fprintf(stderr, "the signature does not verify: %s\n", valid.error().c_str());
        return std::unexpected(FAILED);
    }
    if (!write_text(fenwix::signature_url(manifests[0].string()), signature) ||
        !write_text(fenwix::signature_url(manifests[1].string()), signature)) {
        std::fprintf(stderr, "cannot write the signature files below %s\n", web_root.c_str());
        return std::unexpected(FAILED);
    }
    return {};
}

void print_summary(const Arguments& arguments, std::size_t file_count, const std::optional<Signing>& signing) {
    std::printf("Release %s: %zu file(s) below %s\n", arguments.version.c_str(), file_count,
                arguments.web_root.c_str());
    if (signing) {
        std::printf("Signed by key %s, sequence %llu%s%s\n", signing->key.id().c_str(),
                    static_cast<unsigned long long>(signing->sequence), signing->expires ? ", expires " : "",
                    signing->expires ? signing->expires->c_str() : "");
    }
}

Step<void> make_release(int argc, char** argv) {
    const auto arguments = parse_arguments(argc, argv);
    if (!arguments) {
        return std::unexpected(arguments.error());
    }
    std::optional<Signing> signing;
    if (arguments->key_file) {
        auto prepared = prepare_signing(*arguments, argv[0]);
        if (!prepared) {
            return std::unexpected(prepared.error());
        }
        signing.emplace(std::move(*prepared));
    }
    const auto sources = collect_sources(*arguments);
    if (!sources) {
        return std::unexpected(sources.error());
    }
    if (auto checked = check_release_entries(*sources, arguments->bases); !checked) {
        return checked;
    }
    const auto published = publish_files(*sources, *arguments, signing.has_value());
    if (!published) {
        return std::unexpected(published.error());
    }
    const auto text = manifest_text(arguments->version, *published, signing);
    if (!text) {
        return std::unexpected(text.error());
    }
    const auto manifests = manifest_files(*arguments);
    if (auto written = write_manifests(manifests, *text, arguments->web_root); !written) {
        return written;
    }
    if (signing) {
        if (auto written = write_signatures(manifests, *text, *signing, arguments->web_root); !written) {
            return written;
        }
    }
    print_summary(*arguments, sources->size(), signing);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const auto made = make_release(argc, argv);
    return made ? 0 : made.error().code;
}

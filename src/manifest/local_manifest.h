#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "product/installation_layout.h"
#include "platform/os_error.h"

namespace fenwix {

// What was installed: the release's version and, per entry path exactly as
// the manifest wrote it, the entry's digest.
struct LocalManifest {
    std::string version;
    std::map<std::string, std::string> files;
};

// The file's exact text: two-space indentation, members in byte order, no
// line break after the final brace.
std::string local_manifest_text(const LocalManifest& manifest);

// Writes layout::LOCAL_MANIFEST_NAME in the folder so that a reader sees
// either the previous file or the complete new one, never a part. On failure
// the staging file is gone, the previous file is untouched, and the error is
// that of the step that failed.
std::expected<void, platform::OsError> save_local_manifest(const LocalManifest& manifest,
                                                           const std::filesystem::path& folder);

// Reads what save_local_manifest wrote: an object with a string "version" and
// a "files" object whose members are strings; other members are skipped. The
// error names what is wrong and where ("... at line L column C").
std::expected<LocalManifest, std::string> parse_local_manifest(std::string_view text);

// The folder's layout::LOCAL_MANIFEST_NAME, read and parsed; the error names
// the file.
std::expected<LocalManifest, std::string> load_local_manifest(const std::filesystem::path& folder);

}  // namespace fenwix

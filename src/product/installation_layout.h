#pragma once

// What an installation of Fenwix consists of, by name: the files in the
// installation folder, the keys below HKEY_CURRENT_USER, the links, and where
// a release publishes the manifest that lists the files. The installer writes
// these, the uninstaller removes them and the release tool publishes them,
// each with the names from this one list, so that no part can leave behind
// what another part put there, or look for it under another name.

#include <string_view>

namespace fenwix::layout {

// In the installation folder, beside the release's other files.
inline constexpr std::string_view PROGRAM_NAME = "Fenwix.exe";
// Every release carries it at the top of the folder; the uninstall entry
// names it.
inline constexpr std::string_view UNINSTALLER_NAME = "FenwixUninstaller.exe";
// What was installed, written after the files; the next installation removes
// the files it lists that the new release no longer ships, the uninstaller
// the files it lists, and then the list.
inline constexpr std::string_view LOCAL_MANIFEST_NAME = ".fenwix_manifest.json";

// Below HKEY_CURRENT_USER.
// The entry in Add or Remove Programs; the uninstaller removes it.
inline constexpr std::string_view UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix";
// The 1-click protocol's scheme and its class key; the uninstaller removes
// the key while its command still starts this installation's program.
inline constexpr std::string_view URL_SCHEME = "fenwix-launcher";
inline constexpr std::string_view PROTOCOL_KEY = "Software\\Classes\\fenwix-launcher";
static_assert(PROTOCOL_KEY.ends_with(URL_SCHEME) &&
              PROTOCOL_KEY.substr(0, PROTOCOL_KEY.size() - URL_SCHEME.size()) == "Software\\Classes\\");
// The highest signed release this user installed (REG_SZ, decimal digits).
// The uninstaller leaves it on purpose: without it, the next installation
// would take an older signed release again, the rollback the sequence is
// there to refuse.
inline constexpr std::string_view SETUP_KEY = "Software\\Fenwix\\Setup";
inline constexpr std::string_view RELEASE_SEQUENCE_VALUE = "ReleaseSequence";

// The links, on the desktop and in the Start Menu (this folder below
// RoamingAppData). The uninstaller removes one only while it opens this
// installation's program.
inline constexpr std::string_view LINK_NAME = "Fenwix.lnk";
inline constexpr std::string_view START_MENU_FOLDER = "Microsoft/Windows/Start Menu/Programs";

// Where a release's manifest is published: this path under the primary base,
// and as the release asset of that path (each separator written as "__")
// under the release base. Its signature has the same URL with the suffix.
inline constexpr std::string_view MANIFEST_PATH = "windows/manifest.json";
inline constexpr std::string_view MANIFEST_ASSET_NAME = "windows__manifest.json";
inline constexpr std::string_view SIGNATURE_SUFFIX = ".sig";

}  // namespace fenwix::layout

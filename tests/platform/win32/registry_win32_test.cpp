// Project headers first: platform/registry.h names its codes as <windows.h>
// defines them.
#include "installer/uninstall_entry.h"
#include "integration/url_protocol.h"
#include "integration/registry_ops.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "platform/win32/wide_text.h"
#include "uninstaller/uninstall.h"
#include "support/registry_crosscheck.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace fenwix {
namespace {

using platform::win32::to_wide;

const std::wstring UNINSTALL_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix";
const std::wstring CLASS_KEY = L"Software\\Classes\\fenwix-launcher";
const std::wstring TEST_KEY = L"Software\\FenwixTest";

struct RegValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    bool operator==(const RegValue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RegValue& value) {
    out << "type " << value.type << ", bytes";
    for (BYTE b : value.bytes) out << ' ' << std::hex << int(b) << std::dec;
    return out;
}

RegValue text_value(std::string_view utf8) {
    const std::wstring text = to_wide(utf8);
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return {REG_SZ, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * 2)};
}

RegValue dword_value(std::initializer_list<BYTE> little_endian) { return {REG_DWORD, little_endian}; }

std::optional<RegValue> query(const std::wstring& subkey, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegValue value;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.bytes.resize(size);
        status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size);
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::optional(value) : std::nullopt;
}

bool key_exists(const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Every value below a key, by key path and value name.
using Snapshot = std::map<std::wstring, std::map<std::wstring, RegValue>>;

void snapshot(HKEY parent, const std::wstring& path, Snapshot& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    auto& values = out[path];
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384];
        DWORD name_size = 16384;
        RegValue value;
        DWORD size = 0;
        if (RegEnumValueW(key, i, name, &name_size, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
            break;
        }
        value.bytes.resize(size);
        name_size = 16384;
        RegEnumValueW(key, i, name, &name_size, nullptr, &value.type, value.bytes.data(), &size);
        values[std::wstring(name, name_size)] = value;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD name_size = 256;
        if (RegEnumKeyExW(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        snapshot(parent, path + L"\\" + std::wstring(name, name_size), out);
    }
    RegCloseKey(key);
}

Snapshot install_keys() {
    Snapshot out;
    snapshot(HKEY_CURRENT_USER, UNINSTALL_KEY, out);
    snapshot(HKEY_CURRENT_USER, CLASS_KEY, out);
    return out;
}

class RegistryWin32 : public ::testing::Test {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override {
        for (const auto& key : {UNINSTALL_KEY, CLASS_KEY, TEST_KEY}) {
            RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
            RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
        }
    }
};

TEST_F(RegistryWin32, TheUninstallEntryReadsBackWithItsTypesBytesAndTerminators) {
    // 5,000,000 bytes are 4882 KiB: 0x1312, little-endian.
    const auto written = write_uninstall_entry(uninstall_entry_values("C:\\Apps\\Zo\xC3\xAB\\", "", 5'000'000));
    ASSERT_TRUE(written.has_value()) << written.error();
    const std::vector<std::pair<std::wstring, RegValue>> expected = {
        {L"DisplayName", text_value("Fenwix")},
        {L"DisplayVersion", RegValue{REG_SZ, {0, 0}}},
        {L"Publisher", text_value("Fenwix")},
        {L"InstallLocation", text_value("C:\\Apps\\Zo\xC3\xAB\\")},
        {L"DisplayIcon", text_value("C:\\Apps\\Zo\xC3\xAB\\Fenwix.exe")},
        {L"UninstallString", text_value("\"C:\\Apps\\Zo\xC3\xAB\\FenwixUninstaller.exe\"")},
        {L"EstimatedSize", dword_value({0x12, 0x13, 0x00, 0x00})},
        {L"NoModify", dword_value({1, 0, 0, 0})},
        {L"NoRepair", dword_value({1, 0, 0, 0})},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(query(UNINSTALL_KEY, name), value) << platform::win32::to_utf8(name);
    }
    EXPECT_EQ(text_value("Zo\xC3\xAB").bytes, (std::vector<BYTE>{'Z', 0, 'o', 0, 0xEB, 0, 0, 0}));
    EXPECT_EQ(install_keys()[UNINSTALL_KEY].size(), expected.size());
}

TEST_F(RegistryWin32, TheProtocolKeysReadBack) {
    const auto registered = integration::register_url_protocol(L"C:\\Program Files\\Fen wix\\Fenwix.exe");
    ASSERT_TRUE(registered.has_value()) << registered.error();
    EXPECT_EQ(query(CLASS_KEY, L""), text_value("URL:Fenwix Launcher Protocol"));
    EXPECT_EQ(query(CLASS_KEY, L"URL Protocol"), (RegValue{REG_SZ, {0, 0}}));
    EXPECT_EQ(query(CLASS_KEY + L"\\DefaultIcon", L""), text_value("C:\\Program Files\\Fen wix\\Fenwix.exe,0"));
    EXPECT_EQ(query(CLASS_KEY + L"\\shell\\open\\command", L""),
              text_value("\"C:\\Program Files\\Fen wix\\Fenwix.exe\" \"%1\""));
}

// What the uninstaller reads and deletes: the protocol's command decides
// whether the key is ours, compared as Windows compares paths.
TEST_F(RegistryWin32, TheUninstallerReadsTheProtocolCommandAndDeletesTheWholeTree) {
    ASSERT_TRUE(integration::register_url_protocol(L"C:\\Apps\\Fen wix\\Fenwix.exe").has_value());
    const auto text =
        platform::registry::get_string_value(u"Software\\Classes\\fenwix-launcher\\shell\\open\\command", u"");
    ASSERT_TRUE(text.has_value()) << text.error();
    ASSERT_TRUE(text->has_value());
    EXPECT_EQ(**text, u"\"C:\\Apps\\Fen wix\\Fenwix.exe\" \"%1\"");
    const std::string program = uninstaller::command_program("\"C:\\Apps\\Fen wix\\Fenwix.exe\" \"%1\"");
    EXPECT_TRUE(uninstaller::names_installed_program(program, L"c:\\apps\\FEN WIX\\"));
    EXPECT_TRUE(uninstaller::names_installed_program(program, L"\\\\?\\C:\\Apps\\Fen wix"));
    EXPECT_FALSE(uninstaller::names_installed_program(program, L"C:\\Apps\\Fen wix2"));
    const auto missing = platform::registry::get_string_value(u"Software\\Classes\\fenwix-launcher", u"Missing");
    ASSERT_TRUE(missing.has_value()) << missing.error();
    EXPECT_FALSE(missing->has_value());

    EXPECT_EQ(platform::registry::delete_key_tree(u"Software\\Classes\\FENWIX-launcher"),
              platform::registry::SUCCESS);
    EXPECT_TRUE(install_keys()[CLASS_KEY].empty());
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, CLASS_KEY.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(platform::registry::delete_key_tree(u"Software\\Classes\\fenwix-launcher"),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryWin32, KeysAreOpenedForWritingOnly) {
    auto key = integration::create_user_key("Software\\FenwixTest\\WriteOnly");
    ASSERT_TRUE(key.has_value()) << key.error();
    ASSERT_TRUE(integration::set_dword_value(*key, "Probe", 7).has_value());
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(key->native_handle()), L"Probe", nullptr, &type, nullptr, &size),
              ERROR_ACCESS_DENIED);
}

TEST_F(RegistryWin32, FailuresCarryTheStatusAndStopWhereTheyHappen) {
    // A volatile key (gone at log-off) may have no lasting children, so
    // creating one below it fails for real with ERROR_CHILD_MUST_BE_VOLATILE.
    // Its parent must exist first, or it would be made volatile as well (a
    // fresh Wine prefix has no Software\Classes yet; Windows always has one).
    ASSERT_TRUE(integration::create_user_key("Software\\Classes").has_value());
    HKEY volatile_key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, CLASS_KEY.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr,
                              &volatile_key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatile_key);

    const auto registered = integration::register_url_protocol(L"C:\\Apps\\Fenwix\\Fenwix.exe");
    EXPECT_EQ(registered, (std::expected<void, std::string>(
                              std::unexpect, "could not create HKCU\\Software\\Classes\\fenwix-launcher\\DefaultIcon "
                                             "(error 1021)")));
    EXPECT_EQ(install_keys()[CLASS_KEY].size(), 2u) << "the class key keeps its two values";
    EXPECT_FALSE(key_exists(CLASS_KEY + L"\\shell"));

    const auto nul_name = integration::create_user_key(std::string("Software\\FenwixTest\\a") + '\0' + "b");
    ASSERT_FALSE(nul_name.has_value());
    EXPECT_EQ(nul_name.error(), std::string("could not create HKCU\\Software\\FenwixTest\\a") + '\0' + "b (error 87)");
    EXPECT_FALSE(key_exists(TEST_KEY + L"\\a"));
}

TEST_F(RegistryWin32, TheHostFileOfTheSameInstallImportsToTheSameValues) {
    const char* host_file = std::getenv("FENWIX_HOST_REG_FILE");
    if (host_file == nullptr || *host_file == '\0') {
        GTEST_SKIP() << "FENWIX_HOST_REG_FILE names no file: ./test.sh exports the host layer's file for this test";
    }
    const auto installed = test::write_crosscheck_install();
    ASSERT_TRUE(installed.has_value()) << installed.error();
    const Snapshot written = install_keys();
    ASSERT_EQ(written.at(UNINSTALL_KEY).size(), 9u);
    TearDown();
    ASSERT_TRUE(install_keys().empty() || install_keys().begin()->second.empty());

    // reg.exe, unlike regedit, says when it rejects a file (exit code 1).
    std::wstring command = L"reg.exe import \"" + to_wide(host_file) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(L"C:\\windows\\system32\\reg.exe", command.data(), nullptr, nullptr, FALSE,
                               CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 99;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(exit_code, 0u) << "reg import rejected " << host_file;

    EXPECT_EQ(install_keys(), written);
}

}  // namespace
}  // namespace fenwix

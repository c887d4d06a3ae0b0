#include "platform/win32/system_info_win32.h"

#include <windows.h>

#include <charconv>

#include "platform/system_info.h"
#include "platform/win32/wide_text.h"

namespace fenwix::platform {
namespace win32 {

std::string windows_long_name(std::string_view product_name, std::string_view build_number) {
    std::string name(product_name);
    unsigned long build = 0;
    const auto [end, error] = std::from_chars(build_number.data(), build_number.data() + build_number.size(), build);
    const bool known_build = error == std::errc() && end == build_number.data() + build_number.size();
    constexpr std::string_view ten = "Windows 10 ";
    if (known_build && build >= 22000) {
        if (const auto at = name.find(ten); at != std::string::npos) {
            name.replace(at, ten.size(), "Windows 11 ");
        }
    }
    return name;
}

std::string architecture_name(std::uint16_t processor_architecture) {
    switch (processor_architecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
    case PROCESSOR_ARCHITECTURE_IA32_ON_WIN64: return "ia32";
    case PROCESSOR_ARCHITECTURE_ARM: return "arm";
    case PROCESSOR_ARCHITECTURE_ARM64: return "arm64";
    case PROCESSOR_ARCHITECTURE_IA64: return "ia64";
    case PROCESSOR_ARCHITECTURE_MIPS: return "mips";
    case PROCESSOR_ARCHITECTURE_ALPHA: return "alpha";
    case PROCESSOR_ARCHITECTURE_ALPHA64: return "alpha64";
    case PROCESSOR_ARCHITECTURE_PPC: return "powerpc";
    default: return "x86_64";
    }
}

}  // namespace win32

namespace {

std::optional<std::string> current_version_text(const wchar_t* name) {
    constexpr const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // RegGetValueW guarantees the terminator and counts it.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return win32::to_utf8(text);
}

}  // namespace

SystemInfo system_info() {
    SystemInfo info;
    info.kernel_version = current_version_text(L"CurrentBuildNumber");
    if (auto product = current_version_text(L"ProductName")) {
        info.os_long_name = win32::windows_long_name(*product, info.kernel_version.value_or(""));
    }
    // The machine's own processor, also when this program runs emulated.
    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    info.architecture = win32::architecture_name(system.wProcessorArchitecture);
    return info;
}

}  // namespace fenwix::platform

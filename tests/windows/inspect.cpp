// What the Windows end-to-end check reads back through Windows' own APIs, as
// UTF-8 lines on standard output:
//   windows_inspect registry       every value of the uninstall entry and of
//                                  the URL protocol's keys: KEY|NAME|TYPE|VALUE
//   windows_inspect link FILE      the link as the shell's link object loads
//                                  it: target|working folder
//   windows_inspect folder NAME    a known folder's path (Desktop, LocalAppData,
//                                  RoamingAppData)
//   windows_inspect version FILE   the version resource: description|version|
//                                  file version numbers|icons in the file
//   windows_inspect uninstall      starts the uninstall entry's UninstallString
//                                  as Windows does (CreateProcessW with that
//                                  command line), waits for it and prints
//                                  command|exit code
//   windows_inspect temp           the user's temporary folder
//   windows_inspect sleep SECONDS  does nothing for that long (copied as
//                                  Fenwix.exe, it is a running Fenwix)
//   windows_inspect tree TITLE     the window's tree as a screen reader reads it
//                                  through Active Accessibility, one element a
//                                  line, indented by depth: role (Windows' own
//                                  role text) "name" (description) value and
//                                  states; exit code 4 when there is no tree
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <tlhelp32.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Converts in two passes: the first call, given no buffer, returns the number of bytes, and the
// second fills a string of that size. The length is passed explicitly, so no terminating zero ends
// up in the result. One "é" gives size 2; an empty view gives size 0 and an empty string.
std::string utf8(std::wstring_view wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

// Writes by length, so a zero character inside a registry value does not cut the line short.
void print(const std::string& line) { std::fwrite(line.data(), 1, line.size(), stdout); std::fputc('\n', stdout); }

// Every value of one key, in the order the registry enumerates them.
bool dump_key(const std::wstring& key_name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        print(utf8(key_name) + "|missing");
        return false;
    }
    // The number of values is not asked for beforehand; the index rises until RegEnumValueW
    // returns something other than success.
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        // Both sizes are set afresh on each pass because RegEnumValueW overwrites them with the
        // lengths it found; left as they were, a longer value after a short one would not fit.
        // name_size counts characters, data_size counts bytes.
        DWORD name_size = 16384;
        DWORD type = 0;
        std::vector<BYTE> data(65536);
        DWORD data_size = static_cast<DWORD>(data.size());
        const LSTATUS status = RegEnumValueW(key, index, name, &name_size, nullptr, &type, data.data(), &data_size);
        if (status != ERROR_SUCCESS) {
            break;
        }
        std::string value;
        std::string type_name;
        if (type == REG_SZ) {
            type_name = "REG_SZ";
            // The size is in bytes and a wchar_t takes two here: "ab" stored with its zero is 6
            // bytes, so 3 characters, and 2 once the zero is dropped.
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data_size / sizeof(wchar_t));
            // The stored size counts the terminating zero, as RegSetValueExW is told to.
            if (!text.empty() && text.back() == L'\0') {
                text.pop_back();
            } else {
                // A missing final zero shows in the type column, so it can be told from a
                // well-formed value. A value with no data at all lands here too.
                type_name = "REG_SZ(unterminated)";
            }
            value = utf8(text);
        } else if (type == REG_DWORD && data_size == 4) {
            type_name = "REG_DWORD";
            DWORD number = 0;
            memcpy(&number, data.data(), 4);
            value = std::to_string(number);
        } else {
            // Other types show only their number and an empty value, and so does a REG_DWORD that
            // is not 4 bytes long, which prints as type4.
            type_name = "type" + std::to_string(type);
        }
        // A key's default value has an empty name and is shown as "@". After the call name_size
        // leaves out the terminating zero, so it is the exact length of the name.
        print(utf8(key_name) + "|" + (name_size == 0 ? std::string("@") : utf8(std::wstring(name, name_size))) + "|" +
              type_name + "|" + value);
    }
    RegCloseKey(key);
    return true;
}

int registry() {
    bool all = true;
    for (const wchar_t* key : {L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix",
                               L"Software\\Classes\\fenwix-launcher", L"Software\\Classes\\fenwix-launcher\\DefaultIcon",
                               L"Software\\Classes\\fenwix-launcher\\shell\\open\\command"}) {
        // dump_key stands left of && so that it runs for every key; the other way round, the first
        // missing key would stop the listing.
        all = dump_key(key) && all;
    }
    return all ? 0 : 1;
}

// Returns 2 when COM or the shell's link object cannot be had, 1 when the file does not load as a
// link, and 0 once its line is printed.
int link(const wchar_t* file) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 2;
    }
    IShellLinkW* shell_link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link)))) {
        return 2;
    }
    int code = 1;
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file, STGM_READ))) {
            wchar_t target[MAX_PATH] = {};
            wchar_t folder[MAX_PATH] = {};
            // SLGP_RAWPATH asks for the path as the link stores it, with environment variables
            // left unexpanded.
            shell_link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
            shell_link->GetWorkingDirectory(folder, MAX_PATH);
            print(utf8(target) + "|" + utf8(folder));
            code = 0;
        }
        persist->Release();
    }
    // The interfaces are released before CoUninitialize, since COM may unload the code behind
    // them.
    shell_link->Release();
    CoUninitialize();
    return code;
}

int folder(std::wstring_view name) {
    // An unknown name gives a null id, which the condition below tests before it dereferences the
    // pointer.
    const KNOWNFOLDERID* id = name == L"Desktop"          ? &FOLDERID_Desktop
                              : name == L"LocalAppData"   ? &FOLDERID_LocalAppData
                              : name == L"RoamingAppData" ? &FOLDERID_RoamingAppData
                                                          : nullptr;
    PWSTR path = nullptr;
    if (id == nullptr || FAILED(SHGetKnownFolderPath(*id, 0, nullptr, &path))) {
        return 1;
    }
    print(utf8(path));
    // SHGetKnownFolderPath allocates the string and leaves it to the caller to free with
    // CoTaskMemFree.
    CoTaskMemFree(path);
    return 0;
}

int version(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) {
        return 1;
    }
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(file, 0, size, data.data())) {
        return 1;
    }
    // Looks up one string in the 040904B0 table only; a name not found there gives "?". The length
    // counts the terminating zero, so "1.2.3" comes back as 6 and 5 characters are kept. The test
    // for 0 keeps length - 1 from wrapping round.
    const auto text = [&](const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(data.data(), query.c_str(), &value, &length) || length == 0) {
            return std::string("?");
        }
        return utf8(std::wstring_view(static_cast<const wchar_t*>(value), length - 1));
    };
    // VerQueryValueW makes this point into data rather than copying, so data must outlive its use.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size) || fixed == nullptr) {
        return 1;
    }
    // Each 32-bit half packs two numbers, the high word first: 0x00010002 and 0x00030000 print as
    // 1.2.3.0.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    // With index -1 and no arrays to fill, ExtractIconExW returns the number of icons in the file
    // and extracts none.
    const UINT icons = ExtractIconExW(file, -1, nullptr, nullptr, 0);
    print(text(L"ProductName") + "|" + text(L"ProductVersion") + "|" + numbers + "|" + std::to_string(icons));
    return 0;
}

int uninstall() {
    wchar_t command[32768] = {};
    // RegGetValueW takes the size in bytes, not characters. It also guarantees the terminating
    // zero, which the copy into line relies on.
    DWORD size = sizeof command;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fenwix",
                     L"UninstallString", RRF_RT_REG_SZ, nullptr, command, &size) != ERROR_SUCCESS) {
        print("no UninstallString");
        return 1;
    }
    // Copied for printing, because CreateProcessW may write into the command buffer it is given;
    // for the same reason that buffer cannot be a constant.
    const std::wstring line = command;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // With no application name, Windows takes the program from the start of the command line, so
    // the quoting stored in the registry is put to the test as well.
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        print(utf8(line) + "|not started (" + std::to_string(GetLastError()) + ")");
        return 1;
    }
    // The exit code is final only after this wait; before it, GetExitCodeProcess would report
    // STILL_ACTIVE. Only the process started here is waited for, not those it starts in turn.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    print(utf8(line) + "|" + std::to_string(code));
    // The started program's own exit code goes into the printed line; 0 here means only that it
    // ran and ended.
    return 0;
}

int temp() {
    wchar_t path[MAX_PATH + 2] = {};
    // The longest result is MAX_PATH + 1 characters, which fills the buffer together with the
    // terminating zero. The returned length leaves that zero out.
    const DWORD length = GetTempPathW(MAX_PATH + 2, path);
    if (length == 0) {
        return 1;
    }
    print(utf8(std::wstring_view(path, length)));
    return 0;
}

// The executable names of the running processes, one a line, as the
// installer's running-instance check sees them.
int processes() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 1;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is set first.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        print(utf8(entry.szExeFile));
    }
    CloseHandle(snapshot);
    return 0;
}

// The getter is passed as a member pointer, so name, description and value share one path. A
// getter can succeed and still give no string, hence the null test; either way the result is
// empty. The BSTR belongs to the caller and is freed here.
std::string text_of(IAccessible* element, const VARIANT& child,
                    HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
    BSTR text = nullptr;
    if (FAILED((element->*get)(child, &text)) || text == nullptr) {
        return {};
    }
    std::string result = utf8(text);
    SysFreeString(text);
    return result;
}

// One element a line, as a screen reader would say it, then those below it.
void print_tree(IAccessible* element, VARIANT child, int depth) {
    VARIANT role{};
    VARIANT state{};
    element->get_accRole(child, &role);
    element->get_accState(child, &state);
    // A role may also come as a string instead of a number; it then counts as -1 and prints as
    // "?". A state that is not a number counts as no flags.
    const long role_id = role.vt == VT_I4 ? role.lVal : -1;
    const long bits = state.vt == VT_I4 ? state.lVal : 0;
    wchar_t role_text[64] = L"?";
    if (role_id >= 0) {
        GetRoleTextW(static_cast<DWORD>(role_id), role_text, 64);
    }
    std::string line = std::string(2 * static_cast<std::size_t>(depth), ' ') + utf8(role_text) + " \"" +
                       text_of(element, child, &IAccessible::get_accName) + "\"";
    if (const std::string description = text_of(element, child, &IAccessible::get_accDescription); !description.empty()) {
        line += " (" + description + ")";
    }
    if (const std::string value = text_of(element, child, &IAccessible::get_accValue); !value.empty()) {
        line += " value: " + value;
    }
    if ((bits & STATE_SYSTEM_UNAVAILABLE) != 0) line += " unavailable";
    // A check button gets one of the two words in every case, so an unticked box is visible in the
    // output; other roles get a word only when checked.
    if (role_id == ROLE_SYSTEM_CHECKBUTTON || (bits & STATE_SYSTEM_CHECKED) != 0) {
        line += (bits & STATE_SYSTEM_CHECKED) != 0 ? " checked" : " not checked";
    }
    if ((bits & STATE_SYSTEM_SELECTED) != 0) line += " selected";
    if ((bits & STATE_SYSTEM_FOCUSED) != 0) line += " focused";
    if ((bits & STATE_SYSTEM_DEFAULT) != 0) line += " default";
    if ((bits & STATE_SYSTEM_OFFSCREEN) != 0) line += " off screen";
    if ((bits & STATE_SYSTEM_INVISIBLE) != 0) line += " invisible";
    print(line);
    // Simple parts have nothing below them. The depth limit bounds the recursion: an element at
    // depth 8 still lists its children, and those at depth 9 are printed without theirs.
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF || depth > 8) {
        return;
    }
    long count = 0;
    if (FAILED(element->get_accChildCount(&count)) || count <= 0) {
        return;
    }
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long obtained = 0;
    if (FAILED(AccessibleChildren(element, 0, count, children.data(), &obtained))) {
        return;
    }
    // AccessibleChildren may give fewer entries than the count asked for, so only those obtained
    // are read.
    for (long index = 0; index < obtained; ++index) {
        VARIANT& entry = children[static_cast<std::size_t>(index)];
        // A child arrives either as an object, which is asked for its own IAccessible and then
        // described as itself, or as a number, which is described through the present element.
        if (entry.vt == VT_DISPATCH && entry.pdispVal != nullptr) {
            IAccessible* inner = nullptr;
            if (SUCCEEDED(entry.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&inner)))) {
                VARIANT self{};
                self.vt = VT_I4;
                self.lVal = CHILDID_SELF;
                print_tree(inner, self, depth + 1);
                inner->Release();
            }
        } else if (entry.vt == VT_I4) {
            print_tree(element, entry, depth + 1);
        }
        // Drops the reference AccessibleChildren handed over with an object child; inner was a
        // separate reference with its own Release.
        VariantClear(&entry);
    }
}

int tree(const wchar_t* title) {
    // Matches the whole title among top-level windows, whatever their window class.
    HWND window = FindWindowW(nullptr, title);
    if (window == nullptr) {
        print("no window");
        return 1;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    IAccessible* root = nullptr;
    // OBJID_CLIENT starts the tree at the window's client area, leaving out the frame and title
    // bar.
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&root))) ||
        root == nullptr) {
        print("no Active Accessibility object for the window");
        return 4;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    print_tree(root, self, 0);
    root->Release();
    CoUninitialize();
    return 0;
}

}  // namespace

// Each command is matched together with its argument count, so argv[2] is read only where it
// exists. An unknown command or a wrong count falls through to the usage text and exit code 2.
int wmain(int argc, wchar_t** argv) {
    const std::wstring_view command = argc > 1 ? argv[1] : L"";
    if (command == L"registry" && argc == 2) {
        return registry();
    }
    if (command == L"link" && argc == 3) {
        return link(argv[2]);
    }
    if (command == L"folder" && argc == 3) {
        return folder(argv[2]);
    }
    if (command == L"version" && argc == 3) {
        return version(argv[2]);
    }
    if (command == L"uninstall" && argc == 2) {
        return uninstall();
    }
    if (command == L"temp" && argc == 2) {
        return temp();
    }
    if (command == L"processes" && argc == 2) {
        return processes();
    }
    if (command == L"tree" && argc == 3) {
        return tree(argv[2]);
    }
    if (command == L"sleep" && argc == 3) {
        // Sleep takes milliseconds, so "3" becomes 3000. Text that does not start with a number
        // parses as 0 and returns at once.
        Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000);
        return 0;
    }
    std::fputs("usage: windows_inspect registry | link FILE | folder NAME | version FILE | uninstall | temp | processes | sleep SECONDS | tree TITLE\n",
               stderr);
    return 2;
}

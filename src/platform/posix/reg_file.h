#pragma once

// The host's stand-in for HKEY_CURRENT_USER lives in a regedit export file
// ("Windows Registry Editor Version 5.00", UTF-16LE with a byte-order mark,
// CRLF lines), so the file can be imported into a real registry as it is.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fenwix::platform::host_registry {

struct Value {
    std::u16string name;  // empty: the key's default value
    // REG_SZ text without its terminator, or a REG_DWORD.
    std::variant<std::u16string, std::uint32_t> data;
};

struct Key {
    std::u16string path;  // below HKEY_CURRENT_USER; empty for the hive's root
    std::vector<Value> values;
};

// Key and value names compare without regard to ASCII case, as Windows does;
// the spelling that came first is kept.
class Hive {
public:
    Key* find(std::u16string_view path);
    // Adds the key and each missing key above it; true when anything was added.
    bool add_with_parents(std::u16string_view path);
    // Replaces a value of the same name in place, or appends a new one.
    static void set(Key& key, Value value);
    // The value of that name, or null.
    static const Value* value(const Key& key, std::u16string_view name);
    // Removes the key and every key below it; false when there was none.
    bool erase_tree(std::u16string_view path);

    const std::vector<Key>& keys() const { return keys_; }

private:
    std::vector<Key> keys_;
};

struct FormatError {
    std::size_t line = 0;  // 1-based; 0 for the file as a whole
    std::string reason;
};

std::expected<Hive, FormatError> parse_reg_file(std::string_view bytes);

// Keys sorted like regedit's export (by path, component by component).
std::string format_reg_file(const Hive& hive);

// Names with a line break or a zero unit have no form in the file: a name is
// written between quotes on one line and has no hexadecimal spelling.
bool is_representable_name(std::u16string_view name);

}  // namespace fenwix::platform::host_registry

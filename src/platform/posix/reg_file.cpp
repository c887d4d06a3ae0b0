#include "platform/posix/reg_file.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "platform/text_case.h"
#include "platform/text_encoding.h"

namespace fenwix::platform::host_registry {
namespace {

constexpr std::u16string_view HEADER = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view HIVE = u"HKEY_CURRENT_USER";
constexpr std::u16string_view CRLF = u"\r\n";
// regedit wraps hexadecimal data so that no line passes 80 columns.
constexpr std::size_t HEX_WRAP_COLUMN = 77;

// regedit compares key and value names by ASCII case only.
bool same_name(std::u16string_view a, std::u16string_view b) { return equals_ignoring_ascii_case(a, b); }

std::vector<std::u16string_view> components(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    while (!path.empty()) {
        const auto cut = path.find(u'\\');
        parts.push_back(path.substr(0, cut));
        path = cut == std::u16string_view::npos ? std::u16string_view{} : path.substr(cut + 1);
    }
    return parts;
}

bool path_before(const Key& a, const Key& b) {
    const auto pa = components(a.path);
    const auto pb = components(b.path);
    return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end(),
                                        [](std::u16string_view x, std::u16string_view y) {
                                            return std::lexicographical_compare(
                                                x.begin(), x.end(), y.begin(), y.end(),
                                                [](char16_t l, char16_t r) { return ascii_lower(l) < ascii_lower(r); });
                                        });
}

bool needs_hex(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n' || c == 0; });
}

void append_quoted(std::u16string& out, std::u16string_view text) {
    out += u'"';
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"') {
            out += u'\\';
        }
        out += c;
    }
    out += u'"';
}

// REG_SZ as hex(1): the UTF-16LE bytes with the terminator. Text with a line
// break or a zero unit cannot be written between quotes without changing the
// file's structure, so it takes this form.
void append_hex_string(std::u16string& out, std::size_t line_start, std::u16string_view text) {
    out += u"hex(1):";
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2 + 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += hex_digit(bytes[i] >> 4);
        out += hex_digit(bytes[i]);
        if (i + 1 == bytes.size()) {
            break;
        }
        out += u',';
        if (out.size() - line_start >= HEX_WRAP_COLUMN) {
            out += u"\\\r\n  ";
            line_start = out.size() - 2;
        }
    }
}

void append_value(std::u16string& out, const Value& value) {
    const std::size_t line_start = out.size();
    if (value.name.empty()) {
        out += u'@';
    } else {
        append_quoted(out, value.name);
    }
    out += u'=';
    if (const auto* number = std::get_if<std::uint32_t>(&value.data)) {
        const std::string hex = fmt::format("dword:{:08x}", *number);
        out.append(hex.begin(), hex.end());
    } else {
        const auto& text = std::get<std::u16string>(value.data);
        if (needs_hex(text)) {
            append_hex_string(out, line_start, text);
        } else {
            append_quoted(out, text);
        }
    }
    out += CRLF;
}

// Reads the lines of one file; a hex(1) value may continue over several.
class Parser {
public:
    explicit Parser(std::u16string_view text) {
        while (!text.empty()) {
            const auto cut = text.find(u'\n');
            std::u16string_view line = text.substr(0, cut);
            if (!line.empty() && line.back() == u'\r') {
                line.remove_suffix(1);
            }
            lines_.push_back(line);
            text = cut == std::u16string_view::npos ? std::u16string_view{} : text.substr(cut + 1);
        }
    }

    std::expected<Hive, FormatError> run() {
        if (lines_.empty() || lines_[0] != HEADER) {
            return fail(1, "the first line is not \"Windows Registry Editor Version 5.00\"");
        }
        for (index_ = 1; index_ < lines_.size(); ++index_) {
            const std::u16string_view line = lines_[index_];
            if (line.empty() || line[0] == u';') {
                continue;
            }
            const bool ok = line[0] == u'[' ? section(line) : value(line);
            if (!ok) {
                return std::unexpected(error_);
            }
        }
        return std::move(hive_);
    }

private:
    std::expected<Hive, FormatError> fail(std::size_t line, std::string reason) {
        return std::unexpected(FormatError{line, std::move(reason)});
    }

    bool reject(std::string reason) {
        error_ = FormatError{index_ + 1, std::move(reason)};
        return false;
    }

    bool section(std::u16string_view line) {
        if (line.back() != u']') {
            return reject("a key line does not end with ']'");
        }
        std::u16string_view path = line.substr(1, line.size() - 2);
        if (!same_name(path.substr(0, HIVE.size()), HIVE)) {
            return reject("a key lies outside HKEY_CURRENT_USER");
        }
        path.remove_prefix(HIVE.size());
        if (!path.empty()) {
            if (path[0] != u'\\' || path.size() == 1) {
                return reject("a key line names no key below HKEY_CURRENT_USER");
            }
            path.remove_prefix(1);
        }
        for (std::u16string_view part : components(path)) {
            if (part.empty()) {
                return reject("a key path has an empty component");
            }
        }
        if (!path.empty() && path.back() == u'\\') {
            return reject("a key path ends with a backslash");
        }
        hive_.add_with_parents(path);
        current_ = std::u16string(path);
        return true;
    }

    // A quoted text with \\ and \" as its only escapes; `rest` is left after
    // the closing quote.
    std::optional<std::u16string> quoted(std::u16string_view& rest) {
        if (rest.empty() || rest[0] != u'"') {
            return std::nullopt;
        }
        std::u16string text;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            const char16_t c = rest[i];
            if (c == u'"') {
                rest.remove_prefix(i + 1);
                return text;
            }
            if (c == u'\\') {
                if (i + 1 >= rest.size() || (rest[i + 1] != u'\\' && rest[i + 1] != u'"')) {
                    return std::nullopt;
                }
                text += rest[++i];
                continue;
            }
            text += c;
        }
        return std::nullopt;
    }

    bool value(std::u16string_view line) {
        if (!current_) {
            return reject("a value comes before any key");
        }
        Value parsed;
        std::u16string_view rest = line;
        if (rest[0] == u'@') {
            rest.remove_prefix(1);
        } else {
            auto name = quoted(rest);
            if (!name) {
                return reject("a value name is not a quoted text");
            }
            parsed.name = std::move(*name);
        }
        if (rest.empty() || rest[0] != u'=') {
            return reject("a value name is not followed by '='");
        }
        rest.remove_prefix(1);
        if (!data(rest, parsed)) {
            return false;
        }
        Hive::set(*hive_.find(*current_), std::move(parsed));
        return true;
    }

    bool data(std::u16string_view rest, Value& parsed) {
        constexpr std::u16string_view dword = u"dword:";
        constexpr std::u16string_view hex_sz = u"hex(1):";
        if (!rest.empty() && rest[0] == u'"') {
            auto text = quoted(rest);
            if (!text || !rest.empty()) {
                return reject("a text value is not one quoted text");
            }
            parsed.data = std::move(*text);
            return true;
        }
        if (rest.starts_with(dword)) {
            rest.remove_prefix(dword.size());
            std::uint32_t number = 0;
            if (rest.size() != 8) {
                return reject("a dword value does not have eight hexadecimal digits");
            }
            for (char16_t c : rest) {
                const int digit = hex_digit(c);
                if (digit < 0) {
                    return reject("a dword value does not have eight hexadecimal digits");
                }
                number = (number << 4) | static_cast<std::uint32_t>(digit);
            }
            parsed.data = number;
            return true;
        }
        if (rest.starts_with(hex_sz)) {
            rest.remove_prefix(hex_sz.size());
            return hex_text(rest, parsed);
        }
        return reject("a value has a type other than text or dword");
    }

    bool hex_text(std::u16string_view rest, Value& parsed) {
        std::vector<std::uint8_t> bytes;
        for (;;) {
            const bool continues = !rest.empty() && rest.back() == u'\\';
            if (continues) {
                rest.remove_suffix(1);
            }
            while (!rest.empty()) {
                if (rest.size() < 2 || hex_digit(rest[0]) < 0 || hex_digit(rest[1]) < 0) {
                    return reject("hexadecimal data is not a list of two-digit bytes");
                }
                bytes.push_back(static_cast<std::uint8_t>(hex_digit(rest[0]) * 16 + hex_digit(rest[1])));
                rest.remove_prefix(2);
                if (!rest.empty()) {
                    if (rest[0] != u',') {
                        return reject("hexadecimal data is not a list of two-digit bytes");
                    }
                    rest.remove_prefix(1);
                }
            }
            if (!continues) {
                break;
            }
            if (++index_ >= lines_.size()) {
                return reject("hexadecimal data continues past the end of the file");
            }
            rest = lines_[index_];
            rest.remove_prefix(std::min(rest.find_first_not_of(u' '), rest.size()));
        }
        if (bytes.size() % 2 != 0) {
            return reject("text data has an odd number of bytes");
        }
        std::u16string text;
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        }
        if (!text.empty() && text.back() == 0) {
            text.pop_back();
        }
        parsed.data = std::move(text);
        return true;
    }

    static int hex_digit(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    std::vector<std::u16string_view> lines_;
    std::size_t index_ = 0;
    Hive hive_;
    std::optional<std::u16string> current_;
    FormatError error_;
};

}  // namespace

Key* Hive::find(std::u16string_view path) {
    for (Key& key : keys_) {
        if (same_name(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

bool Hive::add_with_parents(std::u16string_view path) {
    // A new key's path continues the spelling of the key above it, as a
    // Windows key's full name does.
    bool added = false;
    std::u16string spelled;
    std::size_t end = 0;
    for (;;) {
        const std::size_t start = end;
        end = path.find(u'\\', end);
        const std::u16string_view prefix = path.substr(0, end);
        if (const Key* existing = find(prefix)) {
            spelled = existing->path;
        } else {
            if (start != 0) {
                spelled += u'\\';
            }
            spelled += path.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
            keys_.push_back(Key{spelled, {}});
            added = true;
        }
        if (end == std::u16string_view::npos) {
            return added;
        }
        ++end;
    }
}

const Value* Hive::value(const Key& key, std::u16string_view name) {
    for (const Value& existing : key.values) {
        if (same_name(existing.name, name)) {
            return &existing;
        }
    }
    return nullptr;
}

void Hive::set(Key& key, Value value) {
    for (Value& existing : key.values) {
        if (same_name(existing.name, value.name)) {
            existing.data = std::move(value.data);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

bool Hive::erase_tree(std::u16string_view path) {
    const auto below = [&](const Key& key) {
        return same_name(key.path, path) ||
               (key.path.size() > path.size() && key.path[path.size()] == u'\\' &&
                same_name(std::u16string_view(key.path).substr(0, path.size()), path));
    };
    const auto erased = std::erase_if(keys_, below);
    return erased != 0;
}

bool is_representable_name(std::u16string_view name) { return !needs_hex(name); }

std::expected<Hive, FormatError> parse_reg_file(std::string_view bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE) {
        return std::unexpected(FormatError{0, "the file does not start with a UTF-16LE byte-order mark"});
    }
    if (bytes.size() % 2 != 0) {
        return std::unexpected(FormatError{0, "the file has an odd number of bytes for UTF-16"});
    }
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return Parser(text).run();
}

std::string format_reg_file(const Hive& hive) {
    std::vector<const Key*> order;
    for (const Key& key : hive.keys()) {
        order.push_back(&key);
    }
    std::stable_sort(order.begin(), order.end(), [](const Key* a, const Key* b) { return path_before(*a, *b); });

    std::u16string text(HEADER);
    text += CRLF;
    text += CRLF;
    for (const Key* key : order) {
        text += u'[';
        text += HIVE;
        if (!key->path.empty()) {
            text += u'\\';
            text += key->path;
        }
        text += u']';
        text += CRLF;
        for (const Value& value : key->values) {
            append_value(text, value);
        }
        text += CRLF;
    }

    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

}  // namespace fenwix::platform::host_registry

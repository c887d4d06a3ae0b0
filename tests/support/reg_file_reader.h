#pragma once

// Reads the host registry file back for tests, independently of the
// implementation: UTF-16LE with a BOM, CRLF lines, regedit's value syntax.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/text_encoding.h"
#include "support/file_text.h"

namespace fenwix::test {

using RegData = std::variant<std::string, std::uint32_t>;

struct RegSection {
    std::string key;  // as written between the brackets
    std::vector<std::pair<std::string, RegData>> values;

    std::optional<RegData> value(const std::string& name) const {
        for (const auto& [n, d] : values) {
            if (n == name) {
                return d;
            }
        }
        return std::nullopt;
    }
};

struct RegFile {
    std::vector<RegSection> sections;

    const RegSection* section(const std::string& key) const {
        for (const auto& s : sections) {
            if (s.key == key) {
                return &s;
            }
        }
        return nullptr;
    }
};

// The file's text as UTF-8; throws unless it is UTF-16LE with a BOM.
inline std::string reg_file_text(const std::filesystem::path& path) {
    const std::string bytes = read_file(path);
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.substr(0, 2) != "\xFF\xFE") {
        throw std::runtime_error("not UTF-16LE with a BOM");
    }
    std::u16string units;
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return platform::utf16_to_utf8(units);
}

namespace detail {

inline std::string unquote(const std::string& line, std::size_t& pos) {
    if (line.at(pos) != '"') {
        throw std::runtime_error("expected a quote: " + line);
    }
    std::string out;
    for (++pos;; ++pos) {
        const char c = line.at(pos);
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            const char next = line.at(++pos);
            if (next != '\\' && next != '"') {
                throw std::runtime_error("unknown escape: " + line);
            }
            out += next;
        } else {
            out += c;
        }
    }
}

}  // namespace detail

// Throws on anything it does not understand; lines must end with CRLF.
inline RegFile read_reg_file(const std::filesystem::path& path) {
    const std::string text = reg_file_text(path);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            throw std::runtime_error("a line does not end with CRLF");
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (lines.empty() || lines[0] != "Windows Registry Editor Version 5.00") {
        throw std::runtime_error("missing header");
    }
    RegFile file;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            file.sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        if (file.sections.empty()) {
            throw std::runtime_error("value outside a section");
        }
        std::size_t pos = 0;
        std::string name;
        if (line[0] == '@') {
            pos = 1;
        } else {
            name = detail::unquote(line, pos);
        }
        if (line.at(pos++) != '=') {
            throw std::runtime_error("no '=': " + line);
        }
        const std::string data = line.substr(pos);
        RegData value;
        if (data.rfind("dword:", 0) == 0) {
            value = static_cast<std::uint32_t>(std::stoul(data.substr(6), nullptr, 16));
        } else if (data.rfind("hex(1):", 0) == 0) {
            std::string hex = data.substr(7);
            while (!hex.empty() && hex.back() == '\\') {
                hex.pop_back();
                std::string next = lines.at(++i);
                hex += next.substr(next.find_first_not_of(' '));
            }
            std::u16string units;
            std::vector<unsigned> bytes;
            for (std::size_t p = 0; p < hex.size(); p += 3) {
                bytes.push_back(static_cast<unsigned>(std::stoul(hex.substr(p, 2), nullptr, 16)));
            }
            for (std::size_t b = 0; b + 1 < bytes.size(); b += 2) {
                units += static_cast<char16_t>(bytes[b] | (bytes[b + 1] << 8));
            }
            if (units.empty() || units.back() != 0) {
                throw std::runtime_error("hex(1) text without its terminator");
            }
            units.pop_back();
            value = platform::utf16_to_utf8(units);
        } else {
            std::size_t q = 0;
            value = detail::unquote(data, q);
            if (q != data.size()) {
                throw std::runtime_error("text after a quoted value: " + line);
            }
        }
        file.sections.back().values.emplace_back(std::move(name), std::move(value));
    }
    return file;
}

}  // namespace fenwix::test

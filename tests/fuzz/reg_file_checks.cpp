/*
 * Parses one input as a registry file and returns the first broken property, or nothing. A refusal
 * must carry a reason and a plausible line number. An accepted hive is checked for its own
 * structure, written out, parsed again, compared with the first hive, and written once more to
 * compare the bytes. compare relies on check_hive having run first, because it takes the keys to
 * be distinct.
 */
#include "reg_file_checks.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/posix/reg_file.h"
#include "platform/text_case.h"
#include "platform/text_encoding.h"

namespace fenwix::fuzz {
namespace {

using platform::host_registry::Hive;
using platform::host_registry::Key;
using platform::host_registry::Value;

std::string shown(std::u16string_view text) { return platform::utf16_to_utf8(text); }

std::optional<std::string> check_hive(Hive& hive) {
    const auto& keys = hive.keys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& key = keys[i];
        if (key.path.starts_with(u'\\') || key.path.ends_with(u'\\') || key.path.find(u"\\\\") != std::u16string::npos) {
            return fmt::format("key {} has an empty component", shown(key.path));
        }
        // If find returns another key's address, two keys answer to the same path. Comparing
        // addresses also catches duplicates that are spelled differently but are equal to find.
        if (hive.find(key.path) != &key) {
            return fmt::format("key {} is there twice", shown(key.path));
        }
        // For `A\B\C` the parent looked up is `A\B`. A parent that find matches under another
        // spelling still fails, as starts_with compares exactly.
        if (const auto cut = key.path.rfind(u'\\'); cut != std::u16string::npos) {
            const Key* parent = hive.find(std::u16string_view(key.path).substr(0, cut));
            if (parent == nullptr || !key.path.starts_with(parent->path)) {
                return fmt::format("key {} has no parent spelled as it is", shown(key.path));
            }
        }
        for (std::size_t v = 0; v < key.values.size(); ++v) {
            if (Hive::value(key, key.values[v].name) != &key.values[v]) {
                return fmt::format("value {} of key {} is there twice", shown(key.values[v].name), shown(key.path));
            }
        }
    }
    return std::nullopt;
}

// Same keys with the same spelling and the same values in the same order;
// the key order may differ, as the writer sorts.
std::optional<std::string> compare(const Hive& read, Hive& again) {
    // With equal counts and distinct keys, finding each key of the first hive in the second leaves
    // no room for an extra one there.
    if (read.keys().size() != again.keys().size()) {
        return fmt::format("{} keys read back as {}", read.keys().size(), again.keys().size());
    }
    for (const Key& key : read.keys()) {
        const Key* other = again.find(key.path);
        if (other == nullptr || other->path != key.path) {
            return fmt::format("key {} does not read back", shown(key.path));
        }
        const auto same = [](const Value& a, const Value& b) { return a.name == b.name && a.data == b.data; };
        if (!std::ranges::equal(key.values, other->values, same)) {
            return fmt::format("the values of key {} do not read back", shown(key.path));
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> check_reg_file_input(std::string_view bytes) {
    using platform::host_registry::format_reg_file;
    using platform::host_registry::parse_reg_file;

    auto hive = parse_reg_file(bytes);
    if (!hive) {
        const std::size_t lines = static_cast<std::size_t>(std::ranges::count(bytes, '\n')) + 1;
        if (hive.error().reason.empty() || hive.error().line > lines + 1) {
            return fmt::format("refused at line {} of {} with \"{}\"", hive.error().line, lines, hive.error().reason);
        }
        return std::nullopt;
    }
    if (auto broken = check_hive(*hive)) {
        return broken;
    }
    const std::string written = format_reg_file(*hive);
    auto again = parse_reg_file(written);
    if (!again) {
        return fmt::format("the written file is refused at line {}: {}", again.error().line, again.error().reason);
    }
    if (auto broken = compare(*hive, *again)) {
        return broken;
    }
    // compare ignores the order of keys, so this is the step that notices an unstable order.
    if (format_reg_file(*again) != written) {
        return std::string("writing the file read back gives other bytes");
    }
    return std::nullopt;
}

}  // namespace fenwix::fuzz

/*
 * Turns the JSON text of a manifest into a Manifest, or into an error that says what was wrong and
 * where. One Reader walks the text once, and the functions hand it on from value to value. A false
 * return means the Reader already holds the error, so callers just pass it up and read_manifest
 * fetches it at the end. Both record kinds share one routine, which takes a shape for names and
 * messages and a callback that maps a field number to a member.
 */
#include "manifest/manifest.h"

#include <utility>

#include <fmt/format.h>

#include "manifest/json_object.h"
#include "manifest/json_reader.h"
#include "manifest/manifest_reader.h"

namespace fenwix {
namespace json {
namespace {

// Both records have three fields and may be written as an object or, with
// the fields in this order, as an array.
struct RecordShape {
    std::string_view name;
    // The index of a name is the number the read_field switches below use, so both must change
    // together.
    FieldNames<3> fields;
};

constexpr RecordShape MANIFEST_SHAPE{"Manifest", {"version", "updater_hash", "files"}};
constexpr RecordShape FILE_ENTRY_SHAPE{"FileEntry", {"path", "sha256", "url"}};

template <typename ReadField>
bool read_record_array(Reader& reader, const RecordShape& shape, ReadField& read_field) {
    if (!reader.begin_container()) {
        return false;
    }
    std::size_t count = 0;
    Reader::Next next = reader.first_element();
    for (; next == Reader::Next::Item; next = reader.next_element()) {
        // Checked before the callback runs: the switches treat every number above 1 as the last
        // field, so a fourth element would otherwise be read into `url` or `files`.
        if (count == shape.fields.size()) {
            return reader.fail_shape_at_cursor(
                fmt::format("too many elements, expected struct {} with 3 elements", shape.name));
        }
        if (!read_field(count)) {
            return false;
        }
        ++count;
    }
    if (next == Reader::Next::Error) {
        return false;
    }
    // An array that ends early is refused: `["1.0", "ab"]` stops with count 2 and gives "invalid
    // length 2, expected struct Manifest with 3 elements".
    if (count < shape.fields.size()) {
        return reader.fail_shape(
            fmt::format("invalid length {}, expected struct {} with 3 elements", count, shape.name));
    }
    reader.end_container();
    return true;
}

template <typename ReadField>
bool read_record(Reader& reader, const RecordShape& shape, ReadField read_field) {
    switch (reader.peek_value()) {
    case '{':
        return read_required_fields(reader, shape.fields, read_field);
    case '[':
        return read_record_array(reader, shape, read_field);
    default:
        return reader.fail_invalid_type(fmt::format("struct {}", shape.name));
    }
}

bool read_file_entry(Reader& reader, FileEntry& entry) {
    return read_record(reader, FILE_ENTRY_SHAPE, [&](std::size_t field) {
        switch (field) {
        case 0: return read_text(reader, entry.path);
        case 1: return read_text(reader, entry.sha256);
        default: return read_text(reader, entry.url);
        }
    });
}

bool read_files(Reader& reader, std::vector<FileEntry>& files) {
    if (reader.peek_value() != '[') {
        return reader.fail_invalid_type("a sequence");
    }
    if (!reader.begin_container()) {
        return false;
    }
    Reader::Next next = reader.first_element();
    for (; next == Reader::Next::Item; next = reader.next_element()) {
        // The entry is added first and filled in place. One that fails halfway stays in the
        // vector, but read_manifest then returns the error instead of the manifest.
        if (!read_file_entry(reader, files.emplace_back())) {
            return false;
        }
    }
    if (next == Reader::Next::Error) {
        return false;
    }
    reader.end_container();
    return true;
}

}  // namespace

std::expected<Manifest, ReadError> read_manifest(std::string_view text) {
    Reader reader(text);
    Manifest manifest;
    // The chain stops at the first failure, so reader.error() is that of the step that failed;
    // end_document must also succeed before the manifest counts.
    const bool ok = reader.begin_document() &&
                    read_record(reader, MANIFEST_SHAPE,
                                [&](std::size_t field) {
                                    switch (field) {
                                    case 0: return read_text(reader, manifest.version);
                                    case 1: return read_text(reader, manifest.updater_hash);
                                    default: return read_files(reader, manifest.files);
                                    }
                                }) &&
                    reader.end_document();
    if (!ok) {
        return std::unexpected(reader.error());
    }
    return manifest;
}

}  // namespace json

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
    auto manifest = json::read_manifest(text);
    if (!manifest) {
        return std::unexpected(manifest.error().text());
    }
    return std::move(*manifest);
}

}  // namespace fenwix

#include "integration/shell_link.h"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "platform/path_text.h"
#include "platform/text_encoding.h"

namespace fenwix::integration {
namespace {

// Field values from [MS-SHLLINK] 2.1 to 2.4.
constexpr std::uint32_t HEADER_SIZE = 0x4C;
constexpr std::uint8_t LINK_CLSID[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t HAS_LINK_INFO = 0x2;
constexpr std::uint32_t HAS_NAME = 0x4;
constexpr std::uint32_t HAS_WORKING_DIR = 0x10;
constexpr std::uint32_t IS_UNICODE = 0x80;
constexpr std::uint32_t SW_SHOWNORMAL = 1;

// A LinkInfo header this long carries the offsets of the UTF-16 paths.
constexpr std::uint32_t LINK_INFO_HEADER_SIZE = 0x24;
constexpr std::uint32_t VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1;
constexpr std::uint32_t VOLUME_ID_HEADER_SIZE = 0x10;
constexpr std::uint32_t DRIVE_FIXED = 3;

class Writer {
public:
    void u16(std::uint16_t v) { bytes(&v, 2); }
    void u32(std::uint32_t v) { bytes(&v, 4); }
    void u64(std::uint64_t v) { bytes(&v, 8); }
    void raw(const std::uint8_t* data, std::size_t size) { out_.append(reinterpret_cast<const char*>(data), size); }
    void text(std::string_view s) { out_.append(s); }
    void utf16(std::u16string_view s) {
        for (char16_t c : s) {
            u16(c);
        }
    }
    std::string take() { return std::move(out_); }

private:
    // Little-endian on every machine this is built for.
    template <typename T>
    void bytes(const T* v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            out_ += static_cast<char>((static_cast<std::uint64_t>(*v) >> (8 * i)) & 0xFF);
        }
    }
    std::string out_;
};

// The ANSI copy is for readers that ignore the UTF-16 one; the code page is
// not ours to know, so only ASCII passes.
std::string ansi(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

void write_link_info(Writer& w, std::u16string_view path) {
    const std::string ansi_path = ansi(path);
    const std::uint32_t volume_id_size = VOLUME_ID_HEADER_SIZE + 1;  // empty label
    const std::uint32_t local_base_path_offset = LINK_INFO_HEADER_SIZE + volume_id_size;
    const auto common_suffix_offset = static_cast<std::uint32_t>(local_base_path_offset + ansi_path.size() + 1);
    const std::uint32_t unicode_path_offset = common_suffix_offset + 1;
    const auto unicode_suffix_offset = static_cast<std::uint32_t>(unicode_path_offset + 2 * (path.size() + 1));
    const std::uint32_t total = unicode_suffix_offset + 2;

    w.u32(total);
    w.u32(LINK_INFO_HEADER_SIZE);
    w.u32(VOLUME_ID_AND_LOCAL_BASE_PATH);
    w.u32(LINK_INFO_HEADER_SIZE);  // VolumeID follows the header
    w.u32(local_base_path_offset);
    w.u32(0);  // no network location
    w.u32(common_suffix_offset);
    w.u32(unicode_path_offset);
    w.u32(unicode_suffix_offset);

    w.u32(volume_id_size);
    w.u32(DRIVE_FIXED);
    w.u32(0);  // serial number unknown
    w.u32(VOLUME_ID_HEADER_SIZE);
    w.text(std::string_view("", 1));

    w.text(ansi_path);
    w.text(std::string_view("", 1));
    w.text(std::string_view("", 1));  // empty common path suffix
    w.utf16(path);
    w.u16(0);
    w.u16(0);
}

}  // namespace

std::expected<ShellLink, std::string> ShellLink::to_target(const std::filesystem::path& target) {
    const std::filesystem::path named = platform::absolute_path(target);
    auto metadata = platform::file_metadata(named);
    if (!metadata) {
        return std::unexpected(
            fmt::format("failed to read {}: {}", platform::display_text(named), metadata.error().text()));
    }
    return ShellLink(platform::display_text(named), *metadata);
}

std::expected<std::string, std::string> ShellLink::encode() const {
    struct Field {
        const std::optional<std::string>* text;
        std::uint32_t flag;
        std::string_view what;
    };
    // StringData comes in this order, each present one flagged in the header.
    const Field fields[] = {{&name_, HAS_NAME, "name"}, {&working_dir_, HAS_WORKING_DIR, "working folder"}};

    std::uint32_t flags = HAS_LINK_INFO | IS_UNICODE;
    for (const Field& field : fields) {
        if (field.text->has_value()) {
            flags |= field.flag;
        }
    }

    Writer w;
    w.u32(HEADER_SIZE);
    w.raw(LINK_CLSID, sizeof LINK_CLSID);
    w.u32(flags);
    w.u32(metadata_.attributes);
    w.u64(metadata_.creation_time);
    w.u64(metadata_.last_access_time);
    w.u64(metadata_.last_write_time);
    w.u32(static_cast<std::uint32_t>(metadata_.size & 0xFFFFFFFFu));  // the low 32 bits, as the format says
    w.u32(0);                                                         // icon index
    w.u32(SW_SHOWNORMAL);
    w.u16(0);  // no hot key
    w.u16(0);
    w.u32(0);
    w.u32(0);

    const std::u16string target = platform::utf8_to_utf16(target_);
    // LinkInfo offsets are 32-bit; half of that leaves room for the rest.
    if (target.size() > std::numeric_limits<std::uint32_t>::max() / 8) {
        return std::unexpected(std::string("the shortcut's target path is too long"));
    }
    write_link_info(w, target);

    for (const Field& field : fields) {
        if (!field.text->has_value()) {
            continue;
        }
        const std::u16string text = platform::utf8_to_utf16(**field.text);
        if (text.size() > std::numeric_limits<std::uint16_t>::max()) {
            return std::unexpected(fmt::format("the shortcut's {} is too long", field.what));
        }
        w.u16(static_cast<std::uint16_t>(text.size()));
        w.utf16(text);
    }

    w.u32(0);  // TerminalBlock: no extra data
    return w.take();
}

std::expected<void, std::string> ShellLink::write(const std::filesystem::path& link) const {
    auto bytes = encode();
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    std::filesystem::path staging = link;
    staging += platform::path_from_utf8(".staging");
    const auto written = [&]() -> std::expected<void, platform::OsError> {
        auto out = platform::File::create_replacing(staging);
        if (!out) {
            return std::unexpected(out.error());
        }
        if (auto ok = out->write_all(*bytes); !ok) {
            return ok;
        }
        if (auto ok = out->sync_to_device(); !ok) {
            return ok;
        }
        out->close();
        return platform::rename_replacing(staging, link);
    }();
    if (!written) {
        (void)platform::remove_file(staging);
        return std::unexpected(
            fmt::format("failed to write {}: {}", platform::display_text(link), written.error().text()));
    }
    return {};
}

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::uint32_t> u16(std::size_t at) const { return number(at, 2); }
    std::optional<std::uint32_t> u32(std::size_t at) const { return number(at, 4); }

    // A zero-terminated string of `unit` bytes per character starting at `at`
    // and ending before `end`.
    std::optional<std::string> text(std::size_t at, std::size_t end, std::size_t unit) const {
        std::u16string wide;
        std::string narrow;
        for (std::size_t i = at; i + unit <= end; i += unit) {
            const std::uint32_t c = *number(i, unit);
            if (c == 0) {
                return unit == 2 ? platform::utf16_to_utf8(wide) : narrow;
            }
            if (unit == 2) {
                wide += static_cast<char16_t>(c);
            } else {
                narrow += static_cast<char>(c);
            }
        }
        return std::nullopt;
    }

private:
    std::optional<std::uint32_t> number(std::size_t at, std::size_t size) const {
        if (at > bytes_.size() || bytes_.size() - at < size) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at + i])) << (8 * i);
        }
        return value;
    }
    std::string_view bytes_;
};

constexpr std::uint32_t HAS_LINK_TARGET_ID_LIST = 0x1;

}  // namespace

std::optional<std::string> read_link_target(std::string_view bytes) {
    const Cursor at(bytes);
    if (at.u32(0) != HEADER_SIZE || bytes.size() < HEADER_SIZE ||
        bytes.substr(4, sizeof LINK_CLSID) != std::string_view(reinterpret_cast<const char*>(LINK_CLSID),
                                                               sizeof LINK_CLSID)) {
        return std::nullopt;
    }
    const std::uint32_t flags = *at.u32(0x14);
    std::size_t info = HEADER_SIZE;
    if (flags & HAS_LINK_TARGET_ID_LIST) {
        const auto id_list_size = at.u16(info);
        if (!id_list_size) {
            return std::nullopt;
        }
        info += 2 + *id_list_size;
    }
    if (!(flags & HAS_LINK_INFO)) {
        return std::nullopt;
    }
    const auto info_size = at.u32(info);
    const auto header_size = at.u32(info + 4);
    const auto info_flags = at.u32(info + 8);
    if (!info_size || !header_size || !info_flags || !(*info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH) ||
        *info_size > bytes.size() - info) {
        return std::nullopt;
    }
    const std::size_t end = info + *info_size;
    const bool unicode = *header_size >= LINK_INFO_HEADER_SIZE;
    const auto base_offset = at.u32(info + (unicode ? 28 : 16));
    const auto suffix_offset = at.u32(info + (unicode ? 32 : 24));
    if (!base_offset || !suffix_offset) {
        return std::nullopt;
    }
    const std::size_t unit = unicode ? 2 : 1;
    auto base = at.text(info + *base_offset, end, unit);
    auto suffix = at.text(info + *suffix_offset, end, unit);
    if (!base || !suffix) {
        return std::nullopt;
    }
    return *base + *suffix;
}

}  // namespace fenwix::integration

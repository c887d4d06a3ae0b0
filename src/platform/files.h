#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os_error.h"

namespace fenwix::platform {

// An open file. Every file the installer opens shares read, write and delete
// access with other processes, so a log or a download can be read, replaced or
// removed by someone else while it is open.
class File {
public:
    using NativeHandle = std::intptr_t;

    File() = default;
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, invalid_handle)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, invalid_handle);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    // Creates a new file at the name, write access only. Whatever was there
    // goes first: a hard link or a symbolic link at the name would otherwise
    // carry the bytes into a file that some other name shares. The file
    // opened is always the one this call made.
    // A name passed to forbid_creating is never made again: the call waits
    // there for the process to end.
    static std::expected<File, OsError> create_replacing(const std::filesystem::path& path);
    static std::expected<File, OsError> open_read(const std::filesystem::path& path);
    // Opens for reading a file that is about to be checked and started. On
    // Windows nobody else may write, rename or delete it while it is open (it
    // shares reading only), so what was checked is what starts. The host has
    // no such lock; shell_launch_held starts the open file itself instead.
    static std::expected<File, OsError> open_read_exclusive(const std::filesystem::path& path);

    // Continues short writes until every byte is written.
    std::expected<void, OsError> write_all(std::span<const std::byte> data);
    std::expected<void, OsError> write_all(std::string_view text);

    // Returns 0 at the end of the file.
    std::expected<std::size_t, OsError> read(std::span<std::byte> buffer);

    // Full flush of the file's data to the storage device.
    std::expected<void, OsError> sync_to_device();

    bool is_open() const { return handle_ != invalid_handle; }
    NativeHandle native_handle() const { return handle_; }
    void close();

private:
    static constexpr NativeHandle invalid_handle = -1;
    static std::expected<File, OsError> create_replacing_now(const std::filesystem::path& path);
    explicit File(NativeHandle handle) : handle_(handle) {}
    NativeHandle handle_ = invalid_handle;
};

// For the program's end with these files unfinished: once this returns, no
// other thread is half-way through making a file, and none makes one of these
// again (File::create_replacing waits for the process to end instead), so
// what the caller removes next stays removed. Meant for a process that ends
// right after; the names stay forbidden.
void forbid_creating(const std::vector<std::filesystem::path>& paths);

// Everything in the file, read through File::open_read, so with the same
// sharing. For the small files that are parsed in one piece.
std::expected<std::string, OsError> read_whole_file(const std::filesystem::path& path);

// A file's metadata in the terms Windows uses, which is how shortcuts record it.
struct FileMetadata {
    std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* bits
    std::uint64_t size = 0;
    // FILETIME values: 100-nanosecond intervals since 1601-01-01 UTC.
    std::uint64_t creation_time = 0;
    std::uint64_t last_access_time = 0;
    std::uint64_t last_write_time = 0;
};

// Follows symbolic links, as opening the file would.
std::expected<FileMetadata, OsError> file_metadata(const std::filesystem::path& path);

// Renames within one volume, replacing whatever file is at the target.
std::expected<void, OsError> rename_replacing(const std::filesystem::path& from,
                                              const std::filesystem::path& to);
std::expected<void, OsError> remove_file(const std::filesystem::path& path);
// Creates the folder and every missing folder above it, one at a time from the
// top, without recursion however deep the path.
std::expected<void, OsError> create_directories(const std::filesystem::path& path);
// Creates one folder; a folder already there is success. A link there, even
// one to a folder, is not a folder.
std::expected<void, OsError> create_directory(const std::filesystem::path& path);
// True when the path itself is a symbolic link, or on Windows any reparse
// point (a symbolic link, a junction, a mount point); false when it is
// something else or nothing. The link is not followed.
std::expected<bool, OsError> is_link(const std::filesystem::path& path);
// Removes a folder only when it is empty; a folder with anything in it stays
// and the error says why.
std::expected<void, OsError> remove_empty_folder(const std::filesystem::path& path);

// Which file a name leads to, whatever the name: the volume and the file's
// number on it (the volume serial and file index on Windows, the device and
// inode here). Two names with one identity are one file: a hard link, or on
// Windows another spelling of the name (its short 8.3 form, a letter case the
// system folds alike).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// Follows links, as opening the file would.
std::expected<FileIdentity, OsError> file_identity(const std::filesystem::path& path);

class HeldFile;

// A folder held open, below which names are reached one component at a
// time without following a symbolic link, a junction or any other reparse
// point, so that a folder swapped for a link after it was checked cannot
// lead a removal elsewhere. Here each name is opened relative to the folder's
// descriptor (openat with O_NOFOLLOW) and removed relative to it (unlinkat).
// On Windows each folder is held without delete sharing, so it cannot be
// renamed or replaced while it is held, every name is opened as itself
// (FILE_FLAG_OPEN_REPARSE_POINT) and refused when it is a reparse point or
// when its final path is not below the held folder, and files and folders are
// deleted through their own handle.
class HeldFolder {
public:
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    ~HeldFolder();

    // The top folder, which may itself be or lie below a link: the user chose it.
    static std::expected<HeldFolder, OsError> open(const std::filesystem::path& folder);

    // `name` is one component. A link there is refused with an error for
    // which is_link_refusal is true.
    std::expected<HeldFolder, OsError> open_folder(const std::filesystem::path& name) const;
    // Opened for reading and, later, removal through HeldFile::remove.
    std::expected<HeldFile, OsError> open_file(const std::filesystem::path& name) const;
    // Removes the empty folder `name` below this one; a link there is refused
    // and left, a folder with anything in it stays.
    std::expected<void, OsError> remove_empty_folder(const std::filesystem::path& name) const;

    const std::filesystem::path& path() const { return path_; }

private:
    friend class HeldFile;
    struct Native;
    HeldFolder(std::unique_ptr<Native> native, std::filesystem::path path);
    std::unique_ptr<Native> native_;
    std::filesystem::path path_;
};

// A file opened through HeldFolder::open_file: what is read through it is
// what remove() deletes.
class HeldFile {
public:
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    // Returns 0 at the end of the file.
    std::expected<std::size_t, OsError> read(std::span<std::byte> buffer);
    std::expected<FileIdentity, OsError> identity() const;
    // Deletes this file: on Windows through its handle; here its name in the
    // folder it was opened from, and only while that name still leads to it.
    std::expected<void, OsError> remove();

    const std::filesystem::path& path() const { return path_; }

private:
    friend class HeldFolder;
    struct Native;
    HeldFile(std::unique_ptr<Native> native, std::filesystem::path path);
    std::unique_ptr<Native> native_;
    std::filesystem::path path_;
};

// Whether an error of HeldFolder says that a name was a link and was refused.
bool is_link_refusal(const OsError& error);
// Whether an error says that nothing is at the name.
bool is_not_found(const OsError& error);
// Whether an error says that a folder still holds something.
bool is_not_empty(const OsError& error);

// Asks the system to start writing a closed file's data to the storage device
// now, without waiting for it, so that a later sync_file finds less to do.
// Best effort: nothing is reported.
void begin_flush(const std::filesystem::path& path);
// Flushes a closed file's data to the storage device, as sync_to_device does
// for an open one.
std::expected<void, OsError> sync_file(const std::filesystem::path& path);
// Makes the entries of a folder (names created, renamed or removed in it)
// survive a power cut. Where the system writes a rename through before it
// returns, there is nothing left to do.
std::expected<void, OsError> sync_folder(const std::filesystem::path& path);
// True when the path's metadata can be read (something exists there).
bool exists(const std::filesystem::path& path);
// True when the path names a folder, following links; false for anything
// else, for nothing there and when it cannot be read.
bool is_folder(const std::filesystem::path& path);

// The path made absolute against the current folder; an absolute path as it
// is. As given when that fails.
std::filesystem::path absolute_path(const std::filesystem::path& path);
// The leading part of the path that exists made absolute with its symbolic
// links resolved, the rest appended as written, "." and ".." folded; as given
// when that fails. On Windows no links are resolved: the C++ library resolves
// none there either, and callers compare the result by the system's own rules
// (same_path).
std::filesystem::path resolved_path(const std::filesystem::path& path);

}  // namespace fenwix::platform

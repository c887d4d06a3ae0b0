#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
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

}  // namespace fenwix::platform

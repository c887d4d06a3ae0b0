#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"

namespace fenwix::platform {

// Starts `program`, which the caller has checked and holds open as `held`
// (File::open_read_exclusive of `program`), through the system shell with
// administrator rights where the system has them (Windows asks the user),
// with no arguments, in `working_folder` when one is given, so that what
// starts is what was checked. The program is not waited for beyond its
// start-up.
//
// On Windows the shell starts `program` by its name while the handle keeps
// every other process from writing, renaming or deleting it, and so do the
// caller's other handles (the files beside the program): this returns once
// the started program waits for input, that is once its loader has mapped
// everything it imports at start-up, or after a few seconds; for a program
// whose start-up cannot be watched (an elevated program whose handle lacks
// the right, a console program), once it has ended or after two seconds.
//
// The host cannot lock a file against its owner; it starts the open file
// itself (execveat on the descriptor), so renaming, deleting or replacing the
// name changes nothing, and it returns once the exec has happened. What the
// host does not prevent: a process that already holds the same file open for
// writing can still change its bytes between the check and the start (once
// it runs, the kernel refuses such writes).
//
// The error text says what failed; on Windows it is
// "ShellExecuteW failed (code {})" with the shell's result.
std::expected<void, std::string> shell_launch_held(const File& held, const std::filesystem::path& program,
                                                   const std::optional<std::filesystem::path>& working_folder);

}  // namespace fenwix::platform

#pragma once

// One setup program at a time per user: the installer and the uninstaller
// each hold a guard for their whole run, and neither starts while the other
// (or a second copy of itself) holds one, so two runs never share a log, a
// staging file or a registry value.

#include <cstdint>
#include <expected>
#include <string_view>

namespace fenwix::platform {

enum class GuardedProgram { Installer, Uninstaller };

// What holds the guard when it could not be taken.
enum class GuardHolder { Installer, Uninstaller };

// Held until destroyed or the process ends. Empty when the system could not
// make the guard at all (no per-user place for it): the program then runs
// unguarded rather than not at all.
class InstanceGuard {
public:
    InstanceGuard() = default;
    explicit InstanceGuard(std::intptr_t own) : own_(own) {}
    InstanceGuard(InstanceGuard&& other) noexcept : own_(other.own_) { other.own_ = NONE; }
    InstanceGuard& operator=(InstanceGuard&& other) noexcept;
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;
    ~InstanceGuard();

    bool held() const { return own_ != NONE; }

private:
    static constexpr std::intptr_t NONE = -1;
    std::intptr_t own_ = NONE;  // the mutex's handle on Windows, the lock file's descriptor on the host
};

// Takes the current user's guard for `program`, or names which program holds
// it now. A copy of the same program refuses, and so does the other program:
// each takes its own guard first and then looks at the other's, so of two
// that start together at most one goes on (both may refuse). A `scope` other
// than the empty one names a separate set of guards: tests that run at the
// same time each use their own.
std::expected<InstanceGuard, GuardHolder> take_instance_guard(GuardedProgram program, std::string_view scope = {});

// Brings the running installer's wizard window to the front. False when no
// such window was found or the system refused; the caller then says in words
// that the installer is already running.
bool bring_installer_window_to_front();

}  // namespace fenwix::platform

#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

namespace fenwix {

// The stretch of an installation from the commit to the last registration
// step: the folder lies between two whole versions, and the uninstall entry,
// the protocol and the shortcuts between two registrations. Closing the window
// ends the event loop at once, and workers are never joined; the program's end
// waits here instead, so that it never leaves an old file only under its
// backup name, a manifest staging file that no later run removes, or an
// uninstall entry without its UninstallString. A stretch that has not begun
// when the program ends never begins, and the downloads that the program
// leaves unfinished are removed through the gate before it ends.
class CommitGate {
public:
    // Held for the length of one stretch; a default one holds nothing.
    class Pass {
    public:
        Pass() = default;
        explicit Pass(CommitGate& gate) : gate_(&gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass() { release(); }

        // Ends the stretch before the pass goes out of scope.
        void release() {
            if (gate_ != nullptr) {
                std::exchange(gate_, nullptr)->leave();
            }
        }

    private:
        CommitGate* gate_ = nullptr;
    };

    // Begins a stretch. Once the gate is closed it never returns: the worker
    // waits there for the process to end.
    [[nodiscard]] Pass enter();

    // A download's staging name, told before the file is made. Once the gate
    // is closed it never returns, so no download starts after the end began.
    void note_staging_file(const std::filesystem::path& path);

    // The program is ending: no stretch may begin from now on.
    void close();
    // Returns once no stretch is under way.
    void wait_until_idle();
    // Once closed and idle: removes every staging file noted, after no thread
    // is left that could make one of them again.
    void remove_staging_files();

private:
    void leave();

    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool closed_ = false;
    std::vector<std::filesystem::path> staging_files_;
};

}  // namespace fenwix

#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

namespace fenwix {

// The stretch of an installation in which the folder lies between two whole
// versions: the commit with its rollback, and the local manifest written right
// after it. Closing the window ends the event loop at once, and workers are
// never joined; the program's end waits here instead, so that it never leaves
// an old file only under its backup name, or a manifest staging file that no
// later run removes. A stretch that has not begun when the program ends never
// begins.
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

    // The program is ending: no stretch may begin from now on.
    void close();
    // Returns once no stretch is under way.
    void wait_until_idle();

private:
    void leave();

    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    bool closed_ = false;
};

}  // namespace fenwix

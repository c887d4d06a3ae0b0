#include "installer/commit_gate.h"

namespace fenwix {

CommitGate::Pass CommitGate::enter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !closed_; });
    ++inside_;
    return Pass(*this);
}

void CommitGate::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

void CommitGate::wait_until_idle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return inside_ == 0; });
}

void CommitGate::leave() {
    {
        std::lock_guard lock(mutex_);
        --inside_;
    }
    changed_.notify_all();
}

}  // namespace fenwix

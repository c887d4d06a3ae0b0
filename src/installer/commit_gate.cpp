#include "installer/commit_gate.h"

#include "platform/files.h"

namespace fenwix {

CommitGate::Pass CommitGate::enter() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !closed_; });
    ++inside_;
    return Pass(*this);
}

void CommitGate::note_staging_file(const std::filesystem::path& path) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !closed_; });
    staging_files_.push_back(path);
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

void CommitGate::remove_staging_files() {
    std::vector<std::filesystem::path> files;
    {
        std::lock_guard lock(mutex_);
        files = staging_files_;
    }
    // A download under way may still be writing into its file, which is
    // harmless once the name is gone; what must not happen is that it makes
    // the name again (a next source, a next file) after it was removed.
    platform::forbid_creating(files);
    for (const std::filesystem::path& file : files) {
        (void)platform::remove_file(file);
    }
}

void CommitGate::leave() {
    {
        std::lock_guard lock(mutex_);
        --inside_;
    }
    changed_.notify_all();
}

}  // namespace fenwix

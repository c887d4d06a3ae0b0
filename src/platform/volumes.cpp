#include "platform/volumes.h"

#include <algorithm>
#include <string>

#include "platform/path_text.h"
#include "platform/text_case.h"

namespace fenwix::platform {
namespace {

bool same_component(const std::filesystem::path& a, const std::filesystem::path& b, bool is_root_name) {
    if (!is_root_name) {
        return a == b;
    }
    // Drive letters compare without regard to case.
    return equals_ignoring_ascii_case(display_text(a), display_text(b));
}

bool is_component_prefix(const std::filesystem::path& mount_point, const std::filesystem::path& folder) {
    auto m = mount_point.begin();
    auto f = folder.begin();
    for (; m != mount_point.end(); ++m, ++f) {
        if (m->empty()) {
            continue;  // the empty last element of a mount point written with a trailing separator
        }
        if (f == folder.end()) {
            return false;
        }
        const bool root_name = m == mount_point.begin() && mount_point.has_root_name();
        if (!same_component(*m, *f, root_name)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<Volume> volume_of(const std::filesystem::path& folder, const std::vector<Volume>& volumes) {
    std::optional<Volume> chosen;
    std::size_t chosen_length = 0;
    for (const Volume& volume : volumes) {
        if (!is_component_prefix(volume.mount_point, folder)) {
            continue;
        }
        const std::size_t length = volume.mount_point.native().size();
        if (!chosen || length >= chosen_length) {
            chosen = volume;
            chosen_length = length;
        }
    }
    return chosen;
}

}  // namespace fenwix::platform

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenwix::platform::host_volumes {

// The mount points listed in the text of /proc/self/mountinfo (the fifth field
// of each line), with the kernel's octal escapes ("\040" for a space, "\011",
// "\012", "\134") turned back into their characters.
std::vector<std::string> mount_points(std::string_view mountinfo);

}  // namespace fenwix::platform::host_volumes

#pragma once

#include <string>

namespace fenwix {

// The settings fixed when the program is built. The code receives them as a
// value, so tests and the local demo can run the same code with their own.
struct Settings {
    // First download base and manifest source; ends with "/files/app/".
    std::string primary_base;
    // Second download base and manifest source: a code host's
    // ".../{account}/{repository}/releases/latest/download/".
    std::string release_base;
    // Extra trust anchors (PEM) for HTTPS; empty for the system store alone.
    std::string ca_bundle;
};

// The values this build was configured with.
const Settings& built_in_settings();

}  // namespace fenwix

#pragma once

#include <string>
#include <vector>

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
    // Public keys (PEM, ECDSA P-256) that may sign releases. Empty: manifests
    // are taken without a signature, as before signing existed. Otherwise a
    // manifest source counts only with a valid signature by one of them.
    std::vector<std::string> release_keys{};
};

// The values this build was configured with.
const Settings& built_in_settings();

}  // namespace fenwix

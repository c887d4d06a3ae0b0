#include "platform/library_search.h"

namespace fenwix::platform {

// The host's programs carry no $ORIGIN run path and search only the system's
// library folders (and LD_LIBRARY_PATH, which whoever starts them sets).
std::expected<void, OsError> load_libraries_from_system_folder_only() { return {}; }

}  // namespace fenwix::platform

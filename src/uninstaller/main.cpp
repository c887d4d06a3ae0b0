#include <algorithm>
#include <string_view>
#include <vector>

#include "installer/logfile.h"
#include "installer/single_run.h"
#include "platform/instance_guard.h"
#include "platform/known_folders.h"
#include "platform/library_search.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/path_text.h"
#include "platform/process_info.h"
#include "platform/self_removal.h"
#include "platform/system_info.h"
#include "uninstaller/uninstall.h"

int main(int argc, char** argv) {
    // First of all: Windows starts the uninstaller from the installation
    // folder, and its removal helper from the temporary folder.
    const auto confined = fenwix::platform::load_libraries_from_system_folder_only();
    if (const auto helper = fenwix::platform::run_own_program_remover()) {
        return *helper;
    }
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Before the log is opened, like the installer's: nothing of a running
    // installation or removal is touched.
    static auto guard = fenwix::platform::take_instance_guard(fenwix::platform::GuardedProgram::Uninstaller);
    if (!guard) {
        if (!std::ranges::any_of(arguments, fenwix::uninstaller::is_silent_switch)) {
            fenwix::platform::show_error_message_box(fenwix::uninstaller::CAPTION,
                                                     fenwix::uninstaller_refusal(guard.error()));
        }
        return fenwix::uninstaller::EXIT_OTHER_SETUP_RUNNING;
    }
    const auto temp = fenwix::platform::temporary_folder();
    fenwix::init_log_file_at(
        temp ? std::optional(*temp / fenwix::platform::path_from_utf8(fenwix::uninstaller::LOG_FILE_NAME))
             : std::nullopt);
    const auto executable = fenwix::platform::executable_path();
    fenwix::write_log_header(executable, fenwix::platform::system_info());
    if (!confined) {
        fenwix::log::error(fenwix::uninstaller::MODULE_UNINSTALLER,
                           "could not confine library loading to the system folder: {}", confined.error().text());
    }

    const auto options = fenwix::uninstaller::parse_arguments(arguments);
    int code = fenwix::uninstaller::EXIT_INCOMPLETE;
    if (executable) {
        code = fenwix::uninstaller::run_uninstall(*executable, options, fenwix::uninstaller::default_services());
    } else {
        fenwix::log::error(fenwix::uninstaller::MODULE_UNINSTALLER, "could not find the uninstaller's own location");
    }
    fenwix::finish_log_file();
    return code;
}

/*
 * Picks the message or action for a setup program that may not start, by who holds the guard.
 */
#include "installer/single_run.h"

#include "platform/message_box.h"

namespace fenwix {

std::string_view uninstaller_refusal(platform::GuardHolder holder) {
    return holder == platform::GuardHolder::Installer ? SETUP_RUNNING_FOR_UNINSTALLER : UNINSTALLER_ALREADY_RUNNING;
}

void tell_installer_refused(platform::GuardHolder holder) {
    if (holder == platform::GuardHolder::Uninstaller) {
        platform::show_info_message_box(SETUP_CAPTION, UNINSTALLER_RUNNING);
    } else if (!platform::bring_installer_window_to_front()) {
        platform::show_info_message_box(SETUP_CAPTION, SETUP_ALREADY_RUNNING);
    }
}

}  // namespace fenwix

// The installer's window brought up the way the program does it: the toolkit
// makes the application and loads the wizard, which is sized and shown.

#include "first_frame.h"
#include "ui/qt/qt_installer_window.h"
#include "ui/qt/qt_toolkit.h"

int main() {
    fenwix::ui::QtToolkit toolkit;
    auto window = toolkit.create_window();
    if (!window) {
        return 1;
    }
    auto* qt_window = dynamic_cast<fenwix::ui::QtInstallerWindow*>(window->get());
    QQuickWindow* quick = qt_window != nullptr ? qt_window->quick_window() : nullptr;
    if (quick == nullptr) {
        return 1;
    }
    report_first_frame(quick);
    (*window)->set_logical_size(850, 580);
    (*window)->set_install_path("/home/user/.local/share/Fenwix");
    (*window)->set_required_space("Calculating...");
    (*window)->set_total_size("Calculating...");
    if (!(*window)->show()) {
        return 1;
    }
    return toolkit.run_event_loop() ? 0 : 1;
}

#include "installer/logfile.h"
#include "installer/startup.h"
#include "platform/process_info.h"
#include "platform/system_info.h"
#include "ui/qt_toolkit.h"

// The command line is ignored: the installer's settings are built in.
int main() {
    const auto executable = fenwix::platform::executable_path();
    fenwix::init_log_file(executable);
    fenwix::write_log_header(executable, fenwix::platform::system_info());

    fenwix::ui::QtToolkit toolkit;
    return fenwix::run_wizard(toolkit);
}

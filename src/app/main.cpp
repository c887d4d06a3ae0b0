#include "installer/install_pipeline.h"
#include "installer/launch.h"
#include "installer/lazy_network.h"
#include "installer/logfile.h"
#include "installer/log_modules.h"
#include "installer/net/curl_network.h"
#include "installer/release_sequence.h"
#include "installer/single_run.h"
#include "installer/startup.h"
#include "platform/instance_guard.h"
#include "platform/library_search.h"
#include "platform/log.h"
#include "platform/process_end.h"
#include "platform/process_info.h"
#include "platform/system_info.h"
#include "platform/volumes.h"
#include "ui/window_toolkit.h"

// The command line is ignored: the installer's settings are built in.
int main() {
    // First of all: the program runs from the Downloads folder, where anybody's
    // web page can leave a library of the name of one the program loads later.
    const auto confined = fenwix::platform::load_libraries_from_system_folder_only();
    // Before the log is opened: a second copy would truncate the running one's
    // log, and share its staging files and registry values.
    static auto guard = fenwix::platform::take_instance_guard(fenwix::platform::GuardedProgram::Installer);
    if (!guard) {
        fenwix::tell_installer_refused(guard.error());
        fenwix::platform::exit_immediately(0);
    }
    const auto executable = fenwix::platform::executable_path();
    fenwix::init_log_file(executable);
    fenwix::write_log_header(executable, fenwix::platform::system_info());
    if (!confined) {
        fenwix::log::error(fenwix::MODULE_MAIN, "could not confine library loading to the system folder: {}",
                           confined.error().text());
    }
    fenwix::write_release_signing_record(fenwix::built_in_settings().release_keys);

    // Workers are detached and may still run when the wizard ends, so what they
    // use lives until the process ends, and the process ends without running
    // destructors under them.
    // Made on a worker while the window is being made, instead of before it:
    // the TLS stack loads and starts meanwhile. A request that comes first
    // waits for it.
    static fenwix::LazyNetwork network([] {
        return std::make_unique<fenwix::net::CurlNetwork>(
            fenwix::built_in_settings(), fenwix::net::InstallPlanCache::process_wide(), fenwix::net::NetOptions{},
            fenwix::net::FreshnessInputs{.installed_sequence = &fenwix::installed_release_sequence});
    });
    fenwix::start_detached_worker([] { network.prepare(); });
    static fenwix::CommitGate commit_gate;
    static const fenwix::InstallServices install_services = [] {
        fenwix::InstallServices services = fenwix::default_install_services(network);
        services.commit_gate = &commit_gate;
        return services;
    }();

    fenwix::WizardServices services;
    services.network = &network;
    services.volumes = [] {
        auto volumes = fenwix::platform::mounted_volumes();
        return volumes ? *volumes : std::vector<fenwix::platform::Volume>{};
    };
    services.run_install = [](const fenwix::InstallRequest& request, fenwix::InstallReporter& reporter) {
        return fenwix::run_install(request, reporter, install_services);
    };
    // The plan the installation used is the one in the run's plan cache.
    services.launch = [](std::string_view install_path) {
        const auto plan = fenwix::net::InstallPlanCache::process_wide().load();
        fenwix::launch_installed_program(install_path, plan ? plan->files : std::vector<fenwix::FileEntry>{});
    };
    services.commit_gate = &commit_gate;

    const auto toolkit = fenwix::ui::make_window_toolkit();
    const int code = fenwix::run_wizard(*toolkit, std::move(services));
    fenwix::platform::exit_immediately(code);
}

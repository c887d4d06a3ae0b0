#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "installer/install_pipeline.h"
#include "installer/install_summary.h"
#include "installer/installer_window.h"
#include "installer/network.h"
#include "installer/ui_toolkit.h"

namespace fenwix {

inline constexpr std::string_view PRODUCT_FOLDER_NAME = "Fenwix";
inline constexpr std::string_view FOLDER_PICKER_TITLE = "Select Installation Folder";

// LocalAppData joined with "Fenwix"; "./Fenwix" when the known folder is unavailable.
std::filesystem::path default_install_path();

// The folder unchanged when its last component already is "Fenwix" (ASCII case
// ignored), otherwise the folder joined with "Fenwix".
std::string ensure_product_folder(std::string_view folder);

// What the controller drives besides the window. The real ones are wired in by
// the program's entry; tests pass their own.
struct WizardServices {
    Network* network = nullptr;
    std::function<std::vector<platform::Volume>()> volumes;
    std::function<InstallOutcome(const InstallRequest&, InstallReporter&)> run_install;
    // Starts the installed program from the finish page; logs what happens.
    std::function<void(std::string_view install_path)> launch;
    // Runs a job on a new detached thread.
    std::function<void(std::function<void()>)> start_worker;
    // The installation's commit gate, which the end of the run waits on.
    CommitGate* commit_gate = nullptr;
};

// Starts `job` on a new detached thread; a thread that cannot be started is a
// broken invariant of the machine, not of the wizard, and ends the program.
void start_detached_worker(std::function<void()> job);

// Gives the window its behaviour: the nine callbacks, the page flow and the
// workers. Lives on the UI thread for the whole run; handlers hold the window
// weakly and do nothing once it is gone.
class WizardController {
public:
    WizardController(UiToolkit& toolkit, WizardServices services);

    // Fills available-space for the folder in install-path.
    void refresh_available_space(InstallerWindow& window);

    // The background fetch of the install plan for the Preview page.
    void start_summary_prefetch(const std::weak_ptr<InstallerWindow>& window);

    // Gives log-lines a new, empty list; installation lines go to that list only.
    void install_log_lines(InstallerWindow& window);

    // Connects the nine callbacks, in the order the start-up gives.
    void connect(const std::shared_ptr<InstallerWindow>& window);

private:
    void move_window(InstallerWindow& window, float dx, float dy);
    void close(const std::weak_ptr<InstallerWindow>& window);
    void back(InstallerWindow& window);
    void next(const std::shared_ptr<InstallerWindow>& window);
    void browse(const std::weak_ptr<InstallerWindow>& window);
    void start_installation(const std::shared_ptr<InstallerWindow>& window);

    UiToolkit& toolkit_;
    WizardServices services_;
    std::weak_ptr<LineList> installed_lines_;
    // The folder the installation went into, spelled as the pipeline spells
    // it: what Finish starts, whatever the folder field says by then (a
    // folder picker opened earlier may still answer after Install).
    std::string installed_folder_;
};

}  // namespace fenwix

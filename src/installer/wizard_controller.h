#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "installer/installer_window.h"
#include "installer/ui_toolkit.h"

namespace fenwix {

inline constexpr std::string_view PRODUCT_FOLDER_NAME = "Fenwix";

// LocalAppData joined with "Fenwix"; "./Fenwix" when the known folder is unavailable.
std::filesystem::path default_install_path();

// The folder unchanged when its last component already is "Fenwix" (ASCII case
// ignored), otherwise the folder joined with "Fenwix".
std::string ensure_product_folder(std::string_view folder);

// Gives the window its behaviour: the nine callbacks, the page flow and the
// workers. Lives on the UI thread for the whole run; handlers hold the window
// weakly and do nothing once it is gone.
class WizardController {
public:
    explicit WizardController(UiToolkit& toolkit);

    // Fills available-space for the folder in install-path.
    void refresh_available_space(InstallerWindow& window);

    // The background fetch of the install plan for the Preview page.
    void start_summary_prefetch(const std::weak_ptr<InstallerWindow>& window);

    // Connects the nine callbacks, in the order the start-up gives.
    void connect(const std::shared_ptr<InstallerWindow>& window);

private:
    void move_window(InstallerWindow& window, float dx, float dy);
    void close(const std::weak_ptr<InstallerWindow>& window);
    void back(InstallerWindow& window);
    void next(const std::shared_ptr<InstallerWindow>& window);

    UiToolkit& toolkit_;
};

}  // namespace fenwix

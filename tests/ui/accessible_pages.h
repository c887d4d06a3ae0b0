#pragma once

// What a screen reader must find on each page of the wizard, whichever
// window draws it: the host's (read through Qt's accessibility interfaces)
// and the Windows one (read through Active Accessibility under Wine). Each
// test maps the roles to its own toolkit's.

#include <optional>
#include <vector>

#include "installer/installer_window.h"
#include "installer/wizard_page.h"

namespace fenwix::ui::test {

enum class AccessibleRole { Button, CheckBox, EditableText, StaticText, List, ListItem, ProgressBar, Grouping };

struct ExpectedElement {
    AccessibleRole role;
    const char* name;
    std::optional<bool> disabled = std::nullopt;
    std::optional<bool> checked = std::nullopt;
};

struct ExpectedPage {
    WizardPage page;
    const char* step;  // the step list's selected item
    bool finished;     // the installation ended (well) before the page opens
    std::vector<ExpectedElement> elements;
};

// The properties the pages are read with: a folder, sizes, one component,
// an unavailable desktop shortcut, Start Menu cleared, two status lines and
// 42.6 % done.
inline void set_properties_to_read(InstallerWindow& window) {
    window.set_install_path("/home/user/.local/share/Fenwix");
    window.set_required_space("2.9 MB");
    window.set_available_space("41.3 GB");
    window.set_total_size("2.9 MB");
    window.set_component_rows({{"Fenwix Core", "2.9 MB"}});
    window.set_desktop_shortcut_unavailable(true);
    window.set_add_to_start_menu(false);
    auto lines = window.make_line_list();
    window.set_log_lines(lines);
    lines->append("Preparing installation...");
    lines->append("Downloading Fenwix.exe...");
    window.set_log_line_count(2);
    window.set_install_progress(0.426f);
}

// The progress bar's percentage for the progress above.
inline constexpr int EXPECTED_PERCENT = 43;

// The pages in the order the wizard visits them, with the properties above.
// Besides its own elements, every page has the window buttons, the step list
// and Back and Next (frame_elements).
inline std::vector<ExpectedPage> expected_pages() {
    using enum AccessibleRole;
    return {
        {WizardPage::Welcome,
         "Welcome",
         false,
         {{Grouping, "Welcome"},
          {StaticText, "Welcome"},
          {StaticText, "Please select additional options to include while installing Fenwix:"},
          {CheckBox, "Create a Desktop Shortcut", true, true},
          {CheckBox, "Add Fenwix to Start Menu", false, false},
          {Button, "Back", true},
          {Button, "Next", false}}},
        {WizardPage::Location,
         "Location",
         false,
         {{Grouping, "Location"},
          {EditableText, "Installation Folder"},
          {Button, "Browse...", false},
          {Button, "Reset to Default", false},
          {StaticText, "2.9 MB required, 41.3 GB available"},
          {Button, "Back", false},
          {Button, "Next", false}}},
        {WizardPage::Preview,
         "Preview",
         false,
         {{StaticText, "Installation Folder: /home/user/.local/share/Fenwix"},
          {StaticText, "Create a Desktop Shortcut: Not available"},
          {StaticText, "Add Fenwix to Start Menu: No"},
          {StaticText, "Components to install"},
          {StaticText, "Fenwix Core: 2.9 MB"},
          {StaticText, "Total: 2.9 MB"},
          {Button, "Back", false},
          {Button, "Install", false}}},
        {WizardPage::Installation,
         "Installation",
         false,
         {{ProgressBar, "Installation progress"},
          {List, "Installation status"},
          {ListItem, "Preparing installation..."},
          {ListItem, "Downloading Fenwix.exe..."},
          {Button, "Back", true},
          {Button, "Next", true}}},
        {WizardPage::Finish,
         "Finish",
         true,
         {{StaticText, "Fenwix was installed successfully on your system."},
          {CheckBox, "Launch Fenwix", false, true},
          {StaticText, "Fenwix will start with the required permissions."},
          {Button, "Back", true},
          {Button, "Finish", false}}},
    };
}

inline std::vector<ExpectedElement> frame_elements() {
    using enum AccessibleRole;
    return {{Button, "Minimize", false}, {Button, "Maximize", false}, {Button, "Close", false},
            {List, "Steps"},             {ListItem, "Welcome"},       {ListItem, "Finish"}};
}

}  // namespace fenwix::ui::test

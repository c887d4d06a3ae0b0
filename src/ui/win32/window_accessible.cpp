// What a screen reader reads of the window: the same elements, names, roles
// and states as the host's window gives its accessibility tree. The controls
// are there as themselves; the text the window paints is there as static
// text, list items and a progress bar at the places it is drawn. Only the
// open page is in the tree.

#include <oleacc.h>

#include <cmath>

#include "installer/wizard_pages.h"
#include "platform/win32/wide_text.h"
#include "ui/win32/win32_installer_window.h"

namespace fenwix::ui::win32 {
namespace {

std::wstring wide(std::string_view text) { return platform::win32::to_wide(text); }

Rect rect_of(const RectF& r) {
    return Rect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                static_cast<float>(r.height)};
}

std::wstring text_of(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

AccessibleElement Win32InstallerWindow::accessible_tree() const {
    const auto place = [this](Rect r) {
        const auto px = [this](float v) { return static_cast<LONG>(std::lround(v * scale_)); };
        return RECT{px(r.x), px(r.y), px(r.right()), px(r.bottom())};
    };
    const auto text = [&](std::wstring name, Rect r) {
        AccessibleElement e;
        e.role = ROLE_SYSTEM_STATICTEXT;
        e.name = std::move(name);
        e.state = STATE_SYSTEM_READONLY;
        e.place = place(r);
        return e;
    };
    const auto control_element = [&](Control which) {
        AccessibleElement e;
        e.control = control(which);
        e.name = text_of(e.control);
        RECT r{};
        GetWindowRect(e.control, &r);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
        e.place = r;
        switch (which) {
        case Control::DesktopShortcut:
        case Control::StartMenu:
        case Control::Launch: {
            e.role = ROLE_SYSTEM_CHECKBUTTON;
            const bool checked = which == Control::DesktopShortcut ? create_desktop_shortcut_
                                 : which == Control::StartMenu     ? add_to_start_menu_
                                                                   : launch_after_install_;
            e.state = checked ? STATE_SYSTEM_CHECKED : 0;
            e.default_action = checked ? L"Uncheck" : L"Check";
            break;
        }
        case Control::Folder:
            // Named by its heading and described by the text under it, as the
            // host's field is.
            e.role = ROLE_SYSTEM_TEXT;
            e.name = wide(wizard_text::FOLDER_HEADING);
            e.description = wide(wizard_text::FOLDER_EXPLANATION);
            e.value = text_of(e.control);
            break;
        default:
            e.role = ROLE_SYSTEM_PUSHBUTTON;
            e.default_action = L"Press";
            break;
        }
        if (which == Control::Next) {
            e.state |= STATE_SYSTEM_DEFAULT;
        }
        return e;
    };

    AccessibleElement root;
    root.role = ROLE_SYSTEM_CLIENT;
    root.name = wide(WINDOW_TITLE);
    GetClientRect(window_, &root.place);

    // The sidebar's steps, the current one selected.
    AccessibleElement steps;
    steps.role = ROLE_SYSTEM_LIST;
    steps.name = wide(wizard_text::STEP_LIST);
    steps.state = STATE_SYSTEM_READONLY;
    steps.place = place(rect_of(frame_.sidebar));
    for (WizardPage page : WIZARD_PAGES) {
        const StepState state = step_state(page, current_page_, install_finished_, install_succeeded_);
        AccessibleElement step;
        step.role = ROLE_SYSTEM_LISTITEM;
        step.name = wide(page_text(page, install_succeeded_).step_name);
        step.description = state.current ? wide(wizard_text::STEP_CURRENT) : state.done ? wide(wizard_text::STEP_DONE) : L"";
        step.state = STATE_SYSTEM_READONLY | STATE_SYSTEM_SELECTABLE | (state.current ? STATE_SYSTEM_SELECTED : 0);
        step.place = place(rect_of(frame_.step_rows[static_cast<std::size_t>(page)]));
        steps.children.push_back(std::move(step));
    }
    root.children.push_back(std::move(steps));

    // The open page: a group named by its title, described by its description.
    const PageText header = page_text(current_page_, install_succeeded_);
    AccessibleElement group;
    group.role = ROLE_SYSTEM_GROUPING;
    group.name = wide(header.title);
    group.description = wide(header.description);
    group.place = place(rect_of(frame_.page_content));
    const auto add_header = [&](const PageHeader& h) {
        group.children.push_back(text(wide(header.title), h.title));
        group.children.push_back(text(wide(header.description), h.description));
    };
    const auto labelled = [](std::string_view label, std::string_view value) {
        return wide(label) + L": " + wide(value);
    };
    switch (current_page_) {
    case WizardPage::Welcome:
        add_header(pages_.welcome.header);
        group.children.push_back(control_element(Control::DesktopShortcut));
        group.children.push_back(control_element(Control::StartMenu));
        break;
    case WizardPage::Location: {
        const LocationLayout& l = pages_.location;
        add_header(l.header);
        group.children.push_back(text(wide(wizard_text::FOLDER_HEADING), l.heading));
        group.children.push_back(text(wide(wizard_text::FOLDER_EXPLANATION), l.explanation));
        group.children.push_back(control_element(Control::Folder));
        group.children.push_back(control_element(Control::Browse));
        group.children.push_back(text(wide(space_text(required_space_, available_space_)), l.space));
        group.children.push_back(control_element(Control::Reset));
        break;
    }
    case WizardPage::Preview: {
        const PreviewLayout& v = pages_.preview;
        add_header(v.header);
        group.children.push_back(text(labelled(wizard_text::FOLDER_HEADING, install_path_), v.rows[0]));
        group.children.push_back(
            text(labelled(wizard_text::DESKTOP_SHORTCUT,
                          desktop_shortcut_summary(desktop_shortcut_unavailable_, create_desktop_shortcut_)),
                 v.rows[1]));
        group.children.push_back(text(labelled(wizard_text::START_MENU, start_menu_summary(add_to_start_menu_)), v.rows[2]));
        group.children.push_back(text(wide(wizard_text::COMPONENTS_HEADING), v.heading));
        for (std::size_t i = 0; i < component_rows_.size() && i < v.components.size(); ++i) {
            group.children.push_back(text(labelled(component_rows_[i].name, component_rows_[i].size), v.components[i]));
        }
        group.children.push_back(text(labelled(wizard_text::TOTAL, total_size_), v.total));
        break;
    }
    case WizardPage::Installation: {
        const InstallationLayout& in = pages_.installation;
        add_header(in.header);
        AccessibleElement bar;
        bar.role = ROLE_SYSTEM_PROGRESSBAR;
        bar.name = wide(wizard_text::PROGRESS_BAR);
        bar.value = wide(progress_text(install_progress_));
        bar.description = bar.value;
        bar.state = STATE_SYSTEM_READONLY;
        bar.place = place(in.track);
        group.children.push_back(std::move(bar));
        // Every status line, in order; those scrolled out of the list are off screen.
        AccessibleElement list;
        list.role = ROLE_SYSTEM_LIST;
        list.name = wide(wizard_text::STATUS_LIST);
        list.state = STATE_SYSTEM_READONLY;
        list.place = place(in.list);
        const float row = static_cast<float>(DESIGN_TOKENS.sizes.status_row_height);
        const std::size_t count = log_lines_ ? log_lines_->size() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            AccessibleElement line;
            line.role = ROLE_SYSTEM_LISTITEM;
            line.name = wide(log_lines_->at(i));
            const float y = in.list.y + static_cast<float>(i) * row - scroll_y_;
            const Rect r{in.list.x - scroll_x_, y, in.list.width, row};
            line.place = place(r);
            line.state = STATE_SYSTEM_READONLY | (r.bottom() <= in.list.y || r.y >= in.list.bottom() ? STATE_SYSTEM_OFFSCREEN : 0);
            list.children.push_back(std::move(line));
        }
        group.children.push_back(std::move(list));
        break;
    }
    case WizardPage::Finish: {
        const FinishLayout& fin = pages_.finish;
        add_header(fin.header);
        const FinishState state = finish_state(install_succeeded_, install_error_, launch_after_install_);
        if (state.failure_details_shown) {
            group.children.push_back(text(wide(install_error_), fin.error));
        }
        if (state.launch_card_shown) {
            group.children.push_back(control_element(Control::Launch));
            if (state.launch_note_shown) {
                group.children.push_back(text(wide(wizard_text::LAUNCH_NOTE), fin.note));
            }
        }
        break;
    }
    }
    root.children.push_back(std::move(group));

    for (Control which : {Control::Back, Control::Next, Control::Minimize, Control::Maximize, Control::Close}) {
        root.children.push_back(control_element(which));
        if (which == Control::Next) {
            // The page's title and description, which a screen reader says
            // with Next when a page opens on it.
            root.children.back().description = wide(header.title) + L". " + wide(header.description);
        }
    }
    return root;
}

}  // namespace fenwix::ui::win32

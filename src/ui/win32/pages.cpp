// The five pages of the Windows window: where their parts go and how they
// are drawn. Each page is a stack over the content width: its header (title,
// description, a spacer), then its own items, page_spacing apart.

#include "ui/win32/win32_installer_window.h"

#include <algorithm>
#include <cmath>

#include "installer/wizard_pages.h"
#include "platform/win32/wide_text.h"

namespace fenwix::ui::win32 {
namespace {

const DesignTokens& T = DESIGN_TOKENS;

Colour colour(Rgba c) { return Colour::from(c); }
Rect rect(const RectF& r) {
    return Rect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                static_cast<float>(r.height)};
}
std::wstring wide(std::string_view text) { return platform::win32::to_wide(text); }
TextStyle style(TypeStyle type, Rgba c, Align align = Align::Left) {
    return TextStyle{static_cast<float>(type.size), type.weight == 0 ? 400 : type.weight, colour(c), align};
}
TextStyle wrapped(TextStyle s) {
    s.wrap = true;
    return s;
}
float f(int value) { return static_cast<float>(value); }
std::size_t slot(Control which) { return static_cast<std::size_t>(static_cast<int>(which) - 101); }

}  // namespace

PageHeader Win32InstallerWindow::layout_header(WizardPage page) {
    const Rect content = rect(frame_.page_content);
    const float spacing = f(T.sizes.page_spacing);
    const PageText text = page_text(page, install_succeeded_);
    PageHeader header;
    float y = content.y;
    header.title = Rect{content.x, y, content.width, painter_->line_height(style(T.type.page_title, T.palette.text_primary))};
    y += header.title.height + spacing;
    header.description = Rect{content.x, y, content.width,
                              painter_->text_height(wide(text.description), content.width,
                                                    wrapped(style(T.type.body, T.palette.text_secondary)))};
    y += header.description.height + spacing + f(T.sizes.header_spacer) + spacing;
    header.content_y = y;
    return header;
}

void Win32InstallerWindow::layout_pages() {
    const Sizes& s = T.sizes;
    const Rect content = rect(frame_.page_content);
    const float spacing = f(s.page_spacing);
    const float padding = f(s.card_padding);
    const float inner_x = content.x + padding;
    const float inner_width = content.width - 2 * padding;

    // Welcome: one card with the two option rows.
    {
        WelcomeLayout& w = pages_.welcome;
        w.header = layout_header(WizardPage::Welcome);
        const float row = f(s.check_row_height);
        const float y = w.header.content_y;
        w.card = Rect{content.x, y, content.width, 2 * padding + 2 * row + f(s.options_row_spacing)};
        w.rows[0] = Rect{inner_x, y + padding, inner_width, row};
        w.rows[1] = Rect{inner_x, y + padding + row + f(s.options_row_spacing), inner_width, row};
    }
    // Location: the folder card.
    {
        LocationLayout& l = pages_.location;
        l.header = layout_header(WizardPage::Location);
        const float gap = f(s.location_row_spacing);
        float y = l.header.content_y + padding;
        l.heading = Rect{inner_x, y, inner_width, painter_->line_height(style(T.type.heading, T.palette.text_primary))};
        y += l.heading.height + gap;
        l.explanation = Rect{inner_x, y, inner_width,
                             painter_->text_height(wide(wizard_text::FOLDER_EXPLANATION), inner_width,
                                                   wrapped(style(T.type.small, T.palette.text_secondary)))};
        y += l.explanation.height + gap;
        l.browse = Rect{inner_x + inner_width - f(s.browse_width), y, f(s.browse_width), f(s.secondary_button_height)};
        l.field = Rect{inner_x, y, l.browse.x - f(s.field_gap) - inner_x, f(s.field_height)};
        y += f(s.field_height) + gap;
        l.reset = Rect{inner_x + inner_width - f(s.reset_width), y, f(s.reset_width), f(s.secondary_button_height)};
        l.space = Rect{inner_x, y, l.reset.x - inner_x, f(s.secondary_button_height)};
        y += f(s.secondary_button_height) + padding;
        l.card = Rect{content.x, l.header.content_y, content.width, y - l.header.content_y};
    }
    // Preview: the options card, a gap, the components card.
    {
        PreviewLayout& p = pages_.preview;
        p.header = layout_header(WizardPage::Preview);
        const float gap = f(s.summary_row_spacing);
        const float body = painter_->line_height(style(T.type.body, T.palette.text_secondary));
        float y = p.header.content_y + padding;
        for (Rect& row : p.rows) {
            row = Rect{inner_x, y, inner_width, body};
            y += body + gap;
        }
        y += padding - gap;
        p.options_card = Rect{content.x, p.header.content_y, content.width, y - p.header.content_y};
        y += spacing + f(s.summary_card_gap) + spacing;
        const float card_top = y;
        y += padding;
        p.heading = Rect{inner_x, y, inner_width, painter_->line_height(style(T.type.heading, T.palette.text_primary))};
        y += p.heading.height + gap;
        p.components.clear();
        for (std::size_t i = 0; i < component_rows_.size(); ++i) {
            p.components.push_back(Rect{inner_x, y, inner_width, f(s.component_row_height)});
            y += f(s.component_row_height) + gap;
        }
        p.separator = Rect{inner_x, y, inner_width, f(T.radii.line_width)};
        y += p.separator.height + gap;
        p.total = Rect{inner_x, y, inner_width, painter_->line_height(style(T.type.total, T.palette.text_primary))};
        y += p.total.height + padding;
        p.components_card = Rect{content.x, card_top, content.width, y - card_top};
    }
    // Installation: the bar, the percentage, the status list filling the rest.
    {
        InstallationLayout& i = pages_.installation;
        i.header = layout_header(WizardPage::Installation);
        float y = i.header.content_y;
        i.track = Rect{content.x, y, content.width, f(s.progress_height)};
        y += i.track.height + spacing;
        i.percent = Rect{content.x, y, content.width, painter_->line_height(style(T.type.small, T.palette.text_secondary))};
        y += i.percent.height + spacing;
        i.log_box = Rect{content.x, y, content.width, std::max(0.0f, content.bottom() - y)};
        i.list = i.log_box.inset(f(s.status_inset));
    }
    // Finish: the failure details, or the launch card.
    {
        FinishLayout& fin = pages_.finish;
        fin.header = layout_header(WizardPage::Finish);
        const float y = fin.header.content_y;
        fin.error = Rect{content.x, y, content.width,
                         install_error_.empty()
                             ? 0.0f
                             : painter_->text_height(wide(install_error_), content.width,
                                                     wrapped(style(T.type.small, T.palette.error)))};
        const float row = f(s.check_row_height);
        fin.launch_row = Rect{inner_x, y + padding, inner_width, row};
        const float note = painter_->line_height(style(T.type.small, T.palette.note));
        fin.note = Rect{inner_x, fin.launch_row.bottom() + f(s.launch_row_spacing), inner_width, note};
        const float bottom = (launch_after_install_ ? fin.note.bottom() : fin.launch_row.bottom()) + padding;
        fin.card = Rect{content.x, y, content.width, bottom - y};
    }
}

void Win32InstallerWindow::draw_header(WizardPage page, const PageHeader& header) {
    const PageText text = page_text(page, install_succeeded_);
    painter_->text(wide(text.title), header.title, style(T.type.page_title, T.palette.text_primary));
    painter_->text(wide(text.description), header.description, wrapped(style(T.type.body, T.palette.text_secondary)));
}

void Win32InstallerWindow::draw_secondary_button(Control which, std::wstring_view label, Clock::time_point now) {
    const Palette& p = T.palette;
    const Rect r = control_rect(which);
    const float radius = f(T.radii.button);
    const Colour fill = control_fill_[slot(which)].value(now);
    painter_->fill(r, fill, radius);
    // Secondary buttons lie on a card.
    const Colour under = fill.over(colour(p.card_top).over(colour(p.panel)));
    painter_->edge_border(r, colour(p.edge_start).over(under), colour(p.edge_end).over(under), radius);
    painter_->text(label, r, style(T.type.button, p.text_secondary, Align::Centre));
}

void Win32InstallerWindow::draw_location(Clock::time_point now) {
    const Palette& p = T.palette;
    const LocationLayout& l = pages_.location;
    draw_header(WizardPage::Location, l.header);
    draw_card(l.card);
    painter_->text(wide(wizard_text::FOLDER_HEADING), l.heading, style(T.type.heading, p.text_primary));
    painter_->text(wide(wizard_text::FOLDER_EXPLANATION), l.explanation, wrapped(style(T.type.small, p.text_secondary)));

    // The field's frame; its text is the EDIT control inside it.
    const float radius = f(T.radii.field);
    const Colour card = colour(p.card_top).over(colour(p.panel));
    const Colour field = colour(p.field).over(card);
    painter_->fill(l.field, field, radius);
    const float focus = field_focus_.value(now);
    if (focus < 1) {
        painter_->push_opacity(1 - focus, field);
        painter_->edge_border(l.field, colour(p.edge_start).over(field), colour(p.edge_end).over(field), radius);
        painter_->pop_opacity();
    }
    if (focus > 0) {
        painter_->push_opacity(focus, field);
        painter_->border(l.field, colour(p.note), radius);
        painter_->pop_opacity();
    }
    draw_secondary_button(Control::Browse, wide(wizard_text::BROWSE), now);
    painter_->text(wide(space_text(required_space_, available_space_)), l.space, style(T.type.small, p.text_secondary));
    draw_secondary_button(Control::Reset, wide(wizard_text::RESET_TO_DEFAULT), now);
}

void Win32InstallerWindow::draw_preview(Clock::time_point) {
    const Palette& p = T.palette;
    const PreviewLayout& v = pages_.preview;
    draw_header(WizardPage::Preview, v.header);
    draw_card(v.options_card);
    const std::pair<std::string_view, std::string> rows[] = {
        {wizard_text::FOLDER_HEADING, install_path_},
        {wizard_text::DESKTOP_SHORTCUT,
         std::string(desktop_shortcut_summary(desktop_shortcut_unavailable_, create_desktop_shortcut_))},
        {wizard_text::START_MENU, std::string(start_menu_summary(add_to_start_menu_))}};
    const TextStyle label = style(T.type.body, p.text_secondary);
    TextStyle value = style(T.type.body, p.text_primary, Align::Right);
    value.ellipsis = true;
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
        const Rect row = v.rows[i];
        const std::wstring name = wide(rows[i].first);
        const float width = painter_->text_width(name, label);
        painter_->text(name, Rect{row.x, row.y, width + 1, row.height}, label);
        const float value_x = row.x + width + f(T.sizes.summary_gap);
        painter_->text(wide(rows[i].second), Rect{value_x, row.y, row.right() - value_x, row.height}, value);
    }

    draw_card(v.components_card);
    painter_->text(wide(wizard_text::COMPONENTS_HEADING), v.heading, style(T.type.heading, p.text_primary));
    for (std::size_t i = 0; i < v.components.size() && i < component_rows_.size(); ++i) {
        painter_->text(wide(component_rows_[i].name), v.components[i], label);
        painter_->text(wide(component_rows_[i].size), v.components[i], style(T.type.body, p.text_secondary, Align::Right));
    }
    painter_->fill(v.separator, colour(p.hairline));
    painter_->text(wide(wizard_text::TOTAL), v.total, style(T.type.total, p.text_primary));
    painter_->text(wide(total_size_), v.total, style(T.type.total, p.text_primary, Align::Right));
}

void Win32InstallerWindow::draw_installation(Clock::time_point now) {
    const Palette& p = T.palette;
    const InstallationLayout& in = pages_.installation;
    draw_header(WizardPage::Installation, in.header);
    const float radius = f(T.radii.progress);
    painter_->fill(in.track, colour(p.track), radius);
    const float fill = progress_fill_.value(now);
    if (fill > 0) {
        // The fill keeps the track's rounded ends: clipped to the track, its
        // own right end rounded.
        painter_->push_clip(Rect{in.track.x, in.track.y, in.track.width * fill, in.track.height});
        painter_->fill(Rect{in.track.x, in.track.y, std::max(in.track.width * fill, 2 * radius), in.track.height},
                       colour(p.text_primary), radius);
        painter_->pop_clip();
    }
    painter_->text(wide(progress_text(install_progress_)), in.percent, style(T.type.small, p.text_secondary, Align::Right));

    draw_card(in.log_box);
    // The status lines, scrolled; rows that do not show are not drawn.
    const Sizes& s = T.sizes;
    const float row = f(s.status_row_height);
    const TextStyle line = style(T.type.small, p.text_secondary);
    painter_->push_clip(in.list);
    const std::size_t count = log_lines_ ? log_lines_->size() : 0;
    const auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(scroll_y_ / row)));
    for (std::size_t i = first; i < count; ++i) {
        const float y = in.list.y + static_cast<float>(i) * row - scroll_y_;
        if (y > in.list.bottom()) {
            break;
        }
        painter_->text(wide(log_lines_->at(i)), Rect{in.list.x - scroll_x_, y, std::max(in.list.width, widest_line_) + 4, row},
                       line);
    }
    painter_->pop_clip();

    // Scroll bars only while the lines do not fit, and only while the list
    // moves or a bar is held, and a moment after: a rounded handle along the
    // list's right and bottom edges, as the host's list shows it.
    for (const bool vertical : {true, false}) {
        if (const auto bar = scroll_bar(vertical)) {
            const std::size_t i = vertical ? 0 : 1;
            const Colour handle = colour(bar_pressed_ == i ? p.scroll_handle_pressed : p.scroll_handle)
                                      .with_opacity(bar_opacity_[i].value(now));
            painter_->fill(bar->handle, handle, std::min(bar->handle.width, bar->handle.height) / 2);
        }
    }
}

// The bars are 6 pixels thick, 2 from the list's edges, and take the pointer
// across their whole 10 pixels; the handle is as long as the share of the
// lines that shows, and never shorter than 12 pixels.
constexpr float BAR_THICKNESS = 6;
constexpr float BAR_PADDING = 2;

std::optional<Win32InstallerWindow::ScrollBar> Win32InstallerWindow::scroll_bar(bool vertical) const {
    const Rect list = pages_.installation.list;
    const std::size_t count = log_lines_ ? log_lines_->size() : 0;
    const float content = vertical ? f(T.sizes.status_row_height) * static_cast<float>(count) : widest_line_;
    const float view = vertical ? list.height : list.width;
    if (content <= view || view <= 0) {
        return std::nullopt;
    }
    const float track = view - 2 * BAR_PADDING;
    const float length = std::max(BAR_THICKNESS * 2, track * view / content);
    const float at = (track - length) * ((vertical ? scroll_y_ : scroll_x_) / (content - view));
    const float strip = BAR_THICKNESS + 2 * BAR_PADDING;
    if (vertical) {
        return ScrollBar{Rect{list.right() - strip, list.y, strip, list.height},
                         Rect{list.right() - BAR_THICKNESS - BAR_PADDING, list.y + BAR_PADDING + at, BAR_THICKNESS, length}};
    }
    return ScrollBar{Rect{list.x, list.bottom() - strip, list.width, strip},
                     Rect{list.x + BAR_PADDING + at, list.bottom() - BAR_THICKNESS - BAR_PADDING, length, BAR_THICKNESS}};
}

// A press on a bar takes its handle where it was pressed; a press on the
// track beside the handle first centres the handle on the pointer. Where the
// bars meet, the horizontal one is on top.
bool Win32InstallerWindow::press_scroll_bar(float x, float y) {
    if (current_page_ != WizardPage::Installation) {
        return false;
    }
    for (const bool vertical : {false, true}) {
        const auto bar = scroll_bar(vertical);
        if (!bar || !bar->area.contains(x, y)) {
            continue;
        }
        const float along = vertical ? y : x;
        const float start = vertical ? bar->handle.y : bar->handle.x;
        const float length = vertical ? bar->handle.height : bar->handle.width;
        bar_grab_ = along >= start && along < start + length ? along - start : length / 2;
        bar_pressed_ = vertical ? 0 : 1;
        show_scroll_bar(*bar_pressed_, Clock::now());
        drag_scroll_bar(x, y);
        return true;
    }
    return false;
}

// The pressed bar's handle follows the pointer, the list with it.
void Win32InstallerWindow::drag_scroll_bar(float x, float y) {
    if (!bar_pressed_) {
        return;
    }
    const bool vertical = *bar_pressed_ == 0;
    const auto bar = scroll_bar(vertical);
    if (!bar) {
        return;
    }
    const Rect list = pages_.installation.list;
    const float view = vertical ? list.height : list.width;
    const float length = vertical ? bar->handle.height : bar->handle.width;
    const float room = view - 2 * BAR_PADDING - length;
    const float content =
        vertical ? f(T.sizes.status_row_height) * static_cast<float>(log_lines_->size()) : widest_line_;
    const float from = (vertical ? y - list.y : x - list.x) - BAR_PADDING - bar_grab_;
    const float target = room > 0 ? std::clamp(from / room, 0.0f, 1.0f) * (content - view) : 0.0f;
    if (vertical) {
        scroll_status(0, target - scroll_y_);
    } else {
        scroll_status(target - scroll_x_, 0);
    }
    redraw();
}

void Win32InstallerWindow::hover_scroll_bar(float x, float y) {
    std::optional<std::size_t> under;
    if (current_page_ == WizardPage::Installation) {
        for (const bool vertical : {false, true}) {
            const auto bar = scroll_bar(vertical);
            if (bar && bar->area.contains(x, y)) {
                under = vertical ? 0 : 1;
                break;
            }
        }
    }
    if (under == bar_hovered_) {
        return;
    }
    const auto before = bar_hovered_;
    bar_hovered_ = under;
    const auto now = Clock::now();
    for (const auto bar : {before, under}) {
        if (bar) {
            show_scroll_bar(*bar, now);
        }
    }
    redraw();
}

void Win32InstallerWindow::show_scroll_bar(std::size_t bar, Clock::time_point now) {
    if (bar_pressed_ == bar || bar_hovered_ == bar) {
        bar_opacity_[bar].jump(0.75f);
    } else if (bar_opacity_[bar].target() > 0) {
        // Faded out 450 ms after it was last held or moved, over 200 ms.
        bar_opacity_[bar].set(0.0f, now, 200, 450);
    }
}

void Win32InstallerWindow::draw_finish(Clock::time_point now) {
    const Palette& p = T.palette;
    const FinishLayout& fin = pages_.finish;
    draw_header(WizardPage::Finish, fin.header);
    const FinishState state = finish_state(install_succeeded_, install_error_, launch_after_install_);
    if (state.failure_details_shown) {
        painter_->text(wide(install_error_), fin.error, wrapped(style(T.type.small, p.error)));
    }
    if (state.launch_card_shown) {
        draw_card(fin.card);
        draw_check_row(Control::Launch, fin.launch_row, wide(wizard_text::LAUNCH), launch_after_install_, now);
        if (state.launch_note_shown) {
            painter_->text(wide(wizard_text::LAUNCH_NOTE), fin.note, style(T.type.small, p.note));
        }
    }
}

// The newest line at the bottom of the list; while all fit, the list stays at the top.
void Win32InstallerWindow::follow_newest_line() {
    const float row = f(T.sizes.status_row_height);
    const float overflow = row * static_cast<float>(log_line_count_) - pages_.installation.list.height;
    scroll_y_ = std::max(0.0f, overflow);
    scroll_status(0, 0);
}

void Win32InstallerWindow::scroll_status(float dx, float dy) {
    const float row = f(T.sizes.status_row_height);
    const std::size_t count = log_lines_ ? log_lines_->size() : 0;
    const Rect list = pages_.installation.list;
    // Lines are measured once, as they come.
    for (; measured_lines_ < count; ++measured_lines_) {
        widest_line_ = std::max(widest_line_, painter_->text_width(wide(log_lines_->at(measured_lines_)),
                                                                    style(T.type.small, T.palette.text_secondary)));
    }
    const float max_y = std::max(0.0f, row * static_cast<float>(count) - list.height);
    const float max_x = std::max(0.0f, widest_line_ - list.width);
    const float y = std::clamp(scroll_y_ + dy, 0.0f, max_y);
    const float x = std::clamp(scroll_x_ + dx, 0.0f, max_x);
    // A bar shows at once as its way moves, and fades out after, unless it is held.
    const auto now = Clock::now();
    for (const auto& [bar, moved] : {std::pair{std::size_t{0}, y != scroll_y_}, std::pair{std::size_t{1}, x != scroll_x_}}) {
        if (moved) {
            bar_opacity_[bar].jump(0.75f);
            show_scroll_bar(bar, now);
        }
    }
    scroll_x_ = x;
    scroll_y_ = y;
}

}  // namespace fenwix::ui::win32

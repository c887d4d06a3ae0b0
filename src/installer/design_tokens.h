#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "installer/wizard_pages.h"

namespace fenwix {

// The installer's one look: every colour, type style, radius, fixed size and
// animation the window uses, in one table that every window draws from.
// Sizes are logical pixels (1 at 96 DPI), durations milliseconds. No toolkit
// types: each window turns these into its own.

// A colour with straight (not premultiplied) alpha.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0xff;

    bool operator==(const Rgba&) const = default;
};

// 0xRRGGBB, opaque.
constexpr Rgba rgb(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value), 0xff};
}
// 0xRRGGBBAA: the alpha comes last, as the colours are written in CSS.
constexpr Rgba rgba(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

struct Palette {
    Rgba panel = rgb(0x121216);
    Rgba title_bar = rgb(0x17171b);
    Rgba title_shadow = rgba(0x000000aa);
    Rgba sidebar = rgba(0x00000022);
    Rgba text_primary = rgb(0xffffff);
    Rgba text_secondary = rgb(0xaaaaaa);
    Rgba text_disabled = rgba(0xffffff33);
    Rgba note = rgba(0xffffff55);
    Rgba error = rgb(0xff6b6b);
    Rgba hairline = rgba(0xffffff0c);
    Rgba faint = rgba(0xffffff05);
    Rgba hover = rgba(0xffffff10);
    Rgba hover_strong = rgba(0xffffff20);
    Rgba track = rgba(0xffffff14);
    Rgba selected = rgba(0xffffff18);
    Rgba step_border = rgba(0xffffff22);
    Rgba edge_light = rgba(0xffffff25);
    Rgba box_border = rgba(0xffffff44);
    Rgba box_border_checked = rgba(0xffffff88);
    Rgba field = rgba(0x0d0d11cc);
    Rgba card_top = rgba(0x15151aed);
    Rgba card_bottom = rgba(0x17171beb);
    // The edge gradient runs at 135 degrees (towards the bottom right corner)
    // from edge_start to edge_end; cards run top to bottom from card_top to
    // card_bottom.
    Rgba edge_start = rgba(0xffffff25);
    Rgba edge_end = rgba(0xffffff0c);
    // The selection in the folder field.
    Rgba text_selection = rgba(0xffffff22);
    // The status list's scroll bar handle, at rest and pressed.
    Rgba scroll_handle = rgb(0xbdbdbd);
    Rgba scroll_handle_pressed = rgb(0x353637);
};

// A font size and weight; weight 0 is the face's default weight.
struct TypeStyle {
    int size = 0;
    int weight = 0;

    bool operator==(const TypeStyle&) const = default;
};

struct TypeScale {
    // "Segoe UI" is the Windows face; where it is missing a window takes the
    // first of these that the system has. Open Sans has the same designer
    // and a very close humanist shape and width.
    std::array<std::string_view, 3> families{"Segoe UI", "Open Sans", "DejaVu Sans"};
    TypeStyle page_title{24, 700};
    TypeStyle window_title{16, 700};
    TypeStyle heading{14, 600};     // "Installation Folder", "Components to install"
    TypeStyle step_name{14, 0};
    TypeStyle body{13, 0};          // descriptions, labels, summary values, the folder field
    TypeStyle button{13, 600};
    TypeStyle total{13, 600};       // "Total" and its value
    TypeStyle small{12, 0};         // explanation, space text, percentage, status lines, notes
};

// Corner radii, and the width of every border and separator line.
struct Radii {
    int card = 12;
    int step = 8;
    int button = 6;
    int field = 6;
    int box = 4;
    int progress = 4;
    int border_width = 1;
    int line_width = 1;
};

struct Sizes {
    int window_min_width = WINDOW_WIDTH;
    int window_min_height = WINDOW_HEIGHT;
    int resize_border = 6;
    int title_bar_height = 50;
    int title_bar_padding = 16;
    int title_shadow_offset = 4;
    int title_shadow_blur = 15;
    int window_button = 34;
    int window_button_spacing = 8;
    int window_icon = 22;
    int sidebar_width = 220;
    int sidebar_inset = 16;
    int sidebar_top = 28;
    int sidebar_spacing = 4;
    int logo = 56;
    int logo_gap = 24;
    int step_width = 188;
    int step_height = 40;
    int step_padding_left = 16;
    int step_padding_right = 14;
    int footer_height = 64;
    int nav_button_width = 108;
    int nav_button_height = 36;
    int nav_button_spacing = 12;
    int nav_button_margin = 24;
    int browse_width = 96;
    int reset_width = 130;
    int secondary_button_height = 36;
    int field_height = 36;
    int field_padding = 12;
    int field_gap = 10;
    int check_row_height = 22;
    int check_box = 16;
    int check_label_gap = 10;
    // How far the focus ring of a check box row stands clear of its box and label.
    int focus_outset = 4;
    int progress_height = 8;
    int status_row_height = 18;
    int status_inset = 8;
    int component_row_height = 20;
    int page_inset = 28;
    int page_spacing = 8;
    int header_spacer = 8;
    int card_padding = 20;
    // Between the rows of each page's cards, and between the Preview page's two cards.
    int options_row_spacing = 16;
    int location_row_spacing = 12;
    int summary_row_spacing = 10;
    int summary_card_gap = 4;
    int launch_row_spacing = 8;
    // Between a summary row's label and its value.
    int summary_gap = 16;
};

// A stroked polyline in a view box of its own, drawn at the box's size.
struct PointF {
    double x = 0;
    double y = 0;

    bool operator==(const PointF&) const = default;
};

struct CheckMarkShape {
    double width = 0;
    double height = 0;
    double stroke = 0;
    std::array<PointF, 3> points{};
};

struct Marks {
    CheckMarkShape box{12, 10, 1.8, {{{1, 5}, {4, 8}, {11, 1}}}};
    CheckMarkShape step{14, 12, 2, {{{1, 6}, {5, 10}, {13, 1}}}};
};

// A cubic Bézier easing curve from (0, 0) to (1, 1) through two control points.
struct CubicBezier {
    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;
};

struct Motion {
    int hover_ms = 120;     // title-bar buttons: background and icon opacity
    int check_ms = 120;     // check box fill and border
    int step_ms = 120;      // step row background, border and name colour
    int focus_ms = 120;     // folder field border
    int progress_ms = 120;  // progress fill width
    int button_ms = 100;    // navigation and secondary button background
    int fade_in_ms = 200;
    int fade_in_delay_ms = 5;
    int fade_out_ms = 100;
    // CSS's ease-in-out, which is not Qt's InOutCubic. Every other animation is linear.
    CubicBezier fade_curve{0.42, 0, 0.58, 1};
    double icon_rest_opacity = 0.75;
    double disabled_row_opacity = 0.4;
};

struct DesignTokens {
    Palette palette;
    TypeScale type;
    Radii radii;
    Sizes sizes;
    Marks marks;
    Motion motion;
};

inline constexpr DesignTokens DESIGN_TOKENS{};

}  // namespace fenwix

/*
 * Turns a page's content rectangle and its text heights into rectangles for the parts of that
 * page. The header comes first, because its items_top, left edge and width place what the other
 * layouts put below it. A card's height is summed up before its parts are placed, and a Stack then
 * hands out the same heights and gaps inside the padding. The sum and the calls to take must
 * therefore change together, or parts run past the card or leave a gap at its foot. No state
 * outlives a call.
 */
#include "installer/page_layout.h"

#include <algorithm>

namespace fenwix {
namespace {

// A vertical stack: each part below the one before, `spacing` apart.
class Stack {
public:
    // The spacing goes between parts only, so the first part starts exactly at top.
    Stack(double x, double top, double width, double spacing) : x_(x), next_(top), width_(width), spacing_(spacing) {}

    // Moves on by the height plus one spacing, so the order of calls is the order on the page.
    // With top 10 and spacing 4, heights 20 and 30 land at 10 and 34. The spacing after the last
    // part is in no rectangle, so a card's sum counts one gap fewer than its parts.
    RectF take(double height) {
        const RectF rect{x_, next_, width_, height};
        next_ += height + spacing_;
        return rect;
    }

private:
    double x_;
    double next_;
    double width_;
    double spacing_;
};

// A card's inside, `padding` from its edges.
RectF card_content(const RectF& card, double horizontal, double vertical) {
    // The padding comes off twice in each direction, once for each side: a card 100 wide with a
    // horizontal padding of 12 leaves 76.
    return {card.x + horizontal, card.y + vertical, card.width - 2 * horizontal, card.height - 2 * vertical};
}

// The box stands at the row's left end, centred in its height: a box of 20 in a row of 32 starts 6
// below the row's top. The label follows the box's right edge after the gap.
CheckRowLayout check_row(const RectF& row, const Sizes& s) {
    return {row, {row.x, row.y + (row.height - s.check_box) / 2.0, double(s.check_box), double(s.check_box)},
            row.x + s.check_box + s.check_label_gap};
}

}  // namespace

// The spacer has page spacing on both sides because it counts as a stacked part. With a page
// spacing of 12 and a spacer of 8, items_top lies 32 below the description's bottom.
PageHeaderLayout page_header_layout(const RectF& content, double title_height, double description_height,
                                    const DesignTokens& tokens) {
    const Sizes& s = tokens.sizes;
    Stack stack(content.x, content.y, content.width, s.page_spacing);
    PageHeaderLayout header;
    header.title = stack.take(title_height);
    header.description = stack.take(description_height);
    // Then a spacer, a part of the stack of its own.
    header.items_top = header.description.bottom() + s.page_spacing + s.header_spacer + s.page_spacing;
    return header;
}

// The card takes its left edge from the title and its width from the description, which share both
// since one stack made them.
WelcomeLayout welcome_layout(const PageHeaderLayout& header, const DesignTokens& tokens) {
    const Sizes& s = tokens.sizes;
    WelcomeLayout layout;
    layout.header = header;
    // Two rows have one gap between them; a third check box needs another row and another gap
    // here.
    const double rows = 2.0 * s.check_row_height + s.options_row_spacing;
    layout.card = {header.title.x, header.items_top, header.description.width, rows + 2.0 * s.card_padding};
    const RectF inside = card_content(layout.card, s.card_padding, s.card_padding);
    Stack stack(inside.x, inside.y, inside.width, s.options_row_spacing);
    layout.desktop_shortcut = check_row(stack.take(s.check_row_height), s);
    layout.start_menu = check_row(stack.take(s.check_row_height), s);
    return layout;
}

LocationLayout location_layout(const PageHeaderLayout& header, const LocationTextHeights& heights,
                               const DesignTokens& tokens) {
    const Sizes& s = tokens.sizes;
    LocationLayout layout;
    layout.header = header;
    // Four parts, three gaps. The folder row counts with the field's height, not the button's.
    const double rows = heights.heading + heights.explanation + s.field_height + s.secondary_button_height +
                        3.0 * s.location_row_spacing;
    layout.card = {header.title.x, header.items_top, header.description.width, rows + 2.0 * s.card_padding};
    const RectF inside = card_content(layout.card, s.card_padding, s.card_padding);
    Stack stack(inside.x, inside.y, inside.width, s.location_row_spacing);
    layout.heading = stack.take(heights.heading);
    layout.explanation = stack.take(heights.explanation);
    const RectF folder_row = stack.take(s.field_height);
    // The button is placed first, flush with the row's right edge, since the field's width depends
    // on where it starts.
    layout.browse_button = {folder_row.right() - s.browse_width, folder_row.y, double(s.browse_width),
                            double(s.secondary_button_height)};
    // The field fills what the button and the gap leave: in a row 400 wide, a button of 90 and a
    // gap of 10 leave 300.
    layout.folder_field = {folder_row.x, folder_row.y, layout.browse_button.x - s.field_gap - folder_row.x,
                           double(s.field_height)};
    layout.space_row = stack.take(s.secondary_button_height);
    // The button lies inside space_row, at its right end, so the row's rectangle covers it as
    // well.
    layout.reset_button = {layout.space_row.right() - s.reset_width, layout.space_row.y, double(s.reset_width),
                           double(s.secondary_button_height)};
    return layout;
}

// Two cards, one below the other: the first has a fixed set of three rows, the second grows with
// component_count.
PreviewLayout preview_layout(const PageHeaderLayout& header, const PreviewTextHeights& heights,
                             std::size_t component_count, const DesignTokens& tokens) {
    const Sizes& s = tokens.sizes;
    const double x = header.title.x;
    const double width = header.description.width;
    PreviewLayout layout;
    layout.header = header;

    // Three rows and the two gaps between them.
    const double option_rows = 3.0 * heights.summary_row + 2.0 * s.summary_row_spacing;
    layout.options_card = {x, header.items_top, width, option_rows + 2.0 * s.card_padding};
    RectF inside = card_content(layout.options_card, s.card_padding, s.card_padding);
    Stack options(inside.x, inside.y, inside.width, s.summary_row_spacing);
    layout.folder_row = options.take(heights.summary_row);
    layout.desktop_row = options.take(heights.summary_row);
    layout.start_menu_row = options.take(heights.summary_row);

    // The spacer between the cards is a part of the page's stack of its own.
    const double components_top = layout.options_card.bottom() + s.page_spacing + s.summary_card_gap + s.page_spacing;
    const std::size_t parts = component_count + 3;  // heading, rows, separator, total
    // The separator is a part like the others, with a gap above and below it. Four components make
    // seven parts and six gaps; with none, the heading, separator and total remain, with two gaps.
    const double component_rows = heights.heading + static_cast<double>(component_count) * s.component_row_height +
                                  tokens.radii.line_width + heights.total_row +
                                  static_cast<double>(parts - 1) * s.summary_row_spacing;
    layout.components_card = {x, components_top, width, component_rows + 2.0 * s.card_padding};
    inside = card_content(layout.components_card, s.card_padding, s.card_padding);
    Stack components(inside.x, inside.y, inside.width, s.summary_row_spacing);
    layout.components_heading = components.take(heights.heading);
    // The rows keep the order of the components, so index i in component_rows belongs to component
    // i.
    for (std::size_t i = 0; i < component_count; ++i) {
        layout.component_rows.push_back(components.take(s.component_row_height));
    }
    layout.separator = components.take(tokens.radii.line_width);
    layout.total_row = components.take(heights.total_row);
    return layout;
}

// Takes the content rectangle as well as the header, because the log box reaches down to the
// content's bottom, which the header doesn't hold.
InstallationLayout installation_layout(const PageHeaderLayout& header, const RectF& content, double percent_height,
                                       const DesignTokens& tokens) {
    const Sizes& s = tokens.sizes;
    InstallationLayout layout;
    layout.header = header;
    Stack stack(content.x, header.items_top, content.width, s.page_spacing);
    layout.progress_track = stack.take(s.progress_height);
    layout.percent_text = stack.take(percent_height);
    const double log_top = layout.percent_text.bottom() + s.page_spacing;
    // The log box gets the height that is left. When the parts above already reach past the
    // content's bottom, max keeps the height at 0 instead of negative.
    layout.log_box = {content.x, log_top, content.width, std::max(0.0, content.bottom() - log_top)};
    layout.status_list = card_content(layout.log_box, s.status_inset, s.status_inset);
    return layout;
}

// Parts are taken from the stack only when shown, so without failure details the launch card moves
// up to items_top.
FinishedLayout finished_layout(const PageHeaderLayout& header, const FinishedTextHeights& heights,
                               bool failure_details_shown, bool launch_card_shown, bool launch_note_shown,
                               const DesignTokens& tokens) {
    const Sizes& s = tokens.sizes;
    FinishedLayout layout;
    layout.header = header;
    Stack stack(header.title.x, header.items_top, header.description.width, s.page_spacing);
    if (failure_details_shown) {
        layout.failure_details = stack.take(heights.failure_details);
    }
    // Without the card its note is left out too, whatever launch_note_shown says.
    if (!launch_card_shown) {
        return layout;
    }
    const bool note = launch_note_shown;
    // The gap is counted only together with the note, so a card without one closes right below the
    // check box row.
    const double rows = s.check_row_height + (note ? s.launch_row_spacing + heights.launch_note : 0.0);
    layout.launch_card = stack.take(rows + 2.0 * s.card_padding);
    const RectF inside = card_content(layout.launch_card, s.card_padding, s.card_padding);
    Stack card(inside.x, inside.y, inside.width, s.launch_row_spacing);
    layout.launch = check_row(card.take(s.check_row_height), s);
    if (note) {
        layout.launch_note = card.take(heights.launch_note);
    }
    return layout;
}

}  // namespace fenwix

/*
 * Pins the geometry of the installer's pages. The fixture derives the content area and the header
 * from a fixed window size, and the tests feed that header to the layout functions of the pages,
 * whose items start at `items_top`, 161. Text heights are passed in as plain numbers, so no font
 * is measured. Expected values follow from paddings and gaps, and a changed gap moves what is
 * stacked below it.
 */
#include "installer/page_layout.h"

#include <gtest/gtest.h>

namespace fenwix {
namespace {

// A page at the opening size, with texts 33 (title), 18 (one line) and 36
// (two lines) high.
class PageLayoutTest : public testing::Test {
protected:
    const RectF content = frame_layout(850, 580).page_content;  // 248,78 574x410
    // Declared after `content` because members are initialised in declaration order and this one
    // reads it.
    const PageHeaderLayout header = page_header_layout(content, 33, 18);
};

TEST_F(PageLayoutTest, TheHeaderStacksTitleDescriptionAndSpacer) {
    EXPECT_EQ(header.title, (RectF{248, 78, 574, 33}));
    EXPECT_EQ(header.description, (RectF{248, 119, 574, 18}));
    // 8 apart, with the 8-high spacer between: 137 + 8 + 8 + 8.
    EXPECT_EQ(header.items_top, 161);
}

TEST_F(PageLayoutTest, WelcomeAndLocationCards) {
    const WelcomeLayout welcome = welcome_layout(header);
    // Padding of 20, two rows of 22 and 16 between them: 20 + 22 + 16 + 22 + 20 = 100. The 16-high
    // box is centred in its row: 181 + (22 - 16) / 2 = 184.
    EXPECT_EQ(welcome.card, (RectF{248, 161, 574, 100}));
    EXPECT_EQ(welcome.desktop_shortcut.row, (RectF{268, 181, 534, 22}));
    EXPECT_EQ(welcome.desktop_shortcut.box, (RectF{268, 184, 16, 16}));
    EXPECT_EQ(welcome.desktop_shortcut.label_x, 294);
    EXPECT_EQ(welcome.start_menu.row, (RectF{268, 219, 534, 22}));

    const LocationLayout location = location_layout(header, {19, 36});
    EXPECT_EQ(location.card.height, 20 + 19 + 12 + 36 + 12 + 36 + 12 + 36 + 20);
    EXPECT_EQ(location.explanation, (RectF{268, 212, 534, 36}));
    // The button is placed from the card's inner right edge, 802 - 96 = 706, and the field takes
    // what is left after a gap of 10: 706 - 10 - 268 = 428.
    EXPECT_EQ(location.browse_button, (RectF{706, 260, 96, 36}));
    EXPECT_EQ(location.folder_field, (RectF{268, 260, 428, 36}));
    EXPECT_EQ(location.space_row, (RectF{268, 308, 534, 36}));
    EXPECT_EQ(location.reset_button, (RectF{672, 308, 130, 36}));
}

TEST_F(PageLayoutTest, PreviewCardsGrowWithTheComponentRows) {
    const PreviewLayout two = preview_layout(header, {18, 19, 18}, 2);
    EXPECT_EQ(two.options_card, (RectF{248, 161, 574, 40 + 3 * 18 + 2 * 10}));
    EXPECT_EQ(two.start_menu_row, (RectF{268, 237, 534, 18}));
    // The 4-high spacer between the cards sits in the page's stack: 275 + 8 + 4 + 8.
    EXPECT_EQ(two.components_card.y, 295);
    ASSERT_EQ(two.component_rows.size(), 2u);
    // The heading ends at 315 + 19 = 334. Rows are 20 high with gaps of 10, so the first is at 344
    // and the second at 374.
    EXPECT_EQ(two.component_rows[1], (RectF{268, 374, 534, 20}));
    EXPECT_EQ(two.separator, (RectF{268, 404, 534, 1}));
    EXPECT_EQ(two.total_row, (RectF{268, 415, 534, 18}));
    EXPECT_EQ(two.components_card.bottom(), two.total_row.bottom() + 20);

    // No rows: the heading, then at once the separator and the total.
    const PreviewLayout none = preview_layout(header, {18, 19, 18}, 0);
    EXPECT_TRUE(none.component_rows.empty());
    EXPECT_EQ(none.separator.y, none.components_heading.bottom() + 10);
    EXPECT_EQ(none.components_card.bottom(), none.total_row.bottom() + 20);
}

TEST_F(PageLayoutTest, InstallationLogBoxTakesTheRestOfThePage) {
    const InstallationLayout layout = installation_layout(header, content, 17);
    EXPECT_EQ(layout.progress_track, (RectF{248, 161, 574, 8}));
    EXPECT_EQ(layout.percent_text, (RectF{248, 177, 574, 17}));
    EXPECT_EQ(layout.log_box, (RectF{248, 202, 574, 488 - 202}));
    EXPECT_EQ(layout.status_list, (RectF{256, 210, 558, 488 - 202 - 16}));
    // A page too short for the box leaves it empty, not negative.
    const RectF short_content{248, 78, 574, 100};
    // The content ends at 178 but the box would start at 202, so a height of -24 is raised to 0.
    EXPECT_EQ(installation_layout(header, short_content, 17).log_box.height, 0);
}

TEST_F(PageLayoutTest, FinishedPageLeavesOutWhatTheOutcomeHides) {
    const FinishedLayout success = finished_layout(header, {0, 17}, false, true, true);
    EXPECT_EQ(success.failure_details, RectF{});
    EXPECT_EQ(success.launch_card, (RectF{248, 161, 574, 20 + 22 + 8 + 17 + 20}));
    EXPECT_EQ(success.launch.box, (RectF{268, 184, 16, 16}));
    EXPECT_EQ(success.launch_note, (RectF{268, 211, 534, 17}));

    // Unticked, the launch note goes together with the gap of 8 above it, so the card shrinks from
    // 87 to 62.
    const FinishedLayout unchecked = finished_layout(header, {0, 17}, false, true, false);
    EXPECT_EQ(unchecked.launch_card.height, 20 + 22 + 20);
    EXPECT_EQ(unchecked.launch_note, RectF{});

    const FinishedLayout failure = finished_layout(header, {34, 17}, true, false, false);
    EXPECT_EQ(failure.failure_details, (RectF{248, 161, 574, 34}));
    EXPECT_EQ(failure.launch_card, RectF{});
}

}  // namespace
}  // namespace fenwix

// The selection commands of the main list: select all and invert, edited and
// unedited rows, pop-up ranges in either order, the drag range with its margin of
// deselected rows, and Timer2's autoscroll intervals.
#include "app/Selection.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Builds n rows with paths /m/0.mp3, /m/1.mp3 and so on, and both change masks set to "0", so
// SelectEditedRows sees only the bits a test sets afterwards.
RowStore storeOf(int n)
{
    RowStore s;
    for (int i = 0; i < n; ++i) {
        ListRow& r = s.AddPlaceholderRow(QStringLiteral("/m/%1.mp3").arg(i), {}, false);
        r.sub[ColChangedV2] = QStringLiteral("0");
        r.sub[ColChangedV1] = QStringLiteral("0");
    }
    return s;
}

// Returns the selected row indexes; the tests compare them against ascending vectors.
std::vector<int> selected(const RowStore& s)
{
    return s.selectedIndexes();
}

// SelectAllRows reports false when every row was already selected. With the invert flag, going
// from {0,2,3} to {1} returns false, while going from no rows to all four returns true.
TEST(Selection, SelectAllAndInvert)
{
    RowStore s = storeOf(4);
    EXPECT_TRUE(SelectAllRows(s, false));
    EXPECT_EQ(selected(s), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(SelectAllRows(s, false));
    s.row(1).selected = false;
    EXPECT_FALSE(SelectAllRows(s, true));
    EXPECT_EQ(selected(s), (std::vector<int>{1}));
    s.row(1).selected = false;
    EXPECT_TRUE(SelectAllRows(s, true));
    EXPECT_EQ(selected(s), (std::vector<int>{0, 1, 2, 3}));
}

TEST(Selection, EditedAndUneditedRowsByTheShownMask)
{
    // Rows 1 and 3 carry bits in the v2 mask and row 4 only in the v1 mask, which the v2 view
    // ignores. Selecting edited rows replaces the earlier selection, so rows 0 and 2 drop out;
    // selecting unedited rows gives {0,2,4}.
    RowStore s = storeOf(5);
    s.row(1).sub[ColChangedV2] = QStringLiteral("32768");
    s.row(3).sub[ColChangedV2] = QStringLiteral("2");
    s.row(4).sub[ColChangedV1] = QStringLiteral("1024"); // the block not shown does not count
    s.row(0).selected = true;
    s.row(2).selected = true;
    SelectEditedRows(s, true);
    EXPECT_EQ(selected(s), (std::vector<int>{1, 3}));
    SelectEditedRows(s, false);
    EXPECT_EQ(selected(s), (std::vector<int>{0, 2, 4}));
    // In the v1 view the v1 mask stands in sub-item 8.
    s.SwapTagBlocks(PrimarySide::V1);
    // After the swap only row 4's mask counts as edited.
    SelectEditedRows(s, true);
    EXPECT_EQ(selected(s), (std::vector<int>{4}));
}

// RangeToClicked orders the two ends and clamps the start to the last row: start 20 with 10 rows
// becomes 9, so clicking row 3 gives {3,9}. A clicked row of -1, a clicked row past the end, or an
// empty list gives no range.
TEST(Selection, RangeToTheClickedRow)
{
    struct Case {
        const char* name;
        int start, clicked, rows;
        std::optional<RowRange> range;
    } cases[] = {
        {"forward", 2, 5, 10, RowRange{2, 5}},
        {"backward gives the same range", 5, 2, 10, RowRange{2, 5}},
        {"one row", 4, 4, 10, RowRange{4, 4}},
        {"start beyond the last row, clicked before it", 20, 3, 10, RowRange{3, 9}},
        {"no clicked row", 2, -1, 10, std::nullopt},
        {"clicked row gone", 2, 12, 10, std::nullopt},
        {"no rows", 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE puts the case name into any failure message from this iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RangeToClicked(c.start, c.clicked, c.rows), c.range);
    }
}

// Only the rows inside the range change: row 0, selected beforehand, stays selected through both
// calls. Range 5→2 selects 2..5, then deselecting 3..4 leaves {0,2,5}.
TEST(Selection, RangeSelectsAndDeselectsOnlyItsRows)
{
    RowStore s = storeOf(8);
    s.row(0).selected = true;
    // The dereference relies on the clicked row lying inside the 8 rows, which it does here.
    SetRangeSelected(s, *RangeToClicked(5, 2, s.count()), true);
    EXPECT_EQ(selected(s), (std::vector<int>{0, 2, 3, 4, 5}));
    SetRangeSelected(s, *RangeToClicked(3, 4, s.count()), false);
    EXPECT_EQ(selected(s), (std::vector<int>{0, 2, 5}));
}

// DragRange returns the ordered range plus five-row margins on either side, cut to the list. At
// row 0 the before margin is {0,-1}; start 40 is clamped to 29, giving an after margin of {30,29}.
// Both are ranges whose last row is below their first.
TEST(Selection, DragRangeWithItsMargin)
{
    struct Case {
        const char* name;
        int start, current, rows;
        RowRange select, before, after;
    } cases[] = {
        {"down", 10, 14, 30, {10, 14}, {5, 9}, {15, 19}},
        {"up", 14, 10, 30, {10, 14}, {5, 9}, {15, 19}},
        {"near the top", 2, 3, 30, {2, 3}, {0, 1}, {4, 8}},
        {"near the bottom", 27, 28, 30, {27, 28}, {22, 26}, {29, 29}},
        {"first row", 0, 0, 30, {0, 0}, {0, -1}, {1, 5}},
        {"start beyond the rows", 40, 28, 30, {28, 29}, {23, 27}, {30, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DragSelection d = DragRange(c.start, c.current, c.rows);
        EXPECT_EQ(d.select, c.select);
        EXPECT_EQ(d.deselectBefore, c.before);
        EXPECT_EQ(d.deselectAfter, c.after);
    }
}

// ApplyDragSelection selects the range and clears both margins, and reports whether any row
// changed; repeating the same drag returns false. Shrinking from 16 to 12 clears 13..16 because
// they fall in the after margin {13,17}. Row 0 lies outside every margin and survives.
TEST(Selection, DraggingBackDeselectsTheRowsLeftBehind)
{
    RowStore s = storeOf(30);
    s.row(0).selected = true; // a selection far from the drag stays
    EXPECT_TRUE(ApplyDragSelection(s, DragRange(10, 16, s.count())));
    EXPECT_EQ(selected(s), (std::vector<int>{0, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(ApplyDragSelection(s, DragRange(10, 12, s.count())));
    EXPECT_EQ(selected(s), (std::vector<int>{0, 10, 11, 12}));
    EXPECT_FALSE(ApplyDragSelection(s, DragRange(10, 12, s.count())));
    // Past the start the other way.
    ApplyDragSelection(s, DragRange(10, 7, s.count()));
    // Dragging to 7 selects {7,10}; the after margin {11,15} clears rows 11 and 12.
    EXPECT_EQ(selected(s), (std::vector<int>{0, 7, 8, 9, 10}));
}

// Distances 0..15 give 100 ms, 16..31 give 30 ms, and 32 or more give 1 ms. With the outside flag
// set, even distance 3 gives 1 ms.
TEST(Selection, AutoScrollInterval)
{
    struct Case {
        int distance;
        bool outside;
        int ms;
    } cases[] = {{0, false, 100}, {15, false, 100}, {16, false, 30}, {31, false, 30},
                 {32, false, 1},  {500, false, 1},  {3, true, 1}};
    // These cases have no name, so the streamed distance and flag identify a failing one.
    for (const Case& c : cases)
        EXPECT_EQ(AutoScrollInterval(c.distance, c.outside), c.ms) << c.distance << " " << c.outside;
}

// Set and remove are judged over all rows. A wav or a "not" row next to a riff row disables set. A
// wma picture enables set but not remove, while an mp3 with a picture enables both. The v1 view
// disables set but still allows removal.
TEST(Selection, PictureButtonsOverEveryRow)
{
    struct Row {
        const char* path;
        const char* kind;
        const char* picture;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        PrimarySide side;
        bool set, remove;
    } cases[] = {
        {"mp3 with a v2 tag", {{"/a.mp3", "v2.3", ""}}, PrimarySide::V2, true, false},
        {"riff and not only", {{"/a.mp3", "not", ""}, {"/b.mp3", "riff", ""}}, PrimarySide::V2, false, false},
        {"wav never", {{"/a.wav", "v2.3", ""}}, PrimarySide::V2, false, false},
        {"wma picture is not removed here", {{"/a.wma", "wma", "有り"}}, PrimarySide::V2, true, false},
        {"mp3 picture", {{"/a.wav", "riff", ""}, {"/b.mp3", "v2.4", "有り"}}, PrimarySide::V2, true, true},
        {"v1 view sets none", {{"/a.mp3", "v2.3", "有り"}}, PrimarySide::V1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s;
        for (const Row& r : c.rows) {
            ListRow& row = s.AddPlaceholderRow(QString::fromUtf8(r.path), {}, false);
            row.sub[ColTagKind] = QString::fromUtf8(r.kind);
            row.sub[ColPicture] = QString::fromUtf8(r.picture);
        }
        // The swap moves the blocks, so the kinds are written back into ColTagKind afterwards; the
        // check then sees the same kinds in both views.
        if (c.side == PrimarySide::V1) {
            s.SwapTagBlocks(PrimarySide::V1);
            // The kinds stay where the v2 view shows them for this check.
            for (int i = 0; i < s.count(); ++i)
                s.row(i).sub[ColTagKind] = QString::fromUtf8(c.rows[std::size_t(i)].kind);
        }
        const PictureButtonState p = PictureButtonsOverRows(s);
        EXPECT_EQ(p.setEnabled, c.set);
        EXPECT_EQ(p.removeEnabled, c.remove);
    }
}

} // namespace

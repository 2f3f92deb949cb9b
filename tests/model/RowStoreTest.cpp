/*
 * Tests RowStore and the free functions on ListRow. It covers placeholder rows added before a file
 * is read, insertion numbers and serials, and the changed-field mask kept as decimal text. It also
 * covers swapping the v1 and v2 tag blocks, renumbering, moving selected rows, and field access
 * with genre checks. A row is reached either by index, which shifts with moves and removals, or by
 * serial, which stays with the row. An empty caption marks a row as not yet read, and the
 * renumbering checks depend on that.
 */
#include "model/RowStore.h"
#include "model/Genres.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillory;

namespace {

// Adds n unread placeholder rows with paths /m/f0.mp3 onwards. Their number column holds 0000000,
// 0000001 and so on, and the move test reads back the last digit.
RowStore storeWith(int n)
{
    RowStore s;
    for (int i = 0; i < n; ++i)
        s.AddPlaceholderRow(QStringLiteral("/m/f%1.mp3").arg(i), {}, false);
    return s;
}

} // namespace

TEST(RowStore, PlaceholderRowHasFileNameAndFetchingText)
{
    RowStore s;
    // Third argument true makes the row ghosted; with no display name the title columns show the
    // last path component.
    ListRow& r = s.AddPlaceholderRow(QStringLiteral("/music/曲.mp3"), {}, true);
    EXPECT_TRUE(r.caption.isEmpty());
    EXPECT_FALSE(r.isRead());
    EXPECT_TRUE(r.ghosted);
    EXPECT_EQ(r.sub[ColTitle], QStringLiteral("曲.mp3"));
    EXPECT_EQ(r.sub[ColArtist], kFetchingText);
    EXPECT_EQ(r.sub[ColTitleV1], QStringLiteral("曲.mp3"));
    EXPECT_EQ(r.sub[ColArtistV1], kFetchingText);
    EXPECT_EQ(r.sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_EQ(r.sub[ColChangedV1], QStringLiteral("0"));
    EXPECT_EQ(r.sub[ColPath], QStringLiteral("/music/曲.mp3"));
    EXPECT_EQ(r.sub[ColNumber], QStringLiteral("0000000"));
    for (int c : {ColAlbum, ColGenre, ColTagKind, ColComposer, ColTagSize, ColPlaySeconds})
        EXPECT_TRUE(r.sub[std::size_t(c)].isEmpty()) << c;
    EXPECT_EQ(s.AddPlaceholderRow(QStringLiteral("/x.wav"), QStringLiteral("表示名"), false).sub[ColTitle],
              QStringLiteral("表示名"));
}

TEST(RowStore, InsertionNumbersRepeatAfterDeletion)
{
    RowStore s = storeWith(3);
    // Three rows, minus row 1, leaves two; the row added now gets 0000002, the same number the old
    // row 2 still has, so insertion numbers do not identify a row.
    s.removeAt(1);
    s.AddPlaceholderRow(QStringLiteral("/m/new.mp3"), {}, false);
    EXPECT_EQ(s.row(1).sub[ColNumber], QStringLiteral("0000002"));
    EXPECT_EQ(s.row(2).sub[ColNumber], QStringLiteral("0000002"));
}

// A row keeps its serial through moves and swaps; a deleted row's serial is never
// given again, not even after the list was cleared.
TEST(RowStore, SerialsFollowTheRowsAndAreNeverReused)
{
    RowStore s = storeWith(4);
    std::vector<std::uint64_t> serials;
    for (int i = 0; i < s.count(); ++i) {
        EXPECT_NE(s.row(i).serial, 0u);
        if (i > 0) {
            EXPECT_GT(s.row(i).serial, s.row(i - 1).serial);
        }
        serials.push_back(s.row(i).serial);
    }
    s.row(0).selected = true;
    // MoveSelectedRows returns the moved row's new index, 1. The order is then f1, f0, f2, f3, and
    // move(3, 0) makes it f3, f1, f0, f2.
    ASSERT_EQ(s.MoveSelectedRows(+1), 1);
    s.move(3, 0);
    EXPECT_EQ(s.indexOfSerial(serials[0]), 2);
    EXPECT_EQ(s.indexOfSerial(serials[3]), 0);
    EXPECT_EQ(s.row(s.indexOfSerial(serials[1])).path(), QStringLiteral("/m/f1.mp3"));
    EXPECT_EQ(s.selectedSerials(), std::vector<std::uint64_t>{serials[0]});
    // In list order, the missing ones left out.
    s.removeAt(s.indexOfSerial(serials[2]));
    EXPECT_EQ(s.indexOfSerial(serials[2]), -1);
    // With f2 gone the order is f3, f1, f0, so serials[3] is at 0 and serials[0] at 2. The result
    // is sorted by index, not by the order asked.
    EXPECT_EQ(s.indexesOfSerials({serials[0], serials[2], serials[3]}), (std::vector<int>{0, 2}));

    const std::uint64_t highest = *std::max_element(serials.begin(), serials.end());
    // clear() does not reset the serial counter, so the next row still gets a serial above every
    // earlier one.
    s.clear();
    const ListRow& again = s.AddPlaceholderRow(QStringLiteral("/m/f2.mp3"), {}, false);
    EXPECT_GT(again.serial, highest);
    EXPECT_EQ(s.indexOfSerial(serials[2]), -1);
}

TEST(RowStore, MarkFieldChangedSetsAndClearsBits)
{
    struct Case { const char* mask; int field; bool clear; const char* want; };
    // The mask is a decimal string. Title is 32768 and artist 16384 (together 49152), album is
    // 8192, and the column ids picture, URL and composer are 1, 2 and 256.
    const Case cases[] = {
        {"0", FieldTitle, false, "32768"},
        {"32768", FieldArtist, false, "49152"},
        {"49152", FieldTitle, true, "16384"},
        {"0", ColPicture, false, "1"},
        {"0", ColUrl, false, "2"},
        {"0", ColComposer, false, "256"},
        {"abc", FieldAlbum, false, "8192"},   // not a number counts as 0
        {"5", FieldTagKind, false, "5"},      // no bit: unchanged
        {"5", ColPath, false, "5"},
        {"1", ColPicture, true, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkFieldChanged(QString::fromLatin1(c.mask), c.field, c.clear), QString::fromLatin1(c.want))
            << c.mask << " field " << c.field;
}

TEST(RowStore, SwapTwiceInOneDirectionSwapsOnce)
{
    RowStore s = storeWith(2);
    s.row(0).sub[ColTitle] = QStringLiteral("v2 title");
    s.row(0).sub[ColTitleV1] = QStringLiteral("v1 title");
    s.row(0).sub[ColChangedV1] = QStringLiteral("512");
    const auto before = s.row(0).sub;

    // The first call swaps the v2 and v1 blocks and returns true; a second call in the same
    // direction returns false and changes nothing. The nonzero v1 mask (512) now marks the row
    // edited.
    EXPECT_TRUE(s.SwapTagBlocks(PrimarySide::V1));
    EXPECT_FALSE(s.SwapTagBlocks(PrimarySide::V1));
    EXPECT_EQ(s.row(0).sub[ColTitle], QStringLiteral("v1 title"));
    EXPECT_EQ(s.row(0).sub[ColTitleV1], QStringLiteral("v2 title"));
    EXPECT_EQ(s.row(0).image, kImageEdited);
    EXPECT_TRUE(s.SwapTagBlocks(PrimarySide::V2));
    EXPECT_EQ(s.row(0).sub, before);
    EXPECT_EQ(s.row(0).image, kImageEdited); // the v1 edit still counts in the v2 view
    EXPECT_EQ(s.row(1).image, kImageNone);
}

TEST(RowStore, RenumberSkipsUnreadRowsAndCarriesSelection)
{
    RowStore s = storeWith(4);
    s.row(0).caption = QStringLiteral("9");
    s.row(1).caption = QStringLiteral("S7");
    s.row(2).sub[ColNumber] = QStringLiteral("S0000002");
    s.row(2).caption = QStringLiteral("1");
    // row 3 is not read: caption stays empty with all, loop stops there without all.
    s.RenumberRows(true);
    EXPECT_EQ(s.row(0).caption, QStringLiteral("1"));
    EXPECT_EQ(s.row(1).caption, QStringLiteral("2"));
    EXPECT_EQ(s.row(2).caption, QStringLiteral("3"));
    EXPECT_TRUE(s.row(3).caption.isEmpty());
    EXPECT_FALSE(s.row(0).selected);
    EXPECT_TRUE(s.row(1).selected);
    EXPECT_TRUE(s.row(2).selected);
    EXPECT_EQ(s.row(2).sub[ColNumber], QStringLiteral("0000002"));

    RowStore t = storeWith(3);
    t.row(0).caption = QStringLiteral("5");
    t.row(2).caption = QStringLiteral("6");
    t.RenumberRows(false);
    EXPECT_EQ(t.row(0).caption, QStringLiteral("1"));
    EXPECT_EQ(t.row(2).caption, QStringLiteral("6")); // stopped at the unread row 1
}

TEST(RowStore, PlayingNumberIsFoundWhileRenumbering)
{
    RowStore s = storeWith(3);
    for (int i = 0; i < 3; ++i)
        s.row(i).caption = QStringLiteral("x");
    int playing = -1;
    // The number passed in is looked up during the same pass; its row index, 2, is written through
    // the pointer, which starts at -1.
    s.RenumberRows(true, QStringLiteral("0000002"), &playing);
    EXPECT_EQ(playing, 2);
}

TEST(RowStore, V1GenreAcceptedOnlyFromTheV1List)
{
    GenreTable genres(GenreLanguage::English);
    RowStore s = storeWith(1);
    ListRow& r = s.row(0);
    // kOtherBase in the v2 view addresses the v1 block, and a v1 genre must be a name in the
    // table, so the unknown name is refused and Rock stays.
    SetRowField(r, kOtherBase, FieldGenre, QStringLiteral("Rock"), PrimarySide::V2, &genres);
    EXPECT_EQ(r.sub[ColGenreV1], QStringLiteral("Rock"));
    SetRowField(r, kOtherBase, FieldGenre, QStringLiteral("Not A Genre"), PrimarySide::V2, &genres);
    EXPECT_EQ(r.sub[ColGenreV1], QStringLiteral("Rock"));
    // The v2 genre is free text.
    SetRowField(r, kShownBase, FieldGenre, QStringLiteral("Not A Genre"), PrimarySide::V2, &genres);
    EXPECT_EQ(r.sub[ColGenre], QStringLiteral("Not A Genre"));
    // In the v1 view the v1 block is the shown one.
    SetRowField(r, kShownBase, FieldGenre, QStringLiteral("Free"), PrimarySide::V1, &genres);
    EXPECT_EQ(r.sub[ColGenre], QStringLiteral("Not A Genre"));
    // A negative base gives an empty string; base 0 with a column id reads that column directly.
    EXPECT_EQ(GetRowField(r, -1, 0), QString());
    EXPECT_EQ(GetRowField(r, 0, ColPath), QStringLiteral("/m/f0.mp3"));
}

TEST(RowStore, UpdateRowImageKeepsPlayingMark)
{
    RowStore s = storeWith(1);
    ListRow& r = s.row(0);
    r.sub[ColChangedV2] = QStringLiteral("8");
    UpdateRowImage(r, 0);
    EXPECT_EQ(r.image, kImageEdited);
    r.image = 10;
    // With a third argument of 0 the image set here (10) is kept; with 5 it is worked out again
    // from the changed mask.
    UpdateRowImage(r, 0, 0);
    EXPECT_EQ(r.image, 10);
    UpdateRowImage(r, 0, 5);
    EXPECT_EQ(r.image, kImageEdited);
    r.sub[ColChangedV2] = QStringLiteral("0");
    UpdateRowImage(r, 0);
    EXPECT_EQ(r.image, kImageNone);
}

TEST(RowStore, MoveSelectedRowsKeepsBlockTogetherAndStopsAtEdges)
{
    // Concatenates the last digit of each row's insertion number, so the string spells the current
    // order of the original rows.
    auto order = [](const RowStore& s) {
        QString o;
        for (int i = 0; i < s.count(); ++i)
            o += s.row(i).sub[ColNumber].right(1);
        return o;
    };
    RowStore s = storeWith(5);
    s.row(0).selected = true;
    s.row(2).selected = true;
    // The block moves as a whole or not at all, and -1 means nothing moved.
    EXPECT_EQ(s.MoveSelectedRows(-1), -1); // first row selected: nothing moves at all
    EXPECT_EQ(order(s), QStringLiteral("01234"));

    // Rows 0 and 2 move to 1 and 3. The return value is the selected row furthest in the direction
    // of the move: 3 going down, 1 going up.
    EXPECT_EQ(s.MoveSelectedRows(+1), 3);
    EXPECT_EQ(order(s), QStringLiteral("10324"));
    EXPECT_TRUE(s.row(1).selected);
    EXPECT_TRUE(s.row(3).selected);
    EXPECT_EQ(s.MoveSelectedRows(+1), 4);
    EXPECT_EQ(order(s), QStringLiteral("13042"));
    EXPECT_EQ(s.MoveSelectedRows(+1), -1);
    EXPECT_EQ(s.MoveSelectedRows(-1), 1);
    EXPECT_EQ(order(s), QStringLiteral("10324"));
}

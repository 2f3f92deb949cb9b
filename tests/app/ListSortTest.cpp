/*
 * Checks the sorting and searching of the file list. The column-header sort keeps a direction for
 * each column and the header mark in ColumnSortState, and returns what the view must update. The
 * selected-rows sort reorders only the selected positions and hands each row to a callback that
 * can stop it. The whole-list sorts reorder every row and clear the selection. Find walks the rows
 * from a start index, selects a hit on its own and records in FindState where to resume.
 */
#include "app/ListSort.h"

#include <QStringList>
#include <algorithm>
#include <numeric>
#include <initializer_list>
#include <random>
#include <utility>

#include <gtest/gtest.h>

using namespace quillory;

// Readable texts in the failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using Fields = std::vector<std::pair<int, QString>>;

// A read row with the given sub-items set (the rest as a placeholder leaves them).
ListRow& addRow(RowStore& s, Fields fields)
{
    // The path is numbered by the count before adding and the caption by the count after, so
    // captions run 1, 2, 3 in list order.
    ListRow& r = s.AddPlaceholderRow(QStringLiteral("/m/%1.mp3").arg(s.count()), {}, false);
    r.caption = QString::number(s.count());
    // The title and artist of both tags start empty, so only the given fields hold text.
    r.sub[ColTitle].clear();
    r.sub[ColArtist].clear();
    r.sub[ColTitleV1].clear();
    r.sub[ColArtistV1].clear();
    for (const auto& [f, text] : fields)
        r.sub[std::size_t(f)] = text;
    return r;
}

QStringList column(const RowStore& s, int field)
{
    QStringList out;
    for (int i = 0; i < s.count(); ++i)
        out << s.row(i).sub[std::size_t(field)];
    return out;
}

QStringList captions(const RowStore& s)
{
    QStringList out;
    for (int i = 0; i < s.count(); ++i)
        out << s.row(i).caption;
    return out;
}

// One column of texts, one row per text.
RowStore rowsWith(int field, const QStringList& texts)
{
    RowStore s;
    for (const QString& t : texts)
        addRow(s, {{field, t}});
    return s;
}

// The list column that shows a sub-item; sorts take columns, while rows are read by sub-item.
constexpr int col(int field) { return columnOfSubItem(field); }

} // namespace

// ---- Column header sort ------------------------------------------------------------

TEST(ColumnSort, EachColumnKeepsItsOwnDirectionStartingDescending)
{
    // Titles b, c and a sit beside tracks 2, 10 and 1, so the later title sort also moves the
    // track column.
    RowStore s = rowsWith(ColTrack, {"2", "10", "1"});
    for (int i = 0; i < s.count(); ++i)
        s.row(i).sub[ColTitle] = QStringList{"b", "c", "a"}[i];
    ColumnSortState state;

    // The first click on a column sorts it descending and puts the header mark on it; there was no
    // mark before, hence -1.
    ColumnSortOutcome o = SortByColumnClick(s, state, col(ColTrack));
    EXPECT_TRUE(o.sorted);
    EXPECT_FALSE(o.ascending);
    EXPECT_EQ(column(s, ColTrack), (QStringList{"10", "2", "1"})); // highest track first
    EXPECT_EQ(state.markColumn, col(ColTrack));
    EXPECT_EQ(o.previousMarkColumn, -1);
    EXPECT_EQ(o.currentColumn, ColTrack);

    // Track keeps its own next direction while another column is clicked.
    o = SortByColumnClick(s, state, col(ColTitle)); // another column: its own first click
    EXPECT_FALSE(o.ascending);
    EXPECT_EQ(column(s, ColTitle), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(o.previousMarkColumn, col(ColTrack));

    o = SortByColumnClick(s, state, col(ColTrack)); // the second click on Track
    EXPECT_TRUE(o.ascending);
    EXPECT_EQ(column(s, ColTrack), (QStringList{"1", "2", "10"}));
    EXPECT_TRUE(state.markAscending);

    // The third click on Track flips back to descending; the mark stays on Track, so
    // previousMarkColumn is -1 and there is no old mark to clear.
    o = SortByColumnClick(s, state, col(ColTrack));
    EXPECT_FALSE(o.ascending);
    EXPECT_EQ(o.previousMarkColumn, -1); // the mark did not move
    EXPECT_EQ(column(s, ColTrack), (QStringList{"10", "2", "1"}));
}

TEST(ColumnSort, ColumnsThatDoNotSortChangeNothing)
{
    RowStore s = rowsWith(ColTitle, {"b", "a"});
    ColumnSortState state;
    // The list covers kNoColumn, columns that do not sort and indexes outside the list.
    for (int c : {kNoColumn, col(ColComment), col(ColChangedV2), col(ColPath), col(ColNumber), col(ColLyrics), 99, -1}) {
        SCOPED_TRACE(c);
        EXPECT_FALSE(SortByColumnClick(s, state, c).sorted);
        EXPECT_EQ(column(s, ColTitle), (QStringList{"b", "a"}));
    }
    // A refused click leaves the mark and the stored directions untouched.
    EXPECT_EQ(state.markColumn, -1);
    EXPECT_FALSE(state.nextAscending[std::size_t(col(ColComment))]);
}

TEST(ColumnSort, TheCurrentColumnFollowsOnlyTheEditableColumns)
{
    const std::pair<int, int> cases[] = {
        {col(ColTitle), ColTitle},       {col(ColYear), ColYear},     {col(ColComposer), ColComposer},
        {col(ColLabel), ColLabel},       {col(ColUrl), ColUrl},       {col(ColCopyright), ColCopyright},
        {col(ColTagKind), -1},           {col(ColPicture), -1},       {col(ColTagSize), -1},
        {col(ColAudioFormat), -1},       {col(ColTextCode), -1},
    };
    // currentColumn is the clicked column's sub-item for editable text fields and -1 for columns
    // such as tag kind, picture or tag size.
    for (const auto& [c, current] : cases) {
        RowStore s = rowsWith(ColTitle, {"x"});
        ColumnSortState state;
        EXPECT_EQ(SortByColumnClick(s, state, c).currentColumn, current) << c;
    }
}

// The rules of the columns, ascending (the second click), as tables of texts in and
// out; equal keys keep their order.
TEST(ColumnSort, RulesByColumn)
{
    struct Case {
        const char* name;
        int field;
        QStringList in;
        QStringList out;
    };
    // Track: "3/12" reads 3, " 7" reads 7 and "-1" reads -1, while "" and "abc" both read 0 and
    // keep their input order. This gives -1, "", abc, 2, 3/12, " 7", 10. Genre: A and a tie and
    // keep their order, as do b and B.
    const Case cases[] = {
        // Numbers read as numbers, not as text; text that is no number reads 0.
        {"track numeric", ColTrack, {"10", "2", "", "3/12", "abc", " 7", "-1"}, {"-1", "", "abc", "2", "3/12", " 7", "10"}},
        {"tag size numeric", ColTagSize, {"1000", "999", "0", ""}, {"0", "", "999", "1000"}},
        // Text by the Japanese collation ignoring case: "b" after "A", equal case kept in order.
        {"genre collated", ColGenre, {"b", "B", "A", "a", ""}, {"", "A", "a", "b", "B"}},
        {"year collated", ColYear, {"2001", "1999", ""}, {"", "1999", "2001"}},
        {"composer", ColComposer, {"ぱ", "は", "ば"}, {"は", "ば", "ぱ"}},
        // Audio format by Shift-JIS bytes, unsigned and case-sensitive: "Ａ" (82 60) before
        // "亜" (88 9F) though its code unit is higher, half-width "ｱ" (B1) after "z".
        {"audio format bytes", ColAudioFormat, {"亜", "ｱ", "z", "Ａ", "Z", ""}, {"", "Z", "z", "Ａ", "亜", "ｱ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s = rowsWith(c.field, c.in);
        // SortByColumn takes the direction directly and returns true for a column that sorts.
        ASSERT_TRUE(SortByColumn(s, col(c.field), true));
        EXPECT_EQ(column(s, c.field), c.out);
    }
}

TEST(ColumnSort, AlbumsBreakTiesByTrackNumber)
{
    RowStore s;
    addRow(s, {{ColAlbum, "Blue"}, {ColTrack, "10"}});
    addRow(s, {{ColAlbum, "blue"}, {ColTrack, "2"}});
    addRow(s, {{ColAlbum, "Alpha"}, {ColTrack, "5"}});
    addRow(s, {{ColAlbum, "Blue"}, {ColTrack, ""}, {ColTrackV1, "1"}}); // empty v2 track: the v1 track
    ColumnSortState state;
    SortByColumnClick(s, state, col(ColAlbum));
    SortByColumnClick(s, state, col(ColAlbum)); // second click: ascending
    // Blue and blue count as one album, and within it the rows go by track. The empty v2 track is
    // taken from v1 track 1, so the tracks run 1, 2, 10.
    EXPECT_EQ(column(s, ColAlbum), (QStringList{"Alpha", "Blue", "blue", "Blue"}));
    EXPECT_EQ(column(s, ColTrack), (QStringList{"5", "", "2", "10"}));
}

TEST(ColumnSort, AnEmptyTitleSortsByTheOtherBlocksTitle)
{
    RowStore s;
    addRow(s, {{ColTitle, "c"}});
    addRow(s, {{ColTitle, ""}, {ColTitleV1, "a"}});
    addRow(s, {{ColTitle, "b"}});
    addRow(s, {{ColTitle, ""}});
    // The row with both titles empty sorts first, the one with only a v1 title sorts as a, then
    // come b and c.
    SortByColumn(s, col(ColTitle), true);
    EXPECT_EQ(column(s, ColTitleV1), (QStringList{"", "a", "", ""}));
    EXPECT_EQ(column(s, ColTitle), (QStringList{"", "", "b", "c"}));
}

TEST(ColumnSort, SelectedRowsStaySelectedAndCaptionsAreRenumbered)
{
    RowStore s = rowsWith(ColTitle, {"d", "c", "b", "a", "e"});
    // The selection sits on d, b and a.
    s.row(0).selected = s.row(2).selected = s.row(3).selected = true; // d, b, a
    ColumnSortState state;
    // A preset next direction makes the first click ascending.
    state.nextAscending[std::size_t(col(ColTitle))] = true;
    SortByColumnClick(s, state, col(ColTitle));
    EXPECT_EQ(column(s, ColTitle), (QStringList{"a", "b", "c", "d", "e"}));
    std::vector<bool> sel;
    for (int i = 0; i < s.count(); ++i)
        sel.push_back(s.row(i).selected);
    // The selection moves with the rows: a, b and d stay selected at their new positions.
    EXPECT_EQ(sel, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(captions(s), (QStringList{"1", "2", "3", "4", "5"}));
    for (int i = 0; i < s.count(); ++i)
        EXPECT_FALSE(s.row(i).sub[ColNumber].startsWith(QLatin1Char('S')));
}

TEST(ColumnSort, DescendingKeepsEqualRowsInListOrder)
{
    RowStore s;
    addRow(s, {{ColGenre, "b"}, {ColTitle, "1"}});
    addRow(s, {{ColGenre, "a"}, {ColTitle, "2"}});
    addRow(s, {{ColGenre, "B"}, {ColTitle, "3"}});
    addRow(s, {{ColGenre, "A"}, {ColTitle, "4"}});
    // Descending is not the ascending order reversed: b and B tie and keep their order, as do a
    // and A, so the titles come out 1, 3, 2, 4.
    SortByColumn(s, col(ColGenre), false);
    EXPECT_EQ(column(s, ColTitle), (QStringList{"1", "3", "2", "4"}));
}

// Texts that differ under each rule: whatever order the rows come in, a sort gives the
// same order. Keys that tie texts that differ (two characters Shift-JIS cannot hold
// give the same bytes) would leave those rows in the order they came.
TEST(ColumnSort, AShuffledListSortsToTheSameOrder)
{
    struct Case {
        int column;
        QStringList texts;
    };
    const Case cases[] = {
        {col(ColTitle), {"b", "a", "10", "9", "", "亜", "😀", "🎵", "あ", "x y", "c", "漢字"}},
        {col(ColTrack), {"10", "9", "", "2/5", "3", "-4", "100", "007x"}},
        {col(ColAudioFormat), {"b", "B", "亜", "Ａ", "ｱ", "😀", "🎵", "", "MPEG 1", "MPEG 2", "𠀋"}},
        {col(ColTagSize), {"0", "12", "1200", "3", "99999999999"}},
    };
    // A fixed seed keeps the shuffles, and so any failure, repeatable.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const int f = subItemOfColumn(c.column);
        RowStore first = rowsWith(f, c.texts);
        // The order sorted from the unshuffled texts is the reference that each shuffle must
        // match.
        SortByColumn(first, c.column, true);
        const QStringList expected = column(first, f);
        for (int round = 0; round < 20; ++round) {
            QStringList shuffled = c.texts;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            RowStore s = rowsWith(f, shuffled);
            SortByColumn(s, c.column, true);
            ASSERT_EQ(column(s, f), expected) << "from " << shuffled.join(u',').toStdString();
        }
    }
    // Albums: equal album texts ordered by distinct tracks.
    RowStore first;
    for (int i = 0; i < 9; ++i)
        addRow(first, {{ColAlbum, QStringList{"x", "X", "y"}[i % 3]}, {ColTrack, QString::number(9 - i)}});
    SortByColumn(first, col(ColAlbum), true);
    const QStringList expected = column(first, ColTrack);
    EXPECT_EQ(expected, (QStringList{"2", "3", "5", "6", "8", "9", "1", "4", "7"})); // "x" and "X" are one album
    for (int round = 0; round < 20; ++round) {
        std::vector<int> order(9);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), random);
        RowStore s;
        // The rows are rebuilt from the sorted reference in shuffled order.
        for (int i : order)
            addRow(s, {{ColAlbum, first.row(i).sub[ColAlbum]}, {ColTrack, first.row(i).sub[ColTrack]}});
        SortByColumn(s, col(ColAlbum), true);
        ASSERT_EQ(column(s, ColTrack), expected);
    }
}

// ---- Sort of the selected rows --------------------------------------------------------

TEST(SelectedSort, OnlyTheSelectedPositionsAreReordered)
{
    struct Case {
        const char* name;
        std::vector<int> selected;
        QStringList out;
    };
    // Titles f e d c b a at positions 0-5.
    const Case cases[] = {
        {"rows 3 to 5", {2, 3, 4}, {"f", "e", "b", "c", "d", "a"}},
        {"with gaps", {0, 2, 5}, {"a", "e", "d", "c", "b", "f"}},
        {"all", {0, 1, 2, 3, 4, 5}, {"a", "b", "c", "d", "e", "f"}},
        {"one", {3}, {"f", "e", "d", "c", "b", "a"}},
    };
    // With gaps: positions 0, 2 and 5 hold f, d and a. Sorted to a, d, f, they go back to the same
    // positions, and e, c and b stay where they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s = rowsWith(ColTitle, {"f", "e", "d", "c", "b", "a"});
        for (int i : c.selected)
            s.row(i).selected = true;
        std::vector<int> handed;
        // The callback is handed each selected index in order and returns true to go on; the
        // result counts the rows handed over.
        const int sorted = SortSelectedRows(s, SelectedSortKey::Title, [&](int i) {
            handed.push_back(i);
            return true;
        });
        EXPECT_EQ(sorted, int(c.selected.size()));
        EXPECT_EQ(handed, c.selected);
        EXPECT_EQ(column(s, ColTitle), c.out);
        EXPECT_EQ(s.selectedIndexes(), c.selected); // the selection stays on the positions
        EXPECT_EQ(captions(s), (QStringList{"1", "2", "3", "4", "5", "6"}));
    }
}

TEST(SelectedSort, Keys)
{
    struct Case {
        const char* name;
        SelectedSortKey key;
        std::vector<Fields> rows;
        int shown; // the sub-item printed
        QStringList out;
    };
    // Artist x rows go by album, then by track as a number, so 9 comes before 10. The year key
    // falls back to the v1 year and the album to the v1 album when the v2 field is empty, and A-1
    // before a-2 shows the album case is ignored with the track deciding. The folder key puts /m/a
    // before /m/b, and within a folder orders by track, so z (track 2) comes before y (track 3).
    const Case cases[] = {
        // Shift-JIS bytes: capitals before small letters, full-width before kanji.
        {"title bytes", SelectedSortKey::Title,
         {{{ColTitle, "b"}}, {{ColTitle, "亜"}}, {{ColTitle, "B"}}, {{ColTitle, "Ａ"}}, {{ColTitle, "a"}}}, ColTitle,
         {"B", "a", "b", "Ａ", "亜"}},
        {"artist, album, track", SelectedSortKey::Artist,
         {{{ColArtist, "x"}, {ColAlbum, "2"}, {ColTrack, "1"}, {ColTitle, "x2-1"}},
          {{ColArtist, "x"}, {ColAlbum, "1"}, {ColTrack, "10"}, {ColTitle, "x1-10"}},
          {{ColArtist, "x"}, {ColAlbum, "1"}, {ColTrack, "9"}, {ColTitle, "x1-9"}},
          {{ColArtist, "w"}, {ColAlbum, "9"}, {ColTrack, "9"}, {ColTitle, "w"}}},
         ColTitle, {"w", "x1-9", "x1-10", "x2-1"}},
        {"album, track", SelectedSortKey::Album,
         {{{ColAlbum, "b"}, {ColTrack, "2"}}, {{ColAlbum, "a"}, {ColTrack, "3"}}, {{ColAlbum, "b"}, {ColTrack, "1"}}},
         ColTrack, {"3", "1", "2"}},
        {"track, v1 track when empty", SelectedSortKey::Track,
         {{{ColTrack, "3"}, {ColTitle, "3"}}, {{ColTrack, ""}, {ColTrackV1, "2"}, {ColTitle, "v1 2"}}, {{ColTrack, "1"}, {ColTitle, "1"}}},
         ColTitle, {"1", "v1 2", "3"}},
        {"year, album, track", SelectedSortKey::Year,
         {{{ColYear, "2000"}, {ColAlbum, "b"}, {ColTitle, "2000b"}},
          {{ColYear, ""}, {ColYearV1, "1999"}, {ColTitle, "v1 1999"}},
          {{ColYear, "2000"}, {ColAlbum, ""}, {ColAlbumV1, "a"}, {ColTrack, "2"}, {ColTitle, "2000a-2"}},
          {{ColYear, "2000"}, {ColAlbum, "A"}, {ColTrack, "1"}, {ColTitle, "2000A-1"}}},
         ColTitle, {"v1 1999", "2000A-1", "2000a-2", "2000b"}},
        {"path, track", SelectedSortKey::PathName,
         {{{ColPath, "/m/B/x.mp3"}}, {{ColPath, "/m/a/y.mp3"}, {ColTrack, "2"}}, {{ColPath, "/m/a/y.mp3"}, {ColTrack, "1"}}},
         ColPath, {"/m/a/y.mp3", "/m/a/y.mp3", "/m/B/x.mp3"}},
        {"folder, track", SelectedSortKey::FolderName,
         {{{ColPath, "/m/b/a.mp3"}, {ColTrack, "1"}}, {{ColPath, "/m/a/z.mp3"}, {ColTrack, "2"}}, {{ColPath, "/m/a/y.mp3"}, {ColTrack, "3"}}},
         ColPath, {"/m/a/z.mp3", "/m/a/y.mp3", "/m/b/a.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s;
        for (const Fields& f : c.rows)
            addRow(s, f).selected = true;
        // With an empty callback every selected row takes part.
        SortSelectedRows(s, c.key, {});
        EXPECT_EQ(column(s, c.shown), c.out);
    }
}

TEST(SelectedSort, CancellingLeavesTheRowsNotYetHandedOverOutOfSortAndSelection)
{
    RowStore s = rowsWith(ColTitle, {"d", "c", "b", "a"});
    for (int i = 0; i < s.count(); ++i)
        s.row(i).selected = true;
    // The callback refuses from index 2 on, so rows 0 and 1 are sorted between themselves to c, d,
    // while b and a stay in place and lose their selection.
    const int sorted = SortSelectedRows(s, SelectedSortKey::Title, [](int i) { return i < 2; });
    EXPECT_EQ(sorted, 2);
    EXPECT_EQ(column(s, ColTitle), (QStringList{"c", "d", "b", "a"}));
    EXPECT_EQ(s.selectedIndexes(), (std::vector<int>{0, 1}));
}

// ---- Whole-list sorts ----------------------------------------------------------------

TEST(WholeListSort, Keys)
{
    struct Case {
        const char* name;
        ListSortKey key;
        int field;
        QStringList in;
        QStringList out;
    };
    // File type: paths without an extension come first, and the dot in /m.d is not taken as one.
    // MP3 sorts before mp3 by bytes, the mp3 folders go a before b, and wma comes last. In the
    // edited case 512 comes before 32768 although it was listed after it.
    const Case cases[] = {
        // Edited rows first, the others keep their order.
        {"edited", ListSortKey::Edited, ColChangedV2, {"0", "32768", "0", "512"}, {"512", "32768", "0", "0"}},
        // Extension bytes (case-sensitive), then the folder by collation.
        {"file type", ListSortKey::FileType, ColPath,
         {"/m/b/x.mp3", "/m/a/y.wma", "/m/B/z.MP3", "/m/a/w.mp3", "/m/noext", "/m.d/f"},
         {"/m/noext", "/m.d/f", "/m/B/z.MP3", "/m/a/w.mp3", "/m/b/x.mp3", "/m/a/y.wma"}},
        // Code units: capitals first.
        {"directory", ListSortKey::Directory, ColPath, {"/m/b.mp3", "/m/B.mp3", "/m/a.mp3"}, {"/m/B.mp3", "/m/a.mp3", "/m/b.mp3"}},
        // Collation ignoring case.
        {"full path", ListSortKey::FullPath, ColPath, {"/m/b.mp3", "/m/B.mp3", "/m/a.mp3"}, {"/m/a.mp3", "/m/b.mp3", "/m/B.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s = rowsWith(c.field, c.in);
        // The selected row shows that a whole-list sort clears the selection.
        s.row(0).selected = true;
        SortWholeList(s, c.key, {});
        EXPECT_EQ(column(s, c.field), c.out);
        EXPECT_EQ(s.selectedCount(), 0);
        // Captions must run from 1 to the row count; the join compares only as many entries as
        // there are rows.
        EXPECT_EQ(captions(s).join(u','), QStringList({"1", "2", "3", "4", "5", "6"}).mid(0, s.count()).join(u','));
    }
}

TEST(WholeListSort, SearchMovesMatchingRowsForwardKeepingBothGroupsInOrder)
{
    RowStore s = rowsWith(ColTitle, {"one", "Two", "three", "twenty", "four"});
    // Matching follows the find rules, so case is ignored and both Two and twenty move to the
    // front.
    SortWholeList(s, ListSortKey::Search, {QStringLiteral("tw"), FindTitle});
    EXPECT_EQ(column(s, ColTitle), (QStringList{"Two", "twenty", "one", "three", "four"}));
}

// ---- Find --------------------------------------------------------------------------

TEST(Find, MatchingRowsAndTheHitField)
{
    struct Case {
        const char* name;
        unsigned fields;
        QString text;
        bool matches;
        int hit;
    };
    // Title "ABC Song", artist "abc", genre "Rock", composer "作曲", insertion number 0000000.
    const Case cases[] = {
        {"case ignored", FindTitle, "abc", true, ColTitle},
        {"title before artist", FindTitle | FindArtist, "abc", true, ColTitle},
        {"artist only", FindArtist, "ABC", true, ColArtist},
        {"not in the fields asked", FindAlbum | FindGenre, "abc", false, -1},
        {"genre", FindGenre, "rOCK", true, ColGenre},
        {"composer", FindComposer, "作曲", true, ColComposer},
        {"lyricist empty", FindLyricist, "作曲", false, -1},
        {"full width is not folded", FindTitle, "ＡＢＣ", false, -1},
        {"all fields, any sub-item", FindAll, "/m/0.mp3", true, -1},
        {"all fields, the insertion number", FindAll, "0000000", true, -1},
        {"all fields, across sub-items only with a line break", FindAll, "abc\r\nAlb", true, -1},
        {"empty text", FindAll | FindTitle, "", false, -1},
    };
    // FindAll searches the sub-items joined by CRLF along with the insertion number, so a text
    // that runs from the artist into the album matches only with that line break.
    RowStore s;
    addRow(s, {{ColTitle, "ABC Song"}, {ColArtist, "abc"}, {ColAlbum, "Album"}, {ColGenre, "Rock"}, {ColComposer, "作曲"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // hit starts at 99 so the test sees it rewritten: it becomes -1 whenever no single field
        // is the hit, on a miss as well as with FindAll.
        int hit = 99;
        EXPECT_EQ(RowMatches(s.row(0), {c.text, c.fields}, &hit), c.matches);
        EXPECT_EQ(hit, c.hit);
    }
}

TEST(Find, FindNextWalksToTheEndAndStaysThere)
{
    RowStore s = rowsWith(ColTitle, {"x1", "y", "x2", "z", "X3"});
    s.row(1).selected = true;
    FindState state;
    // Only the titles x1, x2 and X3 match x, with case ignored.
    state.spec = {QStringLiteral("x"), FindTitle};

    QStringList hits;
    // A start of 0 is the first search; later steps pass state.resume, which is one past the last
    // hit.
    FindStep step = FindAndSelect(s, state, 0); // "検索"
    for (; step.hit.found(); step = FindAndSelect(s, state, state.resume)) {
        hits << s.row(step.hit.row).sub[ColTitle];
        EXPECT_EQ(s.selectedIndexes(), std::vector<int>{step.hit.row}); // selected alone
        EXPECT_EQ(state.resume, step.hit.row + 1);
        EXPECT_EQ(state.hitField, ColTitle);
    }
    EXPECT_EQ(hits, (QStringList{"x1", "x2", "X3"}));
    EXPECT_EQ(step.endMessage, QStringLiteral("『x』で 終端まで検索しました。"));
    // At the end resume is the row count, 5, and the miss leaves the last hit selected.
    EXPECT_EQ(state.resume, 5);
    EXPECT_EQ(s.selectedIndexes(), std::vector<int>{4}); // unchanged by the miss

    // Find next again reports the end again: it does not start over by itself.
    step = FindAndSelect(s, state, state.resume);
    // Find next from the end finds nothing again and leaves resume at 5.
    EXPECT_FALSE(step.hit.found());
    EXPECT_EQ(state.resume, 5);
    // A start past the end (rows deleted since) is no error.
    EXPECT_FALSE(FindAndSelect(s, state, 50).hit.found());
    // "検索" starts at the top again.
    EXPECT_EQ(FindAndSelect(s, state, 0).hit.row, 0);
}

TEST(Find, NoMatchLeavesTheSelectionAlone)
{
    RowStore s = rowsWith(ColTitle, {"a", "b"});
    s.row(1).selected = true;
    FindState state;
    state.spec = {QStringLiteral("q"), FindTitle};
    // A miss leaves resume as it was, even when it was not at the end.
    state.resume = 1;
    const FindStep step = FindAndSelect(s, state, 0);
    EXPECT_FALSE(step.hit.found());
    EXPECT_EQ(step.endMessage, QStringLiteral("『q』で 終端まで検索しました。"));
    EXPECT_EQ(s.selectedIndexes(), std::vector<int>{1});
    EXPECT_EQ(state.resume, 1);
}

TEST(Find, DialogChecks)
{
    // Checking all sets exactly FindAll; unchecking it from FindAll yields the mask 0x3F, not
    // zero.
    EXPECT_EQ(ToggleFindAll(FindTitle | FindGenre, true), unsigned(FindAll));
    EXPECT_EQ(ToggleFindAll(FindAll, false), 0x3Fu);
    // OK needs both some text and at least one field.
    EXPECT_FALSE(FindOkEnabled(QString(), FindTitle));
    EXPECT_FALSE(FindOkEnabled(QStringLiteral("a"), 0));
    EXPECT_TRUE(FindOkEnabled(QStringLiteral("a"), FindAll));
}

TEST(ViewMenu, Entries)
{
    // The cases show that no rows hides the sorts, that the selected sort needs a second argument
    // of 2 rather than 1, and that the search sort needs non-empty text.
    const ViewMenuState empty = ViewMenuStateFor(0, 0, QString());
    EXPECT_FALSE(empty.sortsVisible);
    const ViewMenuState one = ViewMenuStateFor(3, 1, QStringLiteral("x"));
    EXPECT_TRUE(one.sortsVisible);
    EXPECT_FALSE(one.selectedSortEnabled);
    EXPECT_TRUE(one.searchSortEnabled);
    EXPECT_TRUE(ViewMenuStateFor(3, 2, QString()).selectedSortEnabled);
    EXPECT_FALSE(ViewMenuStateFor(3, 2, QString()).searchSortEnabled);
}

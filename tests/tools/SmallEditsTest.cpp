/*
 * Checks the small list edits against hand-built row stores: trimming blanks from field texts with
 * byte counts per text encoding, the per-side choice of encodings and fields, the tally and
 * closing message of a trim, renumbering selected tracks, copying selected titles, and adding
 * selected artists to an artist list. It also checks the wording of the confirmation questions.
 * Rows come from rowsWithTitles and rowsWithArtists, which give each row a path, a caption and a
 * title, so each test sets only the columns and selection it exercises. Table-driven tests run
 * each case under SCOPED_TRACE so a failure names its case.
 */
#include "tools/SmallEdits.h"

#include "app/EditorState.h"
#include "tags/TextEncoding.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace quillory;

// Lets gtest print QString values in failure messages as quoted UTF-8 text instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds one placeholder row per title, in order, with the artist column emptied so only the title
// carries text.
RowStore rowsWithTitles(const QStringList& titles)
{
    RowStore s;
    for (const QString& t : titles) {
        // The argument is evaluated before the row is added, so the first path is "/m/0.mp3"; the
        // caption on the next line reads the count after adding, so it starts at "1".
        ListRow& r = s.AddPlaceholderRow(QStringLiteral("/m/%1.mp3").arg(s.count()), {}, false);
        r.caption = QString::number(s.count());
        r.sub[ColTitle] = t;
        r.sub[ColArtist].clear();
    }
    return s;
}

} // namespace

TEST(Trim, FieldTexts)
{
    struct Case {
        const char* name;
        QString in;
        TrimEncoding encoding;
        QString out;
        // Expected number of bytes removed, counted in the given encoding; the removed empty line
        // between two kept lines adds nothing.
        qint64 bytes;
    };
    // Leading blank, trailing blank before the first line break, an empty line, ideographic spaces
    // around "b" and a trailing line break, so every trimming rule meets in one text.
    const QString comment = QStringLiteral(" a \r\n\r\n\u3000b\u3000\r\n");
    // The four comment cases differ only in bytes: Shift-JIS gives 2×1 + 2×2 + 2 = 8, and the
    // other encodings follow the sums written in each case.
    const Case cases[] = {
        // Two blanks at 1, two ideographic spaces at 2, the line break at the end at 2;
        // the empty line dropped is not counted.
        {"comment, Shift-JIS", comment, TrimEncoding::ShiftJis, "a\r\nb", 8},
        {"comment, UTF-16", comment, TrimEncoding::Utf16, "a\r\nb", 4 + 4 + 2},
        {"comment, UTF-8", comment, TrimEncoding::Utf8, "a\r\nb", 2 + 6 + 3},
        {"comment, unknown", comment, TrimEncoding::Unknown, "a\r\nb", 2 + 2 + 2},
        {"nothing to trim", "a b\r\nc", TrimEncoding::ShiftJis, "a b\r\nc", 0},
        {"empty", "", TrimEncoding::ShiftJis, "", 0},
        {"a line that becomes empty stays", "a\r\n  \r\nb", TrimEncoding::ShiftJis, "a\r\n\r\nb", 2},
        {"... unless it ends the text", "a\r\n  ", TrimEncoding::ShiftJis, "a", 2 + 2},
        {"control characters 07-0D", "\t\x07x\x0B\x0C\r", TrimEncoding::ShiftJis, "x", 5},
        {"06 and 0E are not blanks", "\x06x\x0E", TrimEncoding::ShiftJis, "\x06x\x0E", 0},
        {"no-break space is not a blank", "\u00A0x\u00A0", TrimEncoding::ShiftJis, "\u00A0x\u00A0", 0},
        {"blanks inside a line stay", " a  b ", TrimEncoding::Utf16, "a  b", 4},
        {"only a line break", "\r\n", TrimEncoding::ShiftJis, "", 2},
        {"a lone LF at the end is a control character", "x\n", TrimEncoding::Utf8, "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrimmedText t = TrimFieldText(c.in, c.encoding);
        EXPECT_EQ(t.text, c.out);
        EXPECT_EQ(t.bytes, c.bytes);
    }
}

// Maps stored text codes to trim encodings, where any code not listed, such as -1, falls back to
// Unknown. It also checks that the per-field lookup reads the file's frame codes only on the ID3v2
// side, uses Shift-JIS on the ID3v1 side and gives Unknown when no frame table is passed.
TEST(Trim, EncodingsOfTheFieldsFrames)
{
    EXPECT_EQ(TrimEncodingOfCode(kCodeSjis), TrimEncoding::ShiftJis);
    EXPECT_EQ(TrimEncodingOfCode(kCodeUtf16Le), TrimEncoding::Utf16);
    EXPECT_EQ(TrimEncodingOfCode(kCodeUtf16BeNoMark), TrimEncoding::Utf16);
    EXPECT_EQ(TrimEncodingOfCode(kCodeUtf8), TrimEncoding::Utf8);
    EXPECT_EQ(TrimEncodingOfCode(kCodeUnknown), TrimEncoding::Unknown);
    EXPECT_EQ(TrimEncodingOfCode(-1), TrimEncoding::Unknown);

    FrameTextCodes frames;
    frames.codes["TIT2"] = kCodeUtf16Le;
    frames.codes["TCOM"] = kCodeUtf8;
    const TrimEncodingOf v2 = TrimEncodingsFor(TagSide::V2, &frames);
    EXPECT_EQ(v2(FieldTitle), TrimEncoding::Utf16);
    EXPECT_EQ(v2(ColComposer), TrimEncoding::Utf8);
    EXPECT_EQ(v2(FieldArtist), TrimEncoding::Unknown); // no frame in the file
    EXPECT_EQ(TrimEncodingsFor(TagSide::V1, &frames)(FieldTitle), TrimEncoding::ShiftJis);
    EXPECT_EQ(TrimEncodingsFor(TagSide::V2, nullptr)(FieldTitle), TrimEncoding::Unknown);
}

// Each field text is padded as " f " so the trimmed text shows which sub index a side read from.
TEST(Trim, FieldsOfEachSide)
{
    RowStore s = rowsWithTitles({QString()});
    ListRow& r = s.row(0);
    for (int f = 0; f < kSubItemCount; ++f)
        r.sub[std::size_t(f)] = QStringLiteral(" %1 ").arg(f);
    auto fields = [](const std::vector<FieldTrim>& trims) {
        std::vector<int> out;
        for (const FieldTrim& t : trims)
            out.push_back(t.field);
        return out;
    };
    // The ID3v2 side yields all fourteen editable fields in this order, each with its old and new
    // text and 2 bytes removed.
    const std::vector<FieldTrim> v2 = TrimRow(r, TagSide::V2, kShownBase, {});
    EXPECT_EQ(fields(v2), (std::vector<int>{FieldTitle, FieldArtist, FieldAlbum, FieldGenre, FieldTrack, FieldYear,
                                            FieldComment, ColComposer, ColLyricist, ColLabel, ColUrl, ColCopyright,
                                            ColEncoder, ColLyrics}));
    EXPECT_EQ(v2[0].oldText, QStringLiteral(" 0 "));
    EXPECT_EQ(v2[0].newText, QStringLiteral("0"));
    EXPECT_EQ(v2[0].bytes, 2);
    // The ID3v1 side read from the other block: no genre, no per-row field.
    const std::vector<FieldTrim> v1 = TrimRow(r, TagSide::V1, kOtherBase, {});
    EXPECT_EQ(fields(v1), (std::vector<int>{FieldTitle, FieldArtist, FieldAlbum, FieldTrack, FieldYear, FieldComment}));
    EXPECT_EQ(v1[0].newText, QStringLiteral("9"));
}

// Three rows where one has no trims: the changed count is 2, and the bytes sum to 1 + 2 + 2 + 2 =
// 7.
TEST(Trim, TheClosingMessage)
{
    TrimTally v2(TagSide::V2);
    v2.addRow({{FieldTitle, " a", "a", 1}, {FieldComment, "b ", "b", 2}});
    v2.addRow({});
    v2.addRow({{FieldTitle, "c\u3000", "c", 2}, {ColLyrics, "\r\n", "", 2}});
    EXPECT_EQ(v2.changedRows(), 2);
    EXPECT_EQ(v2.bytes(), 7);
    // The message lists one count per field, counting rows rather than trims, so the title shows 2
    // and the comment and lyrics show 1 each. It then names the file count given to message(), the
    // changed rows and the bytes.
    EXPECT_EQ(v2.message(3), QStringLiteral("[空白数]\n[2] タイトル\n[0] アーティスト\n[0] アルバム\n[0] ジャンル\n"
                                            "[0] トラック\n[0] 年\n[1] コメント\n[0] 作曲者\n[0] 作詞者\n[0] レーベル\n"
                                            "[0] URL\n[0] 著作権\n[0] エンコーダ\n[1] 歌詞\n"
                                            "\n3 ファイル中の 2個から空白を 7 バイト削除しました。"));

    // The ID3v1 tally lists only seven fields; with no changes its closing line says that none of
    // the files had blanks.
    TrimTally v1(TagSide::V1);
    v1.addRow({});
    v1.addRow({});
    EXPECT_EQ(v1.message(2), QStringLiteral("[空白数]\n[0] タイトル\n[0] アーティスト\n[0] アルバム\n[0] ジャンル\n"
                                            "[0] トラック\n[0] 年\n[0] コメント\n\n2 個のファイルに空白はありません。"));
}

// Numbering runs over selected rows only, starting at 5: row 0 already reads "5" and row 2 gets
// "6" instead of "9". Row 3 goes from empty to "7", so only rows 2 and 3 are returned.
TEST(TrackNumbering, OnlyRowsWhoseNumberDiffersChange)
{
    RowStore s = rowsWithTitles({"a", "b", "c", "d"});
    const QStringList tracks = {"5", "x", "9", ""};
    for (int i = 0; i < s.count(); ++i)
        s.row(i).sub[ColTrack] = tracks[i];
    s.row(0).selected = s.row(2).selected = s.row(3).selected = true; // 5, 9 and empty; "x" not selected
    const std::vector<TrackChange> changes = NumberSelectedTracks(s, 5);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].row, 2);
    EXPECT_EQ(changes[0].oldText, QStringLiteral("9"));
    EXPECT_EQ(changes[0].newText, QStringLiteral("6"));
    EXPECT_EQ(changes[1].row, 3);
    EXPECT_EQ(changes[1].newText, QStringLiteral("7"));
    // No leading zeros, and "05" is not "5".
    s.row(0).sub[ColTrack] = QStringLiteral("05");
    // "05" compares as text, so row 0 now differs from "5" and becomes the first change.
    EXPECT_EQ(NumberSelectedTracks(s, 5).front().newText, QStringLiteral("5"));
    // A numbering started at 0 hands out "0" and then "1", with no padding.
    TrackNumbering from0(0);
    EXPECT_EQ(from0.next(), QStringLiteral("0"));
    EXPECT_EQ(from0.next(), QStringLiteral("1"));
}

// Joins the selected titles with CRLF: empty titles between others stay as empty lines, but
// leading empty titles are dropped.
TEST(TitleCopy, SelectedTitlesInListOrder)
{
    struct Case {
        const char* name;
        QStringList titles;
        QString text;
    };
    const Case cases[] = {
        {"empty titles inside stay as empty lines", {"", "X", "", "Y"}, "X\r\n\r\nY"},
        {"empty titles at the start are lost", {"", "", "Z"}, "Z"},
        {"exact text, never a question mark", {"春の歌 🌸", "Ωμέγα"}, "春の歌 🌸\r\nΩμέγα"},
        {"nothing", {""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unselected row is appended so each case also proves unselected rows are left out.
        RowStore s = rowsWithTitles(c.titles + QStringList{"not selected"});
        for (int i = 0; i < c.titles.size(); ++i)
            s.row(i).selected = true;
        EXPECT_EQ(SelectedTitlesText(s), c.text);
    }
}

namespace {

// Every row gets the title "t"; selected must hold one flag per artist.
RowStore rowsWithArtists(const QStringList& artists, const std::vector<bool>& selected)
{
    RowStore s = rowsWithTitles(QStringList(artists.size(), QStringLiteral("t")));
    for (int i = 0; i < s.count(); ++i) {
        s.row(i).sub[ColArtist] = artists[i];
        s.row(i).selected = selected[std::size_t(i)];
    }
    return s;
}

} // namespace

// Adds each new selected artist once, comparing case-insensitively with both the list and the
// previous row, and returns how many were appended.
TEST(ArtistList, AddsNewArtistsOnceIgnoringCase)
{
    struct Case {
        const char* name;
        QStringList list;
        QStringList artists;
        std::vector<bool> selected;
        QStringList after;
    };
    const Case cases[] = {
        {"A, A, a, B to a list holding b adds only A", {"b"}, {"A", "A", "a", "B"}, {true, true, true, true}, {"b", "A"}},
        {"empty artists are skipped", {}, {"", "X", ""}, {true, true, true}, {"X"}},
        {"a repeat of the previous row, even one not added, is skipped", {"x"}, {"X", "X", "Y", "X"},
         {true, true, true, true}, {"x", "Y"}},
        {"only selected rows, in list order", {}, {"P", "Q", "R"}, {true, false, true}, {"P", "R"}},
        {"exact text kept", {}, {"春の歌 🌸", "Ωμέγα"}, {true, true}, {"春の歌 🌸", "Ωμέγα"}},
        {"letter case beyond ASCII", {"ÄBC"}, {"äbc"}, {true}, {"ÄBC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStore s = rowsWithArtists(c.artists, c.selected);
        QStringList list = c.list;
        const int added = AddSelectedArtists(s, list);
        EXPECT_EQ(list, c.after);
        // The returned count must equal how much the list grew.
        EXPECT_EQ(added, c.after.size() - c.list.size());
    }
    EXPECT_EQ(ArtistsAddedMessage(0), QStringLiteral("アーティストリストに 0 名、追加しました。"));
    EXPECT_EQ(ArtistsAddedMessage(12), QStringLiteral("アーティストリストに 12 名、追加しました。"));
}

// With one selected row the question quotes that row's artist, here the second row's; with several
// it asks about the selection as a whole.
TEST(ArtistList, QuestionNamesTheArtistOfASingleRow)
{
    RowStore one = rowsWithArtists({"甲", "乙"}, {false, true});
    const Question q1 = ArtistListQuestion(one);
    EXPECT_EQ(q1.title, QStringLiteral("アーティストリストへの追加確認"));
    EXPECT_EQ(q1.text, QStringLiteral("『乙』 をアーティストリストに追加しますか？"));
    EXPECT_EQ(q1.buttons, (QList<Answer>{Answer::Yes, Answer::No}));

    RowStore two = rowsWithArtists({"甲", "乙"}, {true, true});
    EXPECT_EQ(ArtistListQuestion(two).text, QStringLiteral("選択リストのアーティスト名をアーティストリストに追加しますか？"));
}

// The title is built from the column name given, and the text quotes the replacement exactly,
// including a character outside the basic plane.
TEST(SameContent, QuestionTitledWithTheColumn)
{
    const Question q = SameContentQuestion(QStringLiteral("アルバム"), QStringLiteral("夏 🌻"));
    EXPECT_EQ(q.title, QStringLiteral("アルバム項目の編集"));
    EXPECT_EQ(q.text, QStringLiteral("選択したリストの内容を '夏 🌻' で置き換えます。\nよろしいですか？"));
    EXPECT_EQ(q.buttons, (QList<Answer>{Answer::Yes, Answer::No}));
    EXPECT_EQ(q.icon, PromptIcon::Question);
}

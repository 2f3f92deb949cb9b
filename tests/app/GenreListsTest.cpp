/*
 * Checks the genre lists and the genre conversion command against a Japanese and an English
 * GenreTable. FillGenreLists turns a table, a sort flag and an optional user list into the v1 box
 * and the v2 list. WriteGenreFile, ReadGenreFile and GenreListFromText carry that user list to and
 * from kGenreFileName and editor text. ConvertGenreText maps one genre text between the two
 * languages. ConvertSelectedGenres applies it to the selected rows of a RowStore through an
 * EditContext, handing unread rows to a loader callback first.
 */
#include "app/GenreLists.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillory;

TEST(GenreLists, WithoutGenreFileTheV2ListIsTheV1NamesPlusJapaneseExtras)
{
    // The empty third argument means no user list, so the v2 list is built from the table alone.
    GenreTable ja(GenreLanguage::Japanese);
    GenreBoxes b = FillGenreLists(ja, true, {});
    EXPECT_EQ(b.v1Box, ja.v1ListNames(true));
    EXPECT_EQ(b.v2List.mid(0, b.v1Box.size()), b.v1Box);
    // For Japanese the v2 list is the v1 box followed by exactly 12 more names; for English the
    // two lists are equal.
    EXPECT_EQ(b.v2List.size(), b.v1Box.size() + 12);
    EXPECT_EQ(b.v2List.last(), QStringLiteral("童謡（日本）"));
    GenreTable en(GenreLanguage::English);
    GenreBoxes e = FillGenreLists(en, true, {});
    EXPECT_EQ(e.v2List, e.v1Box);
    // The unclassifiable entry must appear once, not once for each list it is built from.
    EXPECT_EQ(e.v1Box.count(GenreTable::unclassifiable()), 1);
}

TEST(GenreLists, SortOptionOrdersTheV1Box)
{
    GenreTable en(GenreLanguage::English);
    // With sorting on, the English v1 box starts with Blues; with sorting off it is the table's
    // own order.
    EXPECT_EQ(FillGenreLists(en, true, {}).v1Box.first(), QStringLiteral("Blues"));
    EXPECT_EQ(FillGenreLists(en, false, {}).v1Box, en.v1ListNames(false));
}

TEST(GenreLists, TheUsersListWinsAndRoundTripsThroughGenreTxt)
{
    QTemporaryDir dir;
    // QTemporaryDir removes its directory and this file when the test ends.
    QString path = dir.filePath(kGenreFileName);
    // Japanese text, plain ASCII and a character outside the basic plane, so the round trip must
    // keep surrogate pairs intact.
    QStringList mine = {QStringLiteral("アニソン"), QStringLiteral("Rock"), QStringLiteral("ボカロ🎤")};
    ASSERT_TRUE(WriteGenreFile(path, mine));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    EXPECT_NE(bytes.left(2), QByteArray("\xFF\xFE", 2)); // no byte-order mark
    EXPECT_EQ(ReadGenreFile(path), mine);
    GenreTable ja;
    // A non-empty user list replaces the table's v2 list wholesale, and even with sorting on it
    // keeps the user's order.
    EXPECT_EQ(FillGenreLists(ja, true, ReadGenreFile(path)).v2List, mine);
    // A missing file reads as an empty list, which FillGenreLists takes as no user list.
    EXPECT_TRUE(ReadGenreFile(dir.filePath(QStringLiteral("missing.txt"))).isEmpty());
}

TEST(GenreLists, EditorTextBecomesEntries)
{
    // Line ends may be CRLF, LF or a lone CR; empty lines and lines of only spaces are dropped, so
    // five lines give three entries.
    EXPECT_EQ(GenreListFromText(QStringLiteral("a\r\n\r\nb\n  \nc\r")), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(GenreListFromText(QString()).isEmpty());
}

// ---- "ジャンルの変換(&H)" ----------------------------------------------------------------

#include "app/EditorState.h"
#include "app/FieldEditing.h"
#include "model/RowStore.h"
#include "support/ScriptedPrompt.h"

namespace {

// Adds a placeholder row with the given genre, numbering the path by the row count to keep paths
// distinct. With read false the caption stays empty, and the conversion hands such a row to its
// loader callback.
ListRow& genreRow(RowStore& s, const QString& genre, bool selected = true, bool read = true)
{
    const int n = s.count();
    ListRow& r = s.AddPlaceholderRow(QStringLiteral("/m/g%1.mp3").arg(n), {}, false);
    if (read)
        r.caption = QString::number(n + 1);
    r.sub[ColTitle] = QStringLiteral("title %1").arg(n);
    r.sub[ColGenre] = genre;
    r.sub[ColTagKind] = QStringLiteral("v2.3");
    r.sub[ColTagKindV1] = QStringLiteral("v1.1");
    r.selected = selected;
    return r;
}

// The v2 change mask as a number; text that is not a number reads as 0.
unsigned mask(const ListRow& r)
{
    return r.sub[ColChangedV2].toUInt();
}

} // namespace

TEST(ConvertGenreText, MapsThroughTheNumberOfTheOtherLanguage)
{
    // Genre number 17 is Rock's in both languages, and the two names must differ, or a conversion
    // could not be told from no change.
    const QString rockJa = genreNameIn(GenreLanguage::Japanese, 17);
    const QString rockEn = genreNameIn(GenreLanguage::English, 17);
    ASSERT_NE(rockJa, rockEn);
    EXPECT_EQ(ConvertGenreText(QStringLiteral("Rock"), GenreLanguage::Japanese), rockJa);
    // Letter case and a parenthesised suffix do not stop the match.
    EXPECT_EQ(ConvertGenreText(QStringLiteral("rock (live)"), GenreLanguage::Japanese), rockJa);
    EXPECT_EQ(ConvertGenreText(rockJa, GenreLanguage::English), rockEn);
    // Already in the target language, unknown, empty: left alone.
    EXPECT_EQ(ConvertGenreText(rockJa, GenreLanguage::Japanese), std::nullopt);
    EXPECT_EQ(ConvertGenreText(QStringLiteral("Nonsense genre"), GenreLanguage::Japanese), std::nullopt);
    EXPECT_EQ(ConvertGenreText(QString(), GenreLanguage::English), std::nullopt);
    EXPECT_EQ(ConvertGenreText(GenreTable::unclassifiable(), GenreLanguage::English), std::nullopt);
}

// The conversion works on the rows as they are in memory: an unsaved edit of the
// row (another field, or the genre itself) stays, and nothing is read again.
TEST(ConvertSelectedGenres, KeepsUnsavedEditsAndMarksTheGenre)
{
    RowStore store;
    EditorState state;
    test::ScriptedPrompt prompt;
    GenreTable genres(GenreLanguage::Japanese);
    EditContext ctx(store, state, prompt);
    ctx.genres = &genres;

    ListRow& edited = genreRow(store, QStringLiteral("Pop"));
    edited.sub[ColTitle] = QStringLiteral("edited, not written");
    edited.sub[ColChangedV2] = QString::number(0x1);          // the title's change bit
    genreRow(store, QStringLiteral("Jazz"));
    genreRow(store, QStringLiteral("Not a genre"));
    genreRow(store, QStringLiteral("Rock"), false);              // not selected
    genreRow(store, QStringLiteral("Blues"), true, false);       // not read yet

    std::vector<int> loaded;
    // The callback is called with the index of each selected row that has not been read; here it
    // marks the row read by giving it a caption.
    const int changed = ConvertSelectedGenres(ctx, GenreLanguage::Japanese, [&](int i) {
        loaded.push_back(i);
        store.row(i).caption = QStringLiteral("5");
    });

    // Three rows change: 0, 1 and 4. Row 2 has an unknown genre and row 3 is not selected.
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(loaded, std::vector<int>{4});
    EXPECT_EQ(store.row(0).sub[ColGenre], genreNameIn(GenreLanguage::Japanese, 13));
    EXPECT_EQ(store.row(0).sub[ColTitle], QStringLiteral("edited, not written"));
    // The conversion ORs its own bit, 0x1000, into the mask and keeps the title's bit that was
    // already there.
    EXPECT_EQ(mask(store.row(0)), 0x1u | 0x1000u);
    EXPECT_EQ(store.row(1).sub[ColGenre], genreNameIn(GenreLanguage::Japanese, 8));
    EXPECT_EQ(mask(store.row(1)), 0x1000u);
    EXPECT_EQ(store.row(2).sub[ColGenre], QStringLiteral("Not a genre"));
    // A row whose genre stays the same gets no mark.
    EXPECT_EQ(mask(store.row(2)), 0u);
    EXPECT_EQ(store.row(3).sub[ColGenre], QStringLiteral("Rock"));
    EXPECT_EQ(store.row(4).sub[ColGenre], genreNameIn(GenreLanguage::Japanese, 0));
    // The change turned the v2 save button on.
    EXPECT_TRUE(state.buttons.v2);

    // And back: the same rows in English, the title edit still there.
    EXPECT_EQ(ConvertSelectedGenres(ctx, GenreLanguage::English, {}), 3);
    EXPECT_EQ(store.row(0).sub[ColGenre], QStringLiteral("Pop"));
    EXPECT_EQ(store.row(0).sub[ColTitle], QStringLiteral("edited, not written"));
    EXPECT_EQ(store.row(1).sub[ColGenre], QStringLiteral("Jazz"));
}

TEST(ConvertSelectedGenres, CancelStopsBetweenRows)
{
    RowStore store;
    EditorState state;
    test::ScriptedPrompt prompt;
    // The scripted prompt reports a cancel after one step, so only the first row is converted.
    prompt.cancelAfterSteps = 1;
    EditContext ctx(store, state, prompt);
    genreRow(store, QStringLiteral("Pop"));
    genreRow(store, QStringLiteral("Jazz"));
    // The prompt, passed again as the last argument, is checked between rows; the count is the
    // number of rows done before the cancel.
    EXPECT_EQ(ConvertSelectedGenres(ctx, GenreLanguage::Japanese, {}, &prompt), 1);
    EXPECT_EQ(store.row(1).sub[ColGenre], QStringLiteral("Jazz"));
}

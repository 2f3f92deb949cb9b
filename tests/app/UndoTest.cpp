// Undo of one field over the selected rows: the file's value comes back into the
// row, the change bit goes, and the row's mark and provisional tag kind follow the
// mask; files that cannot be read keep what the user typed.
#include "app/Undo.h"

#include "model/RowEdit.h"
#include "support/AsfBuilder.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"
#include "support/RowFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFileInfo>
#include "tags/Loader.h"

#include <cstring>

using namespace quillory;
using namespace quillory::test;

namespace {

// A 128-byte ID3v1 block: "TAG", the title from offset 3, a track in byte 126 after the zero byte
// 125, and genre 17. A nonzero track makes it v1.1, and track 0 makes it v1.0.
Bytes v1Block(const char* title, std::uint8_t track)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    std::memcpy(b.data() + 3, title, std::strlen(title));
    b[126] = track;
    b[127] = 17;
    return b;
}

Bytes taggedMp3()
{
    // The v2 tag and the v1 block hold different titles, so each case shows which block the undo
    // read. The genre frame is the reference "(17)", matching the v1 genre byte.
    return concat({Id3v2Builder(3)
                       .text("TIT2", 1, u"題名")
                       .text("TPE1", 1, u"歌手")
                       .text("TCON", 0, u"(17)")
                       .text("TPOS", 0, u"1/2")
                       .comment("COMM", 1, "jpn", u"", u"メモ")
                       .build(),
                   silentStream(FrameSpec{}, 3), v1Block("V1 Title", 4)});
}

// store, genres, options, prompt, add and dir come from RowFilesTest.
class UndoTest : public RowFilesTest {
protected:
    // The user's edit, as every editing path makes it.
    void edit(int i, int field, const QString& text)
    {
        RowEditOptions o;
        o.view = store.side();
        o.genres = &genres;
        // Fields from kBlockFieldCount up belong to the row rather than a tag block and are always
        // edited on the v2 side; block fields go to whichever side the view shows.
        const TagSide side =
            field >= kBlockFieldCount || store.side() == PrimarySide::V2 ? TagSide::V2 : TagSide::V1;
        // ASSERT is usable here because edit returns void; a refused edit would invalidate the
        // test.
        ASSERT_TRUE(EditRowField(store.row(i), field, text, side, o).applied()) << field;
    }
    UndoResult undo(int field)
    {
        // Each undo gets a new run with the fixture's prompt attached, so the prompt's counters
        // cover every call in a test.
        UndoRun run(store, options, &genres);
        run.prompt = &prompt;
        return UndoFieldOfSelection(run, field);
    }
    void selectOnly(std::initializer_list<int> rows)
    {
        for (int i = 0; i < store.count(); ++i)
            store.row(i).selected = false;
        for (int i : rows)
            store.row(i).selected = true;
    }
    // The view decides where each block sits after a swap, so the base is looked up from the
    // current side before the change mask is read.
    const QString& mask(int i, bool v2Side = true)
    {
        const int base = v2Side ? v2Base(store.side()) : v1Base(store.side());
        return store.row(i).sub[std::size_t(base + FieldChanged)];
    }
};

struct FieldCase {
    const char* name;
    PrimarySide view;
    std::vector<std::pair<int, QString>> edits;
    int undoField;
    QString expectedText; // of undoField after the undo
    int expectedMask;     // of the block (or v2 side for per-row fields)
    // The row mark expected after the undo: kImageEdited while any change bit remains, otherwise
    // kImageNone.
    int expectedImage;
};

TEST_F(UndoTest, PutsTheFilesValueBackAndClearsOnlyThatBit)
{
    // After an undo the genre shows by name, the one at index 17 in the Japanese table, not as the
    // stored "(17)".
    const QString rock = GenreTable(GenreLanguage::Japanese).GenreName(17);
    const FieldCase cases[] = {
        {"title never changed", PrimarySide::V2, {}, FieldTitle, QStringLiteral("題名"), 0, kImageNone},
        {"the only changed field", PrimarySide::V2, {{FieldTitle, QStringLiteral("別")}}, FieldTitle, QStringLiteral("題名"), 0, kImageNone},
        {"another field stays changed", PrimarySide::V2, {{FieldTitle, QStringLiteral("別")}, {FieldArtist, QStringLiteral("誰か")}},
         FieldTitle, QStringLiteral("題名"), 0x4000, kImageEdited},
        {"genre reference shown by name", PrimarySide::V2, {{FieldGenre, QStringLiteral("Jazz")}}, FieldGenre, rock, 0, kImageNone},
        {"comment", PrimarySide::V2, {{FieldComment, QStringLiteral("x")}}, FieldComment, QStringLiteral("メモ"), 0, kImageNone},
        {"v1 view title from the ID3v1 block", PrimarySide::V1, {{FieldTitle, QStringLiteral("edited")}}, FieldTitle,
         QStringLiteral("V1 Title"), 0, kImageNone},
        {"part of set in the v1 view goes to the v2 side", PrimarySide::V1, {{ColDiscSet, QStringLiteral("2/2")}}, ColDiscSet,
         QStringLiteral("1/2"), 0, kImageNone},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store and a freshly written file.
        store.clear();
        const int i = add(QStringLiteral("a.mp3"), taggedMp3());
        store.SwapTagBlocks(c.view);
        for (const auto& [field, text] : c.edits)
            edit(i, field, text);
        // The mark is set here by hand, as the window would after an edit, so the test can see the
        // undo clear it.
        store.row(i).image = c.edits.empty() ? kImageNone : kImageEdited;
        selectOnly({i});
        const UndoResult r = undo(c.undoField);
        EXPECT_TRUE(r.ran);
        EXPECT_EQ(r.rowsUndone, 1);
        EXPECT_EQ(store.row(i).sub[std::size_t(c.undoField)], c.expectedText);
        // Per-row fields and the v2 view keep their mask on the v2 side; a block field in the v1
        // view uses the v1 mask.
        const bool v2Mask = c.undoField >= kBlockFieldCount || c.view == PrimarySide::V2;
        EXPECT_EQ(mask(i, v2Mask), QString::number(c.expectedMask));
        EXPECT_EQ(store.row(i).image, c.expectedImage);
        // An edit of another field survives its neighbour's undo.
        for (const auto& [field, text] : c.edits)
            EXPECT_TRUE(field == c.undoField || store.row(i).sub[std::size_t(field)] == text) << field;
    }
}

// Fields with no frame behind them must leave the run unstarted and the row untouched, and the
// progress bar never shown. These are -1, the tag kind, the mask, the tag size, the picture, the
// path, the audio format and the title in the v1 column.
TEST_F(UndoTest, AFieldWithoutAFrameDoesNothing)
{
    const int i = add(QStringLiteral("a.mp3"), taggedMp3());
    edit(i, FieldTitle, QStringLiteral("別"));
    const ListRow before = store.row(i);
    store.row(i).selected = true;
    for (int field : {-1, int(FieldTagKind), int(FieldChanged), int(ColTagSize), int(ColPicture), int(ColPath),
                      int(ColAudioFormat), int(ColTitleV1)}) {
        SCOPED_TRACE(field);
        const UndoResult r = undo(field);
        EXPECT_FALSE(r.ran);
        EXPECT_EQ(store.row(i).sub, before.sub);
    }
    EXPECT_EQ(prompt.progressCalls, 0);
}

// The file is deleted after the edit, so its row keeps the typed title, its change bit and its
// mark, and is counted as unreadable.
TEST_F(UndoTest, AFileThatCannotBeReadKeepsTheTextAndTheChangeBit)
{
    const int gone = add(QStringLiteral("gone.mp3"), taggedMp3());
    const int kept = add(QStringLiteral("kept.mp3"), taggedMp3());
    for (int i : {gone, kept}) {
        edit(i, FieldTitle, QStringLiteral("入力した題名"));
        store.row(i).image = kImageEdited;
    }
    ASSERT_TRUE(QFile::remove(store.row(gone).path()));
    selectOnly({gone, kept});
    const UndoResult r = undo(FieldTitle);
    EXPECT_EQ(r.rowsUnreadable, 1);
    EXPECT_EQ(r.rowsUndone, 1);
    EXPECT_EQ(store.row(gone).sub[ColTitle], QStringLiteral("入力した題名"));
    EXPECT_EQ(mask(gone), QString::number(ChangeBit(FieldTitle)));
    EXPECT_EQ(store.row(gone).image, kImageEdited);
    // The readable row next to it is undone as usual, and the bar counted both.
    EXPECT_EQ(store.row(kept).sub[ColTitle], QStringLiteral("題名"));
    EXPECT_EQ(mask(kept), QStringLiteral("0"));
    EXPECT_EQ(prompt.max, 0); // reset at the end
    // Both selected rows count as steps, the unreadable one included.
    EXPECT_EQ(prompt.steps, 2);
}

TEST_F(UndoTest, ARowNotReadYetGetsAnEmptyUnchangedField)
{
    const int i = add(QStringLiteral("a.mp3"), taggedMp3());
    // A row the loader has not reached gets an empty title and a zero mask, even though the file
    // holds a title.
    store.row(i).caption.clear(); // as the fetcher has not reached it
    store.row(i).sub[ColTitle] = QStringLiteral("x");
    store.row(i).sub[ColChangedV2] = QString::number(ChangeBit(FieldTitle));
    store.row(i).selected = true;
    undo(FieldTitle);
    EXPECT_EQ(store.row(i).sub[ColTitle], QString());
    EXPECT_EQ(mask(i), QStringLiteral("0"));
}

TEST_F(UndoTest, OnlySelectedRowsFromTheFirstAndStopsWhenCancelled)
{
    for (int k = 0; k < 4; ++k) {
        add(QStringLiteral("s%1.mp3").arg(k), taggedMp3());
        edit(k, FieldArtist, QStringLiteral("誰か"));
    }
    selectOnly({0, 2, 3});
    // The run stops after the first step: row 0 is undone, and rows 2 and 3 keep the edit although
    // they are selected. Row 1 was never selected.
    prompt.cancelAfterSteps = 1;
    const UndoResult r = undo(FieldArtist);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(store.row(0).sub[ColArtist], QStringLiteral("歌手"));
    for (int k : {1, 2, 3})
        EXPECT_EQ(store.row(k).sub[ColArtist], QStringLiteral("誰か")) << k;
}

TEST_F(UndoTest, CountsEveryRowAndLetsTheWindowBreatheOnlyWhereItIsTold)
{
    for (int k = 0; k < 5; ++k) {
        add(QStringLiteral("p%1.mp3").arg(k), taggedMp3());
        store.row(k).selected = true;
    }
    std::vector<int> repainted;
    UndoRun run(store, options, &genres);
    run.prompt = &prompt;
    // rowDone is called once for each undone row, in row order.
    run.rowDone = [&](int i) { repainted.push_back(i); };
    run.pumpAfter = [](int i) { return i >= 3; }; // the rows below the visible range
    UndoFieldOfSelection(run, FieldTitle);
    EXPECT_EQ(prompt.steps, 5);
    // pumpAfter is true only for rows 3 and 4, giving two pumps.
    EXPECT_EQ(prompt.pumps, 2);
    EXPECT_EQ(repainted, (std::vector<int>{0, 1, 2, 3, 4}));
}

// "file" stands for a provisional kind. It stays while the artist bit remains set; once the mask
// is empty, the kind is read from the file as v2.3.
TEST_F(UndoTest, AProvisionalTagKindIsReadAgainWhenNothingIsChanged)
{
    const int i = add(QStringLiteral("a.mp3"), taggedMp3());
    store.row(i).sub[ColTagKind] = QStringLiteral("file");
    edit(i, FieldTitle, QStringLiteral("from name"));
    edit(i, FieldArtist, QStringLiteral("from name"));
    store.row(i).selected = true;
    undo(FieldTitle);
    EXPECT_EQ(store.row(i).sub[ColTagKind], QStringLiteral("file")); // the artist is still from the name
    undo(FieldArtist);
    EXPECT_EQ(store.row(i).sub[ColTagKind], QStringLiteral("v2.3"));
}

// In the v2 view the kind is the ID3v2 version, "riff" for RIFF MP3 or WAVE files, "wma" for the
// .wma file, and "not" for other RIFF forms and plain MPEG. The v1 view reports v1.1 or v1.0 by
// the track byte. A file without a v1 block, a three-byte file or a missing file gives "not".
TEST_F(UndoTest, TagKindFromFile)
{
    const Bytes mpeg = silentStream(FrameSpec{}, 2);
    const Bytes asf = AsfFileBuilder::standard().child(contentDescription(QStringLiteral("t"))).build();
    struct Case {
        const char* name;
        const char* file;
        Bytes bytes;
        PrimarySide side;
        const char* kind;
    } cases[] = {
        {"2.4", "a.mp3", concat({Id3v2Builder(4).text("TIT2", 3, u"x").build(), mpeg}), PrimarySide::V2, "v2.4"},
        {"2.2", "b.mp3", concat({Id3v2Builder(2).text("TT2", 0, u"x").build(), mpeg}), PrimarySide::V2, "v2.2"},
        {"rmp", "c.rmp", riffMp3(mpeg, InfoListBuilder().entry("INAM", "x")), PrimarySide::V2, "riff"},
        {"wave", "d.wav", simpleWave(2, 44100, 16), PrimarySide::V2, "riff"},
        {"other RIFF form", "k.wav", RiffBuilder("AVI ").chunk("junk", Bytes(4, 0)).build(), PrimarySide::V2, "not"},
        {"plain mpeg", "e.mp3", mpeg, PrimarySide::V2, "not"},
        {"wma by name", "f.wma", asf, PrimarySide::V2, "wma"},
        {"v1.1", "g.mp3", concat({mpeg, v1Block("t", 3)}), PrimarySide::V1, "v1.1"},
        {"v1.0", "h.mp3", concat({mpeg, v1Block("t", 0)}), PrimarySide::V1, "v1.0"},
        {"no v1", "i.mp3", mpeg, PrimarySide::V1, "not"},
        {"too short", "j.mp3", Bytes{'T', 'A', 'G'}, PrimarySide::V1, "not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString::fromLatin1(c.file), c.bytes);
        EXPECT_EQ(TagKindFromFile(path, c.side), QString::fromLatin1(c.kind));
    }
    EXPECT_EQ(TagKindFromFile(dir.path(QStringLiteral("missing.mp3")), PrimarySide::V2), QStringLiteral("not"));
}

// Driven by tests/interop/test_undo.py: the files in QUILLORY_UNDO_DIR are read into
// rows, every field named in the plan is edited in memory and undone, and the rows'
// texts are written to QUILLORY_UNDO_OUT for mutagen to judge.
TEST(UndoInterop, RowsAfterUndo)
{
    const QString folder = qEnvironmentVariable("QUILLORY_UNDO_DIR");
    // Without the folder variable the test is skipped, so normal runs do not need the interop
    // files.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the interop test";
    TagOptions options;
    GenreTable genres(GenreLanguage::English);
    QJsonObject out;
    for (PrimarySide side : {PrimarySide::V2, PrimarySide::V1}) {
        // Each view starts from freshly loaded rows, so the v1 pass does not see the v2 pass's
        // edits.
        RowStore store;
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.mp3"), QStringLiteral("*.wma")},
                                                        QDir::Files, QDir::Name);
        TagLoader loader(options, &genres);
        for (const QString& name : names) {
            store.AddPlaceholderRow(QDir(folder).filePath(name), name, false);
            loader.LoadRow(store, store.count() - 1, store.row(store.count() - 1).path(), false, true, true);
        }
        store.SwapTagBlocks(side);
        const bool v1 = side == PrimarySide::V1;
        // The v1 view edits only its five block fields; the v2 view adds genre, track and the
        // per-row fields.
        const std::vector<int> fields = v1 ? std::vector<int>{FieldTitle, FieldArtist, FieldAlbum, FieldYear,
                                                              FieldComment}
                                           : std::vector<int>{FieldTitle, FieldArtist, FieldAlbum, FieldGenre,
                                                              FieldTrack, FieldYear, FieldComment, ColComposer,
                                                              ColDiscSet, ColLyrics};
        RowEditOptions o;
        o.view = side;
        o.genres = &genres;
        for (int i = 0; i < store.count(); ++i) {
            store.row(i).selected = true;
            // The track gets a number, and every other field gets a text carrying its field
            // number.
            for (int f : fields)
                EditRowField(store.row(i), f, f == FieldTrack ? QStringLiteral("77") : QStringLiteral("編集 ") +
                                                                                            QString::number(f),
                             f >= kBlockFieldCount || !v1 ? TagSide::V2 : TagSide::V1, o);
        }
        // Each field is undone in its own run without a prompt, over all rows, which are all
        // selected.
        for (int f : fields) {
            UndoRun run(store, options, &genres);
            UndoFieldOfSelection(run, f);
        }
        for (int i = 0; i < store.count(); ++i) {
            const ListRow& r = store.row(i);
            QJsonObject row;
            for (int f : fields)
                row.insert(QString::fromLatin1(UndoFrameOf(f).data(), qsizetype(UndoFrameOf(f).size())),
                           r.sub[std::size_t(f)]);
            row.insert(QStringLiteral("mask1"), r.sub[std::size_t(v1Base(side) + FieldChanged)]);
            row.insert(QStringLiteral("mask2"), r.sub[std::size_t(v2Base(side) + FieldChanged)]);
            // Keys start with the view, so one file appears once for each view.
            out.insert((v1 ? QStringLiteral("v1/") : QStringLiteral("v2/")) + QFileInfo(r.path()).fileName(), row);
        }
    }
    QFile f(qEnvironmentVariable("QUILLORY_UNDO_OUT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(out).toJson());
}

} // namespace

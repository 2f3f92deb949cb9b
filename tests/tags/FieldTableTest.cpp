// The field table walked field by field: every field has a command-line name, and
// for every file kind each field is either written and read back through the row
// edit, the writer and the loader, or refused by the edit with a reason.
#include "model/Fields.h"
#include "model/Genres.h"
#include "model/RowEdit.h"
#include "model/UserPrompt.h"
#include "media/Picture.h"
#include "support/AsfBuilder.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"
#include "tags/Loader.h"
#include "tags/Riff.h"
#include "tags/Writer.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace quillory {
namespace {

using namespace quillory::test;

// Answers every question with Abort and keeps each message and question text in said. A write that
// stops to ask therefore ends at once instead of waiting, and the test can print what was shown.
class SilentPrompt : public UserPrompt {
public:
    QStringList said;
    void ShowMessage(const QString& title, const QString& text, PromptIcon) override { said << title + text; }
    Answer Ask(Question& q) override
    {
        said << q.text;
        return Answer::Abort;
    }
};

// Lookups by command-line name and by field number must return the very entry in kFields (pointer
// equality). Change bits must be nonzero and disjoint: because they are OR-ed into bits, a second
// field using bit 0x4 finds bits & 0x4 already nonzero.
TEST(FieldTable, NamesBitsAndIdsAreOneEach)
{
    std::set<std::string_view> names, ids;
    std::set<int> fields;
    unsigned bits = 0;
    for (const FieldSpec& f : kFields) {
        SCOPED_TRACE(std::string(f.cliName));
        EXPECT_FALSE(f.cliName.empty());
        EXPECT_TRUE(names.insert(f.cliName).second);
        EXPECT_TRUE(ids.insert(f.id23).second);
        EXPECT_TRUE(fields.insert(f.field).second);
        EXPECT_EQ(FieldByCliName(f.cliName), &f);
        EXPECT_EQ(FindField(f.field), &f);
        EXPECT_EQ(ChangeBit(f.field), f.changeBit);
        EXPECT_NE(f.changeBit, 0u);
        EXPECT_EQ(bits & f.changeBit, 0u) << "a change bit is shared";
        bits |= f.changeBit;
        EXPECT_FALSE(f.caption.empty());
        // The RIFF format's own table says which fields an INFO list holds.
        EXPECT_EQ(f.riffInfo, riff::InfoIdFor(f.id23) != f.id23);
    }
    // ChangeBit answers these two columns with zero, a value the check above forbids for every
    // table entry.
    EXPECT_EQ(ChangeBit(FieldTagKind), 0u);
    EXPECT_EQ(ChangeBit(ColPath), 0u);
}

// name becomes the suffix of the parameterized test, so it must be a valid gtest name made of
// letters, digits or underscores.
struct KindCase {
    const char* name;
    RowKind kind;
    bool withInfoList = true; // RIFF MP3: a LIST/INFO chunk is there before the edit
};

class FieldRoundTrip : public ::testing::TestWithParam<KindCase> {
protected:
    ScratchFolder dir;
    TagOptions options;
    GenreTable genres{GenreLanguage::English};
    SilentPrompt prompt;

    // Builds the smallest file of each kind. The MP3 and RIFF MP3 files end in an ID3v1 block
    // holding only "TAG" and genre byte 255, so both sides exist before any edit. The WAVE and WMA
    // files carry no tag.
    Bytes fileFor(RowKind kind, bool withInfoList)
    {
        const Bytes audio = silentStream({}, 6);
        Bytes v1(128, 0);
        std::copy_n("TAG", 3, v1.begin());
        v1[127] = 255;
        switch (kind) {
        case RowKind::Id3: return concat({Id3v2Builder(3).text("TIT2", 0, u"x").padding(64).build(), audio, v1});
        case RowKind::Riff:
            if (!withInfoList)
                return concat({RiffBuilder("RMP3").data(audio).build(), v1});
            return concat({RiffBuilder("RMP3").data(audio).list(InfoListBuilder().entry("INAM", "x")).build(), v1});
        case RowKind::Wave: return RiffBuilder("WAVE").format(2, 44100, 16).data(Bytes(400, 0)).build();
        case RowKind::Wma: return AsfFileBuilder::standard().build();
        }
        return {};
    }
    // Typed fields get values their parsers accept. The picture field gets the path of a 64×32
    // JPEG written to the scratch folder. Every other field gets a CJK character plus its
    // command-line name, so each written text differs from the others.
    QString textFor(const FieldSpec& f)
    {
        switch (f.field) {
        case FieldGenre: return QStringLiteral("Rock");
        case FieldTrack: return QStringLiteral("7");
        case FieldYear: return QStringLiteral("1999");
        case ColUrl: return QStringLiteral("http://example.com/");
        case ColPicture: {
            QImage image(64, 32, QImage::Format_RGB32);
            image.fill(Qt::red);
            // If encoding fails, value_or writes an empty file under the same name.
            return dir.write(QStringLiteral("cover.jpg"), EncodeJpeg(image).value_or(Bytes()));
        }
        default: return QStringLiteral("値") + QString::fromLatin1(f.cliName.data(), qsizetype(f.cliName.size()));
        }
    }
    void load(RowStore& store, int i)
    {
        TagLoader loader(options, &genres);
        loader.LoadRow(store, i, store.row(i).path(), false, true, true);
    }
};

TEST_P(FieldRoundTrip, EveryFieldIsWrittenAndReadBackOrRefusedWithAReason)
{
    const KindCase& c = GetParam();
    options.wmaTrackNumberAttr = true; // no question about the old WMA track attribute
    const char* ext = c.kind == RowKind::Id3 ? "mp3" : c.kind == RowKind::Riff ? "rmp" : c.kind == RowKind::Wave ? "wav" : "wma";
    RowStore store;
    // The extension, not only the bytes, sets the kind. The assertion after loading stops the test
    // if the loader saw another kind, and prints the tag-kind column.
    store.AddPlaceholderRow(dir.write(QStringLiteral("song.") + QLatin1String(ext), fileFor(c.kind, c.withInfoList)), {}, false);
    load(store, 0);
    ListRow& row = store.row(0);
    ASSERT_EQ(KindOf(row), c.kind) << row.sub[ColTagKind].toStdString();

    RowEditOptions o;
    o.view = store.side();
    o.genres = &genres;
    struct Expect {
        const FieldSpec* f;
        TagSide side;
        QString text;
    };
    std::vector<Expect> written;
    for (const FieldSpec& f : kFields) {
        for (TagSide side : {TagSide::V2, TagSide::V1}) {
            SCOPED_TRACE(std::string(f.cliName) + (side == TagSide::V1 ? " v1" : " v2"));
            const QString text = textFor(f);
            // Every field is tried on both sides, and KindHolds decides the outcome. Either the
            // edit must apply, and its text is kept for the check after writing, or it must be
            // refused with a non-empty reason.
            const RowEditResult r = EditRowField(row, f.field, text, side, o);
            if (KindHolds(c.kind, f, side == TagSide::V1)) {
                EXPECT_TRUE(r.applied()) << r.reason.toStdString();
                written.push_back({&f, side, text});
            } else {
                EXPECT_TRUE(r.refused());
                EXPECT_FALSE(r.reason.isEmpty());
            }
        }
    }
    WriterContext ctx(options, &genres, prompt);
    // Writes both sides. Any failed or skipped file fails the check, and the message joins
    // everything SilentPrompt was told or asked.
    const WriteSummary s = WriteButtonClick(store, WriteWhich::Both, ctx);
    EXPECT_EQ(s.failed + s.skipped, 0) << prompt.said.join(QLatin1Char('|')).toStdString();

    // A fresh store loaded from disk, so only what the writer put in the file can match.
    RowStore again;
    again.AddPlaceholderRow(store.row(0).path(), {}, false);
    load(again, 0);
    const ListRow& back = again.row(0);
    for (const Expect& e : written) {
        SCOPED_TRACE(std::string(e.f->cliName) + (e.side == TagSide::V1 ? " v1" : " v2"));
        // Per-row fields sit in the shown columns. Every other field is looked up in the column
        // block of the side it was written to, as seen from the new store's view.
        const int base = e.f->perRow() ? kShownBase : BaseOfSide(e.side, again.side());
        // The picture column shows kPicturePresent rather than the path that was written.
        const QString expected = e.f->field == ColPicture ? kPicturePresent : e.text;
        EXPECT_EQ(GetRowField(back, base, e.f->field).toStdString(), expected.toStdString());
    }
}

// RIFF MP3 runs twice, with and without an INFO list before the edit, so writing into a file that
// lacks the list is covered too.
INSTANTIATE_TEST_SUITE_P(Kinds, FieldRoundTrip,
                         ::testing::Values(KindCase{"Mp3", RowKind::Id3}, KindCase{"RiffMp3", RowKind::Riff},
                                           KindCase{"RiffMp3WithoutInfoList", RowKind::Riff, false},
                                           KindCase{"Wave", RowKind::Wave}, KindCase{"Wma", RowKind::Wma}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillory

// The write path as a property. The input is a file (its first two bytes choose the
// extension, the side written and the options); it is loaded, edited the way the
// command line's "set" edits a row (title in Japanese, artist, comment, track,
// picture removal), written by the write button, and read again:
//  * a write that failed or was refused leaves the file byte for byte as it was (a side
//    written before the other was refused is checked as written);
//  * the audio (MPEG frames, the WAVE data chunk, the ASF data object) is unchanged;
//  * every frame, chunk or attribute that was not edited is still there byte for byte;
//  * the edited fields read back as they were set.
#include "FuzzSupport.h"

#include "model/RowEdit.h"
#include "model/RowStore.h"
#include "model/UserPrompt.h"
#include "model/Genres.h"
#include "media/wma/WmaErrorGate.h"
#include "tags/Loader.h"
#include "tags/Writer.h"

#include <algorithm>
#include <set>

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

namespace {


struct Texts {
    QString title, artist, comment;
    bool shiftJis; // every character has a code page 932 form
};
const Texts kTexts[] = {
    {QStringLiteral("夜明けのうた"), QStringLiteral("アーティスト"), QStringLiteral("コメント　です"), true},
    {QStringLiteral("ＡＢＣ①～全角"), QStringLiteral("Artist"), QStringLiteral("ﾊﾝｶｸ kana"), true},
    {QString::fromUtf8("\xF0\x9F\x8E\xB5 \xF0\xA0\xAE\xB7野家"), QStringLiteral("歌手"), QStringLiteral("𝄞 comment"), false},
    {QStringLiteral("春"), QStringLiteral("A"), QStringLiteral("c"), true},
};
const QString kTrack = QStringLiteral("7");

// The row edit every editing path uses (the command line's "set" among them).
// Returns whether the field was marked as changed.
bool applyEdit(ListRow& row, TagSide tag, int field, const QString& text, PrimarySide side, const GenreTable& genres)
{
    RowEditOptions o;
    o.view = side;
    o.genres = &genres;
    return EditRowField(row, field, text, tag, o).applied();
}

bool isEditedPiece(const std::string& id, bool v1Edited)
{
    static const std::set<std::string> kFrames = {"TIT2", "TT2", "TPE1", "TP1", "COMM", "COM",
                                                  "TRCK", "TRK", "APIC", "PIC"};
    static const std::set<std::string> kAsf = {"title", "author", "description", "wm/tracknumber", "wm/track",
                                               "wm/picture"};
    if (kFrames.count(id) || id == "INFO/INAM" || id == "INFO/IART" || id == "INFO/ICMT")
        return true;
    // A RIFF size that reaches past the end makes the walk read the trailing ID3v1 block
    // as a chunk named "TAG" and something: it is the block a v1 edit rewrites.
    if (id.rfind("TAG", 0) == 0 && id.size() == 4)
        return v1Edited;
    if (id == "INFO/IID3")
        return v1Edited;
    if (id.rfind("asf:", 0) == 0) {
        const std::string name = id.substr(4, id.find(':', 4) - 4);
        return kAsf.count(name) != 0;
    }
    return false;
}

std::string hex(ByteView b, std::size_t max = 48)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < b.size() && i < max; ++i) {
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    if (b.size() > max)
        s += "...";
    return s;
}

void loadRow(RowStore& store, const QString& path, const TagOptions& options, const GenreTable& genres,
             WmaErrorGate& gate)
{
    store.AddPlaceholderRow(path, {}, false);
    TagLoader loader(options, &genres);
    loader.setWmaGate(&gate);
    loader.LoadRow(store, store.count() - 1, path, false, true, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const GenreTable genres(GenreLanguage::Japanese);
    static fuzz::YesPrompt prompt;
    static WmaErrorGate gate(prompt);
    static const char* const kExtensions[] = {".mp3", ".rmp", ".wav", ".wma"};
    static const int kPadding[] = {0, 128, 1024, 8192};

    const std::uint8_t pick = data[0], opts = data[1];
    const QString path = fuzz::WriteScratch(QStringLiteral("write") + QLatin1String(kExtensions[pick & 3]),
                                            data + 2, size - 2);
    const WriteWhich which = std::array{WriteWhich::Both, WriteWhich::V1, WriteWhich::V2}[(pick >> 2) % 3];
    const Texts& texts = kTexts[(pick >> 5) & 3];
    TagOptions options;
    options.versionIndex = opts & 3;
    options.encodingIndex = (opts >> 2) % 3;
    options.unsynchronise = opts & 0x10;
    options.littleEndian = opts & 0x20;
    options.padding = kPadding[opts >> 6];
    options.v1InsideRiff = pick & 0x10;

    const Bytes before = fuzz::ReadWholeFile(path);
    RowStore store;
    loadRow(store, path, options, genres, gate);
    ListRow& row = store.row(0);
    if (!row.isRead())
        return 0;
    const PrimarySide side = store.side();
    const bool riffRow = row.sub[std::size_t(v2Base(side) + FieldTagKind)] == QLatin1String("riff");
    // INFO entries and ID3v1 hold only code page 932.
    const bool shiftJisOnly = riffRow;
    const Texts& used = shiftJisOnly && !texts.shiftJis ? kTexts[0] : texts;

    struct Edit {
        int field;
        QString text;
    };
    const Edit edits[] = {{FieldTitle, used.title}, {FieldArtist, used.artist}, {FieldComment, used.comment},
                          {FieldTrack, kTrack}};
    std::set<int> v2Edited, v1Edited;
    for (const Edit& e : edits) {
        if (which != WriteWhich::V1 && applyEdit(row, TagSide::V2, e.field, e.text, side, genres))
            v2Edited.insert(e.field);
        if (which != WriteWhich::V2 && applyEdit(row, TagSide::V1, e.field, e.text, side, genres))
            v1Edited.insert(e.field);
    }
    const bool pictureRemoved =
        which != WriteWhich::V1 && applyEdit(row, TagSide::V2, ColPicture, kPictureDelete, side, genres);

    WriterContext context(options, &genres, prompt);
    context.wmaGate = &gate;
    const WriteSummary summary = WriteButtonClick(store, which, context);
    const QString newPath = row.path();
    const Bytes after = fuzz::ReadWholeFile(newPath);
    fuzz::KeepOnFailure(&before, &after);
    const auto cleanUp = [&] {
        fuzz::RemoveFile(path);
        fuzz::RemoveFile(newPath);
    };

    const auto sideWritten = [&](int base, const std::set<int>& edited) {
        return !edited.empty() && row.sub[std::size_t(base + FieldChanged)] == QLatin1String("0");
    };
    if (summary.failed > 0 || summary.skipped > 0 || summary.cancelled) {
        // One side may be written before the other is refused (with its mark left
        // pending); what was written is then checked like any write.
        if (!sideWritten(v2Base(side), v2Edited) && !sideWritten(v1Base(side), v1Edited)) {
            fuzz::Check(after == before, "a write that failed or was refused changed the file");
            cleanUp();
            return 0;
        }
    }
    if (after == before) {
        cleanUp();
        return 0;
    }

    const fuzz::FileLayout was = fuzz::ReadLayout(before, LowerExtension(path) == QLatin1String(".wma"));
    const fuzz::FileLayout now = fuzz::ReadLayout(after, LowerExtension(newPath) == QLatin1String(".wma"));
    fuzz::Check(was.audio == now.audio, "the audio changed: " + std::to_string(was.audio.size()) + " bytes " +
                                            hex(was.audio) + " -> " + std::to_string(now.audio.size()) + " bytes " +
                                            hex(now.audio));
    std::multiset<fuzz::TagPiece> kept(now.pieces.begin(), now.pieces.end());
    for (const fuzz::TagPiece& p : was.pieces) {
        if (isEditedPiece(p.id, !v1Edited.empty()))
            continue;
        const auto found = kept.find(p);
        fuzz::Check(found != kept.end(), "an unedited piece " + p.id + " (" + std::to_string(p.content.size()) +
                                             " bytes " + hex(p.content) + ") is gone or changed");
        kept.erase(found);
    }

    // The edited fields read back, for each side the writer reports as written.
    RowStore again;
    loadRow(again, newPath, options, genres, gate);
    const ListRow& back = again.row(0);
    const auto checkSide = [&](int base, std::set<int> edited, bool sjisOnly, const char* name) {
        if (edited.empty() || row.sub[std::size_t(base + FieldChanged)] != QLatin1String("0"))
            return;
        for (const Edit& e : edits) {
            if (!edited.count(e.field))
                continue;
            if (sjisOnly && !used.shiftJis && e.field != FieldTrack)
                continue; // ID3v1 cannot hold these characters
            const QString got = back.sub[std::size_t(base + e.field)];
            fuzz::Check(got == e.text, std::string(name) + " field " + std::to_string(e.field) + " reads back \"" +
                                           got.toStdString() + "\" instead of \"" + e.text.toStdString() + "\"");
        }
    };
    // A plain MP3 written with the RIFF MP3 option becomes RIFF MP3: INFO text.
    const bool nowRiff = back.sub[std::size_t(v2Base(side) + FieldTagKind)] == QLatin1String("riff");
    if (nowRiff)
        v2Edited.erase(FieldTrack); // INFO has no track entry
    checkSide(v2Base(side), v2Edited, shiftJisOnly || nowRiff, "v2");
    // A WAVE file (whatever its name) carries no ID3v1 block: the writer drops that side.
    const bool waveForm = before.size() >= 12 && std::equal(before.begin() + 8, before.begin() + 12, "WAVE");
    if (!waveForm)
        checkSide(v1Base(side), v1Edited, true, "v1");
    if (pictureRemoved && row.sub[std::size_t(v2Base(side) + FieldChanged)] == QLatin1String("0")) {
        const auto pictures = std::count_if(was.pieces.begin(), was.pieces.end(), [](const fuzz::TagPiece& p) {
            return p.id == "APIC" || p.id == "PIC" || p.id.rfind("asf:wm/picture:", 0) == 0;
        });
        if (pictures <= 1)
            fuzz::Check(back.sub[ColPicture] != kPicturePresent, "the removed picture is still there");
    }
    cleanUp();
    return 0;
}

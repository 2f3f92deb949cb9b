#include "app/Undo.h"

#include "model/Fields.h"
#include "model/UserPrompt.h"
#include "platform/FileAccess.h"
#include "tags/FieldRead.h"
#include "tags/Id3v1.h"
#include "tags/Id3v2Reader.h"
#include "tags/Loader.h"
#include "tags/Riff.h"

#include <array>

namespace quillory {

namespace {

// Kinds that say the fields were set from something other than the tag (the file
// name, a CSV file) and are not written yet: once nothing is changed they are wrong.
bool provisionalKind(const QString& kind)
{
    return kind == QLatin1String("file") || kind == QLatin1String("csv");
}

} // namespace

std::string_view UndoFrameOf(int field)
{
    switch (field) {
    case FieldTitle: return "TIT2";
    case FieldArtist: return "TPE1";
    case FieldAlbum: return "TALB";
    case FieldGenre: return "TCON";
    case FieldTrack: return "TRCK";
    case FieldYear: return "TYER";
    case FieldComment: return "COMM";
    case ColComposer: return "TCOM";
    case ColLyricist: return "TEXT";
    case ColLabel: return "TPUB";
    case ColDiscSet: return "TPOS";
    case ColLyrics: return "USLT";
    case ColCopyright: return "TCOP";
    case ColEncoder: return "TSSE";
    case ColUrl: return "WXXX";
    default: return {};
    }
}

QString TagKindFromFile(const QString& path, PrimarySide side)
{
    const QString kNot = QStringLiteral("not");
    if (side == PrimarySide::V2 && LowerExtension(path) == QLatin1String(".wma"))
        return QStringLiteral("wma");
    FileReader file;
    if (!file.open(path))
        return kNot;
    if (side == PrimarySide::V1) {
        std::uint8_t tail[128];
        if (file.size() < 128 || file.readAt(file.size() - 128, tail, 128) != 128)
            return kNot;
        const ByteView block(tail, 128);
        if (!IsV1Block(block))
            return kNot;
        return ParseV1Block(block, nullptr).track != 0 ? QStringLiteral("v1.1") : QStringLiteral("v1.0");
    }
    std::uint8_t head[12] = {};
    const ByteView first(head, file.readAt(0, head, sizeof head));
    if (startsWith(first, "ID3") && first.size() >= 4)
        return QStringLiteral("v2.") + QString::number(head[3]);
    if (startsWith(first, "RIFF") && riff::FormOf(first) != riff::Form::None)
        return QStringLiteral("riff");
    return kNot;
}

UndoResult UndoFieldOfSelection(UndoRun& run, int field)
{
    UndoResult result;
    const std::string_view frame = UndoFrameOf(field);
    RowStore& store = run.store;
    const std::vector<int> selected = store.selectedIndexes();
    if (frame.empty() || selected.empty())
        return result;
    result.ran = true;

    // Block fields are read from the tag shown and live in the shown block; the
    // per-row fields belong to the v2 side whichever block is shown, and so does the
    // mask that carries their bits.
    const bool perRow = field >= kBlockFieldCount;
    const PrimarySide readSide = perRow ? PrimarySide::V2 : store.side();
    const int maskBase = perRow ? v2Base(store.side()) : kShownBase;
    const PrimarySide maskSide = perRow ? PrimarySide::V2 : store.side();
    const std::array<std::string_view, 1> ids{frame};

    if (run.prompt)
        run.prompt->Progress(int(selected.size()));
    for (int index : selected) {
        if (run.prompt && run.prompt->Cancelled()) {
            result.cancelled = true;
            break;
        }
        if (index >= store.count())
            break;
        ListRow& row = store.row(index);
        const QString path = row.path();
        QString value;
        bool settable = true;
        if (row.isRead()) {
            bool readable = true;
            const std::vector<FileFieldText> got =
                ReadFileFields(path, ids, readSide, run.options, run.genres, &readable);
            if (!readable) {
                // Nothing to go back to: an empty field would pass for the file's.
                ++result.rowsUnreadable;
                if (run.prompt)
                    run.prompt->Step();
                if (run.pumpAfter && run.pumpAfter(index) && run.prompt)
                    run.prompt->PumpEvents();
                continue;
            }
            value = got.front().text;
            settable = got.front().possible;
            if (readSide == PrimarySide::V2 && field == FieldGenre)
                value = id3v2::ExpandGenreReferences(value, run.genres);
        }
        QString& text = row.sub[std::size_t((perRow ? 0 : kShownBase) + field)];
        if (settable)
            SetRowField(row, perRow ? 0 : kShownBase, field, value, store.side(), run.genres);
        QString& mask = row.sub[std::size_t(maskBase + FieldChanged)];
        // A value the field would not take leaves the row different from the file.
        if (text == value || !settable)
            mask = MarkFieldChanged(mask, field, true);
        if (mask == QLatin1String("0")) {
            UpdateRowImage(row, index, run.playingIndex);
            QString& kind = row.sub[std::size_t(maskBase + FieldTagKind)];
            if (row.isRead() && provisionalKind(kind))
                kind = TagKindFromFile(path, maskSide);
        }
        ++result.rowsUndone;
        if (run.rowDone)
            run.rowDone(index);
        if (run.prompt)
            run.prompt->Step();
        if (run.pumpAfter && run.pumpAfter(index) && run.prompt)
            run.prompt->PumpEvents();
    }
    if (run.prompt)
        run.prompt->Progress(0);
    return result;
}

} // namespace quillory

/*
 * Applies one text edit to one field of a row. EditRefusal first rules out fields that the row's
 * kind or the chosen tag side cannot hold. EditRowField then writes through SetRowField into the
 * block that side occupies in the current view and sets the field's bit in that side's change
 * mask. The picture takes its own path: the text is a state, and an empty text takes a pending
 * change back by clearing the bit instead of setting it.
 */
#include "model/RowEdit.h"

#include "model/Genres.h"

namespace quillory {

namespace {

bool isPictureKeyword(const QString& state)
{
    return state.isEmpty() || state == kPicturePresent || state == kPictureDelete || state == kPictureInfo;
}

// Without a probe, only a state equal to kPicturePresent counts as a picture in the file, so a row
// already marked for deletion or holding a pending file answers false.
bool filePicture(const ListRow& row, const RowEditOptions& o)
{
    return o.pictureProbe ? o.pictureProbe(row.path()) : row.sub[ColPicture] == kPicturePresent;
}

void mark(ListRow& row, int field, TagSide side, PrimarySide view, bool clear = false)
{
    // The mask sits at FieldChanged of the side's block: in the v2 view, V2 is base 0 (sub 8) and
    // V1 is base 9 (sub 17); in the v1 view the two swap.
    QString& mask = row.sub[std::size_t(BaseOfSide(side, view) + FieldChanged)];
    mask = MarkFieldChanged(mask, field, clear);
}

RowEditResult refused(const QString& reason)
{
    RowEditResult r;
    r.status = RowEditResult::Status::Refused;
    r.reason = reason;
    return r;
}

RowEditResult applied(bool cleared = false)
{
    RowEditResult r;
    r.status = RowEditResult::Status::Applied;
    r.cleared = cleared;
    return r;
}

RowEditResult editPicture(ListRow& row, const QString& text, const RowEditOptions& o)
{
    QString& state = row.sub[ColPicture];
    // Deleting is Unchanged when the file has no picture to remove; otherwise the description is
    // cleared along with it.
    if (text == kPictureDelete) {
        if (!filePicture(row, o))
            return {};
        state = kPictureDelete;
        row.sub[ColPictureDescription].clear();
        mark(row, ColPicture, TagSide::V2, o.view);
        return applied();
    }
    // Any other non-empty text becomes the state as given, and the row takes
    // options.pictureDescription.
    if (!text.isEmpty()) {
        state = text;
        row.sub[ColPictureDescription] = o.pictureDescription;
        mark(row, ColPicture, TagSide::V2, o.view);
        return applied();
    }
    // Taking the pending change back. A pending picture file is taken back even when it
    // has vanished meanwhile: the write would embed nothing and report "" for a file
    // whose own picture it never touched.
    if (state == kPictureDelete)
        state = kPicturePresent;
    else if (!isPictureKeyword(state))
        state = filePicture(row, o) ? kPicturePresent : QString();
    else
        return {};
    // Only the two take-backs reach this point (a pending delete back to present, a pending file
    // back to what the file holds). Any other keyword state, empty included, has already returned
    // Unchanged.
    row.sub[ColPictureDescription].clear();
    mark(row, ColPicture, TagSide::V2, o.view, true);
    return applied(true);
}

} // namespace

QString EditRefusal(const ListRow& row, int field, TagSide side)
{
    // The checks run in this order and the first that applies gives the reason: unknown field,
    // unread row, .wav on the v1 side, field absent from ID3v1, and kind unable to hold it.
    const FieldSpec* f = FindField(field);
    if (!f)
        return QStringLiteral("この項目は編集できません");
    if (!row.isRead())
        return QStringLiteral("まだ読み込んでいないファイルです");
    const RowKind kind = KindOf(row);
    if (side == TagSide::V1 && kind == RowKind::Wave)
        return QStringLiteral("拡張子が .wav のため、ID3v1 タグは編集できません");
    if (side == TagSide::V1 && !f->inV1())
        return QStringLiteral("ID3v1 タグには「%1」の項目がありません").arg(FieldCaption(*f));
    if (!KindHolds(kind, *f, side == TagSide::V1))
        return QStringLiteral("%1 ファイルのタグ (INFO) には「%2」の項目がありません").arg(KindName(kind), FieldCaption(*f));
    return {};
}

RowEditResult EditRowField(ListRow& row, int field, const QString& text, TagSide side, const RowEditOptions& options)
{
    const QString refusal = EditRefusal(row, field, side);
    if (!refusal.isEmpty())
        return refused(refusal);
    if (field == ColPicture)
        return editPicture(row, text, options);
    // Block fields 0-8 go to the side's block; later fields exist once, as fixed sub-items at base
    // 0, so ColComposer (18) always reads sub 18.
    const int base = field < kBlockFieldCount ? BaseOfSide(side, options.view) : kShownBase;
    if (GetRowField(row, base, field) == text)
        return {};
    SetRowField(row, base, field, text, options.view, options.genres);
    // SetRowField silently skips a v1 genre missing from the list, and reading the field back is
    // how that is detected; the mask is left untouched.
    if (GetRowField(row, base, field) != text)
        return refused(QStringLiteral("ID3v1 のジャンル一覧に「%1」がないため、ID3v1 のジャンルは書き込みませんでした").arg(text));
    mark(row, field, side, options.view);
    return applied();
}

} // namespace quillory

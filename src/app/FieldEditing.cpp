/*
 * Spreads one field's new text over list rows. ApplyFieldEdit takes the selected rows and
 * ApplyFieldEditTo takes rows captured by serial when an edit opened. Both end in applyOver, which
 * drops out-of-range indexes, may ask before touching rows whose artist or album differs from a
 * reference, and calls ApplyFieldToRow for each row. ctx.editSide overrides the store's side only
 * while a captured edit runs, so block and tag side follow the side the edit was opened on. After
 * each spread the pending v1/v2 flags are recomputed from the selected rows' changed masks, and
 * RecountChanges does the same over every row.
 */
#include "app/FieldEditing.h"

#include "app/DataFiles.h"
#include "model/RowEdit.h"
#include "model/UserPrompt.h"
#include "tags/TagCopy.h"
#include "tags/Loader.h"

namespace quillory {

namespace {

// The side the edit was opened on when one is set in the context, else the side the store shows
// now.
PrimarySide editSideOf(const EditContext& ctx)
{
    return ctx.editSide.value_or(ctx.store.side());
}

// Block base of the tag the edit belongs to: the shown block, or the other one when
// the view switched after the edit was opened.
int blockBaseOf(const EditContext& ctx)
{
    return editSideOf(ctx) == ctx.store.side() ? kShownBase : kOtherBase;
}

// The tag the field's edit goes into: the per-row fields belong to the v2 side
// whichever block is shown.
TagSide tagSideFor(const EditContext& ctx, int field)
{
    return field >= kBlockFieldCount || editSideOf(ctx) == PrimarySide::V2 ? TagSide::V2 : TagSide::V1;
}

// Compares the mask base with the v1 base of the shown view to pick the button; both turns on only
// once v1 and v2 are on, and no flag is ever cleared here.
void enableWriteButton(EditorState& state, int maskBase, PrimarySide side)
{
    const bool v1 = maskBase == v1Base(side);
    (v1 ? state.buttons.v1 : state.buttons.v2) = true;
    state.buttons.both = state.buttons.v1 && state.buttons.v2;
}

// Edits with no field (-1) or carrying the picture sentinel text are dropped before any row is
// touched.
bool sentinelOrNoField(const QString& text, int field)
{
    return field < 0 || text == kPictureSentinel;
}

// An unknown field (FindField gives null) never asks.
bool asksAboutArtist(int field)
{
    const FieldSpec* f = FindField(field);
    return f && f->asksAboutArtist;
}

bool asksAboutAlbum(int field)
{
    const FieldSpec* f = FindField(field);
    return f && f->asksAboutAlbum;
}

// Apply edits the row, Skip leaves this row and goes on, Stop ends the whole spread.
enum class Verdict { Apply, Skip, Stop };

// One question about a row whose artist (or album) differs from the reference.
Verdict confirm(EditContext& ctx, bool aboutArtist, const ListRow& row, QString& reference, bool& yesToAll,
                const QString& tail)
{
    // The value is read from the block the edit belongs to, so a view switched since the edit
    // opened still compares the right tag; empty values and values equal to the reference pass
    // without a question.
    const QString value = GetRowField(row, blockBaseOf(ctx), aboutArtist ? FieldArtist : FieldAlbum);
    if (yesToAll || value.isEmpty() || value == reference)
        return Verdict::Apply;
    Question q;
    q.title = kConfirmTitle;
    q.text = ConfirmQuestionText(aboutArtist, row.caption, reference, value, tail);
    q.buttons = {Answer::All, Answer::Yes, Answer::No, Answer::Cancel};
    q.icon = PromptIcon::Question;
    // All and Yes make this row's value the new reference, so later rows are compared with the
    // last confirmed value rather than the first row's; All also suppresses further questions of
    // this kind.
    switch (ctx.prompt.Ask(q)) {
    case Answer::All:
        yesToAll = true;
        reference = value;
        return Verdict::Apply;
    case Answer::Yes:
        reference = value;
        return Verdict::Apply;
    case Answer::No:
        return Verdict::Skip;
    default:
        // Cancel, or a prompt that cannot ask: nothing more spreads unconfirmed.
        return Verdict::Stop;
    }
}

// Returns ignored when no index is in range or the edit has no field; changedRows counts only rows
// ApplyFieldToRow reports as changed.
EditOutcome applyOver(EditContext& ctx, const QString& text, int field, const std::vector<int>& rows)
{
    EditOutcome out;
    std::vector<int> valid;
    for (int i : rows)
        if (i >= 0 && i < ctx.store.count())
            valid.push_back(i);
    if (valid.empty()) {
        out.ignored = true;
        return out;
    }
    if (sentinelOrNoField(text, field)) {
        out.ignored = true;
        return out;
    }

    // Without listCheck every valid row is edited with no question, whether read or not.
    if (!ctx.listCheck) {
        for (int i : valid)
            out.changedRows += ApplyFieldToRow(ctx, text, i, field) ? 1 : 0;
    } else {
        // The reference artist and album come from the first row that holds tags; a
        // row not read yet only shows the fetching text.
        QString artist0, album0;
        for (int i : valid) {
            const ListRow& r = ctx.store.row(i);
            if (r.isRead()) {
                artist0 = GetRowField(r, blockBaseOf(ctx), FieldArtist);
                album0 = GetRowField(r, blockBaseOf(ctx), FieldAlbum);
                break;
            }
        }
        const QString tail = ConfirmQuestionTail(field, text);
        bool allArtists = false, allAlbums = false;
        for (int i : valid) {
            const ListRow& r = ctx.store.row(i);
            // In the checked path rows not read yet neither ask nor change.
            if (!r.isRead())
                continue;
            Verdict v = Verdict::Apply;
            if (asksAboutArtist(field))
                v = confirm(ctx, true, r, artist0, allArtists, tail);
            // The album question comes only after the artist one passed, so a field that asks both
            // can be skipped or stopped at either.
            if (v == Verdict::Apply && asksAboutAlbum(field))
                v = confirm(ctx, false, r, album0, allAlbums, tail);
            if (v == Verdict::Stop) {
                out.cancelled = true;
                break;
            }
            if (v == Verdict::Skip)
                continue;
            out.changedRows += ApplyFieldToRow(ctx, text, i, field) ? 1 : 0;
        }
    }
    // Pending flags come from the current selection, so captured rows that are no longer selected
    // do not count here.
    ctx.state.pending = PendingOver(ctx.store, ctx.store.selectedIndexes());
    return out;
}

} // namespace

// Returns false for an out-of-range index or when EditRowField did not apply the text. The options
// carry the shown view while the tag side comes from tagSideFor, so the enabled button is the one
// of the block the edit went into under the current view.
bool ApplyFieldToRow(EditContext& ctx, const QString& text, int index, int field)
{
    if (index < 0 || index >= ctx.store.count())
        return false;
    ListRow& row = ctx.store.row(index);
    RowEditOptions o;
    o.view = ctx.store.side();
    o.genres = ctx.genres;
    // Without a probe of its own, the context falls back to reading the file for a picture.
    o.pictureProbe = ctx.pictureProbe ? ctx.pictureProbe : PictureProbe(FileHoldsPicture);
    o.pictureDescription = ctx.state.pictureDescription;
    const TagSide side = tagSideFor(ctx, field);
    const RowEditResult r = EditRowField(row, field, text, side, o);
    if (!r.applied())
        return false;
    // Deleting the picture also forgets the description kept for the next picture.
    if (field == ColPicture && text == kPictureDelete)
        ctx.state.pictureDescription.clear();
    UpdateRowImage(row, index, ctx.playingIndex);
    // A result reported as cleared leaves the write buttons as they are.
    if (!r.cleared)
        enableWriteButton(ctx.state, BaseOfSide(side, o.view), o.view);
    return true;
}

EditOutcome ApplyFieldEdit(EditContext& ctx, const QString& text, int field)
{
    return applyOver(ctx, text, field, ctx.store.selectedIndexes());
}

EditOutcome ApplyFieldEditTo(EditContext& ctx, const EditTarget& target, const QString& text, int field)
{
    // Rows deleted since the capture give no index; when none is left the edit is ignored and
    // marked dropped, while an empty target is only ignored.
    const std::vector<int> rows = ctx.store.indexesOfSerials(target.rows);
    if (rows.empty()) {
        EditOutcome out;
        out.ignored = true;
        out.dropped = !target.empty();
        return out;
    }
    // Restored after the spread, so later edits of the selection use the store's side again.
    const std::optional<PrimarySide> was = ctx.editSide;
    ctx.editSide = target.side;
    EditOutcome out = applyOver(ctx, text, field, rows);
    ctx.editSide = was;
    return out;
}

EditOutcome ApplyFieldEditToCaptured(EditContext& ctx, const QString& text, int field)
{
    return ApplyFieldEditTo(ctx, ctx.state.captured, text, field);
}

QString ConfirmQuestionTail(int field, const QString& text)
{
    const FieldSpec* f = FindField(field);
    return (f ? FieldPhrase(*f) : QString()) + QStringLiteral("を '") + text + QStringLiteral("' に変更してもよろしいですか？");
}

QString ConfirmQuestionText(bool aboutArtist, const QString& rowNumber, const QString& reference,
                            const QString& value, const QString& tail)
{
    return QStringLiteral("No ") + rowNumber + QStringLiteral("\n■") + reference + QStringLiteral("■\n■") + value +
           (aboutArtist ? QStringLiteral("■\n\n他のアーティスト") : QStringLiteral("■\n\n他のアルバム")) +
           QStringLiteral("も変更の対象になっています。") + tail;
}

EditOutcome BoxChanged(EditContext& ctx, EditBox box, const QString& text, const QString& partner)
{
    EditOutcome ignored;
    ignored.ignored = true;
    if (!AcceptsChange(ctx.state, box, ctx.store.side()))
        return ignored;
    if (AppliesToOneRowOnly(box) && ctx.store.selectedCount() != 1)
        return ignored;
    QString value = text;
    // The two disc boxes edit one field: the changed box's text is joined with partner, the other
    // box's text, disc number first.
    if (box == EditBox::DiscNumber)
        value = ComposePartOfSet(text, partner);
    else if (box == EditBox::DiscCount)
        value = ComposePartOfSet(partner, text);
    return ApplyFieldEdit(ctx, value, FieldOfBox(box));
}

EditOutcome MultiLineBoxEdited(EditContext& ctx, EditBox box, const EditTarget& target, const QString& text)
{
    EditOutcome ignored;
    ignored.ignored = true;
    // A multi-line box applies only to a target captured on its own side; a v1 memo on a v2
    // capture is ignored.
    if (IsV1Box(box) != (target.side == PrimarySide::V1))
        return ignored;
    if (AppliesToOneRowOnly(box) && target.size() != 1)
        return ignored;
    return ApplyFieldEditTo(ctx, target, text, FieldOfBox(box));
}

EditOutcome InputBoxCommit(EditContext& ctx, int field, const QString& text, DropDownLists& lists)
{
    EditOutcome out = ApplyFieldEdit(ctx, text, field);
    // The drop-down list takes the text even when the edit was ignored or cancelled.
    if (field == ColCopyright)
        AddToDropDownList(lists.copyright, lists.copyrightDue, text);
    else if (field == ColEncoder)
        AddToDropDownList(lists.encoder, lists.encoderDue, text);
    return out;
}

CellEditEnd EndCellEditor(EditContext& ctx, const QString& text, const QString& startText, DropDownLists& lists)
{
    CellEditEnd end;
    const int field = ctx.state.currentColumn;
    // An unchanged text on a single captured row only repaints that row; with several captured
    // rows the same text is still applied to all of them.
    if (text == startText && ctx.state.captured.size() == 1) {
        end.repaintRowOnly = true;
        end.repaintRow = ctx.store.indexOfSerial(ctx.state.captured.rows.front());
        end.outcome.ignored = true;
    } else {
        end.outcome = ApplyFieldEditToCaptured(ctx, text, field);
        if (field == ColCopyright)
            AddToDropDownList(lists.copyright, lists.copyrightDue, text);
        else if (field == ColEncoder)
            AddToDropDownList(lists.encoder, lists.encoderDue, text);
    }
    // Cleared in both branches, so a second end of the same editor finds an empty target and is
    // only ignored.
    ctx.state.captured.clear();
    return end;
}

namespace {

// Any mask text other than exactly "0", empty included, counts as set.
bool maskSet(const QString& m)
{
    return m != QLatin1String("0");
}

} // namespace

PendingChanges PendingOver(const RowStore& store, const std::vector<int>& rows)
{
    PendingChanges p;
    // The changed masks are read from each tag's block for the view shown now.
    const int b1 = v1Base(store.side()) + FieldChanged;
    const int b2 = v2Base(store.side()) + FieldChanged;
    for (int i : rows) {
        if (i < 0 || i >= store.count())
            continue;
        const ListRow& r = store.row(i);
        p.v1 = p.v1 || maskSet(r.sub[std::size_t(b1)]);
        p.v2 = p.v2 || maskSet(r.sub[std::size_t(b2)]);
    }
    return p;
}

// Walks every row, not only the selection, returns how many rows have either mask set, and calls
// step once per row when it is given.
int RecountChanges(EditorState& state, const RowStore& store, const std::function<void()>& step)
{
    const int b1 = v1Base(store.side()) + FieldChanged;
    const int b2 = v2Base(store.side()) + FieldChanged;
    PendingChanges p;
    int edited = 0;
    for (int i = 0; i < store.count(); ++i) {
        const ListRow& r = store.row(i);
        const bool v1 = maskSet(r.sub[std::size_t(b1)]);
        const bool v2 = maskSet(r.sub[std::size_t(b2)]);
        p.v1 = p.v1 || v1;
        p.v2 = p.v2 || v2;
        edited += (v1 || v2) ? 1 : 0;
        if (step)
            step();
    }
    state.pending = p;
    return edited;
}

void RecountChanges(EditorState& state, const RowStore& store)
{
    RecountChanges(state, store, {});
    // Only this overload also resets the write buttons from the pending flags; the counting one
    // leaves them as they were.
    state.buttons = WriteButtonsFor(state.pending);
}

// v1 text boxes are cut to the v1 width, track and year boxes keep only ASCII digits up to their
// digit count, the v2 track keeps any number of digits, and other boxes pass unchanged.
QString FilterBoxText(EditBox box, const QString& text)
{
    auto digits = [&text](int max) {
        QString out;
        for (QChar c : text) {
            // A negative max means no limit.
            if (max >= 0 && out.size() >= max)
                break;
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                out.append(c);
        }
        return out;
    };
    switch (box) {
    case EditBox::V1Title:
    case EditBox::V1Artist:
    case EditBox::V1Album:
        return CutForV1(text, kV1TextWidth);
    case EditBox::V1Track: {
        QString d = digits(kV1TrackDigits);
        // A track above kV1TrackMax becomes the maximum; an empty digit string converts to 0 and
        // stays empty.
        return d.toInt() > kV1TrackMax ? QString::number(kV1TrackMax) : d;
    }
    case EditBox::V1Year:
        return digits(kV1YearDigits);
    case EditBox::V2Track:
        return digits(-1);
    default:
        return text;
    }
}

} // namespace quillory

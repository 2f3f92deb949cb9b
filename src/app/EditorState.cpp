#include "app/EditorState.h"

#include "app/DataFiles.h"
#include "model/ListColumns.h"
#include "model/RowEdit.h"
#include "model/Genres.h"
#include "media/Picture.h"
#include "tags/PictureFrame.h"
#include "media/wma/WmaEditor.h"
#include "platform/FileAccess.h"
#include "platform/Limits.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/Loader.h"
#include "tags/TextEncoding.h"

#include <algorithm>
#include <optional>

namespace quillory {

namespace {

// field is a field or column index of the list model, and v1 marks boxes that edit the ID3v1 copy.
struct BoxInfo {
    int field;
    bool v1;
};

// In EditBox order.
constexpr BoxInfo kBoxes[kEditBoxCount] = {
    {FieldTitle, true},   {FieldArtist, true},  {FieldAlbum, true},   {FieldGenre, true},  {FieldTrack, true},
    {FieldYear, true},    {FieldComment, true}, {FieldTitle, false},  {FieldArtist, false}, {FieldAlbum, false},
    {FieldGenre, false},  {FieldTrack, false},  {FieldYear, false},   {FieldComment, false}, {ColComposer, false},
    {ColLyricist, false}, {ColLabel, false},    {ColDiscSet, false},  {ColDiscSet, false},  {ColCopyright, false},
    {ColEncoder, false},  {ColUrl, false},      {ColLyrics, false},
};

// Indexes kBoxes by the enum's value, so b must be below kEditBoxCount and the table must follow
// the enum's order.
const BoxInfo& info(EditBox b)
{
    return kBoxes[std::size_t(b)];
}

// ColumnMaskBit gives a negative bit for fields without an optional column, and those count as
// hidden. For example, bit 3 is shown when columnMask & 8 is set.
bool columnShown(int sub, int columnMask)
{
    const int bit = ColumnMaskBit(sub);
    return bit >= 0 && (columnMask & (1 << bit)) != 0;
}

// The ID3v2 tag at the start of the file, opened as the writer opens it (every
// unsynchronisation undone); nullopt when there is none.
std::optional<id3v2::EditableTag> readFileTag(const QString& path)
{
    FileReader file;
    if (!file.open(path))
        return std::nullopt;
    const id3v2::HeadTag head = id3v2::ReadHeadTag(file);
    if (!head.readable())
        return std::nullopt;
    return id3v2::OpenTag(head.bytes);
}

// Any other name, the empty one included, gives -1, which leaves v2 boxes uncoloured in
// ShowRowInEditors when no frame codes are given.
int textCodeFromRowName(const QString& name)
{
    if (name == QLatin1String("Sjis"))
        return kCodeSjis;
    if (name == QLatin1String("Utf16 be"))
        return kCodeUtf16Be;
    if (name == QLatin1String("Utf16 le"))
        return kCodeUtf16Le;
    if (name == QLatin1String("Utf8"))
        return kCodeUtf8;
    return -1;
}

} // namespace

int FieldOfBox(EditBox box)
{
    return info(box).field;
}

bool IsV1Box(EditBox box)
{
    return info(box).v1;
}

// The FindField result is dereferenced unchecked, so every box's field must have a FieldSpec.
bool AppliesToOneRowOnly(EditBox box)
{
    return FindField(info(box).field)->oneRowOnly;
}

// Writing both tags is offered only when both versions have pending changes.
WriteButtons WriteButtonsFor(PendingChanges pending)
{
    return {pending.v1, pending.v2, pending.v1 && pending.v2};
}

// Focusing any box turns on both editing flags, so AcceptsChange then depends only on the primary
// side. Boxes for optional columns move the current column only when the mask shows that column.
// The repaint depends on the selection: none for 0 rows, the row for 1 and the whole list for
// more.
Repaint BoxFocused(EditorState& state, EditBox box, int columnMask, int selectedCount)
{
    state.v1Editing = true;
    state.v2Editing = true;
    switch (box) {
    case EditBox::V1Comment:
    case EditBox::V2Comment:
    case EditBox::DiscNumber:
    case EditBox::DiscCount:
    case EditBox::Lyrics:
        break; // these fields have no list column to work in
    case EditBox::Composer:
    case EditBox::Lyricist:
    case EditBox::Label:
    case EditBox::Copyright:
    case EditBox::Encoder:
    case EditBox::Url:
        if (columnShown(FieldOfBox(box), columnMask))
            state.currentColumn = FieldOfBox(box);
        break;
    default:
        state.currentColumn = FieldOfBox(box);
        break;
    }
    if (selectedCount <= 0)
        return Repaint::None;
    return selectedCount == 1 ? Repaint::Row : Repaint::List;
}

void BoxLeft(EditorState& state, EditBox box, const QString& text, DropDownLists& lists)
{
    state.v1Editing = false;
    state.v2Editing = false;
    if (box == EditBox::Copyright)
        AddToDropDownList(lists.copyright, lists.copyrightDue, text);
    else if (box == EditBox::Encoder)
        AddToDropDownList(lists.encoder, lists.encoderDue, text);
}

// Apart from the filling flag, a v1 box takes changes only while V1 is the primary side, and a v2
// box only while V2 is.
bool AcceptsChange(const EditorState& state, EditBox box, PrimarySide side)
{
    if (state.filling)
        return false;
    if (IsV1Box(box))
        return state.v1Editing && side == PrimarySide::V1;
    return state.v2Editing && side == PrimarySide::V2;
}

// Trims the text, then compares case-sensitively, so "abc" and "ABC" can both be in the list.
// changed is only ever set, never cleared, so an earlier change survives a later refusal.
bool AddToDropDownList(QStringList& list, bool& changed, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || list.contains(t))
        return false;
    list.append(t);
    changed = true;
    return true;
}

// Any code other than Shift-JIS or the two UTF-16 orders shows green, UTF-8 included.
// ShowRowInEditors passes only codes of 0 or more.
TextColour ColourOfTextCode(int textCode)
{
    switch (textCode) {
    case kCodeSjis: return TextColour::Normal;
    case kCodeUtf16Be: return TextColour::Blue;
    case kCodeUtf16Le: return TextColour::Purple;
    default: return TextColour::Green;
    }
}

// Normal has no fixed colour, so it falls through to the usual box text colour.
BoxRgb RgbOf(TextColour colour)
{
    switch (colour) {
    case TextColour::Blue: return {0x00, 0x00, 0xFF};
    case TextColour::Purple: return {0x80, 0x00, 0x80};
    case TextColour::Green: return {0x00, 0x80, 0x00};
    case TextColour::Normal: break;
    }
    return kBoxTextRgb;
}

// -1 marks a frame that the file's tag does not hold.
int FrameTextCodes::codeOf(std::string_view id23) const
{
    auto it = codes.find(id23);
    return it == codes.end() ? -1 : it->second;
}

// Reads the tag from disk and records the text encoding of each frame present, skipping the
// picture field. The raw text of the genre frame is kept for the v2 genre hint. A file without a
// readable tag gives an empty map.
FrameTextCodes ReadFrameTextCodes(const QString& path)
{
    FrameTextCodes out;
    std::optional<id3v2::EditableTag> tag = readFileTag(path);
    if (!tag)
        return out;
    for (const FieldSpec& f : kFields) {
        if (f.field == ColPicture)
            continue;
        const id3v2::FrameText ft = id3v2::GetFrameText(tag->tag, tag->version, f.id23);
        if (ft.position < 0)
            continue;
        out.codes.emplace(std::string(f.id23), ft.textCode);
        if (f.field == FieldGenre)
            out.rawGenre = ft.text;
    }
    return out;
}

// WMA files are checked through their own picture reader. Other files need an ID3v2 tag whose
// first picture has non-empty data.
bool FileHoldsPicture(const QString& path)
{
    if (LowerExtension(path) == QLatin1String(".wma"))
        return ReadWmaPicture(path).found;
    std::optional<id3v2::EditableTag> tag = readFileTag(path);
    if (!tag)
        return false;
    std::optional<Bytes> data = FirstPictureData(tag->tag, tag->version);
    return data && !data->empty();
}

// Box texts come from the block that side chooses. Colours come from the file's frame encodings
// when frames is given, otherwise from the row's text code for non-empty boxes. A null row gives
// empty boxes with only the encoding-label flag set, and while playing the encoding label is left
// unchanged.
EditorContents ShowRowInEditors(const ListRow* row, PrimarySide side, const GenreTable* genres,
                                const FrameTextCodes* frames, bool playing)
{
    EditorContents c;
    c.encodingLabelUpdated = !playing;
    if (!row)
        return c;
    const ListRow& r = *row;
    const int b2 = v2Base(side);
    const int b1 = v1Base(side);
    const bool v2View = side == PrimarySide::V2;
    const int rowCode = textCodeFromRowName(r.sub[ColTextCode]);

    for (int i = 0; i < kEditBoxCount; ++i) {
        const EditBox box = EditBox(i);
        const BoxInfo& bi = info(box);
        BoxContent& bc = c.boxes[std::size_t(i)];
        if (bi.field == ColDiscSet)
            continue; // split below
        // Fields from ColComposer on are read at kShownBase. The title to comment fields come from
        // the v1 or v2 block base for the side.
        const int base = bi.field >= ColComposer ? kShownBase : (bi.v1 ? b1 : b2);
        bc.text = GetRowField(r, base, bi.field);
        if (bi.v1)
            continue; // the v1 boxes are never coloured
        if (frames) {
            const int code = frames->codeOf(FindField(bi.field)->id23);
            bc.colour = code < 0 ? TextColour::Normal : ColourOfTextCode(code);
        } else if (!bc.text.isEmpty() && rowCode >= 0) {
            bc.colour = ColourOfTextCode(rowCode);
        }
    }
    BoxContent& disc = c.boxes[std::size_t(EditBox::DiscNumber)];
    BoxContent& discs = c.boxes[std::size_t(EditBox::DiscCount)];
    // Both disc boxes share the one part-of-set field and its colour, so "2/3" gives "2" and "3".
    SplitPartOfSet(r.sub[ColDiscSet], disc.text, discs.text);
    if (frames) {
        const int code = frames->codeOf(FindField(ColDiscSet)->id23);
        disc.colour = discs.colour = code < 0 ? TextColour::Normal : ColourOfTextCode(code);
    } else if (!r.sub[ColDiscSet].isEmpty() && rowCode >= 0) {
        disc.colour = discs.colour = ColourOfTextCode(rowCode);
    }

    // The raw genre frame is used when the file has one, otherwise the row's v2 genre. A "(" in it
    // marks a reference to an ID3v1 genre.
    const QString rawGenre = frames && frames->codeOf(FindField(FieldGenre)->id23) >= 0 ? frames->rawGenre : r.sub[std::size_t(b2 + FieldGenre)];
    c.v2GenreHint = rawGenre.contains(QLatin1Char('('))
                        ? QStringLiteral("ID3 v1への参照 → ") + rawGenre
                        : QStringLiteral("ジャンル");
    // A name the ID3v1 list does not hold is written as 255, so the hint says so.
    int number = genres ? genres->GenreNumber(r.sub[std::size_t(b1 + FieldGenre)]) : -1;
    if (number < 0)
        number = 255;
    c.v1GenreHint = QStringLiteral("No=") + QString::number(number);

    c.tagSizeLabel = r.sub[ColTagSize];
    if (!playing)
        c.encodingLabel = r.sub[ColTextCode];
    c.pictureDescriptionLabel = r.sub[ColPictureDescription];
    c.pictureDescriptionHint = r.sub[ColPictureDescription] + QStringLiteral("|画像の説明");

    const QString& kind = r.sub[ColTagKind];
    // Setting a picture needs the v2 view, a row kind that can hold a picture and a tag kind other
    // than "not". Removing one needs a picture to be present.
    c.pictureSetEnabled = v2View && KindHolds(KindOf(r), *FindField(ColPicture), false) && kind != QLatin1String("not");
    c.pictureRemoveEnabled = v2View && r.sub[ColPicture] == kPicturePresent;
    c.v1DeleteEnabled = kind.contains(QLatin1String("v1"));
    c.pictureState = GetRowField(r, kShownBase, ColPicture);
    c.path = r.path();
    return c;
}

QString ComposePartOfSet(const QString& disc, const QString& discs)
{
    // No number of discs means the disc alone ("2", not "2/"), and two empty boxes
    // clear the field instead of writing a bare "/".
    if (discs.isEmpty())
        return disc;
    // For example, "2" and "3" give "2/3", and an empty disc with "3" gives "/3".
    return disc + QLatin1Char('/') + discs;
}

// Only the first slash splits, so "1/2/3" gives "1" and "2/3". With no slash the whole field goes
// into disc.
void SplitPartOfSet(const QString& field, QString& disc, QString& discs)
{
    const qsizetype slash = field.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        disc = field;
        discs.clear();
        return;
    }
    disc = field.left(slash);
    discs = field.mid(slash + 1);
}

// The v1 view hides the picture column and disables the v2 panels and the extra and picture
// buttons, and the v2 view does the reverse. The picture button also needs a selected row. The
// caption of speed button 8 names the view it switches to.
TagViewLayout CurrentTagViewLayout(const EditorState& state, bool rowSelected)
{
    TagViewLayout l;
    l.view = state.view();
    l.v1Checked = state.v1Checked;
    l.v2Checked = state.v2Checked;
    const bool v1 = l.view == 1;
    l.extraButtonEnabled = !v1;
    l.pictureColumnHidden = v1;
    l.v1BoxesActive = v1;
    l.v1PanelEnabled = v1;
    l.v2PanelsEnabled = !v1;
    l.pictureButtonEnabled = !v1 && rowSelected;
    l.speedButton8Caption = v1 ? QStringLiteral("Tag v2") : QStringLiteral("Tag v1");
    return l;
}

// The switch is refused when the target view's box is unchecked, and the current layout is
// returned with switched left false. Going to v1 drops a current column past the year field, and
// unchecks the other box so that only one stays set.
TagViewLayout SwitchTagView(EditorState& state, RowStore& store, int view, bool rowSelected, int playingIndex)
{
    const bool v1 = view == 1;
    if (v1 ? !state.v1Checked : !state.v2Checked)
        return CurrentTagViewLayout(state, rowSelected);
    if (v1) {
        if (state.currentColumn > FieldYear)
            state.currentColumn = -1;
        state.v2Checked = false;
    } else {
        state.v1Checked = false;
    }
    TagViewLayout l = CurrentTagViewLayout(state, rowSelected);
    l.switched = true;
    l.swapped = store.SwapTagBlocks(v1 ? PrimarySide::V1 : PrimarySide::V2, playingIndex);
    return l;
}

// Mirrors a check box press. The toggle is applied first, a box that becomes checked switches the
// view, and a box that would become unchecked is set back, so pressing the checked box of the
// current view changes nothing. Tags other than 1 and 2 are ignored.
TagViewLayout IDTagV1ChkBoxMouseDown(EditorState& state, RowStore& store, int tag, bool rowSelected,
                                     int playingIndex)
{
    if (tag != 1 && tag != 2)
        return CurrentTagViewLayout(state, rowSelected);
    bool& box = tag == 1 ? state.v1Checked : state.v2Checked;
    box = !box; // the box's own toggle on the press
    if (box)
        return SwitchTagView(state, store, tag, rowSelected, playingIndex);
    box = true;
    return CurrentTagViewLayout(state, rowSelected);
}

// Checks the other view's box first so that SwitchTagView does not refuse the switch.
TagViewLayout SpeedButton8Click(EditorState& state, RowStore& store, bool rowSelected, int playingIndex)
{
    const int other = state.view() == 1 ? 2 : 1;
    (other == 1 ? state.v1Checked : state.v2Checked) = true;
    return SwitchTagView(state, store, other, rowSelected, playingIndex);
}

// Gives the code index the combo should hold after a change. For example, version 1 with code 2
// gives 1, while version 3 with code 2 keeps 2.
int CodeComboAfterChange(int versionIndex, int codeIndex)
{
    if (versionIndex == 0 && codeIndex != 0)
        return 0; // RIFF INFO texts are Shift-JIS
    if ((versionIndex == 1 || versionIndex == 2) && codeIndex == 2)
        return 1; // UTF-8 exists only in ID3v2.4
    return codeIndex;
}

namespace {

// The fields with a column of their own that the mask can show, in the order of their bits.
std::vector<int> optionalFields()
{
    std::vector<const FieldSpec*> specs;
    for (const FieldSpec& f : kFields)
        if (f.columnBit >= 0)
            specs.push_back(&f);
    // Sorting by columnBit makes navigation follow bit order rather than the order of kFields.
    std::sort(specs.begin(), specs.end(), [](const FieldSpec* a, const FieldSpec* b) { return a->columnBit < b->columnBit; });
    std::vector<int> out;
    for (const FieldSpec* f : specs)
        out.push_back(f->field);
    return out;
}

// The fields Left and Right walk through, in order, for the columns shown.
std::vector<int> columnOrder(int columnMask, bool v2View)
{
    std::vector<int> order = {FieldTitle, FieldArtist, FieldAlbum, FieldGenre, FieldTrack, FieldYear};
    // The six base fields always come first. Optional fields join only in the v2 view and only
    // while their column is shown.
    if (v2View)
        for (int f : optionalFields())
            if (columnShown(f, columnMask))
                order.push_back(f);
    return order;
}

} // namespace

// List columns 1 to 6 map to column - 1, so column 3 gives field 2. Other columns map through
// subItemOfColumn and count only as optional fields shown in the v2 view.
int FieldOfListColumn(int column, int columnMask, bool v2View)
{
    if (column >= 1 && column <= 6)
        return column - 1;
    const int sub = subItemOfColumn(column);
    for (int f : optionalFields())
        if (f == sub)
            return v2View && columnShown(f, columnMask) ? f : -1;
    return -1;
}

// From outside the order, for example -1 or a hidden column, moving right goes to the first field
// and moving left stays put. At either end the column stays. Only the sign of direction counts,
// and 0 counts as left.
int MoveCurrentColumn(int currentColumn, int direction, int columnMask, bool v2View)
{
    const std::vector<int> order = columnOrder(columnMask, v2View);
    int at = -1;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == currentColumn)
            at = int(i);
    if (at < 0)
        return direction > 0 ? order.front() : currentColumn;
    const int next = at + (direction > 0 ? 1 : -1);
    if (next < 0 || next >= int(order.size()))
        return currentColumn;
    return order[std::size_t(next)];
}

QString CellEditRefusal(const ListRow& row, int field, PrimarySide side)
{
    // Fields past the block fields are checked as v2 whatever the side.
    const TagSide tag = field >= kBlockFieldCount || side == PrimarySide::V2 ? TagSide::V2 : TagSide::V1;
    QString refusal = EditRefusal(row, field, tag);
    if (refusal.isEmpty() && KindOf(row) == RowKind::Wave && row.sub[ColAudioFormat] == QStringLiteral("不明"))
        refusal = QStringLiteral("拡張子が .wav ですが WAVE (RIFF) 形式ではないため、編集できません");
    return refusal;
}

bool CellEditAllowed(const ListRow& row, int field, PrimarySide side)
{
    return field >= 0 && CellEditRefusal(row, field, side).isEmpty();
}

// These five fields are the ones InputBoxChoices gives lists for, and the rest get the other
// shape.
CellEditorShape CellEditorShapeFor(int field)
{
    switch (field) {
    case FieldArtist:
    case FieldGenre:
    case FieldYear:
    case ColCopyright:
    case ColEncoder:
        return {true, 36};
    default:
        return {false, 16};
    }
}

QString MeasuredText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('?'), QStringLiteral("＝"));
    return t;
}

// Records the selected rows by serial, together with the side.
EditTarget CaptureSelection(const RowStore& store)
{
    EditTarget t;
    t.rows = store.selectedSerials();
    t.side = store.side();
    return t;
}

// Returns false without touching state when there is no current column, when the column is the
// picture column, when the row is out of range or when the cell is refused. Only success
// overwrites state.captured.
bool StartCellEditor(EditorState& state, const RowStore& store, int row)
{
    if (state.currentColumn < 0 || state.currentColumn == ColPicture)
        return false;
    if (row < 0 || row >= store.count() || !CellEditAllowed(store.row(row), state.currentColumn, store.side()))
        return false;
    state.captured = CaptureSelection(store);
    return true;
}

QStringList InputBoxChoices(int field, const QStringList& artists, const QStringList& v2Genres,
                            const QStringList& copyright, const QStringList& encoder, int currentYear)
{
    auto rightTrimmed = [](const QStringList& list) {
        QStringList out;
        for (const QString& s : list) {
            qsizetype n = s.size();
            while (n > 0 && s[n - 1].isSpace())
                --n;
            out.append(s.left(n));
        }
        return out;
    };
    switch (field) {
    case FieldArtist: return artists;
    case FieldGenre: return v2Genres;
    case ColCopyright: return rightTrimmed(copyright);
    case ColEncoder: return rightTrimmed(encoder);
    // Years run from 1990 to currentYear inclusive, and a currentYear before 1990 gives an empty
    // list.
    case FieldYear: {
        QStringList years;
        for (int y = 1990; y <= currentYear; ++y)
            years.append(QString::number(y));
        return years;
    }
    default: return {};
    }
}

// The entry shows when rows exist and the current column lies between 0 and ColUrl, or is the
// picture column while the picture button is enabled. It is enabled for any selection, except that
// a one-row-only field needs exactly one selected row. A column with no FieldSpec counts as not
// one-row-only.
EntryState EditEntryState(int rowCount, int selectedCount, int currentColumn, bool pictureButtonEnabled)
{
    EntryState e;
    e.visible = rowCount > 0 && ((currentColumn >= 0 && currentColumn <= ColUrl) ||
                                 (currentColumn == ColPicture && pictureButtonEnabled));
    const FieldSpec* f = FindField(currentColumn);
    const bool oneRowField = f && f->oneRowOnly;
    e.enabled = selectedCount > 0 && (!oneRowField || selectedCount == 1);
    return e;
}

} // namespace quillory

/*
 * Defines the list's columns and keeps their widths as the view changes. ListColumnDefs gives each
 * column a fixed caption and width limits; optional columns carry a mask bit and open only when
 * SetVisibleColumns gets that bit. ColumnLayout holds the current geometry, the last width of each
 * optional column, and the widths of the three main text columns saved on entering the ID3v1 view.
 * SetVisibleColumns must therefore see every view switch in order to restore them. FitWidths then
 * shares the leftover view width among the auto-sized columns.
 */
#include "model/ListColumns.h"

#include "model/Fields.h"
#include "model/ListRow.h"

#include <algorithm>

namespace quillory {

namespace {

// Sub-items of the optional columns that show no field, with their mask bits (the
// fields' bits are in the field table).
constexpr std::array<std::pair<int, int>, 4> kOptionalInfoColumns = {
    {{ColUnsync, 7}, {ColTextCode, 8}, {ColTagSize, 9}, {ColAudioFormat, 10}}};

// Shown optional columns: at least this wide, and this wide when nothing is remembered.
constexpr int kOptionalMinWidth = 50;
constexpr int kPictureColumn = columnOfSubItem(ColPicture);
constexpr int kFitMinWidth = 30;

ListColumnDef shown(const char16_t* caption, int width, int min, int max = kNoMaxWidth, bool right = false)
{
    ListColumnDef s;
    s.caption = QString::fromUtf16(caption);
    s.width = width;
    s.minWidth = min;
    s.maxWidth = max;
    s.rightAligned = right;
    return s;
}

// A maxWidth of 1 marks a closed column: clampWidth then returns 0 and SetVisibleColumns keeps its
// width at 0.
ListColumnDef hidden(const char16_t* caption, bool always = false)
{
    ListColumnDef s;
    s.caption = QString::fromUtf16(caption);
    s.width = 0;
    s.minWidth = 0;
    s.maxWidth = 1;
    s.alwaysHidden = always;
    return s;
}

// Optional columns start closed with a minimum of 0; SetVisibleColumns gives them limits and a
// width only while their mask bit is set.
ListColumnDef optional(const char16_t* caption, int bit, bool right = false, int width = 0, int max = kNoMaxWidth)
{
    ListColumnDef s;
    s.caption = QString::fromUtf16(caption);
    s.width = width;
    s.minWidth = 0;
    s.maxWidth = max;
    s.rightAligned = right;
    s.maskBit = bit;
    return s;
}

// The column of a per-row field: optional when the field has a mask bit, else hidden.
ListColumnDef fieldColumn(int sub, int max = kNoMaxWidth)
{
    // sub must be in the field table, since the result of FindField is dereferenced without a
    // check.
    const FieldSpec& f = *FindField(sub);
    ListColumnDef s = f.columnBit >= 0 ? optional(u"", f.columnBit, false, 0, max) : hidden(u"");
    s.caption = FieldCaption(f);
    return s;
}

bool isMainTextColumn(int c) { return c >= columnOfSubItem(ColTitle) && c <= columnOfSubItem(ColAlbum); }

} // namespace

// Entries are in column order: index 0 is "No", and 1-3 are the main text columns that the
// constructor and SetVisibleColumns handle by number.
const std::array<ListColumnDef, kListColumnCount>& ListColumnDefs()
{
    static const std::array<ListColumnDef, kListColumnCount> defs = {
        shown(u"No", 69, 50, 80, true),
        shown(u"タイトル（曲名）", 208, 30),
        shown(u"アーティスト", 205, 30),
        shown(u"アルバム", 205, 30),
        shown(u"ジャンル", 81, 50, 150),
        shown(u"Track", 38, 30, 45, true),
        shown(u"年", 75, 60, 100),
        shown(u"Tag", 50, 40, 50),
        hidden(u"Comment"),
        hidden(u"変更フラグv2"),
        hidden(u"タイトル v1"),
        hidden(u"アーティスト"),
        hidden(u"アルバム"),
        hidden(u"ジャンル"),
        hidden(u"Trck"),
        hidden(u"年"),
        hidden(u"Tag"),
        hidden(u"commet", true),
        hidden(u"変更フラグv1", true),
        fieldColumn(ColComposer),
        fieldColumn(ColLyricist),
        fieldColumn(ColLabel),
        fieldColumn(ColDiscSet),
        fieldColumn(ColLyrics),
        hidden(u"Path", true),
        fieldColumn(ColCopyright),
        fieldColumn(ColEncoder),
        fieldColumn(ColUrl),
        fieldColumn(ColPicture, 42),
        optional(u"非同期", 7),
        optional(u"コード", 8),
        optional(u"タグサイズ", 9, true),
        optional(u"音声形式", 10),
        hidden(u"番号", true),
    };
    return defs;
}

int ColumnMaskBit(int sub)
{
    if (const FieldSpec* f = FindField(sub))
        return f->columnBit;
    for (const auto& [column, bit] : kOptionalInfoColumns)
        if (column == sub)
            return bit;
    return -1;
}

ColumnLayout::ColumnLayout()
{
    // -1 marks an optional column with no remembered width.
    remembered_.fill(-1);
    // The picture column starts narrow, at the width of its thumbnail.
    remembered_[std::size_t(columnOfSubItem(ColPicture))] = 42;
    const auto& defs = ListColumnDefs();
    geometry_.resize(kListColumnCount);
    std::vector<int> widths(kListColumnCount);
    for (int c = 0; c < kListColumnCount; ++c) {
        const ListColumnDef& s = defs[std::size_t(c)];
        geometry_[std::size_t(c)] = {s.maskBit >= 0 ? 0 : s.width, s.minWidth, s.maxWidth, false};
        widths[std::size_t(c)] = geometry_[std::size_t(c)].width;
    }
    for (int c = 1; c <= 3; ++c)
        savedMainWidths_[std::size_t(c - 1)] = defs[std::size_t(c)].width;
    // Starts with no optional columns, the ID3v2 view and fitting, so the main text columns begin
    // auto-sized.
    SetVisibleColumns(0, false, true, widths);
}

void ColumnLayout::rememberWidth(int column, int width)
{
    // Zero or negative widths are ignored, so closing a column never erases the width it had.
    if (column >= 0 && column < kListColumnCount && width > 0)
        remembered_[std::size_t(column)] = width;
}

int ColumnLayout::clampWidth(int column, int width) const
{
    if (column < 0 || column >= kListColumnCount)
        return width;
    const ColumnGeometry& g = geometry_[std::size_t(column)];
    if (g.maxWidth <= 1)
        return 0;
    // std::max guards against a maxWidth below minWidth, which would give std::clamp an invalid
    // range.
    return std::clamp(width, g.minWidth, std::max(g.minWidth, g.maxWidth));
}

const std::vector<ColumnGeometry>& ColumnLayout::SetVisibleColumns(int columnMask, bool v1View, bool fitToWindow,
                                                                   const std::vector<int>& currentWidths)
{
    auto current = [&](int c) {
        return std::size_t(c) < currentWidths.size() ? currentWidths[std::size_t(c)]
                                                     : geometry_[std::size_t(c)].width;
    };
    const auto& defs = ListColumnDefs();

    // Main widths are saved only on the switch into the ID3v1 view, and restored only on the
    // switch out when not fitting, so repeated calls in one view do not overwrite them.
    if (v1View && !lastV1_) {
        for (int c = 1; c <= 3; ++c)
            savedMainWidths_[std::size_t(c - 1)] = current(c);
    }
    for (int c = 1; c <= 3; ++c) {
        ColumnGeometry& g = geometry_[std::size_t(c)];
        g.width = current(c);
        if (!v1View && lastV1_ && !fitToWindow)
            g.width = savedMainWidths_[std::size_t(c - 1)];
        g.autoSize = fitToWindow || v1View;
    }

    for (int c = 0; c < kListColumnCount; ++c) {
        const ListColumnDef& s = defs[std::size_t(c)];
        ColumnGeometry& g = geometry_[std::size_t(c)];
        if (s.maskBit < 0) {
            // Main text columns were set above and are only skipped here; other fixed columns are
            // clamped, and closed ones are set to 0.
            if (!isMainTextColumn(c))
                g.width = s.maxWidth <= 1 ? 0 : std::clamp(current(c), s.minWidth, s.maxWidth);
            continue;
        }
        int now = current(c);
        if (v1View) {
            // The ID3v1 view leaves the optional columns as they are and remembers them;
            // it has no pictures, so their column closes until the view switches back.
            rememberWidth(c, now);
            g.width = c == kPictureColumn ? 0 : now;
            continue;
        }
        // The width a column had before this call is remembered first, so hiding it now keeps that
        // width for the next time it opens.
        if (now > 0 && g.maxWidth > 1)
            rememberWidth(c, now);
        if (columnMask & (1 << s.maskBit)) {
            g.minWidth = kOptionalMinWidth;
            g.maxWidth = kNoMaxWidth;
            // E.g. when fitting the width is 50; otherwise a remembered 120 gives 120 and a
            // remembered 30 is raised to 50.
            int w = fitToWindow || remembered_[std::size_t(c)] < 0 ? kOptionalMinWidth : remembered_[std::size_t(c)];
            g.width = std::max(w, g.minWidth);
        } else {
            g.minWidth = 0;
            g.maxWidth = 1;
            g.width = 0;
        }
    }
    lastV1_ = v1View;
    return geometry_;
}

std::vector<int> ColumnLayout::FitWidths(int viewWidth, const std::vector<int>& currentWidths) const
{
    std::vector<int> out(kListColumnCount);
    int fixed = 0;
    int autoCount = 0;
    for (int c = 0; c < kListColumnCount; ++c) {
        const ColumnGeometry& g = geometry_[std::size_t(c)];
        int w = std::size_t(c) < currentWidths.size() ? currentWidths[std::size_t(c)] : g.width;
        out[std::size_t(c)] = w;
        if (g.autoSize)
            ++autoCount;
        else
            fixed += w;
    }
    if (autoCount == 0)
        return out;
    // Example: a view of 800 with 300 fixed and three auto columns gives free 500, each 166 and
    // rest 2, so the widths are 167, 167 and 166, each then raised to its minimum and to at least
    // 30. A view narrower than the fixed columns leaves free at 0.
    int free = std::max(0, viewWidth - fixed);
    int each = free / autoCount;
    int rest = free - each * autoCount;
    for (int c = 0; c < kListColumnCount; ++c) {
        const ColumnGeometry& g = geometry_[std::size_t(c)];
        if (!g.autoSize)
            continue;
        int w = each + (rest > 0 ? 1 : 0);
        if (rest > 0)
            --rest;
        out[std::size_t(c)] = std::max({w, g.minWidth, kFitMinWidth});
    }
    return out;
}

} // namespace quillory

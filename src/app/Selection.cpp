/*
 * Changes ListRow::selected in place for bulk, edited-state, range and drag selection, and derives
 * the picture button states and the auto-scroll timing, without redrawing anything. A drag is
 * first turned into three ranges by DragRange and then applied by ApplyDragSelection, which
 * reports whether anything changed. The range helpers clip to the store's rows, so an end outside
 * the list is tolerated.
 */
#include "app/Selection.h"

#include "tags/Loader.h"

#include <algorithm>

namespace quillory {

bool SelectAllRows(RowStore& store, bool invert)
{
    // Counted before the loop, because afterwards every row, or the complement of the old
    // selection, is selected.
    const bool noneBefore = store.selectedCount() == 0;
    for (int i = 0; i < store.count(); ++i) {
        ListRow& r = store.row(i);
        r.selected = invert ? !r.selected : true;
    }
    return noneBefore;
}

PictureButtonState PictureButtonsOverRows(const RowStore& store)
{
    PictureButtonState s;
    const bool v2 = store.side() == PrimarySide::V2;
    // Scanning stops as soon as both buttons are enabled, because no later row can turn either off
    // again.
    for (int i = 0; i < store.count() && !(s.setEnabled && s.removeEnabled); ++i) {
        const ListRow& r = store.row(i);
        const QString ext = LowerExtension(r.path());
        const QString& kind = r.sub[ColTagKind];
        if (v2 && (ext == QLatin1String(".mp3") || ext == QLatin1String(".wma")) && kind != QLatin1String("riff") &&
            kind != QLatin1String("not"))
            s.setEnabled = true;
        if (ext != QLatin1String(".wma") && r.sub[ColPicture] == kPicturePresent)
            s.removeEnabled = true;
    }
    return s;
}

void SelectEditedRows(RowStore& store, bool edited)
{
    for (int i = 0; i < store.count(); ++i) {
        ListRow& r = store.row(i);
        const bool changed = r.sub[kShownBase + FieldChanged] != QLatin1String("0");
        r.selected = changed == edited;
    }
}

std::optional<RowRange> RangeToClicked(int rangeStart, int clickedRow, int rowCount)
{
    if (clickedRow < 0 || clickedRow >= rowCount)
        return std::nullopt;
    int start = std::max(0, rangeStart);
    if (clickedRow < start)
        start = std::min(start, rowCount - 1);
    return RowRange{std::min(start, clickedRow), std::max(start, clickedRow)};
}

void SetRangeSelected(RowStore& store, RowRange range, bool selected)
{
    const int last = std::min(range.last, store.count() - 1);
    for (int i = std::max(0, range.first); i <= last; ++i)
        store.row(i).selected = selected;
}

DragSelection DragRange(int dragStart, int currentRow, int rowCount)
{
    DragSelection d;
    if (rowCount <= 0 || dragStart < 0 || currentRow < 0)
        return d;
    const int a = std::min(dragStart, rowCount - 1);
    const int b = std::min(currentRow, rowCount - 1);
    d.select = RowRange{std::min(a, b), std::max(a, b)};
    // At the list edges these ranges come out empty; e.g. a selection starting at row 0 gives
    // before = {0, -1}. With 20 rows and a selection of rows 3-7, before is 0-2 and after is 8-12.
    d.deselectBefore = RowRange{std::max(0, d.select.first - kDragDeselectMargin), d.select.first - 1};
    d.deselectAfter = RowRange{d.select.last + 1, std::min(rowCount - 1, d.select.last + kDragDeselectMargin)};
    return d;
}

bool ApplyDragSelection(RowStore& store, const DragSelection& drag)
{
    bool changed = false;
    auto set = [&](RowRange r, bool on) {
        const int last = std::min(r.last, store.count() - 1);
        for (int i = std::max(0, r.first); i <= last; ++i) {
            ListRow& row = store.row(i);
            changed = changed || row.selected != on;
            row.selected = on;
        }
    };
    set(drag.deselectBefore, false);
    set(drag.deselectAfter, false);
    set(drag.select, true);
    return changed;
}

int AutoScrollInterval(int distance, bool outsideWindow)
{
    if (outsideWindow)
        return 1;
    // E.g. 10 px beyond the edge waits 100 ms, 20 px waits 30 ms, and 40 px waits 1 ms.
    if (distance < 16)
        return 100;
    if (distance < 32)
        return 30;
    return 1;
}

} // namespace quillory

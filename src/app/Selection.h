#pragma once
// The ways of selecting rows besides plain clicks: select all and invert, select the
// edited or the unedited rows, a range from the list's pop-up, and dragging over the
// list with automatic scrolling. The selection is kept in the rows (ListRow::selected);
// the window shows it afterwards.
#include "model/RowStore.h"

#include <optional>

namespace quillory {

// "全て選択(&S)" (invert false) and "選択の切り替え(&I)" (invert true). Returns whether
// nothing was selected before (the edit boxes then show the first row).
bool SelectAllRows(RowStore& store, bool invert);

// The picture buttons after select all / invert, judged over every row: "画像参照" in
// the v2 view when some ".mp3" or ".wma" row has a tag kind other than "riff" and
// "not"; "画像削除" when some row that is no ".wma" file has a picture ("有り").
struct PictureButtonState {
    bool setEnabled = false;
    bool removeEnabled = false;
};
PictureButtonState PictureButtonsOverRows(const RowStore& store);

// "編集したリストの選択" (edited true) and "未編集リストの選択": exactly the rows whose
// change mask of the shown block is not "0" (or is "0") become selected.
void SelectEditedRows(RowStore& store, bool edited);

struct RowRange {
    int first = 0;
    int last = -1; // inclusive; empty when last < first
    bool empty() const { return last < first; }
    friend bool operator==(const RowRange&, const RowRange&) = default;
};

// "ここまで選択" / "ここまで解除": the rows from the range start to the clicked row, in
// either order. Without a clicked row (or without rows) there is none. When the
// clicked row lies before the start, a start beyond the last row is taken as the last.
std::optional<RowRange> RangeToClicked(int rangeStart, int clickedRow, int rowCount);
// Selects (or deselects) the rows of the range.
void SetRangeSelected(RowStore& store, RowRange range, bool selected);

// Dragging with the left button from the drag start to the row under the pointer: the
// rows between are selected; up to this many rows beyond either end are deselected
// (the rows the drag covered a moment ago, when the pointer turned back).
inline constexpr int kDragDeselectMargin = 5;
struct DragSelection {
    RowRange select;
    RowRange deselectBefore;
    RowRange deselectAfter;
};
DragSelection DragRange(int dragStart, int currentRow, int rowCount);
// Applies it; returns whether any row's selection changed.
bool ApplyDragSelection(RowStore& store, const DragSelection& drag);

// Timer2's next interval (ms) while a drag is held beyond the list's top or bottom
// edge by distance pixels (0 inside): slow near the edge, fastest far away or when the
// pointer has left the main window vertically.
int AutoScrollInterval(int distance, bool outsideWindow);

} // namespace quillory

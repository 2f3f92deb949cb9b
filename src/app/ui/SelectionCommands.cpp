// The selection commands and the drag selection of the main list.
#include "app/ui/SelectionCommands.h"

#include "app/Selection.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListPane.h"
#include "app/ui/ListView.h"
#include "app/ui/MainWindow.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace quillory {

// Remembers the row under each right press for the range entries, and watches the viewport's mouse
// events for drag selection. timer2_ is a single shot that Timer2Timer restarts, so its interval
// can change with the pointer's distance.
SelectionCommands::SelectionCommands(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window)
{
    TMyListView* list = window_.listView();
    // The pop-up's range entries work on the row under the right press.
    connect(list, &TMyListView::popupRequested, this, [this, list](const QPoint& global) {
        // rowAt gives -1 below the last row; the range entries then do nothing.
        clickedRow_ = list->rowAt(list->viewport()->mapFromGlobal(global).y());
    });
    // Mouse events reach the viewport, not the view itself, so the filter goes there.
    list->viewport()->installEventFilter(this);
    timer2_.setSingleShot(true);
    connect(&timer2_, &QTimer::timeout, this, &SelectionCommands::Timer2Timer);
}

void SelectionCommands::RegisterCommands(CommandRouter& router)
{
    // Select all, invert and the edited and unedited commands are enabled only when there are rows
    // and no operation runs. The range commands have no condition here; N24Click checks the row
    // itself.
    auto withRows = [this] { return window_.rowStore().count() > 0 && !window_.operations().running(); };
    router.add(Cmd::SelectAll, [this] { AllSelectMenuClick(100); }, withRows);
    router.add(Cmd::InvertSelection, [this] { AllSelectMenuClick(101); }, withRows);
    router.add(Cmd::SelectEdited, [this] { EditingListSelectMenuClick(100); }, withRows);
    router.add(Cmd::SelectUnedited, [this] { EditingListSelectMenuClick(101); }, withRows);
    router.add(Cmd::RangeStart, [this] { N24Click(0); });
    router.add(Cmd::RangeSelect, [this] { N24Click(1, true); });
    router.add(Cmd::RangeDeselect, [this] { N24Click(1, false); });
    router.add(Cmd::RangeClear, [this] { N24Click(2); });
}

void SelectionCommands::showSelection(bool showFirstRow)
{
    window_.syncViewSelectionFromStore();
    if (showFirstRow)
        window_.ShowSelectedRowInEditors();
}

void SelectionCommands::AllSelectMenuClick(int tag)
{
    RowStore& store = window_.rowStore();
    window_.EndCellEditor();
    // Tag 101 inverts. The first row is shown in the editors only when nothing was selected
    // before.
    const bool noneBefore = SelectAllRows(store, tag == 101);
    showSelection(noneBefore);
    // The selection changed, so the picture buttons are recomputed over all rows; a button is
    // skipped if no child has that name.
    const PictureButtonState pictures = PictureButtonsOverRows(store);
    if (auto* b = window_.findChild<QPushButton*>(QStringLiteral("SpeedButton5")))
        EnableIfAvailable(b, pictures.setEnabled);
    if (auto* b = window_.findChild<QPushButton*>(QStringLiteral("SpeedButton6")))
        EnableIfAvailable(b, pictures.removeEnabled);
}

void SelectionCommands::EditingListSelectMenuClick(int tag)
{
    window_.EndCellEditor();
    // Tag 100 selects the edited rows; any other tag selects the unedited ones.
    SelectEditedRows(window_.rowStore(), tag == 100);
    showSelection(true);
}

void SelectionCommands::N24Click(int tag, bool select)
{
    RowStore& store = window_.rowStore();
    // Returns when there was no right press on a row, or when the row is gone because the list got
    // shorter.
    if (clickedRow_ < 0 || clickedRow_ >= store.count())
        return;
    switch (tag) {
    case 0:
        // Setting the start only records it; the selection and the view stay as they are.
        window_.listPane().setRangeStart(clickedRow_);
        return;
    case 1:
        // When no range comes back, nothing is selected, but the selection is still shown again
        // below.
        if (const auto range = RangeToClicked(window_.listPane().rangeStart(), clickedRow_, store.count()))
            SetRangeSelected(store, *range, select);
        break;
    default:
        // Tag 2, and any tag other than 0 and 1, deselects only the clicked row.
        store.row(clickedRow_).selected = false;
        break;
    }
    showSelection(true);
}

bool SelectionCommands::eventFilter(QObject* watched, QEvent* e)
{
    TMyListView* list = window_.listView();
    if (watched != list->viewport())
        return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint pos = me->position().toPoint();
        // Presses on the "No" column are left to the list (dragging files out).
        const int noRight = list->columnViewportPosition(0) + list->columnWidth(0);
        // The press is not consumed, so the list still handles it (current row, focus) after the
        // drag state is set.
        if (me->button() == Qt::LeftButton && !window_.busy() && pos.x() >= noRight) {
            dragStart_ = list->rowAt(pos.y());
            dragging_ = true;
            pointer_ = pos;
            // The first tick uses the interval for distance 0 inside the window.
            timer2_.start(AutoScrollInterval(0, false));
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (!dragging_)
            break;
        // If the release was missed, for example outside the window, a move without the left
        // button ends the drag.
        if (!(me->buttons() & Qt::LeftButton)) {
            dragging_ = false;
            timer2_.stop();
            break;
        }
        pointer_ = me->position().toPoint();
        const int row = list->rowAt(pointer_.y());
        // Only rows inside the viewport are taken here; beyond its edges, Timer2Timer scrolls and
        // extends the selection.
        if (row >= 0 && pointer_.y() >= 0 && pointer_.y() < list->viewport()->height())
            dragTo(row);
        return true; // the list's own drag selection would undo the margin rule
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            dragging_ = false;
            timer2_.stop();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

void SelectionCommands::dragTo(int row)
{
    RowStore& store = window_.rowStore();
    // dragStart_ is -1 when the press was below the last row, and such a drag selects nothing.
    if (dragStart_ < 0 || row < 0)
        return;
    // The view is refreshed only when the selection changed, and the editors keep their contents.
    if (ApplyDragSelection(store, DragRange(dragStart_, row, store.count())))
        showSelection(false);
}

void SelectionCommands::Timer2Timer()
{
    if (!dragging_)
        return;
    TMyListView* list = window_.listView();
    QWidget* viewport = list->viewport();
    const int height = viewport->height();
    int distance = 0;
    // Above the top edge: scroll up one step and extend to the top visible row; distance is how
    // many pixels the pointer is past the edge.
    if (pointer_.y() < 0) {
        distance = -pointer_.y();
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        dragTo(list->rowAt(0));
    } else if (pointer_.y() >= height) {
        distance = pointer_.y() - height + 1;
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        const int bottom = list->rowAt(height - 1);
        // rowAt gives -1 when the rows end above the viewport's bottom, and the last row is used
        // then.
        dragTo(bottom >= 0 ? bottom : window_.rowStore().count() - 1);
    }
    // Whether the pointer is also outside the window itself, in window coordinates, is passed on
    // to the interval.
    const int inWindow = viewport->mapTo(&window_, pointer_).y();
    // Restarted on every tick, even with the pointer inside, while the drag lasts.
    timer2_.start(AutoScrollInterval(distance, inWindow < 0 || inWindow >= window_.height()));
}

} // namespace quillory

// The fetch coordinator: the main-thread side of the background workers (the tag
// fetcher, the list loader and the UI-state updater) and "最新の情報に更新".
#include "app/ui/FetchCoordinator.h"

#include "app/CloseQuery.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/GuiPrompt.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListPane.h"
#include "app/ui/ListView.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/StatusBar.h"
#include "media/wma/WmaErrorGate.h"
#include "tags/Loader.h"

#include <QAbstractButton>
#include <QAction>
#include <QProgressBar>

namespace quillory {

// The BackgroundWork is built with this coordinator as its host, so its workers call back through
// the WorkerHost methods below. store_ is the window's own row store, not a copy.
FetchCoordinator::FetchCoordinator(TDU3ZiruVozivDlg& window)
    : window_(window), store_(window.rowStore()), work_(std::make_unique<BackgroundWork>(*this))
{
}

FetchCoordinator::~FetchCoordinator()
{
    // Shutdown runs in the destructor body, while window_, store_ and work_ are all still alive.
    work_->Shutdown();
}

void FetchCoordinator::RegisterCommands(CommandRouter& router)
{
    router.add(Cmd::Refresh, [this] { RefreshMenuClick(); }, [this] {
        // Refresh is offered only when no long operation runs, the tag fetcher is idle and the
        // main progress bar stands at 0.
        return !window_.operations().running() && !work_->fetchBusy() && window_.progressBar1()->value() == 0;
    });
}

void FetchCoordinator::startFetch(bool asked)
{
    // A fetch nobody asked for, or one requested while the window closes, starts nothing.
    if (!asked || window_.closing())
        return;
    // Refresh stays disabled until FinishTagFetch turns it on again.
    window_.action(Cmd::Refresh)->setEnabled(false);
    window_.progressBar2()->setValue(0);
    window_.progressBar2()->setVisible(true);
    work_->StartTagFetch(true);
}

void FetchCoordinator::RefreshMenuClick()
{
    window_.EndCellEditor();
    // Re-reading every row drops the edits not written yet: ask as closing does.
    if (const int edited = CountEditedRows(store_); edited > 0) {
        Question q = DiscardEditsQuestion(kApplicationTitle, edited);
        if (window_.prompt().Ask(q) != Answer::Yes)
            return;
    }
    window_.wmaGate().ClearSkipOpenErrors();
    // More than 1000 rows shows a busy state instead of suspending the UI. For example, 1001 rows
    // gives ShowBusy and leaves progressBar1 untouched at the end, while 1000 rows gives SuspendUi
    // and resets the bar to 0.
    const bool large = store_.count() > 1000;
    {
        LongOperation refresh(window_.operations(), *work_,
                              large ? LongOperation::ShowBusy : LongOperation::SuspendUi);
        window_.statusPanels()->setEnabled(false);
        int removed = window_.loader().RevertRows(store_, true, true, false, true, &window_.guiPrompt());
        // RevertRows returns how many rows it removed. If any went, the model is reset and the
        // view's selection is taken again from the store. Otherwise the row count is unchanged and
        // a repaint is enough.
        if (removed > 0) {
            window_.listModel()->rowsReset();
            window_.syncViewSelectionFromStore();
        } else {
            window_.listView()->viewport()->update();
        }
        window_.statusPanels()->setEnabled(true);
        window_.cancelSwitch()->setChecked(false);
        if (!large)
            window_.progressBar1()->setValue(0);
    }
    // The boxes, the marks and the write buttons follow the rows read again.
    window_.ShowSelectedRowInEditors();
    window_.RecountAndShowButtons();
    window_.listPane().showRowCount();
}

int FetchCoordinator::FetchRowCount()
{
    return window_.listModel()->rowCount();
}

int FetchCoordinator::FetchNextRow(int from, int count)
{
    // The scan is bounded by both count and the store's size, and a negative from counts as 0.
    // Each call reads at most one row: the first unread row at or after from, whose index is
    // returned. For example, with from 5 and count 10, if rows 5 to 9 are all read already, the
    // call returns 10.
    const int n = std::min(count, store_.count());
    for (int i = std::max(from, 0); i < n; ++i) {
        ListRow& r = store_.row(i);
        if (r.isRead())
            continue;
        window_.loader().LoadRow(store_, i, r.path(), true, true, false);
        window_.listView()->refreshRow(i);
        return i;
    }
    return count;
}

void FetchCoordinator::ReportFetchProgress(int index)
{
    window_.statusPanels()->setPanel0(QString::number(index));
    // The value is clamped to the bar's maximum, so an index past it shows a full bar.
    window_.progressBar2()->setValue(std::min(index, window_.progressBar2()->maximum()));
}

void FetchCoordinator::FinishTagFetch()
{
    // While closing, nothing is restored and Refresh stays disabled.
    if (window_.closing())
        return;
    window_.action(Cmd::Refresh)->setEnabled(true);
    window_.progressBar2()->setVisible(false);
    // A sort made during the fetch asked for renumbering; the flag is cleared first, so the
    // renumbering happens once.
    if (renumberAfterFetch_) {
        renumberAfterFetch_ = false;
        store_.RenumberRows(false);
        window_.syncViewSelectionFromStore();
    }
    window_.listView()->viewport()->update();
    window_.listPane().showRowCount();
    Q_EMIT window_.fetchFinished();
}

void FetchCoordinator::LoadVisibleRow(int index)
{
    // Indexes outside the store and rows already read are ignored.
    if (index < 0 || index >= store_.count())
        return;
    ListRow& r = store_.row(index);
    if (r.isRead())
        return;
    // The caption becomes the 1-based position, so index 0 gets "1", before the row is read.
    r.caption = QString::number(index + 1);
    window_.loader().LoadRow(store_, index, r.path(), true, true, false);
    window_.listView()->refreshRow(index);
}

void FetchCoordinator::RepaintList()
{
    window_.listView()->viewport()->update();
}

void FetchCoordinator::UpdateUiState()
{
    window_.UpdateUiState();
}


} // namespace quillory

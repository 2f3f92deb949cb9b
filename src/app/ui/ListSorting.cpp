/*
 * Orders and searches the list. Header clicks sort by a column, menu commands sort the whole list
 * by a key or reorder only the selected rows, and find and find next select the next matching row.
 * The header's sort mark state and the find state (spec and resume row) live here. A press on a
 * row sets the row where find next goes on. Sorts and finds are refused while an operation runs,
 * and any open edit ends first. Each sort that reorders rows ends in showReordered, which repaints
 * every row, pushes the store's selection into the view and refreshes the editors.
 */
#include "app/ui/ListSorting.h"

#include "app/EditorState.h"
#include "app/ui/CellEditor.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/FetchCoordinator.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListPane.h"
#include "app/ui/ListView.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WindowDialogs.h"
#include "app/ui/WriteRun.h"
#include "gather/Workers.h"
#include "model/UserPrompt.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace quillory {

// Clicks on the header go to ListView1ColumnClick. The header mark starts from sortState_.
ListSorting::ListSorting(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window)
{
    QHeaderView* header = window_.listView()->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    showSortMark();
    connect(header, &QHeaderView::sectionClicked, this, &ListSorting::ListView1ColumnClick);
    // A press on a row is where "次を検索(&F)" goes on from.
    window_.listView()->viewport()->installEventFilter(this);
}

// Whole-list sorts need an idle window and at least one row; the search sort also needs a find
// text. Sorts of the selection need more than one selected row. Find next needs an earlier find
// text. The View menu's aboutToShow runs Show1Click.
void ListSorting::RegisterCommands(CommandRouter& router)
{
    auto idle = [this] { return !window_.operations().running(); };
    auto wholeList = [this, idle] { return idle() && window_.rowStore().count() > 0; };
    const std::pair<Cmd, ListSortKey> kWhole[] = {
        {Cmd::SortByEdited, ListSortKey::Edited},   {Cmd::SortByKind, ListSortKey::FileType},
        {Cmd::SortByFolder, ListSortKey::Directory}, {Cmd::SortBySearch, ListSortKey::Search},
        {Cmd::SortByFullPath, ListSortKey::FullPath},
    };
    for (const auto& [id, key] : kWhole) {
        if (id == Cmd::SortBySearch)
            router.add(id, [this, key] { N46Click(key); },
                       [this, wholeList] { return wholeList() && !findState_.spec.text.isEmpty(); });
        else
            router.add(id, [this, key] { N46Click(key); }, wholeList);
    }
    const Cmd kSelected[] = {Cmd::SortTitle, Cmd::SortArtist,   Cmd::SortAlbum,     Cmd::SortTrack,
                             Cmd::SortYear,  Cmd::SortFileName, Cmd::SortFolderName};
    for (Cmd id : kSelected) {
        const auto key = SelectedSortKey(CommandInfoOf(id).tag);
        router.add(id, [this, key] { N65Click(key); },
                   [this, idle] { return idle() && window_.rowStore().selectedCount() > 1; });
    }
    router.add(Cmd::Find, [this] { Find2Click(false); }, idle);
    router.add(Cmd::FindNext, [this] { Find2Click(true); },
               [this, idle] { return idle() && !findState_.spec.text.isEmpty(); });
    if (QMenu* view = window_.action(Cmd::ViewMenu)->menu())
        connect(view, &QMenu::aboutToShow, this, &ListSorting::Show1Click);
}

// The sort entries share one visibility. The selection-sort and search-sort entries get their own
// enabled state.
void ListSorting::Show1Click()
{
    const RowStore& store = window_.rowStore();
    const ViewMenuState s = ViewMenuStateFor(store.count(), store.selectedCount(), findState_.spec.text);
    for (Cmd id : {Cmd::SortByEdited, Cmd::SortByKind, Cmd::SortByFolder, Cmd::SortBySearch, Cmd::SortByFullPath,
                   Cmd::SortSelectedMenu})
        window_.action(id)->setVisible(s.sortsVisible);
    EnableActionIfAvailable(window_.action(Cmd::SortSelectedMenu), s.selectedSortEnabled);
    EnableActionIfAvailable(window_.action(Cmd::SortBySearch), s.searchSortEnabled);
}

void ListSorting::showSortMark()
{
    // A header without the mark: an index no section has.
    QHeaderView* header = window_.listView()->horizontalHeader();
    header->setSortIndicator(sortState_.markColumn,
                             sortState_.markAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// All rows are repainted because a sort may move any of them. The view's selection is rebuilt from
// the rows' flags, which moved with the rows.
void ListSorting::showReordered()
{
    ListModel* model = window_.listModel();
    model->rowsChanged(0, window_.rowStore().count() - 1);
    window_.syncViewSelectionFromStore();
    window_.ShowSelectedRowInEditors();
}

// While fetching or during an operation, the mark is put back and nothing sorts. Otherwise the
// mark is shown even when no sort happened. The current column moves only when the outcome names
// one.
void ListSorting::ListView1ColumnClick(int column)
{
    // The header turned its own mark on the click; the mark is this part's to set.
    if (window_.background().fetchBusy() || window_.operations().running()) {
        showSortMark();
        return;
    }
    window_.EndCellEditor();
    const ColumnSortOutcome out = SortByColumnClick(window_.rowStore(), sortState_, column);
    showSortMark();
    if (!out.sorted)
        return;
    if (out.currentColumn >= 0)
        window_.setCurrentColumn(out.currentColumn);
    showReordered();
}

// The LongOperation pauses any fetch for the length of the block. The wait cursor is restored
// inside the block, before the rows are shown again.
void ListSorting::N46Click(ListSortKey key)
{
    RowStore& store = window_.rowStore();
    if (store.empty() || window_.operations().running())
        return;
    window_.EndCellEditor();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        LongOperation op(window_.operations(), window_.background(), LongOperation::PauseFetch);
        // The fetcher renumbers when it ends, and looks again from the top for rows
        // the sort moved behind it.
        SortWholeList(store, key, findState_.spec, !op.wasFetching());
        if (op.wasFetching()) {
            window_.fetch().renumberWhenFetchEnds();
            window_.background().RewindFetcher();
        }
        QApplication::restoreOverrideCursor();
    }
    showReordered();
}

// The progress counts the selected rows. The callback returns false on cancel, which ends the
// sort. Pumping events after each row lets the cancel switch be seen. The list is disabled while
// rows are read and reordered.
void ListSorting::N65Click(SelectedSortKey key)
{
    RowStore& store = window_.rowStore();
    if (store.selectedCount() < 2 || window_.operations().running())
        return;
    window_.EndCellEditor();
    // Restarted afterwards only when it was reading rows (an idle fetcher has nothing left).
    const bool wasFetching = window_.background().fetchBusy();
    window_.background().StopTagFetch();
    {
        LongOperation op(window_.operations(), window_.background(), LongOperation::ShowBusy);
        WriteRunPrompt progress(window_.prompt(), window_.progressBar1(), window_.cancelSwitch());
        progress.Progress(store.selectedCount());
        window_.listView()->setEnabled(false);
        SortSelectedRows(store, key, [&](int index) {
            if (progress.Cancelled())
                return false;
            // A row not read yet is read first: its tags are the keys.
            window_.fetch().LoadVisibleRow(index);
            progress.Step(1);
            progress.PumpEvents();
            return true;
        });
        window_.listView()->setEnabled(true);
    }
    showReordered();
    if (wasFetching)
        window_.fetch().startFetch(true);
}

// Find next goes on from the resume row. A new find shows the dialog, which offers the text of the
// first selected row's current column, and starts from row 0; cancelling the dialog ends the find.
// On a miss, only the end message is shown.
void ListSorting::Find2Click(bool next)
{
    if (window_.operations().running())
        return;
    RowStore& store = window_.rowStore();
    int start = findState_.resume;
    if (!next) {
        std::optional<QString> item;
        const int field = window_.editorState().currentColumn;
        const int row = window_.listPane().firstSelectedRow();
        if (field >= 0 && row >= 0)
            item = GetRowField(store.row(row), 0, field);
        const std::optional<SearchSpec> spec = window_.dialogs().chooseSearch(&window_, findState_.spec, item);
        if (!spec)
            return;
        findState_.spec = *spec;
        start = 0;
    }
    window_.EndCellEditor();
    const FindStep step = FindAndSelect(store, findState_, start);
    if (!step.hit.found()) {
        window_.prompt().ShowMessage(kApplicationTitle, step.endMessage, PromptIcon::None);
        return;
    }
    // The current column is cleared before the found field is set, because setCurrentColumn
    // removes the find's highlight. The current index moves without changing the selection just
    // made.
    window_.setCurrentColumn(-1);
    window_.listView()->setFoundField(step.hit.field);
    window_.selectRows({step.hit.row});
    TMyListView* list = window_.listView();
    const QModelIndex at = list->model()->index(step.hit.row, 0);
    list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    list->scrollTo(at);
}

bool ListSorting::eventFilter(QObject* watched, QEvent* e)
{
    // A press below the last row gives -1 and leaves the resume row unchanged.
    if (e->type() == QEvent::MouseButtonPress) {
        const int row = window_.listView()->rowAt(static_cast<QMouseEvent*>(e)->position().toPoint().y());
        if (row >= 0)
            findState_.resume = row;
    }
    return QObject::eventFilter(watched, e);
}

} // namespace quillory

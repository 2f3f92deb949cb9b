#pragma once
// The window's sorting and find: the column-header sort with its mark, the whole-list
// sorts of "表示(&V)", the sort of the selected rows, and "検索" / "次を検索(&F)" with
// the find dialog. The rules are the core's (app/ListSort.h); this part runs them on
// the window's store and shows the result.
#include "app/ListSort.h"

#include <QObject>

namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;

class ListSorting : public QObject {
    Q_OBJECT
public:
    explicit ListSorting(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    // A click on a list column's header (refused while the fetcher runs).
    void ListView1ColumnClick(int column);
    // The whole-list sorts of "表示(&V)".
    void N46Click(ListSortKey key);
    // "選択したリストの整列".
    void N65Click(SelectedSortKey key);
    // "検索" (next = false: the dialog, then from the top) and "次を検索(&F)".
    void Find2Click(bool next);

    const ColumnSortState& sortState() const { return sortState_; }
    const FindState& findState() const { return findState_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Show1Click();
    void showSortMark();
    // The rows were reordered: the list shows them again with their selection.
    void showReordered();

    TDU3ZiruVozivDlg& window_;
    ColumnSortState sortState_;
    FindState findState_;
};

} // namespace quillory

#pragma once
// The list pane of the main window: the list view, its model, the in-place editor's
// widget, the current column and the selection (kept in the rows of the store), the
// columns' layout and the list's own commands.
#include "app/ListActions.h"
#include "model/ListColumns.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <vector>

class QPoint;
class QWidget;

namespace quillory {

class CellEditor;
class CommandRouter;
class ListModel;
class RowStore;
class TDU3ZiruVozivDlg;
class TMyListView;
struct Settings;

class ListPane : public QObject {
    Q_OBJECT
public:
    ListPane(TDU3ZiruVozivDlg& window, QWidget* parent);
    // The in-place editor over the list (after the tag panels, for the focus order).
    void addCellEditor();
    void RegisterCommands(CommandRouter& router);

    TMyListView* view() const { return list_; }
    ListModel* model() const { return model_; }
    CellEditor* cellEditor() const { return cellEditor_; }
    const ColumnLayout& columnLayout() const { return columns_; }

    // Selection of the view, kept in the rows of the store.
    void selectRows(const std::vector<int>& rows);
    void syncViewSelectionFromStore();
    int firstSelectedRow() const;
    QString selectedPath() const;
    // The current column, in the editing state and in the list's painting.
    void setCurrentColumn(int field);
    void EndCellEditor();

    // The status bar's row count and path.
    void showRowCount();
    void setStatusPath(int row);

    // Columns.
    void SetVisibleColumns();
    void fitColumns();
    void applyListAppearance();
    // After the ID3v1/ID3v2 view switched: the current column, the columns and the colours.
    void viewSwitched();
    void buildImages();

    // Commands.
    void Delete1Click();
    void MoveSelectedRowsOnce(int direction);
    void ToolButton15MouseDown(int tag);
    void ToolButton15MouseUp();
    void stopMoveTimer() { timer4_.stop(); }
    void N5Click();
    void N49Click();
    // Hands the path to the desktop, or says why it cannot.
    void openOnDesktop(const QString& path, bool folder);
    void N9Click(int tag);
    void PopupMenu1Popup();
    // Start of the pop-up's range selection (a store index).
    int rangeStart() const { return rangeStart_; }
    void setRangeStart(int index) { rangeStart_ = index; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onSelectionChanged();
    void applyColumnGeometry();
    std::vector<int> columnWidths() const;
    void moveTimerTick();
    bool clockReceiverRunning(int tag) const;
    void listMousePressed(const QPoint& pos);
    bool listKeyPressed(int key, Qt::KeyboardModifiers modifiers);

    TDU3ZiruVozivDlg& window_;
    RowStore& store_;
    Settings& settings_;
    TMyListView* list_ = nullptr;
    ListModel* model_ = nullptr;
    CellEditor* cellEditor_ = nullptr;
    ColumnLayout columns_;
    MoveRepeat moveRepeat_;
    int moveDirection_ = 0;
    QTimer timer4_;
    bool fitting_ = false;
    bool syncingSelection_ = false;
    int rangeStart_ = 0;
    QColor plainBase_; // the list's background in the ID3v2 view
};

} // namespace quillory

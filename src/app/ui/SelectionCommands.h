#pragma once
// The list's selection commands: select all and invert (menu, tool buttons, Ctrl+A),
// the edited and unedited rows, the pop-up's range entries on the row under the right
// press, and dragging with the left button, which scrolls the list (Timer2) while the
// pointer is held beyond its top or bottom edge. The rules are the core's
// (app/Selection.h); this part applies them to the window's store and shows them.
#include <QObject>
#include <QPoint>
#include <QTimer>

namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;

class SelectionCommands : public QObject {
    Q_OBJECT
public:
    explicit SelectionCommands(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    // "全て選択(&S)" (100) and "選択の切り替え(&I)" (101).
    void AllSelectMenuClick(int tag);
    // "編集したリストの選択" (100) and "未編集リストの選択" (101).
    void EditingListSelectMenuClick(int tag);
    // The range entries: 0 the range start, 1 select (or deselect) to here, 2 deselect.
    void N24Click(int tag, bool select = true);

    int clickedRow() const { return clickedRow_; }
    bool dragging() const { return dragging_; }
    const QTimer& timer2() const { return timer2_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showSelection(bool showFirstRow);
    void dragTo(int row);
    void Timer2Timer();

    TDU3ZiruVozivDlg& window_;
    int clickedRow_ = -1; // under the last right press
    int dragStart_ = -1;  // under the last left press
    bool dragging_ = false;
    QPoint pointer_;      // the pointer in the list's viewport while dragging
    QTimer timer2_;
};

} // namespace quillory

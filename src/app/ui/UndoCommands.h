#pragma once
// "元に戻す" (the list pop-up, the tool button and its drop-down: one field of the
// selected rows back from their files) and "戻す" (the tag box's button and its twin
// in the compact layout: the selected rows read again). The undo itself is the core's
// (app/Undo.h); this part runs it with the window's progress bar and "中止".
#include <QObject>

namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;

class UndoCommands : public QObject {
    Q_OBJECT
public:
    explicit UndoCommands(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    // tag 0: the current column; otherwise the field number (7, 21, 22).
    void Undo1Click(int tag);
    // "戻す": the shown tag side of the selected rows read again.
    void SpeedButton11Click();

    // The tool button's state: a row is selected and the shown tag has changes pending.
    bool undoPossible() const;

private:
    TDU3ZiruVozivDlg& window_;
};

} // namespace quillory

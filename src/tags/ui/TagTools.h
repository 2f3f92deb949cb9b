#pragma once
// The main window's tag deletion and conversion: the two "削除" buttons with their
// confirmation, and "タグの変換" with its dialog, each run over the selected rows with
// the bar and "中止".
#include <QObject>

namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;

class TagTools : public QObject {
    Q_OBJECT
public:
    explicit TagTools(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    void ID3TagV2DelSpBtnClick();
    void TagChg1Click();

private:
    TDU3ZiruVozivDlg& window_;
};

} // namespace quillory

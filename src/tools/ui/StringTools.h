#pragma once
// The main window's "文字列の変換(&M)" and "ファイル名の変更(&Q)": the batch gathered
// from the selection under "情報の取得", then the string dialog over it. The dialog is made at the
// first run and kept, so that its choices last for the program's run.
#include <QObject>
#include <QPointer>
#include <vector>

namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;
class TStringMoveDlg;

class StringTools : public QObject {
    Q_OBJECT
public:
    explicit StringTools(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    void N16Click();
    // "ファイル名の変更(&Q)": the same dialog on its renaming page.
    void FileRenameClick();
    // The dialog once it has been made (tests, screenshots).
    TStringMoveDlg* dialog() const;

private:
    // The selection's rows under the progress window; gather picks them.
    template <class Gather> std::vector<int> gatherBatch(Gather gather);
    TStringMoveDlg& ensureDialog();

    TDU3ZiruVozivDlg& window_;
    QPointer<TStringMoveDlg> dialog_;
};

} // namespace quillory

#pragma once
// "タグが未設定のファイルだけを追加(&T)": a folder, the fields and types in
// TGetNotTagSetDlg, then the ordinary gathering of that folder with the untagged
// filter on. The choice is offered again until the program ends.
#include "gather/Untagged.h"

#include <QObject>

namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;

class UntaggedSearch : public QObject {
    Q_OBJECT
public:
    explicit UntaggedSearch(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    void AddUntaggedClick();
    const UntaggedChoice& choice() const { return choice_; }

private:
    TDU3ZiruVozivDlg& window_;
    UntaggedChoice choice_; // kept for the run of the program, never saved
};

} // namespace quillory

#pragma once
// The version box's command on the main window ("バージョン情報(&A)").
namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;

void RegisterAboutCommands(TDU3ZiruVozivDlg& window, CommandRouter& router);

} // namespace quillory

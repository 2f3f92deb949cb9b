#pragma once
// "ジャンルの変換(&H)" of the list pop-up: the selected rows' genres into Japanese or
// English, in memory, as edits the user then writes (app/GenreLists computes).
namespace quillory {

class CommandRouter;
class TDU3ZiruVozivDlg;
enum class GenreLanguage;

void RegisterGenreConvertCommands(TDU3ZiruVozivDlg& window, CommandRouter& router);
void ConvertGenreLanguage(TDU3ZiruVozivDlg& window, GenreLanguage target);

} // namespace quillory

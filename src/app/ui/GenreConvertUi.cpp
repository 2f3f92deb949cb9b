/*
 * Wires the two genre-conversion commands and runs one. A conversion ends the cell editor, then,
 * under a LongOperation that pauses the fetcher and shows busy, disables the list while
 * ConvertSelectedGenres works on the edit context. It is given progress on the main bar with the
 * cancel switch, and a callback that reads a row through the fetch coordinator. After the scope
 * closes, the button counts, the editors and the list are refreshed.
 */
#include "app/ui/GenreConvertUi.h"

#include "app/FieldEditing.h"
#include "app/GenreLists.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/FetchCoordinator.h"
#include "app/ui/ListView.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TagEditing.h"
#include "app/ui/WriteRun.h"

namespace quillory {

void ConvertGenreLanguage(TDU3ZiruVozivDlg& window, GenreLanguage target)
{
    RowStore& store = window.rowStore();
    // The conversion does nothing while busy or with no row selected, the same test that enables
    // both commands.
    if (window.busy() || store.selectedCount() == 0)
        return;
    window.EndCellEditor();
    {
        LongOperation run(window.operations(), window.background(),
                          LongOperation::PauseFetch | LongOperation::ShowBusy);
        window.listView()->setEnabled(false);
        WriteRunPrompt progress(window.prompt(), window.progressBar1(), window.cancelSwitch());
        EditContext ctx = window.editing().editContext();
        // For each row the conversion reports, the callback reads it through LoadVisibleRow, which
        // skips rows already read.
        ConvertSelectedGenres(ctx, target, [&window](int row) { window.fetch().LoadVisibleRow(row); }, &progress);
        window.listView()->setEnabled(true);
    }
    window.RecountAndShowButtons();
    window.ShowSelectedRowInEditors();
    window.listView()->viewport()->update();
}

void RegisterGenreConvertCommands(TDU3ZiruVozivDlg& window, CommandRouter& router)
{
    const auto selection = [&window] { return !window.busy() && window.rowStore().selectedCount() > 0; };
    router.add(Cmd::GenreToJapanese, [&window] { ConvertGenreLanguage(window, GenreLanguage::Japanese); }, selection);
    router.add(Cmd::GenreToEnglish, [&window] { ConvertGenreLanguage(window, GenreLanguage::English); }, selection);
}

} // namespace quillory

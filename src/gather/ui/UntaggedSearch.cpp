/*
 * Runs the add-untagged command. It asks for a folder, then the fields and types in
 * TGetNotTagSetDlg, and then gathers that folder through the ordinary adder with an untagged
 * filter built from choice_.
 */
#include "gather/ui/UntaggedSearch.h"

#include "app/ui/CommandRouter.h"
#include "app/ui/FileAdder.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WindowDialogs.h"
#include "gather/AddSources.h"
#include "gather/ui/GetNotTagSetDlg.h"

#include <QPalette>

namespace quillory {

UntaggedSearch::UntaggedSearch(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window) {}

void UntaggedSearch::RegisterCommands(CommandRouter& router)
{
    // The enable test matches the first guard in AddUntaggedClick.
    router.add(Cmd::AddUntagged, [this] { AddUntaggedClick(); },
               [this] { return !window_.operations().running(); });
}

void UntaggedSearch::AddUntaggedClick()
{
    // Also returns while a worker call is running on the main thread.
    if (window_.operations().running() || window_.background().inWorkerCall())
        return;
    FileAdder& adder = window_.adder();
    // Always the folder chooser itself, whatever the folder-dialog option says.
    const QString folder = window_.dialogs().chooseFolder(
        &window_, kUntaggedFolderTitle, FolderDialogStartFolder(adder.lastSearchFolder(), window_.folders().sharedData));
    // An empty result means the folder chooser was cancelled.
    if (folder.isEmpty())
        return;
    // The folder is remembered even if the field dialog below is then cancelled.
    adder.setLastSearchFolder(folder);
    UntaggedDialogState state(choice_, window_.rowStore().side());
    const QColor panel = window_.bottomPanel()->palette().color(QPalette::Window);
    // Cancelling the dialog, or a false confirm(), ends here without gathering anything.
    if (!window_.dialogs().chooseUntaggedFields(&window_, state, panel) || !state.confirm())
        return;
    adder.AddFolder(folder, UntaggedFilter(choice_, window_.rowStore().side(),
                                           FileUntaggedReader(window_.tagOptions(), window_.genres())));
}

} // namespace quillory

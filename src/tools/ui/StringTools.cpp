/*
 * Runs the main window's two string commands, the conversion and the file renaming, over the same
 * dialog. Each command refuses to start while an operation runs or nothing is selected, and closes
 * the cell editor. It pauses the list's fetching for the whole showing and gathers the batch under
 * a cancellable progress window. It then fills a host with callbacks back into the window and
 * shows the dialog modally. Afterwards it refreshes the editors and repaints the list.
 */
#include "tools/ui/StringTools.h"

#include "app/ui/CommandRouter.h"
#include "app/ui/FetchCoordinator.h"
#include "app/ui/ListView.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MsgCancelDlg.h"
#include "app/ui/TagEditing.h"
#include "app/ui/WindowDialogs.h"
#include "app/Playback.h"
#include "tools/Rename.h"
#include "tools/ui/StringMoveDlg.h"

namespace quillory {

// The window is the QObject parent, so this object goes when the window does.
StringTools::StringTools(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window) {}

TStringMoveDlg* StringTools::dialog() const
{
    return dialog_;
}

void StringTools::RegisterCommands(CommandRouter& router)
{
    // These enable conditions are the same guards the click handlers check again, so a command
    // reached by another route still does nothing while an operation runs or the selection is
    // empty.
    router.add(Cmd::StringConvert, [this] { N16Click(); },
               [this] { return !window_.operations().running() && window_.rowStore().selectedCount() > 0; });
    router.add(Cmd::FileRename, [this] { FileRenameClick(); },
               [this] { return !window_.operations().running() && window_.rowStore().selectedCount() > 0; });
}

// The gather function gets the store, a loader that fetches one visible row by store index, and a
// prompt bound to the progress window's cancel flag; its result is the batch.
template <class Gather> std::vector<int> StringTools::gatherBatch(Gather gather)
{
    std::vector<int> batch;
    {
        // Cleared here; the progress window sets it through the pointer it is given, and the
        // prompt reads the same flag.
        bool cancelled = false;
        TMsgCancelDlg progress(&window_, &cancelled);
        progress.setWindowTitle(kGatherTitle);
        progress.setMessage(kGatherText);
        MsgCancelPrompt prompt(progress, cancelled);
        progress.setWork([&] {
            batch = gather(window_.rowStore(), [this](int i) { window_.fetch().LoadVisibleRow(i); }, prompt);
        });
        // The SuspendUi operation lasts only for the progress window's exec, and the block ends it
        // before the view's selection is read back from the store.
        LongOperation modal(window_.operations(), window_.background(), LongOperation::SuspendUi);
        progress.exec();
    }
    window_.syncViewSelectionFromStore();
    window_.listView()->viewport()->update();
    return batch;
}

TStringMoveDlg& StringTools::ensureDialog()
{
    // dialog_ is a QPointer, so a dialog destroyed with its owner reads as null here and a fresh
    // one is made.
    if (!dialog_)
        dialog_ = new TStringMoveDlg(&window_);
    return *dialog_;
}

void StringTools::FileRenameClick()
{
    RowStore& store = window_.rowStore();
    if (window_.operations().running() || store.selectedCount() == 0)
        return;
    window_.EndCellEditor();
    // The list's background work (the tag reader with it) waits while the dialog is
    // open, and so while the batch renames.
    LongOperation open(window_.operations(), window_.background(), LongOperation::PauseFetch);
    std::vector<int> batch = gatherBatch(GatherRenameBatch);
    // An empty batch returns before any dialog is shown; the PauseFetch operation still ends here,
    // with its scope.
    if (batch.empty())
        return;
    TStringMoveDlg& dlg = ensureDialog();
    RenameHost host;
    host.store = &store;
    host.settings = &window_.settings();
    host.prompt = &window_.prompt();
    host.textColour = window_.listView()->palette().text().color();
    host.gridLines = window_.settings().listLine;
    host.rowsRenamed = [this] { window_.listView()->viewport()->update(); };
    host.selectionChanged = [this] {
        window_.syncViewSelectionFromStore();
        window_.listView()->viewport()->update();
    };
    // The suspend callback's result is the wasPlaying flag that the resume callback gets back,
    // together with the file's new path.
    host.suspendPlaybackFor = [this](const QString& path) { return window_.playback().SuspendPlaybackFor(path); };
    host.resumePlayback = [this](bool wasPlaying, const QString& newPath) {
        window_.playback().ResumePlayback(wasPlaying, newPath);
    };
    dlg.startRename(host, std::move(batch), window_.folders().program);
    window_.dialogs().runDialog(dlg);
    // finish drops the dialog's working list only after runDialog returns, so the kept dialog
    // holds no rows between showings.
    dlg.finish();
    window_.editing().ShowSelectedRowInEditors();
    window_.listView()->viewport()->update();
}

void StringTools::N16Click()
{
    RowStore& store = window_.rowStore();
    if (window_.operations().running() || store.selectedCount() == 0)
        return;
    window_.EndCellEditor();
    // The list's background work waits while the dialog is open.
    LongOperation open(window_.operations(), window_.background(), LongOperation::PauseFetch);
    std::vector<int> batch = gatherBatch(GatherTextBatch);
    if (batch.empty())
        return;

    // The returned reference is not kept; dialog_ is set from here on.
    ensureDialog();
    StringMoveHost host;
    host.store = &store;
    host.editContext = [this] {
        EditContext ctx(window_.rowStore(), window_.editorState(), window_.prompt());
        ctx.genres = &window_.genres();
        return ctx;
    };
    host.rowsEdited = [this] {
        window_.editing().RecountAndShowButtons();
        window_.listView()->viewport()->update();
    };
    host.selectionChanged = [this] {
        window_.syncViewSelectionFromStore();
        window_.listView()->viewport()->update();
    };
    host.capitalExceptions = &window_.settings().exclusionList;
    host.programFolder = window_.folders().program;
    host.prompt = &window_.prompt();
    // currentColumn chooses the dialog's field when its list offers that column; otherwise the
    // dialog falls back to "タイトル".
    dialog_->start(host, std::move(batch), window_.editorState().currentColumn);
    window_.dialogs().runDialog(*dialog_);
    dialog_->finish();
    window_.editing().ShowSelectedRowInEditors();
    // Called again after the showing, since OK may have written new texts into rows.
    window_.editing().RecountAndShowButtons();
    window_.listView()->viewport()->update();
}

} // namespace quillory

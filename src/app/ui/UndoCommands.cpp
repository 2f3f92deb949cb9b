// Undo of one field and the re-read of the selected rows.
#include "app/ui/UndoCommands.h"

#include "app/EditorState.h"
#include "app/Undo.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/GuiPrompt.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListPane.h"
#include "app/ui/ListView.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WriteRun.h"
#include "gather/Workers.h"
#include "tags/Loader.h"

#include <QPushButton>

namespace quillory {

UndoCommands::UndoCommands(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window)
{
    // "戻す" in the tag box and its twin in the control row of the compact layout.
    for (const char* name : {"SpeedButton11", "SpeedButton7"}) {
        // A layout may lack either button; a null result just skips it, and both buttons run the
        // same re-read.
        if (auto* b = window_.findChild<QPushButton*>(QString::fromLatin1(name))) {
            SetAvailable(b, true);
            connect(b, &QPushButton::clicked, this, &UndoCommands::SpeedButton11Click);
        }
    }
}

void UndoCommands::RegisterCommands(CommandRouter& router)
{
    // Every undo command is enabled only while no long operation is running.
    auto idle = [this] { return !window_.operations().running(); };
    // Each command passes its own tag from CommandInfoOf; tag 0 means the current column.
    for (Cmd id : {Cmd::UndoField, Cmd::UndoButton, Cmd::UndoComment, Cmd::UndoDiscSet, Cmd::UndoLyrics})
        router.add(id, [this, id] { Undo1Click(CommandInfoOf(id).tag); }, idle);
}

bool UndoCommands::undoPossible() const
{
    const PendingChanges& p = window_.editorState().pending;
    // Both a selection and pending changes on the shown side are needed: the V2 side checks p.v2,
    // any other side p.v1.
    return window_.rowStore().selectedCount() > 0 &&
           (window_.rowStore().side() == PrimarySide::V2 ? p.v2 : p.v1);
}

void UndoCommands::Undo1Click(int tag)
{
    RowStore& store = window_.rowStore();
    // Tag 0 takes the editor's current column; e.g. tag 7 undoes field 7 whatever column is
    // current.
    const int field = tag == 0 ? window_.editorState().currentColumn : tag;
    if (UndoFrameOf(field).empty() || store.selectedCount() == 0 || window_.operations().running())
        return;
    // The in-place editor is ended before the rows change under it.
    window_.EndCellEditor();
    TMyListView* list = window_.listView();
    const bool large = store.selectedCount() > kUndoLargeSelection;
    {
        // A large selection keeps the window alive (and "中止" reachable) by letting it
        // process events between the rows nobody sees; a small one only holds the
        // UI-state updater.
        LongOperation op(window_.operations(), window_.background(),
                         large ? LongOperation::ShowBusy : LongOperation::SuspendUi);
        if (large)
            list->setEnabled(false);
        WriteRunPrompt progress(window_.prompt(), window_.progressBar1(), window_.cancelSwitch());
        UndoRun run(store, window_.tagOptions(), &window_.genres());
        run.prompt = &progress;
        run.rowDone = [list](int index) { list->refreshRow(index); };
        // Example: with rows 10 to 30 visible, row 5 returns true and events are processed after
        // it; row 15 returns false.
        if (large)
            run.pumpAfter = [list](int index) {
                const auto [first, last] = list->visibleRange();
                return index < first || index > last;
            };
        UndoFieldOfSelection(run, field);
        // Re-enabled inside the block, before the LongOperation ends.
        if (large)
            list->setEnabled(true);
    }
    // After the operation's scope closes, the list is repainted and the editors and buttons are
    // refreshed from the undone rows.
    list->viewport()->update();
    window_.ShowSelectedRowInEditors();
    window_.RecountAndShowButtons();
}

void UndoCommands::SpeedButton11Click()
{
    RowStore& store = window_.rowStore();
    if (store.selectedCount() == 0 || window_.operations().running())
        return;
    window_.EndCellEditor();
    const bool large = store.selectedCount() > kUndoLargeSelection; // RevertRows pumps events from there on too
    {
        LongOperation op(window_.operations(), window_.background(),
                         large ? LongOperation::ShowBusy : LongOperation::SuspendUi);
        // The result is the number of rows removed; when it is above zero the model is reset and
        // the view's selection rebuilt from the store, because row indexes have shifted, otherwise
        // a repaint is enough.
        const int removed = window_.loader().RevertRows(store, false, true, false, false, &window_.guiPrompt());
        if (removed > 0) {
            window_.listModel()->rowsReset();
            window_.syncViewSelectionFromStore();
        } else {
            window_.listView()->viewport()->update();
        }
    }
    window_.ShowSelectedRowInEditors();
    window_.RecountAndShowButtons();
    // The shown count is refreshed because rows may have been removed.
    window_.listPane().showRowCount();
}

} // namespace quillory

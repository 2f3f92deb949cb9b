/*
 * Runs the main window's small batch edits from its command router. The handlers for selected rows
 * check that the window is idle and has a selection. They close any open cell editor and ask where
 * the edit needs an answer, then write through the window's row edit (ApplyFieldToRow or
 * ApplyFieldEdit). showEdits then refreshes the write buttons, the boxes and the list. Trimming
 * walks the selection by serial inside a LongOperation, with a progress bar and Cancel. Adding
 * artists touches only the artist list, and copying titles only the clipboard.
 */
#include "tools/ui/SmallEditsUi.h"

#include "app/EditorState.h"
#include "app/FieldEditing.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/FetchCoordinator.h"
#include "app/ui/ListView.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/TagEditing.h"
#include "app/ui/WindowDialogs.h"
#include "app/ui/WriteRun.h"
#include "model/ListColumns.h"
#include "tools/SmallEdits.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace quillory {

SmallEditsUi::SmallEditsUi(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window) {}

void SmallEditsUi::RegisterCommands(CommandRouter& router)
{
    // Shared enabling test for trimming, numbering and the artist list: the window is idle and at
    // least one row is selected.
    const auto selection = [this] { return !window_.busy() && window_.rowStore().selectedCount() > 0; };
    router.add(Cmd::TrimSpaces, [this] { TrimSpacesClick(); }, selection);
    router.add(Cmd::TrackNumbers, [this] { TrackNumbersClick(); }, selection);
    router.add(Cmd::AddToArtistList, [this] { AddToArtistListClick(); }, selection);
    // Mirrors the guard at the top of MakeEqualClick: a clicked row plus a current column other
    // than the picture one.
    router.add(Cmd::MakeEqual, [this] { MakeEqualClick(); }, [this] {
        const int field = window_.editorState().currentColumn;
        return !window_.busy() && clickedRow() >= 0 && field >= 0 && field != ColPicture;
    });
    // Registered without an enabling test, unlike the other four commands.
    router.add(Cmd::TitleCopy, [this] { TitleCopyClick(); });
}

int SmallEditsUi::clickedRow() const
{
    // A click in the list makes its row the view's current one.
    const int r = window_.listView()->currentIndex().row();
    // No current index (row -1) and any row beyond the store's count both come back as -1.
    return r >= 0 && r < window_.rowStore().count() ? r : -1;
}

void SmallEditsUi::showEdits()
{
    window_.RecountAndShowButtons();
    window_.ShowSelectedRowInEditors();
    window_.listView()->viewport()->update();
}

void SmallEditsUi::TrimSpacesClick()
{
    RowStore& store = window_.rowStore();
    if (window_.busy() || store.selectedCount() == 0)
        return;
    window_.EndCellEditor();
    // V2 rows are trimmed on their V2 fields; any other primary side trims the V1 fields.
    const TagSide side = store.side() == PrimarySide::V2 ? TagSide::V2 : TagSide::V1;
    const std::vector<std::uint64_t> serials = store.selectedSerials();
    TrimTally tally(side);
    {
        // The block bounds the operation: it ends before showEdits and the result message.
        LongOperation run(window_.operations(), window_.background(),
                          LongOperation::PauseFetch | LongOperation::ShowBusy);
        // The list takes no input while events are pumped. A break on Cancel leaves the loop but
        // not the block, so the list is enabled again either way.
        window_.listView()->setEnabled(false);
        WriteRunPrompt progress(window_.prompt(), window_.progressBar1(), window_.cancelSwitch());
        progress.Progress(int(serials.size()));
        EditContext ctx = window_.editing().editContext();
        for (std::uint64_t serial : serials) {
            // Cancel or a closing window stops at a row boundary. Rows already done keep their
            // edits and are already in the tally.
            if (progress.Cancelled() || window_.closing())
                break;
            // The rows are found again by serial: the events pumped below may have
            // changed the list.
            const int i = store.indexOfSerial(serial);
            if (i < 0)
                continue;
            // An unread row is loaded first so TrimRow sees its tag fields.
            if (!store.row(i).isRead())
                window_.fetch().LoadVisibleRow(i);
            const ListRow& row = store.row(i);
            // Only the V2 side reads the file's frame text codes; V1 trims get empty codes.
            const FrameTextCodes codes = side == TagSide::V2 ? ReadFrameTextCodes(row.path()) : FrameTextCodes{};
            std::vector<FieldTrim> trims = TrimRow(row, side, kShownBase, TrimEncodingsFor(side, &codes));
            // Only what the row edit took counts.
            std::erase_if(trims, [&](const FieldTrim& t) { return !ApplyFieldToRow(ctx, t.newText, i, t.field); });
            tally.addRow(trims);
            if (!trims.empty())
                window_.listView()->refreshRow(i);
            progress.Step(1);
            progress.PumpEvents();
        }
        window_.listView()->setEnabled(true);
    }
    showEdits();
    // The total is the number of serials taken at the start, including rows that vanished, were
    // cut off by Cancel or changed nothing.
    window_.prompt().ShowMessage(kApplicationTitle, tally.message(int(serials.size())), PromptIcon::Information);
}

void SmallEditsUi::TrackNumbersClick()
{
    RowStore& store = window_.rowStore();
    if (window_.busy() || store.selectedCount() == 0)
        return;
    window_.EndCellEditor();
    const std::optional<QString> answer = window_.dialogs().askTrackStart(&window_);
    if (!answer)
        return;
    // The box takes digits only; an emptied box starts at the default.
    bool ok = false;
    // toLongLong fails on an empty or overflowing answer, e.g. "" gives ok false and numbering
    // starts at kTrackNumberingDefaultStart, while "5" starts at 5.
    const qint64 start = answer->toLongLong(&ok);
    int changed = 0;
    {
        // Fetching is paused but no busy display is shown, unlike trimming.
        LongOperation pause(window_.operations(), window_.background(), LongOperation::PauseFetch);
        EditContext ctx = window_.editing().editContext();
        // Only rows whose edit was taken are counted, so showEdits is skipped when every edit was
        // refused.
        for (const TrackChange& c : NumberSelectedTracks(store, ok ? start : kTrackNumberingDefaultStart))
            changed += ApplyFieldToRow(ctx, c.newText, c.row, FieldTrack) ? 1 : 0;
    }
    if (changed > 0)
        showEdits();
}

void SmallEditsUi::MakeEqualClick()
{
    RowStore& store = window_.rowStore();
    const int row = clickedRow();
    const int field = window_.editorState().currentColumn;
    if (window_.busy() || row < 0 || field < 0 || field == ColPicture)
        return;
    window_.EndCellEditor();
    // The value comes from the clicked row, not from the selection it is spread over.
    const QString value = GetRowField(store.row(row), kShownBase, field);
    Question q = SameContentQuestion(ListColumnDefs()[std::size_t(columnOfSubItem(field))].caption, value);
    if (window_.prompt().Ask(q) != Answer::Yes)
        return;
    // The boxes' own multi-row edit, with its checks and confirmations.
    EditContext ctx = window_.editing().editContext();
    // ignored means the edit was not carried out, so nothing is refreshed.
    const EditOutcome o = ApplyFieldEdit(ctx, value, field);
    if (o.ignored)
        return;
    showEdits();
}

void SmallEditsUi::AddToArtistListClick()
{
    RowStore& store = window_.rowStore();
    if (window_.busy() || store.selectedCount() == 0)
        return;
    Question q = ArtistListQuestion(store);
    if (window_.prompt().Ask(q) != Answer::Yes)
        return;
    // The wait cursor is restored on the one path between here and the message, since nothing in
    // between returns early.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList artists = window_.editing().artists();
    // AddSelectedArtists works on a copy, which is stored back only when at least one artist was
    // added.
    const int added = AddSelectedArtists(store, artists);
    if (added > 0)
        window_.editing().setArtists(artists);
    QGuiApplication::restoreOverrideCursor();
    window_.prompt().ShowMessage(kApplicationTitle, ArtistsAddedMessage(added), PromptIcon::Information);
}

void SmallEditsUi::TitleCopyClick()
{
    // Runs with no busy or selection check.
    QApplication::clipboard()->setText(SelectedTitlesText(window_.rowStore()));
}

} // namespace quillory

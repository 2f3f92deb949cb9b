// The main window's commands: adding files, the list's own buttons, the genre list,
// the busy state, the pop-up rules and the main-thread side of the workers.
#include "app/ui/MainWindow.h"

#include "app/EditorState.h"
#include "app/GenreLists.h"
#include "app/HandOver.h"
#include "app/PopupRules.h"
#include "app/ui/GuiPrompt.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListView.h"
#include "app/ui/MsgCancelDlg.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusBar.h"
#include "app/ui/TextDlg.h"
#include "gather/AddSources.h"
#include "gather/Gather.h"
#include "media/wma/WmaErrorGate.h"
#include "platform/CodePage.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace quillory {

namespace {

// Progress and cancel of a gathering: the busy dialog's bar and its Cancel flag.
class BusyDialogPrompt : public UserPrompt {
public:
    // Holds the cancel flag by reference, so it sees the value the dialog sets on Cancel. The
    // clock starts here, and last_ starts at -1000, so the first PumpEvents call always processes
    // events.
    BusyDialogPrompt(TMsgCancelDlg& dialog, const bool& cancel) : dialog_(dialog), cancel_(cancel) { clock_.start(); }
    void ShowMessage(const QString&, const QString&, PromptIcon) override {}
    // Never asks the user during a gathering: it answers with the last button the question offers,
    // or Cancel when it offers none.
    Answer Ask(Question& q) override { return q.buttons.isEmpty() ? Answer::Cancel : q.buttons.back(); }
    void Progress(int max) override
    {
        // The range is at least 0..1, so a count of 0 still gives a bar with a real maximum.
        dialog_.progressBar()->setRange(0, std::max(1, max));
        dialog_.progressBar()->setValue(0);
    }
    void Step(int n) override
    {
        QProgressBar* b = dialog_.progressBar();
        // Clamps at the maximum. With a maximum of 10, a value of 9 and a step of 3, the bar shows
        // 10.
        b->setValue(std::min(b->maximum(), b->value() + n));
    }
    bool Cancelled() override { return cancel_; }
    void PumpEvents() override
    {
        // Enough to repaint and to see Cancel, without a round of events per file.
        if (clock_.elapsed() - last_ < 15)
            return;
        // Records when events were last processed, so calls within 15 ms of it return early.
        last_ = clock_.elapsed();
        QApplication::processEvents();
    }

private:
    TMsgCancelDlg& dialog_;
    const bool& cancel_;
    QElapsedTimer clock_;
    // Starts far enough in the past that the first call passes the 15 ms test.
    qint64 last_ = -1000;
};

// Builds the CR LF separated text GatherPaths takes; {"a", "b"} becomes "a\r\nb".
QString pathsToText(const QStringList& paths)
{
    return paths.join(QStringLiteral("\r\n"));
}

} // namespace

// ---- adding files ---------------------------------------------------------------------

void TDU3ZiruVozivDlg::GatherPaths(const QString& pathText, const QString& title)
{
    // Nothing to add: no path text and no folder waiting. The folder command sets pendingFolders_
    // and also passes the folder as text, so it passes this test.
    if (pathText.isEmpty() && pendingFolders_.isEmpty())
        return;
    // While a gathering or busy state runs, or a worker call is under way, the text is queued and
    // retried after 100 ms. While closing, it is dropped instead.
    if (gathering_ || busy_ || closing_ || work_->inWorkerCall()) {
        // A hand-over while the list is being changed (or while a row is being read
        // under a message box) waits for its turn.
        if (!closing_) {
            queuedHandOvers_ << pathText;
            QTimer::singleShot(100, this, &TDU3ZiruVozivDlg::processQueuedHandOvers);
        }
        return;
    }
    // After this gathering, anything queued while it ran is handled in order.
    runGathering(pathText, title);
    processQueuedHandOvers();
}

// Runs one gathering inside the modal cancel dialog. The work lambda captures locals by reference
// (skipped, busy, folders), which stay alive because dialog.exec() returns before this method
// does.
void TDU3ZiruVozivDlg::runGathering(const QString& pathText, const QString& title)
{
    // Blocks GatherPaths, the add commands, Delete1Click and the queue from starting a second
    // gathering until exec returns.
    gathering_ = true;
    // Clears the WMA gate's skip-open-errors state for each gathering, as RefreshMenuClick also
    // does.
    wmaGate_->ClearSkipOpenErrors();
    // Reset before the dialog and BusyDialogPrompt get the flag, so an old Cancel does not stop
    // this run.
    cancelRequested_ = false;
    TMsgCancelDlg dialog(this, &cancelRequested_);
    dialog.setWindowTitle(title.isEmpty() ? kAddFilesTitle : title);
    dialog.setMessage(kGatherMessage);
    BusyDialogPrompt busy(dialog, cancelRequested_);
    // A copy is taken, because pendingFolders_ is cleared inside the work once the gathering is
    // done.
    const QStringList folders = pendingFolders_;
    std::vector<SkippedPath> skipped;
    dialog.setWork([&] {
        // The UI updater and the tag fetch are stopped so that neither touches the store while
        // rows are added. Both are started again at the end of the work.
        work_->StopUiUpdater();
        work_->StopTagFetch();
        const int before = store_.count();
        // Records the address of each existing row, to tell afterwards whether the gathering left
        // them in place.
        std::vector<const ListRow*> old;
        old.reserve(std::size_t(before));
        for (int i = 0; i < before; ++i)
            old.push_back(&store_.row(i));
        GatherOptions options;
        options.extensions = AcceptedExtensions();
        options.removeDuplicates = settings_.doubleCheck;
        options.skipped = &skipped;
        // Painting is off while rows are added, so the list is not repainted for each file.
        list_->setUpdatesEnabled(false);
        ::quillory::GatherPaths(store_, pathText, folders, options, &busy);
        // The old rows are kept when the count did not shrink and each of the first `before` rows
        // is still the same object. Then only the appended rows are announced to the model.
        // Otherwise, for example when duplicate removal dropped a row, the model is reset and the
        // view's selection is rebuilt from the store.
        bool kept = store_.count() >= before;
        for (int i = 0; kept && i < before; ++i)
            kept = &store_.row(i) == old[std::size_t(i)];
        if (kept) {
            model_->rowsAppended();
        } else {
            model_->rowsReset();
            syncViewSelectionFromStore();
        }
        list_->setUpdatesEnabled(true);
        pendingFolders_.clear();
        // The fetch bar spans the new row count, at least 1.
        progress2_->setRange(0, std::max(1, store_.count()));
        // Restarts the tag fetch so the new rows are read.
        startFetch(true);
        work_->StartUiUpdater();
    });
    dialog.exec();
    // Cleared only after exec returns, so hand-overs that arrive during the dialog stay queued.
    gathering_ = false;
    // Counts finished gatherings for gatheringsRun().
    ++gatherings_;
    showRowCount();
    // Skipped paths are reported once, after the dialog has closed, not per file.
    if (!skipped.empty())
        prompt().ShowMessage(kApplicationTitle, SkippedPathsMessage(skipped), PromptIcon::Warning);
    Q_EMIT gatheringFinished();
}

// Retries every 100 ms while blocked. It then runs each queued text in turn and stops as soon as a
// busy state or closing begins.
void TDU3ZiruVozivDlg::processQueuedHandOvers()
{
    if (queuedHandOvers_.isEmpty() || closing_)
        return;
    if (gathering_ || busy_ || work_->inWorkerCall()) {
        QTimer::singleShot(100, this, &TDU3ZiruVozivDlg::processQueuedHandOvers);
        return;
    }
    while (!queuedHandOvers_.isEmpty() && !gathering_ && !busy_ && !closing_) {
        QString text = queuedHandOvers_.takeFirst();
        runGathering(text, kApplicationTitle);
    }
}

void TDU3ZiruVozivDlg::ListAddFolderMenuClick()
{
    if (gathering_ || busy_)
        return;
    // The UI updater waits while the modal folder dialog is open.
    work_->SuspendUiUpdater();
    QString start = NearestExistingFolder(lastSearchFolder_);
    // The chooseFolder hook, when set, replaces the folder dialog.
    QString folder = chooseFolder ? chooseFolder(start)
                                  : QFileDialog::getExistingDirectory(this, kFolderDialogTitle, start,
                                                                      QFileDialog::ShowDirsOnly);
    work_->ResumeUiUpdater();
    // An empty result means the dialog was cancelled.
    if (folder.isEmpty())
        return;
    // The folder goes both to pendingFolders_ and to the path text.
    pendingFolders_ = {folder};
    lastSearchFolder_ = folder;
    // The status bar is disabled for the whole gathering.
    status_->setEnabled(false);
    GatherPaths(folder, kAddFilesTitle);
    status_->setEnabled(true);
    showRowCount();
}

void TDU3ZiruVozivDlg::ListAddFileMenuClick(int tag)
{
    if (gathering_ || busy_)
        return;
    QString text;
    work_->SuspendUiUpdater();
    // Tag 0 adds music files; any other tag adds a playlist.
    if (tag == 0) {
        // The start folder is the last added file's folder when there is one, else the fileDir
        // setting, else the last search folder.
        QString start = !lastAddedFile_.isEmpty() ? FileDialogStartFolder(lastAddedFile_, lastSearchFolder_)
                        : !settings_.fileDir.isEmpty() ? settings_.fileDir
                                                        : lastSearchFolder_;
        QStringList files = chooseFiles ? chooseFiles(kOpenFileTitle, kMusicFileFilter, start, true)
                                        : QFileDialog::getOpenFileNames(this, kOpenFileTitle, start, kMusicFileFilter);
        // The updater is resumed before the cancel check, so an early return does not leave it
        // suspended.
        work_->ResumeUiUpdater();
        if (files.isEmpty())
            return;
        // Only the first chosen file is kept as the next start point.
        lastAddedFile_ = files.first();
        text = pathsToText(files);
    } else {
        QString title = PlaylistDialogTitle(lastPlaylistPath_, PlayerMusicFolder());
        QStringList files = chooseFiles ? chooseFiles(title, kPlaylistFilter, lastPlaylistPath_, false)
                                        : QStringList{QFileDialog::getOpenFileName(this, title, lastPlaylistPath_,
                                                                                   kPlaylistFilter)};
        work_->ResumeUiUpdater();
        if (files.isEmpty() || files.first().isEmpty())
            return;
        lastPlaylistPath_ = files.first();
        // The playlist itself: its lines are read and taken against its folder.
        text = files.first();
    }
    // Clears any waiting folder, so only the chosen files are gathered.
    pendingFolders_.clear();
    status_->setEnabled(false);
    GatherPaths(text, kAddFilesTitle);
    status_->setEnabled(true);
    showRowCount();
}

void TDU3ZiruVozivDlg::Paste1Click()
{
    // Takes the local paths in the clipboard's data and gathers them under the default title.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    QStringList paths = LocalPathsFromMimeData(*data);
    if (paths.isEmpty())
        return;
    GatherPaths(pathsToText(paths), QString());
}

void TDU3ZiruVozivDlg::DropFiles(const QStringList& paths)
{
    // An empty drop adds nothing.
    if (!paths.isEmpty())
        GatherPaths(pathsToText(paths), QString());
}

void TDU3ZiruVozivDlg::AddHandedOverPaths(const QString& pathText)
{
    // An empty hand-over does nothing and does not raise the window.
    if (pathText.isEmpty())
        return;
    GatherPaths(pathText, kApplicationTitle);
}

void TDU3ZiruVozivDlg::onCopyData(quint32 id, const QByteArray& payload)
{
    // Other message ids are ignored.
    if (id != kHandOverDataId)
        return;
    QString text = DecodeWidePayload(payload);
    // A minimized window is restored, then raised and activated, so the added files can be seen.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Handled once the socket's own event is over.
    QTimer::singleShot(0, this, [this, text] { AddHandedOverPaths(text); });
}

// ---- the list's own commands ----------------------------------------------------------

void TDU3ZiruVozivDlg::startFetch(bool asked)
{
    // Does nothing unless asked, or while the window closes.
    if (!asked || closing_)
        return;
    // Refresh stays disabled while the fetch runs; FinishTagFetch enables it again.
    action(Cmd::Refresh)->setEnabled(false);
    progress2_->setValue(0);
    progress2_->setVisible(true);
    work_->StartTagFetch(true);
}

void TDU3ZiruVozivDlg::Delete1Click()
{
    // Needs a selection; it is refused during a gathering or a busy state.
    if (store_.selectedCount() == 0 || gathering_ || busy_)
        return;
    // An open in-place editor ends on the rows it was opened on, before they go.
    EndCellEditor();
    // The updater and the fetch are stopped before rows are removed. wasFetching decides below
    // whether the fetch starts again.
    work_->StopUiUpdater();
    bool wasFetching = work_->StopTagFetch();
    // The list is disabled and the model is in mass update while rows are removed; the model is
    // then reset once.
    list_->setEnabled(false);
    model_->setMassUpdate(true);
    DeleteSelectedRows(store_);
    model_->rowsReset();
    model_->setMassUpdate(false);
    syncViewSelectionFromStore();
    list_->setEnabled(true);
    showRowCount();
    RecountAndShowButtons();
    // The deleted rows were the selection: the boxes show none of them any more.
    ShowSelectedRowInEditors();
    // Three endings. An empty list clears the boxes and hides the fetch bar. A fetch that was
    // running is restarted for the rows that remain. Otherwise the bar is hidden and Refresh
    // enabled.
    if (store_.empty()) {
        clearEditors();
        progress2_->setVisible(false);
        action(Cmd::Refresh)->setEnabled(true);
    } else if (wasFetching) {
        startFetch(true);
    } else {
        progress2_->setVisible(false);
        action(Cmd::Refresh)->setEnabled(true);
    }
    // The updater starts again only after the list and the buttons match the new store.
    work_->StartUiUpdater();
}

void TDU3ZiruVozivDlg::MoveSelectedRowsOnce(int direction)
{
    // An open in-place editor is ended before its row moves.
    EndCellEditor();
    std::vector<int> before = store_.selectedIndexes();
    int scrollTo = store_.MoveSelectedRows(direction);
    // A negative result means nothing moved.
    if (scrollTo < 0)
        return;
    // Repaints from one row above the first selected row to one below the last, before the move.
    // Selected rows 4 to 6 give 3 to 7, which covers a move of one step either way.
    model_->rowsChanged(before.front() - 1, before.back() + 1);
    syncViewSelectionFromStore();
    list_->scrollTo(model_->index(scrollTo, 0));
    // A row not read yet may have moved behind the fetcher.
    if (work_->fetchBusy())
        work_->RewindFetcher();
}

void TDU3ZiruVozivDlg::ToolButton15MouseDown(int tag)
{
    // Tag 0 moves up (-1); any other tag moves down (+1).
    moveDirection_ = tag == 0 ? -1 : 1;
    // The first interval comes from moveRepeat_.start(); later ones come from tick().
    timer4_.start(moveRepeat_.start());
}

void TDU3ZiruVozivDlg::moveTimerTick()
{
    // A tick that arrives after the button is released does nothing.
    if (!moveRepeat_.running())
        return;
    MoveSelectedRowsOnce(moveDirection_);
    // Each tick moves once and restarts the timer with the next interval.
    timer4_.start(moveRepeat_.tick());
}

void TDU3ZiruVozivDlg::ToolButton15MouseUp()
{
    // A click shorter than the first interval still moves once.
    bool moved = timer4_.isActive() && timer4_.interval() != 10;
    if (timer4_.isActive() && !moved && moveRepeat_.running())
        MoveSelectedRowsOnce(moveDirection_);
    // Both the timer and the repeat are stopped, so no later tick moves the rows again.
    timer4_.stop();
    moveRepeat_.stop();
}

void TDU3ZiruVozivDlg::RefreshMenuClick()
{
    // Refused during a busy state, a gathering or a fetch, or while progress1 is not at 0.
    if (busy_ || gathering_ || work_->fetchBusy() || progress1_->value() != 0)
        return;
    EndCellEditor();
    wmaGate_->ClearSkipOpenErrors();
    // Above 1000 rows the full busy state is used. A smaller list only suspends the UI updater.
    const bool large = store_.count() > 1000;
    if (large)
        SetBusyState(true);
    else
        work_->SuspendUiUpdater();
    status_->setEnabled(false);
    // If RevertRows removed rows, the model is reset and the selection rebuilt. Otherwise
    // repainting the viewport shows the re-read tags.
    int removed = loader_->RevertRows(store_, true, true, false, true, guiPrompt_.get());
    if (removed > 0) {
        model_->rowsReset();
        syncViewSelectionFromStore();
    } else {
        list_->viewport()->update();
    }
    status_->setEnabled(true);
    // Unchecked so that a Cancel pressed during the revert does not carry over.
    cancelSwBtn_->setChecked(false);
    if (large) {
        SetBusyState(false);
    } else {
        progress1_->setValue(0);
        work_->ResumeUiUpdater();
    }
    showRowCount();
}

void TDU3ZiruVozivDlg::ToolBarOnMenuClick(Cmd item)
{
    QAction* a = action(item);
    if (!a)
        return;
    // Reads the action's check state, which is already toggled.
    const bool on = a->isChecked();
    switch (item) {
    case Cmd::ShowToolBar: toolBar_->setVisible(on); break;
    case Cmd::ShowMainTagBox: mainBox_->setVisible(on); break;
    case Cmd::ShowCommentTagBox: commentBox_->setVisible(on); break;
    // Other commands return here, before the bottom panel is laid out again.
    default: return;
    }
    const bool main = action(Cmd::ShowMainTagBox)->isChecked();
    const bool comment = action(Cmd::ShowCommentTagBox)->isChecked();
    // The bottom panel's height is the sum of the shown boxes plus the control row. A main box of
    // 120, a hidden comment box and a control row of 30 give 150.
    bottom_->setFixedHeight((main ? mainBox_->height() : 0) + (comment ? commentBox_->height() : 0) +
                            controlRow_->height());
    // These two buttons show only while the main tag box is hidden.
    speedButton8_->setVisible(!main);
    speedButton7_->setVisible(!main);
}

void TDU3ZiruVozivDlg::ToolButton11Click(bool)
{
    SetVisibleColumns();
}

std::vector<int> TDU3ZiruVozivDlg::columnWidths() const
{
    // Hidden columns count as width 0.
    std::vector<int> w(kListColumnCount);
    for (int c = 0; c < kListColumnCount; ++c)
        w[std::size_t(c)] = list_->isColumnHidden(c) ? 0 : list_->columnWidth(c);
    return w;
}

void TDU3ZiruVozivDlg::SetVisibleColumns()
{
    const bool v1 = store_.side() == PrimarySide::V1;
    // The layout comes from the tagAdd setting, the shown tag side, the fit-to-window check and
    // the current widths. It is applied before the automatic fitting.
    columns_.SetVisibleColumns(settings_.tagAdd, v1, action(Cmd::FitToWindow)->isChecked(), columnWidths());
    applyColumnGeometry();
    fitColumns();
}

void TDU3ZiruVozivDlg::applyColumnGeometry()
{
    // While fitting_ is set, fitColumns returns at once, so resizing sections here cannot start a
    // fit halfway through.
    fitting_ = true;
    const auto& g = columns_.geometry();
    for (int c = 0; c < kListColumnCount; ++c) {
        const ColumnGeometry& cg = g[std::size_t(c)];
        // A column with maxWidth of 1 or less, or width of 0 or less, is hidden.
        bool hidden = cg.maxWidth <= 1 || cg.width <= 0;
        list_->setColumnHidden(c, hidden);
        if (!hidden)
            list_->horizontalHeader()->resizeSection(c, cg.width);
    }
    fitting_ = false;
}

void TDU3ZiruVozivDlg::fitColumns()
{
    // Does nothing during another fit or when there is no list.
    if (fitting_ || !list_)
        return;
    const auto& g = columns_.geometry();
    bool any = false;
    for (const ColumnGeometry& cg : g)
        any = any || cg.autoSize;
    // With no auto-size column, the widths stay as they are.
    if (!any)
        return;
    fitting_ = true;
    // FitWidths shares out the viewport width. Only visible auto-size columns take the result.
    std::vector<int> fit = columns_.FitWidths(list_->viewport()->width(), columnWidths());
    for (int c = 0; c < kListColumnCount; ++c)
        if (g[std::size_t(c)].autoSize && !list_->isColumnHidden(c))
            list_->horizontalHeader()->resizeSection(c, fit[std::size_t(c)]);
    fitting_ = false;
}

QString TDU3ZiruVozivDlg::selectedPath() const
{
    // Returns an empty string when no row is selected.
    int r = firstSelectedRow();
    return r < 0 ? QString() : store_.row(r).path();
}

int TDU3ZiruVozivDlg::firstSelectedRow() const
{
    // Scans in store order, so the lowest selected index wins; -1 when none.
    for (int i = 0; i < store_.count(); ++i)
        if (store_.row(i).selected)
            return i;
    return -1;
}

void TDU3ZiruVozivDlg::N5Click()
{
    // Opens the folder that holds the first selected file.
    QString path = selectedPath();
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void TDU3ZiruVozivDlg::N49Click()
{
    // Opens the first selected file itself with the desktop's handler.
    QString path = selectedPath();
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
QString clockClass(int tag)
{
    // Tag 0 picks the first receiver class; any other tag picks the second.
    return tag == 0 ? QStringLiteral("TMorvaClockDlg") : QStringLiteral("TLarkspanDlg");
}
} // namespace

bool TDU3ZiruVozivDlg::clockReceiverRunning(int tag) const
{
    // The server name is built from the class and the current user's name.
    return InstanceRunning(CompanionServerName(clockClass(tag), CurrentUserName()), 30);
}

void TDU3ZiruVozivDlg::N9Click(int tag)
{
    // Sends nothing without a selection, or when the receiver is not running.
    std::vector<int> sel = store_.selectedIndexes();
    if (sel.empty())
        return;
    QString name = CompanionServerName(clockClass(tag), CurrentUserName());
    if (!InstanceRunning(name, 30))
        return;
    CopyData m;
    m.id = kClockDataId;
    if (tag == 0) {
        // Tag 0 sends only the first selected path, in the local code page with '?' for characters
        // it cannot hold, and with a closing NUL byte.
        std::string bytes = CodePage::fromUnicode(store_.row(sel.front()).path(), '?');
        m.payload = QByteArray(bytes.data(), qsizetype(bytes.size()));
        m.payload.append('\0');
    } else {
        QStringList lines;
        // The other receiver gets an optional artist line with the "\@\" prefix, taken from the
        // first selected row, then every selected path, CR LF separated.
        QString artist = GetRowField(store_.row(sel.front()), v2Base(store_.side()), FieldArtist);
        if (!artist.isEmpty())
            lines << QStringLiteral("\\@\\") + artist;
        for (int i : sel)
            lines << store_.row(i).path();
        m.payload = EncodeWidePayload(lines.join(QStringLiteral("\r\n")));
    }
    SendCopyData(name, m, 1000);
}

// ---- genres ----------------------------------------------------------------------------

void TDU3ZiruVozivDlg::FillGenreLists()
{
    // Builds the box contents from the genre table, the v1 sort setting and the user's genre file.
    GenreBoxes b = ::quillory::FillGenreLists(genres_, settings_.tconSortV1,
                                              ReadGenreFile(folders_.userData + QLatin1Char('/') + kGenreFileName));
    comboBox1_->clear();
    comboBox1_->addItems(b.v1Box);
    // The v1 box is left with no item chosen.
    comboBox1_->setCurrentIndex(-1);
    // The v2 box keeps the typed text across the refill.
    QString keep = comboBox2_->currentText();
    comboBox2_->clear();
    comboBox2_->addItems(b.v2List);
    comboBox2_->setEditText(keep);
}

void TDU3ZiruVozivDlg::SwitchButton2Click()
{
    // The v2 list's items, one per line, are the text to edit.
    QStringList current;
    for (int i = 0; i < comboBox2_->count(); ++i)
        current << comboBox2_->itemText(i);
    QString text = current.join(QLatin1Char('\n'));
    std::optional<QString> edited;
    work_->SuspendUiUpdater();
    // The editGenreText hook, when set, replaces the text dialog. Its empty result means
    // cancelled, just as a rejected dialog does.
    if (editGenreText) {
        edited = editGenreText(text);
    } else {
        TTextDlg dialog(this, kGenreEditorCaption);
        dialog.setText(text);
        dialog.showButtons(true);
        if (dialog.exec() == QDialog::Accepted)
            edited = dialog.text();
    }
    work_->ResumeUiUpdater();
    if (!edited)
        return;
    // The edited text is written to the genre file first, then the boxes are refilled from it.
    WriteGenreFile(folders_.userData + QLatin1Char('/') + kGenreFileName, GenreListFromText(*edited));
    FillGenreLists();
}

// ---- busy state ----------------------------------------------------------------------

void TDU3ZiruVozivDlg::SetBusyState(bool on)
{
    busy_ = on;
    if (on) {
        // Entering the busy state suspends the updater, then disables the menus, the tool bar and
        // the listed widgets, hides the write buttons and shows the cancel switch unchecked.
        work_->SuspendUiUpdater();
        for (QWidget* w : busyDisabled_)
            w->setEnabled(false);
        for (Cmd m : {Cmd::FileMenu, Cmd::EditMenu, Cmd::ViewMenu, Cmd::Options})
            action(m)->setEnabled(false);
        toolBar_->setEnabled(false);
        for (QPushButton* b : writeButtons_)
            b->setVisible(false);
        cancelSwBtn_->setChecked(false);
        cancelSwBtn_->setVisible(true);
        progress1_->setValue(0);
        tagDeleteV1_->setEnabled(false);
        tagDeleteV2_->setEnabled(false);
    } else {
        // The panels themselves stay enabled (their view boxes live in them); the
        // layout of the shown view enables the boxes inside.
        for (QWidget* w : busyDisabled_)
            enableIfAvailable(w, true);
        applyCurrentTagViewLayout();
        for (Cmd m : {Cmd::FileMenu, Cmd::EditMenu, Cmd::ViewMenu, Cmd::Options})
            enableActionIfAvailable(action(m), true);
        toolBar_->setEnabled(true);
        for (QPushButton* b : writeButtons_)
            b->setVisible(true);
        cancelSwBtn_->setVisible(false);
        cancelSwBtn_->setChecked(false);
        progress1_->setValue(0);
        // The delete buttons wait for the next UI-state update.
        tagDeleteV1_->setEnabled(false);
        tagDeleteV2_->setEnabled(false);
        // Resuming comes last, so the updater sees the finished state.
        work_->ResumeUiUpdater();
    }
}

// ---- the pop-up --------------------------------------------------------------------

void TDU3ZiruVozivDlg::PopupMenu1Popup()
{
    // Collects the list's state, lets PopupMenu1Popup decide the entries, then applies each
    // decision to its action.
    PopupState s;
    s.selectedCount = store_.selectedCount();
    s.rowCount = store_.count();
    s.currentColumn = list_->currentColumn();
    s.v2View = store_.side() == PrimarySide::V2;
    s.companionCaller = companion_;
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
        s.clipboardHasAcceptedFile = PasteableFileList(LocalPathsFromMimeData(*data), AcceptedExtensions());
    s.selectedExtension = LowerExtension(selectedPath());
    s.englishGenresAvailable = true;
    const auto* pictureButton = findChild<QPushButton*>(QStringLiteral("SpeedButton5"));
    // The edit entry depends on whether the picture button exists and is enabled. It is worked out
    // here and replaces the rules' own entry.
    const EntryState edit = EditEntryState(s.rowCount, s.selectedCount, s.currentColumn,
                                           pictureButton && pictureButton->isEnabled());
    s.editVisible = edit.visible;
    s.rangeStart = rangeStart_;
    // Clock receivers are queried only when rows are selected.
    if (s.selectedCount > 0) {
        s.analogClockRunning = clockReceiverRunning(0);
        s.clockPlusRunning = clockReceiverRunning(1);
    }
    PopupDecision d = ::quillory::PopupMenu1Popup(s);
    d.entries[Cmd::EditCell] = edit;
    for (const auto& [id, st] : d.entries) {
        QAction* a = action(id);
        // Entries without an action are skipped.
        if (!a)
            continue;
        a->setVisible(st.visible);
        enableActionIfAvailable(a, st.enabled);
    }
    action(Cmd::RangeStart)->setText(d.rangeStartCaption);
}

// ---- the workers' calls ------------------------------------------------------------

int TDU3ZiruVozivDlg::FetchRowCount()
{
    // Counts the model's rows, not the store's.
    return model_->rowCount();
}

int TDU3ZiruVozivDlg::FetchNextRow(int from, int count)
{
    // Scans from max(from, 0) up to the smaller of count and the store size. It loads the first
    // unread row, repaints it and returns its index.
    const int n = std::min(count, store_.count());
    for (int i = std::max(from, 0); i < n; ++i) {
        ListRow& r = store_.row(i);
        if (r.isRead())
            continue;
        loader_->LoadRow(store_, i, r.path(), true, true, false);
        list_->refreshRow(i);
        return i;
    }
    // Returns count when no unread row is left: from 3 and count 10, with rows 3 to 9 read, give
    // 10.
    return count;
}

void TDU3ZiruVozivDlg::ReportFetchProgress(int index)
{
    status_->setPanel0(QString::number(index));
    // The bar value is clamped to the bar's maximum.
    progress2_->setValue(std::min(index, progress2_->maximum()));
}

void TDU3ZiruVozivDlg::FinishTagFetch()
{
    // Nothing is touched while the window closes.
    if (closing_)
        return;
    action(Cmd::Refresh)->setEnabled(true);
    progress2_->setVisible(false);
    // Rows are renumbered once, after the fetch, when that was asked for; the view's selection
    // then follows the store.
    if (renumberAfterFetch_) {
        renumberAfterFetch_ = false;
        store_.RenumberRows(false);
        syncViewSelectionFromStore();
    }
    list_->viewport()->update();
    showRowCount();
    Q_EMIT fetchFinished();
}

void TDU3ZiruVozivDlg::LoadVisibleRow(int index)
{
    // Out-of-range indexes and rows that are already read are ignored.
    if (index < 0 || index >= store_.count())
        return;
    ListRow& r = store_.row(index);
    if (r.isRead())
        return;
    // The caption is the 1-based position: index 0 shows "1".
    r.caption = QString::number(index + 1);
    loader_->LoadRow(store_, index, r.path(), true, true, false);
    list_->refreshRow(index);
}

void TDU3ZiruVozivDlg::RepaintList()
{
    list_->viewport()->update();
}

void TDU3ZiruVozivDlg::UpdateUiState()
{
    // Skipped while closing.
    if (closing_)
        return;
    const bool hasSelection = store_.selectedCount() > 0;
    const bool hasRows = !store_.empty();
    const auto& buttons = ToolBarButtons();
    // The selection buttons are redone only the first time or when hasSelection flips. Separators
    // and tags of 100 and above are left out.
    if (!uiStateKnown_ || hasSelection != hadSelection_) {
        for (std::size_t i = std::size_t(FirstSelectionToolButton()); i < buttons.size(); ++i) {
            if (buttons[i].isSeparator() || buttons[i].tag >= 100)
                continue;
            if (QToolButton* b = toolButton(buttons[i].id))
                enableIfAvailable(b, hasSelection);
        }
        hadSelection_ = hasSelection;
    }
    // Tags 100 and 101 follow whether the list has rows, again only when that changes.
    if (!uiStateKnown_ || hasRows != hadRows_) {
        for (const ToolButtonDef& def : buttons)
            if (def.tag == 100 || def.tag == 101)
                if (QToolButton* b = toolButton(def.id))
                    enableIfAvailable(b, hasRows);
        hadRows_ = hasRows;
    }
    uiStateKnown_ = true;
    // The delete button of the shown tag follows the selected row's tag kind.
    int r = firstSelectedRow();
    // The tag kind of the first selected row decides the delete button: a kind containing "v1" or
    // "v2", or exactly "wma" or "riff".
    QString kind = r >= 0 ? store_.row(r).sub[ColTagKind] : QString();
    bool deletable = kind.contains(QLatin1String("v1")) || kind.contains(QLatin1String("v2")) ||
                     kind == QLatin1String("wma") || kind == QLatin1String("riff");
    // Only the delete button of the shown side is set; it stays disabled while busy.
    enableIfAvailable(store_.side() == PrimarySide::V2 ? tagDeleteV2_ : tagDeleteV1_, deletable && !busy_);
    // Entries of the v2 side only, and the box buttons mirroring their menu checks.
    action(Cmd::TrimSpaces)->setVisible(store_.side() == PrimarySide::V2 && hasSelection);
    // The empty-list hint shows as tooltip and status tip only when there are no rows.
    list_->viewport()->setToolTip(hasRows ? QString() : kEmptyListHint);
    list_->viewport()->setStatusTip(hasRows ? QString() : kEmptyListHint);
    // Reports whether the left mouse button is down.
    work_->setMouseButtonDown(QApplication::mouseButtons() & Qt::LeftButton);
}

// ---- selection and status -----------------------------------------------------------

void TDU3ZiruVozivDlg::selectRows(const std::vector<int>& rows)
{
    // Clears every row first. Indexes out of range are ignored, and repeated ones select the same
    // row again.
    for (int i = 0; i < store_.count(); ++i)
        store_.row(i).selected = false;
    for (int i : rows)
        if (i >= 0 && i < store_.count())
            store_.row(i).selected = true;
    syncViewSelectionFromStore();
    // The status bar shows the first index given, not the lowest.
    if (!rows.empty())
        setStatusPath(rows.front());
    ShowSelectedRowInEditors();
}

void TDU3ZiruVozivDlg::syncViewSelectionFromStore()
{
    QItemSelection sel;
    // Stops at the smaller of store and model, so rows the model does not know yet are left out.
    const int n = std::min(store_.count(), model_->rowCount());
    for (int i = 0; i < n;) {
        if (!store_.row(i).selected) {
            ++i;
            continue;
        }
        // Each run of consecutive selected rows becomes one range: rows 2, 3, 4 and 7 give 2 to 4
        // and 7 to 7.
        int j = i;
        while (j + 1 < n && store_.row(j + 1).selected)
            ++j;
        sel.select(model_->index(i, 0), model_->index(j, kListColumnCount - 1));
        i = j + 1;
    }
    // The flag marks the selection change as one that came from the store.
    syncingSelection_ = true;
    // ClearAndSelect replaces the view's whole selection.
    list_->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncingSelection_ = false;
    list_->viewport()->update();
}

void TDU3ZiruVozivDlg::onSelectionChanged()
{
    ShowSelectedRowInEditors();
    QModelIndex cur = list_->selectionModel()->currentIndex();
    // The status path changes only when the current row is also selected in the store.
    if (cur.isValid() && cur.row() < store_.count() && store_.row(cur.row()).selected)
        setStatusPath(cur.row());
}

void TDU3ZiruVozivDlg::onDataHint(int first, int last)
{
    work_->OnDataHint(first, last);
}

void TDU3ZiruVozivDlg::showRowCount()
{
    // Panel 0 and the row count both show the store's count.
    status_->setPanel0(QString::number(store_.count()));
    status_->setRowCount(store_.count());
}

void TDU3ZiruVozivDlg::setStatusPath(int row)
{
    // An out-of-range row leaves the status bar as it is.
    if (row < 0 || row >= store_.count())
        return;
    QString path = store_.row(row).path();
    QIcon icon;
    // Only accepted music files get an icon; others get an empty one.
    if (AcceptedExtensions().contains(LowerExtension(path))) {
        // The icon provider is created on the first call and reused after that.
        static QFileIconProvider provider;
        icon = provider.icon(QFileInfo(path));
    }
    status_->setPath(path, icon);
}

void TDU3ZiruVozivDlg::clearEditors()
{
    for (QWidget* box : {mainBox_, commentBox_, extraPanel_}) {
        for (QLineEdit* e : box->findChildren<QLineEdit*>()) {
            // Line edits inside a combo box are skipped; the combo is cleared through its own
            // calls below.
            if (qobject_cast<QComboBox*>(e->parentWidget()))
                continue;
            e->clear();
        }
        for (QComboBox* c : box->findChildren<QComboBox*>()) {
            // Combos with a "tag" property of 200 or more keep their contents.
            if (c->property("tag").toInt() >= 200)
                continue;
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->clearEditText();
        }
        for (QPlainTextEdit* m : box->findChildren<QPlainTextEdit*>())
            m->clear();
    }
}

} // namespace quillory

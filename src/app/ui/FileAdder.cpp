// Adding files to the list: the folder, file and playlist commands, paste, drop, the
// paths a second start hands over, their queue, and the gathering under the busy
// dialog.
#include "app/ui/FileAdder.h"

#include "tools/FixNames.h"

#include "app/HandOver.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/FetchCoordinator.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListPane.h"
#include "app/ui/ListView.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MsgCancelDlg.h"
#include "app/ui/StatusBar.h"
#include "app/ui/WindowDialogs.h"
#include "gather/AddSources.h"
#include "gather/Gather.h"
#include "media/wma/WmaErrorGate.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProgressBar>

#include <utility>

namespace quillory {

namespace {

// Joins the paths with CR LF, the separator the gathering takes. For example, {"a", "b"} gives
// "a\r\nb".
QString pathsToText(const QStringList& paths)
{
    return paths.join(QStringLiteral("\r\n"));
}

} // namespace

// The last search folder and last playlist path start out from the saved settings.
FileAdder::FileAdder(TDU3ZiruVozivDlg& window)
    : QObject(&window), window_(window), store_(window.rowStore()),
      lastSearchFolder_(window.settings().mp3InfoPath), lastPlaylistPath_(window.settings().playlistDir)
{
}

void FileAdder::RegisterCommands(CommandRouter& router)
{
    // The three add commands are enabled only when no long operation runs; paste is registered
    // with no enabled test.
    const auto idle = [this] { return !window_.operations().running(); };
    router.add(Cmd::AddFolder, [this] { ListAddFolderMenuClick(); }, idle);
    router.add(Cmd::AddFiles, [this] { ListAddFileMenuClick(0); }, idle);
    router.add(Cmd::AddPlaylist, [this] { ListAddFileMenuClick(1); }, idle);
    router.add(Cmd::Paste, [this] { Paste1Click(); });
}

void FileAdder::collectSettings(Settings& settings) const
{
    settings.mp3InfoPath = lastSearchFolder_;
    if (!lastAddedFile_.isEmpty())
        settings.fileDir = QFileInfo(lastAddedFile_).absolutePath();
    if (!lastPlaylistPath_.isEmpty())
        settings.playlistDir = QFileInfo(lastPlaylistPath_).isDir() ? lastPlaylistPath_
                                                                    : QFileInfo(lastPlaylistPath_).absolutePath();
}

QStringList FileAdder::openFiles(const QString& title, const QString& filter, const QString& start, bool many)
{
    return window_.dialogs().openFiles(&window_, title, filter, start, many);
}

void FileAdder::GatherPaths(const QString& pathText, const QString& title)
{
    // The call returns early only when there is neither path text nor a pending folder.
    if (pathText.isEmpty() && pendingFolders_.isEmpty())
        return;
    // When busy, the text is queued and retried after 100 ms. While closing, it is dropped
    // instead.
    if (window_.operations().running() || window_.closing() || window_.background().inWorkerCall()) {
        // A hand-over while the list is being changed (or while a row is being read
        // under a message box) waits for its turn.
        if (!window_.closing()) {
            queuedHandOvers_ << pathText;
            QTimer::singleShot(100, this, &FileAdder::processQueuedHandOvers);
        }
        return;
    }
    runGathering(pathText, title);
    // Hand-overs queued while this gathering ran get their turn right after it.
    processQueuedHandOvers();
}

void FileAdder::runGathering(const QString& pathText, const QString& title)
{
    // The filter belongs to this gathering only, not to hand-overs queued behind it.
    const std::function<bool(const QString&)> keep = std::exchange(keep_, {});
    std::vector<SkippedPath> skipped;
    {
        // The busy dialog is modal: the UI-state updater waits too.
        LongOperation gathering(window_.operations(), window_.background(),
                                LongOperation::Gathering | LongOperation::SuspendUi);
        window_.wmaGate().ClearSkipOpenErrors();
        cancelRequested_ = false;
        // The dialog and the MsgCancelPrompt share cancelRequested_, which is reset just above.
        // "Cancel" in the dialog is therefore what the gathering sees through busy.
        TMsgCancelDlg dialog(&window_, &cancelRequested_);
        dialog.setWindowTitle(title.isEmpty() ? kAddFilesTitle : title);
        dialog.setMessage(kGatherMessage);
        MsgCancelPrompt busy(dialog, cancelRequested_);
        // The folders are copied before the work runs, because the work clears pendingFolders_.
        const QStringList folders = pendingFolders_;
        dialog.setWork([&] {
            // The UI-state updater and the tag fetcher are stopped before the store changes, and
            // restarted at the end.
            window_.background().StopUiUpdater();
            window_.background().StopTagFetch();
            const int before = store_.count();
            // The addresses of the existing rows are recorded so that, afterwards, the code can
            // tell whether the gathering only appended rows.
            std::vector<const ListRow*> old;
            old.reserve(std::size_t(before));
            for (int i = 0; i < before; ++i)
                old.push_back(&store_.row(i));
            GatherOptions options;
            options.extensions = AcceptedExtensions();
            options.removeDuplicates = window_.settings().doubleCheck;
            options.skipped = &skipped;
            options.untaggedFilter = keep;
            window_.listView()->setUpdatesEnabled(false);
            ::quillory::GatherPaths(store_, pathText, folders, options, &busy);
            // kept holds when the store did not shrink and each old index still holds the same row
            // object. Then only the new rows are announced; otherwise the model is reset and the
            // selection taken again. For example, 10 rows of which one was removed as a duplicate
            // gives a reset.
            bool kept = store_.count() >= before;
            for (int i = 0; kept && i < before; ++i)
                kept = &store_.row(i) == old[std::size_t(i)];
            if (kept) {
                window_.listModel()->rowsAppended();
            } else {
                window_.listModel()->rowsReset();
                window_.syncViewSelectionFromStore();
            }
            window_.listView()->setUpdatesEnabled(true);
            pendingFolders_.clear();
            // The range is at least 0..1, so an empty store still gets a non-empty range.
            window_.progressBar2()->setRange(0, std::max(1, store_.count()));
            // Fetching starts over the rows not read yet before the UI-state updater comes back.
            window_.fetch().startFetch(true);
            window_.background().StartUiUpdater();
        });
        dialog.exec();
    }
    // The counter goes up after every dialog run, cancelled or not.
    ++gatherings_;
    window_.listPane().showRowCount();
    if (!skipped.empty())
        reportSkipped(skipped);
    Q_EMIT window_.gatheringFinished();
}

void FileAdder::reportSkipped(const std::vector<SkippedPath>& skipped)
{
    // Only paths skipped as not UTF-8 are offered renaming; every skipped path is still listed in
    // the message.
    std::vector<QByteArray> notUtf8;
    for (const SkippedPath& s : skipped)
        if (s.reason == SkippedPath::Reason::NotUtf8)
            notUtf8.push_back(s.nativePath);
    std::vector<NameFix> fixes;
    if (!notUtf8.empty()) {
        fixes = FindNameFixes(notUtf8);
        // The true argument makes this a preview, so the offer lists only the renames that would
        // go through.
        ApplyNameFixes(fixes, true); // the preview: what would clash is refused already
    }
    const QString offer = NameFixQuestion(fixes);
    // With nothing to offer, the user gets a plain warning about the skipped paths.
    if (offer.isEmpty()) {
        window_.prompt().ShowMessage(kApplicationTitle, SkippedPathsMessage(skipped), PromptIcon::Warning);
        return;
    }
    Question q;
    q.title = kNameFixTitle;
    q.text = SkippedPathsMessage(skipped) + QStringLiteral("\n\n") + offer;
    q.buttons = {Answer::Yes, Answer::No};
    if (window_.prompt().Ask(q) != Answer::Yes)
        return;
    // The renames are worked out again rather than reusing the preview's result, then applied for
    // real.
    fixes = FindNameFixes(notUtf8);
    ApplyNameFixes(fixes, false);
    window_.prompt().ShowMessage(kNameFixTitle, NameFixReport(fixes), PromptIcon::Information);
    // Each given name that was renamed is gathered under its new UTF-8 name, one gathering per
    // file.
    for (const QByteArray& given : notUtf8)
        for (const NameFix& f : fixes)
            if (f.path == given && f.state == NameFix::State::Renamed)
                GatherPaths(QString::fromUtf8(f.newPath), kAddFilesTitle);
}

void FileAdder::processQueuedHandOvers()
{
    if (queuedHandOvers_.isEmpty() || window_.closing())
        return;
    // Still busy: the queue is checked again in 100 ms.
    if (window_.operations().running() || window_.background().inWorkerCall()) {
        QTimer::singleShot(100, this, &FileAdder::processQueuedHandOvers);
        return;
    }
    // The queue is drained in arrival order, stopping as soon as an operation starts or the window
    // closes.
    while (!queuedHandOvers_.isEmpty() && !window_.operations().running() && !window_.closing()) {
        QString text = queuedHandOvers_.takeFirst();
        runGathering(text, kApplicationTitle);
    }
}

void FileAdder::ListAddFolderMenuClick()
{
    const QString folder =
        window_.dialogs().chooseFolder(&window_, kFolderDialogTitle,
                                       FolderDialogStartFolder(lastSearchFolder_, window_.folders().sharedData));
    if (folder.isEmpty())
        return;
    AddFolder(folder);
}

void FileAdder::AddFolder(const QString& folder, std::function<bool(const QString& path)> keep)
{
    // A filtered walk is never queued: the queue would run it without its filter.
    if (keep && (window_.operations().running() || window_.closing() || window_.background().inWorkerCall()))
        return;
    // The folder is both the one pending folder to walk and the path text itself.
    pendingFolders_ = {folder};
    lastSearchFolder_ = folder;
    window_.statusPanels()->setEnabled(false);
    keep_ = std::move(keep);
    GatherPaths(folder, kAddFilesTitle);
    // keep_ is cleared here as well, since runGathering only clears it when it actually runs.
    keep_ = {}; // unused when the gathering could not start
    window_.statusPanels()->setEnabled(true);
    window_.listPane().showRowCount();
}

void FileAdder::ListAddFileMenuClick(int tag)
{
    QString text;
    if (tag == 0) {
        // The start folder is, in order: the one derived from the last added file, then the saved
        // fileDir, then the last searched folder.
        QString start = !lastAddedFile_.isEmpty() ? FileDialogStartFolder(lastAddedFile_, lastSearchFolder_)
                        : !window_.settings().fileDir.isEmpty() ? window_.settings().fileDir
                                                                : lastSearchFolder_;
        QStringList files = openFiles(kOpenFileTitle, kMusicFileFilter, start, true);
        if (files.isEmpty())
            return;
        // Only the first chosen file is remembered as the last added file.
        lastAddedFile_ = files.first();
        text = pathsToText(files);
    } else {
        QString title = PlaylistDialogTitle(lastPlaylistPath_, PlayerMusicFolder());
        QStringList files = openFiles(title, kPlaylistFilter, lastPlaylistPath_, false);
        if (files.isEmpty() || files.first().isEmpty())
            return;
        lastPlaylistPath_ = files.first();
        // The playlist itself: its lines are read and taken against its folder.
        text = files.first();
    }
    // Pending folders are cleared so that a file add does not walk a folder left over from an
    // earlier call.
    pendingFolders_.clear();
    window_.statusPanels()->setEnabled(false);
    GatherPaths(text, kAddFilesTitle);
    window_.statusPanels()->setEnabled(true);
    window_.listPane().showRowCount();
}

void FileAdder::Paste1Click()
{
    // A clipboard with no MIME data, or with no local paths, adds nothing.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    QStringList paths = LocalPathsFromMimeData(*data);
    if (paths.isEmpty())
        return;
    // An empty title makes runGathering use kAddFilesTitle.
    GatherPaths(pathsToText(paths), QString());
}

void FileAdder::DropFiles(const QStringList& paths)
{
    if (!paths.isEmpty())
        GatherPaths(pathsToText(paths), QString());
}

void FileAdder::AddHandedOverPaths(const QString& pathText)
{
    if (pathText.isEmpty())
        return;
    GatherPaths(pathText, kApplicationTitle);
}

void FileAdder::onCopyData(quint32 id, const QByteArray& payload)
{
    // Payloads with any other id are ignored.
    if (id != kHandOverDataId)
        return;
    QString text = DecodeWidePayload(payload);
    // The window is restored if minimised, then raised and activated, before the paths are added.
    if (window_.isMinimized())
        window_.showNormal();
    window_.raise();
    window_.activateWindow();
    // Handled once the socket's own event is over.
    QTimer::singleShot(0, this, [this, text] { AddHandedOverPaths(text); });
}

} // namespace quillory

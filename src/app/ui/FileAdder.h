#pragma once
// Adding files to the main window's list: the folder, file and playlist commands,
// paste, drop, the paths a second start hands over (queued while the list is being
// changed) and the gathering under the busy dialog.
#include <QObject>

#include <vector>
#include <QStringList>
#include <functional>

namespace quillory {

class CommandRouter;
class RowStore;
struct SkippedPath;
class TDU3ZiruVozivDlg;
struct Settings;

class FileAdder : public QObject {
    Q_OBJECT
public:
    explicit FileAdder(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);
    // The folders the choosers remember, for the settings written at close.
    void collectSettings(Settings& settings) const;

    // Path text of CR LF separated paths.
    void GatherPaths(const QString& pathText, const QString& title = QString());
    void ListAddFolderMenuClick();
    // The folder's files, walked as "フォルダから検索して追加" walks it; with keep, only the
    // files it lets in (the untagged search). The folder becomes the last searched.
    void AddFolder(const QString& folder, std::function<bool(const QString& path)> keep = {});
    const QString& lastSearchFolder() const { return lastSearchFolder_; }
    void setLastSearchFolder(const QString& folder) { lastSearchFolder_ = folder; }
    void ListAddFileMenuClick(int tag);
    void Paste1Click();
    void AddHandedOverPaths(const QString& pathText);
    void DropFiles(const QStringList& paths);
    void onCopyData(quint32 id, const QByteArray& payload);
    int gatheringsRun() const { return gatherings_; }

private:
    void runGathering(const QString& pathText, const QString& title);
    // Says what the gathering skipped; names that are Shift-JIS are offered their
    // UTF-8 form, and once renamed they are gathered too.
    void reportSkipped(const std::vector<SkippedPath>& skipped);
    void processQueuedHandOvers();
    QStringList openFiles(const QString& title, const QString& filter, const QString& start, bool many);

    TDU3ZiruVozivDlg& window_;
    RowStore& store_;
    QStringList pendingFolders_;
    QStringList queuedHandOvers_;
    QString lastSearchFolder_;
    QString lastAddedFile_;
    QString lastPlaylistPath_;
    std::function<bool(const QString& path)> keep_; // set for the one gathering that filters
    bool cancelRequested_ = false;
    int gatherings_ = 0;
};

} // namespace quillory

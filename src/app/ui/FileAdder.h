#pragma once
// Adding files to the main window's list: the folder, file and playlist commands,
// paste, drop, the paths a second start hands over (queued while the list is being
// changed) and the gathering under the busy dialog.
#include <QObject>
#include <QStringList>

namespace quillory {

class CommandRouter;
class RowStore;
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
    void ListAddFileMenuClick(int tag);
    void Paste1Click();
    void AddHandedOverPaths(const QString& pathText);
    void DropFiles(const QStringList& paths);
    void onCopyData(quint32 id, const QByteArray& payload);
    int gatheringsRun() const { return gatherings_; }

private:
    void runGathering(const QString& pathText, const QString& title);
    void processQueuedHandOvers();
    QStringList openFiles(const QString& title, const QString& filter, const QString& start, bool many);

    TDU3ZiruVozivDlg& window_;
    RowStore& store_;
    QStringList pendingFolders_;
    QStringList queuedHandOvers_;
    QString lastSearchFolder_;
    QString lastAddedFile_;
    QString lastPlaylistPath_;
    bool cancelRequested_ = false;
    int gatherings_ = 0;
};

} // namespace quillory

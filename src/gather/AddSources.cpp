/*
 * Helpers that turn remembered settings, drops and clipboard contents into what the add dialogs
 * and the gatherer need: dialog titles, start folders for the file and folder dialogs, local path
 * lists, and messages about skipped paths. Every function is free-standing and keeps no state, so
 * the window calls them in any order, with values it reads from its settings.
 */
#include "gather/AddSources.h"

#include "gather/Gather.h"
#include "gather/Playlist.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>

namespace quillory {

QString PlaylistDialogTitle(const QString& lastPlaylistPath, const QString& playerMusicFolder)
{
    // The player title is used only when a player music folder is known and the last playlist lies
    // inside it.
    if (!playerMusicFolder.isEmpty() && IsInsideFolder(lastPlaylistPath, playerMusicFolder))
        return kOpenFileTitle + QStringLiteral(" [ WalkMan プレイリスト ]");
    return kOpenFileTitle;
}

QString NearestExistingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    // Climbs one parent at a time: "/home/u/Music/gone/deeper" becomes "/home/u/Music" when that
    // is the first folder found to exist; if the parent stops changing or comes back empty, the
    // root is returned.
    QString f = QDir::cleanPath(folder);
    while (!QFileInfo(f).isDir()) {
        QString parent = QFileInfo(f).path();
        if (parent == f || parent.isEmpty())
            return QDir::rootPath();
        f = parent;
    }
    return f;
}

QString FolderDialogStartFolder(const QString& lastSearchFolder, const QString& dataFolder,
                                const QString& musicFolder, const QString& homeFolder)
{
    // Compared after cleaning, so "/data/" and "/data" count as the same unchosen folder.
    const bool chosen =
        !lastSearchFolder.isEmpty() && QDir::cleanPath(lastSearchFolder) != QDir::cleanPath(dataFolder);
    if (chosen)
        return NearestExistingFolder(lastSearchFolder);
    // The music folder is used only when it exists as a folder; the home folder is returned
    // without a check.
    if (!musicFolder.isEmpty() && QFileInfo(musicFolder).isDir())
        return musicFolder;
    return homeFolder;
}

QString FolderDialogStartFolder(const QString& lastSearchFolder, const QString& dataFolder)
{
    return FolderDialogStartFolder(lastSearchFolder, dataFolder,
                                   QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
                                   QDir::homePath());
}

QString FileDialogStartFolder(const QString& lastAddedFile, const QString& lastSearchFolder)
{
    if (!lastAddedFile.isEmpty())
        return QFileInfo(lastAddedFile).path();
    return lastSearchFolder;
}

QStringList LocalPathsFromUrls(const QList<QUrl>& urls)
{
    QStringList out;
    // Links that are not local files, and those giving an empty local path, are dropped.
    for (const QUrl& u : urls)
        if (u.isLocalFile() && !u.toLocalFile().isEmpty())
            out << u.toLocalFile();
    return out;
}

QStringList LocalPathsFromMimeData(const QMimeData& data)
{
    if (data.hasUrls())
        return LocalPathsFromUrls(data.urls());
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    if (data.hasFormat(gnome)) {
        QList<QUrl> urls;
        const QList<QByteArray> lines = data.data(gnome).split('\n');
        // Starts at the second line: the first line of this format holds the operation (copy or
        // cut), not a file.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray l = lines[i].trimmed();
            if (!l.isEmpty())
                urls << QUrl::fromEncoded(l);
        }
        return LocalPathsFromUrls(urls);
    }
    return {};
}

QString SkippedReasonText(const SkippedPath& skipped)
{
    switch (skipped.reason) {
    case SkippedPath::Reason::NotUtf8: return QStringLiteral("名前が UTF-8 ではないため読めません");
    case SkippedPath::Reason::Unreadable: return systemErrorText(skipped.error);
    }
    return {};
}

QString SkippedPathsMessage(const std::vector<SkippedPath>& skipped)
{
    if (skipped.empty())
        return {};
    int notUtf8 = 0;
    int unreadable = 0;
    for (const SkippedPath& s : skipped)
        ++(s.reason == SkippedPath::Reason::NotUtf8 ? notUtf8 : unreadable);
    QStringList reasons;
    if (notUtf8)
        reasons << QStringLiteral("名前が UTF-8 ではないもの %1 個").arg(notUtf8);
    if (unreadable)
        reasons << QStringLiteral("開けないフォルダ %1 個").arg(unreadable);
    // For example, two non-UTF-8 names and one unreadable folder give "3 個のファイル・フォルダを読めませんでした（名前が
    // UTF-8 ではないもの 2 個、開けないフォルダ 1 個）".
    return QStringLiteral("%1 個のファイル・フォルダを読めませんでした（%2）")
        .arg(skipped.size())
        .arg(reasons.join(QStringLiteral("、")));
}

bool PasteableFileList(const QStringList& paths, const QStringList& extensions)
{
    // Only the first path is checked; the rest are not looked at.
    return !paths.isEmpty() && IsAcceptedFile(paths.first(), extensions);
}

} // namespace quillory

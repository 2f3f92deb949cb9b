/*
 * Decides whether a path can be handed to the desktop. It looks for xdg-open on PATH and asks
 * xdg-mime for the default application of the path's MIME type, then turns the outcome into a
 * message for the user. DesktopMimeType feeds both the query and the message, so the two name the
 * same type.
 */
#include "app/DesktopOpen.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace quillory {

QString DesktopMimeType(const QString& path)
{
    if (QFileInfo(path).isDir())
        return QStringLiteral("inode/directory");
    return QMimeDatabase().mimeTypeForFile(path).name();
}

DesktopOpener CheckDesktopOpener(const QString& path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return DesktopOpener::NoXdgOpen;
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty())
        return DesktopOpener::Ready; // nothing to ask: let xdg-open try
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), DesktopMimeType(path)});
    // A query that does not answer in time is not held against the file.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit) {
        // Killing the process and waiting briefly ends a query that ran past the timeout.
        query.kill();
        query.waitForFinished(500);
        return DesktopOpener::Ready;
    }
    // Empty output means xdg-mime names no default application, while any name at all counts as
    // Ready.
    return query.readAllStandardOutput().trimmed().isEmpty() ? DesktopOpener::NoApplication : DesktopOpener::Ready;
}

QString DesktopOpenerMessage(DesktopOpener state, const QString& path, bool folder)
{
    switch (state) {
    case DesktopOpener::Ready:
        return {};
    case DesktopOpener::NoXdgOpen:
        return path + QStringLiteral("\n\nファイルやフォルダを開くためのコマンド xdg-open が見つかりません。"
                                     "(xdg-utils パッケージに含まれています)");
    case DesktopOpener::NoApplication:
        return path + (folder ? QStringLiteral("\n\nこのフォルダを開くプログラムが設定されていません。")
                              : QStringLiteral("\n\nこの種類のファイル (") + DesktopMimeType(path) +
                                    QStringLiteral(") を開くプログラムが設定されていません。"));
    }
    return {};
}

} // namespace quillory

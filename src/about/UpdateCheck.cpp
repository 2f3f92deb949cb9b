/*
 * Builds the version box's strings, the update texts and the page and file addresses, then reads
 * the update page: FindUpdateFile picks the file named there and DecideUpdate compares its version
 * with verStr from VersionDigits. IsPlainFileName checks that name before anything is written, and
 * the download functions size the pieces, set the progress bar and judge how the download ended.
 */
#include "about/UpdateCheck.h"

#include <QStringList>

#include <climits>

namespace quillory {

QString VersionDigits(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    // A missing part, or one that is not a number, counts as 0.
    auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    // Major and minor keep one digit, the patch two: "1.2.3" gives "1203", and a minor of 12 gives
    // 2.
    return QStringLiteral("%1%2%3").arg(part(0) % 10).arg(part(1) % 10).arg(part(2) % 100, 2, 10, QLatin1Char('0'));
}

VersionBoxInfo ProgramVersionBox(const QString& version)
{
    VersionBoxInfo info;
    info.verNoMain = QLatin1Char('[') + version + QLatin1Char(']');
    info.verStr = VersionDigits(version);
    return info;
}

QString UpdateUserAgent(const QString& version)
{
    return QStringLiteral("Quillory/") + version;
}

QString DownloadQuestionText(const QString& fileName)
{
    return QStringLiteral("最新のアップデートファイルが見つかりました。\n'") + fileName +
           QStringLiteral("' をダウンロードしますか？");
}

QString ReplaceQuestionText(const QString& fileName)
{
    return QLatin1Char('\'') + fileName + QStringLiteral("' は既に有ります。\n置き換えますか？");
}

QString BadFileNameText(const QString& fileName)
{
    return QLatin1Char('\'') + fileName +
           QStringLiteral("' はファイル名として使えないため、ダウンロードしません。");
}

QString IncompleteDownloadText(const QString& fileName)
{
    return QLatin1Char('\'') + fileName +
           QStringLiteral("' を最後までダウンロード出来ませんでした。\n途中までのファイルは削除しました。");
}

namespace {

QString withSlash(const QString& base)
{
    return base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
}

} // namespace

QString UpdatePageAddress(const QString& base, const VersionBoxInfo& info)
{
    const QString b = base.trimmed();
    if (b.isEmpty())
        return {};
    // With base "a" and the defaults this gives "a/DownLoadHtml/UpdateFilePage.html"; the folder
    // is compared with a single blank before it is trimmed.
    QString address = withSlash(b);
    if (info.updateFolderName != QLatin1String(" "))
        address += info.updateFolderName.trimmed() + QLatin1Char('/');
    address += info.updateFileName.isEmpty() ? kDefaultUpdatePage : info.updateFileName;
    return address;
}

QString UpdateFileAddress(const QString& base, const VersionBoxInfo& info, const QString& fileName)
{
    const QString b = base.trimmed();
    if (b.isEmpty())
        return {};
    // The download folder is used as it is, neither trimmed nor checked for a blank.
    return withSlash(b) + info.updateDownFolder + QLatin1Char('/') + fileName;
}

std::optional<UpdateFile> FindUpdateFile(const QString& page, const QString& updateName)
{
    // An empty name would match at every position, so it finds nothing.
    if (updateName.isEmpty())
        return std::nullopt;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = page.indexOf(updateName, from);
        if (at < 0)
            return std::nullopt;
        const qsizetype tail = at + updateName.size();
        // For example "Quillory_Up0102.ZIP" gives version "0102" and file name
        // "Quillory_Up0102.zip", the extension written in lower case; near the end of the page the
        // text is shorter than four characters and does not match.
        if (page.mid(tail + 4, 4).toLower() == QLatin1String(".zip")) {
            const QString version = page.mid(tail, 4);
            return UpdateFile{updateName + version + QStringLiteral(".zip"), version};
        }
        // The search goes on after this occurrence, so the loop ends once indexOf finds no more.
        from = tail;
    }
}

UpdateDecision DecideUpdate(const QString& page, const VersionBoxInfo& info)
{
    const std::optional<UpdateFile> file = FindUpdateFile(page, info.updateName);
    if (!file)
        return {};
    // The text comparison is byte-wise: the versions are digits of the same width.
    const bool newer = info.verStr.toUtf8() < file->version.toUtf8();
    // "0100" against "0102" is offered; noChkDownLoad also offers an equal or older file, and no
    // file at all leaves the default NoUpdateFile.
    return {newer || info.noChkDownLoad ? UpdateVerdict::Offer : UpdateVerdict::Current, *file};
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The limit is in UTF-8 bytes, not characters: a kana takes three, so 85 kana pass and 86 do
    // not.
    if (name.toUtf8().size() > 255)
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

int DownloadPieceSize(qint64 bytesAvailable)
{
    // For example 0 or 5000 bytes give 1024, and 300 gives 300.
    if (bytesAvailable <= 0 || bytesAvailable > kDownloadPiece)
        return kDownloadPiece;
    return int(bytesAvailable);
}

int DownloadPieceCount(qint64 contentLength, int pieceSize)
{
    if (contentLength <= 0)
        return 0;
    const qint64 piece = pieceSize > 0 ? pieceSize : kDownloadPiece;
    // The division rounds up: 2049 bytes in pieces of 1024 make 3; a piece size of zero or less
    // falls back to 1024.
    const qint64 count = (contentLength + piece - 1) / piece;
    return count > qint64(INT_MAX) ? INT_MAX : int(count);
}

DownloadEnd JudgeDownload(std::optional<qint64> contentLength, qint64 written, bool stopped, bool readError)
{
    // A stop is reported as stopped even when a read also failed; with no stated length, any bytes
    // written still count as failed.
    if (stopped)
        return DownloadEnd::Stopped;
    if (readError || !contentLength || *contentLength != written)
        return DownloadEnd::Failed;
    return DownloadEnd::Complete;
}

} // namespace quillory

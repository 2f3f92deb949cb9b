#pragma once
// The version box's data and the update check's decisions, free of the network: the
// addresses asked for, the update file named on the update page, whether it is newer,
// the checks on the name before anything is written, and the download's piece and
// progress arithmetic. The window (about/ui) does the talking to the server.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quillory {

// What the version box shows and how it looks for updates.
struct VersionBoxInfo {
    QString applicationTitle = QStringLiteral("Quillory");
    QString verNo;                 // after the title, two blanks between
    QString verNoMain;             // the version line
    QString programerName;         // after "Programming by "
    QString year;
    QString corp = QStringLiteral("Morva");
    QString updateFileName;        // empty: kDefaultUpdatePage
    QString updateName = QStringLiteral("Quillory_Up");
    QString verStr;                // four digits, compared with the update files' versions
    QString updateFolderName = QStringLiteral("DownLoadHtml");
    QString updateDownFolder = QStringLiteral("UpdateFile");
    bool noChkDownLoad = false;    // offer the download even when not newer
};

inline const QString kDefaultUpdatePage = QStringLiteral("UpdateFilePage.html");

// The box of this program: title, "[version]" and the version as four digits
// (0.1.0 -> "0100": major, minor and patch, the patch taking two digits).
VersionBoxInfo ProgramVersionBox(const QString& version);
QString VersionDigits(const QString& version);
// The user agent of every request: "Quillory/" + version.
QString UpdateUserAgent(const QString& version);

// Texts of the check and the download.
inline const QString kNoConnectionText = QStringLiteral("インターネットに接続できません。");
inline const QString kNoUpdateFileText = QStringLiteral("アップデートファイルが有りません！");
inline const QString kCurrentVersionText = QStringLiteral("お使いのソフトは最新のバージョンです。");
inline const QString kDownloadErrorText = QStringLiteral("down load error");
inline const QString kDownloadStoppedText = QStringLiteral("ダウンロードを中止しました。");
inline const QString kNoUpdateAddressText =
    QStringLiteral("更新の確認先のアドレスが設定されていません。\n設定ファイルの \"updatebase\" に指定して下さい。");
inline const QString kChooseFolderTitle = QStringLiteral("保存先を選択して下さい");
inline const QString kUpdateCaption = QStringLiteral("Update");
inline const QString kStopCaption = QStringLiteral("中止");
QString DownloadQuestionText(const QString& fileName);
QString ReplaceQuestionText(const QString& fileName);
QString BadFileNameText(const QString& fileName);
QString IncompleteDownloadText(const QString& fileName);

// The update page's address: base, the page folder (trimmed) and "/" unless the
// folder is a single blank, then the page name. A base without a final "/" gets one.
// Empty when no base is set.
QString UpdatePageAddress(const QString& base, const VersionBoxInfo& info);
// The update file's address: base, the download folder, "/", the file name.
QString UpdateFileAddress(const QString& base, const VersionBoxInfo& info, const QString& fileName);

struct UpdateFile {
    QString fileName; // updateName + version + ".zip"
    QString version;  // the four characters before ".zip"
};
// The first place on the page where updateName is followed by four characters and
// ".zip" (the extension in any case); none when there is no such place.
std::optional<UpdateFile> FindUpdateFile(const QString& page, const QString& updateName);

enum class UpdateVerdict { NoUpdateFile, Current, Offer };
struct UpdateDecision {
    UpdateVerdict verdict = UpdateVerdict::NoUpdateFile;
    UpdateFile file;
};
// The check's decision on the page: offered when verStr is smaller than the file's
// version (text comparison) or noChkDownLoad is set.
UpdateDecision DecideUpdate(const QString& page, const VersionBoxInfo& info);

// A name that can only mean a file in the chosen folder: not empty, not "." or "..",
// no "/", "\", NUL or control character, at most 255 bytes in UTF-8.
bool IsPlainFileName(const QString& name);

// The download's piece size: the bytes available, at most 1024; nothing available
// yet counts as a full piece, so no count is ever divided by zero.
inline constexpr int kDownloadPiece = 1024;
int DownloadPieceSize(qint64 bytesAvailable);
// The progress bar's maximum: the pieces of the content, rounded up.
int DownloadPieceCount(qint64 contentLength, int pieceSize);

// How a download ended, from what arrived: complete only when the server stated the
// length and exactly that many bytes were written.
enum class DownloadEnd { Complete, Stopped, Failed };
DownloadEnd JudgeDownload(std::optional<qint64> contentLength, qint64 written, bool stopped, bool readError);

} // namespace quillory

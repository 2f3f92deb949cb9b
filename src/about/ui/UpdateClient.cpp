/*
 * Runs the update check and the download synchronously on the GUI thread. Run fetches the page,
 * lets DecideUpdate judge it and asks the user; download then streams the file into a QSaveFile.
 * Every wait spins a local QEventLoop, so button presses reach Stop while Run is still on the
 * stack. The one reply in flight is held in active_, a QPointer that turns null when the reply is
 * deleted, which lets Stop and the destructor abort it. Each ending shows its own message through
 * the prompt and returns one UpdateOutcome.
 */
#include "about/ui/UpdateClient.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace quillory {

UpdateClient::UpdateClient(VersionBoxInfo info, QString baseAddress, QString version, UserPrompt& prompt, Hooks hooks,
                           QObject* parent)
    : QObject(parent), info_(std::move(info)), base_(std::move(baseAddress)), version_(std::move(version)),
      prompt_(prompt), hooks_(std::move(hooks)), network_(new QNetworkAccessManager(this))
{
}

UpdateClient::~UpdateClient()
{
    // A reply that is still running is aborted before the network manager, a child of this object,
    // is destroyed.
    if (active_)
        active_->abort();
}

QNetworkReply* UpdateClient::get(const QString& address)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, UpdateUserAgent(version_));
    // A fresh copy, never a cached one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Content-Length must count the bytes we write: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    active_ = network_->get(request);
    return active_;
}

void UpdateClient::wait(QNetworkReply* reply, bool headersOnly)
{
    // A finished reply emits no more signals, so waiting on it would never return.
    if (reply->isFinished())
        return;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (headersOnly)
        connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    loop.exec();
}

UpdateOutcome UpdateClient::Run()
{
    const QString pageAddress = UpdatePageAddress(base_, info_);
    if (pageAddress.isEmpty()) {
        prompt_.ShowMessage(info_.applicationTitle, kNoUpdateAddressText, PromptIcon::Information);
        return UpdateOutcome::NoAddress;
    }
    QNetworkReply* reply = get(pageAddress);
    wait(reply, false);
    const bool ok = reply->error() == QNetworkReply::NoError;
    const QByteArray page = ok ? reply->readAll() : QByteArray();
    // The body has already been copied out, so the reply can go; active_ turns null once the reply
    // is deleted.
    reply->deleteLater();
    if (!ok) {
        prompt_.ShowMessage(info_.applicationTitle, kNoConnectionText, PromptIcon::Warning);
        return UpdateOutcome::NoConnection;
    }

    // The checks run in a fixed order: first whether there is a file, then its name, then whether
    // it is current. Only a newer file with a plain name reaches the question.
    const UpdateDecision d = DecideUpdate(QString::fromUtf8(page), info_);
    if (d.verdict == UpdateVerdict::NoUpdateFile) {
        prompt_.ShowMessage(info_.applicationTitle, kNoUpdateFileText, PromptIcon::Information);
        return UpdateOutcome::NoUpdateFile;
    }
    // The name comes from the page: it may only ever mean a file in the chosen folder,
    // and one that is not a plain name is no version to compare either.
    if (!IsPlainFileName(d.file.fileName)) {
        prompt_.ShowMessage(info_.applicationTitle, BadFileNameText(d.file.fileName), PromptIcon::Warning);
        return UpdateOutcome::BadName;
    }
    if (d.verdict == UpdateVerdict::Current) {
        prompt_.ShowMessage(info_.applicationTitle, kCurrentVersionText, PromptIcon::Information);
        return UpdateOutcome::Current;
    }
    Question q{kUpdateCaption, DownloadQuestionText(d.file.fileName), {Answer::Yes, Answer::No}};
    if (prompt_.Ask(q) != Answer::Yes)
        return UpdateOutcome::Declined;
    return download(d.file);
}

UpdateOutcome UpdateClient::download(const UpdateFile& file)
{
    // A missing chooser hook counts the same as a cancelled choice.
    const std::optional<QString> folder = hooks_.chooseFolder ? hooks_.chooseFolder() : std::nullopt;
    if (!folder || folder->isEmpty())
        return UpdateOutcome::NoFolder;
    const QString path = QDir(*folder).filePath(file.fileName);
    if (QFileInfo::exists(path)) {
        Question q{kUpdateCaption, ReplaceQuestionText(file.fileName), {Answer::Yes, Answer::No}};
        if (prompt_.Ask(q) != Answer::Yes)
            return UpdateOutcome::KeptExisting;
    }

    QNetworkReply* reply = get(UpdateFileAddress(base_, info_, file.fileName));
    wait(reply, true);
    // A status of 400 or above also counts as a failure, whatever error() reports; a missing
    // status reads as 0 and passes.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        reply->abort();
        reply->deleteLater();
        prompt_.ShowMessage(info_.applicationTitle, kNoConnectionText, PromptIcon::Warning);
        return UpdateOutcome::RequestFailed;
    }
    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!lengthHeader.isValid()) {
        // Without a stated length a cut-off body cannot be told from a whole one.
        reply->abort();
        reply->deleteLater();
        prompt_.ShowMessage(info_.applicationTitle, IncompleteDownloadText(file.fileName), PromptIcon::Warning);
        return UpdateOutcome::Failed;
    }
    const qint64 length = lengthHeader.toLongLong();
    // The piece size comes from what is already buffered after the headers, and the piece count
    // becomes the progress bar's maximum.
    const int piece = DownloadPieceSize(reply->bytesAvailable());
    pieceCount_ = DownloadPieceCount(length, piece);

    // Written beside the target and put in place only when whole: a failed or stopped
    // download leaves no partial file and an older file untouched.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        reply->abort();
        reply->deleteLater();
        prompt_.ShowMessage(info_.applicationTitle, kDownloadErrorText, PromptIcon::Warning);
        return UpdateOutcome::Failed;
    }
    // From here on Stop takes effect; before this point it returns at once. stopRequested_ is
    // cleared of any earlier download.
    downloading_ = true;
    stopRequested_ = false;
    if (hooks_.downloadStarted)
        hooks_.downloadStarted(pieceCount_);

    qint64 written = 0;
    bool writeError = false;
    // Reads at most one piece at a time while data is buffered. A short write sets writeError and
    // aborts the reply, which ends the loop. The progress value is the number of bytes written,
    // rounded up to whole pieces and capped at the count: with a piece of 4096, 5000 bytes give
    // (5000 + 4095) / 4096 = 2.
    auto drain = [&] {
        while (!writeError && reply->isOpen() && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(piece);
            if (chunk.isEmpty())
                break;
            if (out.write(chunk) != chunk.size())
                writeError = true;
            written += chunk.size();
            if (hooks_.downloadStep)
                hooks_.downloadStep(int(std::min<qint64>(pieceCount_, (written + piece - 1) / piece)));
        }
        if (writeError)
            reply->abort();
    };
    QEventLoop loop;
    const auto readConn = connect(reply, &QNetworkReply::readyRead, this, drain);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Data may already be in the buffer from the header wait, whose readyRead came before this
    // connection existed; a reply that has already finished will not emit finished again, so exec
    // is skipped.
    drain();
    if (!reply->isFinished())
        loop.exec();
    // Disconnected first, so the last drain is the only reader of the bytes left after finished.
    disconnect(readConn);
    if (!writeError)
        drain();
    // An abort made by Stop shows up as a network error; stopRequested_ keeps it from counting as
    // a read failure.
    const bool readError = writeError || (!stopRequested_ && reply->error() != QNetworkReply::NoError);
    reply->deleteLater();
    downloading_ = false;
    if (hooks_.downloadEnded)
        hooks_.downloadEnded();

    const DownloadEnd end = JudgeDownload(length, written, stopRequested_, readError);
    // commit runs only for a complete download. A failed commit falls through to the failure
    // message, which then reads as incomplete because readError is false.
    if (end != DownloadEnd::Complete || !out.commit()) {
        out.cancelWriting();
        if (end == DownloadEnd::Stopped) {
            prompt_.ShowMessage(info_.applicationTitle, kDownloadStoppedText, PromptIcon::Information);
            return UpdateOutcome::Stopped;
        }
        prompt_.ShowMessage(info_.applicationTitle,
                            readError ? kDownloadErrorText : IncompleteDownloadText(file.fileName),
                            PromptIcon::Warning);
        return UpdateOutcome::Failed;
    }
    if (hooks_.openFolder)
        hooks_.openFolder(*folder);
    return UpdateOutcome::Complete;
}

void UpdateClient::Stop()
{
    if (!downloading_)
        return;
    // The flag is set before the abort, so the error the abort causes is read as a stop.
    stopRequested_ = true;
    if (active_)
        active_->abort();
}

} // namespace quillory

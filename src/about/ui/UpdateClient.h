#pragma once
// The update check and download over HTTP: asks for the update page, decides with
// the core (about/UpdateCheck) and, when the user agrees, downloads the file into the
// chosen folder. It runs as the box's button asks, on the window's thread, letting
// the event loop run while it waits, so that the stop request arrives.
#include "about/UpdateCheck.h"
#include "model/UserPrompt.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quillory {

enum class UpdateOutcome {
    NoAddress,      // no base address set
    NoConnection,   // the page could not be fetched
    NoUpdateFile,
    Current,
    Declined,       // the download question answered No
    NoFolder,       // the folder chooser cancelled
    BadName,        // the name on the page is not a plain file name
    KeptExisting,   // the file is there and the user kept it
    RequestFailed,  // the file could not be fetched
    Complete,
    Stopped,
    Failed,         // cut short, no length stated, or not writable
};

class UpdateClient : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<std::optional<QString>()> chooseFolder; // empty: cancelled
        std::function<void(const QString& folder)> openFolder;
        std::function<void(int maximum)> downloadStarted;
        std::function<void(int value)> downloadStep;
        std::function<void()> downloadEnded;
    };

    UpdateClient(VersionBoxInfo info, QString baseAddress, QString version, UserPrompt& prompt, Hooks hooks,
                 QObject* parent = nullptr);
    ~UpdateClient() override;

    // The whole check and, when agreed, the download; returns when both are done.
    UpdateOutcome Run();
    // While a download runs: stop it (the partial file is deleted).
    void Stop();
    bool downloading() const { return downloading_; }
    // The progress bar's maximum of the last download (0 before any).
    int pieceCount() const { return pieceCount_; }

private:
    QNetworkReply* get(const QString& address);
    // Lets the event loop run until the reply is finished (or, with headersOnly, until
    // its headers are in).
    void wait(QNetworkReply* reply, bool headersOnly);
    UpdateOutcome download(const UpdateFile& file);

    VersionBoxInfo info_;
    QString base_;
    QString version_;
    UserPrompt& prompt_;
    Hooks hooks_;
    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> active_;
    bool downloading_ = false;
    bool stopRequested_ = false;
    int pieceCount_ = 0;
};

} // namespace quillory

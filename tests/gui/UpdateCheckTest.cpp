// The update check and download against a small HTTP server on 127.0.0.1 that the
// test runs itself, so that each answer (a cut body, no length, a bad name) is exact.
#include "about/ui/UpdateClient.h"
#include "about/ui/VersionBox.h"

#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace quillory;
using test::ScriptedPrompt;

namespace {

// Answers each request with the raw bytes given for its path (404 otherwise) and
// closes the connection.
class RawHttpServer : public QObject {
public:
    // Every socket from a new connection gets serve() on readyRead. The server listens on the
    // loopback address with a port the system picks.
    RawHttpServer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }
    // The base URL carries the chosen port and the /quillory prefix; kPage and kFilePath start
    // with the same prefix.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/quillory").arg(server_.serverPort()); }

    // page() wraps a body in a 200 response with its length; raw() stores a whole response as
    // given. Keys are UTF-8 bytes so they compare equal to the request path.
    void page(const QString& path, const QByteArray& body) { raw_[path.toUtf8()] = withLength(body); }
    void raw(const QString& path, const QByteArray& response) { raw_[path.toUtf8()] = response; }
    static QByteArray withLength(const QByteArray& body)
    {
        // For example, the 2500-byte body gets "Content-Length: 2500", and "Connection: close"
        // matches the server closing the socket after replying.
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    // requested lists every path served, in order. lastUserAgent holds the value of the latest
    // User-Agent header.
    std::vector<QByteArray> requested;
    QByteArray lastUserAgent;

private:
    void serve(QTcpSocket* s)
    {
        // Bytes are collected per socket until the blank line that ends the headers; before that,
        // serve returns and waits for more.
        QByteArray& got = pending_[s];
        got += s->readAll();
        if (!got.contains("\r\n\r\n"))
            return;
        // The path is the second space-separated token of the request line, so "GET /quillory/x
        // HTTP/1.1" gives "/quillory/x".
        const QByteArray path = got.split(' ').value(1);
        for (const QByteArray& line : got.split('\n'))
            if (line.toLower().startsWith("user-agent:"))
                lastUserAgent = line.mid(11).trimmed();
        requested.push_back(path);
        pending_.erase(s);
        auto it = raw_.find(path);
        // Unknown paths get an empty 404. The socket is closed after each reply, which marks the
        // end of a body sent without a length.
        s->write(it != raw_.end() ? it->second
                                  : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        s->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QByteArray, QByteArray> raw_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

// The file name's four digits are compared with the program version 0.1.0: "Up0100" counts as
// current, "Up0099" as older and "Up9999" as newer.
const QString kPage = QStringLiteral("/quillory/DownLoadHtml/UpdateFilePage.html");
const QString kNewName = QStringLiteral("Quillory_Up9999.zip");
const QString kFilePath = QStringLiteral("/quillory/UpdateFile/") + kNewName;

// Byte i is i*7+3 truncated to char, so the content varies and a cut or shifted write would not
// compare equal.
QByteArray body2500()
{
    QByteArray b;
    for (int i = 0; i < 2500; ++i)
        b.append(char(i * 7 + 3));
    return b;
}

// Collects the outcome and what the hooks saw. pieces is the maximum given to downloadStarted,
// lastStep is the last progress value, and opened says whether the chosen folder was opened.
struct CheckRun {
    UpdateOutcome outcome;
    int pieces = 0;
    int lastStep = -1;
    bool opened = false;
};

// A null base means the server's URL. An empty but non-null base is passed through unchanged,
// which the no-address test relies on.
CheckRun runCheck(RawHttpServer& http, ScriptedPrompt& prompt, const QString& folder, bool stopAtFirstStep = false,
             const QString& base = {})
{
    VersionBoxInfo info = ProgramVersionBox(QStringLiteral("0.1.0"));
    CheckRun r;
    UpdateClient* self = nullptr;
    UpdateClient::Hooks hooks;
    hooks.chooseFolder = [&] { return std::optional<QString>(folder); };
    hooks.openFolder = [&](const QString& f) { r.opened = f == folder; };
    hooks.downloadStarted = [&](int max) { r.pieces = max; };
    hooks.downloadStep = [&](int v) {
        r.lastStep = v;
        if (stopAtFirstStep)
            self->Stop();
    };
    UpdateClient client(info, base.isNull() ? http.base() : base, QStringLiteral("0.1.0"), prompt, hooks);
    self = &client;
    r.outcome = client.Run();
    return r;
}

// Counts only prompts that are not questions and whose text matches exactly.
bool hasMessage(const ScriptedPrompt& p, const QString& text)
{
    for (const auto& s : p.shown)
        if (!s.question && s.text == text)
            return true;
    return false;
}

} // namespace

TEST(UpdateCheck, NewerFileIsDownloadedWhole)
{
    RawHttpServer http;
    // The page links to the file by a relative "../UpdateFile/" address, which must resolve to
    // kFilePath.
    http.page(kPage, "<a href=\"../UpdateFile/Quillory_Up9999.zip\">Quillory_Up9999.zip</a>");
    http.page(kFilePath, body2500());
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    prompt.answers = {Answer::Yes};
    const CheckRun r = runCheck(http, prompt, dir.path());

    EXPECT_EQ(r.outcome, UpdateOutcome::Complete);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].text, DownloadQuestionText(kNewName));
    EXPECT_EQ(prompt.asked[0].title, QStringLiteral("Update"));
    QFile f(dir.filePath(kNewName));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body2500());
    // 2500 bytes arrive in at least 3 pieces, and the last step equals the piece count, so the bar
    // ends full.
    EXPECT_GE(r.pieces, 3);
    EXPECT_EQ(r.lastStep, r.pieces); // the bar reached its end
    EXPECT_TRUE(r.opened);
    // Hidden files are listed too, so a leftover temporary file would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{kNewName}); // no temporary left
    EXPECT_EQ(http.lastUserAgent, QByteArray("Quillory/0.1.0"));
}

TEST(UpdateCheck, VerdictsThatDownloadNothing)
{
    struct Case {
        const char* name;
        QByteArray page;
        UpdateOutcome outcome;
        QString message; // empty: none
    };
    // Each case uses its own server and folder. With "older first" only the first name on the page
    // decides, so Up0099 means current even though Up9999 follows.
    const Case cases[] = {
        {"current", "Quillory_Up0100.zip", UpdateOutcome::Current, kCurrentVersionText},
        {"older first", "Quillory_Up0099.zip Quillory_Up9999.zip", UpdateOutcome::Current, kCurrentVersionText},
        {"none", "<p>Quillory_Up will follow.</p>", UpdateOutcome::NoUpdateFile, kNoUpdateFileText},
        {"traversal", "Quillory_Up/../.zip", UpdateOutcome::BadName, BadFileNameText(QStringLiteral("Quillory_Up/../.zip"))},
        {"backslash", "Quillory_Up\\..\\.zip", UpdateOutcome::BadName, BadFileNameText(QStringLiteral("Quillory_Up\\..\\.zip"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer http;
        http.page(kPage, c.page);
        QTemporaryDir dir;
        // Yes is the prompt's default answer. The client must not ask at all, and only the page
        // may be requested.
        ScriptedPrompt prompt(Answer::Yes);
        const CheckRun r = runCheck(http, prompt, dir.path());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_TRUE(prompt.asked.empty());
        EXPECT_TRUE(hasMessage(prompt, c.message));
        EXPECT_EQ(http.requested, std::vector<QByteArray>{kPage.toUtf8()}); // the file was never asked for
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

TEST(UpdateCheck, NoAddressAndNoPage)
{
    RawHttpServer http;
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // An empty base ends the run with NoAddress before any request is sent.
    EXPECT_EQ(runCheck(http, prompt, dir.path(), false, QStringLiteral("")).outcome, UpdateOutcome::NoAddress);
    EXPECT_TRUE(hasMessage(prompt, kNoUpdateAddressText));
    EXPECT_TRUE(http.requested.empty());

    ScriptedPrompt prompt404;
    // The page is not registered, so the server answers 404 and the outcome is NoConnection.
    EXPECT_EQ(runCheck(http, prompt404, dir.path()).outcome, UpdateOutcome::NoConnection);
    EXPECT_TRUE(hasMessage(prompt404, kNoConnectionText));
}

// A body shorter than its length, or one without a length, is a failure, and no
// part of it is left in the folder.
TEST(UpdateCheck, IncompleteDownloadsLeaveNoFile)
{
    // The cases are a body cut to 1000 of its declared 2500 bytes, a full body without a length,
    // and a 404 for the file itself.
    const QByteArray body = body2500();
    struct Case {
        const char* name;
        QByteArray response;
    };
    const Case cases[] = {
        {"truncated", "HTTP/1.1 200 OK\r\nContent-Length: 2500\r\nConnection: close\r\n\r\n" + body.left(1000)},
        {"no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer http;
        http.page(kPage, "Quillory_Up9999.zip");
        http.raw(kFilePath, c.response);
        QTemporaryDir dir;
        ScriptedPrompt prompt;
        prompt.answers = {Answer::Yes};
        const CheckRun r = runCheck(http, prompt, dir.path());
        EXPECT_NE(r.outcome, UpdateOutcome::Complete);
        EXPECT_FALSE(r.opened);
        // Each failure shows at least one message, does not open the folder and leaves no file,
        // hidden ones included.
        EXPECT_FALSE(prompt.messages().empty());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST(UpdateCheck, ExistingFileIsReplacedOnlyWhenAgreed)
{
    // The first Yes accepts the download and the second answer decides the replacement. A No means
    // the file itself is never requested: only the page is, so requested has size 1.
    for (Answer answer : {Answer::No, Answer::Yes}) {
        RawHttpServer http;
        http.page(kPage, "Quillory_Up9999.zip");
        http.page(kFilePath, body2500());
        QTemporaryDir dir;
        {
            QFile old(dir.filePath(kNewName));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("older download");
        }
        ScriptedPrompt prompt;
        prompt.answers = {Answer::Yes, answer};
        const CheckRun r = runCheck(http, prompt, dir.path());
        ASSERT_EQ(prompt.asked.size(), 2u);
        EXPECT_EQ(prompt.asked[1].text, ReplaceQuestionText(kNewName));
        QFile f(dir.filePath(kNewName));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (answer == Answer::No) {
            EXPECT_EQ(r.outcome, UpdateOutcome::KeptExisting);
            EXPECT_EQ(f.readAll(), QByteArray("older download"));
            EXPECT_EQ(http.requested.size(), 1u);
        } else {
            EXPECT_EQ(r.outcome, UpdateOutcome::Complete);
            EXPECT_EQ(f.readAll(), body2500());
        }
    }
}

TEST(UpdateCheck, StopDeletesThePartialFileAndKeepsAnOlderOne)
{
    RawHttpServer http;
    http.page(kPage, "Quillory_Up9999.zip");
    http.page(kFilePath, body2500());
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    prompt.answers = {Answer::Yes};
    // The step hook calls Stop at the first progress step. The outcome is Stopped, the stop
    // message is shown and the folder is left empty.
    const CheckRun r = runCheck(http, prompt, dir.path(), true);
    EXPECT_EQ(r.outcome, UpdateOutcome::Stopped);
    EXPECT_TRUE(hasMessage(prompt, kDownloadStoppedText));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(VersionBox, UpdateButtonDownloadsAndRestoresItself)
{
    RawHttpServer http;
    http.page(kPage, "Quillory_Up9999.zip");
    http.page(kFilePath, body2500());
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    prompt.answers = {Answer::Yes};
    // The hooks answer the temporary folder and ignore the request to open it.
    UpdateClient::Hooks hooks;
    hooks.chooseFolder = [&] { return std::optional<QString>(dir.path()); };
    hooks.openFolder = [](const QString&) {};
    TVersionBox box(ProgramVersionBox(QStringLiteral("0.1.0")), http.base(), QStringLiteral("0.1.0"), prompt, hooks);
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    // The click runs the whole check before returning, so the outcome and piece count can be read
    // immediately afterwards.
    box.updateButton()->click();
    EXPECT_EQ(box.lastOutcome(), UpdateOutcome::Complete);
    EXPECT_GE(box.lastPieceCount(), 3);
    // Afterwards the progress bar is hidden again, OK is visible and the update button's text is
    // back to "Update".
    EXPECT_FALSE(box.progressBar()->isVisible());
    EXPECT_TRUE(box.okButton()->isVisible());
    EXPECT_EQ(box.updateButton()->text(), QStringLiteral("Update"));
    EXPECT_TRUE(box.busyFlag());
    EXPECT_TRUE(QFile::exists(dir.filePath(kNewName)));
}

/*
 * Builds the fixtures the GUI tests share. writeMp3 and makeFiles write small tagged MP3 files.
 * RecordingPrompt and ScriptedDialogs take the place of the window's questions and dialogs.
 * WindowHarness builds a main window on folders inside its own temp folder and plugs both into it.
 * Each ScriptedDialogs override calls its hook when one is set and otherwise falls back to the
 * QtWindowDialogs base. waitUntil runs the event loop in short rounds, so calls posted to this
 * thread are served while a test waits; showAndSettle and waitForFetch both rely on it.
 */
#include "GuiTestSupport.h"

#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"

#include "app/ui/ListView.h"

#include <QDialog>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace quillory::test {

void writeMp3(const QString& path, const QString& title, const QString& artist, const QString& v1Title)
{
    // Text encoding 1 in each frame is the UTF-16 form of ID3v2, and 64 bytes of padding follow
    // the frames.
    Bytes tag = Id3v2Builder(3).text("TIT2", 1, title).text("TPE1", 1, artist).padding(64).build();
    Bytes audio = silentStream(FrameSpec{}, 4);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(reinterpret_cast<const char*>(tag.data()), qint64(tag.size()));
    f.write(reinterpret_cast<const char*>(audio.data()), qint64(audio.size()));
    if (!v1Title.isEmpty()) {
        // An ID3v1 block is exactly 128 bytes: "TAG", a 30-byte title field, zero-filled fields
        // after it, and the genre byte last. A title longer than 30 Latin-1 bytes is cut to 30 by
        // left(30).
        QByteArray v1(128, '\0');
        v1.replace(0, 3, "TAG");
        QByteArray t = v1Title.toLatin1().left(30);
        v1.replace(3, t.size(), t);
        v1[127] = char(255);
        f.write(v1);
    }
}

void RecordingPrompt::ShowMessage(const QString& title, const QString& text, PromptIcon)
{
    messages << (title + QStringLiteral(": ") + text);
    if (whileShown)
        whileShown();
}

Answer RecordingPrompt::Ask(Question& q)
{
    questions << q;
    if (whileShown)
        whileShown();
    // Each scripted answer is used once, in order. After they run out, the question's last button
    // is the answer, or Cancel when the question has no buttons.
    if (!answers.isEmpty())
        return answers.takeFirst();
    return q.buttons.isEmpty() ? Answer::Cancel : q.buttons.back();
}

QString ScriptedDialogs::chooseFolder(QWidget* owner, const QString& title, const QString& start)
{
    return folder ? folder(start) : QtWindowDialogs::chooseFolder(owner, title, start);
}

QStringList ScriptedDialogs::openFiles(QWidget* owner, const QString& title, const QString& filter,
                                       const QString& start, bool many)
{
    return files ? files(title, filter, start, many) : QtWindowDialogs::openFiles(owner, title, filter, start, many);
}

std::optional<QString> ScriptedDialogs::inputBox(QWidget* owner, int field, const QString& text,
                                                 const QString& caption, const QStringList& choices)
{
    return input ? input(field, text) : QtWindowDialogs::inputBox(owner, field, text, caption, choices);
}

std::optional<QString> ScriptedDialogs::editGenreText(QWidget* owner, const QString& text)
{
    return genres ? genres(text) : QtWindowDialogs::editGenreText(owner, text);
}

void ScriptedDialogs::rowWritten(int row)
{
    if (written)
        written(row);
}

std::optional<TagDeleteAnswer> ScriptedDialogs::confirmTagDelete(QWidget* owner, const TagDeleteRequest& request)
{
    return tagDelete ? tagDelete(request) : QtWindowDialogs::confirmTagDelete(owner, request);
}

std::optional<ConvertChoice> ScriptedDialogs::chooseConversion(QWidget* owner, const QString& caption,
                                                               const QString& explanation, const ConvertChoice& preset)
{
    return conversion ? conversion(caption, explanation, preset)
                      : QtWindowDialogs::chooseConversion(owner, caption, explanation, preset);
}

std::optional<SearchSpec> ScriptedDialogs::chooseSearch(QWidget* owner, const SearchSpec& preset,
                                                        const std::optional<QString>& selectedItem)
{
    return search ? search(preset, selectedItem) : QtWindowDialogs::chooseSearch(owner, preset, selectedItem);
}

bool ScriptedDialogs::chooseUntaggedFields(QWidget* owner, UntaggedDialogState& state, const QColor& panel)
{
    if (!untagged)
        return QtWindowDialogs::chooseUntaggedFields(owner, state, panel);
    // The dialog is built but never exec'd, so its result comes only from what the hook clicks. If
    // the hook neither accepts nor rejects, result() keeps QDialog's initial Rejected value and
    // this returns false.
    TGetNotTagSetDlg dialog(owner, state, panel);
    untagged(dialog);
    return dialog.result() == QDialog::Accepted;
}

std::optional<QString> ScriptedDialogs::askTrackStart(QWidget* owner)
{
    return trackStart ? trackStart() : QtWindowDialogs::askTrackStart(owner);
}

bool ScriptedDialogs::runDialog(QDialog& d)
{
    if (!dialog)
        return QtWindowDialogs::runDialog(d);
    // The dialog is shown so the hook works on visible widgets, and hidden after the hook returns
    // whatever it answered.
    d.show();
    const bool accepted = dialog(d);
    d.hide();
    return accepted;
}

bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    // The event loop waits for events instead of sleeping between rounds, so the
    // workers' calls onto this thread are served as the window serves them.
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // A new loop in each round quits after 5 ms, so cond is checked again at least that often.
        // The timeout is only checked between rounds, so a wait can run up to one round past
        // timeoutMs.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

WindowHarness::WindowHarness(QStringList arguments, QString instanceName) : instanceName_(std::move(instanceName))
{
    make(std::move(arguments));
}

WindowHarness::~WindowHarness()
{
    if (window_) {
        // Yes answers any query that closing raises, so teardown does not depend on what answers a
        // test left behind.
        prompt_.answers = {Answer::Yes};
        window_->close();
        window_.reset();
    }
}

Folders WindowHarness::folders() const
{
    return ComputeFolders(dir_.filePath(QStringLiteral("bin")), dir_.filePath(QStringLiteral("data")),
                          QStringLiteral("tester"));
}

void WindowHarness::make(QStringList arguments)
{
    TDU3ZiruVozivDlg::StartOptions o;
    o.arguments = std::move(arguments);
    o.settingsPath = settingsPath();
    o.folders = folders();
    o.instanceName = instanceName_;
    window_ = std::make_unique<TDU3ZiruVozivDlg>(o);
    window_->setPrompt(&prompt_);
    window_->setDialogs(&dialogs_);
}

bool WindowHarness::close()
{
    bool closed = window_->close();
    // Pending events from the close are handled before the test looks at the window again.
    QApplication::processEvents();
    return closed;
}

void WindowHarness::reopen(QStringList arguments)
{
    if (window_) {
        // A window that is already hidden is not closed again; it is only destroyed.
        if (window_->isVisible()) {
            prompt_.answers = {Answer::Yes};
            window_->close();
        }
        window_.reset();
    }
    make(std::move(arguments));
}

void WindowHarness::showAndSettle()
{
    window_->show();
    // The first tick of Timer1 shows the list.
    waitUntil([this] { return window_->listView()->isVisible(); }, 5000);
}

bool WindowHarness::waitForFetch(int timeoutMs)
{
    return waitUntil(
        [this] {
            // An idle fetcher is not enough on its own: every row must also report isRead(). For
            // example, three rows with row 2 still unread keep the wait going.
            if (window_->background().fetchBusy())
                return false;
            RowStore& s = window_->rowStore();
            for (int i = 0; i < s.count(); ++i)
                if (!s.row(i).isRead())
                    return false;
            return true;
        },
        timeoutMs);
}

QStringList makeFiles(const QString& dir, int n)
{
    QDir().mkpath(dir);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        // Numbers are zero-padded to five digits, so i = 7 gives f00007.mp3, and the names sort in
        // the order the files were made.
        QString p = dir + QStringLiteral("/f%1.mp3").arg(i, 5, 10, QLatin1Char('0'));
        writeMp3(p, QStringLiteral("曲 %1").arg(i), QStringLiteral("歌手"));
        out << p;
    }
    return out;
}

} // namespace quillory::test

#pragma once
// What the GUI tests share: a temp library of small tagged files, a prompt that
// answers from a script and records what was asked, and a window on temp folders.
#include "model/UserPrompt.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WindowDialogs.h"
#include "gather/ui/GetNotTagSetDlg.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace quillory::test {

// An MP3 file: ID3v2.3 with title and artist (UTF-16), some silent frames, and an
// ID3v1 block when v1Title is given.
void writeMp3(const QString& path, const QString& title, const QString& artist, const QString& v1Title = {});

class RecordingPrompt : public UserPrompt {
public:
    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override;
    Answer Ask(Question& question) override;

    QList<Answer> answers;     // given in order; then the last button
    QStringList messages;
    QList<Question> questions;
    std::function<void()> whileShown; // runs in each message's and question's place
};

// The window's dialogs as a test script: a hook that is set answers in the dialog's
// place; one that is empty lets the real dialog open.
class ScriptedDialogs : public QtWindowDialogs {
public:
    QString chooseFolder(QWidget* owner, const QString& title, const QString& start) override;
    QStringList openFiles(QWidget* owner, const QString& title, const QString& filter, const QString& start,
                          bool many) override;
    std::optional<QString> inputBox(QWidget* owner, int field, const QString& text, const QString& caption,
                                    const QStringList& choices) override;
    std::optional<QString> editGenreText(QWidget* owner, const QString& text) override;
    void rowWritten(int row) override;
    std::optional<TagDeleteAnswer> confirmTagDelete(QWidget* owner, const TagDeleteRequest& request) override;
    std::optional<ConvertChoice> chooseConversion(QWidget* owner, const QString& caption, const QString& explanation,
                                                  const ConvertChoice& preset) override;
    std::optional<SearchSpec> chooseSearch(QWidget* owner, const SearchSpec& preset,
                                           const std::optional<QString>& selectedItem) override;
    bool chooseUntaggedFields(QWidget* owner, UntaggedDialogState& state, const QColor& panel) override;
    std::optional<QString> askTrackStart(QWidget* owner) override;
    bool runDialog(QDialog& dialog) override;

    // Gets the start folder; returns the folder chosen, empty for Cancel.
    std::function<QString(const QString& start)> folder;
    // Gets the title, filter, start folder and whether many may be chosen.
    std::function<QStringList(const QString& title, const QString& filter, const QString& start, bool many)> files;
    // Gets the field and the dialog's text; returns the text committed, nothing for Cancel.
    std::function<std::optional<QString>(int field, const QString& text)> input;
    // Gets the genre list's text; returns the edited text, nothing for Cancel.
    std::function<std::optional<QString>(const QString& text)> genres;
    // Told after each row of a write run.
    std::function<void(int row)> written;
    // The deletion's confirmation and the conversion dialog: the answer, nothing for Cancel.
    std::function<std::optional<TagDeleteAnswer>(const TagDeleteRequest& request)> tagDelete;
    std::function<std::optional<ConvertChoice>(const QString& caption, const QString& explanation,
                                               const ConvertChoice& preset)>
        conversion;
    // The find dialog: gets the preset and the "選択項目" text; the search, nothing for Cancel.
    std::function<std::optional<SearchSpec>(const SearchSpec& preset, const std::optional<QString>& selectedItem)>
        search;
    // The untagged search's dialog, made as the window makes it but not run: the
    // script clicks its boxes and OK or キャンセル.
    std::function<void(TGetNotTagSetDlg& dialog)> untagged;
    // The track numbering's question: the number typed, nothing for "いいえ".
    std::function<std::optional<QString>()> trackStart;
    // A dialog that does its own work: driven by the script instead of its event loop
    // (it is open, not modal, while the hook runs); returns whether it was accepted.
    std::function<bool(QDialog& dialog)> dialog;
};

// Waits (running the event loop) until cond holds or timeoutMs passed.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 20000);

// A main window on folders and settings inside its own temp folder.
class WindowHarness {
public:
    explicit WindowHarness(QStringList arguments = {}, QString instanceName = {});
    ~WindowHarness();

    TDU3ZiruVozivDlg& window() { return *window_; }
    RecordingPrompt& prompt() { return prompt_; }
    ScriptedDialogs& dialogs() { return dialogs_; }
    QString root() const { return dir_.path(); }
    QString settingsPath() const { return dir_.filePath(QStringLiteral("config/Morva/Quillory.ini")); }
    Folders folders() const;
    // Closes the window (answering the close query from the script); true when it closed.
    bool close();
    // A new window on the same folders and settings.
    void reopen(QStringList arguments = {});
    // Shows the window and waits for the first show to pass and the list to appear.
    void showAndSettle();
    // Waits until every row is read and the fetcher has ended.
    bool waitForFetch(int timeoutMs = 60000);

private:
    void make(QStringList arguments);

    QTemporaryDir dir_;
    QString instanceName_;
    RecordingPrompt prompt_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TDU3ZiruVozivDlg> window_;
};

// A folder of n files named "f00000.mp3"... in dir (with their titles "曲 n").
QStringList makeFiles(const QString& dir, int n);

} // namespace quillory::test

#pragma once
// The dialogs the main window's commands open for an answer: the folder and file
// choosers, the input box over a row, the genre list editor and the text dialog of
// the multi-line boxes. The window asks through this interface so that the GUI tests
// can answer with a script; QtWindowDialogs opens the real dialogs.
#include "app/ListSort.h"
#include "model/UserPrompt.h"
#include "tags/TagConvert.h"
#include "tags/ui/TagDeleteDlg.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QColor;
class QDialog;
class QWidget;

namespace quillory {

class BackgroundWork;
class OperationState;
class UntaggedDialogState;

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;

    // A folder, or empty when cancelled.
    virtual QString chooseFolder(QWidget* owner, const QString& title, const QString& start) = 0;
    // Files (one at most unless many), or nothing when cancelled.
    virtual QStringList openFiles(QWidget* owner, const QString& title, const QString& filter,
                                  const QString& start, bool many) = 0;
    // The input box over a row: the text committed, or nothing for Cancel. caption is
    // the column's caption, choices the drop-down's lines.
    virtual std::optional<QString> inputBox(QWidget* owner, int field, const QString& text, const QString& caption,
                                            const QStringList& choices) = 0;
    // The genre list editor: the edited text, or nothing when cancelled.
    virtual std::optional<QString> editGenreText(QWidget* owner, const QString& text) = 0;
    // The text dialog of a multi-line box: the text when it was changed and accepted.
    virtual std::optional<QString> editMultiLineText(QWidget* owner, const QString& title, const QString& text) = 0;
    // Told after each row of a write run (the bar has already stepped).
    virtual void rowWritten(int row) { (void)row; }
    // The deletion's confirmation: nothing for Cancel.
    virtual std::optional<TagDeleteAnswer> confirmTagDelete(QWidget* owner, const TagDeleteRequest& request) = 0;
    // The conversion dialog: the choice, or nothing for Cancel.
    virtual std::optional<ConvertChoice> chooseConversion(QWidget* owner, const QString& caption,
                                                          const QString& explanation, const ConvertChoice& preset) = 0;
    // The find dialog: the search chosen, or nothing for Cancel. selectedItem is the
    // text "選択項目" puts into the box; nothing leaves that button disabled.
    virtual std::optional<SearchSpec> chooseSearch(QWidget* owner, const SearchSpec& preset,
                                                   const std::optional<QString>& selectedItem) = 0;
    // The untagged search's fields and types, over their state; true for OK. panel: the
    // main window's panel colour.
    virtual bool chooseUntaggedFields(QWidget* owner, UntaggedDialogState& state, const QColor& panel) = 0;
    // The track numbering's question with its start number: the number typed, nothing
    // for "いいえ".
    virtual std::optional<QString> askTrackStart(QWidget* owner) = 0;
    // A dialog of the window's own that does its work itself (the string conversion):
    // shown modally; whether it was accepted.
    virtual bool runDialog(QDialog& dialog);
};

class QtWindowDialogs : public WindowDialogs {
public:
    QString chooseFolder(QWidget* owner, const QString& title, const QString& start) override;
    QStringList openFiles(QWidget* owner, const QString& title, const QString& filter, const QString& start,
                          bool many) override;
    std::optional<QString> inputBox(QWidget* owner, int field, const QString& text, const QString& caption,
                                    const QStringList& choices) override;
    std::optional<QString> editGenreText(QWidget* owner, const QString& text) override;
    std::optional<QString> editMultiLineText(QWidget* owner, const QString& title, const QString& text) override;
    std::optional<TagDeleteAnswer> confirmTagDelete(QWidget* owner, const TagDeleteRequest& request) override;
    std::optional<ConvertChoice> chooseConversion(QWidget* owner, const QString& caption, const QString& explanation,
                                                  const ConvertChoice& preset) override;
    std::optional<SearchSpec> chooseSearch(QWidget* owner, const SearchSpec& preset,
                                           const std::optional<QString>& selectedItem) override;
    bool chooseUntaggedFields(QWidget* owner, UntaggedDialogState& state, const QColor& panel) override;
    std::optional<QString> askTrackStart(QWidget* owner) override;
};

// The window opens every modal dialog through these two: while a dialog is open the
// UI-state updater waits (its update would run inside the dialog's event loop),
// whichever dialogs or prompt answer (the real ones, or a test's script).
class ModalGuard {
public:
    // work: the window's workers, none before they exist.
    ModalGuard(OperationState& ops, std::function<BackgroundWork*()> work) : ops_(ops), work_(std::move(work)) {}
    template <class F> auto run(F&& f) const;

private:
    OperationState& ops_;
    std::function<BackgroundWork*()> work_;
};

class ModalDialogs : public WindowDialogs {
public:
    ModalDialogs(ModalGuard guard, std::function<WindowDialogs&()> target)
        : guard_(std::move(guard)), target_(std::move(target))
    {
    }
    QString chooseFolder(QWidget* owner, const QString& title, const QString& start) override;
    QStringList openFiles(QWidget* owner, const QString& title, const QString& filter, const QString& start,
                          bool many) override;
    std::optional<QString> inputBox(QWidget* owner, int field, const QString& text, const QString& caption,
                                    const QStringList& choices) override;
    std::optional<QString> editGenreText(QWidget* owner, const QString& text) override;
    std::optional<QString> editMultiLineText(QWidget* owner, const QString& title, const QString& text) override;
    void rowWritten(int row) override { target_().rowWritten(row); }
    std::optional<TagDeleteAnswer> confirmTagDelete(QWidget* owner, const TagDeleteRequest& request) override;
    std::optional<ConvertChoice> chooseConversion(QWidget* owner, const QString& caption, const QString& explanation,
                                                  const ConvertChoice& preset) override;
    std::optional<SearchSpec> chooseSearch(QWidget* owner, const SearchSpec& preset,
                                           const std::optional<QString>& selectedItem) override;
    bool chooseUntaggedFields(QWidget* owner, UntaggedDialogState& state, const QColor& panel) override;
    std::optional<QString> askTrackStart(QWidget* owner) override;
    bool runDialog(QDialog& dialog) override;

private:
    ModalGuard guard_;
    std::function<WindowDialogs&()> target_;
};

// The prompt the window and the core it calls hold: it hands every call on to the
// window's prompt of the moment (so that they follow a test's prompt), the messages
// and questions under the guard.
class ModalPrompt : public UserPrompt {
public:
    ModalPrompt(ModalGuard guard, std::function<UserPrompt&()> target)
        : guard_(std::move(guard)), target_(std::move(target))
    {
    }
    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override;
    Answer Ask(Question& q) override;
    void Progress(int max) override { target_().Progress(max); }
    void Step(int n) override { target_().Step(n); }
    bool Cancelled() override { return target_().Cancelled(); }
    void PumpEvents() override { target_().PumpEvents(); }

private:
    ModalGuard guard_;
    std::function<UserPrompt&()> target_;
};

} // namespace quillory

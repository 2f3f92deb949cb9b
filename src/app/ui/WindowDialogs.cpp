/*
 * QtWindowDialogs opens the real dialogs, turning OK into a value and anything else into nothing,
 * an empty result or false. ModalDialogs and ModalPrompt hand each call on to the object their
 * target_ function returns at that moment, so a test that swaps the window's dialogs or prompt is
 * followed. ModalGuard::run wraps each of those calls: when the window's workers exist, it holds a
 * SuspendUi LongOperation for the call's length. rowWritten and the prompt's progress, step,
 * cancel and pump calls go straight to the target without the guard. The base runDialog only shows
 * the dialog modally; ModalDialogs overrides it to add the guard.
 */
#include "app/ui/WindowDialogs.h"

#include "tags/ui/TagChgDlg.h"

#include "app/GenreLists.h"
#include "app/ui/FindDlg.h"
#include "app/ui/InputDlg.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MsgYesNoDlg.h"
#include "app/ui/TextDlg.h"
#include "gather/ui/GetNotTagSetDlg.h"
#include "tools/SmallEdits.h"

#include <QDialog>
#include <QFileDialog>

#include <optional>

namespace quillory {

QString QtWindowDialogs::chooseFolder(QWidget* owner, const QString& title, const QString& start)
{
    // Cancel returns an empty string.
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

QStringList QtWindowDialogs::openFiles(QWidget* owner, const QString& title, const QString& filter,
                                       const QString& start, bool many)
{
    if (many)
        return QFileDialog::getOpenFileNames(owner, title, start, filter);
    // In single mode the one name is wrapped in a list, so Cancel yields a list holding one empty
    // string, not an empty list.
    return {QFileDialog::getOpenFileName(owner, title, start, filter)};
}

std::optional<QString> QtWindowDialogs::inputBox(QWidget* owner, int field, const QString& text,
                                                 const QString& caption, const QStringList& choices)
{
    TInputDlg d(owner, text, field, caption);
    // The choices reach the dialog as one newline-separated text.
    d.setChoices(choices.join(QLatin1Char('\n')));
    if (d.exec() == QDialog::Accepted)
        return d.text();
    return std::nullopt;
}

std::optional<QString> QtWindowDialogs::editGenreText(QWidget* owner, const QString& text)
{
    // OK returns the text whether or not it was edited, unlike editMultiLineText.
    TTextDlg dialog(owner, kGenreEditorCaption);
    dialog.setText(text);
    dialog.showButtons(true);
    if (dialog.exec() == QDialog::Accepted)
        return dialog.text();
    return std::nullopt;
}

std::optional<QString> QtWindowDialogs::editMultiLineText(QWidget* owner, const QString& title, const QString& text)
{
    TTextDlg d(owner, title);
    d.setText(text);
    d.showButtons(true);
    // OK without any edit gives nothing, the same as Cancel.
    if (d.exec() == QDialog::Accepted && d.modified())
        return d.text();
    return std::nullopt;
}

template <class F> auto ModalGuard::run(F&& f) const
{
    // Before the workers exist work_ returns null and the call runs without the guard.
    std::optional<LongOperation> modal;
    if (BackgroundWork* work = work_())
        modal.emplace(ops_, *work, LongOperation::SuspendUi);
    // The result is built while the operation is still held; its destructor runs only after run
    // returns.
    return f();
}

QString ModalDialogs::chooseFolder(QWidget* owner, const QString& title, const QString& start)
{
    // target_ is called on every use, so the dialogs answering can change between calls.
    return guard_.run([&] { return target_().chooseFolder(owner, title, start); });
}

QStringList ModalDialogs::openFiles(QWidget* owner, const QString& title, const QString& filter,
                                    const QString& start, bool many)
{
    return guard_.run([&] { return target_().openFiles(owner, title, filter, start, many); });
}

std::optional<QString> ModalDialogs::inputBox(QWidget* owner, int field, const QString& text,
                                              const QString& caption, const QStringList& choices)
{
    return guard_.run([&] { return target_().inputBox(owner, field, text, caption, choices); });
}

std::optional<QString> ModalDialogs::editGenreText(QWidget* owner, const QString& text)
{
    return guard_.run([&] { return target_().editGenreText(owner, text); });
}

std::optional<QString> ModalDialogs::editMultiLineText(QWidget* owner, const QString& title, const QString& text)
{
    return guard_.run([&] { return target_().editMultiLineText(owner, title, text); });
}

std::optional<TagDeleteAnswer> ModalDialogs::confirmTagDelete(QWidget* owner, const TagDeleteRequest& request)
{
    return guard_.run([&] { return target_().confirmTagDelete(owner, request); });
}

std::optional<ConvertChoice> ModalDialogs::chooseConversion(QWidget* owner, const QString& caption,
                                                            const QString& explanation, const ConvertChoice& preset)
{
    return guard_.run([&] { return target_().chooseConversion(owner, caption, explanation, preset); });
}

std::optional<TagDeleteAnswer> QtWindowDialogs::confirmTagDelete(QWidget* owner, const TagDeleteRequest& request)
{
    TTagDeleteMsgDlg dlg(owner, request);
    // Closing or Cancel gives nothing; only OK reads the dialog's answer.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.answer();
}

std::optional<ConvertChoice> QtWindowDialogs::chooseConversion(QWidget* owner, const QString& caption,
                                                               const QString& explanation, const ConvertChoice& preset)
{
    TTagChgDlg dlg(owner, caption, explanation, preset);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.choice();
}

std::optional<SearchSpec> ModalDialogs::chooseSearch(QWidget* owner, const SearchSpec& preset,
                                                     const std::optional<QString>& selectedItem)
{
    return guard_.run([&] { return target_().chooseSearch(owner, preset, selectedItem); });
}

bool ModalDialogs::runDialog(QDialog& dialog)
{
    return guard_.run([&] { return target_().runDialog(dialog); });
}

bool WindowDialogs::runDialog(QDialog& dialog)
{
    // No guard here; ModalDialogs wraps this in the guard.
    return dialog.exec() == QDialog::Accepted;
}

std::optional<SearchSpec> QtWindowDialogs::chooseSearch(QWidget* owner, const SearchSpec& preset,
                                                        const std::optional<QString>& selectedItem)
{
    TFindDlg dlg(owner, preset, selectedItem);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.search();
}

bool ModalDialogs::chooseUntaggedFields(QWidget* owner, UntaggedDialogState& state, const QColor& panel)
{
    return guard_.run([&] { return target_().chooseUntaggedFields(owner, state, panel); });
}

std::optional<QString> ModalDialogs::askTrackStart(QWidget* owner)
{
    return guard_.run([&] { return target_().askTrackStart(owner); });
}

bool QtWindowDialogs::chooseUntaggedFields(QWidget* owner, UntaggedDialogState& state, const QColor& panel)
{
    TGetNotTagSetDlg dlg(owner, state, panel);
    // The dialog edits state directly; the return value only tells whether OK was pressed.
    return dlg.exec() == QDialog::Accepted;
}

std::optional<QString> QtWindowDialogs::askTrackStart(QWidget* owner)
{
    TMsgYesNoDlg dlg(owner, kTrackNumberingTitle, kTrackNumberingQuestion);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The typed start number is returned as text.
    return dlg.number();
}

void ModalPrompt::ShowMessage(const QString& title, const QString& text, PromptIcon icon)
{
    // ShowMessage returns nothing, so run's deduced return type is void here.
    guard_.run([&] { target_().ShowMessage(title, text, icon); });
}

Answer ModalPrompt::Ask(Question& q)
{
    return guard_.run([&] { return target_().Ask(q); });
}

} // namespace quillory

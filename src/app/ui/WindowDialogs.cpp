#include "app/ui/WindowDialogs.h"

#include "app/GenreLists.h"
#include "app/ui/InputDlg.h"
#include "app/ui/TextDlg.h"

#include <QFileDialog>

namespace quillory {

QString QtWindowDialogs::chooseFolder(QWidget* owner, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

QStringList QtWindowDialogs::openFiles(QWidget* owner, const QString& title, const QString& filter,
                                       const QString& start, bool many)
{
    if (many)
        return QFileDialog::getOpenFileNames(owner, title, start, filter);
    return {QFileDialog::getOpenFileName(owner, title, start, filter)};
}

std::optional<QString> QtWindowDialogs::inputBox(QWidget* owner, int field, const QString& text,
                                                 const QString& caption, const QStringList& choices)
{
    TInputDlg d(owner, text, field, caption);
    d.setChoices(choices.join(QLatin1Char('\n')));
    if (d.exec() == QDialog::Accepted)
        return d.text();
    return std::nullopt;
}

std::optional<QString> QtWindowDialogs::editGenreText(QWidget* owner, const QString& text)
{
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
    if (d.exec() == QDialog::Accepted && d.modified())
        return d.text();
    return std::nullopt;
}

} // namespace quillory

#pragma once
// The dialogs the main window's commands open for an answer: the folder and file
// choosers, the input box over a row, the genre list editor and the text dialog of
// the multi-line boxes. The window asks through this interface so that the GUI tests
// can answer with a script; QtWindowDialogs opens the real dialogs.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace quillory {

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
};

} // namespace quillory

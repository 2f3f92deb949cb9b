/*
 * Asks whether track numbers should be set in list order, starting from a number the user types.
 * The box accepts only digits and starts at "1", and Yes (the default) and No accept or reject the
 * dialog. Editing the number rewrites the question through TrackQuestion. After exec the caller
 * reads number().
 */
#include "app/ui/MsgYesNoDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quillory {

QString TMsgYesNoDlg::TrackQuestion(const QString& number)
{
    // The number goes into the text just as typed, so an empty box gives a sentence with no number
    // in it.
    return QStringLiteral("選択したリストの順にトラック番号を ") + number +
           QStringLiteral(" から設定します。\nよろしいですか？");
}

TMsgYesNoDlg::TMsgYesNoDlg(QWidget* owner, const QString& caption, const QString& question) : QDialog(owner)
{
    setObjectName(QStringLiteral("TMsgYesNoDlg"));
    setWindowTitle(caption);
    auto* outer = new QVBoxLayout(this);
    question_ = new QLabel(question, this);
    question_->setTextFormat(Qt::PlainText);
    question_->setWordWrap(true);
    outer->addWidget(question_);
    auto* numRow = new QHBoxLayout;
    numRow->addWidget(new QLabel(QStringLiteral("開始する番号"), this));
    number_ = new QLineEdit(QStringLiteral("1"), this);
    number_->setObjectName(QStringLiteral("StartNumber"));
    number_->setToolTip(QStringLiteral("開始番号"));
    // The pattern also allows an empty string and sets no length limit, so number() may be "" or a
    // very long run of digits.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number_));
    number_->setMaximumWidth(80);
    numRow->addWidget(number_);
    numRow->addStretch();
    outer->addLayout(numRow);
    auto* row = new QHBoxLayout;
    row->addStretch();
    yes_ = new QPushButton(QStringLiteral("はい"), this);
    // As the default button, Yes answers Enter.
    yes_->setDefault(true);
    no_ = new QPushButton(QStringLiteral("いいえ"), this);
    row->addWidget(yes_);
    row->addWidget(no_);
    row->addStretch();
    outer->addLayout(row);
    connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only for the user's own edits, so the question given to the constructor
    // stays shown until the first keystroke. It should therefore match the starting number "1".
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& n) { question_->setText(TrackQuestion(n)); });
    setMinimumWidth(380);
}

QString TMsgYesNoDlg::number() const
{
    // The text is returned raw; parsing it and handling an empty value are left to the caller.
    return number_->text();
}

QString TMsgYesNoDlg::question() const
{
    return question_->text();
}

} // namespace quillory

/*
 * Builds the progress window: a message line that blinks between two marks, a 0 to 100 bar and a
 * centred "キャンセル" button. The first time it is shown, it starts a one-second blink timer and, 10
 * ms later, runs the caller's work in the same thread, then accepts. While the work runs, the
 * button, Escape and the close box only set the caller's flag. MsgCancelPrompt gives the work the
 * bar, that flag and a throttled event pump, so the window can repaint and a click on Cancel is
 * seen during the work.
 */
#include "app/ui/MsgCancelDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillory {

TMsgCancelDlg::TMsgCancelDlg(QWidget* owner, bool* cancelFlag) : QDialog(owner), cancelFlag_(cancelFlag)
{
    setObjectName(QStringLiteral("TMsgCancelDlg"));
    setWindowTitle(QStringLiteral("ファイルのコピー"));
    setMinimumWidth(420);
    auto* outer = new QVBoxLayout(this);
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("MessageLine"));
    line_->setTextFormat(Qt::PlainText);
    outer->addWidget(line_);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    outer->addWidget(bar_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    row->addWidget(cancel_);
    row->addStretch();
    outer->addLayout(row);
    // The button never closes the dialog; the work has to poll the flag and return.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (cancelFlag_)
            *cancelFlag_ = true;
    });
    blinkTimer_ = new QTimer(this);
    blinkTimer_->setInterval(1000);
    connect(blinkTimer_, &QTimer::timeout, this, &TMsgCancelDlg::blink);
    // The first call flips mark_ from false to true, so the line starts as "∵ " with an empty
    // message until setMessage is called.
    blink();
}

void TMsgCancelDlg::setMessage(const QString& text)
{
    // The text is kept apart from its mark so that each blink can put a new mark in front of it.
    message_ = text;
    line_->setText(shownLine());
}

QString TMsgCancelDlg::shownLine() const
{
    return (mark_ ? QStringLiteral("∵ ") : QStringLiteral("∴ ")) + message_;
}

void TMsgCancelDlg::blink()
{
    mark_ = !mark_;
    line_->setText(shownLine());
}

void TMsgCancelDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // started_ stops a second show, such as after the window is restored, from running the work
    // again.
    if (!started_) {
        started_ = true;
        blinkTimer_->start();
        // The short delay lets the window paint before the work takes over the event loop.
        QTimer::singleShot(10, this, &TMsgCancelDlg::runWork);
    }
}

void TMsgCancelDlg::runWork()
{
    bar_->setValue(0);
    // The work runs inside this call, so repaints and Cancel clicks are handled only when the work
    // pumps events.
    if (work_)
        work_();
    blinkTimer_->stop();
    finished_ = true;
    // The dialog is accepted even when the work stopped because of Cancel; callers read their flag
    // to tell the two cases apart.
    accept();
}

void TMsgCancelDlg::reject()
{
    // Escape and the window's close box work like "キャンセル": the work ends the dialog.
    if (!finished_) {
        if (cancelFlag_)
            *cancelFlag_ = true;
        return;
    }
    // Once the work has finished, Escape and the close box close the dialog normally.
    QDialog::reject();
}

void MsgCancelPrompt::Progress(int max)
{
    // A range of 0..0 would turn the bar into a busy indicator, so a max of 0 or less gives the
    // range 0..1.
    dialog_.progressBar()->setRange(0, std::max(1, max));
    dialog_.progressBar()->setValue(0);
}

void MsgCancelPrompt::Step(int n)
{
    QProgressBar* b = dialog_.progressBar();
    // Values are capped at the maximum: with max 10, value 9 and a step of 3, the bar shows 10.
    b->setValue(std::min(b->maximum(), b->value() + n));
}

void MsgCancelPrompt::PumpEvents()
{
    // Enough to repaint and to see Cancel, without a round of events per row.
    if (clock_.elapsed() - last_ < 15)
        return;
    // last_ starts at -1000, so the first call always pumps; after that, calls less than 15 ms
    // apart return at once.
    last_ = clock_.elapsed();
    QApplication::processEvents();
}

} // namespace quillory

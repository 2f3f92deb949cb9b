#pragma once
// The progress window with a cancel button (TMsgCancelDlg): shown modally, it runs
// the caller's work 10 ms after it appears and closes itself when the work returns.
// Its "キャンセル" only raises the caller's flag; the work decides when to stop.
#include "model/UserPrompt.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quillory {

class TMsgCancelDlg : public QDialog {
    Q_OBJECT
public:
    // cancelFlag: set by "キャンセル"; may be null.
    TMsgCancelDlg(QWidget* owner, bool* cancelFlag);

    void setMessage(const QString& text);
    QString message() const { return message_; }
    // The line as shown now: "∴ " or "∵ " in front of the message.
    QString shownLine() const;
    void setWork(std::function<void()> work) { work_ = std::move(work); }

    QProgressBar* progressBar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    bool workFinished() const { return finished_; }

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void runWork();
    void blink();

    bool* cancelFlag_;
    QString message_;
    QLabel* line_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* blinkTimer_ = nullptr;
    std::function<void()> work_;
    bool mark_ = false;
    bool started_ = false;
    bool finished_ = false;
};

// Progress and cancel of a work run under the dialog: its bar and its cancel flag.
// Messages and questions are not the dialog's: they are passed over (a question takes
// its last button).
class MsgCancelPrompt : public UserPrompt {
public:
    MsgCancelPrompt(TMsgCancelDlg& dialog, const bool& cancel) : dialog_(dialog), cancel_(cancel) { clock_.start(); }
    void ShowMessage(const QString&, const QString&, PromptIcon) override {}
    Answer Ask(Question& q) override { return q.buttons.isEmpty() ? Answer::Cancel : q.buttons.back(); }
    void Progress(int max) override;
    void Step(int n) override;
    bool Cancelled() override { return cancel_; }
    void PumpEvents() override;

private:
    TMsgCancelDlg& dialog_;
    const bool& cancel_;
    QElapsedTimer clock_;
    qint64 last_ = -1000;
};

} // namespace quillory

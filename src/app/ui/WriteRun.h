#pragma once
// What the window gives a run that writes files row by row (writing, deleting and
// converting tags): the progress bar and "中止" around the window's prompt, and the
// list that scrolls to and repaints each row.
#include "app/Playback.h"
#include "model/UserPrompt.h"
#include "tags/Writer.h"
#include "app/ui/ListView.h"
#include "app/ui/StatusBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>
#include <algorithm>
#include <functional>

namespace quillory {

// A write run's questions go to the window's prompt; its progress goes to the main
// bar and "中止" stops it, whoever answers the questions.
class WriteRunPrompt : public UserPrompt {
public:
    WriteRunPrompt(UserPrompt& inner, QProgressBar* bar, QAbstractButton* cancel)
        : inner_(inner), bar_(bar), cancel_(cancel) {}
    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override
    {
        inner_.ShowMessage(title, text, icon);
    }
    Answer Ask(Question& q) override { return inner_.Ask(q); }
    void Progress(int max) override
    {
        bar_->setRange(0, std::max(1, max));
        bar_->setValue(0);
    }
    void Step(int n) override { bar_->setValue(std::min(bar_->maximum(), bar_->value() + n)); }
    bool Cancelled() override { return (cancel_ && cancel_->isChecked()) || inner_.Cancelled(); }
    void PumpEvents() override { QApplication::processEvents(); }

private:
    UserPrompt& inner_;
    QProgressBar* bar_;
    QAbstractButton* cancel_;
};

class WindowWriterView : public WriterView {
public:
    WindowWriterView(TMyListView* list, TStatusBar* status, bool scroll, std::function<void(int)> written)
        : list_(list), status_(status), scroll_(scroll), written_(std::move(written)) {}
    void ScrollToRow(int index) override
    {
        if (scroll_ && list_->model())
            list_->scrollTo(list_->model()->index(index, 0));
        // The row before this one is done.
        if (last_ >= 0 && written_)
            written_(last_);
        last_ = index;
    }
    void RowChanged(int index) override { list_->refreshRow(index); }
    // The preview player lets go of the file while it is rewritten.
    void setPlayback(PlaybackController* p) { playback_ = p; }
    bool SuspendPlaybackFor(const QString& path) override
    {
        suspended_ = playback_ && playback_->SuspendPlaybackFor(path);
        return suspended_;
    }
    void ResumePlayback() override
    {
        if (playback_)
            playback_->ResumePlayback(suspended_);
        suspended_ = false;
    }
    void ShowStatus(const QString& text) override { status_->setPath(text, QIcon()); }
    void finish()
    {
        if (last_ >= 0 && written_)
            written_(last_);
        last_ = -1;
    }

private:
    TMyListView* list_;
    TStatusBar* status_;
    bool scroll_;
    std::function<void(int)> written_;
    int last_ = -1;
    PlaybackController* playback_ = nullptr;
    bool suspended_ = false;
};

} // namespace quillory

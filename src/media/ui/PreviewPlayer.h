#pragma once
// The main window's preview player: the play and stop buttons, the position bar,
// the time label, "Scroll", random play and the title bar, over the playback logic
// and the Qt Multimedia back end.
#include "app/Playback.h"
#include "media/Dx8Player.h"

#include <QObject>
#include <memory>

class QSoundEffect;

namespace quillory {

class TDU3ZiruVozivDlg;

class PreviewPlayer : public QObject, public PlaybackView {
    Q_OBJECT
public:
    explicit PreviewPlayer(TDU3ZiruVozivDlg& window);
    ~PreviewPlayer() override;

    // Replaces the audio back end (tests play through a scripted one); playback stops.
    void useBackend(std::unique_ptr<PlayerBackend> backend);

    PlaybackController& controller() { return *controller_; }
    TDx8Player& player() { return *player_; }
    bool SuspendPlayback() { return controller_->SuspendPlayback(); }
    void ResumePlayback(bool wasPlaying, const QString& newPath = QString())
    {
        controller_->ResumePlayback(wasPlaying, newPath);
    }

    // PlaybackView
    bool playButtonEnabled() const override;
    void setPlayButtonDown(bool down) override;
    void releaseButtons() override;
    void resetTrackBar() override;
    void setTrackBarRange(std::int64_t maximum) override;
    void setTrackBarPosition(std::int64_t position) override;
    void setTitleText(const QString& text) override;
    void setTitleIcon(int image) override;
    void showTimeLabel(bool shown) override;
    void setTimeLabelHint(const QString& hint) override;
    void setTimeLabel(const QString& text) override;
    void startClock() override;
    void stopClock() override;
    void repaintRow(int index) override;
    void selectRowAlone(int index) override;
    void showSelectedRowInEditors() override;
    void playClickSound() override;
    bool scrollChecked() const override;
    bool randomChecked() const override;
    bool fetchProgressVisible() const override;
    bool closing() const override;
    void waitBriefly() override;
    void warnSeekFailed() override;

private:
    void rebuild();

    TDU3ZiruVozivDlg& window_;
    std::unique_ptr<PlayerBackend> backend_;
    std::unique_ptr<TDx8Player> player_;
    std::unique_ptr<PlaybackController> controller_;
    QSoundEffect* click_ = nullptr;
};

} // namespace quillory

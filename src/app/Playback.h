#pragma once
// The main window's preview playback: the play and stop buttons, the one-second
// clock with its time label, the cycling mark on the playing row, the title-bar
// text, continuation with the next or a random row, following the playing row, the
// position bar, and stopping around operations on the playing file. The window's
// controls are reached through PlaybackView, the audio through TDx8Player.
#include "media/Dx8Player.h"
#include "model/RowStore.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <set>

namespace quillory {

// What playback does to the window.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    virtual bool playButtonEnabled() const = 0;
    virtual void setPlayButtonDown(bool down) = 0;
    virtual void releaseButtons() = 0;
    // Position 0, maximum 0, disabled.
    virtual void resetTrackBar() = 0;
    // Maximum in 100 ns, a step of one second, enabled.
    virtual void setTrackBarRange(std::int64_t maximum) = 0;
    virtual void setTrackBarPosition(std::int64_t position) = 0;
    // Empty: the application title.
    virtual void setTitleText(const QString& text) = 0;
    virtual void setTitleIcon(int image) = 0;
    virtual void showTimeLabel(bool shown) = 0;
    virtual void setTimeLabelHint(const QString& hint) = 0;
    virtual void setTimeLabel(const QString& text) = 0;
    virtual void startClock() = 0;
    virtual void stopClock() = 0;
    virtual void repaintRow(int index) = 0;
    // Selects the row alone and scrolls it into view.
    virtual void selectRowAlone(int index) = 0;
    virtual void showSelectedRowInEditors() = 0;
    virtual void playClickSound() = 0;
    virtual bool scrollChecked() const = 0;
    virtual bool randomChecked() const = 0;
    virtual bool fetchProgressVisible() const = 0;
    virtual bool closing() const = 0;
    // Processes events for about 100 ms.
    virtual void waitBriefly() = 0;
    virtual void warnSeekFailed() = 0;
};

// Hours without leading zeros, then minutes and seconds of two digits, joined by
// "：" (0：03：07); t in 100 ns.
QString FormatPlayTime(std::int64_t t);

class PlaybackController {
public:
    PlaybackController(RowStore& store, TDx8Player& player, PlaybackView& view);
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // The play (tag 0) and stop (tag 1) buttons.
    void BitmapButton1Click(int tag);
    // One tick of the playback clock.
    void Timer1Tick();
    void FollowPlayingRow();
    void ClearPlayingMark();

    // Around an operation that rewrites or renames the file being played: whether
    // something was playing, and playing on from the same position afterwards.
    // newPath: where the file is now, when the operation renamed it.
    bool SuspendPlayback();
    void ResumePlayback(bool wasPlaying, const QString& newPath = QString());
    // Suspends only when the file played is this one.
    bool SuspendPlaybackFor(const QString& path);

    // The position bar: pressed, moved while pressed, released.
    void TrackBarPressed();
    void TrackBarChanged(std::int64_t position);
    void TrackBarReleased();

    // Rows were deleted: playback stops at the end of the list on the next tick.
    void RowsDeleted();
    // Rows changed places: the playing row is found again by its insertion number.
    void RowsReordered();
    // The list's selection changed (the "Scroll" countdown starts over).
    void SelectionChanged() { followCount_ = 0; }

    // The pseudo-random source of random play: an index below n.
    void setRandom(std::function<int(int n)> random) { random_ = std::move(random); }

    int playingIndex() const { return playingIndex_; }
    const QString& playingNumber() const { return playingNumber_; }
    const QString& playingPath() const { return playingPath_; }
    double lengthFactor() const { return lengthFactor_; }
    std::int64_t vbriDuration() const { return vbriDuration_; }
    const QString& titleText() const { return titleText_; }

private:
    enum class Origin { None, Button, Continuation, Resume };
    enum class Start { Failed, Pending };
    Start StartPlayback(const QString& path, const QString& title);
    void openFinished(bool ok);
    void finishStart();
    // Step 3 of the tick: the file ended; the next row, or stop.
    void continuePlayback();
    void setTitleText(const QString& text);
    QString rowTitle(const ListRow& row) const;
    QString playTitleText(const ListRow& row) const;
    bool inList(int index) const { return index >= 0 && index < store_.count(); }

    RowStore& store_;
    TDx8Player& player_;
    PlaybackView& view_;
    std::function<int(int)> random_;

    int playingIndex_ = -1;
    QString playingNumber_;
    QString playingPath_;
    QString playingTitle_;
    QString titleText_;
    double lengthFactor_ = 0;
    std::int64_t vbriDuration_ = 0;
    std::int64_t vbriSeconds_ = 0;
    int tickCount_ = 0;
    int followCount_ = 0;
    int markImage_ = 9;
    bool dragging_ = false;
    std::int64_t suspendedPosition_ = 0;

    // The open under way and what it was for.
    Origin origin_ = Origin::None;
    int scanSeconds_ = 0;
    QString pendingTitle_;
    // Rows that failed to start since the last file ended: each is tried once.
    std::set<int> failedRows_;
};

} // namespace quillory

/*
 * Runs preview playback for PlaybackController. The play button takes the first selected row,
 * marks it, scans the file's MP3 properties and asks the player to open it; the player reports
 * back through openFinished, which uses origin_ to tell a button start, a continuation and a
 * resume apart. Timer1Tick runs each second: it draws the time label, cycles the row mark and
 * moves the bar, and when the player has stopped it calls continuePlayback for the next or a
 * random row. The playing row is held by its index and by its "No" caption, so the row can be
 * found again after a reorder.
 */
#include "app/Playback.h"

#include "app/ListPaint.h"
#include "tags/AudioStream.h"

#include <QFileInfo>
#include <random>

namespace quillory {

namespace {

// Marks the title text as artist and album; after ten running ticks Timer1Tick swaps it for the
// song title, but only if the text still carries this prefix.
const QString kPlayPrefix = QStringLiteral("Play → ");

// One engine, seeded on the first call and shared by later calls; the result is uniform in 0..n-1,
// and continuePlayback only calls it when n is at least 1.
int DefaultRandom(int n)
{
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

// Maps the player's length onto the scanned duration; for example, a length of 2000 with factor
// 2.0 gives 1000, and a factor of 0 leaves the length unchanged.
std::int64_t Scaled(std::int64_t length, double factor)
{
    return factor > 0 ? std::int64_t(double(length) / factor) : length;
}

} // namespace

// Integer division drops parts of a second, and hours do not wrap: 3,870 seconds gives 1：04：30.
QString FormatPlayTime(std::int64_t t)
{
    const std::int64_t seconds = t / kTicksPerSecond;
    const std::int64_t s = seconds % 60;
    const std::int64_t m = seconds / 60 % 60;
    const std::int64_t h = seconds / 3600;
    return QStringLiteral("%1：%2：%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

// The player's open callback captures this, so the controller must outlive the player's use of it.
PlaybackController::PlaybackController(RowStore& store, TDx8Player& player, PlaybackView& view)
    : store_(store), player_(player), view_(view), random_(DefaultRandom)
{
    player_.setOpenFinished([this](bool ok) { openFinished(ok); });
}

// Uses the title of the side shown, or the other side's title when that one is empty.
QString PlaybackController::rowTitle(const ListRow& row) const
{
    const QString& shown = row.sub[kShownBase + FieldTitle];
    return shown.isEmpty() ? row.sub[kOtherBase + FieldTitle] : shown;
}

// In the V2 view an empty artist or album falls back to the V1 column, and then to a fixed
// "unknown" text.
QString PlaybackController::playTitleText(const ListRow& row) const
{
    const bool v2View = store_.side() == PrimarySide::V2;
    QString artist = row.sub[ColArtist];
    if (artist.isEmpty() && v2View)
        artist = row.sub[ColArtistV1];
    if (artist.isEmpty())
        artist = QStringLiteral("アーティスト不明");
    QString album = row.sub[ColAlbum];
    if (album.isEmpty() && v2View)
        album = row.sub[ColAlbumV1];
    if (album.isEmpty())
        album = QStringLiteral("アルバム不明");
    return kPlayPrefix + artist + QStringLiteral(" ／ ") + album;
}

void PlaybackController::setTitleText(const QString& text)
{
    titleText_ = text;
    view_.setTitleText(text);
}

// Looks rows up by insertion number, not by index, so the mark is still cleared after a reorder;
// an edited row gets its edited icon back.
void PlaybackController::ClearPlayingMark()
{
    if (playingNumber_.isEmpty())
        return;
    for (int i = 0; i < store_.count(); ++i) {
        ListRow& r = store_.row(i);
        if (r.sub[ColNumber] == playingNumber_)
            r.image = r.isEdited() ? kImageEdited : kImageNone;
    }
}

// Closes any open file first. A missing file or a failed Open gives Failed; Pending means the
// result comes later through openFinished. A playSeconds value that is not a number, or is
// negative, counts as 0, and then finishStart leaves lengthFactor_ at 0.
PlaybackController::Start PlaybackController::StartPlayback(const QString& path, const QString& title)
{
    if (player_.isOpen())
        player_.Dx8Close();
    view_.resetTrackBar();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Start::Failed;
    const AudioFormatResult scan = ScanMp3Properties(path);
    bool ok = false;
    scanSeconds_ = scan.playSeconds.toInt(&ok);
    if (!ok || scanSeconds_ < 0)
        scanSeconds_ = 0;
    vbriDuration_ = scan.vbriDuration;
    lengthFactor_ = 0;
    playingPath_ = path;
    pendingTitle_ = title;
    if (!player_.Open(path, true)) {
        view_.setPlayButtonDown(false);
        return Start::Failed;
    }
    return Start::Pending;
}

// Steps 5 to 8 of the start, once the file is open.
void PlaybackController::finishStart()
{
    // The ratio of the player's length to the scanned length; if the player reports twice the
    // scanned time, the factor is 2 and the bar range is halved.
    if (scanSeconds_ > 0)
        lengthFactor_ = double(player_.Length()) / (double(scanSeconds_) * double(kTicksPerSecond));
    playingTitle_ = pendingTitle_;
    if (inList(playingIndex_))
        setTitleText(playTitleText(store_.row(playingIndex_)));
    tickCount_ = 0;
    view_.setTrackBarRange(Scaled(player_.Length(), lengthFactor_));
    player_.Play();
    view_.setPlayButtonDown(true);
}

// origin_ is cleared before the switch because continuePlayback and BitmapButton1Click may start a
// new open that sets it again.
void PlaybackController::openFinished(bool ok)
{
    const Origin origin = origin_;
    origin_ = Origin::None;
    switch (origin) {
    case Origin::None:
        return;
    case Origin::Button:
        if (ok) {
            finishStart();
        } else {
            view_.setPlayButtonDown(false);
            ClearPlayingMark();
        }
        return;
    case Origin::Continuation:
        // A good start resets the failed set; a failure records the row and goes on to the next
        // one.
        if (ok) {
            failedRows_.clear();
            finishStart();
            FollowPlayingRow();
        } else {
            view_.setPlayButtonDown(false);
            failedRows_.insert(playingIndex_);
            continuePlayback();
        }
        return;
    case Origin::Resume:
        // The file is gone or changed beyond playing: playback ends as by the stop button.
        if (!ok)
            BitmapButton1Click(1);
        return;
    }
}

// Tag 0 plays; any other tag stops.
void PlaybackController::BitmapButton1Click(int tag)
{
    if (!view_.playButtonEnabled())
        return;
    if (tag == 0) {
        ClearPlayingMark();
        const std::vector<int> selected = store_.selectedIndexes();
        const int index = selected.empty() ? -1 : selected.front();
        const QString path = index >= 0 ? store_.row(index).path() : QString();
        if (index >= 0 && QFileInfo(path).isFile()) {
            if (inList(playingIndex_))
                view_.repaintRow(playingIndex_);
            playingIndex_ = index;
            view_.startClock();
            ListRow& row = store_.row(index);
            playingNumber_ = row.sub[ColNumber];
            row.image = kImagePlayFirst;
            view_.playClickSound();
            // origin_ is set before the open so that openFinished knows what the open was for; on
            // a direct failure it is cleared again.
            origin_ = Origin::Button;
            if (StartPlayback(path, rowTitle(row)) == Start::Failed) {
                origin_ = Origin::None;
                ClearPlayingMark();
            }
            vbriSeconds_ = 0;
            view_.showTimeLabel(true);
            view_.setTimeLabelHint(QStringLiteral("再生タイム"));
        } else {
            view_.setPlayButtonDown(false);
            if (player_.isOpen()) {
                origin_ = Origin::None;
                player_.Dx8Close();
                setTitleText(QString());
            }
        }
        return;
    }
    // Clearing origin_ makes openFinished ignore the result of an open that is still pending.
    ClearPlayingMark();
    view_.resetTrackBar();
    view_.showTimeLabel(false);
    origin_ = Origin::None;
    if (player_.isOpen()) {
        if (inList(playingIndex_))
            view_.repaintRow(playingIndex_);
        view_.playClickSound();
        player_.Dx8Close();
        view_.showSelectedRowInEditors();
        setTitleText(QString());
    }
    view_.setTimeLabelHint(QStringLiteral("文字コード"));
    setTitleText(QString());
    view_.stopClock();
    view_.releaseButtons();
}

void PlaybackController::Timer1Tick()
{
    // Nothing to count while the file is still opening.
    if (!player_.isOpen() || player_.opening())
        return;
    std::int64_t p = player_.GetPosition();
    std::int64_t total = player_.Length();
    // With a length factor, only the total is scaled. With a VBRI duration but no factor, the
    // shown position is counted by this clock's own ticks. Otherwise the player's values are used
    // as they are.
    if (lengthFactor_ > 0) {
        total = Scaled(player_.Length(), lengthFactor_);
    } else if (vbriDuration_ > 0) {
        p = vbriSeconds_ * kTicksPerSecond;
        total = vbriDuration_;
        ++vbriSeconds_;
    }
    view_.setTimeLabel(QStringLiteral(" ") + FormatPlayTime(total) + QStringLiteral("  ") + FormatPlayTime(p) +
                       QStringLiteral(" "));

    const int mode = player_.GetMode();
    if (inList(playingIndex_) && mode == TDx8Player::Running) {
        store_.row(playingIndex_).image = markImage_;
        view_.setTitleIcon(markImage_);
        view_.repaintRow(playingIndex_);
        if (++tickCount_ == 10 && titleText_.contains(kPlayPrefix))
            setTitleText(playingTitle_);
        markImage_ = markImage_ >= kImagePlayLast ? kImagePlayFirst : markImage_ + 1;
        view_.setTrackBarPosition(player_.GetPosition());
        // followCount_ climbs from 0 to 11, and on the twelfth tick the playing row is selected
        // again. SelectionChanged resets the count, so the user's own selection is kept for twelve
        // ticks.
        if (view_.scrollChecked() && store_.count() > 0) {
            if (followCount_ <= 10) {
                ++followCount_;
            } else {
                view_.selectRowAlone(playingIndex_);
                followCount_ = 0;
            }
        }
    }
    // Only the Stopped mode leads on to the next row.
    if (mode != TDx8Player::Stopped)
        return;
    failedRows_.clear();
    continuePlayback();
}

void PlaybackController::continuePlayback()
{
    // Each pass tries one row; a start that fails at once is recorded and the loop tries another.
    for (;;) {
        ClearPlayingMark();
        const int count = store_.count();
        // Every row failed to start: without this random play would draw forever.
        if (playingIndex_ + 1 >= count || int(failedRows_.size()) >= count) {
            BitmapButton1Click(1);
            return;
        }
        if (view_.scrollChecked() && inList(playingIndex_))
            view_.selectRowAlone(playingIndex_);
        view_.playClickSound();
        if (inList(playingIndex_))
            view_.repaintRow(playingIndex_);
        vbriSeconds_ = 0;

        int next = playingIndex_ + 1;
        if (view_.randomChecked()) {
            // Any row, the last one included; rows that failed since the file ended
            // are not drawn again.
            next = random_(count - int(failedRows_.size()));
            for (int failed : failedRows_)
                if (failed <= next)
                    ++next;
        }
        playingIndex_ = next;
        ListRow& row = store_.row(next);
        row.image = kImagePlayFirst;
        playingNumber_ = row.sub[ColNumber];
        origin_ = Origin::Continuation;
        if (StartPlayback(row.path(), rowTitle(row)) == Start::Pending)
            return; // goes on in openFinished
        origin_ = Origin::None;
        failedRows_.insert(next);
    }
}

// While a tag fetch is shown, waits up to 100 short waits for the row's artist cell to stop
// showing kFetchingText. It returns without showing the editors if the window is closing or the
// row is gone.
void PlaybackController::FollowPlayingRow()
{
    if (!view_.scrollChecked() || !player_.isOpen() || !inList(playingIndex_))
        return;
    view_.selectRowAlone(playingIndex_);
    if (view_.fetchProgressVisible()) {
        for (int i = 0; i < 100; ++i) {
            if (!inList(playingIndex_) || store_.row(playingIndex_).sub[ColArtist] != kFetchingText)
                break;
            view_.waitBriefly();
            if (view_.closing() || !inList(playingIndex_))
                return;
        }
    }
    view_.showSelectedRowInEditors();
}

// The return value is meant to be handed to ResumePlayback as wasPlaying; clearing origin_ makes
// openFinished ignore an open still pending.
bool PlaybackController::SuspendPlayback()
{
    if (!player_.isOpen())
        return false;
    view_.stopClock();
    suspendedPosition_ = player_.GetPosition();
    origin_ = Origin::None;
    player_.Dx8Close();
    return true;
}

bool PlaybackController::SuspendPlaybackFor(const QString& path)
{
    if (!player_.isOpen() || path != playingPath_)
        return false;
    return SuspendPlayback();
}

// A failed Open stops playback as the stop button does; a failure reported later arrives through
// Origin::Resume.
void PlaybackController::ResumePlayback(bool wasPlaying, const QString& newPath)
{
    if (!wasPlaying || player_.isOpen())
        return;
    if (!newPath.isEmpty())
        playingPath_ = newPath;
    origin_ = Origin::Resume;
    if (!player_.Open(playingPath_, true)) {
        origin_ = Origin::None;
        BitmapButton1Click(1);
        return;
    }
    player_.SetPosition(suspendedPosition_);
    player_.Play();
    view_.startClock();
}

void PlaybackController::TrackBarPressed()
{
    // dragging_ makes TrackBarChanged act only on the user's drags, not on the positions
    // Timer1Tick sets.
    dragging_ = true;
    if (player_.GetMode() == TDx8Player::Running)
        player_.Pause();
}

void PlaybackController::TrackBarChanged(std::int64_t position)
{
    if (!dragging_ || !player_.isOpen())
        return;
    // When a length factor is set, moving the bar does not seek.
    if (lengthFactor_ == 0 && !player_.SetPosition(position))
        view_.warnSeekFailed();
    if (vbriDuration_ > 0 && player_.Length() > 0)
        vbriSeconds_ = vbriDuration_ * (player_.GetPosition() * 100 / player_.Length()) / 100 / kTicksPerSecond;
}

void PlaybackController::TrackBarReleased()
{
    if (player_.GetMode() == TDx8Player::Paused)
        player_.Pause();
    dragging_ = false;
}

// During an open, stops as the stop button does. Otherwise it puts the index past the end, so on
// the next Stopped tick continuePlayback reaches its end check and stops.
void PlaybackController::RowsDeleted()
{
    if (!player_.isOpen())
        return;
    if (player_.opening()) {
        BitmapButton1Click(1);
        return;
    }
    player_.Stop();
    playingIndex_ = store_.count();
}

void PlaybackController::RowsReordered()
{
    // Nothing to do when the index still points at the numbered row; if no row has the number, the
    // index stays as it is.
    if (playingNumber_.isEmpty() || (inList(playingIndex_) && store_.row(playingIndex_).sub[ColNumber] == playingNumber_))
        return;
    for (int i = 0; i < store_.count(); ++i) {
        if (store_.row(i).sub[ColNumber] == playingNumber_) {
            playingIndex_ = i;
            return;
        }
    }
}

} // namespace quillory

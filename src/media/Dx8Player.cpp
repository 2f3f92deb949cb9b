/*
 * Carries out TDx8Player over a PlayerBackend, converting its milliseconds to 100-ns ticks and
 * back. Open puts the player into Opening, and until backendLoaded answers, Play, Pause, Stop and
 * SetPosition only record or change the pending play and seek wishes. backendLoaded then carries
 * those wishes out and clears them before telling the owner. On the command path Stop rewinds and
 * a seek starts playback.
 */
#include "media/Dx8Player.h"

#include <algorithm>

namespace quillory {

TDx8Player::TDx8Player(PlayerBackend& backend) : backend_(backend)
{
    // Registers for load and end reports; the destructor unregisters so the back end never calls
    // into a destroyed player.
    backend_.setListener(this);
}

TDx8Player::~TDx8Player()
{
    backend_.setListener(nullptr);
}

bool TDx8Player::Open(const QString& path, bool keepStart)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot followed by a '/' is part of a folder name, so there is no extension; "dir/Song.WAV"
    // gives ".wav", which is found in ".wav.mid".
    extension_ = dot >= 0 && !path.mid(dot).contains(QLatin1Char('/')) ? path.mid(dot).toLower() : QString();
    length_ = 0;
    mci_ = !extension_.isEmpty() && QStringLiteral(".wav.mid").contains(extension_);
    // The graph path may reopen the file it had.
    const QString target = path.isEmpty() && !mci_ ? fileName_ : path;
    // An empty path yields no extension, so mci_ is false and the previous fileName_ is opened
    // again.
    Dx8Close();
    error_.clear();
    fileName_ = target;
    if (target.isEmpty()) {
        error_ = QStringLiteral("not fale name");
        return false;
    }
    keepStart_ = keepStart;
    playWanted_ = false;
    seekWanted_ = -1;
    state_ = State::Opening;
    if (!backend_.load(target)) {
        state_ = State::Closed;
        error_ = mci_ ? QStringLiteral("open err") : QStringLiteral("初期化に失敗しました");
        return false;
    }
    return true;
}

void TDx8Player::backendLoaded(bool ok)
{
    if (state_ != State::Opening)
        return; // an answer for a file closed meanwhile
    if (!ok) {
        error_ = mci_ ? QStringLiteral("open err") : QStringLiteral("初期化に失敗しました");
        backend_.unload();
        state_ = State::Closed;
        mode_ = Stopped;
    } else {
        state_ = State::Open;
        mode_ = Stopped;
        // Set before the pending seek, which SetPosition clamps to it: 3000 ms gives 30,000,000
        // ticks, and a negative duration counts as 0.
        length_ = std::max<std::int64_t>(0, backend_.durationMs()) * kTicksPerMs;
        // A freshly opened file stands at its start, which is where Stop returns to.
        startPosition_ = 0;
        // On the command path a pending seek is carried out only together with a pending play,
        // because setting a position there starts playback.
        if (seekWanted_ >= 0 && !mci_)
            SetPosition(seekWanted_);
        if (playWanted_) {
            if (mci_ && seekWanted_ >= 0)
                SetPosition(seekWanted_); // plays from there
            else
                Play();
        }
    }
    // Cleared before the callback, so the owner reacts to a state without leftover wishes.
    playWanted_ = false;
    seekWanted_ = -1;
    if (openFinished_)
        openFinished_(ok);
}

void TDx8Player::backendEnded()
{
    if (state_ != State::Open)
        return;
    Stop();
}

bool TDx8Player::Play()
{
    switch (state_) {
    case State::Closed:
        mode_ = Stopped;
        return false;
    case State::Opening:
        playWanted_ = true;
        return true;
    case State::Open:
        break;
    }
    if (!backend_.play()) {
        error_ = QStringLiteral("Play Error");
        refreshMode();
        return false;
    }
    mode_ = Running;
    return true;
}

void TDx8Player::Stop()
{
    if (state_ == State::Opening) {
        playWanted_ = false;
        return;
    }
    if (state_ != State::Open)
        return;
    backend_.stop();
    if (mci_)
        backend_.seek(startPosition_ / kTicksPerMs);
    mode_ = Stopped;
}

void TDx8Player::Pause()
{
    if (state_ == State::Opening) {
        // While opening, Pause toggles the pending play, just as it toggles a running file.
        playWanted_ = !playWanted_;
        return;
    }
    if (mode_ == Running) {
        backend_.pause();
        mode_ = Paused;
    } else if (mode_ == Paused) {
        if (backend_.play())
            mode_ = Running;
    }
}

int TDx8Player::GetMode() const
{
    switch (state_) {
    case State::Closed: return Stopped;
    // A pending play reports as Running, so the controls already show the coming state.
    case State::Opening: return playWanted_ ? Running : Stopped;
    case State::Open: return mode_;
    }
    return Stopped;
}

std::int64_t TDx8Player::GetPosition() const
{
    switch (state_) {
    case State::Closed: return 0;
    case State::Opening: return std::max<std::int64_t>(0, seekWanted_);
    case State::Open: return backend_.positionMs() * kTicksPerMs;
    }
    return 0;
}

bool TDx8Player::SetPosition(std::int64_t position)
{
    if (state_ == State::Opening) {
        seekWanted_ = std::max<std::int64_t>(0, position);
        return true;
    }
    if (state_ != State::Open)
        return false;
    // With length 30,000,000, position 40,000,000 is clamped and seeks to 3000 ms; ticks below a
    // millisecond are dropped by the division.
    position = std::clamp<std::int64_t>(position, 0, length_);
    if (!backend_.seek(position / kTicksPerMs))
        return false;
    if (mci_) {
        // The command interface plays from the position to the end.
        if (backend_.play())
            mode_ = Running;
    }
    return true;
}

void TDx8Player::Dx8Close()
{
    if (state_ == State::Closed)
        return;
    if (state_ == State::Open && mode_ == Running)
        backend_.stop();
    backend_.unload();
    // If this interrupts an open, backendLoaded ignores the later answer because the state is no
    // longer Opening.
    state_ = State::Closed;
    mode_ = Stopped;
    playWanted_ = false;
    seekWanted_ = -1;
}

void TDx8Player::refreshMode()
{
    if (state_ != State::Open)
        mode_ = Stopped;
}

} // namespace quillory

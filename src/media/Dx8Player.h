#pragma once
// The preview player component TDx8Player: open, play, pause, stop, position and
// length of one audio file, in 100-ns units, over an audio back end. Back ends work
// asynchronously (a file is known to open or not only later), so opening is a state
// of its own: calls made while the file opens (a seek, play) are kept and carried
// out once it is open, and the owner hears of the outcome through a callback.
#include <QString>
#include <cstdint>
#include <functional>

namespace quillory {

// What a back end reports on its own.
class PlayerBackendListener {
public:
    virtual ~PlayerBackendListener() = default;
    // The file given to load() is ready to play (ok) or cannot be played.
    virtual void backendLoaded(bool ok) = 0;
    // Playback reached the end of the media.
    virtual void backendEnded() = 0;
};

// An audio back end in milliseconds. load() starts opening a file and returns false
// when it refuses at once; otherwise backendLoaded() follows later, from the event
// loop, never from inside load().
class PlayerBackend {
public:
    virtual ~PlayerBackend() = default;
    void setListener(PlayerBackendListener* l) { listener_ = l; }

    virtual bool load(const QString& path) = 0;
    virtual void unload() = 0;
    virtual std::int64_t durationMs() const = 0; // 0 when unknown
    virtual std::int64_t positionMs() const = 0;
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0; // playback stops; the position stays
    virtual bool seek(std::int64_t ms) = 0;

protected:
    PlayerBackendListener* listener_ = nullptr;
};

inline constexpr std::int64_t kTicksPerSecond = 10'000'000; // 100-ns units
inline constexpr std::int64_t kTicksPerMs = 10'000;

class TDx8Player : private PlayerBackendListener {
public:
    enum Mode : int { Stopped = 0, Paused = 1, Running = 2 };

    explicit TDx8Player(PlayerBackend& backend);
    ~TDx8Player() override;
    TDx8Player(const TDx8Player&) = delete;
    TDx8Player& operator=(const TDx8Player&) = delete;

    // Called once each open that returned true has finished, with its outcome. On
    // failure the player is closed again.
    void setOpenFinished(std::function<void(bool ok)> f) { openFinished_ = std::move(f); }

    // Starts opening; false when refused at once (empty path, back end refusal).
    // WAVE and MIDI files take the command-interface path (".wav.mid"): there Stop
    // seeks to the start and setting a position plays from it.
    bool Open(const QString& path, bool keepStart);
    bool Play();
    void Stop();
    // Running becomes paused, paused becomes running.
    void Pause();
    int GetMode() const;
    std::int64_t GetPosition() const;
    // Clamped to 0 .. length; false when the back end refused (the window then warns).
    bool SetPosition(std::int64_t position);
    void Dx8Close();

    // Open (or opening) is what the window's "player open" tests mean.
    bool isOpen() const { return state_ != State::Closed; }
    bool opening() const { return state_ == State::Opening; }
    std::int64_t Length() const { return length_; }
    const QString& FileName() const { return fileName_; }
    bool usesMci() const { return mci_; }
    const QString& lastError() const { return error_; }

private:
    enum class State { Closed, Opening, Open };
    void backendLoaded(bool ok) override;
    void backendEnded() override;
    void refreshMode();

    PlayerBackend& backend_;
    std::function<void(bool)> openFinished_;
    State state_ = State::Closed;
    int mode_ = Stopped;
    bool mci_ = false;
    bool keepStart_ = false;
    QString fileName_;
    QString extension_;
    QString error_;
    std::int64_t length_ = 0;
    std::int64_t startPosition_ = 0;
    // Asked for while the file was opening.
    bool playWanted_ = false;
    std::int64_t seekWanted_ = -1;
};

} // namespace quillory

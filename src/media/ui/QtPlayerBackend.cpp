#include "media/ui/QtPlayerBackend.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace quillory {

QtPlayerBackend::QtPlayerBackend(QObject* parent) : QObject(parent) {}

// The media player and its audio output are made when the first file is opened:
// making them connects to the sound server, which every start-up need not wait for.
void QtPlayerBackend::makePlayer()
{
    if (player_)
        return;
    player_ = new QMediaPlayer(this);
    output_ = new QAudioOutput(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, &QtPlayerBackend::statusChanged);
    connect(player_, &QMediaPlayer::durationChanged, this, &QtPlayerBackend::statusChanged);
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        errorText_ = text;
        if (loading_)
            report(false);
    });
}

QtPlayerBackend::~QtPlayerBackend()
{
    loading_ = false;
    if (player_)
        player_->disconnect(this);
}

bool QtPlayerBackend::load(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    makePlayer();
    ++generation_;
    errorText_.clear();
    loading_ = true;
    player_->setSource(QUrl::fromLocalFile(path));
    return true;
}

void QtPlayerBackend::unload()
{
    ++generation_;
    loading_ = false;
    if (!player_)
        return;
    player_->stop();
    player_->setSource(QUrl());
}

void QtPlayerBackend::statusChanged()
{
    switch (player_->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::BufferingMedia:
        // The length is part of being open: wait for it when it comes separately.
        if (loading_ && player_->duration() > 0)
            report(true);
        break;
    case QMediaPlayer::InvalidMedia:
        if (loading_)
            report(false);
        break;
    case QMediaPlayer::EndOfMedia:
        if (!loading_) {
            const unsigned g = generation_;
            QMetaObject::invokeMethod(this, [this, g] {
                if (g == generation_ && listener_)
                    listener_->backendEnded();
            }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
}

// The answer always comes from the event loop, never from inside load().
void QtPlayerBackend::report(bool ok)
{
    loading_ = false;
    const unsigned g = generation_;
    QMetaObject::invokeMethod(this, [this, g, ok] {
        if (g == generation_ && listener_)
            listener_->backendLoaded(ok);
    }, Qt::QueuedConnection);
}

std::int64_t QtPlayerBackend::durationMs() const
{
    return player_ ? player_->duration() : 0;
}

std::int64_t QtPlayerBackend::positionMs() const
{
    return player_ ? player_->position() : 0;
}

bool QtPlayerBackend::play()
{
    if (!player_)
        return false;
    player_->play();
    return player_->error() == QMediaPlayer::NoError;
}

void QtPlayerBackend::pause()
{
    if (player_)
        player_->pause();
}

void QtPlayerBackend::stop()
{
    // QMediaPlayer::stop() also rewinds; the player's stop keeps the position.
    if (player_ && player_->playbackState() == QMediaPlayer::PlayingState)
        player_->pause();
}

bool QtPlayerBackend::seek(std::int64_t ms)
{
    if (!player_ || (!player_->isSeekable() && ms != 0))
        return false;
    player_->setPosition(ms);
    return true;
}

} // namespace quillory

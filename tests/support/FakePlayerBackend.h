#pragma once
// A scripted audio back end for the preview player: each path opens or fails as the
// test says, with the length it gives; the answer to an open comes when the test
// delivers it (as a real back end answers later from its event loop), and the end
// of the media when the test says so.
#include "media/Dx8Player.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace quillory::test {

class FakePlayerBackend : public PlayerBackend {
public:
    struct Media {
        bool plays = true;
        std::int64_t durationMs = 2000;
    };
    // Paths not scripted open with the default media.
    void script(const QString& path, Media m) { media_[path] = m; }

    bool load(const QString& path) override
    {
        loads.append(path);
        current_ = path;
        pending_ = true;
        loaded_ = false;
        position_ = 0;
        playing_ = false;
        return true;
    }
    void unload() override
    {
        pending_ = false;
        loaded_ = false;
        playing_ = false;
        current_.clear();
    }
    std::int64_t durationMs() const override { return loaded_ ? media_.value(current_).durationMs : 0; }
    std::int64_t positionMs() const override { return position_; }
    bool play() override
    {
        playing_ = loaded_;
        return loaded_;
    }
    void pause() override { playing_ = false; }
    void stop() override { playing_ = false; }
    bool seek(std::int64_t ms) override
    {
        if (!loaded_ || refuseSeek)
            return false;
        position_ = ms;
        seeks.append(ms);
        return true;
    }

    // Delivers the answer to the open under way; false when none was under way.
    bool deliver()
    {
        if (!pending_)
            return false;
        pending_ = false;
        const bool ok = media_.value(current_, Media{}).plays;
        if (!media_.contains(current_))
            media_[current_] = Media{};
        loaded_ = ok;
        if (listener_)
            listener_->backendLoaded(ok);
        return true;
    }
    // Delivers answers until none is under way (failures lead to further opens).
    void deliverAll()
    {
        for (int guard = 0; guard < 10000 && deliver(); ++guard) {
        }
    }
    void advance(std::int64_t ms)
    {
        if (playing_)
            position_ += ms;
    }
    void end()
    {
        playing_ = false;
        if (listener_)
            listener_->backendEnded();
    }

    bool playing() const { return playing_; }
    bool pending() const { return pending_; }
    const QString& current() const { return current_; }

    QStringList loads;
    QList<std::int64_t> seeks;
    bool refuseSeek = false;

private:
    QHash<QString, Media> media_;
    QString current_;
    bool pending_ = false;
    bool loaded_ = false;
    bool playing_ = false;
    std::int64_t position_ = 0;
};

} // namespace quillory::test

#pragma once
// The preview player's audio back end on Qt Multimedia.
#include "media/Dx8Player.h"

#include <QObject>

class QAudioOutput;
class QMediaPlayer;

namespace quillory {

class QtPlayerBackend : public QObject, public PlayerBackend {
    Q_OBJECT
public:
    explicit QtPlayerBackend(QObject* parent = nullptr);
    ~QtPlayerBackend() override;

    bool load(const QString& path) override;
    void unload() override;
    std::int64_t durationMs() const override;
    std::int64_t positionMs() const override;
    bool play() override;
    void pause() override;
    void stop() override;
    bool seek(std::int64_t ms) override;

    // The last error the media player reported, for the tests' messages.
    QString errorText() const { return errorText_; }

private:
    void makePlayer();
    void statusChanged();
    void report(bool ok);

    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    bool loading_ = false;
    unsigned generation_ = 0;
    QString errorText_;
};

} // namespace quillory

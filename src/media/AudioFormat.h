#pragma once
// The one-line audio format text of a file and its play time.
#include "platform/Bytes.h"
#include "platform/FileAccess.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quillory {

struct AudioFormatResult {
    QString text;             // "" when the column is hidden or nothing is known
    QString playSeconds;      // decimal text, "" when unknown
    std::int64_t vbriDuration = 0; // 100-ns units, from a VBRI header only
    std::uint32_t vbriFrames = 0;
};

// MPEG audio (MP3 and RIFF MP3). audioStart: where the container's tags end and the
// frames should begin (the frame sync is looked for in the 1 KiB from there); nullopt
// when the container holds no audio. textWanted: the "音声形式" column is shown;
// scan: walk every frame from audioStart (preview player only).
AudioFormatResult MpegAudioFormatText(FileReader& file, std::optional<std::uint64_t> audioStart, bool textWanted,
                                      bool scan = false);

// WAVE: from the data of the "fmt " chunk (empty when there is none; missing bytes of
// its first 16 read as zeros).
AudioFormatResult WaveAudioFormatText(ByteView fmt, bool textWanted);

// WMA: from the editor's "Bitrate" text (kbps as the editor gives it) and "Duration"
// (100-ns units); absent values as nullopt.
AudioFormatResult WmaAudioFormatText(const std::optional<QString>& bitrate,
                                     const std::optional<std::uint64_t>& duration, bool textWanted);

struct MpegFrameHeader {
    bool valid = false;
    int version = 0;      // 1, 2, or 25 for MPEG-2.5 (accepted only when asked for)
    int layer = 0;
    int bitrate = 0;      // kbps
    int sampleRate = 0;
    int padding = 0;
    int channels = 0;
    int frameLength = 0;
    int lengthAtFirstBitrate = 0;
};
// firstBitrate: the bitrate of the first accepted frame of the scan, 0 for the first.
// The play-time scan takes MPEG-1 and 2 only; finding where the audio starts takes 2.5 too.
MpegFrameHeader ParseFrameHeader(const std::uint8_t* h, int firstBitrate, bool acceptMpeg25 = false);

} // namespace quillory

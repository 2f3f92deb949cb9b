#pragma once
// Where the audio of an MP3, RIFF MP3 or WAVE file stands behind its tags and
// chunks, and the format text and play time media/ reads from there.
#include "media/AudioFormat.h"
#include "platform/Bytes.h"
#include "platform/FileAccess.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quillory {

// Where the MPEG frames should begin: after the ID3v2 tag at the head (its 2.4 footer
// included), or at the data of a RIFF MP3's "data" chunk; nullopt for a RIFF MP3
// without one.
[[nodiscard]] std::optional<std::uint64_t> MpegAudioStart(FileReader& file);

// Where the MPEG audio behind a tag ending at tagEnd starts: after the zero bytes that
// follow the tag, provided a valid frame header (MPEG-1, 2 or 2.5) stands there or
// somewhere after them; bytes other than zero are never counted as the tag's.
// nullopt when no frame header follows at all.
[[nodiscard]] std::optional<std::uint64_t> AudioStartAfterTag(FileReader& file, std::uint64_t tagEnd);
// The bytes around a tag's end, for the message that no audio follows it: from 5
// before to 6 after, "XX," each, with "[" before the byte at the end and "]," after the
// one that follows it.
QString BytesAroundText(FileReader& file, std::uint64_t tagEnd);

// The first 16 bytes (fewer when the chunk or the file is shorter) of a RIFF file's
// "fmt " chunk; empty when the file is no RIFF or has no such chunk.
Bytes WaveFormatChunk(FileReader& file);

// MPEG (".mp3", ".rmp") and WAVE (".wav") files; ext is lower case with its dot.
// textWanted: the "音声形式" column is shown; scan: walk every frame (preview player only).
AudioFormatResult AudioFormatText(FileReader& file, const QString& ext, bool textWanted, bool scan = false);

// Whole seconds of an MP3 by walking its frames; 0 when unknown (also for a path
// that does not end in ".mp3").
int ScanMp3PlayTime(const QString& path);
// The same walk with everything it found, for the player (VBRI duration and frames).
AudioFormatResult ScanMp3Properties(const QString& path);

} // namespace quillory

#include "tags/AudioStream.h"

#include "tags/Id3v2Frames.h"
#include "tags/Riff.h"

#include <algorithm>

namespace quillory {
namespace {

// The format chunk's fields that the text uses: tag, channels, rate, byte rate, block
// align, bits.
constexpr std::size_t kFormatFieldBytes = 16;
constexpr std::uint64_t kChunkHeaderBytes = 8;

} // namespace

std::optional<std::uint64_t> MpegAudioStart(FileReader& file)
{
    Bytes first;
    (void)file.readAt(0, 12, first); // fewer than 12 bytes are no RIFF form
    if (riff::FormOf(first) == riff::Form::Rmp3) {
        const riff::ChunkOffsets chunks = riff::FindRiffChunks(file, riff::Find::DataOnly);
        if (chunks.data < 0)
            return std::nullopt;
        return std::uint64_t(chunks.data) + kChunkHeaderBytes;
    }
    return id3v2::ReadHeadTag(file, false).length;
}

Bytes WaveFormatChunk(FileReader& file)
{
    // The format chunk may stand after any number of other chunks (LIST, fact, bext...).
    const riff::RiffLayout layout = riff::WalkRiffChunks(file, file.size());
    const auto fmt = std::find_if(layout.chunks.begin(), layout.chunks.end(),
                                  [](const riff::RiffChunk& c) { return c.idIs("fmt "); });
    Bytes data;
    if (fmt != layout.chunks.end())
        (void)file.readAt(fmt->at + kChunkHeaderBytes, std::min<std::size_t>(kFormatFieldBytes, fmt->size),
                          data); // a chunk cut short reads as zeros
    return data;
}

AudioFormatResult AudioFormatText(FileReader& file, const QString& ext, bool textWanted, bool scan)
{
    if (!file.isOpen())
        return {};
    if (ext == QLatin1String(".wav"))
        return WaveAudioFormatText(WaveFormatChunk(file), textWanted);
    if (ext == QLatin1String(".mp3") || ext == QLatin1String(".rmp"))
        return MpegAudioFormatText(file, MpegAudioStart(file), textWanted, scan);
    return {};
}

AudioFormatResult ScanMp3Properties(const QString& path)
{
    if (!path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive))
        return {};
    FileReader file;
    if (!file.open(path))
        return {};
    return AudioFormatText(file, QStringLiteral(".mp3"), false, true);
}

int ScanMp3PlayTime(const QString& path)
{
    bool ok = false;
    const int seconds = ScanMp3Properties(path).playSeconds.toInt(&ok);
    return ok ? seconds : 0;
}

} // namespace quillory

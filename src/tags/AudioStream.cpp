/*
 * Locates where the audio of an MP3, RIFF MP3 or WAVE file begins and feeds it to the format
 * readers. AudioFormatText picks the reader by extension, MpegAudioStart or WaveFormatChunk
 * supplies the start or the format bytes, and the Scan functions wrap a full frame walk for a
 * path. AudioStartAfterTag and BytesAroundText inspect the bytes just past a tag's end.
 */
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
        // The chunk offset points at its 8-byte id and size, so the frames follow it: a data chunk
        // at 36 gives 44.
        return std::uint64_t(chunks.data) + kChunkHeaderBytes;
    }
    // Any other file starts after its head ID3v2 tag (header, size, any 2.4 footer), read without
    // keeping its bytes; the length is set even for a tag too large to read.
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
    // The extension matched case-insensitively above, but AudioFormatText compares lower case.
    return AudioFormatText(file, QStringLiteral(".mp3"), false, true);
}

int ScanMp3PlayTime(const QString& path)
{
    bool ok = false;
    const int seconds = ScanMp3Properties(path).playSeconds.toInt(&ok);
    return ok ? seconds : 0;
}

std::optional<std::uint64_t> AudioStartAfterTag(FileReader& file, std::uint64_t tagEnd)
{
    constexpr std::size_t kBlock = 64 * 1024;
    const std::uint64_t size = file.size();
    std::optional<std::uint64_t> afterZeros;
    Bytes block(kBlock + 3);
    // Blocks overlap by the three bytes a header needs beyond its first.
    for (std::uint64_t at = tagEnd; at < size; at += kBlock) {
        const std::size_t got = file.readAt(at, block.data(), block.size());
        if (got == 0)
            break;
        // Only offsets below kBlock are tested, so the overlap bytes are examined once, as the
        // start of the next block.
        for (std::size_t i = 0; i < got && i < kBlock; ++i) {
            if (!afterZeros && block[i] != 0)
                afterZeros = at + i;
            if (block[i] != 0xFF || i + 4 > got)
                continue;
            if (ParseFrameHeader(block.data() + i, 0, true).valid)
                return afterZeros;
        }
    }
    return std::nullopt;
}

QString BytesAroundText(FileReader& file, std::uint64_t tagEnd)
{
    QString text;
    // Near the file start the window is clamped, but the brackets still mark tagEnd and tagEnd+1:
    // tagEnd 1 gives "00,[FF,FB],...".
    const std::uint64_t from = tagEnd >= 5 ? tagEnd - 5 : 0;
    std::uint8_t bytes[12] = {};
    const std::size_t got = file.readAt(from, bytes, sizeof bytes);
    for (std::size_t i = 0; i < got; ++i) {
        const std::uint64_t at = from + i;
        if (at == tagEnd)
            text += QLatin1Char('[');
        text += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
        text += at == tagEnd + 1 ? QStringLiteral("],") : QStringLiteral(",");
    }
    return text;
}

} // namespace quillory

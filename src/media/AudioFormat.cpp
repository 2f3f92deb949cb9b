#include "media/AudioFormat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace quillory {
namespace {

// How far the frame sync is looked for when the audio does not start with one.
constexpr std::size_t kSyncSearchBytes = 1024;
// A VBRI header stands 32 bytes after the 4-byte frame header.
constexpr std::uint64_t kVbriOffset = 36;
constexpr std::size_t kVbriBytes = 28;
constexpr std::size_t kVbriNeeded = 18; // up to the frame count
constexpr double kVbriSamplesPerFrame = 1152.0;
constexpr std::int64_t kHundredNsPerSecond = 10'000'000;
// Block size of the frame walk's reads.
constexpr std::size_t kWalkBlockBytes = 64 * 1024;

const QString& unknownText()
{
    static const QString text = QStringLiteral(u"不明");
    return text;
}

bool idIs(const std::uint8_t* p, std::string_view id)
{
    return std::equal(id.begin(), id.end(), p, [](char c, std::uint8_t u) { return std::uint8_t(c) == u; });
}

// ---- MPEG ----

// Bitrates of the format text, by version only (index 0 and 15 give 0).
constexpr std::array<int, 16> kTextKbpsMpeg1 = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::array<int, 16> kTextKbpsMpeg2 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};

// Sample rates by version bits (0 = 2.5, 1 reserved, 2 = 2, 3 = 1) and index.
constexpr std::array<std::array<int, 4>, 4> kSampleRates = {{
    {11025, 12000, 8000, 0},
    {0, 0, 0, 0},
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
}};

struct WalkResult {
    std::uint64_t total = 0;
    bool bitrateChanges = false;
};

// Every accepted frame counts with the length it would have at the first frame's
// bitrate, so total / (first bitrate in bytes per second) is the play time.
WalkResult walkFrames(FileReader& file, std::uint64_t pos)
{
    WalkResult w;
    Bytes block;
    std::uint64_t blockStart = 0;
    int firstBitrate = 0, lastBitrate = 0;
    const std::uint64_t size = file.size();
    while (pos + 4 <= size) {
        if (pos < blockStart || pos + 4 > blockStart + block.size()) {
            (void)file.readAt(pos, kWalkBlockBytes, block); // a short read shows in block.size()
            blockStart = pos;
            if (block.size() < 4)
                break; // read error: keep what was counted
        }
        const MpegFrameHeader f = ParseFrameHeader(block.data() + (pos - blockStart), firstBitrate);
        if (!f.valid) {
            ++pos;
            continue;
        }
        if (lastBitrate != 0 && f.bitrate != lastBitrate)
            w.bitrateChanges = true;
        lastBitrate = f.bitrate;
        if (firstBitrate == 0)
            firstBitrate = f.bitrate;
        w.total += std::uint64_t(f.lengthAtFirstBitrate);
        pos += std::uint64_t(f.frameLength);
    }
    return w;
}

// Standard bitrate tables of the frame walk (kbps; index 15 invalid).
constexpr std::array<int, 15> kMpeg1Layer1 = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr std::array<int, 15> kMpeg1Layer2 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr std::array<int, 15> kMpeg1Layer3 = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> kMpeg2Layer1 = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr std::array<int, 15> kMpeg2Layer23 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Frames shorter than this are taken for noise that happens to look like a header.
constexpr int kMinFrameLength = 21;

} // namespace

MpegFrameHeader ParseFrameHeader(const std::uint8_t* h, int firstBitrate, bool acceptMpeg25)
{
    MpegFrameHeader f;
    // The fourth sync bit is what MPEG-2.5 clears.
    if (h[0] != 0xFF || (h[1] & (acceptMpeg25 ? 0xE0 : 0xF0)) != (acceptMpeg25 ? 0xE0 : 0xF0))
        return f;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    if (versionBits == 1 || layerBits == 0)
        return f;
    const bool mpeg1 = versionBits == 3;
    const int layer = 4 - layerBits;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (bitrateIndex == 15 || rateIndex == 3)
        return f;
    const std::array<int, 15>& table = mpeg1 ? (layer == 1 ? kMpeg1Layer1 : layer == 2 ? kMpeg1Layer2 : kMpeg1Layer3)
                                             : (layer == 1 ? kMpeg2Layer1 : kMpeg2Layer23);
    const int bitrate = table[bitrateIndex];
    const int rate = kSampleRates[versionBits][rateIndex];
    const int padding = (h[2] >> 1) & 1;
    const int samples = layer == 1 ? 384 : (layer == 2 || mpeg1) ? 1152 : 576;
    const int length = (samples / 8) * bitrate * 1000 / rate + padding;
    if (length < kMinFrameLength || (h[3] & 3) == 2)
        return f;

    f.valid = true;
    f.version = mpeg1 ? 1 : versionBits == 2 ? 2 : 25;
    f.layer = layer;
    f.bitrate = bitrate;
    f.sampleRate = rate;
    f.padding = padding;
    f.channels = ((h[3] >> 6) & 3) == 3 ? 1 : 2;
    f.frameLength = length;
    f.lengthAtFirstBitrate = (samples / 8) * (firstBitrate != 0 ? firstBitrate : bitrate) * 1000 / rate + padding;
    return f;
}

AudioFormatResult MpegAudioFormatText(FileReader& file, std::optional<std::uint64_t> audioStart, bool textWanted,
                                      bool scan)
{
    AudioFormatResult r;
    if (!file.isOpen())
        return r;
    const QString unknown = textWanted ? unknownText() : QString();
    if (!audioStart) {
        r.text = unknown;
        return r;
    }
    const std::uint64_t start = *audioStart;

    std::array<std::uint8_t, 4> h{};
    std::uint64_t headerPos = start;
    const auto isSync = [](const std::uint8_t* p) { return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0; };
    if (file.readAt(start, h.data(), h.size()) != h.size() || !isSync(h.data())) {
        std::array<std::uint8_t, kSyncSearchBytes> area{};
        const std::size_t got = file.readAt(start, area.data(), area.size());
        bool found = false;
        for (std::size_t i = 0; i + 4 <= got; ++i) {
            if (isSync(area.data() + i)) {
                std::memcpy(h.data(), area.data() + i, 4);
                headerPos = start + i;
                found = true;
                break;
            }
        }
        if (!found) {
            r.text = unknown;
            return r;
        }
    }

    const std::uint32_t hdr = readU32BE(h.data());
    const int versionBits = int((hdr >> 19) & 3);
    if (versionBits == 1)
        return r; // reserved version: nothing to describe
    const int layer = 4 - int((hdr >> 17) & 3);
    const int bitrateIndex = int((hdr >> 12) & 15);
    const int rateIndex = int((hdr >> 10) & 3);
    const int mode = int((hdr >> 6) & 3);
    const bool mpeg1 = versionBits == 3;
    std::int64_t kbps = (mpeg1 ? kTextKbpsMpeg1 : kTextKbpsMpeg2)[bitrateIndex];
    const int rate = kSampleRates[versionBits][rateIndex];
    const QString version = mpeg1 ? QStringLiteral("1") : versionBits == 2 ? QStringLiteral("2") : QStringLiteral("2.5");
    const QString prefix = mode == 1 ? QStringLiteral("J-") : mode == 2 ? QStringLiteral("D-") : QString();
    const int channels = mode == 3 ? 1 : 2;

    std::array<std::uint8_t, kVbriBytes> vbri{};
    const std::size_t vbriGot = file.readAt(headerPos + kVbriOffset, vbri.data(), vbri.size());
    if (vbriGot >= kVbriNeeded && idIs(vbri.data(), "VBRI")) {
        r.vbriFrames = readU32BE(vbri.data() + 14);
        const std::uint64_t bytes = readU32BE(vbri.data() + 10);
        if (rate != 0) {
            const auto seconds = std::int64_t(kVbriSamplesPerFrame / rate * double(r.vbriFrames));
            if (seconds != 0)
                kbps = std::int64_t(bytes * 8 / std::uint64_t(seconds)) / 1000;
            r.vbriDuration = seconds * kHundredNsPerSecond;
        }
    } else if (scan) {
        const WalkResult w = walkFrames(file, start);
        if (w.bitrateChanges && kbps != 0)
            r.playSeconds = QString::number(w.total / std::uint64_t(kbps * 1000 / 8));
    }

    if (textWanted)
        r.text = QStringLiteral("MPEG%1 Layer%2 %3hz %4%5ch %6kbps ")
                     .arg(version).arg(layer).arg(rate).arg(prefix).arg(channels).arg(kbps);
    return r;
}

AudioFormatResult WaveAudioFormatText(ByteView fmtData, bool textWanted)
{
    AudioFormatResult r;
    std::array<std::uint8_t, 16> fmt{};
    std::copy_n(fmtData.begin(), std::min(fmt.size(), fmtData.size()), fmt.begin());

    const std::uint16_t channels = readU16LE(fmt.data() + 2);
    const std::uint32_t rate = readU32LE(fmt.data() + 4);
    const std::uint16_t bits = readU16LE(fmt.data() + 14);
    if ((rate == 0 && channels == 0 && bits == 0) || std::int32_t(rate) < 0)
        return r;
    // 32-bit arithmetic, as the column has always shown it.
    const std::int32_t kbps = std::int32_t(rate * bits * channels) / 1000;
    if (textWanted)
        r.text = QStringLiteral("PCM %1bit %2hz %3ch %4kbps").arg(bits).arg(rate).arg(channels).arg(kbps);
    return r;
}

AudioFormatResult WmaAudioFormatText(const std::optional<QString>& bitrate,
                                     const std::optional<std::uint64_t>& duration, bool textWanted)
{
    AudioFormatResult r;
    if (!duration)
        return r;
    const std::uint64_t seconds = *duration / std::uint64_t(kHundredNsPerSecond);
    r.playSeconds = QString::number(seconds);

    // The stream's rate is not in the attributes; it is guessed from whether the play
    // time survives a round trip through 1152-sample frames, in 32-bit arithmetic
    // whose products wrap (so very long files halve the guess).
    const auto wrap = [](std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); };
    const std::int32_t s = wrap(std::int64_t(seconds));
    std::int32_t rate = 44100;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::int32_t frames = wrap(std::int64_t(s) * rate) / 1152;
        const std::int32_t t = wrap(std::int64_t(frames) * 1152) / rate;
        if (std::abs(std::int64_t(t) - s) < 100)
            break;
        rate /= 2;
    }
    if (textWanted)
        r.text = QStringLiteral("Windows Audio %1hz %2kbps").arg(rate).arg(bitrate ? *bitrate : QStringLiteral("0"));
    return r;
}

} // namespace quillory

/*
 * Tests the audio-format text builders and the MPEG frame header parser against generated bytes.
 * MpegAudioFormatText reads a file from a caller-given start, WaveAudioFormatText reads a format
 * chunk's data, WmaAudioFormatText reads attribute values, and ParseFrameHeader reads four header
 * bytes. Each text builder is called with its show flag on and off, and in every case here the off
 * call gives empty text. The support builders' own frames are also run through ParseFrameHeader,
 * so tests built on them rest on frames the parser accepts.
 */
#include "media/AudioFormat.h"

#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using test::ChannelMode;
using test::FrameSpec;
using test::MpegVersion;

// ---- the start and the chunk the container hands over ----

TEST(MpegAudioFormatText, DescribesTheFirstFrameFromTheGivenStart)
{
    // A mono MPEG-2 frame, then after a gap the stereo frames: what is described
    // depends only on where the caller says the audio starts.
    const Bytes mono = test::silentFrame(test::frameSpec(MpegVersion::V2, 3, 8, 0, ChannelMode::Mono));
    // The layout is one mono MPEG-2 frame at offset 0, then 1100 zero bytes, then two stereo
    // frames of the default FrameSpec.
    const Bytes bytes = test::concat({mono, Bytes(1100, 0), test::silentStream(FrameSpec{}, 2)});
    test::ScratchFolder folder;
    FileReader file;
    ASSERT_TRUE(file.open(folder.write(QStringLiteral("a.mp3"), bytes)));
    // stereoAt is where the stereo frames begin. The two starts one byte apart show that a frame
    // 1020 bytes past the given start is still found, but one 1021 bytes past is not.
    const std::uint64_t stereoAt = mono.size() + 1100;
    const struct {
        const char* name;
        // Where the caller says the audio begins; nullopt means no audio, which like a start past
        // the end gives 不明.
        std::optional<std::uint64_t> start;
        const char16_t* text;
    } cases[] = {
        {"AtFirstFrame", 0, u"MPEG2 Layer3 22050hz 1ch 64kbps "},
        {"SearchReachesNextFrame", stereoAt - 1020, u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
        {"SearchEndsBeforeNextFrame", stereoAt - 1021, u"不明"},
        {"PastTheEnd", bytes.size() + 5, u"不明"},
        {"NoAudio", std::nullopt, u"不明"},
    };
    // Each start is tried with the show flag on and off, and off must give empty text.
    for (const auto& c : cases) {
        EXPECT_EQ(MpegAudioFormatText(file, c.start, true).text, QString::fromUtf16(c.text)) << c.name;
        EXPECT_EQ(MpegAudioFormatText(file, c.start, false).text, QString()) << c.name;
    }
}

TEST(WaveAudioFormatText, ReadsTheFormatChunkData)
{
    // This is 16-bit stereo PCM at 44100 Hz, so 44100 × 16 × 2 = 1,411,200 bits a second, shown as
    // 1411kbps.
    const Bytes fmt = test::pcmFormat(2, 44100, 16);
    // Bytes after the chunk data are ignored. A chunk cut before the bits field shows 0bit, and
    // the rate, a product with the bits, shows 0kbps. No data gives empty text even with the flag
    // on.
    const struct {
        const char* name;
        Bytes data;
        const char* text;
    } cases[] = {
        {"Whole", fmt, "PCM 16bit 44100hz 2ch 1411kbps"},
        {"Longer", test::concat({fmt, Bytes(24, 0xEE)}), "PCM 16bit 44100hz 2ch 1411kbps"},
        // the bits field is missing: it reads as zero
        {"CutBeforeBits", Bytes(fmt.begin(), fmt.begin() + 14), "PCM 0bit 44100hz 2ch 0kbps"},
        {"None", Bytes{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaveAudioFormatText(c.data, true).text, QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(WaveAudioFormatText(c.data, false).text, QString()) << c.name;
    }
}

// ---- ParseFrameHeader ----

struct HeaderCase {
    const char* name;
    std::array<std::uint8_t, 4> bytes;
    int firstBitrate;
    bool valid;
    // length is the frame's own byte length, and lengthAtFirst is its length at firstBitrate. In
    // every row with firstBitrate 0 the two are equal.
    int version, layer, bitrate, sampleRate, padding, channels, length, lengthAtFirst;
};

class ParseFrameHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ParseFrameHeaderTest, Fields)
{
    const HeaderCase& c = GetParam();
    // firstBitrate is passed with the four header bytes, and the other fields are compared only
    // when valid matches.
    const MpegFrameHeader h = ParseFrameHeader(c.bytes.data(), c.firstBitrate);
    ASSERT_EQ(h.valid, c.valid);
    // For a rejected header only valid is checked.
    if (!c.valid)
        return;
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.layer, c.layer);
    EXPECT_EQ(h.bitrate, c.bitrate);
    EXPECT_EQ(h.sampleRate, c.sampleRate);
    EXPECT_EQ(h.padding, c.padding);
    EXPECT_EQ(h.channels, c.channels);
    EXPECT_EQ(h.frameLength, c.length);
    EXPECT_EQ(h.lengthAtFirstBitrate, c.lengthAtFirst);
}

// MPEG-1 Layer III frame length is 144 × bitrate / sample rate plus padding. So 144 × 128000 /
// 44100 truncates to 417 and padding makes 418. At 192 kbps it is 626, while the first bitrate 128
// keeps lengthAtFirst at 417. MPEG-2 Layer III uses 72, so 72 × 64000 / 22050 gives 208.
const HeaderCase kHeaderCases[] = {
    {"Mpeg1Layer3", {0xFF, 0xFB, 0x90, 0x64}, 0, true, 1, 3, 128, 44100, 0, 2, 417, 417},
    {"Padding", {0xFF, 0xFB, 0x92, 0x64}, 0, true, 1, 3, 128, 44100, 1, 2, 418, 418},
    {"LengthAtFirstBitrate", {0xFF, 0xFB, 0xB0, 0x64}, 128, true, 1, 3, 192, 44100, 0, 2, 626, 417},
    {"Mpeg2Layer3Mono", {0xFF, 0xF3, 0x80, 0xC4}, 0, true, 2, 3, 64, 22050, 0, 1, 208, 208},
    {"Mpeg2Layer2", {0xFF, 0xF5, 0x80, 0x00}, 0, true, 2, 2, 64, 22050, 0, 2, 417, 417},
    {"Mpeg1Layer1", {0xFF, 0xFF, 0x90, 0x00}, 0, true, 1, 1, 288, 44100, 0, 2, 313, 313},
    {"Mpeg2Layer1", {0xFF, 0xF7, 0x90, 0x00}, 0, true, 2, 1, 144, 22050, 0, 2, 313, 313},
    {"Mpeg1Layer2At48k", {0xFF, 0xFD, 0xE4, 0x00}, 0, true, 1, 2, 384, 48000, 0, 2, 1152, 1152},
    {"EmphasisOne", {0xFF, 0xFB, 0x90, 0x65}, 0, true, 1, 3, 128, 44100, 0, 2, 417, 417},
    {"Mpeg25NotAccepted", {0xFF, 0xE3, 0x90, 0x64}, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
    {"NoSync", {0xFE, 0xFB, 0x90, 0x64}, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
    {"LayerBitsZero", {0xFF, 0xF9, 0x90, 0x64}, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
    {"BitrateIndex15", {0xFF, 0xFB, 0xF0, 0x64}, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
    {"FreeFormatTooShort", {0xFF, 0xFB, 0x00, 0x64}, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
    {"SampleRateIndex3", {0xFF, 0xFB, 0x9C, 0x64}, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
    {"EmphasisTwo", {0xFF, 0xFB, 0x90, 0x66}, 0, false, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Each case's name field becomes its instance's test name.
INSTANTIATE_TEST_SUITE_P(Cases, ParseFrameHeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The fixtures' own frames must be what the walk accepts, or the walk tests prove nothing.
TEST(ParseFrameHeader, AcceptsFixtureFramesAtTheirStandardLength)
{
    // Covers bitrate indexes 1 to 14 for both versions at Layer III with padding. Frames whose
    // standard length is under 21 bytes must be rejected; every other one must parse to the
    // fixture's bitrate and length.
    for (int index = 1; index < 15; ++index) {
        for (MpegVersion v : {MpegVersion::V1, MpegVersion::V2}) {
            const FrameSpec s = test::frameSpec(v, 3, index, 1, ChannelMode::Stereo);
            const auto h = test::frameHeader(s);
            const MpegFrameHeader parsed = ParseFrameHeader(h.data(), 0);
            if (test::standardFrameLength(s) < 21) {
                EXPECT_FALSE(parsed.valid);
                continue;
            }
            ASSERT_TRUE(parsed.valid) << index;
            EXPECT_EQ(parsed.bitrate, test::standardBitrate(s));
            EXPECT_EQ(parsed.frameLength, test::standardFrameLength(s)) << index;
        }
    }
}

// ---- WMA ----

TEST(WmaFormatText, FromAttributes)
{
    const struct {
        const char* name;
        // A missing bitrate shows as 0kbps, while a missing duration gives empty text and empty
        // seconds.
        std::optional<QString> bitrate;
        std::optional<std::uint64_t> duration;
        const char* text;
        const char* seconds;
    } cases[] = {
        {"FourMinutes", QStringLiteral("127"), 2'400'000'000ull, "Windows Audio 44100hz 127kbps", "240"},
        {"NoBitrate", std::nullopt, 2'400'000'000ull, "Windows Audio 44100hz 0kbps", "240"},
        {"NoDuration", QStringLiteral("127"), std::nullopt, "", ""},
        {"ZeroDuration", QStringLiteral("64"), 0ull, "Windows Audio 44100hz 64kbps", "0"},
        {"SubSecondTruncated", QStringLiteral("64"), 9'999'999ull, "Windows Audio 44100hz 64kbps", "0"},
        // 48,695 s is the longest time whose products stay within 32 bits ...
        {"LongestUnwrapped", QStringLiteral("32"), 48'695ull * 10'000'000, "Windows Audio 44100hz 32kbps", "48695"},
        // ... one more second wraps the first product and halves the rate guess
        {"FirstWrap", QStringLiteral("32"), 48'696ull * 10'000'000, "Windows Audio 22050hz 32kbps", "48696"},
        {"Huge", QStringLiteral("1"), 0xFFFFFFFFFFFFFFFFull, nullptr, "1844674407370"},
    };
    // Seconds are the duration divided by 10,000,000 and truncated. So 2,400,000,000 gives 240,
    // 9,999,999 gives 0, and the largest 64-bit value gives 1844674407370.
    for (const auto& c : cases) {
        const AudioFormatResult shown = WmaAudioFormatText(c.bitrate, c.duration, true);
        // For the huge duration only the prefix is checked, since these cases do not pin down its
        // rate guess.
        if (c.text)
            EXPECT_EQ(shown.text, QString::fromLatin1(c.text)) << c.name;
        else
            EXPECT_TRUE(shown.text.startsWith(QStringLiteral("Windows Audio "))) << c.name;
        EXPECT_EQ(shown.playSeconds, QString::fromLatin1(c.seconds)) << c.name;
        // vbriDuration is 0 for every WMA case.
        EXPECT_EQ(shown.vbriDuration, 0) << c.name;

        // With the flag off the text is empty, but playSeconds is still given.
        const AudioFormatResult hidden = WmaAudioFormatText(c.bitrate, c.duration, false);
        EXPECT_EQ(hidden.text, QString()) << c.name;
        EXPECT_EQ(hidden.playSeconds, QString::fromLatin1(c.seconds)) << c.name;
    }
}

} // namespace
} // namespace quillory

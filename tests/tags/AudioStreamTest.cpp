/*
 * Checks the audio description code against generated files: describe() writes bytes to a scratch
 * file and calls AudioFormatText, and tests compare its text, VBRI frame count and duration, and
 * play seconds with expected values. Parameterised tables cover MPEG and WAVE text, loops over
 * case tables cover where the audio starts, VBRI handling and the frame walk, and a last test runs
 * every peer sample through both scan settings.
 */
#include "tags/AudioStream.h"

#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <functional>

namespace quillory {
namespace {

using test::ChannelMode;
using test::FrameSpec;
using test::InfoListBuilder;
using test::MpegVersion;
using test::RiffBuilder;

using test::concat;

// Writes the bytes to a file named after ext and describes it as the loader does.
AudioFormatResult describe(const Bytes& bytes, const QString& ext, bool textWanted = true, bool scan = false)
{
    // The folder, and the file in it, lives only for this call, so the result is taken before both
    // go.
    test::ScratchFolder folder;
    const QString path = folder.write(QStringLiteral("file") + ext, bytes);
    FileReader file;
    if (!file.open(path)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        // A default result after recording the failure, so the caller's comparisons fail as well.
        return {};
    }
    return AudioFormatText(file, ext, textWanted, scan);
}

// The header FF FB 90 64: MPEG-1 Layer III, 128 kbps, 44100 Hz, joint stereo.
const FrameSpec kCbr128{};

// ---- MPEG format text ----

struct MpegCase {
    // Becomes the instance name through the naming lambda below.
    const char* name;
    // A builder rather than bytes, so each test makes its own.
    std::function<Bytes()> file;
    const char* ext;
    // UTF-16 so an expected text can hold the 不明 text.
    const char16_t* text;
};

class MpegTextTest : public ::testing::TestWithParam<MpegCase> {};

TEST_P(MpegTextTest, DescribesFirstFrame)
{
    const MpegCase& c = GetParam();
    const Bytes bytes = c.file();
    const AudioFormatResult shown = describe(bytes, QString::fromLatin1(c.ext));
    EXPECT_EQ(shown.text, QString::fromUtf16(c.text));
    // Without scan no play seconds are expected, and these files carry no VBRI header.
    EXPECT_EQ(shown.playSeconds, QString());
    EXPECT_EQ(shown.vbriDuration, 0);

    // With the column hidden nothing is described, "不明" included.
    EXPECT_EQ(describe(bytes, QString::fromLatin1(c.ext), false).text, QString());
}

Bytes tagThenFrames(std::size_t gap, const FrameSpec& s = kCbr128)
{
    // The 100-byte-padded tag takes 110 bytes, then gap zeros, then five frames.
    return concat({test::emptyId3v2(100), Bytes(gap, 0), test::silentStream(s, 5)});
}

Bytes syncAt(std::size_t offset)
{
    // The rows at 1020 and 1021 expect the sync found and missed, marking where the search ends.
    return concat({Bytes(offset, 0), test::silentStream(kCbr128, 2)});
}

// An ID3v2 tag with a frame, padding and, when asked, the 2.4 footer: "3DI" and the
// header's other seven bytes.
Bytes tagWithFooter(int version, std::size_t padding, bool footer = true)
{
    test::Id3v2Builder b(version);
    // Header flag 0x10 marks the footer; version 2 uses three-character frame ids.
    b.headerFlags(footer ? 0x10 : 0).text(version == 2 ? "TT2" : "TIT2", 0, u"t").padding(padding);
    Bytes tag = b.build();
    if (footer) {
        // Header bytes 3 to 9 (version, revision, flags, size), repeated by the footer after
        // "3DI".
        const Bytes copy(tag.begin() + 3, tag.begin() + 10);
        tag = concat({tag, test::bytes("3DI"), copy});
    }
    return tag;
}

const MpegCase kMpegCases[] = {
    {"Id3ThenFrame", [] { return tagThenFrames(0); }, ".mp3", u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
    {"ZerosBetweenTagAndFrame", [] { return tagThenFrames(500); }, ".mp3", u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
    {"Mpeg2Mono", [] { return test::silentStream(test::frameSpec(MpegVersion::V2, 3, 8, 0, ChannelMode::Mono), 3); }, ".mp3",
     u"MPEG2 Layer3 22050hz 1ch 64kbps "},
    {"Mpeg25", [] { return test::silentStream(test::frameSpec(MpegVersion::V25, 3, 4, 2, ChannelMode::Stereo), 3); }, ".mp3",
     u"MPEG2.5 Layer3 8000hz 2ch 32kbps "},
    {"Mpeg1Layer2DualChannel", [] { return test::silentStream(test::frameSpec(MpegVersion::V1, 2, 12, 1, ChannelMode::DualChannel), 3); },
     ".mp3", u"MPEG1 Layer2 48000hz D-2ch 224kbps "},
    // the text's bitrate table follows the version only
    {"Layer1UsesLayer3Column", [] { return test::silentStream(test::frameSpec(MpegVersion::V1, 1, 14, 2, ChannelMode::Stereo), 3); },
     ".mp3", u"MPEG1 Layer1 32000hz 2ch 320kbps "},
    {"FreeFormatBitrate", [] {
         // Bitrate index 0 makes silentFrame only four bytes long, so the zeros after the header
         // are added by hand.
         const auto h = test::frameHeader(test::frameSpec(MpegVersion::V1, 3, 0, 0, ChannelMode::Stereo));
         return concat({Bytes(h.begin(), h.end()), Bytes(60, 0)});
     },
     ".mp3", u"MPEG1 Layer3 44100hz 2ch 0kbps "},
    {"ReservedVersionGivesNoText", [] { return Bytes{0xFF, 0xEB, 0x90, 0x64, 0, 0, 0, 0}; }, ".mp3", u""},
    {"SyncAtLastSearchedPosition", [] { return syncAt(1020); }, ".mp3", u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
    {"SyncBeyondSearch", [] { return syncAt(1021); }, ".mp3", u"不明"},
    {"NoSync", [] { return Bytes(3000, 0x20); }, ".mp3", u"不明"},
    {"EmptyFile", [] { return Bytes{}; }, ".mp3", u"不明"},
    {"TagOnly", [] { return test::emptyId3v2(64); }, ".mp3", u"不明"},
    // the search for the sync counts its 1024 bytes from after a 2.4 footer
    {"FooterThenSyncAtLastSearchedPosition", [] { return concat({tagWithFooter(4, 30), syncAt(1020)}); }, ".mp3",
     u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
    {"FooterThenSyncBeyondSearch", [] { return concat({tagWithFooter(4, 30), syncAt(1021)}); }, ".mp3", u"不明"},
    {"TagSizeBeyondFile", [] { Bytes b = test::emptyId3v2(16); b[6] = 0x7F; return b; }, ".mp3", u"不明"},
    {"RiffMp3", [] { return test::riffMp3(test::silentStream(kCbr128, 3), InfoListBuilder().entry("INAM", "t")); }, ".rmp",
     u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
    {"RiffMp3NamedMp3", [] { return test::riffMp3(test::silentStream(kCbr128, 3)); }, ".mp3",
     u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
    {"RiffMp3AfterOtherChunk",
     [] { return RiffBuilder("RMP3").chunk("JUNK", Bytes(7, 0)).data(test::silentStream(kCbr128, 2)).build(); }, ".rmp",
     u"MPEG1 Layer3 44100hz J-2ch 128kbps "},
    {"RiffMp3WithoutData", [] { return RiffBuilder("RMP3").list(InfoListBuilder().entry("INAM", "t")).build(); }, ".rmp",
     u"不明"},
};

// Each row runs under its own name in test output.
INSTANTIATE_TEST_SUITE_P(Cases, MpegTextTest, ::testing::ValuesIn(kMpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- where the audio starts ----

TEST(MpegAudioStart, AfterTheTagsOfEachContainer)
{
    const Bytes frames = test::silentStream(kCbr128, 2);
    // Expected starts: after the whole tag including any 2.4 footer; 20 for a RIFF MP3, the
    // 12-byte RIFF header plus the 8-byte data header; 12 + 16 + 8 = 36 after a 7-byte JUNK chunk
    // with its pad; for TagBeyondFile the 10-byte header plus the claimed size, past the end of
    // the file.
    const struct {
        const char* name;
        Bytes file;
        // nullopt where there is no audio start, as for a RIFF MP3 without data.
        std::optional<std::uint64_t> start;
    } cases[] = {
        {"NoTag", frames, 0},
        {"Id3v23", concat({tagWithFooter(3, 40, false), frames}), tagWithFooter(3, 40, false).size()},
        {"Id3v24Footer", concat({tagWithFooter(4, 40), frames}), tagWithFooter(4, 40).size()},
        {"Id3v24NoFooter", concat({tagWithFooter(4, 40, false), frames}), tagWithFooter(4, 40, false).size()},
        // before 2.4 the flag means nothing and no footer follows
        {"Id3v23FooterFlag", [&] {
             Bytes tag = tagWithFooter(3, 40, false);
             // Byte 5 of the header holds the flags.
             tag[5] = 0x10;
             return concat({tag, frames});
         }(),
         tagWithFooter(3, 40, false).size()},
        {"TagBeyondFile", [] { Bytes b = test::emptyId3v2(16); b[6] = 0x7F; return b; }(),
         10 + (std::uint64_t(0x7F) << 21) + 16},
        {"RiffMp3", test::riffMp3(frames), 20},
        {"RiffMp3AfterOtherChunk", RiffBuilder("RMP3").chunk("JUNK", Bytes(7, 0)).data(frames).build(), 36},
        {"RiffMp3WithoutData", RiffBuilder("RMP3").list(InfoListBuilder().entry("INAM", "t")).build(), std::nullopt},
        {"Empty", Bytes{}, 0},
    };
    test::ScratchFolder folder;
    for (const auto& c : cases) {
        FileReader file;
        // Every case reuses a.mp3; the truncating write leaves only this case's bytes.
        ASSERT_TRUE(file.open(folder.write(QStringLiteral("a.mp3"), c.file))) << c.name;
        EXPECT_EQ(MpegAudioStart(file), c.start) << c.name;
    }
}

TEST(MpegText, OtherExtensionsAreNotDescribed)
{
    const Bytes bytes = test::silentStream(kCbr128, 2);
    EXPECT_EQ(describe(bytes, QStringLiteral(".ogg")).text, QString());
    // Callers lower-case the extension first, as the peer-sample test does.
    EXPECT_EQ(describe(bytes, QStringLiteral(".MP3")).text, QString()) << "the extension comes lower-cased";
}

// ---- VBRI ----

TEST(MpegVbri, HeaderGivesBitrateAndDuration)
{
    const Bytes file = concat({test::vbriFrame(kCbr128, 3'000'000, 3000), test::silentStream(kCbr128, 3)});
    for (bool scan : {false, true}) {
        const AudioFormatResult r = describe(file, QStringLiteral(".mp3"), true, scan);
        // 3000 * 1152 / 44100 = 78.4, cut to 78 s; 3,000,000 * 8 / 78 / 1000 = 307.7, cut to 307
        // kbps in place of the header's 128.
        EXPECT_EQ(r.text, QStringLiteral("MPEG1 Layer3 44100hz J-2ch 307kbps "));
        EXPECT_EQ(r.vbriFrames, 3000u);
        // The 78 whole seconds times 10,000,000.
        EXPECT_EQ(r.vbriDuration, 780000000);
        EXPECT_EQ(r.playSeconds, QString()) << "the header sets no play seconds, the walk is skipped";
    }
    const AudioFormatResult hidden = describe(file, QStringLiteral(".mp3"), false);
    // With the text not wanted the VBRI duration is still expected.
    EXPECT_EQ(hidden.text, QString());
    EXPECT_EQ(hidden.vbriDuration, 780000000);
}

TEST(MpegVbri, FoundFrameCountsForTheHeaderPosition)
{
    // The header found by the search anchors the VBRI position, 36 bytes after it.
    const Bytes file = concat({test::emptyId3v2(20), Bytes(33, 0), test::vbriFrame(kCbr128, 1'000'000, 1000)});
    // The tag takes 30 bytes and the zeros 33, so the frame starts at 63 and VBRI sits at 99.
    const AudioFormatResult r = describe(file, QStringLiteral(".mp3"));
    EXPECT_EQ(r.vbriFrames, 1000u);
    // 1152 / 44100 * 1000 = 26.1 -> 26 s; 8,000,000 / 26 / 1000 = 307
    EXPECT_EQ(r.vbriDuration, 260000000);
    EXPECT_EQ(r.text, QStringLiteral("MPEG1 Layer3 44100hz J-2ch 307kbps "));
}

TEST(MpegVbri, UnusableValuesKeepTableBitrate)
{
    // ZeroSeconds: 10 * 1152 / 44100 = 0.26 s, cut to 0, so the header yields no bitrate or
    // duration; NoSampleRate uses rate index 3, which has no rate and shows as 0hz.
    const struct {
        const char* name;
        FrameSpec frame;
        std::uint32_t frames;
        const char* text;
        std::int64_t duration;
    } cases[] = {
        // under one second of frames: no bitrate from the header
        {"ZeroSeconds", kCbr128, 10, "MPEG1 Layer3 44100hz J-2ch 128kbps ", 0},
        {"NoSampleRate", test::frameSpec(MpegVersion::V1, 3, 9, 3, ChannelMode::JointStereo), 3000,
         "MPEG1 Layer3 0hz J-2ch 128kbps ", 0},
    };
    for (const auto& c : cases) {
        // The frame count is expected even when no bitrate follows from it.
        Bytes frame = test::vbriFrame(c.frame, 5'000'000, c.frames);
        const AudioFormatResult r = describe(frame, QStringLiteral(".mp3"));
        EXPECT_EQ(r.text, QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(r.vbriDuration, c.duration) << c.name;
        EXPECT_EQ(r.vbriFrames, c.frames) << c.name;
    }
}

TEST(MpegVbri, HeaderCutByEndOfFileIsIgnored)
{
    Bytes frame = test::vbriFrame(kCbr128, 3'000'000, 3000);
    frame.resize(36 + 12); // "VBRI" and the byte count, not the frame count
    const AudioFormatResult r = describe(frame, QStringLiteral(".mp3"));
    // A header cut short yields no frame count, and the table's 128 kbps is kept.
    EXPECT_EQ(r.vbriFrames, 0u);
    EXPECT_EQ(r.text, QStringLiteral("MPEG1 Layer3 44100hz J-2ch 128kbps "));
}

// ---- frame walk ----

FrameSpec withBitrate(int index, bool padding = false)
{
    // A copy of the 128 kbps spec with only bitrate and padding changed, so frames differ in
    // length but not in version, layer or rate.
    FrameSpec s = kCbr128;
    s.bitrateIndex = index;
    s.padding = padding;
    return s;
}

TEST(MpegFrameWalk, VariableBitrateGivesPlaySeconds)
{
    // 100 frames at 128 kbps and 100 at 192 kbps: each counts 417 bytes (its length
    // at 128 kbps), 200 * 417 / 16000 = 5.2 s.
    const Bytes file = concat({test::emptyId3v2(64), test::silentStream(kCbr128, 100),
                               test::silentStream(withBitrate(11), 100)});
    const AudioFormatResult r = describe(file, QStringLiteral(".mp3"), true, true);
    // 5.2 s shown cut to whole seconds.
    EXPECT_EQ(r.playSeconds, QStringLiteral("5"));
    EXPECT_EQ(describe(file, QStringLiteral(".mp3"), false, true).playSeconds, QStringLiteral("5"));
    EXPECT_EQ(describe(file, QStringLiteral(".mp3"), true, false).playSeconds, QString()) << "no walk without scan";
}

TEST(MpegFrameWalk, WalkCases)
{
    // Expected seconds at 16000 bytes per second: GarbageBetweenFrames 400 * 417 = 166800, 10.4,
    // so 10; PaddedFrames 160 * 418 + 160 * 417 = 133600, 8.35, so 8; TagBodySkipped 100 * 417 =
    // 41700, 2.6, so 2; a constant bitrate or an empty file gives no text.
    const struct {
        const char* name;
        Bytes file;
        const char* seconds;
    } cases[] = {
        {"ConstantBitrate", test::silentStream(kCbr128, 400), ""},
        // garbage between frames is stepped over byte by byte; each frame still counts
        {"GarbageBetweenFrames",
         concat({test::silentStream(kCbr128, 200), Bytes(333, 0x11), test::silentStream(withBitrate(5), 200),
                 Bytes(7, 0xFF)}),
         "10"},
        // padded frames count their padding byte
        {"PaddedFrames", concat({test::silentStream(withBitrate(9, true), 160), test::silentStream(withBitrate(10), 160)}),
         "8"},
        // a header lookalike inside the ID3v2 tag is not a frame
        {"TagBodySkipped",
         [] {
             Bytes tag = test::emptyId3v2(2000);
             const Bytes fake = test::silentStream(withBitrate(1), 4); // 104-byte frames at 32 kbps
             // The lookalike frames start 20 bytes into the tag, inside its padding, so a walk
             // that does not skip the tag body would count them.
             std::copy(fake.begin(), fake.end(), tag.begin() + 20);
             return concat({tag, test::silentStream(kCbr128, 50), test::silentStream(withBitrate(14), 50)});
         }(),
         "2"},
        {"Empty", Bytes{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.file, QStringLiteral(".mp3"), true, true).playSeconds, QString::fromLatin1(c.seconds))
            << c.name;
}

TEST(ScanMp3PlayTime, OnlyForMp3Files)
{
    const Bytes file = concat({test::silentStream(kCbr128, 100), test::silentStream(withBitrate(11), 100)});
    test::ScratchFolder folder;
    // 200 * 417 / 16000 = 5.2, returned as 5.
    EXPECT_EQ(ScanMp3PlayTime(folder.write(QStringLiteral("a.mp3"), file)), 5);
    // Here the extension is matched regardless of case, unlike AudioFormatText's.
    EXPECT_EQ(ScanMp3PlayTime(folder.write(QStringLiteral("b.MP3"), file)), 5);
    // A RIFF MP3 extension, a constant bitrate and a missing file each give 0.
    EXPECT_EQ(ScanMp3PlayTime(folder.write(QStringLiteral("c.rmp"), file)), 0);
    EXPECT_EQ(ScanMp3PlayTime(folder.write(QStringLiteral("d.mp3"), test::silentStream(kCbr128, 100))), 0);
    EXPECT_EQ(ScanMp3PlayTime(folder.path(QStringLiteral("missing.mp3"))), 0);

    const Bytes vbri = concat({test::vbriFrame(kCbr128, 3'000'000, 3000), test::silentStream(withBitrate(11), 10)});
    const AudioFormatResult props = ScanMp3Properties(folder.write(QStringLiteral("v.mp3"), vbri));
    // The duration comes from the VBRI header (78 s, as above), and no play seconds are set.
    EXPECT_EQ(props.vbriDuration, 780000000);
    EXPECT_EQ(props.playSeconds, QString());
}

// ---- WAVE ----

struct WaveCase {
    const char* name;
    std::function<Bytes()> file;
    const char* text;
};

class WaveTextTest : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveTextTest, DescribesFormatChunk)
{
    const WaveCase& c = GetParam();
    const Bytes bytes = c.file();
    const AudioFormatResult r = describe(bytes, QStringLiteral(".wav"));
    EXPECT_EQ(r.text, QString::fromLatin1(c.text));
    // No play seconds are expected for WAVE.
    EXPECT_EQ(r.playSeconds, QString());
    EXPECT_EQ(describe(bytes, QStringLiteral(".wav"), false).text, QString());
}

// Puts the given chunks ahead of fmt, so the format must be found after other chunks.
Bytes formatAfter(std::initializer_list<Bytes> chunks)
{
    RiffBuilder b("WAVE");
    for (const Bytes& c : chunks)
        b.chunkBytes(c);
    return b.format(2, 44100, 16).data(Bytes(32, 0)).build();
}

// Two INFO text entries; "artist" plus its zero has odd size 7 and gets a pad byte.
const Bytes kList = InfoListBuilder().entry("INAM", "title").entry("IART", "artist").build();

// Expected kbps equals rate * bits * channels / 1000: 44100 * 16 * 2 = 1,411,200 gives 1411; in
// WrappingProduct 192000 * 32 * 1000 = 6,144,000,000 wraps to 1,849,032,704, giving 1849032.
// ExtensibleFormatChunk has a 40-byte fmt and no data chunk; 0x80000000 is negative read as a
// signed 32-bit value; FormatCutByEndOfFile keeps only the 12-byte RIFF header and the 8-byte fmt
// chunk header.
const WaveCase kWaveCases[] = {
    {"Plain", [] { return test::simpleWave(2, 44100, 16); }, "PCM 16bit 44100hz 2ch 1411kbps"},
    {"EightBitMono", [] { return test::simpleWave(1, 16000, 8); }, "PCM 8bit 16000hz 1ch 128kbps"},
    {"ListBeforeFormat", [] { return formatAfter({kList}); }, "PCM 16bit 44100hz 2ch 1411kbps"},
    {"TwoChunksBeforeFormat", [] { return formatAfter({kList, test::riffChunk("JUNK", Bytes(28, 0))}); },
     "PCM 16bit 44100hz 2ch 1411kbps"},
    {"OddChunkBeforeFormat", [] { return formatAfter({test::riffChunk("bext", Bytes(5, 0))}); },
     "PCM 16bit 44100hz 2ch 1411kbps"},
    {"ZeroSizeChunksBeforeFormat",
     [] { return formatAfter({test::riffChunk("JUNK", {}), test::riffChunk("JUNK", {}), test::riffChunk("fact", {})}); },
     "PCM 16bit 44100hz 2ch 1411kbps"},
    // the format tag is not looked at
    {"FloatIsCalledPcm",
     [] { return RiffBuilder("WAVE").chunk("fmt ", test::pcmFormat(1, 48000, 32, 3)).data(Bytes(8, 0)).build(); },
     "PCM 32bit 48000hz 1ch 1536kbps"},
    // products wrap in 32 bits
    {"WrappingProduct", [] { return test::simpleWave(1000, 192000, 32); }, "PCM 32bit 192000hz 1000ch 1849032kbps"},
    {"ExtensibleFormatChunk",
     [] { Bytes f = test::pcmFormat(6, 48000, 24, 0xFFFE); f.resize(40, 0); return RiffBuilder("WAVE").chunk("fmt ", f).build(); },
     "PCM 24bit 48000hz 6ch 6912kbps"},
    {"AllZero", [] { return RiffBuilder("WAVE").chunk("fmt ", Bytes(16, 0)).build(); }, ""},
    {"NegativeRate", [] { return test::simpleWave(2, 0x80000000u, 16); }, ""},
    {"NoFormatChunk", [] { return RiffBuilder("WAVE").data(Bytes(100, 1)).build(); }, ""},
    {"ChunkSizeBeyondFile",
     [] { return formatAfter({test::riffChunk("JUNK", Bytes(4, 0), 0xFFFFFFF0u)}); }, ""},
    {"FormatCutByEndOfFile", [] { Bytes b = test::simpleWave(2, 44100, 16); b.resize(20); return b; }, ""},
    {"NotRiff", [] { Bytes b = test::simpleWave(2, 44100, 16); b[0] = 'X'; return b; }, ""},
    {"Empty", [] { return Bytes{}; }, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WaveTextTest, ::testing::ValuesIn(kWaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- real and broken files ----

TEST(AudioFormatPeerSamples, EveryFileIsDescribedSafely)
{
    const QStringList paths = test::peerSampleFiles({QStringLiteral("*.wav"), QStringLiteral("*.mp3")});
    if (paths.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int files = 0, described = 0;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // Lower-cased because only lower-case extensions are described.
        const QString ext = QStringLiteral(".") + QFileInfo(path).suffix().toLower();
        FileReader file;
        ASSERT_TRUE(file.open(path));
        ++files;
        for (bool scan : {false, true}) {
            const AudioFormatResult r = AudioFormatText(file, ext, true, scan);
            // Any text must be empty, the 不明 text, or begin with MPEG or PCM; nothing else is
            // accepted, even from a broken file.
            const bool known = r.text.isEmpty() || r.text == QStringLiteral(u"不明") ||
                               r.text.startsWith(QStringLiteral("MPEG")) || r.text.startsWith(QStringLiteral("PCM "));
            EXPECT_TRUE(known) << r.text.toStdString();
            if (!r.text.isEmpty() && r.text != QStringLiteral(u"不明"))
                ++described;
            EXPECT_GE(r.vbriDuration, 0);
        }
        // The result is not checked; the call only has to finish on each file.
        ScanMp3PlayTime(path);
    }
    EXPECT_GT(files, 0);
    // At least one sample must yield a real description, so a run where every file goes
    // undescribed does not pass.
    EXPECT_GT(described, 0);
}

} // namespace
} // namespace quillory

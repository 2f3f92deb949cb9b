/*
 * Exercises the ID3v2 reading functions: syncsafe numbers, header and extended-header parsing,
 * de-unsynchronisation, the frame walk and padding measure, id mapping across versions, text
 * look-up for text, comment, URL and picture frames, flagged frames, genre references, hostile
 * input and sample files. Most tests are parameterised the same way: a case struct, a table or
 * function that builds the cases, an empty TestWithParam fixture, and an INSTANTIATE call that
 * names each case by its name field. Tags come from Id3v2Builder, whose body() holds the frames
 * without header or extended header and whose build() gives the whole tag. Many checks run the
 * look-up on both, so it must work with or without the header in front. The sample-file tests skip
 * when no samples are found.
 */
#include "tags/Id3v2Reader.h"

#include "model/Genres.h"
#include "platform/Limits.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/PeerSamples.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <functional>
#include <random>

using namespace quillory;
using namespace quillory::id3v2;
using quillory::test::bytes;
using quillory::test::concat;
using quillory::test::FrameOptions;
using quillory::test::Id3v2Builder;
using quillory::test::Utf16Order;
using namespace std::string_view_literals;

namespace {

// Every id the loader asks for.
constexpr std::string_view kLoaderIds[] = {"TIT2", "TPE1", "TALB", "TCON", "TRCK", "TYER", "COMM", "TCOM",
                                           "TEXT", "TPUB", "TPOS", "USLT", "TCOP", "TSSE", "WXXX", "APIC"};

// Looks the id up in the builder's body alone, with no tag header in front, and keeps only the
// decoded text of the result.
QString textOf(const Id3v2Builder& tag, std::string_view id)
{
    return GetFrameText(tag.body(), tag.version(), id).text;
}

// ---------------------------------------------------------------- numbers

TEST(Id3v2Syncsafe, ReadsWithoutMaskingAndWritesMasked)
{
    // Each row pairs four stored bytes with the value SyncsafeToInt must give; 00 00 02 01 is 2 ×
    // 128 + 1 = 257.
    const struct {
        Bytes in;
        std::uint32_t value;
    } reads[] = {
        {bytes({0x00, 0x00, 0x02, 0x01}), 257},
        {bytes({0x7F, 0x7F, 0x7F, 0x7F}), 0x0FFFFFFF},
        {bytes({0x00, 0x00, 0x00, 0x80}), 128}, // a high bit is added, not masked
        {bytes({0x00, 0x00, 0x01, 0xFF}), 128 + 255},
    };
    // The last two rows show that no byte's top bit is masked off: 01 FF reads as 1 × 128 + 255 =
    // 383, not 1 × 128 + 127.
    for (const auto& r : reads)
        EXPECT_EQ(SyncsafeToInt(r.in.data()), r.value);

    // IntToSyncsafe writes seven bits into each of the four bytes, so 257 becomes 00 00 02 01
    // again.
    std::uint8_t out[4];
    IntToSyncsafe(out, 257);
    EXPECT_EQ(Bytes(out, out + 4), bytes({0x00, 0x00, 0x02, 0x01}));
    // Bits above the 28 a syncsafe field can hold do not reach the output: every byte comes out as
    // 7F rather than carrying a top bit.
    IntToSyncsafe(out, 0xFFFFFFFF);
    EXPECT_EQ(Bytes(out, out + 4), bytes({0x7F, 0x7F, 0x7F, 0x7F}));
}

TEST(Id3v2Header, Parse)
{
    Header h;
    // The footer flag is set only so the test can see the flags byte passed through unchanged.
    const Bytes tag = Id3v2Builder(4).headerFlags(kFlagFooter).text("TIT2", 0, u"a").padding(5).build();
    ASSERT_TRUE(ParseHeader(tag, h));
    EXPECT_EQ(h.version, 4);
    EXPECT_EQ(h.flags, kFlagFooter);
    // The size counts every byte after the 10-byte header.
    EXPECT_EQ(h.size, tag.size() - 10);
    // Nine bytes are one short of a header, so parsing must fail rather than read past the end.
    EXPECT_FALSE(ParseHeader(bytes("ID3\x03\x00\x00\x00\x00\x00"sv), h)); // 9 bytes
    // Ten bytes with the wrong magic are rejected too.
    EXPECT_FALSE(ParseHeader(bytes("TAG\x03\x00\x00\x00\x00\x00\x00"sv), h));
}

// One extended-header case: length is the number of bytes the extended header takes (0 where none
// is recognised), padding the value of its padding field (0 where it has none).
struct ExtendedCase {
    const char* name;
    Bytes tag;
    std::uint32_t length;
    std::uint32_t padding;
};

// In 2.3 the size field excludes itself: a size of 10 gives 4 + 10 = 14 bytes with a padding
// field, a size of 6 gives 4 + 6 = 10 with none. In 2.4 the size is the whole length, so a size of
// 6 gives 6.
std::vector<ExtendedCase> extendedCases()
{
    // The size field says 6, so only six bytes follow it, and the trailing 00 00 00 09 is not
    // taken as a padding field.
    Bytes v3Short = Id3v2Builder(3).rawExtendedHeader(bytes({0, 0, 0, 6, 0, 0, 0, 0, 0, 9})).padding(20).build();
    // The header flag promises an extended header, but the tag ends right after the 10-byte
    // header.
    Bytes cut = Id3v2Builder(3).headerFlags(kFlagExtended).build(); // flag set, nothing follows
    return {
        {"V3WithPaddingField", Id3v2Builder(3).extendedHeader(33).padding(40).build(), 14, 33},
        {"V3SixBytesHasNoPaddingField", v3Short, 10, 0},
        {"V4WholeLength", Id3v2Builder(4).extendedHeader().padding(10).build(), 6, 0},
        {"V2HasNone", Id3v2Builder(2).headerFlags(kFlagExtended).padding(20).build(), 0, 0},
        {"FlagClear", Id3v2Builder(3).padding(20).build(), 0, 0},
        {"CutBeforeSize", cut, 0, 0},
        {"FlagSetButFramesFollow", Id3v2Builder(4).headerFlags(kFlagExtended).text("TIT2", 0, u"t").build(), 0, 0},
        // A size with its top bit set (a flipped bit) counts by its seven-bit reading
        // where a frame follows, and not where it would start the frames in junk.
        {"V4SizeNotSyncsafeButAFrameFollows",
         Id3v2Builder(4).rawExtendedHeader(bytes({0x80, 0, 0, 6, 1, 0})).text("TIT2", 0, u"t").build(), 6, 0},
        {"V4SizeNotSyncsafeAndJunkFollows",
         Id3v2Builder(4).rawExtendedHeader(bytes({0x80, 0, 0, 6, 1, 0, 'q', 'q', 'q', 'q'})).padding(4).build(), 0, 0},
        // Longer than the tag, it would hide every frame: it is no extended header.
        {"LongerThanTagIsNone",
         Id3v2Builder(4).rawExtendedHeader(bytes({0x7F, 0x7F, 0x7F, 0x7F, 1, 0})).padding(4).build(), 0, 0},
    };
}

class Id3v2ExtendedHeader : public ::testing::TestWithParam<ExtendedCase> {};

// The padding out-parameter starts at 12345, so the cases expecting 0 show that
// ExtendedHeaderLength writes it even when it finds no extended header.
TEST_P(Id3v2ExtendedHeader, Length)
{
    const ExtendedCase& c = GetParam();
    std::uint32_t padding = 12345;
    EXPECT_EQ(ExtendedHeaderLength(c.tag, &padding), c.length);
    EXPECT_EQ(padding, c.padding);
    // The form without an out-parameter must report the same length.
    EXPECT_EQ(ExtendedHeaderLength(c.tag), c.length);
}

// Each instance is named by its case's name field, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(Id3v2, Id3v2ExtendedHeader, ::testing::ValuesIn(extendedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- unsynchronisation

struct UnsyncCase {
    // in is the stored bytes, out what de-unsynchronisation must leave in the buffer.
    const char* name;
    Bytes in, out;
};

// Each case drops one 00 after each FF that is followed by 00. "Chained" turns FF 00 FF 00 E0 into
// FF FF E0, and a lone FF or an empty buffer stays as it is.
const UnsyncCase kUnsyncCases[] = {
    {"DropsZeroBeforeSyncByte", bytes({0xFF, 0x00, 0xE0, 0x41}), bytes({0xFF, 0xE0, 0x41})},
    // The standard rule, as other readers apply it: every FF 00 stands for FF.
    {"DropsZeroBeforeOrdinaryByte", bytes({0xFF, 0x00, 0x41}), bytes({0xFF, 0x41})},
    {"DropsZeroBeforeZero", bytes({0xFF, 0x00, 0x00, 0x41}), bytes({0xFF, 0x00, 0x41})},
    {"Chained", bytes({0xFF, 0x00, 0xFF, 0x00, 0xE0}), bytes({0xFF, 0xFF, 0xE0})},
    {"ZeroAfterFinalFfDropped", bytes({0x41, 0xFF, 0x00}), bytes({0x41, 0xFF})},
    {"ThreeBytesAtEnd", bytes({0xFF, 0x00, 0xFB}), bytes({0xFF, 0xFB})},
    {"Empty", Bytes(), Bytes()},
    {"Single", bytes({0xFF}), bytes({0xFF})},
};

class Id3v2Deunsync : public ::testing::TestWithParam<UnsyncCase> {};

TEST_P(Id3v2Deunsync, Buffer)
{
    // Deunsynchronise works in place and shrinks the buffer, so the case's input is copied first.
    Bytes b = GetParam().in;
    Deunsynchronise(b);
    EXPECT_EQ(b, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Id3v2, Id3v2Deunsync, ::testing::ValuesIn(kUnsyncCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random buffers are unsynchronised by the test helper and must come back unchanged, which checks
// the two directions against each other.
TEST(Id3v2DeunsyncRoundTrip, UndoesTheStandardEncoding)
{
    // A fixed seed keeps the 200 rounds the same on every run, so a failing round can be
    // reproduced by its number.
    std::mt19937 rng(7);
    // FF appears twice and the rest are 00, E0 and other values, so FF followed by 00, E0 or
    // another FF, the pairs that unsynchronisation changes, comes up often.
    const std::uint8_t alphabet[] = {0xFF, 0x00, 0xE0, 0xFE, 0x41, 0xFF, 0xFB};
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 39, so the empty buffer is among the inputs.
        Bytes original(std::size_t(rng() % 40));
        for (auto& b : original)
            b = alphabet[rng() % std::size(alphabet)];
        Bytes b = quillory::test::unsynchronise(original);
        Deunsynchronise(b);
        ASSERT_EQ(b, original) << "round " << round;
    }
}

// ---------------------------------------------------------------- frame walk

TEST(Id3v2FrameId, Validity)
{
    const struct {
        const char* id;
        bool valid;
    } cases[] = {
        {"TIT2", true}, {"TXXX", true}, {"RVA2", true}, {"TT2", true}, {"tit2", false}, {"3DI", false},
        {"TI2A", true}, {"T0NC", true}, {"0035", false}, {"AP C", false}, {"T", true}, {"", false},
    };
    // By these cases, an id is valid when it is not empty, every character is an upper-case letter
    // or a digit, and it does not begin with a digit; lower case, a space or a leading digit
    // fails.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidFrameId(reinterpret_cast<const std::uint8_t*>(c.id), int(std::strlen(c.id))), c.valid)
            << c.id;
    // Four zero bytes, as padding looks, are no frame id.
    const std::uint8_t zeros[4] = {};
    EXPECT_FALSE(IsValidFrameId(zeros, 4));
}

// pos is where a frame header starts; expected is the offset just past that frame, or -1 where
// NextFrame finds no frame there.
struct NextCase {
    const char* name;
    Bytes buffer;
    long pos;
    int version;
    long expected;
};

// 00 00 01 00 is 256 read plainly in 2.3 but 128 read as syncsafe in 2.4; in 2.2 the six-byte
// header holds a three-byte size, so 00 01 00 gives 6 + 256.
const NextCase kNextCases[] = {
    {"V3BigEndianSize", concat({bytes("TIT2"), bytes({0, 0, 1, 0, 0, 0})}), 0, 3, 10 + 256},
    {"V4SyncsafeSize", concat({bytes("TIT2"), bytes({0, 0, 1, 0, 0, 0})}), 0, 4, 10 + 128},
    {"V2ThreeByteSize", concat({bytes("TT2"), bytes({0, 1, 0})}), 0, 2, 6 + 256},
    {"V2LargeFrameSizeLooksLikeDigit", concat({bytes("PIC"), bytes({0x31, 0, 0, 0, 0, 0, 0})}), 0, 2,
     6 + 0x310000},
    {"V3ThreeCharacterIdHasSixByteHeader", concat({bytes("TT2"), bytes({0, 0, 5, 0, 0, 0})}), 0, 3, 11},
    // found by fuzzing: in 2.4 it ended the walk of the size rule but not the frame walk
    {"V4ThreeCharacterIdIsNoFrame", concat({bytes("TT2"), bytes({0, 0, 5, 0, 0, 0})}), 0, 4, -1},
    {"AtOffset", concat({bytes("xx"), bytes("TPE1"), bytes({0, 0, 0, 2, 0, 0})}), 2, 3, 14},
    {"InvalidIdEndsWalk", bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0, 3, -1},
    {"HeaderCutEndsWalk", bytes("TIT2\x00\x00"sv), 0, 3, -1},
    {"V2HeaderCut", bytes("TT2\x00"sv), 0, 2, -1},
    {"NegativePosition", bytes("TIT2\x00\x00\x00\x01\x00\x00"sv), -1, 3, -1},
    {"PositionPastEnd", bytes("TIT2"), 8, 3, -1},
    {"HugeSizeDoesNotWrap", concat({bytes("TIT2"), bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})}), 0, 3,
     10 + 0xFFFFFFFFL},
};

class Id3v2NextFrame : public ::testing::TestWithParam<NextCase> {};

TEST_P(Id3v2NextFrame, Position)
{
    const NextCase& c = GetParam();
    // Uses the three-argument form, with no size rule passed.
    EXPECT_EQ(NextFrame(c.buffer, c.pos, c.version), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Id3v2, Id3v2NextFrame, ::testing::ValuesIn(kNextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// framesEnd is the offset where WalkEnd stops; padding is what PaddingSize reports.
struct PaddingCase {
    const char* name;
    Bytes tag;
    long framesEnd;
    long padding;
};

std::vector<PaddingCase> paddingCases()
{
    const Bytes title = quillory::test::textContent(0, u"title");            // 7 bytes
    const Bytes artist = quillory::test::textContent(0, u"artist");          // 8 bytes
    const long twoFrames = 10 + (10 + 7) + (10 + 8);
    // The tag is cut to 45 + 20 bytes, so only 20 of its 100 padding bytes remain and only those
    // count.
    Bytes truncated = Id3v2Builder(3).frame("TIT2", title).frame("TPE1", artist).padding(100).build();
    truncated.resize(std::size_t(twoFrames + 20));
    // With an extended header of 14 bytes the frames end at 59, and the declared padding of 50 is
    // reported in place of the 100 bytes measured. A declared 120 is cut to the 100 really there.
    return {
        {"MeasuredV3", Id3v2Builder(3).frame("TIT2", title).frame("TPE1", artist).padding(100).build(), twoFrames,
         100},
        {"MeasuredV2", Id3v2Builder(2).frame("TT2", title).frame("TP1", artist).padding(30).build(),
         10 + 6 + 7 + 6 + 8, 30},
        {"NoPadding", Id3v2Builder(4).frame("TIT2", title).frame("TPE1", artist).build(), twoFrames, 0},
        {"V3DeclaredPadding",
         Id3v2Builder(3).extendedHeader(50).frame("TIT2", title).frame("TPE1", artist).padding(100).build(),
         twoFrames + 14, 50},
        {"V3DeclaredPaddingBeyondRealIsClamped",
         Id3v2Builder(3).extendedHeader(120).frame("TIT2", title).frame("TPE1", artist).padding(100).build(),
         twoFrames + 14, 100},
        // Only zero bytes right after the frames are padding: what follows garbage or a
        // frame that runs past the tag is never overwritten.
        {"GarbageEndsFrames",
         Id3v2Builder(3).frame("TIT2", title).raw(bytes("\x01garbage")).frame("TPE1", artist).padding(10).build(),
         10 + 17, 0},
        {"ZerosBeforeGarbage",
         Id3v2Builder(3).frame("TIT2", title).raw(bytes({0, 0, 0, 0, 0, 0, 1, 'x'})).padding(10).build(), 10 + 17, 6},
        {"LastFrameOverrunsTag",
         Id3v2Builder(3).frame("TIT2", title).frame("TPE1", artist, {.sizeField = 5000}).padding(10).build(),
         10 + 17, 0},
        {"TruncatedBuffer", truncated, twoFrames, 20},
        {"EmptyTag", Id3v2Builder(3).build(), 10, 0},
        {"NotATag", bytes("not a tag at all"), 0, 0},
    };
}

class Id3v2Padding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(Id3v2Padding, FramesEndAndPadding)
{
    const PaddingCase& c = GetParam();
    Header h;
    // A buffer with no valid header is walked as 2.3; "NotATag" gives 0 for both values.
    const int version = ParseHeader(c.tag, h) ? h.version : 3;
    EXPECT_EQ(long(WalkEnd(c.tag, version)), c.framesEnd);
    EXPECT_EQ(long(PaddingSize(c.tag)), c.padding);
}

INSTANTIATE_TEST_SUITE_P(Id3v2, Id3v2Padding, ::testing::ValuesIn(paddingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Each row gives a 2.3 id and the 2.2 id MapFrameId must return for version 2. Version 3 keeps
// every id, and version 4 changes only TYER, to TDRC.
TEST(Id3v2MapFrameId, ByVersion)
{
    const struct {
        std::string_view v23, v22;
    } table[] = {
        {"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TALB", "TAL"}, {"TRCK", "TRK"}, {"TYER", "TYE"}, {"COMM", "COM"},
        {"TCON", "TCO"}, {"TCOP", "TCR"}, {"TCOM", "TCM"}, {"TEXT", "TXT"}, {"TPUB", "TPB"}, {"TPOS", "TPA"},
        {"APIC", "PIC"}, {"USLT", "LYR"}, {"WXXX", "WXX"}, {"TSSE", "TSS"}, {"TXXX", "TXXX"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(MapFrameId(row.v23, 2), row.v22);
        EXPECT_EQ(MapFrameId(row.v23, 3), row.v23);
        EXPECT_EQ(MapFrameId(row.v23, 4), row.v23 == "TYER" ? std::string_view("TDRC") : row.v23);
    }
}

// ---------------------------------------------------------------- look-ups

struct LookupCase {
    // tag is a function so that each instance builds its own fresh builder when the test runs.
    const char* name;
    std::function<Id3v2Builder()> tag;
    std::string_view id;
    QString expected;
};

// A 2.4 frame whose size is written as a plain 32-bit number, as some taggers do.
Bytes plainSizedFrame(std::string_view id, std::uint32_t size)
{
    // Four id bytes and four size bytes are written first, and resize then fills everything after
    // them, flag bytes included, with 0x01 up to 10 + size bytes in all.
    Bytes frame = bytes(id);
    // The size goes in as a plain big-endian number, most significant byte first: 200 becomes 00
    // 00 00 C8, whose last byte has its top bit set and so is no syncsafe number.
    for (int shift : {24, 16, 8, 0})
        frame.push_back(std::uint8_t(size >> shift));
    frame.resize(10 + size, 0x01);
    return frame;
}

std::vector<LookupCase> lookupCases()
{
    using B = Id3v2Builder;
    const QString jp = QStringLiteral("曲名～テスト①");
    // Each case builds a tag, names the id asked for and gives the text the look-up must return,
    // with "" where nothing may be found.
    return {
        // text frames in each encoding and version
        {"V3Sjis", [=] { return B(3).text("TIT2", 0, jp); }, "TIT2", jp},
        {"V3Utf16Le", [=] { return B(3).text("TIT2", 1, jp); }, "TIT2", jp},
        {"V3Utf16Be", [=] { return B(3).text("TIT2", 1, jp, Utf16Order::Big); }, "TIT2", jp},
        {"V3Utf16BeNoMark", [=] { return B(3).text("TIT2", 2, jp); }, "TIT2", jp},
        {"V4Utf8", [=] { return B(4).text("TIT2", 3, jp); }, "TIT2", jp},
        {"V4Utf8Emoji", [] { return B(4).text("TPE1", 3, QString::fromUcs4(U"a\U0001F600")); }, "TPE1",
         QString::fromUcs4(U"a\U0001F600")},
        {"V3Utf16WithoutMarkIsEmpty", [] { return B(3).frame("TIT2", bytes({1, 0x41, 0, 0x42, 0})); }, "TIT2", ""},
        {"V3Unterminated", [] { return B(3).frame("TIT2", bytes({0, 'a', 'b'})); }, "TIT2", "ab"},
        {"SecondFrameFoundAfterFirst", [] { return B(3).text("TIT2", 0, u"t").text("TPE1", 0, u"a"); }, "TPE1", "a"},
        {"FirstOfTwoWins", [] { return B(3).text("TIT2", 0, u"one").text("TIT2", 0, u"two"); }, "TIT2", "one"},
        {"MissingFrame", [] { return B(3).text("TIT2", 0, u"t"); }, "TALB", ""},
        {"AllLoaderTextIds",
         [] {
             // Six text frames come before the one asked for, so the look-up has to walk past all
             // the others to reach TSSE.
             return B(3).text("TCOM", 0, u"c").text("TEXT", 0, u"x").text("TPUB", 0, u"p").text("TPOS", 0, u"1/2")
                 .text("TCOP", 0, u"(C)").text("TSSE", 0, u"lame");
         },
         "TSSE", "lame"},
        // version 2.2 ids
        {"V2TitleByV23Id", [] { return B(2).text("TT2", 0, u"title22"); }, "TIT2", "title22"},
        {"V2LyricsAreLookedUpAsLYR", [] { return B(2).comment("ULT", 0, "eng", u"", u"lyrics"); }, "USLT", ""},
        {"V2LYRFound", [] { return B(2).comment("LYR", 0, "eng", u"", u"lyrics"); }, "USLT", "lyrics"},
        {"V2Comment", [] { return B(2).text("TT2", 0, u"t").comment("COM", 0, "eng", u"", u"c22"); }, "COMM", "c22"},
        // the 2.4 year
        {"V4TdrcBeforeTyer", [] { return B(4).text("TYER", 0, u"1999").text("TDRC", 0, u"2004"); }, "TYER", "2004"},
        {"V4TyerWhenNoTdrc", [] { return B(4).text("TYER", 0, u"1999"); }, "TYER", "1999"},
        {"V3TdrcIgnored", [] { return B(3).text("TDRC", 0, u"2004"); }, "TYER", ""},
        // 2.4 frames with plain sizes
        {"V4PlainSizeWithHighBit", [] { return B(4).raw(plainSizedFrame("PRIV", 200)).text("TIT2", 0, u"after"); },
         "TIT2", "after"},
        {"V4PlainSizeLeadingNowhereAsSyncsafe",
         [] { return B(4).raw(plainSizedFrame("PRIV", 4096)).text("TIT2", 0, u"after"); }, "TIT2", "after"},
        {"V4SyncsafeSizePreferred",
         [] { return B(4).frame("PRIV", Bytes(300, 0x01)).text("TIT2", 0, u"after"); }, "TIT2", "after"},
        // 2.4 seek frames
        {"V4SeekFrame", [] { return B(4).frame("SEEK", bytes({0, 0, 0, 9})); }, "SEEK", "1"},
        // damaged frames
        {"SizeOneIsEmpty", [] { return B(3).frame("TIT2", bytes({0})); }, "TIT2", ""},
        {"SizeZeroIsEmpty", [] { return B(3).frame("TIT2", Bytes()).text("TPE1", 0, u"a"); }, "TIT2", ""},
        {"SizeBeyondBuffer", [] { return B(3).frame("TIT2", bytes({0, 'a', 'b'}), {.sizeField = 4}); }, "TIT2", ""},
        {"SizeAllOnes", [] { return B(3).frame("TIT2", bytes({0, 'a'}), {.sizeField = 0xFFFFFFFF}); }, "TIT2", ""},
        {"V4SizeAllOnes", [] { return B(4).frame("TIT2", bytes({0, 'a'}), {.sizeField = 0x0FFFFFFF}); }, "TIT2", ""},
        {"V2SizeBeyondBuffer", [] { return B(2).frame("TT2", bytes({0, 'a'}), {.sizeField = 0xFFFFFF}); }, "TIT2", ""},
        {"FrameAfterGarbageNotSeen", [] { return B(3).text("TIT2", 0, u"t").raw(bytes("\x01junk")).text("TPE1", 0, u"a"); },
         "TPE1", ""},
        {"FrameAfterPaddingNotSeen", [] { return B(3).text("TIT2", 0, u"t").raw(Bytes(8, 0)).text("TPE1", 0, u"a"); },
         "TPE1", ""},
    };
}

class Id3v2Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Id3v2Lookup, Text)
{
    const LookupCase& c = GetParam();
    // The builder is made inside the test, from the case's function, so each run starts from an
    // unused builder.
    const Id3v2Builder tag = c.tag();
    // First with the frames alone, then with the header in front: both buffers must give the same
    // text.
    EXPECT_EQ(textOf(tag, c.id), c.expected);
    // The same with the header in front of the buffer.
    EXPECT_EQ(GetFrameText(tag.build(), tag.version(), c.id).text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Id3v2, Id3v2Lookup, ::testing::ValuesIn(lookupCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v2LookupPosition, PointsAtTheFrameInEitherBuffer)
{
    // The extended header is six bytes, and it shifts positions only in the built tag.
    Id3v2Builder tag(4);
    tag.extendedHeader().text("TIT2", 0, u"t").text("TPE1", 1, u"a").padding(20);
    const FrameText inBody = GetFrameText(tag.body(), 4, "TPE1");
    // The position is where the frame starts: TIT2 with "t" is 10 header bytes plus encoding byte,
    // letter and terminator, so TPE1 begins at 13.
    EXPECT_EQ(inBody.position, 13);
    EXPECT_EQ(inBody.textCode, kCodeUtf16Le);
    const FrameText inTag = GetFrameText(tag.build(), 4, "TPE1");
    // In the whole tag the same frame sits behind the 10-byte header and the 6-byte extended
    // header, at 29.
    EXPECT_EQ(inTag.position, 10 + 6 + 13);
    EXPECT_EQ(inTag.text, QStringLiteral("a"));

    // A frame that is not found gives position -1 and an unknown text code.
    EXPECT_EQ(GetFrameText(tag.body(), 4, "TALB").position, -1);
    EXPECT_EQ(GetFrameText(tag.body(), 4, "TALB").textCode, kCodeUnknown);
    // A frame holding only its encoding byte has no text, and it is reported as not found, at -1.
    const Id3v2Builder empty = Id3v2Builder(3).frame("TIT2", bytes({0}));
    EXPECT_EQ(GetFrameText(empty.body(), 3, "TIT2").position, -1);
}

TEST(Id3v2LookupPosition, TextCodeOfFoundFrames)
{
    // Each frame uses a different encoding, and the text code reflects the one actually stored.
    const Id3v2Builder tag = Id3v2Builder(3)
                                 .text("TIT2", 1, u"t", Utf16Order::Big)
                                 .text("TPE1", 3, u"a")
                                 .comment("COMM", 1, "jpn", u"", u"c", Utf16Order::Little);
    EXPECT_EQ(GetFrameText(tag.body(), 3, "TIT2").textCode, kCodeUtf16Be);
    // Even in a 2.3 tag a frame with encoding byte 3 is reported as UTF-8.
    EXPECT_EQ(GetFrameText(tag.body(), 3, "TPE1").textCode, kCodeUtf8);
    // For COMM the code comes from the comment's encoding byte and its little-endian byte order.
    EXPECT_EQ(GetFrameText(tag.body(), 3, "COMM").textCode, kCodeUtf16Le);
}

TEST(Id3v2LookupPosition, ManyTinyFramesAreWalked)
{
    // Ten thousand frames of 11 bytes each come before the title, and the look-up must still reach
    // it.
    Id3v2Builder tag(3);
    for (int i = 0; i < 10000; ++i)
        tag.frame("PRIV", bytes({0}));
    tag.text("TIT2", 0, u"found");
    EXPECT_EQ(textOf(tag, "TIT2"), QStringLiteral("found"));
    // With no padding, the walk must end exactly at the end of the built tag.
    EXPECT_EQ(WalkEnd(tag.build(), 3), tag.build().size());
}

TEST(Id3v2LookupPosition, WalkEndsAtTheFrameCap)
{
    Id3v2Builder tag(3);
    // Ten frames more than the cap allows, so the title comes after the point where the walk stops
    // and must not be found.
    for (int i = 0; i < limits::kMaxFramesPerTag + 10; ++i)
        tag.frame("PRIV", Bytes());
    tag.text("TIT2", 0, u"too far");
    EXPECT_TRUE(textOf(tag, "TIT2").isEmpty());
}

// ---------------------------------------------------------------- COMM, USLT, WXXX, APIC

struct CommentCase {
    // content is the whole COMM or USLT frame content; expected is the text the look-up must
    // return.
    const char* name;
    Bytes content;
    QString expected;
};

// The content is the encoding byte, three language bytes, a description with its terminator and
// then the text. Where the cases expect "", nothing may be returned.
std::vector<CommentCase> commentCases()
{
    using quillory::test::commentContent;
    const Utf16Order be = Utf16Order::Big;
    return {
        {"SjisEmptyDescription", commentContent(0, "eng", u"", u"abc"), "abc"},
        {"SjisDescriptionGivesEmpty", commentContent(0, "eng", u"d", u"abc"), ""},
        {"SjisJapanese", commentContent(0, "jpn", u"", u"コメント"), "コメント"},
        {"Utf8", commentContent(3, "jpn", u"", u"コメント"), "コメント"},
        {"Utf8DescriptionGivesEmpty", commentContent(3, "jpn", u"x", u"c"), ""},
        {"Utf16LeMarks", commentContent(1, "eng", u"", u"テキスト"), "テキスト"},
        {"Utf16BeMarks", commentContent(1, "eng", u"", u"テキスト", be), "テキスト"},
        // The description ends at its aligned terminator; its text is never taken.
        {"Utf16DescriptionSkipped", commentContent(1, "eng", u"iTunNORM", u"real comment"), "real comment"},
        {"Utf16ZeroHighByteInDescription", commentContent(1, "eng", u"\u0100", u"text"), "text"},
        {"Utf16DescriptionWithoutMark", bytes({1, 'e', 'n', 'g', 0, 0, 0xFF, 0xFE, 'a', 0, 0, 0}), ""},
        {"Utf16DescriptionUnterminated", bytes({1, 'e', 'n', 'g', 0xFF, 0xFE, 'd', 0}), ""},
        {"Utf16TextWithoutMark", bytes({1, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}), ""},
        {"Utf16BeNoMarkEmptyDescription", commentContent(2, "eng", u"", u"AB"), "AB"},
        {"Utf16BeNoMarkDescriptionGivesEmpty", commentContent(2, "eng", u"d", u"AB"), ""},
        {"EmptyText", commentContent(0, "eng", u"", u""), ""},
        {"OnlyLanguage", bytes({0, 'e', 'n', 'g'}), ""},
        {"LanguageOfZeros", bytes({0, 0, 0, 0, 0, 'h', 'i', 0}), "hi"},
    };
}

class Id3v2Comment : public ::testing::TestWithParam<CommentCase> {};

TEST_P(Id3v2Comment, CommAndUsltText)
{
    const CommentCase& c = GetParam();
    // The same content must read alike as COMM and as USLT in 2.3 and 2.4.
    for (int version : {3, 4}) {
        EXPECT_EQ(textOf(Id3v2Builder(version).frame("COMM", c.content), "COMM"), c.expected) << version;
        EXPECT_EQ(textOf(Id3v2Builder(version).frame("USLT", c.content), "USLT"), c.expected) << version;
    }
    // In 2.2 the frame is stored as COM but looked up by the 2.3 id.
    EXPECT_EQ(textOf(Id3v2Builder(2).frame("COM", c.content), "COMM"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Id3v2, Id3v2Comment, ::testing::ValuesIn(commentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v2CommentRule, OnlyTheFirstCommentCounts)
{
    // The first COMM has a description, so the result is empty; the second, plain comment is not
    // taken in its place.
    const Id3v2Builder tag =
        Id3v2Builder(3).comment("COMM", 0, "eng", u"d", u"first").comment("COMM", 0, "eng", u"", u"second");
    EXPECT_TRUE(textOf(tag, "COMM").isEmpty());
    const Id3v2Builder plain =
        Id3v2Builder(3).comment("COMM", 0, "eng", u"", u"first").comment("COMM", 0, "eng", u"", u"second");
    EXPECT_EQ(textOf(plain, "COMM"), QStringLiteral("first"));
}

TEST(Id3v2Url, DescriptionSkippedInEachEncoding)
{
    // A URL with a non-ASCII character, stored as UTF-8 bytes.
    const std::string url = "http://example.jp/曲";
    const QString expected = QString::fromUtf8(url.c_str());
    const struct {
        const char* name;
        int version;
        Bytes content;
        QString expected;
    } cases[] = {
        {"Sjis", 3, quillory::test::urlContent(0, u"", "http://a.jp/"), "http://a.jp/"},
        {"SjisDescription", 3, quillory::test::urlContent(0, u"home", "http://a.jp/"), "http://a.jp/"},
        {"Utf8Url", 4, quillory::test::urlContent(3, u"", url), expected},
        {"Utf16Description", 3, quillory::test::urlContent(1, u"ホーム", "http://a.jp/"), "http://a.jp/"},
        {"Utf16EmptyDescription", 3, quillory::test::urlContent(1, u"", "http://a.jp/"), "http://a.jp/"},
        {"Utf16MarkedUrl", 3,
         concat({quillory::test::urlContent(1, u"", ""), quillory::test::encodeText(1, u"http://b.jp/")}),
         "http://b.jp/"},
        {"NoTerminator", 3, bytes({0, 'h', 't'}), ""},
        {"V2Wxx", 2, quillory::test::urlContent(0, u"", "http://c.jp/"), "http://c.jp/"},
    };
    for (const auto& c : cases) {
        // Version 2 stores the frame as WXX, but every case is looked up as WXXX.
        const Id3v2Builder tag = Id3v2Builder(c.version).frame(c.version == 2 ? "WXX" : "WXXX", c.content);
        EXPECT_EQ(textOf(tag, "WXXX"), c.expected) << c.name;
    }
}

TEST(Id3v2Picture, SizeAndDescription)
{
    const Bytes jpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
    const struct {
        const char* name;
        Id3v2Builder tag;
        QString description;
    } cases[] = {
        {"Sjis", Id3v2Builder(3).picture(0, "image/jpeg", 3, u"Front", jpeg), "Front"},
        {"SjisJapanese", Id3v2Builder(3).picture(0, "image/jpeg", 3, u"表紙", jpeg), "表紙"},
        {"Utf16Le", Id3v2Builder(3).picture(1, "image/jpeg", 3, u"表紙", jpeg), "表紙"},
        {"Utf16Be", Id3v2Builder(4).picture(1, "image/png", 0, u"表紙", jpeg, Utf16Order::Big), "表紙"},
        {"Utf8", Id3v2Builder(4).picture(3, "image/jpeg", 0, u"表紙", jpeg), "表紙"},
        {"Empty", Id3v2Builder(3).picture(0, "image/jpeg", 0, u"", jpeg), ""},
        {"V2Pic", Id3v2Builder(2).picture(0, "JPG", 3, u"Front", jpeg), "Front"},
    };
    // The only frame is the picture, so the look-up reports position 0. Its text is the frame
    // content's size less one, written as a decimal number.
    for (const auto& c : cases) {
        const FrameText ft = GetFrameText(c.tag.body(), c.tag.version(), "APIC");
        // Frame headers are 6 bytes in 2.2 and 10 in the later versions.
        const std::size_t headerLength = c.tag.version() == 2 ? 6 : 10;
        EXPECT_EQ(ft.text, QString::number(c.tag.body().size() - headerLength - 1)) << c.name;
        EXPECT_EQ(ft.pictureDescription, c.description) << c.name;
        EXPECT_EQ(ft.position, 0) << c.name;
    }
}

TEST(Id3v2Picture, DamagedPictureFrames)
{
    // Content of only an encoding byte gives no text at all.
    EXPECT_TRUE(textOf(Id3v2Builder(3).frame("APIC", bytes({0})), "APIC").isEmpty());
    // MIME without terminator: the size is known, the description is not.
    const FrameText noMime = GetFrameText(Id3v2Builder(3).frame("APIC", bytes({0, 'i', 'm', 'g'})).body(), 3, "APIC");
    // Four content bytes give "3", the same content size less one as in the test above, even
    // though the MIME type has no terminator.
    EXPECT_EQ(noMime.text, QStringLiteral("3"));
    EXPECT_TRUE(noMime.pictureDescription.isEmpty());
    const FrameText noDescriptionEnd =
        GetFrameText(Id3v2Builder(3).frame("APIC", bytes({1, 'i', 0, 3, 0xFF, 0xFE, 'a', 0})).body(), 3, "APIC");
    EXPECT_TRUE(noDescriptionEnd.pictureDescription.isEmpty());
}

// ---------------------------------------------------------------- flagged frames

struct FlagCase {
    // options sets the frame's format flags and how the builder writes the content; expected is
    // the title the look-up must return.
    const char* name;
    int version;
    FrameOptions options;
    Bytes content;
    QString expected;
};

std::vector<FlagCase> flagCases()
{
    using quillory::test::textContent;
    const QString jp = QStringLiteral("圧縮されたタイトル");
    const Bytes le = textContent(1, jp);
    // In UTF-16 LE these characters put FF bytes next to 00, E0 and FF, so unsynchronising changes
    // the stored bytes.
    const Bytes withSync = textContent(1, QStringLiteral("\u00FF\u00E0\uFFE0")); // FF bytes everywhere
    return {
        {"V3Compressed", 3, {.compress = true}, le, jp},
        {"V4CompressedWithDataLength", 4, {.compress = true}, le, jp},
        {"V4CompressedAndUnsynchronised", 4, {.compress = true, .unsync = true}, le, jp},
        {"V4Unsynchronised", 4, {.unsync = true}, withSync, QStringLiteral("\u00FF\u00E0\uFFE0")},
        {"V4UnsynchronisedWithDataLength", 4, {.unsync = true, .dataLength = true}, withSync,
         QStringLiteral("\u00FF\u00E0\uFFE0")},
        {"V4Grouped", 4, {.group = 7}, le, jp},
        {"V3Grouped", 3, {.group = 7}, le, jp},
        {"V3CompressedAndGrouped", 3, {.compress = true, .group = 1}, le, jp},
        {"V3EncryptedIsEmpty", 3, {.flags = 0x0040}, le, ""},
        {"V4EncryptedIsEmpty", 4, {.flags = 0x0004}, le, ""},
        // 0x0002 is no unsynchronisation flag in 2.3; the content is read as it stands.
        {"V3IgnoresV4UnsyncFlag", 3, {.flags = 0x0002}, bytes({1, 0xFF, 0xFE, 0xFF, 0x00, 0x41, 0x00, 0x00, 0x00}),
         QStringLiteral("\u00FFA")},
        {"V4StatusFlagsIgnored", 4, {.flags = 0x6000}, textContent(3, u"s"), "s"},
        {"LyingSmallDecompressedSize", 3, {.compress = true, .claimedSize = 1}, le, jp},
        {"LyingHugeDecompressedSize", 3, {.compress = true, .claimedSize = 0xFFFFFFFF}, le, jp},
        {"LyingHugeDataLength", 4, {.compress = true, .claimedSize = 0x0FFFFFFF}, le, jp},
    };
}

class Id3v2FlaggedFrame : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Id3v2FlaggedFrame, ReadAsOtherReadersDo)
{
    const FlagCase& c = GetParam();
    // A plain TPE1 follows the flagged title, so the test also checks that the walk moves past the
    // flagged frame by its stored size.
    const Id3v2Builder tag = Id3v2Builder(c.version).frame("TIT2", c.content, c.options).text("TPE1", 0, u"next");
    EXPECT_EQ(textOf(tag, "TIT2"), c.expected);
    EXPECT_EQ(textOf(tag, "TPE1"), QStringLiteral("next"));
}

INSTANTIATE_TEST_SUITE_P(Id3v2, Id3v2FlaggedFrame, ::testing::ValuesIn(flagCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Id3v2Compression, BadStreamsGiveEmptyText)
{
    const Bytes content = quillory::test::textContent(0, u"some text that compresses");
    // The stream is preceded below by the four-byte decompressed size that a 2.3 compressed frame
    // carries.
    Bytes stream = quillory::test::zlibCompress(content);

    Bytes cut = concat({bytes({0, 0, 0, std::uint8_t(content.size())}), stream});
    // Dropping the last four bytes removes the stream's Adler-32 checksum.
    cut.erase(cut.end() - 4, cut.end());
    Bytes corrupt = concat({bytes({0, 0, 0, std::uint8_t(content.size())}), stream});
    // Byte 6 is the third byte of the stream, after the four size bytes and the two-byte zlib
    // header.
    corrupt[6] ^= 0x55;
    // Three bytes cannot even hold the four-byte size field.
    const Bytes tooShort = bytes({0, 0, 1});

    for (const Bytes& raw : {cut, corrupt, tooShort}) {
        // 0x0080 is the 2.3 compression flag, set by hand so the bytes are stored exactly as given
        // and not compressed again.
        const Id3v2Builder tag = Id3v2Builder(3).frame("TIT2", raw, {.flags = 0x0080}).text("TPE1", 0, u"after");
        EXPECT_TRUE(textOf(tag, "TIT2").isEmpty());
        EXPECT_EQ(textOf(tag, "TPE1"), QStringLiteral("after"));
    }
}

TEST(Id3v2Compression, BombIsRefused)
{
    // 1 MiB of one letter compresses about a thousandfold, past the allowed ratio.
    Bytes content = bytes({0});
    content.resize(1 << 20, 'a');
    const Id3v2Builder tag = Id3v2Builder(3).frame("TIT2", content, {.compress = true});
    // Guards the premise: the compressed frame times the allowed ratio must be smaller than the
    // inflated text, or the test would prove nothing.
    ASSERT_LT(tag.body().size() * limits::kMaxInflateRatio, content.size());
    EXPECT_TRUE(textOf(tag, "TIT2").isEmpty());

    // Within the ratio the same kind of text is read whole.
    std::mt19937 rng(5);
    // Random letters compress poorly, so 2000 of them stay within the ratio; the leading zero is
    // the encoding byte.
    Bytes moderate = bytes({0});
    for (int i = 0; i < 2000; ++i)
        moderate.push_back(std::uint8_t('a' + rng() % 26));
    const Id3v2Builder ok = Id3v2Builder(3).frame("TIT2", moderate, {.compress = true});
    EXPECT_EQ(textOf(ok, "TIT2").size(), 2000);
}

// ---------------------------------------------------------------- genres

TEST(Id3v2Genre, ExpandReferences)
{
    // Cases use the English table, with names fetched from it, so the test does not depend on
    // their spelling.
    const GenreTable en(GenreLanguage::English);
    const QString rock = en.GenreName(17), soundtrack = en.GenreName(24);
    const struct {
        QString in, out;
    } cases[] = {
        {"(17)", rock},
        {"(17)(24)", rock + " " + soundtrack},
        {"(17)Rock", rock + " Rock"},
        {"Rock", "Rock"},
        {"17", "17"},
        {"(RX)", ""},
        {"(17)(RX)", rock},
        {"((Foo)", " (Foo)"},
        {"(17)((Foo)", rock + " (Foo)"},
        {"Hard (Rock)", "Hard (Rock)"},
        {"(17", "(17"},
        {"Rock)", " Rock)"},
        {"(255)", en.GenreName(255)},
        {"(300)", GenreTable::unclassifiable()},
        {"()", ""},
        {"", ""},
    };
    // By these cases, each "(n)" becomes the genre name, names are joined by a space, and "(("
    // stands for a literal parenthesis. Unknown codes such as "(RX)" vanish, while numbers beyond
    // the table give the unclassifiable name.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandGenreReferences(c.in, &en), c.out) << c.in.toStdString();
    // The name must differ from the reference, or the "(17)" case could pass by returning its
    // input unchanged.
    EXPECT_NE(rock, QStringLiteral("(17)"));
    // Without a table, references give nothing and only the other text is kept, with its leading
    // space.
    EXPECT_TRUE(ExpandGenreReferences(QStringLiteral("(17)"), nullptr).isEmpty());
    EXPECT_EQ(ExpandGenreReferences(QStringLiteral("(17)Pop"), nullptr), QStringLiteral(" Pop"));
}

TEST(Id3v2Genre, JapaneseNames)
{
    const GenreTable ja(GenreLanguage::Japanese);
    EXPECT_EQ(ExpandGenreReferences(QStringLiteral("(17)"), &ja), ja.GenreName(17));
    // Guards that the Japanese table really differs, so the first check is not just the English
    // name again.
    EXPECT_NE(ja.GenreName(17), GenreTable(GenreLanguage::English).GenreName(17));
}

// ---------------------------------------------------------------- hostile input

TEST(Id3v2Hostile, TruncatedTagsAtEveryLength)
{
    Id3v2Builder builder(3);
    // The tag mixes UTF-16 text, a comment, a picture, a URL and a compressed album, so a cut can
    // fall inside each kind of frame.
    builder.text("TIT2", 1, u"タイトル").comment("COMM", 1, "jpn", u"", u"comment")
        .picture(1, "image/jpeg", 3, u"表紙", Bytes(40, 0xFF)).url(0, u"", "http://a/")
        .frame("TALB", quillory::test::textContent(0, u"album"), {.compress = true});
    const Bytes full = builder.build();
    // Every prefix length from 0 bytes up to the whole tag is tried.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const Bytes cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        for (std::string_view id : kLoaderIds) {
            const FrameText ft = GetFrameText(cut, 3, id);
            // A found frame must start inside the bytes that remain.
            if (ft.position >= 0)
                EXPECT_LT(std::size_t(ft.position), n);
        }
        EXPECT_LE(WalkEnd(cut, 3), n);
        EXPECT_LE(PaddingSize(cut), n);
    }
    // The uncut tag must still give the compressed album, so the frames really were readable.
    EXPECT_EQ(GetFrameText(full, 3, "TALB").text, QStringLiteral("album"));
}

TEST(Id3v2Hostile, RandomBytesAfterAHeader)
{
    // A fixed seed keeps the 300 rounds the same on every run.
    std::mt19937 rng(2024);
    const std::uint8_t likely[] = {'T', 'I', 'T', '2', 'A', 'P', 'I', 'C', 'C', 'O', 'M', 'M', 0x00,
                                   0x01, 0xFF, 0xFE, 0x80, 0x7F, 0x03, 0x08, 0x09, 0x02, 0x78, 0x9C};
    for (int round = 0; round < 300; ++round) {
        const int version = 2 + round % 3;
        // Versions cycle through 2, 3 and 4. The header size 00 00 02 00 is 256 as a syncsafe
        // number, and every seventh round sets the extended-header flag.
        Bytes tag = bytes({'I', 'D', '3', version, 0, (round % 7 == 0) ? 0x40 : 0, 0, 0, 2, 0});
        const std::size_t n = rng() % 300;
        for (std::size_t i = 0; i < n; ++i)
            tag.push_back(rng() % 3 == 0 ? std::uint8_t(rng()) : likely[rng() % std::size(likely)]);
        for (std::string_view id : kLoaderIds)
            GetFrameText(tag, version, id);
        // Only the walk's end is checked, against the buffer's size.
        EXPECT_LE(WalkEnd(tag, version), tag.size());
    }
}

// ---------------------------------------------------------------- peer samples

struct KnownField {
    // file is relative to the sample root; text is the value as an independent reader shows it.
    const char* file;
    std::string_view id;
    const char* text; // as an independent reader shows it
};

const KnownField kKnownFields[] = {
    {"mutagen/id3v22-test.mp3", "TIT2", "cosmic american"},
    {"mutagen/id3v22-test.mp3", "TALB", "Hymns for the Exiled"},
    {"mutagen/id3v23_unsynch.id3", "TIT2", "My babe just cares for me"},
    {"mutagen/id3v23_unsynch.id3", "TALB", "100% Jazz"},
    {"taglib/unsynch.id3", "TPE1", "Nina Simone"},
    {"mutagen/issue_21.id3", "TIT2", "Punk To Funk"},
    {"mutagen/issue_21.id3", "TYER", "1996"},
    {"taglib/005411.id3", "TPE1", "Donovan"},
    {"taglib/unsynch24.id3", "TIT2", "Hi"},
    {"mutagen/bad-POPM-frame.mp3", "TCOM", "pjat lain"},
    {"taglib/itunes10.mp3", "TPOS", "1/2"},
};

// The loader's view of a file: the body after header and extended header, as long as
// the header says and the file holds, de-unsynchronised for 2.2/2.3.
bool loaderBody(const Bytes& file, Bytes& body, int& version)
{
    Header h;
    if (!ParseHeader(file, h))
        return false;
    version = h.version;
    // The start is clamped to the file size, so a tag cut short yields an empty body rather than a
    // bad range.
    const std::size_t start = std::min<std::size_t>(10 + ExtendedHeaderLength(file), file.size());
    const std::size_t end = std::min<std::size_t>(start + h.size, file.size());
    body.assign(file.begin() + std::ptrdiff_t(start), file.begin() + std::ptrdiff_t(end));
    // Only 2.2 and 2.3 undo unsynchronisation over the whole body here; 2.4 bodies are left as
    // stored.
    if ((h.flags & kFlagUnsync) && h.version < 4)
        Deunsynchronise(body);
    return true;
}

TEST(Id3v2PeerSamples, EveryTagIsReadWithoutHarm)
{
    const QStringList files = test::peerSampleFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int tags = 0;
    for (const QString& path : files) {
        // Files are read whole, so the tag's header is at the start of the buffer.
        const Bytes file = test::readBytes(path);
        SCOPED_TRACE(path.toStdString());
        Bytes body;
        int version = 0;
        // Files with no parsable header are skipped and not counted.
        if (!loaderBody(file, body, version))
            continue;
        ++tags;
        for (std::string_view id : kLoaderIds) {
            // Each id is asked for in the loader's body and in the raw file, and the results are
            // ignored: the look-ups must only not fail.
            GetFrameText(body, version, id);
            GetFrameText(file, version, id);
        }
        EXPECT_LE(WalkEnd(file, version), file.size());
        EXPECT_LE(PaddingSize(file), file.size());
    }
    // Fewer than 21 readable tags means the samples were not really exercised.
    EXPECT_GT(tags, 20);
}

TEST(Id3v2PeerSamples, KnownFieldsMatchAnIndependentReader)
{
    const QString root = test::peerSamplesRoot();
    if (root.isEmpty())
        GTEST_SKIP() << "no peer samples";
    for (const KnownField& k : kKnownFields) {
        // Each known file must exist under the root; a missing file gives an empty buffer and
        // fails the assertion below.
        const Bytes file = test::readBytes(root + u'/' + QString::fromLatin1(k.file));
        Bytes body;
        int version = 0;
        ASSERT_TRUE(loaderBody(file, body, version)) << k.file;
        // The fourth argument passes the 2.4 header's unsynchronisation flag, since loaderBody
        // leaves 2.4 bodies as stored.
        EXPECT_EQ(GetFrameText(body, version, k.id, version >= 4 && (file[5] & kFlagUnsync)).text, QString::fromUtf8(k.text)) << k.file << " " << k.id;
    }
}

} // namespace

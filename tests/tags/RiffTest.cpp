/*
 * Tests for the RIFF reading functions. Each test builds files in memory with the RIFF and INFO
 * builders and writes them to a scratch folder, because FindRiffChunks reads through a FileReader
 * and not from a buffer. The tests cover how the form is told from the header, and how the data
 * and LIST offsets are found: by walking chunks, or by falling back to a byte scan when the sizes
 * lie. They also cover how FindListInfo, FindInfoEntry and GetInfoText read a LIST buffer, and how
 * frame ids map to INFO ids. A final test runs every mode over the peer sample files.
 */
#include "tags/Riff.h"

#include "platform/Limits.h"
#include "support/MpegFrames.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <functional>

namespace quillory {
namespace {

using namespace std::literals;
using test::InfoListBuilder;
using test::RiffBuilder;

// Copies every byte of the view, including the embedded zeros that the sv literals and
// length-given views keep.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// ---- FormOf ----

TEST(RiffForm, FromFirstTwelveBytes)
{
    // Only "RIFF" followed by RMP3 or WAVE as the form type counts. The size field is ignored,
    // since both 0 and 0x10 pass. RIFX, AVI, and fewer than 12 bytes all give None.
    const struct {
        std::string_view bytes;
        riff::Form form;
    } cases[] = {
        {std::string_view("RIFF\0\0\0\0RMP3", 12), riff::Form::Rmp3},
        {std::string_view("RIFF\x10\0\0\0WAVE", 12), riff::Form::Wave},
        {std::string_view("RIFF\0\0\0\0AVI ", 12), riff::Form::None},
        {std::string_view("RIFX\0\0\0\0WAVE", 12), riff::Form::None},
        {std::string_view("RIFF\0\0\0\0WAV", 11), riff::Form::None},
        {std::string_view(""), riff::Form::None},
    };
    // The size is streamed to name a failing case, because the byte views hold zeros and print
    // poorly.
    for (const auto& c : cases)
        EXPECT_EQ(riff::FormOf(viewOf(c.bytes)), c.form) << c.bytes.size();
}

// ---- FindRiffChunks ----

struct ChunkCase {
    const char* name;
    std::function<Bytes()> build;
    riff::Find what;
    // Expected offset of the data chunk header, or -1 when it is not found.
    long long data;
    // Expected offset of the LIST INFO chunk header, or -1 when it is not found.
    long long list;
};

class FindRiffChunksTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(FindRiffChunksTest, FindsHeaderOffsets)
{
    const ChunkCase& c = GetParam();
    test::ScratchFolder folder;
    const QString path = folder.write(QStringLiteral("f.wav"), c.build());
    ASSERT_FALSE(path.isEmpty());
    FileReader file;
    ASSERT_TRUE(file.open(path));
    const riff::ChunkOffsets found = riff::FindRiffChunks(file, c.what);
    EXPECT_EQ(found.data, c.data);
    EXPECT_EQ(found.list, c.list);
    // result() is expected to prefer the LIST offset and fall back to the data offset.
    EXPECT_EQ(found.result(), c.list >= 0 ? c.list : c.data);
}

// Layout: a 12-byte RIFF header, then fmt with 8+16 bytes, so data sits at 36. After 100 bytes of
// audio, LIST sits at 36+8+100 = 144.
Bytes waveWithListAfterData()
{
    return RiffBuilder("WAVE").format(2, 44100, 16).data(Bytes(100, 0))
        .list(InfoListBuilder().entry("INAM", "t")).build();
}

Bytes riffMp3OddAudio()
{
    // 1001 bytes of audio: pad at 1021, LIST at 1022
    return test::riffMp3(Bytes(1001, 0x55), InfoListBuilder().entry("INAM", "title"));
}

// RIFF size says 4: the walk sees no chunk and the byte scan has to work. The format
// chunk is 18 bytes long, so the next chunk starts at 38.
Bytes wrongRiffSize(std::size_t dataBytes, bool listAtEnd)
{
    // The fmt chunk is cut to 18 bytes so that the first chunk after it (38) is not the canonical
    // 36.
    RiffBuilder b("WAVE");
    b.chunk("fmt ", [] { Bytes f = test::pcmFormat(1, 8000, 8); f.resize(18, 0); return f; }());
    // With the list first it takes 8+4+10 = 22 bytes, so data moves to 38+22 = 60.
    if (!listAtEnd)
        b.list(InfoListBuilder().entry("INAM", "x"));
    b.data(Bytes(dataBytes, 0));
    if (listAtEnd)
        b.list(InfoListBuilder().entry("INAM", "x"));
    // A RIFF size of 4 covers only the form type, so the walk reaches no chunk.
    return b.declaredSize(4).build();
}

// Each zero-size JUNK chunk is a bare 8-byte header. With count chunks, data sits at 36+count*8
// and LIST 12 bytes later, after data's 4 audio bytes.
Bytes manyChunksBeforeList(int count, std::uint32_t size)
{
    RiffBuilder b("WAVE");
    b.format(1, 8000, 8);
    for (int i = 0; i < count; ++i)
        b.chunk("JUNK", Bytes(size, 0));
    b.data(Bytes(4, 0)).list(InfoListBuilder().entry("IART", "a"));
    return b.build();
}

// Worked offsets: for a list before fmt, the list header, INFO, the "abc" entry and the fmt chunk
// add up to 12+8+4+12+24 = 60. The adtl list takes 22 bytes, so INFO sits at 58 and data at 80.
// The 3-byte JUNK plus its pad puts data at 24, and 1 audio byte plus pad puts LIST at 34. When
// the walk fails, the scan looks for "data" only from 36 within the first 64 bytes, and for LIST
// only in the last 256 bytes. So data at 34 is missed, data at 60 is the last id that fits, and a
// LIST 400 bytes before the end is missed. A file without a RIFF header gets no scan, even though
// it holds "data" and LIST bytes.
const ChunkCase kChunkCases[] = {
    {"WaveDataThenList", waveWithListAfterData, riff::Find::Both, 36, 36 + 8 + 100},
    {"DataOnlyLeavesListUnknown", waveWithListAfterData, riff::Find::DataOnly, 36, -1},
    {"ListOnlyLeavesDataUnknown", waveWithListAfterData, riff::Find::ListOnly, -1, 144},
    {"WaveListBeforeFormat",
     [] { return RiffBuilder("WAVE").list(InfoListBuilder().entry("INAM", "abc")).format(2, 44100, 16)
              .data(Bytes(10, 0)).build(); },
     riff::Find::Both, 12 + 8 + 4 + 12 + 24, 12},
    {"RiffMp3PadBeforeList", riffMp3OddAudio, riff::Find::Both, 12, 1022},
    {"OtherListTypeIsPassedOver",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).list(InfoListBuilder().listType("adtl").entry("labl", "x"))
              .list(InfoListBuilder().entry("INAM", "y")).data(Bytes(2, 0)).build(); },
     riff::Find::Both, 36 + 22 + 22, 36 + 22},
    {"OddChunkIsPadded",
     [] { return RiffBuilder("WAVE").chunk("JUNK", Bytes(3, 0)).data(Bytes(1, 0))
              .list(InfoListBuilder().entry("INAM", "z")).build(); },
     riff::Find::Both, 24, 34},
    {"ZeroSizeChunks", [] { return manyChunksBeforeList(50, 0); }, riff::Find::Both, 36 + 50 * 8,
     36 + 50 * 8 + 12},
    {"RiffSizeBeyondFile",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).data(Bytes(8, 0)).list(InfoListBuilder().entry("INAM", "q"))
              .declaredSize(0xFFFFFFF0u).build(); },
     riff::Find::Both, 36, 52},
    {"DataSizeBeyondFileStillFound",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8)
              .chunkBytes(test::riffChunk("data", Bytes(16, 0), 0x7FFFFFF0u)).build(); },
     riff::Find::Both, 36, -1},
    {"ChunkSizeBeyondFileEndsWalk",
     [] { return RiffBuilder("WAVE").chunkBytes(test::riffChunk("JUNK", Bytes(4, 0), 0xFFFFFFFFu))
              .data(Bytes(4, 0)).build(); },
     riff::Find::Both, -1, -1},
    // the byte scan: "data" from 36 on in the first 64 bytes, LIST in the last 256
    {"ScanFindsCanonicalData",
     [] { return RiffBuilder("WAVE").format(2, 44100, 16).data(Bytes(200, 0)).declaredSize(8).build(); },
     riff::Find::Both, 36, -1},
    // "data" at 34 lies before the scanned range
    {"ScanStartsAt36",
     [] { return RiffBuilder("WAVE").chunk("fmt ", Bytes(14, 0)).data(Bytes(2, 0)).declaredSize(8).build(); },
     riff::Find::DataOnly, -1, -1},
    {"ScanFindsDataAndTailList", [] { return wrongRiffSize(100, true); }, riff::Find::Both, 38,
     38 + 8 + 100},
    {"ScanMissesListFarFromEnd", [] { return wrongRiffSize(400, false); }, riff::Find::ListOnly, -1, -1},
    {"ScanFindsLastPossibleData", [] { return wrongRiffSize(400, false); }, riff::Find::Both, 38 + 22, -1},
    {"ScanHonoursDataOnly", [] { return wrongRiffSize(100, true); }, riff::Find::DataOnly, 38, -1},
    {"NotRiffFindsNothing",
     [] { return bytesOf("ID3junkjunkjunkjunkjunkjunkjunkjunkjunkdata....LIST\x04\0\0\0INFO"sv); },
     riff::Find::Both, -1, -1},
    {"TruncatedHeader", [] { return bytesOf("RIFF\x20\0"sv); }, riff::Find::Both, -1, -1},
    {"EmptyFile", [] { return Bytes{}; }, riff::Find::Both, -1, -1},
};

// Each case name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, FindRiffChunksTest, ::testing::ValuesIn(kChunkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindRiffChunks, WalkGivesUpAfterTheChunkLimit)
{
    // Zero-size chunks beyond the limit: the walk stops before data and LIST; the LIST
    // sits in the last 256 bytes, so the byte scan still finds it, and "data" is too far in.
    const Bytes file = manyChunksBeforeList(limits::kMaxRiffChunks + 10, 0);
    test::ScratchFolder folder;
    FileReader reader;
    ASSERT_TRUE(reader.open(folder.write(QStringLiteral("many.wav"), file)));
    const riff::ChunkOffsets found = riff::FindRiffChunks(reader, riff::Find::Both);
    EXPECT_EQ(found.data, -1);
    // The LIST is the last chunk, so its offset is the file size less the length of the same list
    // built again.
    EXPECT_EQ(found.list, (long long)(file.size() - InfoListBuilder().entry("IART", "a").build().size()));
}

TEST(FindRiffChunks, ClosedReaderFindsNothing)
{
    // The reader is never opened. The call also uses the default Find argument.
    FileReader closed;
    const riff::ChunkOffsets found = riff::FindRiffChunks(closed);
    EXPECT_EQ(found.data, -1);
    EXPECT_EQ(found.list, -1);
}

// ---- FindListInfo ----

TEST(FindListInfo, FirstListMustBeInfo)
{
    // The expected value is the offset of the first LIST when its type is INFO. A first LIST of
    // any other type gives -1, even when an INFO list follows it.
    const struct {
        const char* name;
        Bytes buffer;
        long expected;
    } cases[] = {
        {"AtStart", InfoListBuilder().entry("INAM", "a").build(), 0},
        {"AfterOtherBytes", [] { Bytes b = bytesOf("data\x02\0\0\0xx"sv); test::appendBytes(b, InfoListBuilder().build()); return b; }(), 10},
        {"FirstListOfOtherType", [] { Bytes b = InfoListBuilder().listType("adtl").build(); test::appendBytes(b, InfoListBuilder().build()); return b; }(), -1},
        {"None", bytesOf("RIFF....WAVEfmt "), -1},
        {"TypeCutOff", bytesOf("xxLIST\x04\0\0\0IN"sv), -1},
        {"Empty", Bytes{}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(riff::FindListInfo(c.buffer), c.expected) << c.name;
}

// ---- GetInfoText / FindInfoEntry ----

struct EntryCase {
    const char* name;
    std::function<Bytes()> list;
    std::string_view id;
    // Text GetInfoText is expected to return. Empty when the entry is absent or unreadable.
    const char16_t* text;
    // Offset of the entry header within the list buffer. 12 is the first entry, right after LIST,
    // the size and INFO.
    long offset; // FindInfoEntry
};

class InfoEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(InfoEntryTest, ReadsEntry)
{
    const EntryCase& c = GetParam();
    const Bytes list = c.list();
    EXPECT_EQ(riff::GetInfoText(list, c.id), QString::fromUtf16(c.text));
    EXPECT_EQ(riff::FindInfoEntry(list, c.id), c.offset);
}

// "Title" plus terminator is 6 bytes, even, so no pad. IART then sits at 12+8+6 = 26.
Bytes twoEntries() { return InfoListBuilder().entry("INAM", "Title").entry("IART", "Artist").build(); }

Bytes entryWithLyingSize(std::uint32_t size)
{
    // The size field replaces the entry's true 4-byte length, so the walk must cope with a size
    // that reaches past the list or overflows.
    return InfoListBuilder().raw(test::riffChunk("ICMT", bytesOf(std::string_view("abc\0", 4)), size))
        .entry("INAM", "after").build();
}

// Further worked offsets: a zero-size ICMT is only 8 bytes, so INAM follows at 20. IID3 with "a"
// plus terminator takes 10 bytes, so INAM sits at 22. A list size of 4+10 covers INFO and the INAM
// entry only, which hides IART. The three text cases expect entries in differently encoded bytes
// each to read back as the text shown. A lowercase id, two zero bytes in place of an id, or an id
// cut before its size ends the walk with -1. Ids of other than four characters never match.
const EntryCase kEntryCases[] = {
    {"First", twoEntries, "INAM", u"Title", 12},
    {"Second", twoEntries, "IART", u"Artist", 12 + 8 + 6},
    {"Missing", twoEntries, "ICMT", u"", -1},
    // "abcd" + terminator is odd: a pad byte follows
    {"AfterPaddedEntry", [] { return InfoListBuilder().entry("INAM", "abcd").entry("IART", "x").build(); }, "IART",
     u"x", 12 + 8 + 6},
    // another writer left the pad out: the next id follows directly
    {"AfterUnpaddedEntry",
     [] { return InfoListBuilder().raw(test::riffChunk("INAM", bytesOf(std::string_view("abcd\0", 5)), {}, false))
              .entry("IART", "x").build(); },
     "IART", u"x", 12 + 8 + 5},
    // found by fuzzing: a pad byte that is not zero; the entries after it were lost on writing
    {"AfterNonZeroPadByte",
     [] { return InfoListBuilder().raw(test::riffChunk("INAM", bytesOf(std::string_view("abcd\0\x01", 6)), 5u, false))
              .entry("IART", "x").build(); },
     "IART", u"x", 12 + 8 + 6},
    {"ShiftJis", [] { return InfoListBuilder().entry("IGNR", "\x83\x8D\x83\x62\x83\x4E").build(); }, "IGNR",
     u"ロック", 12},
    // ffmpeg writes INFO text as UTF-8; Western programs as Latin-1.
    {"Utf8FromFfmpeg", [] { return InfoListBuilder().entry("INAM", "\xE5\xA4\x9C\xE6\x98\x8E\xE3\x81\x91").build(); },
     "INAM", u"夜明け", 12},
    {"Latin1", [] { return InfoListBuilder().entry("IART", "Caf\xE9").build(); }, "IART", u"Café", 12},
    {"NoTerminator", [] { return InfoListBuilder().raw(test::riffChunk("INAM", bytesOf("abc"))).build(); }, "INAM",
     u"abc", 12},
    {"CutAtZero", [] { return InfoListBuilder().raw(test::riffChunk("INAM", bytesOf(std::string_view("ab\0cd", 5)))).build(); },
     "INAM", u"ab", 12},
    {"ZeroSizeEntry", [] { return InfoListBuilder().raw(test::riffChunk("ICMT", Bytes{})).entry("INAM", "n").build(); },
     "INAM", u"n", 20},
    {"EmptyZeroSizeEntry", [] { return InfoListBuilder().raw(test::riffChunk("ICMT", Bytes{})).build(); }, "ICMT", u"", 12},
    {"SizeBeyondListIsEmpty", [] { return entryWithLyingSize(1000); }, "ICMT", u"", -1},
    {"SizeBeyondListEndsWalk", [] { return entryWithLyingSize(1000); }, "INAM", u"", -1},
    {"HugeSizeEndsWalk", [] { return entryWithLyingSize(0xFFFFFFFFu); }, "INAM", u"", -1},
    {"ListSizeHidesLaterEntry", [] { return InfoListBuilder().entry("INAM", "a").entry("IART", "b").declaredSize(4 + 10).build(); },
     "IART", u"", -1},
    {"ListSizeBeyondBufferIsClipped", [] { return InfoListBuilder().entry("INAM", "a").declaredSize(0xFFFFFFF0u).build(); },
     "INAM", u"a", 12},
    {"InvalidIdEndsWalk", [] { return InfoListBuilder().entry("inam", "a").entry("INAM", "b").build(); }, "INAM", u"", -1},
    {"DigitLastIsValid", [] { return InfoListBuilder().entry("IID3", "a").entry("INAM", "b").build(); }, "INAM", u"b", 22},
    {"TwoZerosEndWalk",
     [] { return InfoListBuilder().raw(test::riffChunk("ICMT", bytesOf("ab"))).raw(Bytes{0, 0}).entry("INAM", "b").build(); },
     "INAM", u"", -1},
    {"IdWithoutSize", [] { Bytes b = InfoListBuilder().raw(bytesOf("INAM\x05\0"sv)).build(); return b; }, "INAM", u"", -1},
    {"NotInfoList", [] { return InfoListBuilder().listType("adtl").entry("INAM", "a").build(); }, "INAM", u"", -1},
    {"EmptyId", twoEntries, "", u"", -1},
    {"ShortId", twoEntries, "INA", u"", -1},
    {"BufferTooShort", [] { return bytesOf("LIST\x04\0\0"sv); }, "INAM", u"", -1},
};

// Each case name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, InfoEntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InfoIdFor, MapsFieldsToInfoIds)
{
    const struct {
        std::string_view frame, info;
    } cases[] = {
        {"TIT2", "INAM"}, {"TPE1", "IART"}, {"TALB", "IPRD"}, {"TYER", "ICRD"}, {"COMM", "ICMT"},
        {"TCON", "IGNR"}, {"TPUB", "ISRC"}, {"USLT", "ILYC"}, {"TCOP", "ICOP"}, {"TSSE", "ISFT"},
        {"TCOM", "TCOM"}, {"TEXT", "TEXT"}, {"TPOS", "TPOS"}, {"WXXX", "WXXX"}, {"TRCK", "TRCK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(riff::InfoIdFor(c.frame), c.info) << c.frame;
}

// ---- real and broken files ----

TEST(RiffPeerSamples, EveryFileIsWalkedSafely)
{
    // Without sample files the test is skipped instead of failing.
    const QStringList paths = test::peerSampleFiles({QStringLiteral("*.wav"), QStringLiteral("*.mp3")});
    if (paths.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int files = 0;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        FileReader file;
        ASSERT_TRUE(file.open(path));
        ++files;
        // All three modes run on the same open reader, so a search must not depend on state left
        // by the one before.
        for (riff::Find what : {riff::Find::Both, riff::Find::DataOnly, riff::Find::ListOnly}) {
            const riff::ChunkOffsets found = riff::FindRiffChunks(file, what);
            if (found.data >= 0) {
                Bytes id;
                // Any data offset found must point at a "data" id in the file.
                ASSERT_TRUE(file.readAt(std::uint64_t(found.data), 4, id));
                EXPECT_TRUE(startsWith(id, "data"));
            }
            if (found.list < 0)
                continue;
            Bytes list;
            const std::uint64_t listBytes =
                std::min<std::uint64_t>(file.size() - std::uint64_t(found.list), limits::kMaxInfoChunkBytes);
            ASSERT_TRUE(file.readAt(std::uint64_t(found.list), std::size_t(listBytes), list));
            // The buffer starts at the reported offset, so 0 confirms that a LIST of type INFO
            // begins there.
            ASSERT_EQ(riff::FindListInfo(list), 0);
            for (std::string_view id : {"INAM", "IART", "IPRD", "ICRD", "ICMT", "IGNR", "ISFT", "IID3"}) {
                const long at = riff::FindInfoEntry(list, id);
                // -1 also passes, so this checks only that a found entry lies inside the buffer.
                EXPECT_LT(at, long(list.size()));
                // The text is discarded: the call runs the decoding over real entries and must
                // simply return.
                riff::GetInfoText(list, id);
            }
        }
    }
    // At least one file must have been opened, so the test cannot pass vacuously.
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace quillory

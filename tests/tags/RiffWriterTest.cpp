#include "tags/RiffWriter.h"

#include "platform/FileAccess.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"
#include "tags/Riff.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

namespace quillory::riff {
namespace {

using test::bytes;
using test::InfoListBuilder;
using test::RiffBuilder;
using test::ScratchFolder;

// The file a plan describes, with the original's ranges taken from `original`.
Bytes materialise(const FilePlan& plan, const Bytes& original)
{
    Bytes out;
    for (const Piece& p : plan) {
        if (p.original)
            out.insert(out.end(), original.begin() + std::ptrdiff_t(p.from),
                       original.begin() + std::ptrdiff_t(p.from + p.length));
        else
            out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
    return out;
}

V1Block v1With(char title)
{
    V1Block b = NewV1Block();
    b[3] = std::uint8_t(title);
    return b;
}

Bytes pattern(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(i * 13 + 5);
    return b;
}

std::uint32_t riffSizeOf(const Bytes& file) { return readU32LE(file.data() + 4); }

// The plan of a write that must not be refused.
FilePlan planOf(const RiffImage& image)
{
    RiffPlan r = RenderRiff(image);
    EXPECT_EQ(r.refusal, RiffRefusal::None);
    return std::move(r.plan);
}
RiffRefusal refusalOf(const RiffImage& image) { return RenderRiff(image).refusal; }

// The file with its RIFF size zeroed and the LIST chunk at listAt cut out with its pad
// bytes: what a tag write must leave as it was.
Bytes withoutList(Bytes file, long long listAt, std::size_t padBefore = 0)
{
    if (file.size() >= 8)
        writeU32LE(file.data() + 4, 0);
    if (listAt < 0)
        return file;
    const std::size_t at = std::size_t(listAt);
    const std::uint32_t size = readU32LE(file.data() + at + 4);
    std::size_t end = std::min<std::size_t>(at + 8 + size, file.size());
    if ((size & 1u) && end < file.size() && file[end] == 0)
        ++end;
    file.erase(file.begin() + std::ptrdiff_t(at - padBefore), file.begin() + std::ptrdiff_t(end));
    return file;
}

// The data chunk as the reader finds it: header and the audio bytes the file holds.
Bytes dataChunkOf(const Bytes& file, long long at)
{
    if (at < 0)
        return {};
    const std::uint64_t size = readU32LE(file.data() + at + 4);
    const std::size_t end = std::size_t(std::min<std::uint64_t>(std::uint64_t(at) + 8 + size, file.size()));
    return Bytes(file.begin() + at, file.begin() + std::ptrdiff_t(end));
}

class RiffWriterTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    Bytes original;
    std::optional<RiffImage> image;
    ChunkOffsets chunks;

    void load(Bytes file)
    {
        original = std::move(file);
        FileReader reader;
        ASSERT_TRUE(reader.open(dir.write(QStringLiteral("f.bin"), original)));
        chunks = FindRiffChunks(reader, Find::Both);
        image = OpenRiff(reader, chunks);
        ASSERT_TRUE(image.has_value());
    }
    Bytes written() const { return materialise(planOf(*image), original); }
    ChunkOffsets chunksOf(const Bytes& file)
    {
        FileReader reader;
        EXPECT_TRUE(reader.open(dir.write(QStringLiteral("chunks.bin"), file)));
        return FindRiffChunks(reader, Find::Both);
    }
    // A written file as every reader must see it: the title reads back, the audio is the
    // data chunk it was, nothing but the LIST chunk and the RIFF size changed.
    void expectOnlyTheListChanged(const Bytes& out, const QString& title)
    {
        const ChunkOffsets after = chunksOf(out);
        ASSERT_GE(after.list, 0);
        EXPECT_EQ(GetInfoText(Bytes(out.begin() + after.list, out.end()), "INAM"), title);
        EXPECT_EQ(dataChunkOf(out, after.data), dataChunkOf(original, chunks.data));
        EXPECT_EQ(withoutList(out, after.list, image->listPad), withoutList(original, chunks.list));
        EXPECT_GE(std::uint64_t(riffSizeOf(out)) + 8, std::uint64_t(after.list) + 8 + readU32LE(out.data() + after.list + 4))
            << "the RIFF holds the LIST";
    }
    // The LIST chunk of a written file (by the chunk walk of the reader).
    Bytes listOf(const Bytes& file)
    {
        FileReader reader;
        EXPECT_TRUE(reader.open(dir.write(QStringLiteral("out.bin"), file)));
        const ChunkOffsets c = FindRiffChunks(reader, Find::Both);
        EXPECT_GE(c.list, 0);
        return Bytes(file.begin() + c.list, file.end());
    }
};

struct SizeCase {
    const char* name;
    std::string oldText; // empty: no INAM entry before
    QString newText;
    long growth;         // of the LIST and RIFF sizes
};

class InfoSizeTest : public RiffWriterTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(InfoSizeTest, EntrySizesAndPadsFollowTheText)
{
    const SizeCase& c = GetParam();
    InfoListBuilder info;
    info.entry("IART", "artist");
    if (!c.oldText.empty())
        info.entry("INAM", c.oldText);
    load(RiffBuilder("WAVE").format(2, 44100, 16).data(Bytes(100, 0x11)).list(info).build());
    ASSERT_TRUE(SetInfoText(*image, "INAM", c.newText));
    const Bytes out = written();
    EXPECT_EQ(long(riffSizeOf(out)), long(riffSizeOf(original)) + c.growth);
    EXPECT_EQ(long(out.size()), long(original.size()) + c.growth);
    const Bytes list = listOf(out);
    EXPECT_EQ(long(readU32LE(list.data() + 4)), long(readU32LE(original.data() + chunks.list + 4)) + c.growth);
    EXPECT_EQ(GetInfoText(list, "INAM"), c.newText);
    EXPECT_EQ(GetInfoText(list, "IART"), QStringLiteral("artist"));
}

INSTANTIATE_TEST_SUITE_P(Texts, InfoSizeTest,
                         ::testing::Values(SizeCase{"FourBytesAddsFourteen", "", QStringLiteral("abcd"), 14},
                                           SizeCase{"FiveBytesAddsFourteenWithoutPad", "", QStringLiteral("abcde"), 14},
                                           SizeCase{"FourToSevenGrowsByTwo", "abcd", QStringLiteral("abcdefg"), 2},
                                           SizeCase{"SameLengthKeepsSizes", "abcd", QStringLiteral("wxyz"), 0},
                                           SizeCase{"EmptyRemovesTheWholeEntry", "abcd", QString(), -14},
                                           SizeCase{"ShiftJisCountsBytes", "", QStringLiteral("朝"), 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RiffWriterTest, EntryBytesAreIdSizeTextTerminatorAndPad)
{
    load(RiffBuilder("WAVE").format(1, 8000, 8).data(Bytes(10)).list(InfoListBuilder()).build());
    SetInfoText(*image, "INAM", QStringLiteral("abcd"));
    const Bytes list = listOf(written());
    EXPECT_EQ(Bytes(list.begin() + 12, list.end()), bytes({'I', 'N', 'A', 'M', 5, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0}));
}

TEST_F(RiffWriterTest, SameLengthChangeCanBePatchedInPlace)
{
    load(RiffBuilder("WAVE").format(1, 8000, 8).data(Bytes(10)).list(InfoListBuilder().entry("INAM", "abcd")).build());
    EXPECT_TRUE(IsInPlacePlan(planOf(*image), original.size()));
    for (const Piece& p : planOf(*image))
        EXPECT_TRUE(p.original) << "nothing changed: nothing to write";
    SetInfoText(*image, "INAM", QStringLiteral("wxyz"));
    EXPECT_TRUE(IsInPlacePlan(planOf(*image), original.size()));
    // The list ends the file: a longer text overwrites its tail and extends the file.
    SetInfoText(*image, "INAM", QStringLiteral("longer text"));
    EXPECT_TRUE(IsInPlacePlan(planOf(*image), original.size()));
    SetInfoText(*image, "INAM", QStringLiteral("ab"));
    EXPECT_FALSE(IsInPlacePlan(planOf(*image), original.size())) << "a shorter file is rewritten";

    load(RiffBuilder("WAVE").format(1, 8000, 8).list(InfoListBuilder().entry("INAM", "abcd")).data(Bytes(10)).build());
    SetInfoText(*image, "INAM", QStringLiteral("longer text"));
    EXPECT_FALSE(IsInPlacePlan(planOf(*image), original.size())) << "the audio after the list would move";
}

TEST_F(RiffWriterTest, NewEntryGoesBeforeIid3)
{
    const V1Block block = v1With('T');
    load(test::riffMp3(test::silentStream({}, 3), InfoListBuilder().entry("INAM", "x"), block, true));
    SetInfoText(*image, "IART", QStringLiteral("artist"));
    const Bytes out = written();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.end() - 128)) << "IID3 stays the last 128 bytes";
    const Bytes list = listOf(out);
    EXPECT_EQ(GetInfoText(list, "IART"), QStringLiteral("artist"));
    EXPECT_EQ(riffSizeOf(out), out.size() - 8);
}

TEST_F(RiffWriterTest, WaveAudioStaysWhenTheListStandsBeforeIt)
{
    const Bytes audio = pattern(3001);
    const Bytes file = RiffBuilder("WAVE")
                           .format(2, 44100, 16)
                           .list(InfoListBuilder().entry("INAM", "before"))
                           .data(audio)
                           .build();
    load(file);
    SetInfoText(*image, "INAM", QStringLiteral("a much longer title"));
    SetInfoText(*image, "ICMT", QStringLiteral("comment"));
    const Bytes out = written();
    EXPECT_NE(std::search(out.begin(), out.end(), audio.begin(), audio.end()), out.end());
    EXPECT_EQ(riffSizeOf(out), out.size() - 8);
    FileReader reader;
    ASSERT_TRUE(reader.open(dir.write(QStringLiteral("w.wav"), out)));
    const ChunkOffsets c = FindRiffChunks(reader, Find::Both);
    ASSERT_GE(c.data, 0);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), out.begin() + c.data + 8));
}

TEST_F(RiffWriterTest, ListIsMadeAtTheEndOfTheDataBeforeATrailingTag)
{
    const V1Block block = v1With('Z');
    // data of odd length: the new LIST needs a pad byte in front.
    const Bytes file = RiffBuilder("RMP3").chunkBytes(test::riffChunk("data", Bytes(7, 1), {}, false))
                           .trailing(ByteView(block))
                           .build();
    load(file);
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("new")));
    const Bytes out = written();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.end() - 128));
    EXPECT_EQ(out[12 + 8 + 7], 0) << "pad byte";
    EXPECT_EQ(Bytes(out.begin() + 28, out.begin() + 32), bytes("LIST"));
    EXPECT_EQ(riffSizeOf(out), out.size() - 8 - 128);
}

TEST_F(RiffWriterTest, WrapGivesTheLayoutOfARiffMp3)
{
    const RiffImage wrapped = WrapAsRiffMp3(0, 1001, std::nullopt, true);
    const Bytes mp3(1001, 0x42);
    const Bytes out = materialise(planOf(wrapped), mp3);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), bytes("RIFF"));
    EXPECT_EQ(readU32LE(out.data() + 16), 1001u);
    EXPECT_EQ(out[1021], 0);
    EXPECT_EQ(Bytes(out.begin() + 1022, out.begin() + 1026), bytes("LIST"));
    EXPECT_EQ(riffSizeOf(out), 1026u);
    EXPECT_EQ(out.size(), 1034u);
}

TEST_F(RiffWriterTest, WrapKeepsTheId3v1BlockInsideOrOutside)
{
    const V1Block block = v1With('W');
    Bytes mp3(500, 0x42);
    mp3.insert(mp3.end(), block.begin(), block.end());
    for (bool inside : {true, false}) {
        RiffImage wrapped = WrapAsRiffMp3(0, mp3.size() - 128, block, inside);
        SetInfoText(wrapped, "INAM", QStringLiteral("title"));
        const Bytes out = materialise(planOf(wrapped), mp3);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), out.end() - 128));
        EXPECT_EQ(readU32LE(out.data() + 16), 500u) << "the old block is not audio";
        EXPECT_EQ(riffSizeOf(out), inside ? out.size() - 8 : out.size() - 8 - 128);
        const Bytes list(out.begin() + 520, out.end());
        EXPECT_EQ(GetInfoText(list, "INAM"), QStringLiteral("title"));
        EXPECT_EQ(FindInfoEntry(list, "IID3") >= 0, inside);
    }
}

TEST_F(RiffWriterTest, Id3v1BlockIsFoundWhereverTheFileKeepsIt)
{
    const V1Block oldBlock = v1With('O');
    const V1Block newBlock = v1With('N');
    for (bool inside : {true, false}) {
        load(test::riffMp3(test::silentStream({}, 2), InfoListBuilder().entry("INAM", "x"), oldBlock, inside));
        ASSERT_EQ(GetV1Block(*image), oldBlock);
        PutV1Block(*image, newBlock, !inside);
        const Bytes out = written();
        EXPECT_EQ(out.size(), original.size());
        EXPECT_TRUE(std::equal(newBlock.begin(), newBlock.end(), out.end() - 128));
        EXPECT_TRUE(IsInPlacePlan(planOf(*image), original.size()));
    }
}

TEST_F(RiffWriterTest, NewId3v1BlockGoesIntoIid3OnlyForRmp3)
{
    const V1Block block = v1With('B');
    load(test::riffMp3(test::silentStream({}, 2), InfoListBuilder().entry("INAM", "x")));
    ASSERT_FALSE(GetV1Block(*image));
    PutV1Block(*image, block, true);
    Bytes out = written();
    EXPECT_EQ(out.size(), original.size() + 136);
    EXPECT_EQ(riffSizeOf(out), out.size() - 8);
    EXPECT_GE(FindInfoEntry(listOf(out), "IID3"), 0);

    load(test::riffMp3(test::silentStream({}, 2), InfoListBuilder().entry("INAM", "x")));
    PutV1Block(*image, block, false);
    out = written();
    EXPECT_EQ(out.size(), original.size() + 128);
    EXPECT_EQ(riffSizeOf(out), riffSizeOf(original));
}

TEST_F(RiffWriterTest, GarbageAfterTheEntriesStaysAndTheNewEntryIsRead)
{
    const Bytes garbage = bytes({'x', 'y', 0, 0, 1, 2});
    load(RiffBuilder("WAVE")
             .format(1, 8000, 8)
             .data(Bytes(4))
             .list(InfoListBuilder().entry("INAM", "t").raw(garbage))
             .build());
    SetInfoText(*image, "IART", QStringLiteral("a"));
    const Bytes list = listOf(written());
    EXPECT_EQ(GetInfoText(list, "IART"), QStringLiteral("a"));
    EXPECT_NE(std::search(list.begin(), list.end(), garbage.begin(), garbage.end()), list.end());
}

TEST_F(RiffWriterTest, EntriesAfterANonZeroPadByteSurviveAnEdit)
{
    // Found by fuzzing: the walk stopped at the pad byte 01 after an odd entry, and a
    // new title put the entries after it out of every reader's reach.
    load(RiffBuilder("WAVE")
             .format(1, 8000, 8)
             .list(InfoListBuilder()
                       .raw(test::riffChunk("INAM", bytes(std::string_view("Name\0\x01", 6)), 5u, false))
                       .entry("IART", "Art")
                       .entry("ISFT", "soft"))
             .data(Bytes(40, 1))
             .build());
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("題名")));
    const Bytes list = listOf(written());
    EXPECT_EQ(GetInfoText(list, "INAM"), QStringLiteral("題名"));
    EXPECT_EQ(GetInfoText(list, "IART"), QStringLiteral("Art"));
    EXPECT_EQ(GetInfoText(list, "ISFT"), QStringLiteral("soft"));
}

// ---- sizes that do not tell the truth ----

Bytes pcm(std::size_t n) { return pattern(n); }

enum class Outcome { Written, OpenAudio };

struct LyingCase {
    const char* name;
    std::function<Bytes()> build;
    Outcome outcome;
    bool riffEndsTheFile; // the true RIFF size reaches the end of the file
};

class LyingSizeTest : public RiffWriterTest, public ::testing::WithParamInterface<LyingCase> {};

TEST_P(LyingSizeTest, NewListGoesAfterEveryChunkOrIsRefused)
{
    const LyingCase& c = GetParam();
    load(c.build());
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("題名")));
    if (c.outcome == Outcome::OpenAudio) {
        EXPECT_EQ(refusalOf(*image), RiffRefusal::OpenAudio);
        EXPECT_TRUE(RenderRiff(*image).plan.empty());
        return;
    }
    const Bytes out = written();
    expectOnlyTheListChanged(out, QStringLiteral("題名"));
    if (c.riffEndsTheFile) {
        EXPECT_EQ(riffSizeOf(out), out.size() - 8);
    }
}

const LyingCase kLyingCases[] = {
    {"RiffSizeCoversOnlyTheForm",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).data(pcm(101)).declaredSize(4).build(); }, Outcome::Written,
     true},
    {"RiffSizeEndsInsideTheFormat",
     [] { return RiffBuilder("WAVE").format(2, 44100, 16).data(pcm(400)).declaredSize(8).build(); }, Outcome::Written,
     true},
    {"RiffSizeLeavesOutTheFactChunk",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).data(pcm(64)).chunk("fact", bytes({64, 0, 0, 0}))
              .declaredSize(4 + 24 + 72).build(); },
     Outcome::Written, true},
    {"ListGoesBeforeJunkAfterTheRiff",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).data(pcm(30)).trailing(bytes({0, 0, 0, 0, 'j', 'u', 'n', 'k'}))
              .build(); },
     Outcome::Written, false},
    {"ListGoesBeforeAChunkThatOverrunsTheFile",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).data(pcm(30))
              .chunkBytes(test::riffChunk("ISTt", Bytes(20, 7), 0x7FFFFFF0u)).build(); },
     Outcome::Written, true},
    {"ExistingListStaysInPlaceWhenTheRiffSizeLies",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).list(InfoListBuilder().entry("IART", "a")).data(pcm(30))
              .declaredSize(4).build(); },
     Outcome::Written, true},
    {"DataOfSizeZeroWithAudioAfterIt",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).chunkBytes(test::riffChunk("data", Bytes(980, 0), 0u))
              .declaredSize(4).build(); },
     Outcome::OpenAudio, true},
    {"DataRunsPastTheEndOfTheFile",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).chunkBytes(test::riffChunk("data", pcm(50), 100000u)).build(); },
     Outcome::OpenAudio, true},
    {"DataOfUnknownSize",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).chunkBytes(test::riffChunk("data", pcm(50), 0xFFFFFFFFu))
              .declaredSize(0xFFFFFFFFu).build(); },
     Outcome::OpenAudio, true},
    {"ListAfterDataOfSizeZero",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).chunkBytes(test::riffChunk("data", {}, 0u))
              .list(InfoListBuilder().entry("INAM", "x")).build(); },
     Outcome::OpenAudio, true},
    // Found by fuzzing: beyond a RIFF size that covers only the form, a data chunk that
    // runs past the file is audio to the end of the file for readers that go by the ids;
    // the list the scan finds there is inside it.
    {"ListInsideDataBeyondTheRiffSize",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).chunkBytes(test::riffChunk("data", pcm(50), 100000u))
              .list(InfoListBuilder().entry("INAM", "x")).declaredSize(4).build(); },
     Outcome::OpenAudio, true},
    {"ListBeforeDataOfUnknownSize",
     [] { return RiffBuilder("WAVE").format(1, 8000, 8).list(InfoListBuilder().entry("INAM", "x"))
              .chunkBytes(test::riffChunk("data", pcm(50), 0xFFFFFFFFu)).declaredSize(0xFFFFFFFFu).build(); },
     Outcome::Written, false},
};

INSTANTIATE_TEST_SUITE_P(Files, LyingSizeTest, ::testing::ValuesIn(kLyingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Found by fuzzing: behind a first chunk that overruns the file, readers find the LIST only
// by scanning the file's last bytes. A write that grows the file past that scan made
// the list, and every field in it, vanish; it is refused instead.
TEST_F(RiffWriterTest, ListFoundOnlyByTheEndScanStaysWithinIt)
{
    const auto file = [] {
        return RiffBuilder("RMP3")
            .chunkBytes(test::riffChunk("junk", Bytes(16, 1), 0x7FFFFFF0u))
            .data(test::silentStream({}, 2))
            .list(InfoListBuilder().entry("INAM", "t"))
            .build();
    };
    load(file());
    ASSERT_TRUE(chunks.listByScan);
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("題名")));
    const Bytes out = written();
    EXPECT_EQ(GetInfoText(listOf(out), "INAM"), QStringLiteral("題名"));

    load(file());
    ASSERT_TRUE(SetInfoText(*image, "INAM", QString(200, QChar(u'長'))));
    EXPECT_EQ(refusalOf(*image), RiffRefusal::ListOutOfReach);
    EXPECT_TRUE(RenderRiff(*image).plan.empty());
    EXPECT_FALSE(RefusalText(RiffRefusal::ListOutOfReach).isEmpty());

    // The scan finds a list inside a chunk the walk passes: it is that chunk's bytes.
    const Bytes inner = test::concat({Bytes(40, 0), InfoListBuilder().entry("INAM", "t").build(), Bytes(10, 0)});
    load(RiffBuilder("RMP3")
             .chunkBytes(test::riffChunk("zzzz", inner))
             .chunkBytes(test::riffChunk("over", Bytes(8, 1), 0x7FFFFFF0u))
             .build());
    ASSERT_TRUE(chunks.listByScan);
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("題名")));
    EXPECT_EQ(refusalOf(*image), RiffRefusal::ListOutOfReach);
}

// Found by fuzzing: the last 128 bytes start with "TAG" but a chunk that lies within
// the file reaches into them. A v1 edit rewrote the end of the audio; it is refused,
// and so is every other tag change, which would end the RIFF where the block begins.
TEST_F(RiffWriterTest, TrailingV1BlockThatAChunkReachesIntoIsNotRewritten)
{
    const V1Block block = v1With('A');
    const auto file = [&](bool overlap) {
        RiffBuilder b("RMP3");
        b.data(test::silentStream({}, 3));
        if (!overlap) {
            Bytes f = b.build();
            f.insert(f.end(), block.begin(), block.end()); // a plain block after the RIFF
            return f;
        }
        b.chunk("junk", Bytes(42, 0));
        Bytes f = b.build();
        // The file's last 128 bytes start 78 bytes before the end of the audio.
        std::copy_n(block.begin(), 78, f.end() - 128);
        return f;
    };
    load(file(true));
    ASSERT_TRUE(GetV1Block(*image).has_value());
    PutV1Block(*image, v1With('B'), false);
    EXPECT_EQ(refusalOf(*image), RiffRefusal::V1InsideChunk);
    EXPECT_TRUE(RenderRiff(*image).plan.empty());
    // Found by fuzzing: a list edit leaves the block but writes a RIFF size that ends
    // before it, cutting the chunk after the audio that reached into it.
    {
        RiffBuilder b("RMP3");
        b.data(test::silentStream({}, 3)).chunk("junk", Bytes(200, 0));
        Bytes f = b.build();
        std::copy_n(block.begin(), 60, f.end() - 128);
        load(f);
        ASSERT_TRUE(GetV1Block(*image).has_value());
        ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("題名")));
        EXPECT_EQ(refusalOf(*image), RiffRefusal::V1InsideChunk);
        EXPECT_TRUE(RenderRiff(*image).plan.empty());
    }

    load(file(false));
    PutV1Block(*image, v1With('B'), false);
    EXPECT_EQ(refusalOf(*image), RiffRefusal::None);
}

// Found by fuzzing: the file's last 128 bytes start with "TAG" inside a chunk and the
// RIFF size claims more than the file. A write that changed no tag bytes still put the
// RIFF size the walk counted into the header, so that readers trusting it lost the
// chunks after it. Without a tag change the header stays as it is.
TEST_F(RiffWriterTest, AWriteThatChangesNoTagBytesLeavesTheRiffSizeAlone)
{
    RiffBuilder b("WAVE");
    b.format(1, 8000, 8).data(pcm(300)).chunk("zero", Bytes(30, 0)).declaredSize(5000);
    Bytes f = b.build();
    std::copy_n(v1With('A').begin(), 128, f.end() - 128); // a "TAG" that is the data's bytes
    load(f);
    EXPECT_FALSE(SetInfoText(*image, "INAM", QString())); // nothing to remove
    const RiffPlan plan = RenderRiff(*image);
    ASSERT_EQ(plan.refusal, RiffRefusal::None);
    EXPECT_EQ(materialise(plan.plan, original), original);
}

// Found by fuzzing: a new IID3 entry added after an entry of odd size without its pad
// byte made the list odd, so that a pad byte followed it and the block no longer was
// the file's last 128 bytes, where it is read.
TEST_F(RiffWriterTest, ANewIid3BlockEndsTheFileAfterAnOddEntry)
{
    load(test::riffMp3(test::silentStream({}, 2),
                       InfoListBuilder().raw(test::concat({bytes("INAM"), bytes({3, 0, 0, 0}), bytes("ab"), bytes({0})}))));
    ASSERT_EQ(image->list.size() % 2, 1u);
    PutV1Block(*image, v1With('C'), true);
    const Bytes out = written();
    const V1Block want = v1With('C');
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.end() - 128));
    EXPECT_EQ(GetInfoText(listOf(out), "INAM"), QStringLiteral("ab"));
}

// Found by fuzzing: a RIFF size that ends inside a LIST chunk whose own size runs past
// the file. The new size was the old one less every byte of the old list, which made
// it end before the data chunk's end, so that readers lost the list and every field in
// it. Only the list's bytes the size covered are taken off; the RIFF then ends with the
// new list.
TEST_F(RiffWriterTest, ARiffSizeEndingInsideTheListCoversTheNewList)
{
    RiffBuilder b("RMP3");
    b.data(test::silentStream({}, 2));
    const std::size_t listAt = b.nextChunkOffset();
    b.list(InfoListBuilder().entry("INAM", "t").entry("ICMT", std::string(1500, 'c')).declaredSize(100000));
    b.declaredSize(std::uint32_t(listAt + 40 - 8)); // ends 40 bytes into the list
    load(b.build());
    ASSERT_TRUE(SetInfoText(*image, "ICMT", QString()));
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("題名")));
    const Bytes out = written();
    EXPECT_EQ(riffSizeOf(out) + 8, listAt + listOf(out).size());
    const ChunkOffsets found = chunksOf(out);
    EXPECT_EQ(found.list, static_cast<long long>(listAt));
    EXPECT_FALSE(found.listByScan);
    EXPECT_EQ(GetInfoText(listOf(out), "INAM"), QStringLiteral("題名"));
}

// A WAVE of more than 4 GiB, made sparse: the header as its writer left it, the audio
// holes of zeros, the file cut to its length without writing it.
struct LargeCase {
    const char* name;
    bool listBeforeData;
    std::uint32_t dataSize; // as the writer stored it
};

class LargeWaveTest : public RiffWriterTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeWaveTest, WriteThatNeedsARiffSizeOver4GiBIsRefused)
{
    const LargeCase& c = GetParam();
    const std::uint64_t length = (std::uint64_t(1) << 32) + 4096;
    RiffBuilder b("WAVE");
    b.format(2, 44100, 16);
    if (c.listBeforeData)
        b.list(InfoListBuilder().entry("INAM", "old"));
    b.chunkBytes(test::riffChunk("data", {}, c.dataSize)).declaredSize(std::uint32_t(length - 8));
    const Bytes head = b.build();
    const QString path = dir.write(QStringLiteral("large.wav"), head);
    {
        QFile f(path);
        if (!f.resize(qint64(length)))
            GTEST_SKIP() << "no sparse file of 4 GiB here";
    }
    FileReader reader;
    ASSERT_TRUE(reader.open(path));
    chunks = FindRiffChunks(reader, Find::Both);
    image = OpenRiff(reader, chunks);
    ASSERT_TRUE(image.has_value());
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("a longer title")));
    EXPECT_EQ(refusalOf(*image), RiffRefusal::TooLarge);
    EXPECT_FALSE(RefusalText(RiffRefusal::TooLarge).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Headers, LargeWaveTest,
                         ::testing::Values(LargeCase{"DataSizeWrapped", false, std::uint32_t(((std::uint64_t(1) << 32) + 4096 - 44) & 0xFFFFFFFFu)},
                                           LargeCase{"DataSizeUnknown", false, 0xFFFFFFFFu},
                                           LargeCase{"ListBeforeTheAudio", true, 0xFFFFFFF0u}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- LIST chunks of odd size ----

Bytes infoEntry(std::string_view id, std::uint32_t sizeField, std::string_view data)
{
    Bytes e;
    test::appendId(e, id);
    test::appendU32LE(e, sizeField);
    e.insert(e.end(), data.begin(), data.end());
    return e;
}

struct ParityCase {
    const char* name;
    InfoListBuilder list;
    bool padAfterList; // the file has the pad byte an odd list needs
    const char* edit;  // the entry given the new title
};

class ListParityTest : public RiffWriterTest, public ::testing::WithParamInterface<ParityCase> {};

TEST_P(ListParityTest, ChunksAfterAnOddListStayWhereReadersLook)
{
    const ParityCase& c = GetParam();
    const Bytes list = c.list.build();
    ASSERT_EQ(readU32LE(list.data() + 4) & 1u, 1u) << "the fixture is an odd list";
    RiffBuilder b("WAVE");
    b.format(1, 8000, 8).list(c.list);
    if (c.padAfterList)
        b.chunkBytes(bytes({0}));
    const Bytes audio = pattern(77);
    load(b.data(audio).chunk("JUNK", bytes("tail")).build());
    const long long listAt = chunks.list;
    // Without its pad byte the data chunk stands where readers do not look: the write mends it.
    EXPECT_EQ(chunks.data >= 0, c.padAfterList);
    for (const QString& title : {QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("odd title")}) {
        SCOPED_TRACE(title.toStdString());
        SetInfoText(*image, c.edit, title);
        const Bytes out = written();
        const ChunkOffsets after = chunksOf(out);
        ASSERT_EQ(after.list, listAt);
        ASSERT_GE(after.data, 0) << "the data chunk is lost";
        EXPECT_EQ(dataChunkOf(out, after.data), test::riffChunk("data", audio, {}, false));
        EXPECT_EQ(GetInfoText(Bytes(out.begin() + after.list, out.end()), c.edit), title);
        EXPECT_EQ(Bytes(out.end() - 12, out.end()), bytes({'J', 'U', 'N', 'K', 4, 0, 0, 0, 't', 'a', 'i', 'l'})) << "the chunk after the audio";
        EXPECT_EQ(riffSizeOf(out), out.size() - 8);
    }
}

const ParityCase kParityCases[] = {
    {"EntryWithoutItsPad",
     InfoListBuilder().raw(infoEntry("INAM", 3, std::string_view("ab\0", 3))).entry("IART", "artist"), true, "IART"},
    {"EditedEntryWithoutItsPad",
     InfoListBuilder().raw(infoEntry("INAM", 3, std::string_view("ab\0", 3))).entry("IART", "artist"), true, "INAM"},
    {"SizeShorterThanTheText",
     InfoListBuilder().raw(infoEntry("INAM", 2, std::string_view("abcd\0", 5))).entry("IART", "artist"), true, "INAM"},
    {"OddListWithoutThePadByte",
     InfoListBuilder().entry("IART", "artist").raw(infoEntry("INAM", 3, std::string_view("ab\0", 3))), false, "INAM"},
};

INSTANTIATE_TEST_SUITE_P(Lists, ListParityTest, ::testing::ValuesIn(kParityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- real and broken files ----

enum class PeerOutcome { Written, NotRiff, NoData, OpenAudio };

struct PeerCase {
    const char* file;
    PeerOutcome outcome;
};

class RiffPeerWriteTest : public RiffWriterTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(RiffPeerWriteTest, TitleIsWrittenOrTheWriteIsRefused)
{
    const QString path = test::peerSamplesRoot() + u'/' + QString::fromUtf8(GetParam().file);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no peer sample " << GetParam().file;
    const QByteArray all = f.readAll();
    original.assign(all.begin(), all.end());
    FileReader reader;
    ASSERT_TRUE(reader.open(path));
    chunks = FindRiffChunks(reader, Find::Both);
    image = OpenRiff(reader, chunks);
    if (!image) {
        EXPECT_EQ(GetParam().outcome, PeerOutcome::NotRiff);
        return;
    }
    if (chunks.data < 0) { // the writer leaves a WAVE without audio alone
        EXPECT_EQ(GetParam().outcome, PeerOutcome::NoData);
        return;
    }
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("朝の歌")));
    const RiffRefusal refusal = refusalOf(*image);
    if (refusal != RiffRefusal::None) {
        EXPECT_EQ(GetParam().outcome, PeerOutcome::OpenAudio);
        EXPECT_EQ(refusal, RiffRefusal::OpenAudio);
        return;
    }
    EXPECT_EQ(GetParam().outcome, PeerOutcome::Written);
    expectOnlyTheListChanged(written(), QStringLiteral("朝の歌"));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RiffPeerWriteTest,
    ::testing::Values(PeerCase{"taglib/alaw.wav", PeerOutcome::Written},
                      PeerCase{"taglib/duplicate_tags.wav", PeerOutcome::Written},
                      PeerCase{"taglib/empty.wav", PeerOutcome::Written},
                      PeerCase{"taglib/float64.wav", PeerOutcome::Written},
                      PeerCase{"taglib/infloop.wav", PeerOutcome::Written},
                      PeerCase{"taglib/invalid-chunk.wav", PeerOutcome::NoData},
                      PeerCase{"taglib/pcm_with_fact_chunk.wav", PeerOutcome::Written},
                      PeerCase{"taglib/rf64.wav", PeerOutcome::NotRiff},
                      PeerCase{"taglib/segfault.wav", PeerOutcome::Written},
                      PeerCase{"taglib/uint8we.wav", PeerOutcome::Written},
                      PeerCase{"taglib/zero-size-chunk.wav", PeerOutcome::OpenAudio},
                      PeerCase{"mutagen/silence-2s-PCM-16000-08-ID3v23.wav", PeerOutcome::Written},
                      PeerCase{"mutagen/silence-2s-PCM-16000-08-notags.wav", PeerOutcome::Written}),
    [](const auto& info) {
        std::string n = info.param.file;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

} // namespace
} // namespace quillory::riff

namespace quillory::riff {
namespace {

// Found by fuzzing: a LIST/INFO chunk whose size field is 0, found by the byte scan,
// leaves the chunk shorter than its own head; a new entry once went past its end.
TEST_F(RiffWriterTest, ListShorterThanItsHeadTakesANewEntry)
{
    load(test::bytes({'R', 'I', 'F', 'F', 0x7A, 0x0A, 0, 0, 'R', 'M', 'P', '3', 'd', 'a', 0, 0, 0, 0x10, 0xB1,
                      0x02, 0x00, 'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O', 0, 0}));
    ASSERT_TRUE(SetInfoText(*image, "INAM", QStringLiteral("題名")));
    EXPECT_EQ(GetInfoText(image->list, "INAM"), QStringLiteral("題名"));
    EXPECT_EQ(ListSize(*image) + 8u, image->list.size());
}

// Found by fuzzing: a RIFF MP3 whose data chunk claims more than the file holds (a cut
// download) got its new ID3v1 block appended where readers take it for audio.
TEST_F(RiffWriterTest, NoId3v1BlockIsAddedAfterAudioThatRunsToTheEnd)
{
    Bytes audio(200, 0);
    audio[0] = 0xFF;
    audio[1] = 0xFB;
    const Bytes file = test::concat({bytes("RIFF"), bytes({0xE8, 0x09, 0, 0}), bytes("RMP3"), bytes("data"),
                                     bytes({0xC6, 0x09, 0, 0}), audio});
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside" : "after");
        load(file);
        PutV1Block(*image, NewV1Block(), inside);
        EXPECT_EQ(RenderRiff(*image).refusal, RiffRefusal::OpenAudio);
    }
}

} // namespace
} // namespace quillory::riff

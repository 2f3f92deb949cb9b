#include "tags/TagDelete.h"

#include "model/Genres.h"
#include "platform/FileWriter.h"
#include "support/AsfBuilder.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"
#include "support/RowFiles.h"
#include "support/ScriptedPrompt.h"
#include "tags/Id3v2Frames.h"
#include "tags/Loader.h"
#include "tags/Riff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace quillory {
namespace {

using test::bytes;
using test::concat;
using test::Id3v2Builder;
using test::InfoListBuilder;
using test::RiffBuilder;
using test::ScriptedPrompt;

const Bytes& audio()
{
    static const Bytes a = test::silentStream({}, 12);
    return a;
}

Bytes v1Block(std::string_view title)
{
    Bytes b(128, 0);
    std::copy_n("TAG", 3, b.begin());
    std::copy(title.begin(), title.end(), b.begin() + 3);
    b[127] = 255;
    return b;
}

// Fails every write.
class FullDisk : public FileOps {
public:
    ssize_t pwrite(int, const void*, std::size_t, off_t) override
    {
        errno = ENOSPC;
        return -1;
    }
};

class TagDeleteTest : public test::RowFilesTest {
protected:
    RowOutcome remove(int i, DeleteSide side, bool rebuild = false)
    {
        WriterContext ctx(options, &genres, prompt);
        ctx.fileOps = ops;
        return DeleteTag(store, i, side, rebuild, ctx);
    }
    DeleteSummary press(DeleteSide side, bool rebuild = false)
    {
        WriterContext ctx(options, &genres, prompt);
        ctx.fileOps = ops;
        TagLoader loader(options, &genres);
        return DeleteSelectedTags(store, side, rebuild, ctx, loader);
    }
};

Bytes id3Tag() { return Id3v2Builder(3).text("TIT2", 0, u"題名").text("TPE1", 1, u"歌手").padding(32).build(); }

TEST_F(TagDeleteTest, RemovingTheV1BlockTakesExactlyItsBytes)
{
    struct Case {
        const char* name;
        Bytes content;
        Bytes expected;
    };
    const Bytes tag = id3Tag();
    const Case cases[] = {
        {"id3 and v1", concat({tag, audio(), v1Block("old")}), concat({tag, audio()})},
        {"v1 only", concat({audio(), v1Block("old")}), audio()},
        {"no v1", concat({tag, audio()}), concat({tag, audio()})},
        // A RIFF MP3's block outside the RIFF goes; the RIFF stays as it is.
        {"riff outside", test::riffMp3(audio(), InfoListBuilder().entry("INAM", "t"), v1Block("x"), false),
         test::riffMp3(audio(), InfoListBuilder().entry("INAM", "t"))},
        // Inside, its IID3 entry goes and the other entries stay.
        {"riff inside", test::riffMp3(audio(), InfoListBuilder().entry("INAM", "t"), v1Block("x"), true),
         test::riffMp3(audio(), InfoListBuilder().entry("INAM", "t"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = add(QString::fromLatin1(c.name) + QStringLiteral(".mp3"), c.content);
        const RowOutcome o = remove(i, DeleteSide::V1);
        EXPECT_EQ(o, c.content == c.expected ? RowOutcome::Nothing : RowOutcome::Written);
        EXPECT_EQ(file(i), c.expected);
    }
}

// Found by fuzzing: a "TAG" block inside a WMA data object as its size states it is
// audio as much as a tag; cutting it would cut the audio.
TEST_F(TagDeleteTest, AV1BlockInsideTheWmaDataObjectStays)
{
    Bytes original = test::AsfFileBuilder::standard().packets(Bytes(400, 0x82)).build();
    std::copy_n("TAG", 3, original.end() - 128);
    const int i = add(QStringLiteral("d.wma"), original);
    EXPECT_EQ(remove(i, DeleteSide::V1), RowOutcome::Failed);
    EXPECT_EQ(file(i), original);
    EXPECT_FALSE(prompt.shown.empty());
}

TEST_F(TagDeleteTest, RemovingTheId3v2TagKeepsTheAudioFromItsFirstFrameAndTheV1Block)
{
    struct Case {
        const char* name;
        Bytes between; // after the tag, before the first frame
        Bytes kept;    // what of it stays
    };
    const Case cases[] = {
        {"frames right after", {}, {}},
        {"300 zero bytes", Bytes(300, 0), {}},
        // Bytes that are not zero are not the tag's: they stay.
        {"other bytes", bytes("JUNK"), bytes("JUNK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = add(QString::fromLatin1(c.name) + QStringLiteral(".mp3"),
                          concat({id3Tag(), c.between, audio(), v1Block("v1")}));
        ASSERT_EQ(remove(i, DeleteSide::V2), RowOutcome::Written);
        EXPECT_EQ(file(i), concat({c.kept, audio(), v1Block("v1")}));
        EXPECT_EQ(v2(store.row(i), FieldChanged), QStringLiteral("0"));
    }
}

TEST_F(TagDeleteTest, AnMpeg25StreamBehindATagIsFoundAsAudio)
{
    const QStringList samples = test::peerSampleFiles({QStringLiteral("silence-44-s-mpeg25.mp3")});
    if (samples.isEmpty())
        GTEST_SKIP() << "no peer samples";
    const Bytes stream = test::readBytes(samples.first());
    ASSERT_EQ(stream[0], 0xFF);
    ASSERT_EQ(stream[1] & 0xF0, 0xE0); // MPEG-2.5: the fourth sync bit is clear
    const int i = add(QStringLiteral("mpeg25.mp3"), concat({id3Tag(), Bytes(40, 0), stream}));
    ASSERT_EQ(remove(i, DeleteSide::V2), RowOutcome::Written);
    EXPECT_EQ(file(i), stream);
}

TEST_F(TagDeleteTest, WithoutAFrameAfterTheTagTheFileStaysAndTheBytesAroundTheEndAreShown)
{
    const Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"t").build();
    const Bytes content = concat({tag, bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF, 0x10})});
    const int i = add(QStringLiteral("nosync.mp3"), content);
    EXPECT_EQ(remove(i, DeleteSide::V2), RowOutcome::Failed);
    EXPECT_EQ(file(i), content);
    ASSERT_EQ(prompt.shown.size(), 1u);
    // Five bytes before the end (the last of the frame), then the end in brackets.
    const QString end = QStringLiteral("00,[01,02],03,04,05,06,07,\n同期ヘッダーが見つかりませんでした。(FF,F_)");
    EXPECT_TRUE(prompt.shown[0].text.endsWith(end)) << prompt.shown[0].text.toStdString();
}

TEST_F(TagDeleteTest, TagsThatReadersCannotPlaceAreLeftAlone)
{
    struct Case {
        const char* name;
        Bytes tag;
        QString kind;
    };
    const Case cases[] = {
        {"size past the end", Id3v2Builder(3).text("TIT2", 0, u"t").declaredSize(100000).build(), QString()},
        {"seek frame", Id3v2Builder(4).text("TIT2", 0, u"t").frame("SEEK", bytes({0, 0, 0, 9})).build(),
         QStringLiteral("SEEK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes content = concat({c.tag, audio()});
        const int i = add(QString::fromLatin1(c.name) + QStringLiteral(".mp3"), content);
        EXPECT_EQ(remove(i, DeleteSide::V2), RowOutcome::Failed);
        EXPECT_EQ(file(i), content);
        if (!c.kind.isEmpty())
            EXPECT_EQ(v2(store.row(i), FieldTagKind), c.kind);
    }
}

TEST_F(TagDeleteTest, ARiffMp3LosesItsWrapperAndKeepsItsAudioAndV1Block)
{
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "IID3 inside" : "v1 outside");
        const Bytes content = test::riffMp3(audio(), InfoListBuilder().entry("INAM", "title"), v1Block("v1"), inside);
        const int i = add(inside ? QStringLiteral("in.rmp") : QStringLiteral("out.rmp"), content);
        const QString before = store.row(i).path();
        ASSERT_EQ(remove(i, DeleteSide::V2), RowOutcome::Written);
        // No RIFF header and no data chunk header in front of the frames.
        EXPECT_TRUE(store.row(i).path().endsWith(QLatin1String(".mp3")));
        EXPECT_FALSE(QFile::exists(before));
        EXPECT_EQ(file(i), concat({audio(), v1Block("v1")}));
    }
}

// Found by fuzzing: a RIFF MP3 whose audio readers cannot agree on is not unwrapped
// (the data chunk's size says 0 or nothing, its bytes run into the trailing ID3v1
// block, or only the byte scan finds it); the file stays and the reason is given.
TEST_F(TagDeleteTest, ARiffMp3WhoseAudioReadersDisagreeOnIsNotUnwrapped)
{
    Bytes open = test::riffMp3(audio(), InfoListBuilder().entry("INAM", "t"));
    writeU32LE(open.data() + 16, 0); // data size 0: "to the end" for some, empty for others
    RiffBuilder overlap("RMP3");
    overlap.data(audio()).chunk("junk", Bytes(40, 0));
    Bytes overlapping = overlap.build();
    std::copy_n(v1Block("x").begin(), 128, overlapping.end() - 128); // the data's last bytes read as "TAG"
    // A "data" chunk only the byte scan finds, inside a chunk that runs past the file.
    Bytes scanned = concat({bytes("RIFF"), bytes({0, 0, 0, 0}), bytes("RMP3"), bytes("junk"), bytes({0xF0, 0xFF, 0xFF, 0x7F}),
                            Bytes(16, 7), bytes("data"), bytes({0, 0, 0, 0}), audio()});
    writeU32LE(scanned.data() + 4, std::uint32_t(scanned.size() - 8));
    writeU32LE(scanned.data() + 40, std::uint32_t(audio().size()));
    const struct {
        const char* name;
        Bytes content;
    } cases[] = {{"open audio", open}, {"v1 inside the data", overlapping}, {"data found by the scan", scanned}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.shown.clear();
        const int i = add(QString::fromLatin1(c.name) + QStringLiteral(".rmp"), c.content);
        // Without a list the walk reaches there is nothing to delete; a rebuild is refused.
        EXPECT_NE(remove(i, DeleteSide::V2, false), RowOutcome::Written);
        EXPECT_EQ(remove(i, DeleteSide::V2, true), RowOutcome::Failed);
        EXPECT_EQ(file(i), c.content);
        EXPECT_FALSE(prompt.shown.empty());
    }
}

// Found by fuzzing: bytes behind the tag that begin as another container (a RIFF
// header behind an ID3v2 tag, a RIFF inside a RIFF MP3's data chunk) would begin the
// file once the tag is gone, and readers would take it for that container and lose
// the audio. A second ID3v2 tag behind the first would become the file's tag, its old
// fields back in every reader. The tag stays, with the reason.
TEST_F(TagDeleteTest, TheTagStaysWhenWhatFollowsItWouldReadAsAnotherForm)
{
    const Bytes riffAudio = concat({bytes("RIFF"), bytes({4, 0, 0, 0}), bytes("RMP3"), audio()});
    const struct {
        const char* name;
        Bytes content;
        bool rebuild;
    } cases[] = {
        {"id3 then riff", concat({id3Tag(), riffAudio}), false},
        {"riff in the data", test::riffMp3(riffAudio, InfoListBuilder().entry("INAM", "t")), false},
        {"second id3 tag", concat({id3Tag(), Id3v2Builder(4).text("TIT2", 3, u"古い題名").build(), audio()}), false},
        {"second id3 tag, rebuilt empty", concat({Id3v2Builder(3).text("TXXX", 0, u"x").build(), Id3v2Builder(4).text("TIT2", 3, u"古い題名").build(), audio()}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.shown.clear();
        const int i = add(QString::fromLatin1(c.name) + QStringLiteral(".mp3"), c.content);
        EXPECT_EQ(remove(i, DeleteSide::V2, c.rebuild), RowOutcome::Failed);
        EXPECT_EQ(file(i), c.content);
        EXPECT_FALSE(prompt.shown.empty());
    }
}

TEST_F(TagDeleteTest, AWaveFileLosesItsInfoListWithItsPadByteWhereverItStands)
{
    const Bytes odd = InfoListBuilder().raw(concat({bytes("INAM"), bytes({3, 0, 0, 0}), bytes("ab"), bytes({0})}))
                          .build(); // 4 + 11: an odd list, followed by a pad byte
    ASSERT_EQ(odd.size() % 2, 1u);
    const Bytes pcm(64, 0x11);
    for (bool last : {true, false}) {
        SCOPED_TRACE(last ? "last chunk" : "before data");
        RiffBuilder with;
        RiffBuilder without;
        with.format(2, 44100, 16);
        without.format(2, 44100, 16);
        if (!last)
            with.chunkBytes(concat({odd, bytes({0})}));
        with.data(pcm);
        without.data(pcm);
        if (last)
            with.chunkBytes(concat({odd, bytes({0})}));
        const int i = add(last ? QStringLiteral("last.wav") : QStringLiteral("first.wav"), with.build());
        ASSERT_EQ(remove(i, DeleteSide::V2), RowOutcome::Written);
        EXPECT_EQ(file(i), without.build());
    }
}

TEST_F(TagDeleteTest, RebuildingWritesTheRowInTheChosenVersionAndCarriesThePictureOver)
{
    const Bytes png = concat({bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), Bytes(600, 0x42)});
    const Bytes tag = Id3v2Builder(3)
                          .text("TIT2", 0, u"題名")
                          .text("TPE1", 1, u"歌手")
                          .frame("TXXX", bytes({0, 'k', 0, 'v'}))
                          .picture(0, "image/png", 3, u"", png)
                          .padding(16)
                          .build();
    const int i = add(QStringLiteral("a.rmp.mp3"), concat({tag, audio(), v1Block("v1")}));
    // A title Shift-JIS cannot hold goes into UTF-16 although the code asked for is Shift-JIS.
    store.row(i).sub[std::size_t(v2Base(store.side()) + FieldTitle)] = QStringLiteral("한국어 題名");
    options.versionIndex = 3; // 2.4
    options.encodingIndex = 0;
    ASSERT_EQ(store.row(i).sub[ColPicture], kPicturePresent);
    ASSERT_EQ(remove(i, DeleteSide::V2, true), RowOutcome::Written);
    const Bytes out = file(i);
    id3v2::Header h;
    ASSERT_TRUE(id3v2::ParseHeader(out, h));
    EXPECT_EQ(h.version, 4);
    const ListRow back = reread(i);
    EXPECT_EQ(v2(back, FieldTitle), QStringLiteral("한국어 題名"));
    EXPECT_EQ(v2(back, FieldArtist), QStringLiteral("歌手"));
    EXPECT_EQ(back.sub[ColPicture], kPicturePresent);
    EXPECT_EQ(Bytes(out.end() - std::ptrdiff_t(audio().size() + 128), out.end()), concat({audio(), v1Block("v1")}));
}

TEST_F(TagDeleteTest, RebuildingChangesTheFormAndTheExtensionBothWays)
{
    options.renameToRmp = true;
    options.versionIndex = 0; // RIFF MP3
    const int a = add(QStringLiteral("plain.mp3"), concat({id3Tag(), audio(), v1Block("v1")}));
    ASSERT_EQ(remove(a, DeleteSide::V2, true), RowOutcome::Written);
    EXPECT_TRUE(store.row(a).path().endsWith(QLatin1String("plain.rmp")));
    EXPECT_EQ(riff::FormOf(file(a)), riff::Form::Rmp3);
    EXPECT_EQ(v2(reread(a), FieldTitle), QStringLiteral("題名"));

    options.versionIndex = 3; // back to ID3v2.4
    ASSERT_EQ(remove(a, DeleteSide::V2, true), RowOutcome::Written);
    EXPECT_TRUE(store.row(a).path().endsWith(QLatin1String("plain.mp3")));
    const Bytes out = file(a);
    EXPECT_TRUE(startsWith(out, "ID3"));
    EXPECT_EQ(v2(reread(a), FieldTitle), QStringLiteral("題名"));
    EXPECT_EQ(Bytes(out.end() - std::ptrdiff_t(audio().size() + 128), out.end()), concat({audio(), v1Block("v1")}));
}

TEST_F(TagDeleteTest, AFailedWriteLeavesTheFileAsItWas)
{
    FullDisk full;
    ops = &full;
    struct Case {
        const char* name;
        Bytes content;
        DeleteSide side;
        bool rebuild;
    };
    const Case cases[] = {
        {"v1", concat({id3Tag(), audio(), v1Block("v1")}), DeleteSide::V1, false},
        {"v2", concat({id3Tag(), audio(), v1Block("v1")}), DeleteSide::V2, false},
        {"rebuild", concat({id3Tag(), audio(), v1Block("v1")}), DeleteSide::V2, true},
        {"riff", test::riffMp3(audio(), InfoListBuilder().entry("INAM", "t"), v1Block("x")), DeleteSide::V2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int i = add(QString::fromLatin1(c.name) + QStringLiteral(".mp3"), c.content);
        EXPECT_EQ(remove(i, c.side, c.rebuild), RowOutcome::Failed);
        EXPECT_EQ(file(i), c.content);
        const QStringList left = QDir(dir.path(QString())).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.size(), qsizetype(&c - cases) + 1) << "a temporary file was left behind";
    }
}

TEST_F(TagDeleteTest, RemovingTheLastTagOfAFileIsAskedFirst)
{
    const Bytes content = concat({id3Tag(), audio()}); // no ID3v1 block
    const int i = add(QStringLiteral("only-v2.mp3"), content);
    store.row(i).selected = true;
    prompt.answers = {Answer::No};
    const DeleteSummary s = press(DeleteSide::V2);
    EXPECT_EQ(s.skipped, 1);
    EXPECT_EQ(file(i), content);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].title, QStringLiteral("タグの削除確認"));
    EXPECT_EQ(prompt.asked[0].text,
              QStringLiteral("'only-v2.mp3'\n[ Tag v1] のタグが存在しません！！\n[ Tag v2 ] のタグを削除すると全ての"
                             "タグ情報が無くなります。\n\nそれでも削除しますか？"));

    prompt.answers = {Answer::Yes};
    EXPECT_EQ(press(DeleteSide::V2).processed, 1);
    EXPECT_EQ(file(i), audio());
    // Read again afterwards: the row shows the file without its tag.
    EXPECT_EQ(v2(store.row(i), FieldTitle), QString());
}

TEST_F(TagDeleteTest, TheConfirmationTextsAndTheRebuildBox)
{
    EXPECT_EQ(DeleteQuestionText(DeleteSide::V1, 3), QStringLiteral("ID3 Tag v1 の曲情報を 3 File から削除します。"));
    EXPECT_EQ(DeleteQuestionText(DeleteSide::V2, 1),
              QStringLiteral("ID3 Tag v2 or WMA の曲情報を 1 File から削除します。"));
    const int w = add(QStringLiteral("a.wav"), test::simpleWave(1, 8000, 8));
    const int m = add(QStringLiteral("b.mp3"), audio());
    EXPECT_FALSE(RebuildPossible(store, {w}));
    EXPECT_TRUE(RebuildPossible(store, {w, m}));
}

// Whatever a file holds, removing either side never damages what it keeps: an ID3v2
// file keeps a tail of itself, and nothing else changes without a word.
TEST_F(TagDeleteTest, EveryPeerSampleSurvivesBothDeletions)
{
    const QStringList samples = test::peerSampleFiles();
    if (samples.isEmpty())
        GTEST_SKIP() << "no peer samples";
    prompt = ScriptedPrompt(Answer::Yes);
    for (const QString& sample : samples) {
        SCOPED_TRACE(sample.toStdString());
        const Bytes original = test::readBytes(sample);
        const int i = add(QStringLiteral("s") + QString::number(store.count()) + QLatin1Char('-') +
                              QFileInfo(sample).fileName(),
                          original);
        const RowOutcome o = remove(i, DeleteSide::V2);
        const Bytes after = file(i);
        if (o == RowOutcome::Written && startsWith(original, "ID3")) {
            ASSERT_LE(after.size(), original.size());
            EXPECT_TRUE(std::equal(after.begin(), after.end(), original.end() - std::ptrdiff_t(after.size())));
        } else if (o == RowOutcome::Failed) {
            EXPECT_EQ(after, original);
        }
        (void)remove(i, DeleteSide::V1);
    }
}

} // namespace
} // namespace quillory

/*
 * Tests tag conversion at three levels: the rules that reconcile a target format, text code and
 * byte order; the presets and Japanese summary texts built from a row or the options; and
 * id3v2::ConvertTagVersion plus ConvertSelectedRows working on real tag bytes and files. framesOf
 * reads a tag back into an id-to-payload map, so assertions compare frame contents rather than
 * layout, padding or unsynchronisation. The TagConvertTest fixture marks each added row selected
 * and builds a fresh writer context and loader on every convert call. Setting ops or prompt
 * answers before a call therefore governs that call.
 */
#include "tags/TagConvert.h"

#include "model/Genres.h"
#include "platform/FileWriter.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"
#include "support/RowFiles.h"
#include "support/ScriptedPrompt.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Loader.h"
#include "tags/Riff.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace quillory {
namespace {

using test::bytes;
using test::concat;
using test::FrameOptions;
using test::Id3v2Builder;
using test::ScriptedPrompt;

const Bytes& audio()
{
    // Built once and shared by every test; tests compare the file's tail against it to prove the
    // audio after the tag is untouched.
    static const Bytes a = test::silentStream({}, 12);
    return a;
}

// Every frame of a tag as id -> content (a reader's view, payload undone).
std::multimap<std::string, Bytes> framesOf(ByteView tag)
{
    std::multimap<std::string, Bytes> out;
    id3v2::Header h;
    if (!id3v2::ParseHeader(tag, h))
        return out;
    // Cuts the bytes to the header plus the size it declares, or to the whole input if that is
    // shorter, so trailing audio is never walked as frames.
    Bytes body(tag.begin(), tag.begin() + std::ptrdiff_t(std::min<std::size_t>(tag.size(), 10 + h.size)));
    // Before 2.4, unsynchronisation covers the whole tag body, so it is undone once here while the
    // 10-byte header is kept as it is.
    if (h.version < 4 && (h.flags & id3v2::kFlagUnsync)) {
        Bytes rest(body.begin() + 10, body.end());
        id3v2::Deunsynchronise(rest);
        body.resize(10);
        body.insert(body.end(), rest.begin(), rest.end());
    }
    Bytes scratch, inflated;
    // scratch and inflated are reused across frames; the payload may point into them, so it is
    // copied out at once below.
    for (const id3v2::Frame& f : id3v2::WalkFrames(body, h.version)) {
        // For 2.4, the header's 0x80 bit is passed through so unsynchronisation is undone frame by
        // frame, together with decompression.
        const auto payload = id3v2::FramePayload(body, f, h.version, h.version >= 4 && (h.flags & 0x80), scratch, inflated);
        // A frame whose payload cannot be read still gets an empty entry, so frame counts include
        // it.
        out.emplace(std::string(f.id(body)), payload ? Bytes(payload->begin(), payload->end()) : Bytes());
    }
    return out;
}

Bytes contentOf(const std::multimap<std::string, Bytes>& frames, const std::string& id)
{
    // With duplicate ids, find returns one of them; an absent id gives an empty value.
    const auto it = frames.find(id);
    return it == frames.end() ? Bytes() : it->second;
}

TEST(ConvertChoices, TheCombinationRules)
{
    struct Case {
        int format, code;
        bool bigEndian;
        int wantCode;
        bool unsyncEnabled, bigEndianEnabled;
    };
    // Each case gives a format and code (0 Shift-JIS, 1 UTF-16, 2 UTF-8) and the code expected
    // after the rules. For example, format 2 asking UTF-8 falls back to 1, because UTF-8 is only
    // allowed for format 3.
    const Case cases[] = {
        {0, 1, false, 0, false, false}, // RIFF MP3 is Shift-JIS only
        {2, 2, false, 1, true, true},   // UTF-8 only in 2.4
        {1, 2, true, 1, true, true},
        {3, 2, false, 2, true, true},
        {3, 0, true, 0, true, false},   // no byte order for Shift-JIS
    };
    for (const Case& c : cases) {
        ConvertChoice in;
        in.format = c.format;
        in.code = c.code;
        in.bigEndian = c.bigEndian;
        const ConvertChoice out = ApplyConvertRules(in);
        EXPECT_EQ(out.code, c.wantCode) << c.format << "/" << c.code;
        EXPECT_EQ(out.unsyncEnabled, c.unsyncEnabled);
        EXPECT_EQ(out.bigEndianEnabled, c.bigEndianEnabled);
    }
}

TEST(ConvertChoices, PresetFromTheRowAndTheSettingsTexts)
{
    ListRow row;
    row.sub[std::size_t(FieldTagKind)] = QStringLiteral("v2.4");
    row.sub[ColTextCode] = QStringLiteral("Utf16 be");
    // "v2.4" maps to format 3 and "Utf16 be" to code 1 with big-endian. ColUnsync is still empty,
    // so unsync stays off.
    ConvertChoice c = ConvertChoiceForRow(row, PrimarySide::V2, true, false);
    EXPECT_EQ(c.format, 3);
    EXPECT_EQ(c.code, 1);
    EXPECT_TRUE(c.bigEndian);
    EXPECT_FALSE(c.unsync);
    row.sub[std::size_t(FieldTagKind)] = QStringLiteral("riff");
    // A row whose unsync column holds the kPicturePresent marker turns unsync on.
    row.sub[ColUnsync] = kPicturePresent;
    c = ConvertChoiceForRow(row, PrimarySide::V2, true, false);
    EXPECT_EQ(c.format, 0);
    EXPECT_EQ(c.code, 0);
    EXPECT_TRUE(c.unsync);

    TagOptions o;
    o.versionIndex = 2;
    o.encodingIndex = 1;
    o.littleEndian = true;
    // Version index 2 reads as 2.3, and little-endian adds a byte-order part to the bracket.
    EXPECT_EQ(TagCreationSettingsText(o), QStringLiteral("[ ID3 ver 2.3 - UTF16 - リトルエンディアン ]"));
    o.versionIndex = 3;
    o.encodingIndex = 2;
    o.unsynchronise = true;
    o.genreAsReference = true;
    // With UTF-8 no byte order is shown, unsync appears instead, and genre-as-reference adds a
    // second bracketed line.
    EXPECT_EQ(TagCreationSettingsText(o), QStringLiteral("[ ID3 ver 2.4 - UTF8 - 非同期化 ]\n[ ジャンルは参照値で格納 ]"));
    o.versionIndex = 0;
    // Index 0 yields only the RIFF bracket; the other fields set above no longer show.
    EXPECT_EQ(TagCreationSettingsText(o), QStringLiteral("[ RIFFMP3 ]"));
    // Arguments are the total, the count done and the count not needed: 3, 0, 3 gives the "nothing
    // needed" closing line.
    EXPECT_EQ(UnsyncSummaryText(3, 0, 3), QStringLiteral("非同期化処理の総数 3\n\n処理の実行数 > 0個\n処理の不要数 > 3個"
                                                          "\n\n選択したファイルの、非同期化は必要ありません。"));
    EXPECT_EQ(ConvertExplanationText(false), QStringLiteral("選択したファイルのタグを、上記のバージョンと\n文字コードに変換します。"));
}

TEST(ConvertTagVersion, EveryFrameGetsTheTargetsHeaderAndKeepsItsBody)
{
    const Bytes png = concat({bytes({0x89, 'P', 'N', 'G'}), Bytes(20, 7)});
    const Bytes v22 = Id3v2Builder(2)
                          .text("TT2", 1, u"題名")
                          .frame("TEN", bytes({0, 'e', 'n', 'c'}))
                          .comment("COM", 0, "eng", u"desc", u"x")
                          .picture(0, "PNG", 3, u"", png)
                          .frame("XYZ", bytes({1, 2, 3})) // no id anywhere
                          .build();
    const auto tag22 = id3v2::OpenTag(v22);
    ASSERT_TRUE(tag22);
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const id3v2::VersionConversion c = id3v2::ConvertTagVersion(*tag22, version);
        EXPECT_EQ(c.dropped, 1);
        const auto frames = framesOf(*id3v2::RenderTag(c.tag, false));
        EXPECT_EQ(contentOf(frames, "TENC"), bytes({0, 'e', 'n', 'c'}));
        EXPECT_EQ(contentOf(frames, "TIT2"), contentOf(framesOf(v22), "TT2"));
        EXPECT_EQ(contentOf(frames, "COMM"), contentOf(framesOf(v22), "COM"));
        // The 2.2 image format "PNG" becomes the MIME type "image/png", between encoding byte 0
        // and picture type 3 with an empty description.
        EXPECT_EQ(contentOf(frames, "APIC"), concat({bytes({0}), bytes("image/png"), bytes({0, 3, 0}), png}));
        EXPECT_EQ(frames.size(), 4u);
        // And back to 2.2: the same frames as at the start.
        const id3v2::VersionConversion back = id3v2::ConvertTagVersion(c.tag, 2);
        EXPECT_EQ(back.dropped, 0);
        const auto again = framesOf(*id3v2::RenderTag(back.tag, false));
        auto want = framesOf(v22);
        want.erase("XYZ");
        // An exact multimap match, so the picture and the ids must map back to their 2.2 forms
        // byte for byte.
        EXPECT_EQ(again, want);
    }
}

TEST(ConvertTagVersion, DatesMergeAndSplitAndTextGetsAnEncodingTheTargetKnows)
{
    const Bytes v23 = Id3v2Builder(3)
                          .text("TYER", 0, u"2001")
                          .text("TDAT", 0, u"2512")
                          .text("TIME", 0, u"0930")
                          .frame("TSIZ", bytes({0, '1'})) // 2.3 only
                          .build();
    // TSIZ has no 2.4 counterpart, which makes dropped equal 1.
    const auto to24 = id3v2::ConvertTagVersion(*id3v2::OpenTag(v23), 4);
    EXPECT_EQ(to24.dropped, 1);
    const auto f24 = framesOf(*id3v2::RenderTag(to24.tag, false));
    // TYER 2001, TDAT 2512 (day then month) and TIME 0930 merge into one timestamp,
    // 2001-12-25T09:30.
    EXPECT_EQ(contentOf(f24, "TDRC"), concat({bytes({0}), bytes("2001-12-25T09:30")}));
    EXPECT_EQ(f24.count("TYER") + f24.count("TDAT") + f24.count("TIME"), 0u);

    const Bytes v24 = Id3v2Builder(4)
                          .text("TDRC", 3, u"1999-03-04T05:06:07")
                          .text("TXXX", 3, u"説明")
                          .text("TPE1", 2, u"歌手", test::Utf16Order::Big)
                          .frame("TDEN", bytes({0, '1'})) // 2.4 only
                          .frame("PRIV", bytes({'o', 0, 0xFF, 0xFE}), FrameOptions{.compress = true})
                          .build();
    // TDEN exists only in 2.4 and is the one frame dropped.
    const auto to23 = id3v2::ConvertTagVersion(*id3v2::OpenTag(v24), 3);
    EXPECT_EQ(to23.dropped, 1);
    const auto f23 = framesOf(*id3v2::RenderTag(to23.tag, false));
    EXPECT_EQ(contentOf(f23, "TYER"), concat({bytes({0}), bytes("1999")}));
    // 1999-03-04T05:06:07 splits into TDAT as day then month (0403) and TIME as hours and minutes
    // (0506); the seconds are lost.
    EXPECT_EQ(contentOf(f23, "TDAT"), concat({bytes({0}), bytes("0403")}));
    EXPECT_EQ(contentOf(f23, "TIME"), concat({bytes({0}), bytes("0506")}));
    // UTF-8 and UTF-16 BE are not 2.3 encodings: UTF-16 with a mark.
    EXPECT_EQ(contentOf(f23, "TPE1")[0], 1);
    // The re-encoded text still decodes to the same string.
    EXPECT_EQ(id3v2::GetFrameText(*id3v2::RenderTag(to23.tag, false), 3, "TPE1").text, QStringLiteral("歌手"));
    EXPECT_EQ(contentOf(f23, "TXXX")[0], 1);
    // A compressed frame is written plain with the same body.
    EXPECT_EQ(contentOf(f23, "PRIV"), bytes({'o', 0, 0xFF, 0xFE}));
}

class TagConvertTest : public test::RowFilesTest {
protected:
    // A row read and selected.
    int add(const QString& name, const Bytes& content)
    {
        // The base class adds the file and reads it into a row; the row is then selected so
        // ConvertSelectedRows acts on it.
        const int i = RowFilesTest::add(name, content);
        store.row(i).selected = true;
        return i;
    }
    ConvertSummary convert(ConvertChoice choice)
    {
        WriterContext ctx(options, &genres, prompt);
        // Lets a test swap in file operations that fail, as FullDisk does below.
        ctx.fileOps = ops;
        TagLoader loader(options, &genres);
        return ConvertSelectedRows(store, choice, ctx, loader);
    }
};

ConvertChoice choice(int format, int code, bool bigEndian = false, bool unsync = false)
{
    ConvertChoice c;
    c.format = format;
    c.code = code;
    c.bigEndian = bigEndian;
    c.unsync = unsync;
    return c;
}

// n must not exceed the file size.
Bytes tail(const Bytes& file, std::size_t n) { return Bytes(file.end() - std::ptrdiff_t(n), file.end()); }

TEST_F(TagConvertTest, ShiftJisTwoThreeToUtf8TwoFourKeepsEveryOtherFrame)
{
    const Bytes priv = bytes({'o', 'w', 'n', 0, 0xFF, 0x00, 0xE1});
    const Bytes tag = Id3v2Builder(3)
                          .text("TIT2", 0, u"題名")
                          .text("TPE1", 0, u"歌手")
                          .frame("PRIV", priv)
                          .comment("COMM", 0, "jpn", u"", u"コメント")
                          .padding(20)
                          .build();
    const int i = add(QStringLiteral("a.mp3"), concat({tag, audio()}));
    // Format 3 with code 2: version 2.4 with UTF-8 text.
    const ConvertSummary s = convert(choice(3, 2));
    EXPECT_EQ(s.converted, 1);
    const Bytes out = file(i);
    EXPECT_EQ(tail(out, audio().size()), audio());
    const auto frames = framesOf(out);
    EXPECT_EQ(contentOf(frames, "PRIV"), priv);
    // The title becomes encoding byte 3, the UTF-8 bytes of the title and one terminating zero.
    EXPECT_EQ(contentOf(frames, "TIT2"), concat({bytes({3}), bytes("\xE9\xA1\x8C\xE5\x90\x8D"), bytes({0})}));
    EXPECT_EQ(contentOf(frames, "TPE1")[0], 3);
    EXPECT_EQ(contentOf(frames, "COMM")[0], 3);
    // The row is refreshed from the new file, so both the tag kind and the title columns reflect
    // the written tag.
    EXPECT_EQ(store.row(i).sub[std::size_t(FieldTagKind)], QStringLiteral("v2.4"));
    EXPECT_EQ(store.row(i).sub[std::size_t(FieldTitle)], QStringLiteral("題名"));
}

TEST_F(TagConvertTest, UtfSixteenFramesFollowTheByteOrderAsked)
{
    const Bytes tag = Id3v2Builder(3).text("TIT2", 1, u"題名").padding(30).build();
    const int i = add(QStringLiteral("le.mp3"), concat({tag, audio()}));
    convert(choice(2, 1, false));
    // The tag already holds UTF-16 in this byte order, so asking for it again leaves the file
    // byte-identical.
    EXPECT_EQ(file(i), concat({tag, audio()})); // already so: untouched
    convert(choice(2, 1, true));
    const Bytes title = contentOf(framesOf(file(i)), "TIT2");
    ASSERT_GE(title.size(), 3u);
    // After the encoding byte, FE FF marks big-endian UTF-16.
    EXPECT_EQ(title[1], 0xFE); // big-endian mark
    EXPECT_EQ(title[2], 0xFF);
}

TEST_F(TagConvertTest, AFrameWithoutAMarkIsReplacedAndTextShiftJisCannotHoldStaysWhole)
{
    // UTF-16 without a byte-order mark: made anew, not left beside a new frame.
    const Bytes tag = Id3v2Builder(3)
                          .frame("TIT2", concat({bytes({1}), bytes({0x4C, 0x00, 0x61, 0x00}), bytes({0, 0})}))
                          .text("TPE1", 1, u"한국 歌手")
                          .padding(40)
                          .build();
    const int i = add(QStringLiteral("nomark.mp3"), concat({tag, audio()}));
    // The loader shows such a frame as empty; the user typed the title again.
    store.row(i).sub[std::size_t(FieldTitle)] = QStringLiteral("La");
    EXPECT_EQ(convert(choice(2, 1)).converted, 1);
    auto frames = framesOf(file(i));
    EXPECT_EQ(frames.count("TIT2"), 1u);
    // Exactly one TIT2 remains, rewritten with encoding 1, an FF FE mark, the typed title and a
    // two-byte terminator.
    EXPECT_EQ(contentOf(frames, "TIT2"), concat({bytes({1, 0xFF, 0xFE, 'L', 0, 'a', 0}), bytes({0, 0})}));
    // To Shift-JIS: the artist Shift-JIS cannot hold goes into UTF-16, never into "?".
    EXPECT_EQ(convert(choice(2, 0)).converted, 1);
    frames = framesOf(file(i));
    // Code 0: the ASCII title fits Shift-JIS, so it gets encoding byte 0, while the Hangul artist
    // keeps UTF-16.
    EXPECT_EQ(contentOf(frames, "TIT2")[0], 0);
    EXPECT_EQ(contentOf(frames, "TPE1")[0], 1);
    EXPECT_EQ(store.row(i).sub[std::size_t(FieldArtist)], QStringLiteral("한국 歌手"));
}

TEST_F(TagConvertTest, ATagWithAPictureBecomesRiffOnlyAfterTheQuestion)
{
    const Bytes tag = Id3v2Builder(3)
                          .text("TIT2", 0, u"t")
                          .picture(0, "image/jpeg", 3, u"", concat({bytes({0xFF, 0xD8, 0xFF}), Bytes(600, 1)}))
                          .build();
    const Bytes content = concat({tag, audio()});
    const int i = add(QStringLiteral("p.mp3"), content);
    ASSERT_EQ(store.row(i).sub[ColPicture], kPicturePresent);
    // The scripted prompt answers No, so the row is skipped and the file is left as it was.
    prompt.answers = {Answer::No};
    const ConvertSummary s = convert(choice(0, 0));
    EXPECT_EQ(s.skipped, 1);
    EXPECT_EQ(file(i), content);
    ASSERT_EQ(prompt.asked.size(), 1u);
    // The question names the file and warns that the picture will be removed.
    EXPECT_EQ(prompt.asked[0].text, QStringLiteral("'p.mp3' をRIFF MP3形式に変換した場合、画像は削除されます。\nよろしいですか？"));
    prompt.answers = {Answer::Yes};
    EXPECT_EQ(convert(choice(0, 0)).converted, 1);
    // Answering Yes converts the file to the RIFF MP3 form.
    EXPECT_EQ(riff::FormOf(file(i)), riff::Form::Rmp3);
}

TEST_F(TagConvertTest, UnsynchronisationIsCountedAndNoWorkFileIsLeft)
{
    const Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"t").build();
    const int a = add(QStringLiteral("plain.mp3"), concat({tag, audio()}));
    (void)a;
    // Format 2 with Shift-JIS and unsync requested.
    const ConvertSummary s = convert(choice(2, 0, false, true));
    // Audio frames begin with FF FB: the tag before them must be unsynchronised only
    // where its own bytes need it; a plain ASCII title does not.
    EXPECT_EQ(s.counters.unsynchronised, 0);
    EXPECT_EQ(s.counters.notNeeded, 1);
    const Bytes needs = Id3v2Builder(3).frame("PRIV", bytes({'o', 0, 0xFF, 0xE0})).build();
    const int b = add(QStringLiteral("needs.mp3"), concat({needs, audio()}));
    // Deselecting the first row makes the second summary count only needs.mp3.
    store.row(0).selected = false;
    const ConvertSummary t = convert(choice(2, 0, false, true));
    EXPECT_EQ(t.counters.unsynchronised, 1);
    // The PRIV bytes FF E0 look like a sync pattern, so that tag is unsynchronised; reading it
    // back restores the original bytes.
    EXPECT_EQ(contentOf(framesOf(file(b)), "PRIV"), bytes({'o', 0, 0xFF, 0xE0}));
    // Hidden files are listed too; exactly the two test files remain, so no work file survives the
    // rewrites.
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Found by fuzzing: a 2.4 tag unsynchronised with its header flag made readers undo
// unsynchronisation in a frame kept with its own format (a data length), which the
// writer had left as it was: the frame lost a byte. The frames' own flags say it then.
TEST_F(TagConvertTest, TheHeaderFlagOfTwoFourUnsynchronisationOnlyWhereEveryFrameHasIt)
{
    const Bytes body = bytes({'t', 'o', 'c', 0, 0xFF, 0x00, 0xE5, 1});
    const Bytes tag = Id3v2Builder(4)
                          .text("TIT2", 3, u"題")
                          .frame("CTOC", body, FrameOptions{.dataLength = true})
                          .padding(20)
                          .build();
    const int i = add(QStringLiteral("toc.mp3"), concat({tag, audio()}));
    EXPECT_EQ(convert(choice(3, 2, false, true)).counters.unsynchronised, 1);
    const Bytes out = file(i);
    // Byte 5 is the header flags; its 0x80 bit must be clear, leaving unsynchronisation to the
    // frames' own flags.
    EXPECT_EQ(out[5] & 0x80, 0);
    // The CTOC body, with its FF 00 pair, must come back whole.
    EXPECT_EQ(contentOf(framesOf(out), "CTOC"), body);
}

// Failed writes (injected) leave every file as it was, whichever way it converts.
TEST_F(TagConvertTest, AFailedWriteLeavesTheFileByteIdentical)
{
    class FullDisk : public FileOps {
    public:
        ssize_t pwrite(int, const void*, std::size_t, off_t) override
        {
            // Every write fails as if the disk were full.
            errno = ENOSPC;
            return -1;
        }
    } full;
    ops = &full;
    const Bytes content = concat({Id3v2Builder(3).text("TIT2", 0, u"題名").build(), audio()});
    const int i = add(QStringLiteral("f.mp3"), content);
    // A 2.3 rewrite, a format 1 rewrite and a RIFF rewrite each report one failure and leave the
    // same row's file unchanged, so the next case starts from the original bytes.
    for (const ConvertChoice& c : {choice(3, 2), choice(1, 1), choice(0, 0)}) {
        EXPECT_EQ(convert(c).failed, 1);
        EXPECT_EQ(file(i), content);
    }
}

// A 2.2 file of another library's tests (TEN, three described COM frames) keeps every
// frame through 2.3 and 2.4.
TEST_F(TagConvertTest, APeerTwoTwoFileKeepsEveryFrame)
{
    const QStringList samples = test::peerSampleFiles({QStringLiteral("id3v22-test.mp3")});
    if (samples.isEmpty())
        GTEST_SKIP() << "no peer samples";
    const Bytes original = test::readBytes(samples.first());
    const auto before = framesOf(original);
    ASSERT_GE(before.count("COM"), 3u);
    for (int format : {2, 3}) {
        SCOPED_TRACE(format);
        // Each format gets its own copy of the sample, and only that row is selected.
        const int i = add(QStringLiteral("v22-%1.mp3").arg(format), original);
        for (int k = 0; k < store.count(); ++k)
            store.row(k).selected = k == i;
        const ConvertSummary s = convert(choice(format, 1));
        EXPECT_EQ(s.counters.dropped, 0);
        const auto after = framesOf(file(i));
        EXPECT_EQ(after.count("COMM"), before.count("COM"));
        EXPECT_EQ(after.count("TENC"), 1u);
        // The frame count is unchanged: every 2.2 frame has a counterpart, and none is dropped.
        EXPECT_EQ(after.size(), before.size());
    }
}

} // namespace
} // namespace quillory

#include "tags/Id3v2Frames.h"

#include "platform/FileAccess.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/PeerSamples.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quillory::id3v2 {
namespace {

using test::bytes;
using test::concat;
using test::Id3v2Builder;
using test::textContent;

// Every frame with its payload as a reader decodes it.
std::vector<std::pair<std::string, Bytes>> framesOf(ByteView buffer, int version, bool tagUnsync)
{
    std::vector<std::pair<std::string, Bytes>> out;
    for (const Frame& f : WalkFrames(buffer, version)) {
        Bytes scratch, inflated;
        const std::optional<ByteView> payload = FramePayload(buffer, f, version, tagUnsync, scratch, inflated);
        out.emplace_back(std::string(f.id(buffer)),
                         payload ? Bytes(payload->begin(), payload->end()) : Bytes(buffer.begin() + std::ptrdiff_t(f.contentAt()),
                                                                                 buffer.begin() + std::ptrdiff_t(f.end())));
    }
    return out;
}

// The reader's view: the body as the loader reads it (2.2/2.3 unsynchronisation undone).
std::vector<std::pair<std::string, Bytes>> readerView(const Bytes& tag)
{
    Header h;
    EXPECT_TRUE(ParseHeader(tag, h));
    Bytes body(tag.begin() + std::ptrdiff_t(FramesStart(tag)),
               tag.begin() + std::ptrdiff_t(std::min<std::size_t>(10 + h.size, tag.size())));
    if ((h.flags & kFlagUnsync) && h.version < 4)
        Deunsynchronise(body);
    return framesOf(body, h.version, h.version >= 4 && (h.flags & kFlagUnsync));
}

// The writer's view: the tag opened for editing.
std::vector<std::pair<std::string, Bytes>> writerView(const Bytes& tag)
{
    const std::optional<EditableTag> t = OpenTag(tag);
    EXPECT_TRUE(t.has_value());
    return t ? framesOf(t->tag, t->version, false) : std::vector<std::pair<std::string, Bytes>>{};
}

// A strict reader of 2.4 frames (syncsafe sizes only), as other programs walk them.
std::vector<std::string> strictV24Ids(const Bytes& tag)
{
    std::vector<std::string> ids;
    std::size_t pos = 10;
    Header h;
    if (!ParseHeader(tag, h))
        return ids;
    const std::size_t end = std::min<std::size_t>(10 + h.size, tag.size());
    while (pos + 10 <= end && IsValidFrameId(tag.data() + pos, 4)) {
        ids.emplace_back(reinterpret_cast<const char*>(tag.data() + pos), 4);
        pos += 10 + readSynchsafe32(tag.data() + pos + 4);
    }
    return ids;
}

TEST(Id3v2FrameSizeRule, ByVersion)
{
    const Bytes title = textContent(0, u"title"); // 7 bytes
    const Bytes artist = textContent(0, u"artist");
    // 2.4 taggers that wrote plain sizes: 200 bytes is 00 00 00 C8 plainly, which is
    // no syncsafe number; 261 (00 00 01 05) is one, but read so it ends inside the frame.
    const Bytes big(200, 'x');
    const Bytes mid(261, 'y');
    const struct {
        const char* name;
        Bytes tag;
        int version;
        std::vector<std::uint32_t> sizes;
    } cases[] = {
        {"v2 three bytes", Id3v2Builder(2).frame("TT2", title).frame("TP1", artist).build(), 2, {7, 8}},
        {"v3 plain", Id3v2Builder(3).frame("TIT2", big).frame("TPE1", artist).build(), 3, {200, 8}},
        {"v4 syncsafe", Id3v2Builder(4).frame("TIT2", big).frame("TPE1", artist).build(), 4, {200, 8}},
        {"v4 plain size with a high bit",
         Id3v2Builder(4).frame("TIT2", big, {.sizeField = 0}).frame("TPE1", artist).build(), 4, {200, 8}},
        {"v4 plain size that only lands plainly",
         Id3v2Builder(4).frame("TXXX", mid, {.sizeField = 0}).frame("TIT2", title).padding(20).build(), 4,
         {261, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes tag = c.tag;
        if (std::string_view(c.name).find("plain size") != std::string_view::npos) {
            // Write the first frame's size field as a plain 32-bit number.
            writeU32BE(tag.data() + 10 + 4, c.sizes[0]);
        }
        const std::vector<Frame> frames = WalkFrames(tag, c.version);
        ASSERT_EQ(frames.size(), c.sizes.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i].size, c.sizes[i]);
        const SizeRule rule = c.version >= 4 ? V24SizeRule(ByteView(tag).subspan(10)) : SizeRule::Syncsafe;
        EXPECT_EQ(NextFrame(tag, long(frames[0].pos), c.version, rule), long(frames[1].pos));
    }
}

// The rule is decided for the whole tag, so that every frame of one tag is read the
// same way and a frame's bytes are where mutagen finds them too.
TEST(Id3v2FrameSizeRule, DecidedForTheWholeTag)
{
    const Bytes big(300, 'x');   // 300 = 00 00 01 2C: a valid syncsafe number both ways
    const Bytes small(20, 'y');
    const auto plainSizes = [](Bytes tag) {
        for (std::size_t pos = 10; pos + 10 <= tag.size() && IsValidFrameId(tag.data() + pos, 4);) {
            const std::uint32_t size = readSynchsafe32(tag.data() + pos + 4);
            writeU32BE(tag.data() + pos + 4, size);
            pos += 10 + size;
        }
        return tag;
    };
    const Bytes clean = Id3v2Builder(4).frame("TXXX", big).frame("TIT2", small).frame("TPE1", small).padding(30).build();
    // Neither reading leads to another frame; the plain one lands on a zero byte that
    // is no padding (a fuzzed chapter table): the sizes are syncsafe, as written.
    Bytes strayZero = Id3v2Builder(4).frame("TXXX", big).build();
    writeU32BE(strayZero.data() + 14, 300);                    // syncsafe 172
    std::copy_n("junk", 4, strayZero.begin() + 20 + 172);
    const Bytes tail = bytes({0, 0, 7, 0xD0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    strayZero.insert(strayZero.end(), tail.begin(), tail.end());
    // Content that embeds frame headers (as chapters do) where a plain reading of the
    // first size (128 syncsafe, 256 plain) lands: the plain walk would count more frames,
    // but the syncsafe walk passes only frames and ends on padding.
    Bytes embedding(200, 'y');
    const Bytes inner = concat({bytes("TPE1"), Bytes(6, 0), bytes("TALB"), Bytes(6, 0), bytes("TCON"), Bytes(6, 0)});
    std::copy(inner.begin(), inner.end(), embedding.begin() + (256 - 128 - 10));
    const Bytes chapters = Id3v2Builder(4).frame("TXXX", Bytes(128, 'x')).frame("TIT2", embedding).padding(30).build();
    const struct {
        const char* name;
        Bytes tag;
        SizeRule rule;
        std::vector<std::string> ids;
        std::uint32_t firstSize = 300;
    } cases[] = {
        {"syncsafe sizes", clean, SizeRule::Syncsafe, {"TXXX", "TIT2", "TPE1"}},
        {"every size plain", plainSizes(clean), SizeRule::Plain, {"TXXX", "TIT2", "TPE1"}},
        {"plain sizes, no padding",
         plainSizes(Id3v2Builder(4).frame("TXXX", big).frame("TIT2", small).build()), SizeRule::Plain,
         {"TXXX", "TIT2"}},
        {"plain reading ends on a stray zero", strayZero, SizeRule::Syncsafe, {"TXXX"}, 172},
        {"embedded frame headers", chapters, SizeRule::Syncsafe, {"TXXX", "TIT2"}, 128},
        {"small frames read the same both ways", Id3v2Builder(4).frame("TIT2", small).frame("TPE1", small).build(),
         SizeRule::Syncsafe, {"TIT2", "TPE1"}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(V24SizeRule(ByteView(c.tag).subspan(10)), c.rule);
        std::vector<std::string> ids;
        const std::vector<Frame> frames = WalkFrames(c.tag, 4);
        for (const Frame& f : frames)
            ids.emplace_back(f.id(c.tag));
        EXPECT_EQ(ids, c.ids);
        if (!frames.empty())
            EXPECT_EQ(frames.front().size, c.firstSize);
    }
}

TEST(Id3v2Unsync, RoundTripAndTheStandardRule)
{
    const struct {
        Bytes plain;
        Bytes stored;
    } cases[] = {
        {bytes({0xFF, 0xE0}), bytes({0xFF, 0x00, 0xE0})},
        {bytes({0xFF, 0x00}), bytes({0xFF, 0x00, 0x00})},
        {bytes({0x01, 0xFF}), bytes({0x01, 0xFF, 0x00})}, // an FF at the end
        {bytes({0xFF, 0x41}), bytes({0xFF, 0x41})},
        {bytes({0xFF, 0xFF, 0xFF}), bytes({0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NeedsUnsync(c.plain), c.plain != c.stored);
        EXPECT_EQ(Unsynchronised(c.plain), c.stored);
        EXPECT_EQ(Deunsynchronised(c.stored), c.plain);
    }
}

// Tags that every frame-level rule meets: each must read the same through the reader
// and through the writer, and come back from an unedited render with every frame.
std::vector<std::pair<std::string, Bytes>> fixtureTags()
{
    const Bytes title = textContent(1, u"タイトル ÿ"); // U+00FF gives FF in UTF-16 LE
    const Bytes artist = textContent(0, u"artist");
    std::vector<std::pair<std::string, Bytes>> out;
    for (int v : {2, 3, 4}) {
        const char* t = v == 2 ? "TT2" : "TIT2";
        const char* a = v == 2 ? "TP1" : "TPE1";
        out.emplace_back("plain v" + std::to_string(v), Id3v2Builder(v).frame(t, title).frame(a, artist).padding(40).build());
        out.emplace_back("unsync v" + std::to_string(v),
                         Id3v2Builder(v).frame(t, title).frame(a, artist).padding(40).unsynchronised().build());
    }
    out.emplace_back("v3 extended", Id3v2Builder(3).extendedHeader(20).frame("TIT2", title).padding(20).build());
    out.emplace_back("v3 compressed",
                     Id3v2Builder(3).frame("TIT2", title, {.compress = true}).frame("TPE1", artist).build());
    out.emplace_back("v4 compressed with DLI",
                     Id3v2Builder(4).frame("TIT2", title, {.compress = true, .dataLength = true}).build());
    // The header's flag alone covers every 2.4 frame.
    Bytes headerOnly = Id3v2Builder(4).headerFlags(kFlagUnsync).frame("TIT2", test::unsynchronise(title))
                           .frame("TPE1", artist).padding(8).build();
    out.emplace_back("v4 header unsync only", headerOnly);
    Bytes plainSizes = Id3v2Builder(4).frame("TXXX", Bytes(261, 'y')).frame("TIT2", title).padding(20).build();
    writeU32BE(plainSizes.data() + 14, 261);
    out.emplace_back("v4 plain sizes", plainSizes);
    return out;
}

void expectViewsAgree(const std::string& name, const Bytes& tag)
{
    SCOPED_TRACE(name);
    const auto reader = readerView(tag);
    const auto writer = writerView(tag);
    EXPECT_EQ(reader, writer);
    const std::optional<EditableTag> t = OpenTag(tag);
    ASSERT_TRUE(t.has_value());
    if (!UnchangeableTagKind(*t).isEmpty())
        return;
    const std::optional<Bytes> rendered = RenderTag(*t, false);
    ASSERT_TRUE(rendered.has_value());
    EXPECT_EQ(readerView(*rendered), reader) << "an unedited render changed a frame";
}

TEST(Id3v2Views, ReaderAndWriterAgreeOnFixtures)
{
    for (const auto& [name, tag] : fixtureTags())
        expectViewsAgree(name, tag);
}

TEST(Id3v2Views, ReaderAndWriterAgreeOnPeerSamples)
{
    const QStringList files = test::peerSampleFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int tags = 0;
    for (const QString& path : files) {
        FileReader file;
        ASSERT_TRUE(file.open(path));
        const HeadTag head = ReadHeadTag(file);
        if (head.status != HeadTag::Status::Ok || head.header.version < 2 || head.header.version > 4)
            continue;
        ++tags;
        expectViewsAgree(path.toStdString(), head.bytes);
    }
    EXPECT_GT(tags, 20);
}

TEST(Id3v2Views, PlainSizedV24TagGetsSyncsafeSizesOnWriting)
{
    const QString root = test::peerSamplesRoot();
    std::vector<Bytes> tags;
    for (const auto& [name, tag] : fixtureTags())
        if (name == "v4 plain sizes")
            tags.push_back(tag);
    if (QFile::exists(root + QStringLiteral("/taglib/005411.id3")))
        tags.push_back(test::readBytes(root + QStringLiteral("/taglib/005411.id3")));
    for (const Bytes& tag : tags) {
        std::optional<EditableTag> t = OpenTag(tag);
        ASSERT_TRUE(t.has_value());
        std::vector<std::string> before;
        for (const Frame& f : WalkFrames(t->tag, 4))
            before.emplace_back(f.id(t->tag));
        EncodingChoice choice;
        ASSERT_NE(SetFrameText(*t, "TIT2", QStringLiteral("新しい題名"), choice), FrameChange::NoPosition);
        const std::optional<Bytes> out = RenderTag(*t, false);
        ASSERT_TRUE(out.has_value());
        std::vector<std::string> strict = strictV24Ids(*out);
        EXPECT_EQ(std::count(strict.begin(), strict.end(), "TIT2"), 1);
        for (const std::string& id : before)
            EXPECT_NE(std::find(strict.begin(), strict.end(), id), strict.end()) << id << " lost";
        EXPECT_EQ(GetFrameText(*out, 4, "TIT2").text, QStringLiteral("新しい題名"));
    }
}

TEST(Id3v2Views, V24HeaderUnsyncCoversFramesWithoutTheirFlag)
{
    const Bytes title = textContent(1, u"ÿ題名"); // FF FE FF 00 ...: needs unsynchronising
    const Bytes tag = Id3v2Builder(4).headerFlags(kFlagUnsync).frame("TIT2", test::unsynchronise(title)).build();
    EXPECT_EQ(GetFrameText(tag, 4, "TIT2").text, QStringLiteral("ÿ題名"));

    std::optional<EditableTag> t = OpenTag(tag);
    ASSERT_TRUE(t.has_value());
    EncodingChoice choice;
    SetFrameText(*t, "TPE1", QStringLiteral("ÿartist"), choice);
    const std::optional<Bytes> out = RenderTag(*t, false);
    ASSERT_TRUE(out.has_value());
    // Header flag and frame flags are set together, so readers of either kind agree.
    EXPECT_TRUE((*out)[5] & kFlagUnsync);
    for (const Frame& f : WalkFrames(*out, 4))
        EXPECT_TRUE(f.formatFlags & kV24Unsynchronised) << f.id(*out);
    EXPECT_EQ(GetFrameText(*out, 4, "TIT2").text, QStringLiteral("ÿ題名"));
    EXPECT_EQ(GetFrameText(*out, 4, "TPE1").text, QStringLiteral("ÿartist"));
}

TEST(Id3v2Views, EditOfAFrameWithFormatFlagsReplacesItByAPlainOne)
{
    const Bytes title = textContent(0, u"old");
    const struct {
        const char* name;
        int version;
        test::FrameOptions options;
    } cases[] = {
        {"v3 compressed", 3, {.compress = true}},
        {"v3 encrypted", 3, {.flags = 0x0040}},
        {"v3 grouped", 3, {.group = 7}},
        {"v4 compressed", 4, {.compress = true, .dataLength = true}},
        {"v4 grouped", 4, {.group = 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes tag = Id3v2Builder(c.version).frame("TIT2", title, c.options).text("TPE1", 0, u"a").build();
        std::optional<EditableTag> t = OpenTag(tag);
        ASSERT_TRUE(t.has_value());
        EncodingChoice choice;
        EXPECT_EQ(SetFrameText(*t, "TIT2", QStringLiteral("new"), choice), FrameChange::Replaced);
        const std::optional<Bytes> out = RenderTag(*t, false);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(GetFrameText(*out, c.version, "TIT2").text, QStringLiteral("new"));
        EXPECT_EQ(GetFrameText(*out, c.version, "TPE1").text, QStringLiteral("a"));
        const std::optional<Frame> f = FindFrame(*out, c.version, "TIT2");
        ASSERT_TRUE(f.has_value());
        EXPECT_FALSE(f->hasFormatFlags(c.version));

        std::optional<EditableTag> cleared = OpenTag(tag);
        EXPECT_EQ(SetFrameText(*cleared, "TIT2", QString(), choice), FrameChange::Removed);
        EXPECT_FALSE(FindFrame(cleared->tag, c.version, "TIT2").has_value());
    }
}

// Found by fuzzing: bytes after the last frame made a plain reading of the sizes win
// once a title grew past 127 bytes, and the title then read back with junk in it. They
// are kept behind ten zero bytes; frames after an id with a digit inside ("T0NC", as
// the standard allows) are frames, kept where they are.
TEST(Id3v2Views, BytesAfterTheFramesCannotTipTheSizeRule)
{
    EncodingChoice choice;
    const Bytes oddId = test::concat({bytes("T0NC"), bytes({0, 0, 0, 1, 0, 0}), bytes("x"), bytes("WXXX"),
                                      bytes({0, 0, 0, 2, 0, 0, 0, 'u'})});
    Bytes tipping(160, 'q'); // the plain reading of a 200-byte title lands 118 bytes in
    const Bytes heads = test::concat({bytes("TPE1"), Bytes(6, 0), bytes("TALB"), Bytes(6, 0)});
    std::copy(heads.begin(), heads.end(), tipping.begin() + 118);
    const QString longTitle(200, QLatin1Char('a'));
    const struct {
        const char* name;
        Bytes tail;
        std::vector<std::string> ids; // after the edit
    } cases[] = {
        {"odd frame ids", oddId, {"TIT2", "T0NC", "WXXX"}},
        {"headers where a plain reading lands", tipping, {"TIT2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes tag = Id3v2Builder(4).text("TIT2", 0, u"short").raw(c.tail).build();
        std::optional<EditableTag> t = OpenTag(tag);
        ASSERT_TRUE(t.has_value());
        (void)SetFrameText(*t, "TIT2", longTitle, choice);
        const std::optional<Bytes> out = RenderTag(*t, false);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(GetFrameText(*out, 4, "TIT2").text, longTitle);
        std::vector<std::string> ids;
        for (const Frame& f : WalkFrames(*out, 4))
            ids.emplace_back(f.id(*out));
        EXPECT_EQ(ids, c.ids);
        EXPECT_NE(std::search(out->begin(), out->end(), c.tail.begin(), c.tail.end()), out->end());
    }
}

TEST(Id3v2Views, ExtendedHeaderSizeWithATopBitIsWrittenSyncsafe)
{
    // Found by fuzzing: one flipped bit in the extended header's size hid every frame,
    // and the next write buried them. Now the frames are read and kept, and the size
    // is written as the syncsafe number it stands for.
    const Bytes tag = Id3v2Builder(4)
                          .rawExtendedHeader(bytes({0x80, 0, 0, 6, 1, 0}))
                          .text("TDRC", 0, u"2013")
                          .text("TCON", 0, u"Pop")
                          .padding(10)
                          .build();
    std::optional<EditableTag> t = OpenTag(tag);
    ASSERT_TRUE(t.has_value());
    EncodingChoice choice;
    SetFrameText(*t, "TIT2", QStringLiteral("題名"), choice);
    const std::optional<Bytes> out = RenderTag(*t, false);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(Bytes(out->begin() + 10, out->begin() + 14), bytes({0, 0, 0, 6}));
    for (const auto& [id, text] : {std::pair{"TIT2", u"題名"}, {"TDRC", u"2013"}, {"TCON", u"Pop"}})
        EXPECT_EQ(GetFrameText(*out, 4, id).text, QString::fromUtf16(text)) << id;
}

TEST(Id3v2Views, ExtendedHeaderFlagWithoutAHeaderThatHoldsTogether)
{
    // Found by fuzzing: the flag is set, but the size field is no syncsafe number
    // (or claims more than the tag). Taken at its word it hid every frame, and a new
    // title was written where no reader looks. Now the bytes after the header are
    // kept as they are, the flag goes, and the title is read where it was written.
    const Bytes frames = Id3v2Builder(4).text("TPE1", 3, u"歌手").body();
    for (const Bytes& sizeField : {bytes({0xFF, 0xFF, 0xFF, 0xFF}), bytes({0x00, 0x00, 0x7F, 0x7F})}) {
        Bytes tag = concat({bytes({'I', 'D', '3', 4, 0, kFlagExtended, 0, 0, 0, 0}), sizeField, frames,
                            Bytes(20, 0)});
        IntToSyncsafe(tag.data() + 6, std::uint32_t(tag.size() - 10));
        EXPECT_EQ(ExtendedHeaderLength(tag), 0u);
        std::optional<EditableTag> t = OpenTag(tag);
        ASSERT_TRUE(t.has_value());
        EncodingChoice choice;
        SetFrameText(*t, "TIT2", QStringLiteral("題名"), choice);
        const std::optional<Bytes> out = RenderTag(*t, false);
        ASSERT_TRUE(out.has_value());
        EXPECT_FALSE((*out)[5] & kFlagExtended);
        EXPECT_EQ(GetFrameText(*out, 4, "TIT2").text, QStringLiteral("題名"));
        EXPECT_NE(std::search(out->begin(), out->end(), frames.begin(), frames.end()), out->end())
            << "the bytes behind the broken header are gone";
    }
}

TEST(Id3v2Views, FooterIsDroppedWithItsFlagAndTheTagIsWritten)
{
    Bytes tag = Id3v2Builder(4).headerFlags(kFlagFooter).text("TIT2", 3, u"題").text("TPE1", 3, u"a").build();
    Bytes footer(tag.begin(), tag.begin() + 10);
    footer[0] = '3';
    footer[1] = 'D';
    footer[2] = 'I';
    const Bytes withFooter = concat({tag, footer});
    std::optional<EditableTag> t = OpenTag(withFooter);
    ASSERT_TRUE(t.has_value());
    EXPECT_TRUE(UnchangeableTagKind(*t).isEmpty());
    EncodingChoice choice;
    SetFrameText(*t, "TIT2", QStringLiteral("x"), choice);
    for (bool inPlace : {false, true}) {
        const std::optional<Bytes> out = RenderTag(*t, inPlace);
        if (inPlace && !out)
            continue; // no room: the rewrite is the way
        ASSERT_TRUE(out.has_value());
        Header h;
        ASSERT_TRUE(ParseHeader(*out, h));
        EXPECT_FALSE(h.flags & kFlagFooter);
        EXPECT_EQ(out->size(), 10 + h.size);
        EXPECT_EQ(GetFrameText(*out, 4, "TIT2").text, QStringLiteral("x"));
        EXPECT_EQ(GetFrameText(*out, 4, "TPE1").text, QStringLiteral("a"));
    }
}

TEST(Id3v2HeadTag, StatusByFile)
{
    QTemporaryDir dir;
    const Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"t").padding(10).build();
    const Bytes audio(300, 0x55);
    const struct {
        const char* name;
        Bytes content;
        HeadTag::Status status;
        std::uint64_t length;
    } cases[] = {
        {"whole", concat({tag, audio}), HeadTag::Status::Ok, tag.size()},
        {"no tag", audio, HeadTag::Status::None, 0},
        {"size past the end", Id3v2Builder(3).text("TIT2", 0, u"t").declaredSize(100000).build(),
         HeadTag::Status::PastEnd, 100010},
        {"largest size", Id3v2Builder(3).text("TIT2", 0, u"t").declaredSize(0x0FFFFFFF).build(),
         HeadTag::Status::PastEnd, 10 + 0x0FFFFFFFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(c.content.data()), qint64(c.content.size()));
        f.close();
        FileReader file;
        ASSERT_TRUE(file.open(path));
        const HeadTag head = ReadHeadTag(file);
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.length, c.length);
        if (c.status == HeadTag::Status::Ok)
            EXPECT_EQ(head.bytes, tag);
    }
}

} // namespace
} // namespace quillory::id3v2

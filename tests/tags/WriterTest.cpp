/*
 * Runs the tag writer end to end on real files in a scratch folder. Each test builds a file with
 * the support builders, loads it into a RowStore row through TagLoader, and edits fields the way
 * the edit boxes do. It then calls WriteRow or WriteButtonClick and checks the bytes on disk, the
 * row's columns and a fresh reread of the file. Every write goes through a WriterContext that
 * carries the options, the genre table, a scripted prompt that supplies answers and records
 * questions and messages, and an optional FileOps used to make writes or chmod fail. Cases cover
 * ID3v1 and ID3v2 writing in place or by rewrite, RIFF WAVE and RMP3, WMA attributes, read-only
 * files, pictures, and files whose headers misstate sizes or kinds.
 */
#include "tags/Writer.h"

#include "model/UserPrompt.h"
#include "model/Genres.h"
#include "media/Picture.h"
#include "tags/PictureFrame.h"
#include "media/wma/AsfGuid.h"
#include "media/wma/WmaEditor.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/FileWriter.h"
#include "support/AsfBuilder.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"
#include "support/ScriptedPrompt.h"
#include "tags/Id3v1.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/Loader.h"
#include "tags/Riff.h"
#include "tags/RiffWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillory {
namespace {

using test::bytes;
using test::concat;
using test::FrameOptions;
using test::Id3v2Builder;
using test::InfoListBuilder;
using test::RiffBuilder;
using test::ScratchFolder;
using test::ScriptedPrompt;
using test::textContent;

// Fails every write once a byte budget is spent.
class FailingOps : public FileOps {
public:
    // Bytes still allowed to be written; SIZE_MAX lets writes through until a test lowers it.
    std::size_t budget = SIZE_MAX;
    // A write that crosses the budget is cut short to what is left, and the next one fails with
    // ENOSPC. With a budget of 100 and a 150-byte write, 100 bytes go out, the budget drops to 0
    // and the following pwrite returns -1.
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override
    {
        if (budget == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t w = FileOps::pwrite(fd, buffer, std::min(count, budget), offset);
        if (w > 0)
            budget -= std::size_t(w);
        return w;
    }
};

// Audio shared by every MP3 in these tests, built once on first use; audioOf results are compared
// with it to show that a write left the audio intact.
const Bytes& audio()
{
    static const Bytes a = test::silentStream({}, 12);
    return a;
}

// Builds a 128-byte ID3v1 block: "TAG" at 0, the title from byte 3, the comment from byte 97, then
// bytes 125, 126 and 127 as given. A zero at 125 with a non-zero byte at 126 is the v1.1 layout,
// where 126 holds the track.
Bytes v1Bytes(std::string_view title, std::uint8_t b125 = 0, std::uint8_t track = 0, std::uint8_t genre = 255,
              std::string_view comment = {})
{
    Bytes b(128, 0);
    std::copy_n("TAG", 3, b.begin());
    std::copy(title.begin(), title.end(), b.begin() + 3);
    std::copy(comment.begin(), comment.end(), b.begin() + 97);
    b[125] = b125;
    b[126] = track;
    b[127] = genre;
    return b;
}

// An empty tag or v1 argument adds nothing, so mp3({}) is bare audio.
Bytes mp3(const Bytes& tag, const Bytes& v1 = {}) { return concat({tag, audio(), v1}); }

// The audio of an MP3: everything after the ID3v2 tag and before the ID3v1 block.
Bytes audioOf(const Bytes& file)
{
    // An ID3v2 tag covers its 10-byte header plus the synchsafe size in bytes 6 to 9. A footer is
    // not skipped, so a file that keeps one will not compare equal to audio().
    std::size_t from = 0;
    if (file.size() >= 10 && startsWith(file, "ID3"))
        from = 10 + readSynchsafe32(file.data() + 6);
    std::size_t to = file.size();
    // The last 128 bytes count as an ID3v1 block only if they start with "TAG" and lie wholly
    // after the tag. For example, a 300-byte tag, 5000 bytes of audio and a block give from = 300
    // and to = 5300.
    if (to >= from + 128 && startsWith(ByteView(file).subspan(to - 128), "TAG"))
        to -= 128;
    return Bytes(file.begin() + std::ptrdiff_t(from), file.begin() + std::ptrdiff_t(to));
}

bool contains(const Bytes& hay, const Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// times[1] is the modification time. Both times go to a fixed past second, and the 777 nanoseconds
// let a test see whether a write restored the exact time or left a new one.
void setOldTime(const QString& path)
{
    struct timespec times[2] = {{1100000000, 0}, {1100000000, 777}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// EXPECT rather than ASSERT, because ASSERT only works in functions returning void; on failure the
// zeroed struct is returned.
struct stat statOf(const QString& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st;
}

// Reads a fixed-width ID3v1 field up to its first zero byte, or the whole width when there is
// none, and decodes it through CodePage. For example, at 3 with width 30 it reads the title.
QString sjisText(const Bytes& block, std::size_t at, std::size_t width)
{
    ByteView f = ByteView(block).subspan(at, width);
    auto zero = std::find(f.begin(), f.end(), std::uint8_t(0));
    return CodePage::toUnicode(f.first(std::size_t(zero - f.begin())));
}

// Each test gets a fresh scratch folder, default TagOptions, a Japanese genre table and an empty
// RowStore. Tests change options before add(), so that both loading and writing see them.
class WriterTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    TagOptions options;
    GenreTable genres{GenreLanguage::Japanese};
    ScriptedPrompt prompt{Answer::Abort}; // a question the script does not answer is refused
    RowStore store;
    // Set to a FileOps subclass to make the writer's file calls fail; write() and press() put it
    // into every context they build.
    FileOps* ops = nullptr;

    // Writes the file, backdates it, adds a placeholder row for it and loads that row from disk.
    // The returned index is the row's place in the store.
    int add(const QString& name, const Bytes& content)
    {
        const QString path = dir.write(name, content);
        setOldTime(path);
        store.AddPlaceholderRow(path, {}, false);
        const int i = store.count() - 1;
        load(i);
        return i;
    }
    void load(int i)
    {
        TagLoader loader(options, &genres);
        loader.LoadRow(store, i, store.row(i).path(), false, true, true);
    }
    ListRow& row(int i) { return store.row(i); }
    // An edit as the edit boxes make it: the text and the change bit of its block.
    void edit(int i, int field, const QString& text, bool v1 = false)
    {
        // Edits go to the ID3v1 or ID3v2 block of the row, whose start depends on the store's
        // side.
        const int block = v1 ? v1Base(store.side()) : v2Base(store.side());
        // Indices from kBlockFieldCount up are row columns outside both blocks, such as
        // ColComposer or ColPicture, so they are set with block base 0.
        SetRowField(row(i), field >= kBlockFieldCount ? 0 : block, field, text, store.side(), &genres);
        // The block's FieldChanged slot holds a mask of edited fields. The tests read the value
        // "0" there as nothing pending.
        QString& mask = row(i).sub[std::size_t(block + FieldChanged)];
        mask = MarkFieldChanged(mask, field);
    }
    // Writes one row through a fresh context built around the fixture's options, genres, prompt
    // and ops.
    RowOutcome write(int i, WriteWhich which = WriteWhich::Both)
    {
        WriterContext ctx(options, &genres, prompt);
        ctx.fileOps = ops;
        return WriteRow(store, i, which, ctx);
    }
    // Runs WriteButtonClick over every row in the store, as the write button does, and returns the
    // written, skipped and cancelled results the tests check.
    WriteSummary press(WriteWhich which = WriteWhich::Both)
    {
        WriterContext ctx(options, &genres, prompt);
        ctx.fileOps = ops;
        return WriteButtonClick(store, which, ctx);
    }
    Bytes file(int i) { return test::readBytes(row(i).path()); }
    // The row as the loader reads the file now.
    ListRow reread(int i)
    {
        // A separate store keeps the edited row untouched, so the result shows only what the file
        // now holds.
        RowStore fresh;
        fresh.AddPlaceholderRow(row(i).path(), {}, false);
        TagLoader loader(options, &genres);
        loader.LoadRow(fresh, 0, row(i).path(), false, true, true);
        return fresh.row(0);
    }
    // Read one field of the ID3v2 or ID3v1 block of any row, whether the fixture's row or a reread
    // one.
    QString v2(const ListRow& r, int field) const { return r.sub[std::size_t(v2Base(store.side()) + field)]; }
    QString v1(const ListRow& r, int field) const { return r.sub[std::size_t(v1Base(store.side()) + field)]; }
};

// Only the v1 change mask is set. Both must therefore leave the ID3v2 tag byte-identical at the
// start of the file while the last 128 bytes get the new title and the v1 mask returns to "0".
TEST_F(WriterTest, BothButtonWithOnlyTheV1SideChangedLeavesTheId3v2TagAlone)
{
    const Bytes tag = Id3v2Builder(3).text("TIT2", 1, u"タイトル").padding(64).build();
    const int i = add(QStringLiteral("a.mp3"), mp3(tag, v1Bytes("old")));
    edit(i, FieldTitle, QStringLiteral("新しい"), true);
    ASSERT_EQ(write(i, WriteWhich::Both), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_TRUE(std::equal(tag.begin(), tag.end(), out.begin()));
    EXPECT_EQ(audioOf(out), audio());
    EXPECT_EQ(sjisText(Bytes(out.end() - 128, out.end()), 3, 30), QStringLiteral("新しい"));
    EXPECT_EQ(v1(row(i), FieldChanged), QStringLiteral("0"));
    EXPECT_EQ(v2(reread(i), FieldTitle), QStringLiteral("タイトル"));
}

// The old comment fills all 30 bytes from 97 to 126. The new comment is written there first, then
// the track sets byte 125 to 0 and byte 126 to 12, which leaves 28 bytes of comment. The
// five-digit year keeps its first four characters in bytes 93 to 96, and genre 17 is written as
// byte 127.
TEST_F(WriterTest, V1FieldsGoInTheirOrderSoThatTheTrackCutsTheComment)
{
    const int i = add(QStringLiteral("b.mp3"), mp3({}, v1Bytes("t", 'x', 'y', 255, "0123456789012345678901234567")));
    edit(i, FieldComment, QStringLiteral("abcdefghijabcdefghijabcdefghij"), true);
    edit(i, FieldTrack, QStringLiteral("12"), true);
    edit(i, FieldGenre, genreNameIn(GenreLanguage::Japanese, 17), true);
    edit(i, FieldYear, QStringLiteral("19999"), true);
    ASSERT_EQ(write(i), RowOutcome::Written);
    const Bytes out = file(i);
    const Bytes block(out.end() - 128, out.end());
    EXPECT_EQ(block[125], 0);
    EXPECT_EQ(block[126], 12);
    EXPECT_EQ(block[127], 17);
    EXPECT_EQ(sjisText(block, 97, 28), QStringLiteral("abcdefghijabcdefghijabcdefgh"));
    EXPECT_EQ(sjisText(block, 93, 4), QStringLiteral("1999"));
    EXPECT_EQ(v1(row(i), FieldTagKind), QStringLiteral("v1.1"));
}

// Within 30 title bytes the double-byte character would need bytes 32 and 33, so it is dropped
// whole and byte 32 (3 + 29) stays zero. With no track the block is v1.0.
TEST_F(WriterTest, V1TitleIsCutAtACharacterBoundary)
{
    const int i = add(QStringLiteral("c.mp3"), mp3({}));
    // 29 single-byte characters and one double-byte one: 31 bytes.
    const QString title = QString(29, QLatin1Char('a')) + QStringLiteral("漢");
    edit(i, FieldTitle, title, true);
    ASSERT_EQ(write(i, WriteWhich::V1), RowOutcome::Written);
    const Bytes out = file(i);
    ASSERT_EQ(out.size(), audio().size() + 128) << "a new block is appended";
    const Bytes block(out.end() - 128, out.end());
    EXPECT_EQ(sjisText(block, 3, 30), QString(29, QLatin1Char('a')));
    EXPECT_EQ(block[32], 0);
    EXPECT_EQ(v1(row(i), FieldTagKind), QStringLiteral("v1.0"));
    EXPECT_EQ(v1(reread(i), FieldTagKind), QStringLiteral("v1.0"));
}

struct ModeCase {
    const char* name;
    int padding;      // the option
    int tagPadding;   // padding of the tag in the file
    QString title;
    bool sameFile;    // patched in place (the inode stays)
    bool patchMode;   // the in-place mode was chosen: the tag size column stays
    int paddingAfter;
};

class WriteModeTest : public WriterTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(WriteModeTest, ChoosesHowTheFileIsWritten)
{
    const ModeCase& c = GetParam();
    options.padding = c.padding;
    // The PRIV frame is one the writer does not edit, so it must come out unchanged whichever mode
    // is chosen.
    const Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"abc").frame("PRIV", bytes({'o', 0, 1, 2})).padding(std::size_t(c.tagPadding)).build();
    const int i = add(QStringLiteral("m.mp3"), mp3(tag, v1Bytes("v1")));
    const ino_t inode = statOf(row(i).path()).st_ino;
    const QString sizeBefore = row(i).sub[ColTagSize];
    edit(i, FieldTitle, c.title);
    ASSERT_EQ(write(i), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_EQ(statOf(row(i).path()).st_ino == inode, c.sameFile);
    EXPECT_EQ(audioOf(out), audio());
    EXPECT_TRUE(std::equal(out.end() - 128, out.end(), v1Bytes("v1").begin()));
    // The PRIV frame as v2.3 writes it: the id, a four-byte size of 4, two zero flag bytes, then
    // the payload.
    EXPECT_TRUE(contains(out, bytes({'P', 'R', 'I', 'V', 0, 0, 0, 4, 0, 0, 'o', 0, 1, 2})));
    // Bytes 6 to 9 hold the synchsafe size of what follows the header.
    const std::uint32_t size = readSynchsafe32(out.data() + 6);
    // Patched in place, the tag keeps its full size, header included.
    if (c.sameFile)
        EXPECT_EQ(size + 10, tag.size());
    // After an in-place patch the tag size column is left as loaded. After a rewrite it shows the
    // new header's size field.
    if (c.patchMode)
        EXPECT_EQ(row(i).sub[ColTagSize], sizeBefore);
    else
        EXPECT_EQ(row(i).sub[ColTagSize], QString::number(size)) << "the header's size field";
    EXPECT_EQ(id3v2::PaddingSize(Bytes(out.begin(), out.begin() + 10 + size)), c.paddingAfter);
    const ListRow again = reread(i);
    EXPECT_EQ(v2(again, FieldTitle), c.title);
    EXPECT_EQ(v2(row(i), FieldChanged), QStringLiteral("0"));
    EXPECT_EQ(v2(row(i), FieldTagKind), QStringLiteral("v2.3"));
}

// Worked cases with the old title "abc". Growing to 8 characters in 100 bytes of padding leaves
// 95, and shrinking to 1 character in 10 bytes leaves 12. Three bytes cannot take 5 more, so that
// file is rewritten. In rewrites the tag's own padding is kept when it had some (3, 100), and the
// option is used when it had none (1024). Option 0 rewrites even when the title would fit.
INSTANTIATE_TEST_SUITE_P(
    Padding, WriteModeTest,
    ::testing::Values(ModeCase{"FitsThePadding", 128, 100, QStringLiteral("abcdefgh"), true, true, 95},
                      ModeCase{"ShrinksIntoThePadding", 128, 10, QStringLiteral("a"), true, true, 12},
                      ModeCase{"OutgrowsThePadding", 128, 3, QStringLiteral("abcdefgh"), false, false, 3},
                      ModeCase{"OptionZeroAlwaysRewrites", 0, 100, QStringLiteral("abcdefgh"), false, false, 100},
                      ModeCase{"RewriteAddsThePaddingOption", 1024, 0, QStringLiteral("abcdefgh"), false, false, 1024},
                      // The rewrite gives the same length: the bytes go over the old ones.
                      ModeCase{"SameLengthWithOptionZero", 0, 10, QStringLiteral("xyz"), true, false, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WriterTest, InPlaceChoiceFallsBackWhenTheFramesOutgrowThePadding)
{
    // The estimate counts Shift-JIS bytes; the UTF-16 frame grows twice as much.
    options.padding = 128;
    const Bytes tag = Id3v2Builder(3).text("TIT2", 1, u"a").padding(20).build();
    const int i = add(QStringLiteral("f.mp3"), mp3(tag));
    // Going from "a" to 16 characters adds 15 bytes by the Shift-JIS count, within the 20 bytes of
    // padding, but adds 30 bytes in the UTF-16 frame. The write must notice this and grow the
    // file.
    edit(i, FieldTitle, QStringLiteral("abcdefghijklmnop"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_GT(out.size(), tag.size() + audio().size());
    EXPECT_EQ(audioOf(out), audio());
    EXPECT_EQ(v2(reread(i), FieldTitle), QStringLiteral("abcdefghijklmnop"));
}

struct PreserveCase {
    const char* name;
    int version;
    int padding; // option
    int edit;    // 0 replace, 1 insert, 2 remove
};

class PreservationTest : public WriterTest, public ::testing::WithParamInterface<PreserveCase> {};

// The tag holds a title frame, three frames the writer does not edit and, for v2.4, a frame
// flagged with a data length indicator. After replacing, adding or removing a field, all of the
// unedited frames must appear byte for byte, whatever the version and padding option.
TEST_P(PreservationTest, UnknownFramesAndAudioStayByteForByte)
{
    const PreserveCase& c = GetParam();
    options.padding = c.padding;
    FrameOptions dli;
    dli.dataLength = true;
    Id3v2Builder b(c.version);
    b.text("TIT2", 0, u"Title")
        .frame("PRIV", bytes({'o', 'w', 'n', 0, 0xFF, 0xE0, 0xFF, 0}))
        .frame("TXXX", bytes({3, 'k', 0, 'v', 'a', 'l', 'u', 'e'}))
        .frame("GEOB", bytes({0, 'a', '/', 'b', 0, 'f', 0, 'd', 0, 9, 8, 7}));
    if (c.version == 4)
        b.frame("TOPE", textContent(0, u"With DLI"), dli);
    const Bytes tag = b.padding(40).build();
    // The untouched frames start after the 10-byte header and the title frame (a 10-byte frame
    // header plus its content) and end before the 40 padding bytes. This needs TIT2 to be the
    // first frame.
    const std::size_t unknownFrom = 10 + 10 + textContent(0, u"Title").size();
    const Bytes unknown(tag.begin() + std::ptrdiff_t(unknownFrom), tag.end() - 40);
    const int i = add(QStringLiteral("p.mp3"), mp3(tag, v1Bytes("v1")));
    // Edit 1 sets a composer, a row column with no frame in the tag yet; edit 2 empties the title.
    if (c.edit == 0)
        edit(i, FieldTitle, QStringLiteral("A new and rather longer title"));
    else if (c.edit == 1)
        edit(i, ColComposer, QStringLiteral("作曲者"));
    else
        edit(i, FieldTitle, QString());
    ASSERT_EQ(write(i), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_TRUE(contains(out, unknown));
    EXPECT_EQ(audioOf(out), audio());
    EXPECT_TRUE(std::equal(out.end() - 128, out.end(), v1Bytes("v1").begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PreservationTest,
    ::testing::Values(PreserveCase{"V23ReplaceInPlace", 3, 128, 0}, PreserveCase{"V23ReplaceRewrite", 3, 0, 0},
                      PreserveCase{"V23InsertAddingPadding", 3, 2048, 1}, PreserveCase{"V23RemoveInPlace", 3, 128, 2},
                      PreserveCase{"V24ReplaceInPlace", 4, 128, 0}, PreserveCase{"V24InsertRewrite", 4, 0, 1},
                      PreserveCase{"V24RemoveRewrite", 4, 0, 2}, PreserveCase{"V24ReplaceAddingPadding", 4, 4096, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each mix of stamp and padding uses its own file: 128 lets the write go in place, 0 forces a
// rewrite. With stamp off, the modification time must return to the backdated second and its 777
// nanoseconds.
TEST_F(WriterTest, StampDecidesTheFileTime)
{
    for (bool stamp : {false, true}) {
        for (int padding : {128, 0}) {
            options.stamp = stamp;
            options.padding = padding;
            const int i = add(QStringLiteral("s%1%2.mp3").arg(stamp).arg(padding),
                              mp3(Id3v2Builder(3).text("TIT2", 0, u"a").padding(50).build()));
            edit(i, FieldTitle, QStringLiteral("bb"));
            ASSERT_EQ(write(i), RowOutcome::Written);
            const struct stat st = statOf(row(i).path());
            if (stamp) {
                EXPECT_GT(st.st_mtim.tv_sec, 1100000000);
            } else {
                EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
                EXPECT_EQ(st.st_mtim.tv_nsec, 777);
            }
        }
    }
}

struct ReadOnlyCase {
    const char* name;
    Answer answer;
    bool check;
    RowOutcome outcome;
};

class ReadOnlyTest : public WriterTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

// The file is made read-only after loading, so the writer meets it only at write time. Only Yes or
// All with the check box ticked writes, and every other answer skips. The question's title, text
// and check box label are compared exactly.
TEST_P(ReadOnlyTest, AnswersDecide)
{
    const ReadOnlyCase& c = GetParam();
    const Bytes original = mp3(Id3v2Builder(3).text("TIT2", 0, u"a").padding(50).build());
    const int i = add(QStringLiteral("r.mp3"), original);
    ASSERT_EQ(::chmod(QFile::encodeName(row(i).path()).constData(), 0444), 0);
    edit(i, FieldTitle, QStringLiteral("new"));
    prompt.answers = {c.answer};
    prompt.checks = {c.check};
    EXPECT_EQ(write(i), c.outcome);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].title, QStringLiteral("ファイルの書き出し"));
    EXPECT_EQ(prompt.asked[0].text,
              row(i).path() + QStringLiteral("\n\nこのファイルは、読み取り専用なので内容の変更はできません！\n処理を続けますか？"));
    EXPECT_EQ(prompt.asked[0].checkBoxText, QStringLiteral("読み取り専用も処理する"));
    // Masking with 07777 drops the file type bits, leaving permission and special bits.
    EXPECT_EQ(statOf(row(i).path()).st_mode & 07777, 0444u) << "read-only again afterwards";
    if (c.outcome == RowOutcome::Written) {
        EXPECT_EQ(v2(reread(i), FieldTitle), QStringLiteral("new"));
    } else {
        // A skipped row leaves the file untouched and keeps the edit pending.
        EXPECT_EQ(file(i), original);
        EXPECT_NE(v2(row(i), FieldChanged), QStringLiteral("0")) << "the change stays pending";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ReadOnlyTest,
                         ::testing::Values(ReadOnlyCase{"YesWithoutCheckSkips", Answer::Yes, false, RowOutcome::Skipped},
                                           ReadOnlyCase{"YesWithCheckWrites", Answer::Yes, true, RowOutcome::Written},
                                           ReadOnlyCase{"AllWithCheckWrites", Answer::All, true, RowOutcome::Written},
                                           ReadOnlyCase{"AllWithoutCheckSkips", Answer::All, false, RowOutcome::Skipped},
                                           ReadOnlyCase{"NoSkips", Answer::No, true, RowOutcome::Skipped},
                                           ReadOnlyCase{"CancelSkips", Answer::Cancel, true, RowOutcome::Skipped},
                                           ReadOnlyCase{"RefusedSkips", Answer::Abort, true, RowOutcome::Skipped}),
                         [](const auto& info) { return std::string(info.param.name); });

// Refuses to take the owner's write permission away again.
class KeepsWritePermission : public FileOps {
public:
    // Refuses any mode without owner write, so making the file writable works but setting it back
    // to 0444 fails.
    int chmod(const char* path, mode_t mode) override
    {
        if (!(mode & S_IWUSR)) {
            errno = EPERM;
            return -1;
        }
        return FileOps::chmod(path, mode);
    }
};

// The write succeeds, the mode stays 0644, and one message pairs the path with the system's text
// for EPERM.
TEST_F(WriterTest, AReadOnlyModeThatCannotBeRestoredIsReported)
{
    KeepsWritePermission keeps;
    ops = &keeps;
    const int i = add(QStringLiteral("stuck.mp3"), mp3(Id3v2Builder(3).text("TIT2", 0, u"a").padding(50).build()));
    ASSERT_EQ(::chmod(QFile::encodeName(row(i).path()).constData(), 0444), 0);
    edit(i, FieldTitle, QStringLiteral("new"));
    prompt.answers = {Answer::Yes};
    prompt.checks = {true};
    EXPECT_EQ(write(i), RowOutcome::Written);
    EXPECT_EQ(v2(reread(i), FieldTitle), QStringLiteral("new"));
    EXPECT_EQ(statOf(row(i).path()).st_mode & 07777, 0644u);
    // The file stays writable: the user hears of it, with the system's reason.
    EXPECT_EQ(prompt.messages(), std::vector<QString>{QStringLiteral("Quillory|") + row(i).path() + QLatin1Char('\n') +
                                                      systemErrorText(EPERM)});
}

// All answers the question for every later file in the run. With three read-only files only one
// question is asked, and the check box decides whether all three are written or all are skipped.
// The store and the record of questions are cleared between the two rounds.
TEST_F(WriterTest, AllAnswersTheReadOnlyQuestionForTheRestOfTheRun)
{
    for (bool check : {true, false}) {
        store.clear();
        prompt.asked.clear();
        for (int k = 0; k < 3; ++k) {
            const int i = add(QStringLiteral("ro%1%2.mp3").arg(check).arg(k), mp3({}, v1Bytes("x")));
            ASSERT_EQ(::chmod(QFile::encodeName(row(i).path()).constData(), 0444), 0);
            edit(i, FieldTitle, QStringLiteral("y"), true);
        }
        prompt.answers = {Answer::All};
        prompt.checks = {check};
        const WriteSummary s = press();
        EXPECT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(s.written, check ? 3 : 0);
        EXPECT_EQ(s.skipped, check ? 0 : 3);
    }
}

// The first file is read-only and the second writable. Cancel at the question ends the press, so
// the second file's v1 edit is never written and stays pending.
TEST_F(WriterTest, CancelStopsTheRun)
{
    for (int k = 0; k < 2; ++k) {
        const int i = add(QStringLiteral("c%1.mp3").arg(k), mp3({}, v1Bytes("x")));
        if (k == 0)
            ASSERT_EQ(::chmod(QFile::encodeName(row(i).path()).constData(), 0444), 0);
        edit(i, FieldTitle, QStringLiteral("y"), true);
    }
    prompt.answers = {Answer::Cancel};
    const WriteSummary s = press();
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(s.written, 0);
    EXPECT_NE(v1(row(1), FieldChanged), QStringLiteral("0"));
}

TEST_F(WriterTest, FailureHalfWayLeavesTheFileAndTheRowAsTheyWere)
{
    // Padding option 0 forces a rewrite, and a write budget of half the file's size makes that
    // rewrite fail in the middle.
    options.padding = 0;
    const Bytes original = mp3(Id3v2Builder(3).text("TIT2", 0, u"a").padding(10).build(), v1Bytes("v1"));
    const int i = add(QStringLiteral("x.mp3"), original);
    edit(i, FieldTitle, QStringLiteral("a title that needs a rewrite"));
    FailingOps failing;
    failing.budget = original.size() / 2;
    ops = &failing;
    EXPECT_EQ(write(i), RowOutcome::Failed);
    EXPECT_EQ(file(i), original);
    // QDir::Hidden is included so that a temporary file whose name starts with a dot would also be
    // counted.
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0], QStringLiteral("Quillory|") + row(i).path() + QLatin1Char('\n') + systemErrorText(ENOSPC));
    EXPECT_NE(v2(row(i), FieldChanged), QStringLiteral("0"));
    EXPECT_EQ(v2(row(i), FieldTitle), QStringLiteral("a title that needs a rewrite"));
}

// The file is removed after loading, so the failure comes when the writer opens it, and the
// message ends with the text for ENOENT.
TEST_F(WriterTest, MissingFileShowsTheSystemError)
{
    const int i = add(QStringLiteral("gone.mp3"), mp3({}));
    edit(i, FieldTitle, QStringLiteral("t"));
    QFile::remove(row(i).path());
    EXPECT_EQ(write(i), RowOutcome::Failed);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_TRUE(prompt.messages()[0].endsWith(row(i).path() + QLatin1Char('\n') + systemErrorText(ENOENT)));
}

struct NewTagCase {
    const char* name;
    int versionIndex;
    int encodingIndex;
    QString kind;
    QString code;
};

class NewTagTest : public WriterTest, public ::testing::WithParamInterface<NewTagCase> {};

// In these cases versionIndex 1, 2 and 3 give v2.2, v2.3 and v2.4, and encodingIndex 0, 1 and 2
// give Shift-JIS, UTF-16 and UTF-8. v2.3 with UTF-8 is written as UTF-16 LE. The file starts with
// no ID3v2 tag, so every write creates one.
TEST_P(NewTagTest, CreatesTheChosenVersionAndEncoding)
{
    const NewTagCase& c = GetParam();
    options.versionIndex = c.versionIndex;
    options.encodingIndex = c.encodingIndex;
    const int i = add(QStringLiteral("n.mp3"), mp3({}, v1Bytes("v1")));
    edit(i, FieldTitle, QStringLiteral("春の歌"));
    edit(i, FieldArtist, QStringLiteral("歌手"));
    edit(i, FieldComment, QStringLiteral("コメント"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_EQ(audioOf(out), audio());
    EXPECT_EQ(v2(row(i), FieldTagKind), c.kind);
    const ListRow again = reread(i);
    EXPECT_EQ(v2(again, FieldTagKind), c.kind);
    EXPECT_EQ(v2(again, FieldTitle), QStringLiteral("春の歌"));
    EXPECT_EQ(v2(again, FieldComment), QStringLiteral("コメント"));
    EXPECT_EQ(again.sub[ColTextCode], c.code);
    EXPECT_EQ(row(i).sub[ColTextCode], c.code) << "the row shows what the loader will";
    // The size column shows the new header's size field.
    EXPECT_EQ(row(i).sub[ColTagSize], QString::number(readSynchsafe32(out.data() + 6)));
}

INSTANTIATE_TEST_SUITE_P(Choices, NewTagTest,
                         ::testing::Values(NewTagCase{"V22ShiftJis", 1, 0, QStringLiteral("v2.2"), QStringLiteral("Sjis")},
                                           NewTagCase{"V23Utf16", 2, 1, QStringLiteral("v2.3"), QStringLiteral("Utf16 le")},
                                           NewTagCase{"V23Utf8BecomesUtf16", 2, 2, QStringLiteral("v2.3"),
                                                      QStringLiteral("Utf16 le")},
                                           NewTagCase{"V24Utf8", 3, 2, QStringLiteral("v2.4"), QStringLiteral("Utf8")}),
                         [](const auto& info) { return std::string(info.param.name); });

// U+00FF in UTF-16 LE is FF 00, and the FF FE mark precedes it, so the new tag holds FF bytes for
// the unsynchronisation scheme to act on. Bit 0x80 of header byte 5 is that scheme's flag.
TEST_F(WriterTest, UnsynchronisationOptionAppliesToANewTag)
{
    options.unsynchronise = true;
    options.encodingIndex = 1;
    const int i = add(QStringLiteral("u.mp3"), mp3({}));
    edit(i, FieldTitle, QStringLiteral("ÿÿ"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_EQ(out[5] & 0x80, 0x80);
    EXPECT_EQ(row(i).sub[ColUnsync], QStringLiteral("有り"));
    EXPECT_EQ(v2(reread(i), FieldTitle), QStringLiteral("ÿÿ"));
    EXPECT_EQ(audioOf(out), audio());
}

// With genreAsReference, genre 17 is stored as the text "(17)" in TCON, and the loader turns it
// back into the Japanese name.
TEST_F(WriterTest, GenreIsStoredAsReferenceWhenAsked)
{
    options.genreAsReference = true;
    const int i = add(QStringLiteral("g.mp3"), mp3(Id3v2Builder(3).text("TCON", 0, u"Pop").padding(30).build()));
    edit(i, FieldGenre, genreNameIn(GenreLanguage::Japanese, 17));
    ASSERT_EQ(write(i), RowOutcome::Written);
    EXPECT_TRUE(contains(file(i), textContent(0, u"(17)")));
    EXPECT_EQ(v2(reread(i), FieldGenre), genreNameIn(GenreLanguage::Japanese, 17));
}

// versionIndex 0 makes an RMP3 RIFF file, and renameToRmp moves it from the .mp3 name to .rmp.
// Offset 20 is the 12-byte RIFF header plus the data chunk's 8-byte header, so the audio opens the
// data chunk. The v1 block stays at the end, and the row's tag size column must match what a
// reread gives.
TEST_F(WriterTest, RiffMp3IsMadeAndRenamedWhenAsked)
{
    options.versionIndex = 0;
    options.renameToRmp = true;
    const int i = add(QStringLiteral("w.mp3"), mp3({}, v1Bytes("v1", 0, 3)));
    edit(i, FieldTitle, QStringLiteral("題名"));
    edit(i, FieldArtist, QStringLiteral("歌手"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    EXPECT_TRUE(row(i).path().endsWith(QLatin1String("w.rmp")));
    EXPECT_FALSE(QFileInfo::exists(dir.path(QStringLiteral("w.mp3"))));
    const Bytes out = file(i);
    EXPECT_EQ(riff::FormOf(out), riff::Form::Rmp3);
    EXPECT_TRUE(std::equal(audio().begin(), audio().end(), out.begin() + 20)) << "the audio in the data chunk";
    EXPECT_TRUE(std::equal(out.end() - 128, out.end(), v1Bytes("v1", 0, 3).begin()));
    EXPECT_EQ(v2(row(i), FieldTagKind), QStringLiteral("riff"));
    const ListRow again = reread(i);
    EXPECT_EQ(v2(again, FieldTagKind), QStringLiteral("riff"));
    EXPECT_EQ(v2(again, FieldTitle), QStringLiteral("題名"));
    EXPECT_EQ(v2(again, FieldTrack), QStringLiteral("3"));
    EXPECT_EQ(row(i).sub[ColTagSize], again.sub[ColTagSize]);
}

// The conversion still happens, but because k.rmp exists the file keeps its .mp3 name, the other
// file is untouched, and one message reports the failed rename.
TEST_F(WriterTest, RenameNeverReplacesAnExistingFile)
{
    options.versionIndex = 0;
    options.renameToRmp = true;
    const QString other = dir.write(QStringLiteral("k.rmp"), bytes("keep me"));
    const int i = add(QStringLiteral("k.mp3"), mp3({}));
    edit(i, FieldTitle, QStringLiteral("t"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    EXPECT_EQ(test::readBytes(other), bytes("keep me"));
    EXPECT_TRUE(row(i).path().endsWith(QLatin1String("k.mp3")));
    EXPECT_EQ(riff::FormOf(file(i)), riff::Form::Rmp3);
    EXPECT_EQ(prompt.messages().size(), 1u);
}

// A .rmp file holding plain MP3 data that gets a new v2.3 tag is renamed to .mp3 and starts with
// "ID3".
TEST_F(WriterTest, RmpWithANewId3v2TagBecomesMp3)
{
    options.versionIndex = 2;
    const int i = add(QStringLiteral("z.rmp"), mp3({}));
    edit(i, FieldTitle, QStringLiteral("t"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    EXPECT_TRUE(row(i).path().endsWith(QLatin1String("z.mp3")));
    EXPECT_TRUE(startsWith(file(i), "ID3"));
}

// A WAVE file takes no ID3v1 block: the bytes stay the same, yet the v1 change mask is cleared.
TEST_F(WriterTest, WaveV1ChangesWriteNothing)
{
    const Bytes wave = RiffBuilder("WAVE").format(2, 44100, 16).data(Bytes(400, 3)).list(InfoListBuilder().entry("INAM", "x")).build();
    const int i = add(QStringLiteral("a.wav"), wave);
    edit(i, FieldTitle, QStringLiteral("v1 title"), true);
    write(i);
    EXPECT_EQ(file(i), wave);
    EXPECT_EQ(v1(row(i), FieldChanged), QStringLiteral("0"));
}

// The expected data chunk header is "data" plus a little-endian size built from two bytes, so the
// samples must stay under 65536 bytes. Bytes 4 to 7 must equal the file size minus 8, and the
// unedited IART entry must survive.
TEST_F(WriterTest, WaveInfoIsWrittenAndTheAudioStays)
{
    const Bytes pcm = test::silentStream({}, 3); // any bytes will do as samples
    const Bytes wave = RiffBuilder("WAVE")
                           .format(2, 44100, 16)
                           .list(InfoListBuilder().entry("INAM", "old").entry("IART", "artist"))
                           .data(pcm)
                           .build();
    const int i = add(QStringLiteral("b.wav"), wave);
    edit(i, FieldTitle, QStringLiteral("朝の歌"));
    edit(i, FieldComment, QStringLiteral("comment"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_TRUE(contains(out, concat({bytes("data"), bytes({std::uint8_t(pcm.size()), std::uint8_t(pcm.size() >> 8), 0, 0}), pcm})));
    EXPECT_EQ(readU32LE(out.data() + 4), out.size() - 8);
    const ListRow again = reread(i);
    EXPECT_EQ(v2(again, FieldTitle), QStringLiteral("朝の歌"));
    EXPECT_EQ(v2(again, FieldArtist), QStringLiteral("artist"));
    EXPECT_EQ(row(i).sub[ColTagSize], again.sub[ColTagSize]);
}

TEST_F(WriterTest, WaveWhoseAudioLengthIsUnknownIsRefusedWithTheReason)
{
    // A recording cut off before its sizes were filled in: the audio runs to the end.
    const Bytes wave = RiffBuilder("WAVE")
                           .format(1, 8000, 8)
                           .chunkBytes(test::riffChunk("data", Bytes(500, 0x80), 0u))
                           .declaredSize(4)
                           .build();
    const int i = add(QStringLiteral("cut.wav"), wave);
    edit(i, FieldTitle, QStringLiteral("題名"));
    // The write is refused, the bytes stay as they were, and the message pairs the path with the
    // refusal text for OpenAudio.
    EXPECT_EQ(write(i), RowOutcome::Failed);
    EXPECT_EQ(file(i), wave);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0], QStringLiteral("Quillory|") + row(i).path() + QLatin1Char('\n') +
                                      riff::RefusalText(riff::RiffRefusal::OpenAudio));
}

TEST_F(WriterTest, RiffMp3WithoutADataChunkIsRefusedWithTheReason)
{
    // Found by fuzzing: with no data chunk the audio lies somewhere unknown; a new LIST
    // and ID3v1 block went inside a chunk that runs past the end of the file.
    const Bytes rmp = RiffBuilder("RMP3").chunkBytes(test::riffChunk("mata", test::silentStream({}, 2), 100000u)).build();
    const int i = add(QStringLiteral("nodata.rmp"), rmp);
    // Both sides are edited, so neither a new LIST chunk nor an ID3v1 block may be written. The
    // message must name the data chunk.
    edit(i, FieldTitle, QStringLiteral("題名"));
    edit(i, FieldTitle, QStringLiteral("題名"), true);
    EXPECT_EQ(write(i), RowOutcome::Failed);
    EXPECT_EQ(file(i), rmp);
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_TRUE(prompt.messages()[0].contains(QStringLiteral("data チャンク"))) << prompt.messages()[0].toStdString();
}

// A v2.4 tag with a SEEK frame loads with the kind "SEEK". A write fails and leaves both the file
// and the pending edit.
TEST_F(WriterTest, SeekTagsAreShownReportedAndLeft)
{
    const Bytes tag = Id3v2Builder(4).text("TIT2", 3, u"x").frame("SEEK", bytes({0, 0, 0, 9})).padding(20).build();
    const Bytes original = mp3(tag);
    const int i = add(QStringLiteral("seek.mp3"), original);
    edit(i, FieldTitle, QStringLiteral("y"));
    EXPECT_EQ(write(i), RowOutcome::Failed);
    EXPECT_EQ(file(i), original);
    EXPECT_EQ(v2(row(i), FieldTagKind), QStringLiteral("SEEK"));
    EXPECT_NE(v2(row(i), FieldChanged), QStringLiteral("0"));
}

class PictureWriteTest : public WriterTest {
protected:
    QString jpegFile(QColor colour)
    {
        // Noise, so that the picture is larger than the smallest tag the loader searches.
        QImage image(64, 32, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor::fromRgb(colour.red() ^ (x * 37 % 256), (x * y) % 256, y * 8 % 256));
        // value_or writes an empty file if JPEG encoding fails, which the later decode checks
        // would catch.
        return dir.write(QStringLiteral("cover.jpg"), EncodeJpeg(image).value_or(Bytes()));
    }
};

// ColPicture holds a command. A file path attaches that picture with the description column as its
// text, "info" keeps the picture and renews only its description, and 削除 removes it. After each
// write the title and the audio must be intact.
TEST_F(PictureWriteTest, AttachReplaceDescribeAndRemove)
{
    options.padding = 128;
    const int i = add(QStringLiteral("pic.mp3"), mp3(Id3v2Builder(3).text("TIT2", 0, u"t").padding(100).build()));
    const QString picture = jpegFile(Qt::red);
    row(i).sub[ColPictureDescription] = QStringLiteral("表紙");
    edit(i, ColPicture, picture);
    ASSERT_EQ(write(i), RowOutcome::Written);
    EXPECT_EQ(row(i).sub[ColPicture], QStringLiteral("有り"));
    Bytes out = file(i);
    // FirstPictureData reads the picture bytes from the tag slice as v2.3; they must decode back
    // to the 64 by 32 image.
    std::optional<Bytes> data = FirstPictureData(Bytes(out.begin(), out.begin() + 10 + readSynchsafe32(out.data() + 6)), 3);
    ASSERT_TRUE(data);
    EXPECT_EQ(DecodeJpeg(*data).size(), QSize(64, 32));
    ListRow again = reread(i);
    EXPECT_EQ(again.sub[ColPicture], QStringLiteral("有り"));
    EXPECT_EQ(again.sub[ColPictureDescription], QStringLiteral("表紙"));
    EXPECT_EQ(audioOf(out), audio());

    // "info": the same picture with a new description.
    row(i).sub[ColPictureDescription] = QStringLiteral("裏");
    edit(i, ColPicture, QStringLiteral("info"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    out = file(i);
    // Identical picture bytes after the "info" write show that only the description changed.
    EXPECT_EQ(FirstPictureData(Bytes(out.begin(), out.begin() + 10 + readSynchsafe32(out.data() + 6)), 3), data);
    EXPECT_EQ(reread(i).sub[ColPictureDescription], QStringLiteral("裏"));

    edit(i, ColPicture, QStringLiteral("削除"));
    ASSERT_EQ(write(i), RowOutcome::Written);
    EXPECT_EQ(row(i).sub[ColPicture], QString());
    EXPECT_EQ(reread(i).sub[ColPicture], QString());
    EXPECT_EQ(audioOf(file(i)), audio());
    EXPECT_EQ(v2(reread(i), FieldTitle), QStringLiteral("t"));
}

// The picture file is removed after the edit but before the write. The title is still written, the
// picture column becomes empty, and no APIC frame is found (a negative position).
TEST_F(PictureWriteTest, VanishedPictureFileWritesNoPicture)
{
    const int i = add(QStringLiteral("v.mp3"), mp3(Id3v2Builder(3).text("TIT2", 0, u"t").padding(10).build()));
    const QString picture = jpegFile(Qt::blue);
    edit(i, ColPicture, picture);
    edit(i, FieldTitle, QStringLiteral("u"));
    QFile::remove(picture);
    ASSERT_EQ(write(i), RowOutcome::Written);
    EXPECT_EQ(row(i).sub[ColPicture], QString());
    EXPECT_LT(id3v2::GetFrameText(file(i), 3, "APIC").position, 0);
}

class WmaWriteTest : public WriterTest {
protected:
    // Finds the ASF data object by its GUID and returns as many bytes as its 64-bit little-endian
    // size at offset 16 gives; 24 is that GUID plus the size field. A size past the end of the
    // file gives an empty result.
    static Bytes dataObjectOf(const Bytes& file)
    {
        const asf::Guid g = asf::guids::kData;
        auto at = std::search(file.begin(), file.end(), g.bytes.begin(), g.bytes.end());
        if (at == file.end() || file.end() - at < 24)
            return {};
        const std::uint64_t size = readU64LE(&*at + 16);
        if (size > std::uint64_t(file.end() - at))
            return {};
        return Bytes(at, at + std::ptrdiff_t(size));
    }
    QString attribute(int i, const QString& name)
    {
        WmaOpenResult opened = OpenWmaEditor(row(i).path());
        if (!opened)
            return QStringLiteral("<unreadable>");
        const WmaValue v = ReadWmaAttribute(*opened.editor, name);
        CloseWmaEditor(*opened.editor);
        return v.found ? v.text : QStringLiteral("<none>");
    }
};

// The data object is compared byte for byte with the original, so writing the attributes and the
// v1 block must leave the audio packets untouched.
TEST_F(WmaWriteTest, BothSidesWriteTheAttributesThenTheId3v1Block)
{
    const Bytes original = test::AsfFileBuilder::standard().child(test::contentDescription(QStringLiteral("old"))).build();
    const int i = add(QStringLiteral("a.wma"), original);
    ASSERT_EQ(v2(row(i), FieldTagKind), QStringLiteral("wma"));
    edit(i, FieldTitle, QStringLiteral("新しい題名"));
    edit(i, FieldAlbum, QStringLiteral("アルバム"));
    edit(i, FieldTitle, QStringLiteral("v1 title"), true);
    const WriteSummary s = press();
    EXPECT_EQ(s.written, 1);
    const Bytes out = file(i);
    EXPECT_EQ(dataObjectOf(out), dataObjectOf(original));
    EXPECT_FALSE(dataObjectOf(out).empty());
    EXPECT_EQ(sjisText(Bytes(out.end() - 128, out.end()), 3, 30), QStringLiteral("v1 title"));
    const ListRow again = reread(i);
    EXPECT_EQ(v2(again, FieldTitle), QStringLiteral("新しい題名"));
    EXPECT_EQ(v2(again, FieldAlbum), QStringLiteral("アルバム"));
    EXPECT_EQ(v1(again, FieldTitle), QStringLiteral("v1 title"));
    EXPECT_EQ(v2(row(i), FieldChanged), QStringLiteral("0"));
    EXPECT_EQ(v1(row(i), FieldChanged), QStringLiteral("0"));
}

TEST_F(WmaWriteTest, ATagInsideTheHeaderIsNoId3v1Block)
{
    // Found by fuzzing: a file cut after its header, whose last 128 bytes start with
    // "TAG" inside the header's padding object. A v1 edit rewrote the header's bytes.
    Bytes original = test::AsfFileBuilder::standard().child(test::paddingObject(200)).header();
    // With 30 bytes past the header, the last 128 bytes begin 98 bytes before the header's end.
    original.resize(original.size() + 30, 0);
    std::copy_n("TAG", 3, original.end() - 128);
    const int i = add(QStringLiteral("h.wma"), original);
    edit(i, FieldTitle, QStringLiteral("v1 title"), true);
    const WriteSummary s = press(WriteWhich::V1);
    // No row counts as written and the bytes are unchanged.
    EXPECT_EQ(s.written, 0);
    EXPECT_EQ(file(i), original);
}

// Found by fuzzing: the last 128 bytes start with "TAG" inside the data object as its
// size states it. A v1 edit rewrote the end of the audio; it is refused, with the reason.
TEST_F(WmaWriteTest, ATagInsideTheDataObjectIsNotRewritten)
{
    Bytes original = test::AsfFileBuilder::standard().packets(Bytes(400, 0x82)).build();
    // The planted "TAG" lies inside the data object as its size states; dataObjectOf confirms that
    // the object is whole.
    std::copy_n("TAG", 3, original.end() - 128);
    const int i = add(QStringLiteral("d.wma"), original);
    ASSERT_FALSE(dataObjectOf(original).empty());
    edit(i, FieldTitle, QStringLiteral("v1 title"), true);
    EXPECT_EQ(write(i, WriteWhich::V1), RowOutcome::Failed);
    EXPECT_EQ(file(i), original);
    const std::vector<QString> shown = prompt.messages();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) { return m.contains(QStringLiteral("WMA のデータ部分")); }));
}

// 0440 gives no one write permission. After both sides are written, exactly that mode must come
// back.
TEST_F(WmaWriteTest, ReadOnlyWmaIsReadOnlyAgainAfterBothSides)
{
    const int i = add(QStringLiteral("ro.wma"), test::AsfFileBuilder::standard().build());
    ASSERT_EQ(::chmod(QFile::encodeName(row(i).path()).constData(), 0440), 0);
    edit(i, FieldTitle, QStringLiteral("題名"));
    edit(i, FieldTitle, QStringLiteral("v1"), true);
    prompt.answers = {Answer::All};
    prompt.checks = {true};
    EXPECT_EQ(press().written, 1);
    EXPECT_EQ(statOf(row(i).path()).st_mode & 07777, 0440u);
    EXPECT_EQ(attribute(i, QStringLiteral("Title")), QStringLiteral("題名"));
    const Bytes out = file(i);
    EXPECT_EQ(sjisText(Bytes(out.end() - 128, out.end()), 3, 30), QStringLiteral("v1"));
}

struct TrackCase {
    const char* name;
    Answer answer;
    QString track;
    QString wantTrack;       // WM/Track afterwards
    QString wantTrackNumber; // WM/TrackNumber afterwards
    bool optionAfter;        // "トラック番号はWM/TrackNumberに設定する"
};

class WmaTrackTest : public WmaWriteTest, public ::testing::WithParamInterface<TrackCase> {};

// With wmaTrackNumberAttr off, writing a track asks first. The test builds its own context so that
// ctx.cancelled can be read afterwards. No turns the option on, and Cancel writes neither
// attribute.
TEST_P(WmaTrackTest, QuestionBeforeWmTrack)
{
    const TrackCase& c = GetParam();
    options.wmaTrackNumberAttr = false;
    const int i = add(QStringLiteral("t.wma"), test::AsfFileBuilder::standard().build());
    edit(i, FieldTrack, c.track);
    prompt.answers = {c.answer};
    WriterContext ctx(options, &genres, prompt);
    WriteButtonClick(store, WriteWhich::V2, ctx);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].title, QStringLiteral("WMAファイルの WM/Track属性の書込み確認"));
    EXPECT_EQ(prompt.asked[0].buttons.size(), 4);
    EXPECT_EQ(attribute(i, QStringLiteral("WM/Track")), c.wantTrack);
    EXPECT_EQ(attribute(i, QStringLiteral("WM/TrackNumber")), c.wantTrackNumber);
    EXPECT_EQ(options.wmaTrackNumberAttr, c.optionAfter);
    EXPECT_EQ(ctx.cancelled, c.answer == Answer::Cancel);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WmaTrackTest,
    ::testing::Values(TrackCase{"YesWritesWmTrack", Answer::Yes, QStringLiteral("7"), QStringLiteral("7"),
                                QStringLiteral("<none>"), false},
                      TrackCase{"AllWritesWmTrack", Answer::All, QStringLiteral("0"), QStringLiteral("0"),
                                QStringLiteral("<none>"), false},
                      TrackCase{"NoSwitchesToTrackNumber", Answer::No, QStringLiteral("0"), QStringLiteral("<none>"),
                                QStringLiteral("1"), true},
                      TrackCase{"CancelWritesNothing", Answer::Cancel, QStringLiteral("7"), QStringLiteral("<none>"),
                                QStringLiteral("<none>"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// All answers the question for every file in the press: three files give one question, and the
// third file gets WM/Track "3".
TEST_F(WmaWriteTest, YesToAllAsksOnceForTheRun)
{
    options.wmaTrackNumberAttr = false;
    for (int k = 0; k < 3; ++k) {
        const int i = add(QStringLiteral("t%1.wma").arg(k), test::AsfFileBuilder::standard().build());
        edit(i, FieldTrack, QString::number(k + 1));
    }
    prompt.answers = {Answer::All};
    EXPECT_EQ(press(WriteWhich::V2).written, 3);
    EXPECT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(attribute(2, QStringLiteral("WM/Track")), QStringLiteral("3"));
}

// load(i) refreshes the row from the file before the second edit. "3/12" is no plain number, so
// the write deletes WM/TrackNumber instead of storing it.
TEST_F(WmaWriteTest, TrackThatIsNoNumberDeletesTheAttribute)
{
    const int i = add(QStringLiteral("d.wma"), test::AsfFileBuilder::standard().build());
    edit(i, FieldTrack, QStringLiteral("4"));
    ASSERT_EQ(press(WriteWhich::V2).written, 1);
    EXPECT_EQ(attribute(i, QStringLiteral("WM/TrackNumber")), QStringLiteral("4"));
    load(i);
    edit(i, FieldTrack, QStringLiteral("3/12"));
    ASSERT_EQ(press(WriteWhich::V2).written, 1);
    EXPECT_EQ(attribute(i, QStringLiteral("WM/TrackNumber")), QStringLiteral("<none>"));
}

// A frame of the ID3v2 tag (payload as read) or a top-level RIFF chunk (its bytes);
// edited: the title frame, or the LIST chunk and the RIFF header that a write renews.
struct Part {
    std::string id;
    Bytes content;
    bool edited = false;
    // edited is left out, so parts match on id and content alone.
    bool operator==(const Part& o) const { return id == o.id && content == o.content; }
};

std::vector<Part> partsOf(const Bytes& bytes, const QString& ext)
{
    std::vector<Part> parts;
    id3v2::Header h;
    // The tag is used only when its stated size fits in the bytes, and OpenTag gets exactly the
    // tag with its header.
    if (id3v2::ParseHeader(bytes, h) && 10 + std::uint64_t(h.size) <= bytes.size()) {
        const std::optional<id3v2::EditableTag> tag =
            id3v2::OpenTag(ByteView(bytes).first(10 + std::size_t(h.size)));
        if (!tag)
            return parts;
        for (const id3v2::Frame& f : id3v2::WalkFrames(tag->tag, tag->version)) {
            Bytes scratch, inflated;
            // The payload is copied into Bytes within the same iteration, while scratch and
            // inflated are still alive.
            const std::optional<ByteView> payload =
                id3v2::FramePayload(tag->tag, f, tag->version, false, scratch, inflated);
            const std::string id(f.id(tag->tag));
            // Title frames, TIT2 or the v2.2 TT2, are marked as edited and are not compared.
            parts.push_back({id, payload ? Bytes(payload->begin(), payload->end()) : Bytes(), id == "TIT2" || id == "TT2"});
        }
    } else if (ext == QLatin1String(".wav") && startsWith(bytes, "RIFF")) {
        // WalkRiffChunks reads through a FileReader, so the bytes are first written to a scratch
        // file.
        ScratchFolder scratch;
        FileReader reader;
        if (!reader.open(scratch.write(QStringLiteral("w.wav"), bytes)))
            return parts;
        for (const riff::RiffChunk& c : riff::WalkRiffChunks(reader, reader.size()).chunks) {
            // Chunks that do not fit are skipped, a part's end is clamped to the file size, and
            // the edited flag follows listInfo.
            if (!c.fits)
                continue;
            const std::size_t from = std::size_t(c.at), to = std::size_t(std::min<std::uint64_t>(c.at + 8 + c.size, bytes.size()));
            parts.push_back({std::string(c.id.begin(), c.id.end()), Bytes(bytes.begin() + std::ptrdiff_t(from),
                                                                          bytes.begin() + std::ptrdiff_t(to)),
                             c.listInfo});
        }
    }
    return parts;
}

// Runs each available peer sample through a two-sided edit and a write; with no samples the test
// is skipped.
TEST_F(WriterTest, PeerSamplesSurviveAWrite)
{
    const QStringList files = test::peerSampleFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int tried = 0;
    int compared = 0;
    for (const QString& source : files) {
        QString ext = LowerExtension(source);
        if (ext == QLatin1String(".id3"))
            ext = QStringLiteral(".mp3"); // a bare tag: written as an MP3 of no audio
        if (ext != QLatin1String(".mp3") && ext != QLatin1String(".wav") && ext != QLatin1String(".wma") &&
            ext != QLatin1String(".rmp"))
            continue;
        const Bytes original = test::readBytes(source);
        // Samples over 16 MiB are skipped.
        if (original.size() > 16 * 1024 * 1024)
            continue;
        store.clear();
        const int i = add(QStringLiteral("sample%1").arg(tried) + ext, original);
        edit(i, FieldTitle, QStringLiteral("検査"));
        edit(i, FieldTitle, QStringLiteral("check"), true);
        prompt.answers.clear();
        prompt.shown.clear();
        const std::vector<Part> partsBefore = partsOf(original, ext);
        const RowOutcome o = write(i);
        ++tried;
        if (o != RowOutcome::Written) {
            // One side may have been written before the other was refused; then the
            // refusal was said.
            EXPECT_TRUE(file(i) == original || !prompt.messages().empty())
                << "a write that failed changed " << source.toStdString() << " without a word";
            continue;
        }
        const ListRow again = reread(i);
        EXPECT_NE(v2(again, FieldTagKind), QStringLiteral("err")) << source.toStdString();
        // The audio comparison is made only for MP3 files whose original tag fits in the file and
        // whose output still starts with an ID3v2 tag. Otherwise audioOf would cut the two files
        // at unrelated places.
        const bool wholeTag = original.size() >= 10 && startsWith(original, "ID3") &&
                              10 + std::size_t(readSynchsafe32(original.data() + 6)) <= original.size();
        if (ext == QLatin1String(".mp3") && wholeTag && startsWith(file(i), "ID3"))
            EXPECT_EQ(audioOf(file(i)), audioOf(original)) << source.toStdString();
        // Every frame or chunk that was not edited is still there with the same content.
        const std::vector<Part> partsAfter = partsOf(file(i), ext);
        for (const Part& p : partsBefore)
            if (!p.edited && ++compared)
                EXPECT_NE(std::find(partsAfter.begin(), partsAfter.end(), p), partsAfter.end())
                    << source.toStdString() << ": " << p.id << " lost";
    }
    EXPECT_GT(tried, 0);
    EXPECT_GT(compared, 100) << "the samples gave too few frames and chunks to compare";
}

// ---------------------------------------------------------------- files that do not tell the truth

bool mentions(const std::vector<QString>& messages, const QString& what)
{
    return std::any_of(messages.begin(), messages.end(), [&](const QString& m) { return m.contains(what); });
}

// The header claims 100000 bytes, far beyond the file. The write is refused with a message naming
// the path, the bytes stay the same, and the edit stays pending.
TEST_F(WriterTest, TagSizeBeyondTheFileIsNotWritten)
{
    const Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"t").declaredSize(100000).build();
    const int i = add(QStringLiteral("past.mp3"), concat({tag, audio()}));
    const Bytes before = file(i);
    edit(i, FieldTitle, QStringLiteral("new"));
    EXPECT_EQ(write(i, WriteWhich::V2), RowOutcome::Failed);
    EXPECT_EQ(file(i), before);
    EXPECT_TRUE(mentions(prompt.messages(), row(i).path()));
    EXPECT_NE(v2(row(i), FieldChanged), QStringLiteral("0"));
}

TEST_F(WriterTest, TagSizeWithTopBitsSetIsNotWritten)
{
    // Found by fuzzing: size bytes 00 00 01 FF are no syncsafe number. This reader
    // adds them whole (383), other readers mask them (255): a rewrite took 128 bytes of
    // what they play as audio into the new tag.
    Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"old").padding(200).build();
    ASSERT_LE(tag.size(), 10u + 255);
    // Padding the tag to exactly 265 bytes makes it end, under the masking reading, where the 200
    // zero bytes and the audio begin.
    tag.resize(10 + 255, 0);
    tag[8] = 0x01;
    tag[9] = 0xFF;
    const Bytes music = concat({Bytes(200, 0x00), audio()});
    const int i = add(QStringLiteral("topbits.mp3"), concat({tag, music}));
    const Bytes before = file(i);
    edit(i, FieldTitle, QStringLiteral("new"));
    EXPECT_EQ(write(i, WriteWhich::V2), RowOutcome::Failed);
    EXPECT_EQ(file(i), before);
    EXPECT_TRUE(mentions(prompt.messages(), row(i).path()));
}

TEST_F(WriterTest, TagSizeCoveringTheFirstAudioBytesNeverMovesThem)
{
    // The size field claims 40 bytes more than frames and padding: the first audio
    // bytes lie inside what the header calls the tag.
    const Bytes real = Id3v2Builder(3).text("TIT2", 0, u"old").padding(16).build();
    Bytes tag = real;
    // The size field becomes the real frames and padding plus 40, so the header's tag reaches 40
    // bytes into audio(). Both a title that fits in the 16 bytes of padding and one that does not
    // must leave audio() whole somewhere in the output.
    writeSynchsafe32(tag.data() + 6, std::uint32_t(real.size() - 10 + 40));
    for (const QString& title : {QStringLiteral("o"), QStringLiteral("a longer title that does not fit")}) {
        SCOPED_TRACE(title.toStdString());
        const int i = add(QStringLiteral("over%1.mp3").arg(title.size()), concat({tag, audio()}));
        edit(i, FieldTitle, title);
        ASSERT_EQ(write(i, WriteWhich::V2), RowOutcome::Written);
        const Bytes out = file(i);
        EXPECT_TRUE(contains(out, audio())) << "the audio is no longer one piece";
        EXPECT_EQ(v2(reread(i), FieldTitle), title);
    }
}

TEST_F(WriterTest, FooterTagIsWrittenAndTheFooterDropped)
{
    Bytes tag = Id3v2Builder(4).headerFlags(id3v2::kFlagFooter).text("TIT2", 3, u"題名").text("TPE1", 3, u"歌手").build();
    // The footer copies the header with "3DI" as its id.
    Bytes footer(tag.begin(), tag.begin() + 10);
    std::copy_n("3DI", 3, footer.begin());
    const int i = add(QStringLiteral("footer.mp3"), concat({tag, footer, audio()}));
    edit(i, FieldTitle, QStringLiteral("新しい題名"));
    ASSERT_EQ(write(i, WriteWhich::V2), RowOutcome::Written);
    const Bytes out = file(i);
    EXPECT_FALSE(out[5] & id3v2::kFlagFooter);
    // audioOf skips only the header and its stated size, so this equality also shows the 10 footer
    // bytes are gone.
    EXPECT_EQ(audioOf(out), audio());
    const ListRow r = reread(i);
    EXPECT_EQ(v2(r, FieldTitle), QStringLiteral("新しい題名"));
    EXPECT_EQ(v2(r, FieldArtist), QStringLiteral("歌手"));
}

// The extension says MP3, RMP or WAVE, but the bytes are of another kind. With both sides edited,
// the write fails with the file unchanged, and the message names the kind found.
TEST_F(WriterTest, ContentsOfAnotherKindAreNeverGivenATag)
{
    const Bytes asf = test::AsfFileBuilder::standard().child(test::contentDescription(QStringLiteral("wma"))).build();
    const struct {
        const char* name;
        Bytes content;
        const char* why;
    } cases[] = {
        {"asf.mp3", asf, "WMA (ASF)"},
        {"asf.rmp", asf, "WMA (ASF)"},
        {"mpeg.wav", audio(), "WAVE (RIFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.shown.clear();
        const int i = add(QString::fromLatin1(c.name), c.content);
        edit(i, FieldTitle, QStringLiteral("x"));
        edit(i, FieldTitle, QStringLiteral("x"), true);
        EXPECT_EQ(write(i), RowOutcome::Failed);
        EXPECT_EQ(file(i), c.content);
        EXPECT_TRUE(mentions(prompt.messages(), QString::fromLatin1(c.why)));
    }
}

// The title's é and emoji have no Shift-JIS form, and the 44-byte album is cut to fit its 30
// bytes. The row is made to show what the file now holds, while the fitting artist stays as typed.
// One message names the path, the lost title and the cut, but not the artist.
TEST_F(WriterTest, TextAShiftJisTagCannotHoldIsReportedAndTheRowShowsTheFile)
{
    const int i = add(QStringLiteral("loss.mp3"), mp3({}, v1Bytes("old")));
    edit(i, FieldTitle, QStringLiteral("Beyoncé 🌸"), true);
    edit(i, FieldArtist, QStringLiteral("宇多田ヒカル"), true);                    // fits
    edit(i, FieldAlbum, QStringLiteral("とても長いアルバムの名前はここで切れてしまう"), true); // 44 bytes
    const WriteSummary s = press(WriteWhich::V1);
    EXPECT_EQ(s.written, 1);
    const ListRow fresh = reread(i);
    EXPECT_EQ(v1(row(i), FieldTitle), v1(fresh, FieldTitle));
    EXPECT_EQ(v1(row(i), FieldAlbum), v1(fresh, FieldAlbum));
    EXPECT_NE(v1(fresh, FieldTitle), QStringLiteral("Beyoncé 🌸"));
    EXPECT_EQ(v1(row(i), FieldArtist), QStringLiteral("宇多田ヒカル"));
    // One message for the run, naming the file and both fields.
    ASSERT_EQ(prompt.messages().size(), 1u);
    const QString m = prompt.messages().front();
    EXPECT_TRUE(m.contains(row(i).path()));
    EXPECT_TRUE(m.contains(QStringLiteral("Beyoncé 🌸")));
    EXPECT_TRUE(m.contains(QStringLiteral("切り詰め")));
    EXPECT_FALSE(m.contains(QStringLiteral("宇多田ヒカル")));
}

// In both cases an ID3v1 block could not be appended without an ASF reader taking it for part of
// the data or header. The v1 write fails, the file is unchanged, and the message mentions ID3v1.
TEST_F(WriterTest, NoId3v1IsAppendedWhereAsfReadersWouldTakeItForHeaderOrData)
{
    Bytes cut = test::AsfFileBuilder::standard().packets(Bytes(400, 0x82)).build();
    const Bytes dataGuid = test::asfGuid("75B22636-668E-11CF-A6D9-00AA0062CE6C");
    const auto at = std::search(cut.begin(), cut.end(), dataGuid.begin(), dataGuid.end());
    ASSERT_NE(at, cut.end());
    const std::size_t sizeAt = std::size_t(at - cut.begin()) + 16;
    // The data object now claims 1000 bytes more than the file holds.
    writeU64LE(cut.data() + sizeAt, readU64LE(cut.data() + sizeAt) + 1000); // a cut download
    // A header object that ends before its size field does: the block would become its size.
    const Bytes header = test::AsfFileBuilder::standard().build();
    // 18 bytes are the header object's 16-byte GUID and the first 2 of its 8 size bytes.
    const Bytes stub(header.begin(), header.begin() + 18);
    const struct {
        const char* name;
        Bytes content;
    } cases[] = {{"data past the end", cut}, {"header cut in its size", stub}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.shown.clear();
        const int i = add(QString::fromLatin1(c.name) + QStringLiteral(".wma"), c.content);
        edit(i, FieldTitle, QStringLiteral("x"), true);
        EXPECT_EQ(write(i, WriteWhich::V1), RowOutcome::Failed);
        EXPECT_EQ(file(i), c.content);
        EXPECT_TRUE(mentions(prompt.messages(), QStringLiteral("ID3v1")));
    }
}

TEST_F(WriterTest, UnwritableTagVersionIsReportedAndStaysPending)
{
    Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"t").padding(10).build();
    // Byte 3 is the major version, and 5 is one the writer will not write. The write fails, leaves
    // the file as it was, and keeps the edit pending.
    tag[3] = 5;
    const int i = add(QStringLiteral("v5.mp3"), concat({tag, audio()}));
    const Bytes before = file(i);
    edit(i, FieldTitle, QStringLiteral("new"));
    EXPECT_EQ(write(i, WriteWhich::V2), RowOutcome::Failed);
    EXPECT_EQ(file(i), before);
    EXPECT_FALSE(prompt.messages().empty());
    EXPECT_NE(v2(row(i), FieldChanged), QStringLiteral("0"));
}

} // namespace
} // namespace quillory

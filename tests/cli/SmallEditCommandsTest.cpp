// quillory-cli list --sort/--find, trim and number driven as a process: the order the
// rows come out in, the fields written and read back, and what a dry run leaves.
#include "support/CliRunner.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// The texts for one test song. An empty track means no TRCK frame is written at all.
struct Song {
    const char16_t* title;
    const char16_t* artist;
    const char16_t* album;
    const char16_t* track;
};

class SmallEditCommands : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;

    void SetUp() override
    {
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        ASSERT_TRUE(dir.ok() && config.isValid());
    }

    // Three silent MPEG frames. expectUntouchedParts rebuilds the same bytes to find them in the
    // file.
    static Bytes audio() { return silentStream(FrameSpec{}, 3); }
    static Bytes v1Block(const char* title)
    {
        // Everything after the title stays zero.
        Bytes v1(128, 0);
        std::memcpy(v1.data(), "TAG", 3);
        std::memcpy(v1.data() + 3, title, std::strlen(title));
        return v1;
    }
    // An ID3v2.3 tag in UTF-16 with a private frame no command edits, audio, ID3v1.
    static Bytes mp3(const Song& s, const char* v1Title = "v1")
    {
        Id3v2Builder tag(3);
        tag.text("TIT2", 1, s.title).text("TPE1", 1, s.artist).text("TALB", 1, s.album);
        if (*s.track)
            tag.text("TRCK", 1, s.track);
        // The PRIV payload is the owner "own", its terminating NUL, then four data bytes. That is
        // 8 bytes in all, the size expectUntouchedParts looks for.
        const Bytes priv = {'o', 'w', 'n', 0, 0xDE, 0xAD, 0xBE, 0xEF};
        // 128 bytes of padding after the frames.
        tag.frame("PRIV", priv).padding(128);
        return concat({tag.build(), audio(), v1Block(v1Title)});
    }
    QString write(const QString& name, const Song& s, const char* v1Title = "v1")
    {
        return dir.write(name, mp3(s, v1Title));
    }

    CliRun run(const QStringList& args) { return RunCli(args, {config.path()}); }
    // stdout is split into its non-empty lines. Every use expects the command to succeed.
    QStringList lines(const QStringList& args)
    {
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        return r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // "No<TAB>title" of every row list prints with the options.
    QStringList listed(QStringList options)
    {
        // The scratch folder itself is given as the path, so the rows are the folder's files in
        // the order list gathers them.
        return lines(QStringList{"list", "--tsv", "--columns", "No,ColTitle"} + options + QStringList{dir.path(QString())});
    }
};

// The bytes of the tag's private frame and the audio are still in the file, unchanged.
void expectUntouchedParts(const Bytes& file)
{
    // The PRIV frame as ID3v2.3 stores it: a 4-byte ID, a big-endian size of 8, two zero flag
    // bytes, then the payload from mp3().
    const Bytes priv = {'P', 'R', 'I', 'V', 0, 0, 0, 8, 0, 0, 'o', 'w', 'n', 0, 0xDE, 0xAD, 0xBE, 0xEF};
    EXPECT_NE(std::search(file.begin(), file.end(), priv.begin(), priv.end()), file.end());
    const Bytes sound = silentStream(FrameSpec{}, 3);
    // This makes sure the subtraction below stays inside the file.
    ASSERT_GE(file.size(), sound.size() + 128);
    // The audio must sit directly before the 128-byte ID3v1 block at the end, however much the tag
    // in front of it grew or shrank.
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), file.end() - 128 - std::ptrdiff_t(sound.size())));
}

} // namespace

TEST_F(SmallEditCommands, ListSortsAsTheHeaderClicksAndFindKeepsTheHits)
{
    write("a.mp3", {u"Delta", u"Bob", u"X", u"10"});
    write("b.mp3", {u"alpha", u"ann", u"X", u"2"});
    write("c.mp3", {u"Charlie", u"Bob", u"Y", u"1"});
    write("d.mp3", {u"bravo", u"Ann", u"X", u"3/12"});

    struct Case {
        const char* name;
        QStringList options;
        QStringList out;
    };
    const Case cases[] = {
        {"as gathered", {}, {"1\tDelta", "2\talpha", "3\tCharlie", "4\tbravo"}},
        // The first click on a header sorts descending; the track "3/12" reads 3.
        {"track", {"--sort", "track"}, {"1\tDelta", "2\tbravo", "3\talpha", "4\tCharlie"}},
        {"track ascending", {"--sort", "track:asc"}, {"1\tCharlie", "2\talpha", "3\tbravo", "4\tDelta"}},
        // Case is ignored: "ann" and "Ann" are one artist, ordered by the second key.
        {"artist then title", {"--sort", "artist:asc", "--sort", "title:desc"},
         {"1\tbravo", "2\talpha", "3\tDelta", "4\tCharlie"}},
        // Albums break ties by track: X 2, X 3/12, X 10, then Y.
        {"album by column name", {"--sort", "ColAlbum:asc"}, {"1\talpha", "2\tbravo", "3\tDelta", "4\tCharlie"}},
        // Find keeps the rows with their list numbers.
        {"find in titles, ignoring case", {"--find", "L"}, {"1\tDelta", "2\talpha", "3\tCharlie"}},
        {"find in artists", {"--find", "ANN", "--column", "artist"}, {"2\talpha", "4\tbravo"}},
        {"find after sort", {"--sort", "title:asc", "--find", "r"}, {"2\tbravo", "3\tCharlie"}},
        {"find nothing", {"--find", "zzz"}, {}},
        {"search sort moves the hits forward", {"--sort", "search", "--find", "bob", "--column", "artist"},
         {"1\tDelta", "2\tCharlie", "3\talpha", "4\tbravo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed(c.options), c.out);
    }
    // The view menu's path sort puts paths given in another order back in theirs.
    EXPECT_EQ(lines({"list", "--tsv", "--columns", "No,ColTitle", "--sort", "directory", dir.path("d.mp3"),
                     dir.path("c.mp3"), dir.path("a.mp3"), dir.path("b.mp3")}),
              (QStringList{"1\tDelta", "2\talpha", "3\tCharlie", "4\tbravo"}));
}

TEST_F(SmallEditCommands, ListRefusesSortsAndFindsItCannotDo)
{
    write("a.mp3", {u"a", u"b", u"c", u"1"});
    // Each option set is a usage error. It must exit 2, print nothing on stdout and say something
    // on stderr.
    const QStringList bad[] = {
        {"--sort", "comment"},       {"--sort", "ColPath"},    {"--sort", "nosuch"},
        {"--sort", "edited:asc"},    {"--sort", "search"},     {"--column", "artist"},
        {"--find", "x", "--column", "comment"}, {"--find", ""},
    };
    for (const QStringList& options : bad) {
        const CliRun r = run(QStringList{"list"} + options + QStringList{dir.path(QString())});
        EXPECT_EQ(r.exitCode, 2) << options.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(SmallEditCommands, TrimDryRunPrintsTheChangesAndTheTallyAndWritesNothing)
{
    // The title has an ASCII blank in front and an ideographic space behind, the album has one
    // trailing blank, and the ID3v1 title " v1" has a leading blank.
    const QString song = write("a.mp3", {u" タイトル\u3000", u"artist", u"アルバム ", u"1"}, " v1");
    const Bytes before = readBytes(song);
    // With --v2 only the ID3v2 side is looked at, so the ID3v1 " v1" is not reported.
    const CliRun r = run({"trim", "--v2", "--dry-run", song});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(readBytes(song), before);
    EXPECT_EQ(r.outText(), song + "\tColTitle\t タイトル\u3000\tタイトル\n" + song + "\tColAlbum\tアルバム \tアルバム\n");
    // UTF-16 frames: 2 bytes for each blank and ideographic space.
    EXPECT_TRUE(r.errText().contains("[1] タイトル\n[0] アーティスト\n[1] アルバム\n")) << r.describe();
    // Two blanks in the title give 4 bytes, and one in the album gives 2 bytes, which is 6 in all.
    // One file, and one count in that file.
    EXPECT_TRUE(r.errText().contains("\n1 ファイル中の 1個から空白を 6 バイト削除しました。")) << r.describe();

    const CliRun only = run({"trim", "--v2", "--dry-run", "--field", "album", song});
    EXPECT_EQ(only.outText(), song + "\tColAlbum\tアルバム \tアルバム\n");

    // artist has no blank, so nothing is printed on stdout. Only the tally on stderr says so.
    const CliRun clean = run({"trim", "--v2", "--dry-run", "--field", "artist", song});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_TRUE(clean.out.isEmpty());
    EXPECT_TRUE(clean.errText().contains("\n1 個のファイルに空白はありません。")) << clean.describe();
}

TEST_F(SmallEditCommands, TrimWritesBothSidesAndKeepsEverythingElse)
{
    const QString song = write("a.mp3", {u" タイトル\u3000", u"artist", u"アルバム", u"1"}, " v1");
    // With no side option, both sides are trimmed. Here the ID3v1 title loses its leading blank
    // too.
    const CliRun r = run({"trim", song});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(r.outText(), song + "\tColTitle\t タイトル\u3000\tタイトル\n" + song + "\tColTitleV1\t v1\tv1\n");
    // The trimmed title and the ID3v1 title read back clean. Artist, album and track are
    // unchanged.
    const QStringList back = lines({"list", "--tsv", "--columns", "ColTitle,ColArtist,ColAlbum,ColTrack,ColTitleV1", song});
    EXPECT_EQ(back, QStringList{"タイトル\tartist\tアルバム\t1\tv1"});
    expectUntouchedParts(readBytes(song));
    // A second run finds nothing left to do.
    const CliRun again = run({"trim", song});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.out.isEmpty()) << again.describe();
}

TEST_F(SmallEditCommands, NumberChangesOnlyTracksThatDiffer)
{
    const QString a = write("a.mp3", {u"a", u"x", u"y", u"5"});
    const QString b = write("b.mp3", {u"b", u"x", u"y", u"9"});
    const QString c = write("c.mp3", {u"c", u"x", u"y", u""});
    const Bytes before = readBytes(a);

    const CliRun dry = run({"number", "--v2", "--start", "5", "--dry-run", a, b, c});
    EXPECT_EQ(dry.exitCode, 0) << dry.describe();
    // Numbering from 5 gives a=5, b=6 and c=7. a already holds 5, so only b (9 to 6) and c (empty
    // to 7) are listed.
    EXPECT_EQ(dry.outText(), b + "\tColTrack\t9\t6\n" + c + "\tColTrack\t\t7\n");
    // b still equals a freshly built copy of its song, byte for byte, which shows the dry run
    // wrote nothing.
    EXPECT_EQ(readBytes(b), mp3({u"b", u"x", u"y", u"9"}));

    const CliRun r = run({"number", "--v2", "--start", "5", a, b, c});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    // The real run reports the same changes as the dry run.
    EXPECT_EQ(r.outText(), dry.outText());
    EXPECT_EQ(readBytes(a), before); // already numbered: not written at all
    // The ID3v1 titles stay "v1", because --v2 keeps this run off that side.
    EXPECT_EQ(lines({"list", "--tsv", "--columns", "ColTitle,ColTrack,ColTitleV1", a, b, c}),
              (QStringList{"a\t5\tv1", "b\t6\tv1", "c\t7\tv1"}));
    expectUntouchedParts(readBytes(b));
    expectUntouchedParts(readBytes(c));
}

TEST_F(SmallEditCommands, NumberFromOneOnBothSides)
{
    const QString a = write("a.mp3", {u"a", u"x", u"y", u""});
    const QString b = write("b.mp3", {u"b", u"x", u"y", u""});
    // There is no --start and no side option, so numbering starts at 1 and both sides are written.
    // The ID3v1 side ends up as v1.1 with the track set.
    const CliRun r = run({"number", a, b});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(lines({"list", "--tsv", "--columns", "ColTrack,ColTrackV1,ColTagKindV1", a, b}),
              (QStringList{"1\t1\tv1.1", "2\t2\tv1.1"}));
}

TEST_F(SmallEditCommands, BadUsage)
{
    write("a.mp3", {u"a", u"b", u"c", u"1"});
    // Each is a usage error: exit 2 with nothing on stdout, whether a path is missing, the field
    // is not allowed, the option is unknown, or the start value is invalid.
    const QStringList bad[] = {
        {"trim"},
        {"trim", "--field", "discset", dir.path(QString())},
        {"trim", "--field", "picture", dir.path(QString())},
        {"trim", "--bogus", dir.path(QString())},
        {"number"},
        {"number", "--start", "-1", dir.path(QString())},
        {"number", "--start", "x", dir.path(QString())},
        {"number", "--start", "", dir.path(QString())},
    };
    for (const QStringList& args : bad) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Both commands still answer --help with their own usage on stdout and exit 0.
    for (const char* command : {"trim", "number"}) {
        const CliRun r = run({command, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.outText().startsWith(QStringLiteral("使い方: quillory-cli ") + command));
    }
}

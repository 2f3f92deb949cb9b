// quillory-cli list driven as a process: output formats, escaping, views, overrides
// and exit statuses.
#include "support/CliRunner.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {


// Fixture with one MP3: an ID3v2.3 tag, three silent frames, then an ID3v1 block at the end.
class ListCommand : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;

    void SetUp() override
    {
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        // ID3v1 block: 128 bytes starting with TAG, title at offset 3. Byte 125 is left zero and
        // byte 126 is nonzero, which makes it ID3v1.1 with track 4; byte 127 is the genre.
        Bytes v1(128, 0);
        std::memcpy(v1.data(), "TAG", 3);
        std::memcpy(v1.data() + 3, "v1 title", 8);
        v1[126] = 4;
        v1[127] = 17;
        // The title holds a tab, a newline and a backslash for the escaping tests. TCON gives the
        // genre by number.
        Bytes tag = Id3v2Builder(3)
                        .text("TIT2", 1, u"タブ\tと\n改行\\")
                        .text("TPE1", 1, u"アーティスト")
                        .text("TCON", 1, u"(17)")
                        .build();
        dir.write(QStringLiteral("a.mp3"), concat({tag, silentStream(FrameSpec{}, 3), v1}));
    }

    // Every run is a list command, using the fixture's temporary folder.
    CliRun run(const QStringList& args) { return RunCli(QStringList{QStringLiteral("list")} + args, {config.path()}); }
};

} // namespace

TEST_F(ListCommand, TsvEscapesTabsBreaksAndBackslashes)
{
    CliRun r = run({QStringLiteral("--tsv"), QStringLiteral("--columns"), QStringLiteral("No,ColTitle,ColGenre"),
                 dir.path(QStringLiteral("a.mp3"))});
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    // TSV writes tab, newline and backslash as \t, \n and \\, so each row stays on one line. Genre
    // (17) is shown as ロック.
    EXPECT_EQ(r.outText(), QStringLiteral("1\tタブ\\tと\\n改行\\\\\tロック\n"));
}

TEST_F(ListCommand, JsonHasEveryColumnAndExactText)
{
    // dir.path(QString()) is the folder itself, so listing it finds the one file.
    CliRun r = run({QStringLiteral("--json"), dir.path(QString())});
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString();
    QStringList lines = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    QJsonObject o = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    // One JSON object per line, keyed by column id. The full column set gives 36 keys, and the
    // text is not escaped.
    EXPECT_EQ(o.size(), 36);
    EXPECT_EQ(o.value(QStringLiteral("No")).toString(), QStringLiteral("1"));
    EXPECT_EQ(o.value(QStringLiteral("ColTitle")).toString(), QStringLiteral("タブ\tと\n改行\\"));
    EXPECT_EQ(o.value(QStringLiteral("ColTagKindV1")).toString(), QStringLiteral("v1.1"));
    EXPECT_TRUE(o.contains(QStringLiteral("ColPlaySeconds")));
    EXPECT_FALSE(o.value(QStringLiteral("ColAudioFormat")).toString().isEmpty());
}

TEST_F(ListCommand, V1ViewAndGenreOverride)
{
    CliRun r = run({QStringLiteral("--tsv"), QStringLiteral("--columns"), QStringLiteral("ColTitle,ColGenre,ColTitleV1"),
                 QStringLiteral("--v1-view"), QStringLiteral("-o"), QStringLiteral("Genre=0"),
                 dir.path(QStringLiteral("a.mp3"))});
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    // With --v1-view, ColTitle and ColGenre read the ID3v1 block while ColTitleV1 shows the ID3v2
    // title. The Genre=0 override turns the genre name into Rock.
    EXPECT_EQ(r.outText(), QStringLiteral("v1 title\tRock\tタブ\\tと\\n改行\\\\\n"));
}

TEST_F(ListCommand, MissingPathIsReportedAndOthersListed)
{
    QString missing = dir.path(QStringLiteral("nothing-here.mp3"));
    CliRun r = run({QStringLiteral("--tsv"), QStringLiteral("--columns"), QStringLiteral("ColArtist"), missing,
                 dir.path(QStringLiteral("a.mp3"))});
    // A missing path makes the exit 1, but listing goes on with the other paths.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errText().startsWith(missing + QStringLiteral(": "))) << r.errText().toStdString();
    EXPECT_EQ(r.outText(), QStringLiteral("アーティスト\n"));
}

TEST_F(ListCommand, BadUsageExitsWithTwo)
{
    // No path, unknown option, unknown column, --columns without --tsv, unknown setting, and a
    // setting without =. Each must exit 2 with a message on stderr and nothing on stdout.
    const QStringList bad[] = {
        {},
        {QStringLiteral("--bogus"), dir.path(QString())},
        {QStringLiteral("--tsv"), QStringLiteral("--columns"), QStringLiteral("ColNope"), dir.path(QString())},
        {QStringLiteral("--columns"), QStringLiteral("ColTitle"), dir.path(QString())},
        {QStringLiteral("-o"), QStringLiteral("NoSuchSetting=1"), dir.path(QString())},
        {QStringLiteral("-o"), QStringLiteral("Genre"), dir.path(QString())},
    };
    for (const QStringList& args : bad) {
        CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.errText().isEmpty());
        EXPECT_TRUE(r.outText().isEmpty());
    }
}

TEST_F(ListCommand, TableFitsTheTerminal)
{
    // With COLUMNS=80 given, the header and the one row must each fit in 80 columns.
    const CliRun r = RunCli({QStringLiteral("list"), dir.path(QString())}, {config.path(), {QStringLiteral("COLUMNS=80")}});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    const QStringList lines = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("No")));
    for (const QString& l : lines) {
        int width = 0;
        for (QChar c : l)
            width += (c.unicode() >= 0x1100 && !(c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) ? 2 : 1;
        EXPECT_LE(width, 80) << l.toStdString();
    }
}

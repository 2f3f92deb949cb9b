// quillory-cli list --untagged: the rows the untagged search would add, from folders
// and from files named directly, and the usage errors of its options.
#include "support/CliRunner.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>

using namespace quillory;
using namespace quillory::test;

namespace {

// Minimal ID3v1 block: TAG, the title V1, the track byte left zero, and the given genre byte.
Bytes v1Block(std::uint8_t genre)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    std::memcpy(b.data() + 3, "V1", 2);
    b[127] = genre;
    return b;
}

class ListUntagged : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;

    void SetUp() override
    {
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        // Five files cover the cases. a has a v2 title and track plus a v1 genre; b has only a v1
        // block with genre 255; C has an upper-case extension, a v2 title and no v1 block; d is a
        // RIFF file with an INFO title; e is a wave with no tags.
        const Bytes mpeg = silentStream(FrameSpec{}, 2);
        const Bytes titled = Id3v2Builder(3).text("TIT2", 1, u"曲").text("TRCK", 0, u"1").build();
        dir.write(QStringLiteral("a_titled.mp3"), concat({titled, mpeg, v1Block(17)}));
        dir.write(QStringLiteral("b_plain.mp3"), concat({mpeg, v1Block(255)}));
        dir.write(QStringLiteral("C_UPPER.MP3"), concat({titled, mpeg}));
        dir.write(QStringLiteral("d_info.rmp"), riffMp3(mpeg, InfoListBuilder().entry("INAM", "Name")));
        dir.write(QStringLiteral("e_bare.wav"), simpleWave(1, 8000, 8));
    }

    // Each run lists only the path column as TSV, so names() reads one path per line.
    CliRun run(QStringList args)
    {
        return RunCli(QStringList{QStringLiteral("list"), QStringLiteral("--tsv"), QStringLiteral("--columns"),
                                  QStringLiteral("ColPath")} +
                          args,
                      {config.path()});
    }
    // File names of the rows listed, in list order.
    QStringList names(const CliRun& r)
    {
        QStringList out;
        for (const QString& line : r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.mid(line.lastIndexOf(QLatin1Char('/')) + 1);
        return out;
    }
};

TEST_F(ListUntagged, KeepsTheFilesTheSearchWouldAdd)
{
    struct Case {
        QStringList args;
        QStringList expected;
    };
    const QString folder = dir.path(QString());
    // Case 1 picks b_plain, whose only title is in its v1 block, and e_bare. Case 3 is empty:
    // neither track nor composer adds the RIFF files. Case 4 shows *.RMP matching .rmp regardless
    // of case, with d_info added for its missing album. In case 5, genre byte 255 and a missing v1
    // block both count as unset, and .mp3 matches .MP3. Case 6 filters files named directly.
    const Case cases[] = {
        {{QStringLiteral("--untagged"), QStringLiteral("title"), folder},
         {QStringLiteral("b_plain.mp3"), QStringLiteral("e_bare.wav")}},
        // A RIFF file's INFO list holds no track: never added for it alone.
        {{QStringLiteral("--untagged"), QStringLiteral("track"), folder}, {QStringLiteral("b_plain.mp3")}},
        {{QStringLiteral("--untagged"), QStringLiteral("track,composer"), QStringLiteral("--types"),
          QStringLiteral(".rmp,.wav"), folder},
         {}},
        {{QStringLiteral("--untagged"), QStringLiteral("title,album"), QStringLiteral("--types"),
          QStringLiteral("*.RMP"), folder},
         {QStringLiteral("d_info.rmp")}},
        // The ID3v1 side: a genre byte without a genre is unset.
        {{QStringLiteral("--v1-view"), QStringLiteral("--untagged"), QStringLiteral("genre"), QStringLiteral("--types"),
          QStringLiteral(".mp3"), folder},
         {QStringLiteral("b_plain.mp3"), QStringLiteral("C_UPPER.MP3")}},
        {{QStringLiteral("--untagged"), QStringLiteral("ColTitleV1"), dir.path(QStringLiteral("a_titled.mp3")),
          dir.path(QStringLiteral("b_plain.mp3"))},
         {QStringLiteral("b_plain.mp3")}},
    };
    // Each case must exit 0 and list exactly the expected names, in order.
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args.join(u' ').toStdString() << r.describe();
        EXPECT_EQ(names(r), c.expected) << c.args.join(u' ').toStdString();
    }
}

TEST_F(ListUntagged, RefusesWhatTheSearchCannotExamine)
{
    const QString folder = dir.path(QString());
    // Refused: picture, an unknown field, an empty field list, title,composer under --v1-view,
    // .ogg as a type, and --types without --untagged. Each exits 2 with nothing on stdout.
    const QStringList bad[] = {
        {QStringLiteral("--untagged"), QStringLiteral("picture"), folder},
        {QStringLiteral("--untagged"), QStringLiteral("nosuch"), folder},
        {QStringLiteral("--untagged"), QStringLiteral(","), folder},
        {QStringLiteral("--v1-view"), QStringLiteral("--untagged"), QStringLiteral("title,composer"), folder},
        {QStringLiteral("--untagged"), QStringLiteral("title"), QStringLiteral("--types"), QStringLiteral(".ogg"),
         folder},
        {QStringLiteral("--types"), QStringLiteral(".mp3"), folder},
    };
    for (const QStringList& args : bad) {
        CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
    }
}

TEST_F(ListUntagged, HelpNamesTheOptions)
{
    CliRun r = RunCli(QStringList{QStringLiteral("list"), QStringLiteral("--help")}, {config.path()});
    EXPECT_EQ(r.exitCode, 0);
    // Both streams are searched, so the check does not depend on where help is printed.
    const QString text = r.outText() + r.errText();
    EXPECT_TRUE(text.contains(QStringLiteral("--untagged FIELD[,FIELD...]")));
    EXPECT_TRUE(text.contains(QStringLiteral("未設定")));
}

} // namespace

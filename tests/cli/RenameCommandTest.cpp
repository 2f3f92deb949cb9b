// quillory-cli rename and fix-names driven as a process: names from tags, refusals,
// confirmation, dry runs, usage, and Shift-JIS names given as raw bytes.
#include "support/CliRunner.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillory;
using namespace quillory::test;

namespace {

class RenameCommand : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;

    void SetUp() override
    {
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        ASSERT_TRUE(dir.ok() && config.isValid());
    }

    // Writes an ID3v2.3 song. A frame is added only for a non-empty string, so an empty argument
    // leaves that field absent.
    QString song(const QString& name, const char16_t* title, const char16_t* artist, const char16_t* track)
    {
        Id3v2Builder b(3);
        if (*title)
            b.text("TIT2", 1, title);
        if (*artist)
            b.text("TPE1", 1, artist);
        if (*track)
            b.text("TRCK", 1, track);
        return dir.write(name, concat({b.padding(32).build(), silentStream(FrameSpec{}, 3)}));
    }
    // Every run is a rename command, using the fixture's temporary folder.
    CliRun run(const QStringList& args) { return RunCli(QStringList{QStringLiteral("rename")} + args, {config.path()}); }
    // Plain file names in the scratch folder, sorted by name, to check what was renamed.
    QStringList files() const { return QDir(dir.path(QString())).entryList(QDir::Files, QDir::Name); }
    // A SHA-256 of the content shows that a rename leaves the bytes alone.
    static QByteArray hashOf(const QString& path)
    {
        return QCryptographicHash::hash(readData(path), QCryptographicHash::Sha256);
    }
};

} // namespace

TEST_F(RenameCommand, BothCommandsAnswerHelp)
{
    for (const char* command : {"rename", "fix-names"}) {
        // The raw-bytes form of RunCli, used for both commands.
        const CliRun r = RunCli(std::vector<QByteArray>{command, "--help"}, {config.path()});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_TRUE(r.out.startsWith(QByteArray("使い方: quillory-cli ") + command)) << r.out.toStdString();
    }
}

TEST_F(RenameCommand, RenamesFromTagsAndRefusesAnEmptyTitle)
{
    // Track 3/12 and artist A/B contain slashes. b has only a track.
    const QString a = song(QStringLiteral("a.mp3"), u"夜", u"A/B", u"3/12");
    const QString b = song(QStringLiteral("b.mp3"), u"", u"", u"1");
    const QByteArray before = hashOf(a);
    // Renames the folder's files using artist then title, the track in front, with every
    // confirmation answered yes.
    const CliRun r = run({QStringLiteral("--order"), QStringLiteral("artist,title"), QStringLiteral("--track-prefix"),
                          QStringLiteral("--yes-all"), dir.path(QString())});
    EXPECT_EQ(r.exitCode, 1) << r.describe(); // b.mp3 was refused
    // Track text 3/12 comes first, joined by -, then artist and title. Every slash in the name
    // appears as the fullwidth ／.
    const QString renamed = dir.path(QStringLiteral("3／12-A／B／夜.mp3"));
    EXPECT_EQ(r.outText(), a + QLatin1Char('\t') + renamed + QLatin1Char('\n'));
    // b.mp3 has no title or artist, so its name would be empty. It is refused, which makes the
    // exit 1, while a is still renamed.
    EXPECT_TRUE(r.errText().contains(b + QStringLiteral(": 名前が空になる"))) << r.describe();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("3／12-A／B／夜.mp3"), QStringLiteral("b.mp3")}));
    // The renamed file's content is unchanged.
    EXPECT_EQ(hashOf(renamed), before);
}

TEST_F(RenameCommand, DryRunShowsTheNumberedNamesAndRenamesNothing)
{
    // x and y would both become Song.mp3, a name already taken by a file not given on the command
    // line.
    const QString x = song(QStringLiteral("x.mp3"), u"Song", u"", u"");
    const QString y = song(QStringLiteral("y.mp3"), u"Song", u"", u"");
    song(QStringLiteral("Song.mp3"), u"Other", u"", u"");
    const CliRun r = run({QStringLiteral("--order"), QStringLiteral("title"), QStringLiteral("--dry-run"), x, y});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    // Both files get a two-digit number in parentheses, (01) and (02), not only the second.
    // --dry-run prints the plan and renames nothing.
    EXPECT_EQ(r.outText(), x + QLatin1Char('\t') + dir.path(QStringLiteral("Song(01).mp3")) + QLatin1Char('\n') + y +
                               QLatin1Char('\t') + dir.path(QStringLiteral("Song(02).mp3")) + QLatin1Char('\n'));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Song.mp3"), QStringLiteral("x.mp3"), QStringLiteral("y.mp3")}));
}

TEST_F(RenameCommand, WithoutYesAllTheQuestionIsRefused)
{
    song(QStringLiteral("x.mp3"), u"Song", u"", u"");
    // Without --yes-all the confirmation counts as refused: exit 1, no output, the question with
    // its file count on stderr, and nothing renamed.
    const CliRun r = run({QStringLiteral("--order"), QStringLiteral("title"), dir.path(QString())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.errText().contains(QStringLiteral("1個のファイル名が変更されます。"))) << r.describe();
    EXPECT_EQ(files(), QStringList{QStringLiteral("x.mp3")});
}

TEST_F(RenameCommand, SeparatorsFromOptionsAndSettings)
{
    song(QStringLiteral("07-x.mp3"), u"T", u"Art", u"7");
    // The empty album drops out along with its separator. --sep " " joins the fields, and str0=_
    // is the separator after the track prefix, which is written as 07.
    const CliRun r = run({QStringLiteral("--order"), QStringLiteral("artist,album,title"), QStringLiteral("--sep"),
                          QStringLiteral(" "), QStringLiteral("--track-prefix"), QStringLiteral("-o"),
                          QStringLiteral("str0=_"), QStringLiteral("--yes-all"), dir.path(QString())});
    EXPECT_EQ(r.exitCode, 0) << r.describe();
    EXPECT_EQ(files(), QStringList{QStringLiteral("07_Art T.mp3")});
    // The track prefix comes off with the stored separator.
    const CliRun back = run({QStringLiteral("--no-track"), QStringLiteral("-o"), QStringLiteral("str0=_"),
                             QStringLiteral("--yes-all"), dir.path(QString())});
    EXPECT_EQ(back.exitCode, 0) << back.describe();
    EXPECT_EQ(files(), QStringList{QStringLiteral("Art T.mp3")});
    // An unsafe separator is made safe as the page does.
    const CliRun slash = run({QStringLiteral("--order"), QStringLiteral("artist,title"), QStringLiteral("--sep"),
                              QStringLiteral("/"), QStringLiteral("--yes-all"), dir.path(QString())});
    EXPECT_EQ(slash.exitCode, 0) << slash.describe();
    EXPECT_EQ(files(), QStringList{QStringLiteral("Art／T.mp3")});
}

TEST_F(RenameCommand, BadUsageExitsWithTwo)
{
    song(QStringLiteral("x.mp3"), u"Song", u"", u"");
    const QString p = dir.path(QString());
    // No path, unknown option, genre in the order, title,artist, a field given twice, both track
    // options, three --sep, a three-character separator, and a two-character str0.
    const QStringList bad[] = {
        {},
        {QStringLiteral("--bogus"), p},
        {QStringLiteral("--order"), QStringLiteral("artist,genre"), p},
        {QStringLiteral("--order"), QStringLiteral("title,artist"), p},
        {QStringLiteral("--order"), QStringLiteral("artist,artist"), p},
        {QStringLiteral("--track-prefix"), QStringLiteral("--no-track"), p},
        {QStringLiteral("--sep"), QStringLiteral("a"), QStringLiteral("--sep"), QStringLiteral("b"),
         QStringLiteral("--sep"), QStringLiteral("c"), p},
        {QStringLiteral("--sep"), QStringLiteral("abc"), p},
        {QStringLiteral("-o"), QStringLiteral("str0=ab"), p},
    };
    for (const QStringList& args : bad) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty());
    }
    // No usage error renamed anything.
    EXPECT_EQ(files(), QStringList{QStringLiteral("x.mp3")});
}

namespace {

// fix-names works on raw byte names, so this fixture uses POSIX calls and a byte path. root is
// dir's path converted by QFile::encodeName.
class FixNamesCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir config;
    QByteArray root;

    void SetUp() override
    {
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        root = QFile::encodeName(dir.path());
    }
    void TearDown() override { RemoveTree(root); }
    void makeFile(const QByteArray& path)
    {
        // O_EXCL makes creation fail if the name exists, so each call makes a new empty file with
        // exactly these bytes as its name.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << path.toStdString();
        ::close(fd);
    }
    static bool exists(const QByteArray& path)
    {
        // lstat does not follow symlinks, so this is true for any entry with that name.
        struct stat st{};
        return ::lstat(path.constData(), &st) == 0;
    }
};

} // namespace

TEST_F(FixNamesCommand, RenamesShiftJisNamesAndReportsClashes)
{
    const QByteArray folder = root + "/\x83\x65\x83\x58\x83\x67"; // テスト
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    makeFile(folder + "/\x89\xb9\x8a\x79.mp3");                   // 音楽.mp3
    makeFile(root + "/\x83\x41");                                 // ア
    makeFile(root + "/" + QStringLiteral("ア").toUtf8());

    // Dry run over the whole tree.
    const CliRun dry = RunCli(std::vector<QByteArray>{"fix-names", "--dry-run", root}, {config.path()});
    EXPECT_EQ(dry.exitCode, 1) << dry.describe(); // the clash
    EXPECT_TRUE(exists(folder));
    const QString shown = QString::fromUtf8(root);
    // Bytes that are not valid UTF-8 print as \xNN. The file inside the folder is listed before
    // the folder itself, so its old path is still valid when it is renamed.
    EXPECT_EQ(dry.outText(), shown + QStringLiteral("/\\x83\\x65\\x83\\x58\\x83\\x67/\\x89\\xb9\\x8a\\x79.mp3\t") + shown +
                                 QStringLiteral("/\\x83\\x65\\x83\\x58\\x83\\x67/音楽.mp3\n") + shown +
                                 QStringLiteral("/\\x83\\x65\\x83\\x58\\x83\\x67\t") + shown + QStringLiteral("/テスト\n"));
    // Only the clash goes to stderr, because its converted name is already taken. The other
    // renames are still listed.
    EXPECT_EQ(dry.errText(), shown + QStringLiteral("/\\x83\\x41: 変換後の名前が既に存在するため、変更しません\n"));

    const CliRun r = RunCli(std::vector<QByteArray>{"fix-names", root}, {config.path()});
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    // The real run prints the same lines as the dry run.
    EXPECT_EQ(r.out, dry.out);
    EXPECT_TRUE(exists(root + "/" + QStringLiteral("テスト/音楽.mp3").toUtf8()));
    // The clashing name is left as it was.
    EXPECT_TRUE(exists(root + "/\x83\x41"));

    // A name given as raw bytes on the command line.
    makeFile(root + "/\x95\x5c");                                 // 表
    // A file path given as raw bytes on the command line is converted too, and with no clash the
    // exit is 0.
    const CliRun one = RunCli(std::vector<QByteArray>{"fix-names", root + "/\x95\x5c"}, {config.path()});
    EXPECT_EQ(one.exitCode, 0) << one.describe();
    EXPECT_TRUE(exists(root + "/" + QStringLiteral("表").toUtf8()));
}

TEST_F(FixNamesCommand, BadUsageAndMissingPaths)
{
    // Usage errors exit 2. A missing path exits 1, with the path as the message prefix.
    EXPECT_EQ(RunCli(std::vector<QByteArray>{"fix-names"}, {config.path()}).exitCode, 2);
    EXPECT_EQ(RunCli(std::vector<QByteArray>{"fix-names", "--bogus", root}, {config.path()}).exitCode, 2);
    const CliRun missing = RunCli(std::vector<QByteArray>{"fix-names", root + "/nothing"}, {config.path()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errText().startsWith(QString::fromUtf8(root) + QStringLiteral("/nothing: "))) << missing.describe();
}

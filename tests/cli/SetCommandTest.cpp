// quillory-cli set (and what every command shares) driven as a process: usage,
// failures that must not pass as success, unreadable and undecodable paths.
#include "model/Fields.h"
#include "model/UserPrompt.h"
#include "model/Genres.h"
#include "support/Id3v2Builder.h"
#include "support/CliRunner.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"
#include "support/Unprivileged.h"
#include "tags/Loader.h"
#include "tags/Writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quillory;
using namespace quillory::test;

namespace {


// Fixture for the process-level tests. Each test gets a fresh ScratchFolder for its files and its
// own QTemporaryDir, whose path every run passes as the config home, so all runs in one test share
// that config folder.
class SetCommand : public ::testing::Test {
protected:
    ScratchFolder dir;
    QTemporaryDir config;

    void SetUp() override
    {
        // Without a CLI to run there is nothing to test, so the test is skipped rather than
        // failed.
        if (!CliAvailable())
            GTEST_SKIP() << "QUILLORY_CLI not set";
        ASSERT_TRUE(dir.ok() && config.isValid());
    }

    // An MP3 with an ID3v2.3 tag (title, genre) and an ID3v1.1 block (genre Blues).
    static Bytes mp3()
    {
        // The last 128 bytes of the file: "TAG", then the title at offset 3. Byte 125 stays 0 and
        // byte 126 holds track 4, which is the ID3v1.1 form. Byte 127 is genre number 0, which the
        // list reads as ブルース.
        Bytes v1(128, 0);
        std::memcpy(v1.data(), "TAG", 3);
        std::memcpy(v1.data() + 3, "v1 title", 8);
        v1[126] = 4;
        v1[127] = 0;
        // TCON "(0)" refers to ID3v1 genre 0, so both sides start with the same genre, as the
        // ASSERT in the genre test shows. Encoding 1 is UTF-16, which is needed for the Japanese
        // title.
        const Bytes tag = Id3v2Builder(3).text("TIT2", 1, u"元のタイトル").text("TCON", 1, u"(0)").padding(64).build();
        // The order is the ID3v2 tag, three silent MPEG frames, then the ID3v1 block at the very
        // end.
        return concat({tag, silentStream(FrameSpec{}, 3), v1});
    }

    // When unprivileged is set, the CliEnvironment flag is passed on to RunCli. The
    // unreadable-file test relies on this, because it needs permission bits to be enforced.
    CliRun run(const std::vector<QByteArray>& args, bool unprivileged = false)
    {
        CliEnvironment env;
        env.configHome = config.path();
        env.unprivileged = unprivileged;
        return RunCli(args, env);
    }
    // The path is converted to the bytes the file system uses, so arguments and expected output
    // compare as raw bytes.
    static QByteArray native(const QString& path) { return QFile::encodeName(path); }
    // "title<TAB>genre<TAB>v1 title<TAB>v1 genre" as list reads the file.
    QByteArray readBack(const QString& path)
    {
        // The four columns come back as one TSV line, so a test can compare both sides of the file
        // with a single string.
        const CliRun r = run({"list", "--tsv", "--columns", "ColTitle,ColGenre,ColTitleV1,ColGenreV1", native(path)});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        return r.out;
    }
};

TEST_F(SetCommand, EveryCommandAnswersHelpWithItsUsage)
{
    // Each command must print its usage to stdout, with the command name after the prefix, exit 0,
    // and write nothing to stderr.
    for (const char* command : {"list", "set", "demo"}) {
        SCOPED_TRACE(command);
        const CliRun r = run({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_TRUE(r.out.startsWith(QByteArray("使い方: quillory-cli ") + command)) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // A "--help" after "--" is a path, not a question.
    const CliRun r = run({"set", "title=x", "--", "--help"});
    // Here "--help" is taken as a file name that does not exist, so the run fails with 1 instead
    // of printing usage with 0.
    EXPECT_EQ(r.exitCode, 1) << r.describe();
}

TEST_F(SetCommand, APictureThatCannotBeReadStopsTheWholeRun)
{
    const QString song = dir.write(QStringLiteral("a.mp3"), mp3());
    const Bytes before = readBytes(song);
    // A folder named like a picture gives the EISDIR case; the path that was never created gives
    // ENOENT.
    QDir().mkdir(dir.path(QStringLiteral("folder.jpg")));
    const struct {
        QString picture;
        int error;
    } cases[] = {{dir.path(QStringLiteral("missing.jpg")), ENOENT}, {dir.path(QStringLiteral("folder.jpg")), EISDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        const CliRun r = run({"set", "title=new", "picture=" + native(c.picture), "--", native(song)});
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        // The error text must name the argument exactly as given and give the errno text of the
        // real cause.
        EXPECT_TRUE(r.err.contains("picture=" + native(c.picture) + ": " + std::strerror(c.error))) << r.describe();
        // The picture is checked before any file is touched, so even the valid title=new is not
        // written.
        EXPECT_EQ(readBytes(song), before) << "nothing is written, not even the title";
    }
}

TEST_F(SetCommand, AGenreWithoutAnId3v1NumberIsReportedAndTheRestSaidExactly)
{
    const QString song = dir.write(QStringLiteral("a.mp3"), mp3());
    const QByteArray path = native(song);
    // This baseline shows both genres reading ブルース before any edit.
    const QByteArray original = readBack(song);
    ASSERT_EQ(original, "元のタイトル\tブルース\tv1 title\tブルース\n");

    {
        // Only ID3v1 asked for, and its genre cannot be set: nothing at all is written.
        const Bytes before = readBytes(song);
        // Only ID3v1 is requested, and NoSuchGenre cannot be written there, so nothing can be
        // written at all.
        const CliRun r = run({"set", "--v1", "genre=NoSuchGenre", "--", path});
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_TRUE(r.err.contains(path + ": ID3v1 のジャンル一覧に「NoSuchGenre」がないため")) << r.describe();
        // Nothing was written, so nothing is listed on stdout.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(readBytes(song), before);
    }
    {
        // Both sides: the ID3v2 genre and the ID3v1 title are written and listed on
        // stdout; the ID3v1 genre is not, and stderr says so.
        const CliRun r = run({"set", "--both", "genre=NoSuchGenre", "title=T", "--", path});
        // The exit status is 1 even though two of the three changes were written. A partial write
        // still does not count as success.
        EXPECT_EQ(r.exitCode, 1) << r.describe();
        EXPECT_TRUE(r.err.contains("ID3v1 のジャンル一覧に「NoSuchGenre」がないため、ID3v1 のジャンルは書き込みませんでした"))
            << r.describe();
        // Each stdout line is path, column, old value, new value. There is no ColGenreV1 line,
        // because that side was not written.
        EXPECT_EQ(r.out, path + "\tColTitle\t元のタイトル\tT\n" + path + "\tColGenre\tブルース\tNoSuchGenre\n" + path +
                             "\tColTitleV1\tv1 title\tT\n");
        // The ID3v1 genre is still ブルース, while the ID3v1 title took the new value T.
        EXPECT_EQ(readBack(song), "T\tNoSuchGenre\tT\tブルース\n");
    }
    {
        // Without ID3v1 the same genre is an ordinary ID3v2 text.
        const CliRun r = run({"set", "--v2", "genre=OtherGenre", "--", path});
        // With ID3v2 alone nothing is refused, so the exit status is 0.
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_EQ(readBack(song), "T\tOtherGenre\tT\tブルース\n");
    }
}

TEST_F(SetCommand, AnMp3NamedWaveIsNeverSilentAboutASideItDidNotWrite)
{
    // Every side asked for is either listed as written on stdout or named on stderr,
    // and the exit status is 1 exactly when something was named.
    const Bytes original = mp3();
    // MP3 bytes under a .wav name. The test does not fix which sides succeed; it only requires
    // that every outcome is accounted for.
    const QString song = dir.write(QStringLiteral("song.wav"), original);
    const QByteArray path = native(song);
    const struct {
        const char* which;
        bool v1, v2;
    } cases[] = {{"--v1", true, false}, {"--v2", false, true}, {"--both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        // The original bytes are written again for each case, so a write from an earlier case
        // cannot affect a later one.
        dir.write(QStringLiteral("song.wav"), original);
        const CliRun r = run({"set", c.which, "title=new", "--", path});
        // A side counts as reported if stderr mentions the path anywhere.
        const bool named = r.err.contains(path);
        EXPECT_EQ(r.exitCode, named ? 1 : 0) << r.describe();
        if (c.v2) {
            EXPECT_TRUE(named || r.out.contains(path + "\tColTitle\t")) << r.describe();
        }
        if (c.v1) {
            EXPECT_TRUE(named || r.out.contains(path + "\tColTitleV1\t")) << r.describe();
        }
        // If the file is byte-for-byte unchanged, the run must have said so on stderr.
        if (readBytes(song) == original) {
            EXPECT_TRUE(named) << r.describe();
        }
    }
}

TEST_F(SetCommand, UnreadableFilesAndFoldersAreNamedWithTheTrueReason)
{
    const QString shut = dir.write(QStringLiteral("shut.mp3"), mp3());
    dir.write(QStringLiteral("open.mp3"), mp3());
    const QString closed = dir.path(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(closed));
    dir.write(QStringLiteral("closed/inner.mp3"), mp3());
    // Mode 0 makes the file unreadable and the folder impossible to list.
    ASSERT_EQ(::chmod(native(shut).constData(), 0), 0);
    ASSERT_EQ(::chmod(native(closed).constData(), 0), 0);
    const QString root = QFileInfo(shut).absolutePath();
    // Root ignores permission bits. So when the test runs as root, the tree is handed to another
    // owner first, and the runs below are made unprivileged.
    if (::geteuid() == 0) {
        ASSERT_TRUE(GiveTreeToNobody(root));
    }
    // Each refusal must be reported with this errno text, not with a generic message.
    const QByteArray denied = std::strerror(EACCES);

    // Listing the whole folder must report both the closed file and the closed folder, still list
    // open.mp3, and end with status 1.
    const CliRun list = run({"list", "--tsv", "--columns", "ColTitle", native(root)}, true);
    EXPECT_EQ(list.exitCode, 1) << list.describe();
    EXPECT_TRUE(list.err.contains(native(shut) + ": " + denied)) << list.describe();
    EXPECT_TRUE(list.err.contains(native(closed) + ": " + denied)) << list.describe();
    EXPECT_TRUE(list.out.contains("元のタイトル")) << "the readable file is still listed";

    const CliRun set = run({"set", "title=new", "--", native(shut)}, true);
    EXPECT_EQ(set.exitCode, 1) << set.describe();
    EXPECT_TRUE(set.err.contains(native(shut) + ": " + denied)) << set.describe();
    // Being unable to read a file must not be reported as the file being read-only.
    EXPECT_FALSE(set.err.contains("読み取り専用")) << set.describe();
    ::chmod(native(closed).constData(), 0700);
}

TEST_F(SetCommand, NamesThatAreNotUtf8AreNamedWithTheirBytesEscaped)
{
    // Only the folder is needed from this first write. ok.mp3 stays in it as the one readable
    // file.
    const QByteArray base = native(QFileInfo(dir.write(QStringLiteral("ok.mp3"), mp3())).absolutePath());
    const Bytes song = mp3();
    // The names are not valid UTF-8 and cannot pass through QString, so the files are created with
    // POSIX open on raw bytes.
    auto put = [&](const QByteArray& rel) {
        const int fd = ::open((base + '/' + rel).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, song.data(), song.size()), ssize_t(song.size()));
        ::close(fd);
    };
    ASSERT_EQ(::mkdir((base + "/\x83\x65\x83\x58\x83\x67").constData(), 0755), 0);
    put("\x83\x65\x83\x58\x83\x67/a.mp3");
    put("\x83\x65.mp3");
    const QByteArray reason = ": 名前が UTF-8 ではないため読めません";

    const CliRun folder = run({"list", "--tsv", "--columns", "ColTitle", base});
    EXPECT_EQ(folder.exitCode, 1) << folder.describe();
    // The exact stderr is checked. The bytes of each undecodable name are escaped as \x sequences,
    // while the base path and ".mp3" appear as they are. The folder is reported as a whole and its
    // a.mp3 is never reached.
    EXPECT_EQ(folder.err, base + "/\\x83\\x65.mp3" + reason + "\n" + base + "/\\x83\\x65\\x83\\x58\\x83\\x67" + reason +
                              "\n");
    // Only ok.mp3 is listed; the two reported entries produce no row.
    EXPECT_EQ(folder.out, "元のタイトル\n");

    // Named directly, the file is not "missing": it is named with the same reason.
    const CliRun named = run({"set", "title=x", "--", base + "/\x83\x65.mp3", base + "/ok.mp3"});
    EXPECT_EQ(named.exitCode, 1) << named.describe();
    EXPECT_EQ(named.err, base + "/\\x83\\x65.mp3" + reason + "\n");
    EXPECT_EQ(named.out, base + "/ok.mp3\tColTitle\t元のタイトル\tx\n" + base + "/ok.mp3\tColTitleV1\tv1 title\tx\n");

    // Qt cannot name these entries to remove them with the folder.
    ::unlink((base + "/\x83\x65\x83\x58\x83\x67/a.mp3").constData());
    ::rmdir((base + "/\x83\x65\x83\x58\x83\x67").constData());
    ::unlink((base + "/\x83\x65.mp3").constData());
}

// The writer, asked to write a file it can no longer read (the permission was taken
// away after the list was read), says why instead of asking about read-only.
TEST(WriterAccess, AFileThatCannotBeReadIsNotTakenForReadOnly)
{
    ScratchFolder dir;
    // This file has an ID3v2 title, two silent frames and no ID3v1 block.
    const QString path = dir.write(QStringLiteral("a.mp3"), concat({Id3v2Builder(3).text("TIT2", 1, u"t").build(),
                                                                    silentStream(FrameSpec{}, 2)}));
    const QString root = QFileInfo(path).absolutePath();
    // The lambda returns a QByteArray of its outcome and everything the prompt recorded. That
    // value, as seen, is what the test compares.
    const QByteArray seen = RunUnprivileged(root, [&] {
        // Records every message and question the writer raises. It answers Abort to any question,
        // so an unexpected read-only question shows up in the log instead of changing anything.
        class Recorder : public UserPrompt {
        public:
            QByteArray log;
            void ShowMessage(const QString&, const QString& text, PromptIcon) override
            {
                log += "message:" + text.toUtf8() + "\n";
            }
            Answer Ask(Question& q) override
            {
                log += "asked:" + q.text.toUtf8() + "\n";
                return Answer::Abort;
            }
        } prompt;
        TagOptions options;
        GenreTable genres(GenreLanguage::Japanese);
        RowStore store;
        // One placeholder row is loaded from the file while it can still be read, so that loading
        // itself succeeds.
        store.AddPlaceholderRow(path, {}, false);
        TagLoader(options, &genres).LoadRow(store, 0, path, false, true, true);
        ListRow& row = store.row(0);
        // The title and its change flag are both addressed from the same ID3v2 block offset for
        // this store's side.
        const int block = v2Base(store.side());
        SetRowField(row, block, FieldTitle, QStringLiteral("new"), store.side(), &genres);
        // The title is marked changed in the row's FieldChanged slot, so the field set just above
        // is part of the write.
        row.sub[std::size_t(block + FieldChanged)] = MarkFieldChanged(row.sub[std::size_t(block + FieldChanged)], FieldTitle);
        // The permission is removed only now, between loading and writing. If chmod fails, the
        // returned marker makes the expectation fail visibly.
        if (::chmod(QFile::encodeName(path).constData(), 0) != 0)
            return QByteArray("!chmod");
        WriterContext ctx(options, &genres, prompt);
        const RowOutcome outcome = WriteRow(store, 0, WriteWhich::V2, ctx);
        return QByteArray(outcome == RowOutcome::Failed ? "failed\n" : "not failed\n") + prompt.log;
    });
    // The expected log has exactly one message, the path and the EACCES text, with no "asked:"
    // line, and the outcome is Failed.
    EXPECT_EQ(seen.toStdString(), "failed\nmessage:" + path.toStdString() + "\n" + std::strerror(EACCES) + "\n");
}

} // namespace

namespace {

// Reuses the SetCommand fixture and its mp3() file under a second suite name.
class SetFields : public SetCommand {};

TEST_F(SetFields, EveryFieldNameIsTakenAndADryRunPrintsTheChangeAndWritesNothing)
{
    const QString song = dir.write(QStringLiteral("a.mp3"), mp3());
    const QByteArray path = native(song);
    const Bytes before = readBytes(song);
    for (const FieldSpec& f : kFields) {
        SCOPED_TRACE(std::string(f.cliName));
        // Every field is given "7" except the picture, which is given the value that asks for
        // removal.
        const QByteArray value = f.field == ColPicture ? QByteArray("削除") : QByteArray("7");
        // With --dry-run every field must exit 0 and leave the file's bytes exactly as they were.
        const CliRun r = run({"set", "--v2", "--dry-run", QByteArray(f.cliName.data(), qsizetype(f.cliName.size())) + "=" + value, "--", path});
        EXPECT_EQ(r.exitCode, 0) << r.describe();
        EXPECT_EQ(readBytes(song), before);
        if (f.field != ColPicture) { // the file has no picture to remove
            // Each field's first stdout line starts with the path and the column name that
            // columnNames() gives at the index of f.field.
            EXPECT_TRUE(r.out.startsWith(path + "\t" + QByteArray(columnNames()[std::size_t(f.field)].data()) + "\t"))
                << r.out.toStdString();
        }
    }
}

TEST_F(SetFields, AFieldTheFileKindCannotHoldIsReported)
{
    // A RIFF WAVE file whose data is 400 zero bytes, with no tag of any kind.
    const Bytes wave = RiffBuilder("WAVE").format(2, 44100, 16).data(Bytes(400, 0)).build();
    const QString song = dir.write(QStringLiteral("a.wav"), wave);
    const QByteArray path = native(song);
    const CliRun r = run({"set", "--v2", "composer=作曲者", "title=T", "--", path});
    // Composer cannot be written to WAVE INFO, so it is reported and the run exits 1. Title is
    // still written.
    EXPECT_EQ(r.exitCode, 1) << r.describe();
    EXPECT_TRUE(r.err.contains(path + ": WAVE ファイルのタグ (INFO) には「作曲者」の項目がありません")) << r.describe();
    // The old value is empty because the file had no title.
    EXPECT_EQ(r.out, path + "\tColTitle\t\tT\n"); // what it can hold is still written
    const CliRun v1 = run({"set", "--v1", "title=T", "--", path});
    EXPECT_EQ(v1.exitCode, 1) << v1.describe();
    // ID3v1 is refused for a .wav file, and the reason names the extension.
    EXPECT_TRUE(v1.err.contains(path + ": 拡張子が .wav のため")) << v1.describe();
}

} // namespace

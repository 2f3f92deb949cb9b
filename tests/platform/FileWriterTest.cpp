/*
 * Tests CommitFilePlan, which writes a FilePlan of pieces, either bytes held in memory or ranges
 * of the original file, to a path. A plan that keeps every source range at its own offset and does
 * not shrink the file is patched in place. Any other plan is written to a hidden temporary file in
 * the same folder and renamed over the original, keeping its mode and time unless asked to stamp.
 * System calls go through FileOps, which FailingOps and StallingOps override to inject errors or
 * to freeze a forked child mid-copy. The tests then look at what a failure, a batch or a signal
 * leaves on disk.
 */
#include "platform/FileWriter.h"

#include "support/Files.h"
#include "support/RiffBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory {
namespace {

using test::ScratchFolder;

// Byte i is seed + 7i modulo 256 (1, 8, 15, ...), so shifted content shows as a mismatch; since 7
// is odd the pattern repeats only every 256 bytes.
Bytes sequence(std::size_t n, std::uint8_t seed = 1)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(seed + i * 7);
    return b;
}

// A failed read is reported with its errno, but the default stamp is still returned so the test
// goes on.
FileStamp stampOf(const QString& path)
{
    FileStamp s;
    int error = 0;
    EXPECT_TRUE(ReadFileStamp(path, s, &error)) << error;
    return s;
}

void setOldTime(const QString& path)
{
    // Access time first, then modification time, both at an old fixed second with different
    // nanoseconds, so a kept time can be told from a new one. Flag 0 follows symbolic links.
    struct timespec times[2] = {{1000000000, 123}, {1000000000, 456}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are included because the writer's temporary files start with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Fails writes once a byte budget is used up, and optionally a chosen later step.
class FailingOps : public FileOps {
public:
    // Each call writes at most what is left of the budget, so the write that crosses it is short
    // and the next one fails with ENOSPC.
    std::size_t budget = SIZE_MAX; // bytes pwrite may still write; then ENOSPC
    int failPwriteCall = -1;       // this pwrite call (0-based) fails once with EIO
    bool failFsync = false;
    bool failRename = false;
    int pwriteCalls = 0;

    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override
    {
        // The counter rises on every call, so the chosen call fails once and later calls pass
        // through.
        if (pwriteCalls++ == failPwriteCall) {
            errno = EIO;
            return -1;
        }
        if (budget == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min(count, budget);
        const ssize_t w = FileOps::pwrite(fd, buffer, n, offset);
        if (w > 0)
            budget -= std::size_t(w);
        return w;
    }
    int fsync(int fd) override
    {
        ++fsyncCalls;
        if (failFsync) {
            errno = EIO;
            return -1;
        }
        return FileOps::fsync(fd);
    }
    bool failSyncfs = false;
    int renameCalls = 0;
    int failRenameCall = -1; // this rename call (0-based) fails
    int syncfsCalls = 0;
    int fsyncCalls = 0;
    int syncfs(int fd) override
    {
        ++syncfsCalls;
        if (failSyncfs) {
            errno = EIO;
            return -1;
        }
        return FileOps::syncfs(fd);
    }
    int rename(const char* from, const char* to) override
    {
        // Counted before the check, so failRenameCall picks one rename while failRename fails
        // every one.
        if (renameCalls++ == failRenameCall) {
            errno = EXDEV;
            return -1;
        }
        if (failRename) {
            errno = EXDEV;
            return -1;
        }
        return FileOps::rename(from, to);
    }
};

struct InPlaceCase {
    const char* name;
    FilePlan plan;
    std::uint64_t size;
    bool inPlace;
};

class InPlacePlanTest : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlacePlanTest, TellsOverwritesFromRewrites)
{
    EXPECT_EQ(IsInPlacePlan(GetParam().plan, GetParam().size), GetParam().inPlace);
}

// In place means each source range lands where it came from and the result is not shorter than the
// file. In GapInTheMiddle, 5 bytes stand in for 10, which puts source(20, 80) at 15, so that plan
// is a rewrite.
INSTANTIATE_TEST_SUITE_P(
    Plans, InPlacePlanTest,
    ::testing::Values(
        InPlaceCase{"SameLengthHead", {Piece::memory(Bytes(10)), Piece::source(10, 90)}, 100, true},
        InPlaceCase{"AppendAtEnd", {Piece::source(0, 100), Piece::memory(Bytes(128))}, 100, true},
        InPlaceCase{"OverwriteTail", {Piece::source(0, 72), Piece::memory(Bytes(128))}, 200, true},
        InPlaceCase{"LongerHeadShiftsAudio", {Piece::memory(Bytes(11)), Piece::source(10, 90)}, 100, false},
        InPlaceCase{"ShorterHeadShiftsAudio", {Piece::memory(Bytes(9)), Piece::source(10, 90)}, 100, false},
        InPlaceCase{"FileGetsShorter", {Piece::source(0, 50)}, 100, false},
        InPlaceCase{"GapInTheMiddle", {Piece::source(0, 10), Piece::memory(Bytes(5)), Piece::source(20, 80)}, 100,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

class FileWriterTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    Bytes original = sequence(5000);
    QString path;

    // Each test starts from a 5000-byte file with the old time set.
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        path = dir.write(QStringLiteral("song.mp3"), original);
        setOldTime(path);
    }
    QString folder() const { return QFileInfo(path).absolutePath(); }
};

TEST_F(FileWriterTest, PatchesInPlaceAndKeepsTheOldTime)
{
    const FileStamp before = stampOf(path);
    // 10 new bytes replace 10, the rest stays at its offset and 128 bytes are appended, so the
    // file is patched where it is. Without the stamp option the modification time stays as before.
    FilePlan plan{Piece::memory(Bytes(10, 0xAA)), Piece::source(10, 4990), Piece::memory(Bytes(128, 0xBB))};
    const WriteStatus s = CommitFilePlan(path, plan, before, {});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.way, WriteWay::InPlace);

    Bytes want = original;
    std::fill_n(want.begin(), 10, 0xAA);
    want.insert(want.end(), 128, 0xBB);
    EXPECT_EQ(test::readBytes(path), want);
    const FileStamp after = stampOf(path);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
}

TEST_F(FileWriterTest, RewritesThroughANewFileKeepingModeAndTime)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    setOldTime(path);
    const FileStamp before = stampOf(path);
    // A 300-byte head in place of 100 shifts the audio, so the file is written anew. The checks
    // show that mode 0640 and the time are carried to the new file.
    FilePlan plan{Piece::memory(Bytes(300, 0x11)), Piece::source(100, 4900)};
    const WriteStatus s = CommitFilePlan(path, plan, before, {});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.way, WriteWay::Rewrite);

    Bytes want(300, 0x11);
    want.insert(want.end(), original.begin() + 100, original.end());
    EXPECT_EQ(test::readBytes(path), want);
    const FileStamp after = stampOf(path);
    EXPECT_EQ(after.mode & 07777, 0640u);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
    EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("song.mp3")}) << "no temporary file left";
}

// before is read once and setOldTime puts the old time back before each pass. allowInPlace false
// forces a rewrite for a plan that could be patched in place.
TEST_F(FileWriterTest, StampGivesTheTimeOfTheWrite)
{
    const FileStamp before = stampOf(path);
    for (bool inPlace : {true, false}) {
        setOldTime(path);
        CommitOptions options;
        options.stamp = true;
        options.allowInPlace = inPlace;
        FilePlan plan{Piece::memory(Bytes(10, 0x22)), Piece::source(10, 4990)};
        ASSERT_TRUE(CommitFilePlan(path, plan, before, options).ok);
        EXPECT_GT(stampOf(path).mtime.tv_sec, before.mtime.tv_sec) << (inPlace ? "in place" : "rewrite");
    }
}

TEST_F(FileWriterTest, WritesThroughASymbolicLink)
{
    const QString link = dir.path(QStringLiteral("link.mp3"));
    ASSERT_TRUE(QFile::link(path, link));
    const FileStamp before = stampOf(link);
    FilePlan plan{Piece::memory(Bytes(20, 0x33)), Piece::source(10, 4990)};
    // The 20-byte head replaces 10, so this is a rewrite. It goes to the link's target (5010
    // bytes), and the link itself stays a link.
    ASSERT_TRUE(CommitFilePlan(link, plan, before, {}).ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readBytes(path).size(), 5010u);
    EXPECT_EQ(test::readBytes(path)[0], 0x33);
}

TEST_F(FileWriterTest, FailureHalfWayLeavesTheOriginalUntouched)
{
    const FileStamp before = stampOf(path);
    FilePlan plan{Piece::memory(Bytes(300, 0x44)), Piece::source(100, 4900)};
    FailingOps ops;
    // 300 + 4900 = 5200 bytes are planned, so the copy fails with ENOSPC after 2600. The temporary
    // file must be gone and the original and its time unchanged.
    ops.budget = PlanSize(plan) / 2;
    const WriteStatus s = CommitFilePlan(path, plan, before, {}, ops);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, ENOSPC);
    EXPECT_EQ(test::readBytes(path), original);
    EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("song.mp3")});
    const FileStamp after = stampOf(path);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
}

TEST_F(FileWriterTest, FailedFlushOrRenameLeavesTheOriginalUntouched)
{
    const FileStamp before = stampOf(path);
    FilePlan plan{Piece::memory(Bytes(300, 0x55)), Piece::source(100, 4900)};
    // Step 0 fails the flush of the new file with EIO, step 1 fails the rename with EXDEV; each
    // step uses fresh ops.
    for (int step = 0; step < 2; ++step) {
        FailingOps ops;
        ops.failFsync = step == 0;
        ops.failRename = step == 1;
        const WriteStatus s = CommitFilePlan(path, plan, before, {}, ops);
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, step == 0 ? EIO : EXDEV);
        EXPECT_EQ(test::readBytes(path), original);
        EXPECT_EQ(entriesOf(folder()), QStringList{QStringLiteral("song.mp3")});
    }
}

// A batch writes every new file, flushes the file system once, and only then puts the
// files in place; until then, and for every file that fails, the originals stay whole.
TEST_F(FileWriterTest, ABatchPutsItsFilesInPlaceOnlyAfterOneFlush)
{
    struct Case {
        const char* name;
        bool failSyncfs;
        int failRenameCall;
        bool abandon; // the batch ends without Finish
    };
    const Case cases[] = {
        {"all well", false, -1, false},
        {"the flush fails", true, -1, false},
        {"the second rename fails", false, 1, false},
        {"never finished", false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder d;
        QStringList paths;
        for (int i = 0; i < 3; ++i)
            paths << d.write(QStringLiteral("f%1.mp3").arg(i), original);
        FailingOps ops;
        ops.failSyncfs = c.failSyncfs;
        ops.failRenameCall = c.failRenameCall;
        std::vector<FileBatch::Failure> failures;
        {
            FileBatch batch(ops);
            CommitOptions options;
            options.batch = &batch;
            for (const QString& p : paths) {
                const WriteStatus s = CommitFilePlan(p, {Piece::memory(Bytes(300, 0x55)), Piece::source(100, 4900)},
                                                     stampOf(p), options, ops);
                ASSERT_TRUE(s.ok);
            }
            EXPECT_EQ(batch.pending(), 3u);
            for (const QString& p : paths)
                EXPECT_EQ(test::readBytes(p), original); // nothing in place before the flush
            // No file gets its own fsync in a batch; the single flush is the syncfs that Finish
            // performs.
            EXPECT_EQ(ops.fsyncCalls, 0);
            // Leaving the block destroys the batch, so without Finish its temporary files are
            // removed and nothing is flushed or renamed.
            if (!c.abandon)
                failures = batch.Finish();
        }
        Bytes rewritten(300, 0x55);
        rewritten.insert(rewritten.end(), original.begin() + 100, original.end());
        for (int i = 0; i < 3; ++i) {
            // Relies on renames happening in the order the files were added, so rename call 1 is
            // the second file.
            const bool failed = c.abandon || c.failSyncfs || i == c.failRenameCall;
            EXPECT_EQ(test::readBytes(paths[i]), failed ? original : rewritten) << i;
        }
        EXPECT_EQ(entriesOf(d.path(QString())).size(), 3) << "temporary files left behind";
        // A failed flush fails all three files, a failed rename only its own, and an abandoned
        // batch reports nothing because Finish never ran.
        EXPECT_EQ(failures.size(), c.abandon ? 0u : c.failSyncfs ? 3u : c.failRenameCall >= 0 ? 1u : 0u);
        EXPECT_EQ(ops.syncfsCalls, c.abandon ? 0 : 1);
        for (const FileBatch::Failure& f : failures)
            EXPECT_TRUE(paths.contains(f.path));
    }
}

TEST_F(FileWriterTest, FailedInPlacePatchIsRolledBack)
{
    const FileStamp before = stampOf(path);
    // Head overwrite succeeds, the appended block fails: both are undone.
    FilePlan plan{Piece::memory(Bytes(10, 0x66)), Piece::source(10, 4990), Piece::memory(Bytes(128, 0x77))};
    FailingOps ops;
    // Call 1 is the patch's second write, so one write has already landed when it fails; the way
    // still reads InPlace.
    ops.failPwriteCall = 1;
    const WriteStatus s = CommitFilePlan(path, plan, before, {}, ops);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.way, WriteWay::InPlace);
    EXPECT_EQ(test::readBytes(path), original);
}

TEST_F(FileWriterTest, PlanReachingPastTheOriginalFails)
{
    const FileStamp before = stampOf(path);
    // The source range runs to byte 6000 of a 5000-byte file, so the commit fails before touching
    // it.
    FilePlan plan{Piece::memory(Bytes(3)), Piece::source(4000, 2000)};
    const WriteStatus s = CommitFilePlan(path, plan, before, {});
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(test::readBytes(path), original);
}

TEST_F(FileWriterTest, RenameNeverReplacesAnotherFile)
{
    const QString other = dir.write(QStringLiteral("song.rmp"), Bytes{1, 2, 3});
    int error = 0;
    // An existing destination is refused with EEXIST, and both files stay as they were.
    EXPECT_FALSE(RenameFile(path, other, &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(test::readBytes(other), (Bytes{1, 2, 3}));
    EXPECT_EQ(test::readBytes(path), original);

    const QString fresh = dir.path(QStringLiteral("fresh.rmp"));
    EXPECT_TRUE(RenameFile(path, fresh, &error)) << error;
    EXPECT_EQ(test::readBytes(fresh), original);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FileWriterTest, ReadOnlyIsTheOwnerWriteBit)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Only the owner's write bit decides: 0444 is read-only and 0644 is not.
    EXPECT_TRUE(IsReadOnly(stampOf(path)));
    int error = 0;
    ASSERT_TRUE(SetFileMode(path, 0644, &error));
    EXPECT_FALSE(IsReadOnly(stampOf(path)));
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

// Copies the first piece, then tells the parent (one byte on a pipe) and waits to be
// killed: a write caught in the middle.
class StallingOps : public FileOps {
public:
    explicit StallingOps(int notifyFd) : notifyFd_(notifyFd) {}
    // The second pwrite completes and then the process stops, so the temporary file exists and is
    // partly filled when the signal comes.
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override
    {
        const ssize_t w = FileOps::pwrite(fd, buffer, count, offset);
        if (++calls_ == 2) {
            const char c = 'w';
            (void)!::write(notifyFd_, &c, 1);
            // pause returns after a handled signal, so the loop keeps waiting and only a signal
            // that ends the process gets out.
            for (;;)
                ::pause();
        }
        return w;
    }

private:
    int notifyFd_;
    int calls_ = 0;
};

class InterruptedWriteTest : public FileWriterTest {
protected:
    FilePlan plan() const
    {
        // A 20-byte head replaces 10 bytes, so this is a rewrite, and the two source pieces give
        // the copy a middle to stall in.
        return {Piece::memory(Bytes(20, 0xCC)), Piece::source(10, 2000), Piece::source(2010, 2990)};
    }
    Bytes planned() const
    {
        Bytes want(20, 0xCC);
        want.insert(want.end(), original.begin() + 10, original.end());
        return want;
    }
    QStringList temps() const
    {
        QStringList out;
        for (const QString& e : entriesOf(folder()))
            if (e != QLatin1String("song.mp3"))
                out << e;
        return out;
    }

    // Starts a child that rewrites the file and stalls half-way, sends it sig, and
    // returns its wait status.
    int interruptChild(int sig, pid_t* childPid = nullptr)
    {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const FileStamp before = stampOf(path);
        const FilePlan p = plan();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            // As a program started from a terminal (a test runner may ignore SIGINT).
            for (int s : {SIGINT, SIGTERM, SIGHUP})
                ::signal(s, SIG_DFL);
            StallingOps ops(fds[1]);
            // _exit skips the test framework's cleanup in the forked copy, and status 3 tells the
            // parent the commit returned.
            CommitFilePlan(path, p, before, {}, ops);
            ::_exit(3); // the write returned: the stall did not happen
        }
        ::close(fds[1]);
        // The parent closed its write end first, so if the child ends without writing, read
        // returns 0 instead of blocking and the check fails.
        char c = 0;
        EXPECT_EQ(::read(fds[0], &c, 1), 1) << "the child never reached the middle of the copy";
        ::close(fds[0]);
        ::kill(child, sig);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (childPid)
            *childPid = child;
        return status;
    }
};

TEST_F(InterruptedWriteTest, TermIntAndHangUpRemoveTheTemporaryFile)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const int status = interruptChild(sig);
        // The writer's handler removes the temporary file, yet the process must still die by that
        // same signal so its parent sees the real cause.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child must still end by the signal";
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(temps().join(QStringLiteral(", ")).toStdString(), "");
        EXPECT_EQ(test::readBytes(path), original);
    }
}

TEST_F(InterruptedWriteTest, LeftoverOfAKilledWriterGoesWithTheNextWrite)
{
    pid_t child = 0;
    const int status = interruptChild(SIGKILL, &child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = temps();
    ASSERT_EQ(left.size(), 1) << "a kill cannot be caught: the temporary file stays";
    // The leftover is named with a dot, the file name, .quillory-, the writer's pid and a suffix.
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".song.mp3.quillory-%1-").arg(child))) << left[0].toStdString();
    EXPECT_EQ(test::readBytes(path), original);

    // Names of other files, of a live writer and of other programs are not ours to remove.
    const QStringList others = {QStringLiteral(".other.mp3.quillory-%1-abcdef").arg(child),
                                QStringLiteral(".song.mp3.quillory-%1-abcdef").arg(::getppid()),
                                QStringLiteral(".song.mp3.quillory-%1-abc").arg(child),
                                QStringLiteral(".song.mp3.quillory-x%1-abcdef").arg(child),
                                QStringLiteral(".song.mp3.bak")};
    for (const QString& o : others)
        dir.write(o, Bytes(3, 1));

    // Rewriting song.mp3 removes the dead child's leftover and none of the names above.
    const WriteStatus s = CommitFilePlan(path, plan(), stampOf(path), {});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.way, WriteWay::Rewrite);
    EXPECT_EQ(test::readBytes(path), planned());
    QStringList want = others;
    want.sort();
    QStringList got = temps();
    got.sort();
    EXPECT_EQ(got.join(QStringLiteral(", ")).toStdString(), want.join(QStringLiteral(", ")).toStdString());
}

} // namespace
} // namespace quillory

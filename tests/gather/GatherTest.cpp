/*
 * Tests GatherPaths and its helpers against real trees built in a temporary folder. The fixture
 * makes files, folders and symbolic links, gathers either from a folder list or from CRLF-joined
 * path text into a RowStore, and reads the rows back as paths relative to the root.
 * RecordingPrompt records the progress maximum, steps, pumps and polls, and can cancel after a set
 * number of steps. The tests cover order, extension matching, hidden entries, duplicates,
 * playlists, cancel, the untagged filter, link loops, unreadable and non-UTF-8 names, depth limits
 * and finding the player music folder from a label link and a mount table.
 */
#include "gather/Gather.h"

#include "model/UserPrompt.h"
#include "platform/Limits.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/PeerSamples.h"
#include "support/ScriptedPrompt.h"
#include "support/Unprivileged.h"

using namespace quillory;

namespace {

// Records what the walk reports and cancels on request; gathering never shows a
// message or asks.
struct RecordingPrompt : test::ScriptedPrompt {
    // With failOnPrompt set, any message or question raised during a gather turns into a test
    // failure.
    RecordingPrompt() { failOnPrompt = true; }
};

// Lists compared as one readable line, so that a failure shows the paths.
std::string joined(const QStringList& l)
{
    return l.join(QStringLiteral(" | ")).toStdString();
}

class GatherTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, which is removed with the fixture.
    QTemporaryDir tmp;
    RowStore store;
    GatherOptions options;

    // Clearing playerMusicFolder keeps the results from depending on whatever player folder the
    // default options hold.
    void SetUp() override { options.playerMusicFolder = QString(); }

    // cleanPath drops trailing or doubled separators, so path() and the prefix used in rows()
    // match the paths the gather stores.
    QString root() const { return QDir::cleanPath(tmp.path()); }
    QString path(const QString& rel) const { return root() + QLatin1Char('/') + rel; }

    QString touch(const QString& rel, const QByteArray& content = QByteArray("x"))
    {
        const QString p = path(rel);
        // Parent folders are made first so touch can create nested files like sub/c.wav.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(p).absolutePath()));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
        f.write(content);
        return p;
    }
    QString mkdir(const QString& rel)
    {
        EXPECT_TRUE(QDir().mkpath(path(rel)));
        return path(rel);
    }
    void link(const QString& target, const QString& rel)
    {
        // encodeName gives the local byte form the POSIX call needs; symlink succeeds even when
        // the target does not exist, which the broken-link case relies on.
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(rel)).constData()), 0);
    }

    // Paths of the rows relative to the temporary folder.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < store.count(); ++i) {
            QString p = store.row(i).path();
            // Rows under the root lose the root and its slash; any other path, such as /m/..., is
            // kept whole.
            out.push_back(p.startsWith(root() + QLatin1Char('/')) ? p.mid(root().size() + 1) : p);
        }
        return out;
    }

    int gatherFolders(const QStringList& folders, UserPrompt* prompt = nullptr)
    {
        // Empty text with a folder list makes the gather walk those folders.
        return GatherPaths(store, QString(), folders, options, prompt);
    }
    int gatherText(const QStringList& paths, UserPrompt* prompt = nullptr)
    {
        // Paths joined by CRLF go in as text, with no pending folders.
        return GatherPaths(store, paths.join(QStringLiteral("\r\n")), {}, options, prompt);
    }
};

TEST_F(GatherTest, FilesFirstThenSubfoldersAndTheCountCoversEveryFile)
{
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("b.txt"));
    touch(QStringLiteral("sub/c.wav"));
    RecordingPrompt prompt;
    // All three files count toward the maximum, but only a.mp3 and sub/c.wav are accepted, so 2
    // rows come back; a.mp3 coming before sub/c.wav shows that a folder's files come before its
    // subfolders.
    EXPECT_EQ(gatherFolders({root()}, &prompt), 2);
    EXPECT_EQ(joined(rows()), joined((QStringList{QStringLiteral("a.mp3"), QStringLiteral("sub/c.wav")})));
    EXPECT_EQ(prompt.max, 3);
    EXPECT_EQ(prompt.progressCalls, 1);
    EXPECT_EQ(prompt.steps, 3);
    EXPECT_GE(prompt.pumps, 2); // at least at each folder
    EXPECT_GT(prompt.polls, 0);
}

TEST_F(GatherTest, PlaceholderRowsCarryPathNameAndNumber)
{
    const QString a = touch(QStringLiteral("曲 1.mp3"));
    gatherFolders({root()});
    ASSERT_EQ(store.count(), 1);
    const ListRow& r = store.row(0);
    EXPECT_EQ(r.path(), a);
    // A new row shows the file name as its title and the fetching text in the artist column until
    // its tags are read.
    EXPECT_EQ(r.sub[ColTitle], QStringLiteral("曲 1.mp3"));
    EXPECT_EQ(r.sub[ColArtist], kFetchingText);
    EXPECT_FALSE(r.isRead());
    EXPECT_FALSE(r.ghosted);
}

TEST_F(GatherTest, NamesInTheOrderAWindowsFileSystemListsThem)
{
    for (const char* n : {"c.MP3", "B.mp3", "a.mp3", "A.mp3", "_x.mp3", "10.mp3", "9.mp3", "z/1.mp3", "Y/1.mp3"})
        touch(QString::fromUtf8(n));
    // The folders Y and z are ordered by the same rule and come after every file of the root.
    gatherFolders({root()});
    // Upper-cased comparison puts "_" (0x5F) after the letters; equal names in exact order.
    EXPECT_EQ(joined(rows()), joined((QStringList{"10.mp3", "9.mp3", "A.mp3", "a.mp3", "B.mp3", "c.MP3", "_x.mp3", "Y/1.mp3", "z/1.mp3"})));
}

struct ExtensionCase {
    const char* name;
    bool accepted;
};

TEST_F(GatherTest, ExtensionsMatchWholeAfterLowerCasing)
{
    // Only the part after the last dot counts, lower-cased and matched whole: x.wav.mp3 is taken,
    // x.mp3.bak and x.mp3x are not, and a name with no dot or a bare trailing dot never matches.
    const ExtensionCase cases[] = {
        {"x.MP3", true},     {"x.Wma", true},  {"x.rmp", true},     {"x.wav", true},  {"x.mp3.bak", false},
        {"x.flac", false},   {"x.mp", false},  {"mp3", false},      {"x.mp3x", false}, {"x.m3u", false},
        {"x.wav.mp3", true}, {"x.", false},    {"noext", false},
    };
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = touch(QStringLiteral("ext/") + QString::fromUtf8(c.name));
        EXPECT_EQ(IsAcceptedFile(p, options.extensions), c.accepted);
    }
    RecordingPrompt prompt;
    gatherFolders({path(QStringLiteral("ext"))}, &prompt);
    // All thirteen files count toward the maximum, but only the five accepted ones (MP3, Wma, rmp,
    // wav, wav.mp3) become rows.
    EXPECT_EQ(store.count(), 5);
    EXPECT_EQ(prompt.max, int(std::size(cases)));
    // A folder named like an audio file and a path that does not exist are both rejected, so the
    // check looks at the entry on disk and not only at its name.
    EXPECT_FALSE(IsAcceptedFile(mkdir(QStringLiteral("folder.mp3")), options.extensions));
    EXPECT_FALSE(IsAcceptedFile(path(QStringLiteral("missing.mp3")), options.extensions));
}

TEST_F(GatherTest, WithoutWmaInTheListWmaFilesAreNeitherCountedAsAcceptedNorAdded)
{
    const QString w = touch(QStringLiteral("x.wma"));
    // The extension list comes from the options: once .wma is left out, a .wma file named directly
    // is neither added nor counted in the maximum.
    options.extensions = {QStringLiteral(".mp3"), QStringLiteral(".rmp"), QStringLiteral(".wav")};
    RecordingPrompt prompt;
    EXPECT_EQ(gatherText({w}, &prompt), 0);
    EXPECT_EQ(prompt.max, 0);
}

TEST_F(GatherTest, DotFoldersAreNotEnteredAndHiddenFilesAreGhosted)
{
    touch(QStringLiteral(".cache/x.mp3"));
    touch(QStringLiteral(".hidden.mp3"));
    touch(QStringLiteral("shown.mp3"));
    // Walking the root skips all of .cache but still takes .hidden.mp3 and marks it ghosted.
    gatherFolders({root()});
    ASSERT_EQ(joined(rows()), joined((QStringList{QStringLiteral(".hidden.mp3"), QStringLiteral("shown.mp3")})));
    EXPECT_TRUE(store.row(0).ghosted);
    EXPECT_FALSE(store.row(1).ghosted);
    // Named directly, a dot folder is walked and a hidden file ghosted.
    store.clear();
    gatherText({path(QStringLiteral(".cache")), path(QStringLiteral(".hidden.mp3"))});
    EXPECT_EQ(joined(rows()), joined((QStringList{QStringLiteral(".cache/x.mp3"), QStringLiteral(".hidden.mp3")})));
    EXPECT_TRUE(store.row(1).ghosted);
}

TEST_F(GatherTest, PathTextTakesFilesAndFoldersInOrderAndSkipsTheRest)
{
    const QString b = touch(QStringLiteral("b.mp3"));
    touch(QStringLiteral("dir/a.wav"));
    const QString txt = touch(QStringLiteral("notes.txt"));
    const QString text = b + QStringLiteral("\r\n\r\n") + path(QStringLiteral("missing.mp3")) + QStringLiteral("\r\n") +
                         txt + QStringLiteral("\r\n") + path(QStringLiteral("dir/")) + QStringLiteral("\r\n") + b;
    // The blank line, the missing file and the txt are skipped, the folder given with a trailing
    // slash is walked, and b.mp3 named twice gives two rows because duplicates are kept by
    // default.
    EXPECT_EQ(GatherPaths(store, text, {}, options, nullptr), 3);
    EXPECT_EQ(joined(rows()), joined((QStringList{QStringLiteral("b.mp3"), QStringLiteral("dir/a.wav"), QStringLiteral("b.mp3")})));
}

TEST_F(GatherTest, PendingFoldersWinOverTheText)
{
    touch(QStringLiteral("one/a.mp3"));
    const QString other = touch(QStringLiteral("other.mp3"));
    // When pending folders are given the text is ignored, so other.mp3 is not added; with neither
    // folders nor text nothing is gathered and 0 is returned.
    EXPECT_EQ(GatherPaths(store, other, {path(QStringLiteral("one"))}, options, nullptr), 1);
    EXPECT_EQ(joined(rows()), joined(QStringList{QStringLiteral("one/a.mp3")}));
    EXPECT_EQ(GatherPaths(store, QString(), {}, options, nullptr), 0);
}

TEST_F(GatherTest, DuplicatesAreKeptOrDroppedByTheOption)
{
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("sub/b.mp3"));
    // Without removeDuplicates, walking the root twice returns 4, with both copies in walk order.
    EXPECT_EQ(gatherFolders({root(), root()}), 4);
    EXPECT_EQ(joined(rows()), joined((QStringList{"a.mp3", "sub/b.mp3", "a.mp3", "sub/b.mp3"})));

    store.clear();
    options.removeDuplicates = true;
    // With removeDuplicates on, the second walk adds nothing, and the return value counts only the
    // rows that were kept.
    EXPECT_EQ(gatherFolders({root(), root()}), 2);
    EXPECT_EQ(joined(rows()), joined((QStringList{"a.mp3", "sub/b.mp3"})));
    // Adding the same folder again changes nothing and keeps the first rows.
    store.row(0).sub[ColComment] = QStringLiteral("first");
    EXPECT_EQ(gatherFolders({root()}), 0);
    EXPECT_EQ(joined(rows()), joined((QStringList{"a.mp3", "sub/b.mp3"})));
    EXPECT_EQ(store.row(0).sub[ColComment], QStringLiteral("first"));
}

TEST_F(GatherTest, RemoveDuplicateRowsKeepsTheFirstOfEachPathInInsertionOrder)
{
    // Paths are compared exactly, so /m/A.mp3 differs from /m/a.mp3 and stays.
    const char* paths[] = {"/m/b.mp3", "/m/a.mp3", "/m/b.mp3", "/m/c.mp3", "/m/a.mp3", "/m/A.mp3"};
    for (const char* p : paths) {
        ListRow& r = store.AddPlaceholderRow(QString::fromUtf8(p), QString(), false);
        // Each row's comment holds its insertion index, so the test can tell which copy survived.
        r.sub[ColComment] = QString::number(store.count() - 1);
    }
    RemoveDuplicateRows(store);
    ASSERT_EQ(store.count(), 4);
    const char* expected[][2] = {{"/m/b.mp3", "0"}, {"/m/a.mp3", "1"}, {"/m/c.mp3", "3"}, {"/m/A.mp3", "5"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(store.row(i).path(), QString::fromUtf8(expected[i][0]));
        EXPECT_EQ(store.row(i).sub[ColComment], QString::fromUtf8(expected[i][1]));
    }
}

TEST_F(GatherTest, APlaylistAddsFoldersAndOtherPlaylists)
{
    touch(QStringLiteral("music/x.mp3"));
    touch(QStringLiteral("music/deep/y.wav"));
    const QString z = touch(QStringLiteral("elsewhere/z.mp3"));
    touch(QStringLiteral("lists/inner.m3u"), (z + QStringLiteral("\r\n")).toUtf8());
    // outer.m3u names a folder relative to its own folder, then another playlist: the folder is
    // walked in place (x.mp3 before deep/y.wav), then inner.m3u adds z, all in listing order.
    const QString outer = touch(QStringLiteral("lists/outer.m3u"), "../music\r\ninner.m3u\r\n");
    EXPECT_EQ(gatherText({outer}), 3);
    EXPECT_EQ(joined(rows()), joined((QStringList{"music/x.mp3", "music/deep/y.wav", "elsewhere/z.mp3"})));
}

TEST_F(GatherTest, PlaylistsThatListThemselvesEnd)
{
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("b.m3u"), "a.m3u\r\nb.mp3\r\n");
    touch(QStringLiteral("b.mp3"));
    const QString self = touch(QStringLiteral("a.m3u"), "a.m3u\r\nA.M3U\r\nb.m3u\r\na.mp3\r\n");
    // Only b.mp3, reached through b.m3u, and a.mp3 come back, once each; the references back to
    // a.m3u add nothing and the gather ends.
    EXPECT_EQ(gatherText({self}), 2);
    EXPECT_EQ(joined(rows()), joined((QStringList{"b.mp3", "a.mp3"})));
}

TEST_F(GatherTest, DeeplyNestedPlaylistsStopAtTheLimit)
{
    // p0 lists p1, ..., each also naming a file; only the first levels are followed.
    const int levels = limits::kMaxPlaylistDepth + 4;
    // Each p_i lists f_i and then p_{i+1}, so the row count equals the number of playlist levels
    // followed, and it must equal kMaxPlaylistDepth.
    for (int i = 0; i < levels; ++i) {
        touch(QStringLiteral("f%1.mp3").arg(i));
        touch(QStringLiteral("p%1.m3u").arg(i), QStringLiteral("f%1.mp3\r\np%2.m3u\r\n").arg(i).arg(i + 1).toUtf8());
    }
    gatherText({path(QStringLiteral("p0.m3u"))});
    EXPECT_EQ(store.count(), limits::kMaxPlaylistDepth);
}

TEST_F(GatherTest, WindowsSeparatorsInPlaylistsFindTheFile)
{
    touch(QStringLiteral("Artist/Song.mp3"));
    // The header and info lines are not taken as paths, the backslash path resolves to
    // Artist/Song.mp3, and the last line needs no line end.
    const QString list = touch(QStringLiteral("list.m3u"), "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:001,Song\r\nArtist\\Song.mp3");
    EXPECT_EQ(gatherText({list}), 1);
    EXPECT_EQ(joined(rows()), joined(QStringList{QStringLiteral("Artist/Song.mp3")}));
}

TEST_F(GatherTest, ExpandPlaylistsResolvesAgainstThePlaylistFolder)
{
    const QString list = touch(QStringLiteral("pl/list.m3u"), "rel.mp3\r\n/abs/x.mp3\r\nsub/../y.wav\r\n");
    // A non-playlist entry passes through untouched; relative entries resolve against pl/,
    // absolute ones stay as written without an existence check, and sub/../y.wav is cleaned to
    // pl/y.wav.
    const QStringList out = ExpandPlaylists({QStringLiteral("/keep/me"), list}, options, nullptr);
    EXPECT_EQ(out, (QStringList{QStringLiteral("/keep/me"), path(QStringLiteral("pl/rel.mp3")),
                                QStringLiteral("/abs/x.mp3"), path(QStringLiteral("pl/y.wav"))}));
}

TEST_F(GatherTest, CancelKeepsTheRowsSoFar)
{
    // Zero-padded names make the walk order equal to the order of creation.
    for (int i = 0; i < 10; ++i)
        touch(QStringLiteral("f%1.mp3").arg(i, 2, 10, QLatin1Char('0')));
    RecordingPrompt prompt;
    prompt.cancelAfterSteps = 4;
    // Cancelling after four steps keeps the four rows already made and returns 4, while the
    // maximum still reports all ten counted files.
    EXPECT_EQ(gatherFolders({root()}, &prompt), 4);
    EXPECT_EQ(joined(rows()), joined((QStringList{"f00.mp3", "f01.mp3", "f02.mp3", "f03.mp3"})));
    EXPECT_EQ(prompt.max, 10);
}

TEST_F(GatherTest, CancelStillRunsTheDuplicateCheck)
{
    touch(QStringLiteral("a.mp3"));
    touch(QStringLiteral("b.mp3"));
    store.AddPlaceholderRow(path(QStringLiteral("a.mp3")), QString(), false);
    store.AddPlaceholderRow(path(QStringLiteral("a.mp3")), QString(), false);
    // The store already holds a.mp3 twice; even though the walk is cancelled after one step, the
    // duplicate check still runs and leaves a single a.mp3.
    options.removeDuplicates = true;
    RecordingPrompt prompt;
    prompt.cancelAfterSteps = 1;
    gatherFolders({root()}, &prompt);
    EXPECT_EQ(joined(rows()), joined(QStringList{QStringLiteral("a.mp3")}));
}

TEST_F(GatherTest, CancelBeforeTheWalkAddsNothing)
{
    touch(QStringLiteral("a.mp3"));
    RecordingPrompt prompt;
    // Cancelling at zero steps stops before any file is appended.
    prompt.cancelAfterSteps = 0;
    EXPECT_EQ(gatherFolders({root()}, &prompt), 0);
    EXPECT_EQ(store.count(), 0);
}

TEST_F(GatherTest, TheUntaggedFilterDecidesForFilesInFolders)
{
    touch(QStringLiteral("keep.mp3"));
    touch(QStringLiteral("drop.mp3"));
    QStringList asked;
    // The filter is called with each accepted file's path and keeps the file when it returns true;
    // the names are asked in sorted order.
    options.untaggedFilter = [&](const QString& p) {
        asked.push_back(QFileInfo(p).fileName());
        return p.endsWith(QStringLiteral("keep.mp3"));
    };
    gatherFolders({root()});
    EXPECT_EQ(joined(rows()), joined(QStringList{QStringLiteral("keep.mp3")}));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("drop.mp3"), QStringLiteral("keep.mp3")}));
}

TEST_F(GatherTest, LinkLoopsEndAndEachFolderIsWalkedOnce)
{
    touch(QStringLiteral("top/a.mp3"));
    touch(QStringLiteral("top/sub/b.mp3"));
    link(path(QStringLiteral("top")), QStringLiteral("top/sub/loop"));
    link(path(QStringLiteral("top/sub")), QStringLiteral("top/again"));
    link(path(QStringLiteral("top/a.mp3")), QStringLiteral("top/sub/linked.mp3"));
    link(path(QStringLiteral("nowhere.mp3")), QStringLiteral("top/broken.mp3"));
    RecordingPrompt prompt;
    // loop points back to top, again is a second name for sub, linked.mp3 links to a file and
    // broken.mp3 points nowhere; sub's contents appear once under again, the loop adds nothing,
    // the file link is its own row, and the dangling link is dropped.
    gatherFolders({path(QStringLiteral("top"))}, &prompt);
    EXPECT_EQ(joined(rows()), joined((QStringList{"top/a.mp3", "top/again/b.mp3", "top/again/linked.mp3"})));
    // Equal max and steps show that the count pass and the append pass saw the same entries.
    EXPECT_EQ(prompt.max, prompt.steps);
}

TEST_F(GatherTest, OnlyRegularFilesBecomeRows)
{
    touch(QStringLiteral("real.mp3"));
    // A named pipe with an accepted extension is counted and stepped over (max 2) but never
    // becomes a row.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
    RecordingPrompt prompt;
    gatherFolders({root()}, &prompt);
    EXPECT_EQ(joined(rows()), joined(QStringList{QStringLiteral("real.mp3")}));
    EXPECT_EQ(prompt.max, 2);
    EXPECT_EQ(prompt.steps, 2);
    EXPECT_FALSE(IsAcceptedFile(path(QStringLiteral("pipe.mp3")), options.extensions));
}

// "path|reason|errno" per skipped entry, one a line.
QByteArray describe(const std::vector<SkippedPath>& skipped, const QString& root)
{
    QByteArray out;
    const QByteArray prefix = QFile::encodeName(root) + '/';
    for (const SkippedPath& s : skipped) {
        // Paths under the root lose their prefix so that the expected text stays short.
        QByteArray p = s.nativePath.startsWith(prefix) ? s.nativePath.mid(prefix.size()) : s.nativePath;
        out += p + '|' + (s.reason == SkippedPath::Reason::NotUtf8 ? "utf8" : "unreadable") + '|' +
               QByteArray::number(s.error) + '\n';
    }
    return out;
}

TEST_F(GatherTest, UnreadableFoldersAreSkippedAndNamedWithTheirError)
{
    touch(QStringLiteral("open/a.mp3"));
    touch(QStringLiteral("shut/b.mp3"));
    // Mode 0 makes shut unreadable; the gather runs inside test::RunUnprivileged and hands back
    // its rows and skipped list as one byte string.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("shut"))).constData(), 0), 0);
    const QByteArray seen = test::RunUnprivileged(root(), [&] {
        std::vector<SkippedPath> skipped;
        options.skipped = &skipped;
        gatherFolders({root()});
        return QByteArray(joined(rows()).c_str()) + '\n' + describe(skipped, root());
    });
    ::chmod(QFile::encodeName(path(QStringLiteral("shut"))).constData(), 0700);
    // Only open/a.mp3 is gathered, and shut is listed once as unreadable with EACCES.
    EXPECT_EQ(seen.toStdString(), joined(QStringList{QStringLiteral("open/a.mp3")}) + "\nshut|unreadable|" +
                                      std::to_string(EACCES) + "\n");
}

TEST_F(GatherTest, NamesThatAreNotUtf8AreSkippedAndListed)
{
    // Shift-JIS names as archives made on Windows unpack them: "テ.mp3", "テスト/".
    const QByteArray base = QFile::encodeName(root()) + '/';
    // Names are built from raw bytes and passed straight to the POSIX calls.
    auto makeFile = [&](const QByteArray& rel) {
        const int fd = ::open((base + rel).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << rel.constData();
        ::close(fd);
    };
    auto makeDir = [&](const QByteArray& rel) { ASSERT_EQ(::mkdir((base + rel).constData(), 0755), 0); };
    makeFile("ok.mp3");
    makeFile("\x83\x65.mp3");
    makeFile("\x83\x65.txt");          // would not be taken anyway
    makeDir("\x83\x65\x83\x58\x83\x67"); // its whole subtree cannot be named
    makeFile("\x83\x65\x83\x58\x83\x67/inner.mp3");
    makeDir(".\x83\x65");              // hidden folders are not entered anyway
    makeFile(".\x83\x65/x.mp3");
    makeDir("sub");
    makeFile("sub/\x93\xfa.wav");

    // Both runs gather the same rows; with a null skipped pointer nothing is recorded and describe
    // gives an empty string.
    for (const bool withList : {false, true}) {
        SCOPED_TRACE(withList);
        store.clear();
        std::vector<SkippedPath> skipped;
        options.skipped = withList ? &skipped : nullptr;
        gatherFolders({root()});
        EXPECT_EQ(joined(rows()), joined(QStringList{QStringLiteral("ok.mp3")}));
        // The listed entries are the bad-named .mp3, the bad-named folder once for its whole
        // subtree, and the .wav in sub; the .txt and the entries under the dot folder are not
        // listed.
        EXPECT_EQ(describe(skipped, root()).toStdString(),
                  withList ? std::string("\x83\x65.mp3|utf8|0\n"
                                         "\x83\x65\x83\x58\x83\x67|utf8|0\n"
                                         "sub/\x93\xfa.wav|utf8|0\n")
                           : std::string());
    }
    // The count pass and the append pass meet the same names; each is listed once.
    std::vector<SkippedPath> once;
    options.skipped = &once;
    store.clear();
    // The root and ok.mp3 are given together as text, and still exactly three entries are
    // recorded.
    gatherText({root(), path(QStringLiteral("ok.mp3"))});
    EXPECT_EQ(once.size(), 3u);

    // Qt cannot name these entries to remove them with the folder.
    for (const char* rel : {"\x83\x65.mp3", "\x83\x65.txt", "\x83\x65\x83\x58\x83\x67/inner.mp3", ".\x83\x65/x.mp3",
                            "sub/\x93\xfa.wav"})
        ::unlink((base + rel).constData());
    // Files are unlinked first so that the folders are empty for rmdir.
    for (const char* rel : {"\x83\x65\x83\x58\x83\x67", ".\x83\x65"})
        ::rmdir((base + rel).constData());
}

TEST_F(GatherTest, DeepTreesStopAtTheDepthLimit)
{
    QString rel = QStringLiteral("d");
    // The chain is kMaxFolderDepth + 5 levels deep, so deep.mp3 lies past the limit while
    // shallow.mp3 sits just inside d.
    for (int i = 0; i < limits::kMaxFolderDepth + 5; ++i)
        rel += QStringLiteral("/d");
    touch(rel + QStringLiteral("/deep.mp3"));
    touch(QStringLiteral("d/shallow.mp3"));
    gatherFolders({path(QStringLiteral("d"))});
    EXPECT_EQ(joined(rows()), joined(QStringList{QStringLiteral("d/shallow.mp3")}));
}

TEST_F(GatherTest, ManyFilesInOneFolderKeepTheWindowServed)
{
    for (int i = 0; i < 300; ++i)
        touch(QStringLiteral("many/%1.mp3").arg(i, 3, 10, QLatin1Char('0')));
    RecordingPrompt prompt;
    EXPECT_EQ(gatherFolders({path(QStringLiteral("many"))}, &prompt), 300);
    // The window is pumped within a single folder at least once per 51 files: 300 / 51 is 5 in
    // integer division; all 300 rows arrive, with 299.mp3 last.
    EXPECT_GE(prompt.pumps, 300 / 51);
    EXPECT_EQ(store.row(299).path(), path(QStringLiteral("many/299.mp3")));
}

// A fake device table: the label link, the device node and the mount table.
class PlayerFolderTest : public GatherTest {
protected:
    // byLabel holds the label links, mounts is the mount table path, and device is the fake device
    // node.
    QString byLabel, mounts, device;
    void SetUp() override
    {
        GatherTest::SetUp();
        byLabel = mkdir(QStringLiteral("dev/disk/by-label"));
        device = touch(QStringLiteral("dev/sdz1"));
        mounts = path(QStringLiteral("mounts"));
    }
    void writeMounts(const QByteArray& text) { touch(QStringLiteral("mounts"), text); }
};

TEST_F(PlayerFolderTest, FindsTheMusicFolderOfTheLabelledVolume)
{
    // The relative target ../../sdz1, taken from dev/disk/by-label, resolves to the fake device
    // node.
    link(QStringLiteral("../../sdz1"), QStringLiteral("dev/disk/by-label/WALKMAN"));
    const QString mountPoint = mkdir(QStringLiteral("media/My WALKMAN"));
    mkdir(QStringLiteral("media/My WALKMAN/MUSIC"));
    // The space in the mount point is written as \040, as in a mount table, and the folder is
    // found after unescaping it.
    writeMounts("/dev/sda1 / ext4 rw 0 0\n" + QFile::encodeName(device) + " " +
                QFile::encodeName(mountPoint).replace(" ", "\\040") + " vfat rw 0 0\n");
    EXPECT_EQ(PlayerMusicFolder(byLabel, mounts), mountPoint + QStringLiteral("/MUSIC"));
}

TEST_F(PlayerFolderTest, NothingWithoutLabelMountOrMusicFolder)
{
    const QString mountPoint = mkdir(QStringLiteral("media/WALKMAN"));
    writeMounts(QFile::encodeName(device) + " " + QFile::encodeName(mountPoint) + " vfat rw 0 0\n");
    EXPECT_EQ(PlayerMusicFolder(byLabel, mounts), QString()); // no label
    link(QStringLiteral("../../sdz1"), QStringLiteral("dev/disk/by-label/WALKMAN"));
    EXPECT_EQ(PlayerMusicFolder(byLabel, mounts), QString()); // no MUSIC folder
    mkdir(QStringLiteral("media/WALKMAN/MUSIC"));
    EXPECT_EQ(PlayerMusicFolder(byLabel, mounts), mountPoint + QStringLiteral("/MUSIC"));
    // The table is rewritten without the device, so the label resolves but nothing is mounted from
    // it.
    writeMounts("/dev/other /mnt vfat rw 0 0\n");
    EXPECT_EQ(PlayerMusicFolder(byLabel, mounts), QString()); // not mounted
    EXPECT_EQ(PlayerMusicFolder(byLabel, path(QStringLiteral("no-such-table"))), QString());
}

TEST_F(GatherTest, PeerSamplesGatherEveryAcceptedFile)
{
    const QString samples = test::peerSamplesRoot();
    // The test is skipped when no sample tree is available.
    if (samples.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int expected = 0, files = 0;
    QDirIterator it(samples, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // The walk does not enter folders whose names begin with a dot.
        const QString rel = p.mid(samples.size());
        // Files under any dot folder are left out of both counts, matching the walk.
        if (rel.left(rel.lastIndexOf(QLatin1Char('/'))).contains(QStringLiteral("/.")))
            continue;
        ++files;
        // The expected count uses the same rule as the gather: a dot plus the lower-cased suffix,
        // matched against the option list.
        const QString ext = QLatin1Char('.') + QFileInfo(p).suffix().toLower();
        expected += options.extensions.contains(ext) ? 1 : 0;
    }
    RecordingPrompt prompt;
    gatherFolders({samples}, &prompt);
    EXPECT_EQ(store.count(), expected);
    // The maximum counts every file outside dot folders, accepted or not.
    EXPECT_EQ(prompt.max, files);
    for (int i = 0; i < store.count(); ++i)
        EXPECT_TRUE(QFileInfo(store.row(i).path()).isFile());
}

} // namespace

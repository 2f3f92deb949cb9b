// Renaming files from their tags: the new names, the numbered names, and renaming
// on a real folder (the file's bytes follow it, nothing is ever replaced).
#include "tools/Rename.h"

#include "app/Settings.h"
#include "model/RowStore.h"
#include "platform/FileAccess.h"
#include "support/Files.h"
#include "support/ScriptedPrompt.h"
#include "tools/FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// Tag values for one row; brace lists fill them in the order title, artist, album, track, so {"",
// "", "", "3"} sets only the track.
struct Tags {
    QString title;
    QString artist;
    QString album;
    QString track;
};

// Gives the row the four tag columns and returns count() - 1, the index MakeRenameEntry is handed;
// each test builds the row first and the entry from it.
int addRow(RowStore& store, const QString& path, const Tags& t)
{
    ListRow& row = store.AddPlaceholderRow(path, {}, false);
    row.sub[ColTitle] = t.title;
    row.sub[ColArtist] = t.artist;
    row.sub[ColAlbum] = t.album;
    row.sub[ColTrack] = t.track;
    return store.count() - 1;
}

// Sets only the five switch flags from the characters present, in any order; anything else in the
// string is ignored and every other setting keeps its RenameSettings default. "+12T" turns on
// addTrack, firstField, secondField and title, and "" turns all five off.
RenameSettings switches(const QString& which)
{
    RenameSettings s;
    s.addTrack = which.contains(QLatin1Char('+'));
    s.removeTrack = which.contains(QLatin1Char('-'));
    s.firstField = which.contains(QLatin1Char('1'));
    s.secondField = which.contains(QLatin1Char('2'));
    s.title = which.contains(QLatin1Char('T'));
    return s;
}

// A SHA-256 of the file's bytes, taken before and after a rename to show the content arrived
// unchanged under the new path.
QByteArray hashOf(const QString& path)
{
    return QCryptographicHash::hash(readData(path), QCryptographicHash::Sha256);
}

// lstat rather than stat, so a symbolic link counts by its own name even when its target is
// missing; true when lstat succeeds.
bool exists(const QString& path)
{
    struct stat st{};
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

} // namespace

TEST(BuildNewName, ComposesNamesFromTheSwitches)
{
    // A one-character string holding U+0000, appended to a title to reach the bad-character
    // refusal.
    const QString nul = QString(QChar(0));
    const struct {
        const char* what;
        QString switches; // + -00+, - -00, 1 first field, 2 second field, T title
        QString name;
        Tags tags;
        QString expect;
        QString note;
    } cases[] = {
        {"+00 prefixes the track", "+", "Song.mp3", {"", "", "", "3"}, "03-Song.mp3", ""},
        {"+00 keeps an existing prefix", "+", "03-Song.mp3", {"", "", "", "3"}, "03-Song.mp3", ""},
        {"+00 with a two-digit track", "+", "Song.mp3", {"", "", "", "12"}, "12-Song.mp3", ""},
        {"+00 without a track", "+", "Song.mp3", {"", "", "", ""}, "Song.mp3", ""},
        {"-00 drops a two-digit prefix", "-", "07-Intro.mp3", {}, "Intro.mp3", ""},
        {"-00 keeps a one-digit prefix", "-", "7-Intro.mp3", {}, "7-Intro.mp3", ""},
        {"-00 needs the separator", "-", "07_Intro.mp3", {}, "07_Intro.mp3", ""},
        {"-00 needs a number", "-", "ab-Intro.mp3", {}, "ab-Intro.mp3", ""},
        {"artist and title", "1T", "Song.mp3", {"X", "A/B", "", ""}, "A／B／X.mp3", ""},
        {"artist, album and title", "12T", "Song.mp3", {"T", "Art", "Alb", ""}, "Art／Alb／T.mp3", ""},
        {"an empty field adds no separator", "12T", "Song.mp3", {"T", "", "Alb", ""}, "Alb／T.mp3", ""},
        {"fields before the current name", "2", "Song.mp3", {"T", "Art", "Alb", ""}, "Alb／Song.mp3", ""},
        {"all switches", "+12T", "x.wma", {"T", "Art", "Alb", "5"}, "05-Art／Alb／T.wma", ""},
        {"every switch released still makes the name safe", "", "my.song;1.mp3", {}, "my．song；1.mp3", ""},
        {"no extension", "T", "noext", {"Title", "", "", ""}, "Title", ""},
        // The track goes through the same table as every other part.
        {"a track with a slash", "+", "Song.mp3", {"", "", "", "3/12"}, "3／12-Song.mp3", ""},
        {"a track that climbs", "+", "Song.mp3", {"", "", "", "../.."}, "．．／．．-Song.mp3", ""},
        {"a one-character unsafe track", "+", "Song.mp3", {"", "", "", "/"}, "0／-Song.mp3", ""},
        // An empty base would leave a hidden ".mp3": the row is refused.
        {"an empty title", "T", "Song.mp3", {"", "Art", "", ""}, "Song.mp3", kEmptyNameRefusal},
        {"an empty base", "-", "07-.mp3", {}, "07-.mp3", kEmptyNameRefusal},
        {"a track number alone is no name", "+T", "Song.mp3", {"", "", "", "1"}, "Song.mp3", kEmptyNameRefusal},
        {"a NUL in the title", "T", "Song.mp3", {"a" + nul, "", "", ""}, "Song.mp3", kBadCharRefusal},
    };
    // Each case gets its own store, and the path under /m/ is never created: the name is built
    // from the row alone, and the entry's current name is the part after the folder.
    for (const auto& c : cases) {
        RowStore store;
        RenameEntry e = MakeRenameEntry(store, addRow(store, QStringLiteral("/m/") + c.name, c.tags));
        EXPECT_EQ(e.currentName, c.name) << c.what;
        // Worked through the "/" track case: the one-character track is padded to "0/" like "3"
        // becomes "03", then "/" goes through the same table as other parts and becomes "／",
        // giving "0／-Song.mp3".
        const NewName n = BuildNewName(e, store, switches(c.switches));
        EXPECT_EQ(n.name, c.expect) << c.what;
        EXPECT_EQ(n.note, c.note) << c.what;
        EXPECT_EQ(n.refused, !c.note.isEmpty()) << c.what;
    }
}

TEST(BuildNewName, FollowsTheOrderAndTheSeparators)
{
    RowStore store;
    // All four tags are filled so that every part appears in the built name.
    const RenameEntry e = MakeRenameEntry(store, addRow(store, QStringLiteral("/m/Song.mp3"), {"T", "Art", "Alb", "3"}));
    RenameSettings s = switches(QStringLiteral("+12T"));
    s.firstColumn = ColAlbum;
    s.secondColumn = ColArtist;
    s.firstSeparator = QStringLiteral(" - ");
    s.secondSeparator = QStringLiteral("_");
    s.trackSeparator = QStringLiteral(".");
    // The parts join as track, track separator, first column, first separator, second column,
    // second separator, title, then the extension: 03 . Alb " - " Art _ T .mp3.
    EXPECT_EQ(BuildNewName(e, store, s).name, QStringLiteral("03.Alb - Art_T.mp3"));
    // A cleaned (empty) track separator never counts as an existing prefix.
    s.trackSeparator.clear();
    // With no track separator the number is joined straight onto the next part.
    EXPECT_EQ(BuildNewName(e, store, s).name, QStringLiteral("03Alb - Art_T.mp3"));
}

TEST(BuildNewName, CutsALongNameAndSaysSo)
{
    RowStore store;
    // A hundred 曲 take 300 bytes in UTF-8, far over the file-name limit.
    const RenameEntry e =
        MakeRenameEntry(store, addRow(store, QStringLiteral("/m/Song.mp3"), {QString(100, QChar(u'曲')), "", "", "7"}));
    const NewName n = BuildNewName(e, store, switches(QStringLiteral("+T")));
    EXPECT_FALSE(n.refused);
    EXPECT_TRUE(n.cut);
    EXPECT_EQ(n.note, kNameCutNote);
    // Whole characters are dropped until the name fits: "07-" (3 bytes) plus 82 kanji (246) plus
    // ".mp3" (4) is 253 bytes, while 83 kanji would make 256.
    EXPECT_EQ(n.name, QStringLiteral("07-") + QString(82, QChar(u'曲')) + QStringLiteral(".mp3"));
    EXPECT_LE(n.name.toUtf8().size(), kMaxFileNameBytes);
}

TEST(RecomputeNewNames, CountsOnlyRowsThatWillBeRenamed)
{
    RowStore store;
    std::vector<RenameEntry> entries;
    entries.push_back(MakeRenameEntry(store, addRow(store, QStringLiteral("/m/a.mp3"), {"A", "", "", ""})));
    entries.push_back(MakeRenameEntry(store, addRow(store, QStringLiteral("/m/b.mp3"), {"", "", "", ""})));
    entries.push_back(MakeRenameEntry(store, addRow(store, QStringLiteral("/m/C.mp3"), {"C", "", "", ""})));
    // Row a becomes "A.mp3", which differs from "a.mp3" only in case and still counts as a change;
    // row b has no title and is refused with its name kept; row C already has its new name.
    RecomputeNewNames(entries, store, switches(QStringLiteral("T")));
    EXPECT_EQ(entries[0].newName, QStringLiteral("A.mp3"));
    EXPECT_TRUE(entries[1].refused);
    EXPECT_EQ(entries[1].newName, QStringLiteral("b.mp3"));
    // Only row a counts: the refused row and the unchanged row are left out.
    EXPECT_EQ(ChangedCount(entries), 1);
}

TEST(RenameSeparators, UnsafeTextIsCleanedAsTyped)
{
    const struct {
        QString text;
        SeparatorKind kind;
        QString expect;
    } cases[] = {
        {QStringLiteral("／"), SeparatorKind::First, QStringLiteral("／")},
        {QStringLiteral("/"), SeparatorKind::First, QStringLiteral("／")},
        {QStringLiteral("a."), SeparatorKind::Second, QStringLiteral("a．")},
        {QStringLiteral("/"), SeparatorKind::Track, QString()},
        {QStringLiteral("?"), SeparatorKind::Track, QString()},
        {QStringLiteral("-"), SeparatorKind::Track, QStringLiteral("-")},
        {QStringLiteral("_"), SeparatorKind::Track, QStringLiteral("_")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanSeparator(c.text, c.kind), c.expect) << c.text.toStdString();
    // A track separator is one character at most and a first separator two.
    EXPECT_EQ(SeparatorMaxLength(SeparatorKind::Track), 1);
    EXPECT_EQ(SeparatorMaxLength(SeparatorKind::First), 2);
}

TEST(RenameSettings, OrderTextAndStoredSeparators)
{
    RenameSettings s;
    // The order text lists each column name with its position, one CRLF-ended line each, ordered
    // by position.
    EXPECT_EQ(RenameOrderText(s), QStringLiteral("アーティスト=1\r\nアルバム=2\r\n"));
    EXPECT_TRUE(ApplyRenameOrderText(QStringLiteral("アルバム=2\r\nアーティスト=1\r\n"), s));
    EXPECT_EQ(s.firstColumn, ColAlbum);
    EXPECT_EQ(s.secondColumn, ColArtist);
    EXPECT_EQ(RenameOrderText(s), QStringLiteral("アルバム=2\r\nアーティスト=1\r\n"));
    for (const char* bad : {"", "アルバム=2", "アルバム=2\nアルバム=2", "x=5\ny=1"}) {
        RenameSettings t;
        EXPECT_FALSE(ApplyRenameOrderText(QString::fromUtf8(bad), t)) << bad;
        EXPECT_EQ(t.firstColumn, ColArtist);
    }

    Settings stored;
    stored.str0 = QStringLiteral("_");
    stored.str1 = QStringLiteral(" ");
    stored.str2 = QStringLiteral("/");
    // Without a stored order nothing else is loaded either: str0 is "_" yet the track separator
    // stays "-".
    EXPECT_EQ(RenameSettingsFrom(stored).trackSeparator, QStringLiteral("-")); // no order stored: defaults
    stored.itemStr = QStringLiteral("アルバム=2\r\nアーティスト=1\r\n");
    const RenameSettings loaded = RenameSettingsFrom(stored);
    EXPECT_EQ(loaded.trackSeparator, QStringLiteral("_"));
    EXPECT_EQ(loaded.firstSeparator, QStringLiteral(" "));
    // The stored "/" comes back cleaned to "／", as a typed separator would be.
    EXPECT_EQ(loaded.secondSeparator, QStringLiteral("／"));
    EXPECT_EQ(loaded.firstColumn, ColAlbum);
    // Loading never turns on any switch.
    EXPECT_FALSE(loaded.addTrack || loaded.removeTrack || loaded.firstField || loaded.secondField || loaded.title);
}

TEST(UniqueTargetPath, TakesTheFirstFreeNumber)
{
    ScratchFolder dir;
    const Bytes one{1};
    // A free name is returned as it is; a taken one gets "(NN)" before the extension, two digits,
    // from 01.
    EXPECT_EQ(UniqueTargetPath(dir.path(QStringLiteral("Song.mp3"))), dir.path(QStringLiteral("Song.mp3")));
    dir.write(QStringLiteral("Song.mp3"), one);
    EXPECT_EQ(UniqueTargetPath(dir.path(QStringLiteral("Song.mp3"))), dir.path(QStringLiteral("Song(01).mp3")));
    dir.write(QStringLiteral("Song(01).mp3"), one);
    EXPECT_EQ(UniqueTargetPath(dir.path(QStringLiteral("Song.mp3"))), dir.path(QStringLiteral("Song(02).mp3")));
    // A dangling symbolic link holds its name too.
    ASSERT_EQ(::symlink("nowhere", nativePath(dir.path(QStringLiteral("Song(02).mp3"))).constData()), 0);
    // Song(02).mp3 is only a link to nothing, yet the search passes over it to 03.
    EXPECT_EQ(UniqueTargetPath(dir.path(QStringLiteral("Song.mp3"))), dir.path(QStringLiteral("Song(03).mp3")));
    for (int n = 3; n <= 99; ++n)
        dir.write(QStringLiteral("Song(%1).mp3").arg(n, 2, 10, QLatin1Char('0')), one);
    // With the plain name and 01 to 99 all taken, an empty string signals there is no free number.
    EXPECT_EQ(UniqueTargetPath(dir.path(QStringLiteral("Song.mp3"))), QString());
    // No extension: the number ends the name.
    dir.write(QStringLiteral("plain"), one);
    EXPECT_EQ(UniqueTargetPath(dir.path(QStringLiteral("plain"))), dir.path(QStringLiteral("plain(01)")));
}

TEST(UniqueTargetPath, ANumberedNameStaysWithin255Bytes)
{
    ScratchFolder dir;
    // 83 kanji are 249 bytes, plus ".mp3" gives 253.
    const QString longName = QString(83, QChar(u'曲')) + QStringLiteral(".mp3"); // 253 bytes
    ASSERT_FALSE(dir.write(longName, Bytes{1}).isEmpty());
    const QString unique = UniqueTargetPath(dir.path(longName));
    // Adding "(01)" would make 257 bytes, so one kanji goes: 246 + 4 + 4 = 254.
    EXPECT_EQ(FileNameOf(unique), QString(82, QChar(u'曲')) + QStringLiteral("(01).mp3"));
    EXPECT_LE(FileNameOf(unique).toUtf8().size(), kMaxFileNameBytes);
}

// Renaming on a real folder: the file's bytes go with it, the row follows, and
// nothing that exists is replaced.
class RenameRowFileTest : public ::testing::Test {
protected:
    // A fresh folder, store and prompt for each test, so rows start at index 0 and nothing shown
    // carries over.
    ScratchFolder dir;
    RowStore store;
    ScriptedPrompt prompt;
    // The bytes every file made by entryFor holds; the hash checks compare against them.
    Bytes content{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x00, 1, 2, 3};

    // Writes the file, adds its row, and runs RecomputeNewNames on a one-entry vector so the
    // returned copy carries the new name and refusal just as a full list would.
    RenameEntry entryFor(const QString& name, const Tags& tags, const RenameSettings& s)
    {
        const QString path = dir.write(name, content);
        EXPECT_FALSE(path.isEmpty());
        RenameEntry e = MakeRenameEntry(store, addRow(store, path, tags));
        std::vector<RenameEntry> one{e};
        RecomputeNewNames(one, store, s);
        return one[0];
    }

    // Directories are left out, so the "sub" folder never shows up; QDir::System adds FIFOs,
    // sockets and device files, and the list is sorted by name.
    QStringList files() const { return QDir(dir.path(QString())).entryList(QDir::Files | QDir::System, QDir::Name); }
};

TEST_F(RenameRowFileTest, MovesTheFileAndTheRowFollows)
{
    RenameEntry e = entryFor(QStringLiteral("track01.mp3"), {"夜の曲", "", "", "1"}, switches(QStringLiteral("+T")));
    const QByteArray before = hashOf(e.path);
    const QString oldPath = e.path;
    // false: the rename is not from a hand edit.
    const RenameOutcome r = RenameRowFile(e, false, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed);
    EXPECT_EQ(r.path, dir.path(QStringLiteral("01-夜の曲.mp3")));
    // Both the store's row and the entry itself now point at the new path.
    EXPECT_EQ(store.row(0).path(), r.path);
    EXPECT_EQ(e.path, r.path);
    EXPECT_FALSE(exists(oldPath));
    EXPECT_EQ(hashOf(r.path), before);
    EXPECT_EQ(files(), QStringList{QStringLiteral("01-夜の曲.mp3")});
    // A successful rename shows no message.
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(RenameRowFileTest, ATakenNameGetsTheNextNumberAndNothingIsReplaced)
{
    dir.write(QStringLiteral("Song.mp3"), Bytes{'a'});
    dir.write(QStringLiteral("Song(01).mp3"), Bytes{'b'});
    RenameEntry e = entryFor(QStringLiteral("x.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    const QByteArray before = hashOf(e.path);
    // Song.mp3 and Song(01).mp3 hold other bytes; the renamed file takes 02 and both stay as they
    // were.
    const RenameOutcome r = RenameRowFile(e, false, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed);
    EXPECT_EQ(r.path, dir.path(QStringLiteral("Song(02).mp3")));
    EXPECT_EQ(hashOf(r.path), before);
    EXPECT_EQ(readData(dir.path(QStringLiteral("Song.mp3"))), QByteArray("a"));
    EXPECT_EQ(readData(dir.path(QStringLiteral("Song(01).mp3"))), QByteArray("b"));
}

TEST_F(RenameRowFileTest, ACaseOnlyChangeRenamesInPlace)
{
    RenameEntry e = entryFor(QStringLiteral("song.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    const RenameOutcome r = RenameRowFile(e, false, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed);
    // On this file system "song.mp3" and "Song.mp3" are different names, so a case-only rename
    // goes straight through with no number.
    EXPECT_EQ(files(), QStringList{QStringLiteral("Song.mp3")});
    EXPECT_EQ(store.row(0).path(), dir.path(QStringLiteral("Song.mp3")));
}

// Where letter case tells names apart, the other file of that name is another file:
// it stays, and the renamed one takes a number.
TEST_F(RenameRowFileTest, ACaseOnlyChangeNeverReplacesAnotherFile)
{
    // "Song.mp3" here is a different file from "song.mp3".
    dir.write(QStringLiteral("Song.mp3"), Bytes{'o'});
    RenameEntry e = entryFor(QStringLiteral("song.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    const QByteArray before = hashOf(e.path);
    const RenameOutcome r = RenameRowFile(e, false, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed);
    EXPECT_EQ(r.path, dir.path(QStringLiteral("Song(01).mp3")));
    EXPECT_EQ(hashOf(r.path), before);
    EXPECT_EQ(readData(dir.path(QStringLiteral("Song.mp3"))), QByteArray("o"));
}

namespace {

// A file system that ignores letter case, as far as stat and rename see it: a name
// finds the file whose name differs from it only in case.
class CaseBlindOps : public FileOps {
public:
    QString folder;
    std::vector<std::pair<QString, QString>> renames;

    // Returns the folder entry whose full path equals the given one ignoring case, in its on-disk
    // spelling; with no match the path comes back as given, so a free name resolves to itself.
    QString resolve(const char* path) const
    {
        const QString p = QFile::decodeName(path);
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (p.compare(folder + QLatin1Char('/') + name, Qt::CaseInsensitive) == 0)
                return folder + QLatin1Char('/') + name;
        return p;
    }
    // stat looks up through resolve, so asking for "Song.mp3" finds "song.mp3".
    int stat(const char* path, struct stat* st) override
    {
        return FileOps::stat(QFile::encodeName(resolve(path)).constData(), st);
    }
    // Every attempt is recorded, failed ones too. A target that resolves to another spelling
    // already exists as far as this file system sees it, so renaming "song.mp3" straight to
    // "Song.mp3" fails here with EEXIST.
    int renameNoReplace(const char* from, const char* to) override
    {
        renames.emplace_back(QFile::decodeName(from), QFile::decodeName(to));
        if (resolve(to) != QFile::decodeName(to)) { // the new name finds a file already
            errno = EEXIST;
            return -1;
        }
        return FileOps::renameNoReplace(from, to);
    }
};

} // namespace

TEST_F(RenameRowFileTest, ACaseOnlyChangeOnACaseBlindFileSystemGoesThroughAFreeName)
{
    RenameEntry e = entryFor(QStringLiteral("song.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    const QByteArray before = hashOf(e.path);
    CaseBlindOps ops;
    ops.folder = FolderOf(e.path).chopped(1);
    const RenameOutcome r = RenameRowFile(e, false, store, prompt, ops);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed) << r.reason.toStdString();
    EXPECT_EQ(r.path, dir.path(QStringLiteral("Song.mp3")));
    // Exactly two renames: out of "song.mp3" to some free name, then from that name to "Song.mp3".
    ASSERT_EQ(ops.renames.size(), 2u);
    EXPECT_EQ(ops.renames[0].first, dir.path(QStringLiteral("song.mp3")));
    EXPECT_EQ(ops.renames[1].second, dir.path(QStringLiteral("Song.mp3")));
    EXPECT_EQ(files(), QStringList{QStringLiteral("Song.mp3")});
    EXPECT_EQ(hashOf(r.path), before);
}

TEST_F(RenameRowFileTest, AllNumbersTakenFailsWithTheMessage)
{
    dir.write(QStringLiteral("Song.mp3"), Bytes{'a'});
    for (int n = 1; n <= 99; ++n)
        dir.write(QStringLiteral("Song(%1).mp3").arg(n, 2, 10, QLatin1Char('0')), Bytes{'a'});
    RenameEntry e = entryFor(QStringLiteral("x.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    const QString oldPath = e.path;
    const RenameOutcome r = RenameRowFile(e, false, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Failed);
    // On failure the outcome keeps the old path, and neither the file nor the row moves.
    EXPECT_EQ(r.path, oldPath);
    EXPECT_EQ(r.reason, kNoFreeNumberReason);
    EXPECT_TRUE(exists(oldPath));
    EXPECT_EQ(store.row(0).path(), oldPath);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].title, kApplicationTitle);
    // The message names the old path and the intended name without a number, each on its own line,
    // then the failure text.
    EXPECT_EQ(prompt.shown[0].text,
              oldPath + QStringLiteral("\n") + dir.path(QStringLiteral("Song.mp3")) +
                  QStringLiteral("\nファイル名の変更に失敗しました。"));
}

TEST_F(RenameRowFileTest, ASystemFailureKeepsTheRowAndSaysWhy)
{
    // Every rename is refused with EACCES, so the failure comes from the system call rather than
    // from name checks.
    struct Refusing : FileOps {
        int renameNoReplace(const char*, const char*) override
        {
            errno = EACCES;
            return -1;
        }
    } ops;
    RenameEntry e = entryFor(QStringLiteral("x.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    const QString oldPath = e.path;
    const RenameOutcome r = RenameRowFile(e, false, store, prompt, ops);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Failed);
    // The reason is the system's text for the errno the call set.
    EXPECT_EQ(r.reason, systemErrorText(EACCES));
    EXPECT_EQ(store.row(0).path(), oldPath);
    EXPECT_EQ(e.path, oldPath);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_TRUE(prompt.shown[0].text.endsWith(kRenameFailedText));
}

// A track such as "3/12" or "../.." in a tag must never move a file elsewhere.
TEST_F(RenameRowFileTest, ATrackNeverMovesTheFileToAnotherFolder)
{
    QDir(dir.path(QString())).mkdir(QStringLiteral("sub"));
    const QString sub = dir.path(QStringLiteral("sub"));
    // Each track would climb, split or empty the path if used raw.
    for (const char* track : {"3/12", "../..", "..", "/"}) {
        RowStore rows;
        const QString path = sub + QStringLiteral("/Song.mp3");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        std::vector<RenameEntry> one{MakeRenameEntry(rows, addRow(rows, path, {"", "", "", track}))};
        RecomputeNewNames(one, rows, switches(QStringLiteral("+")));
        const RenameOutcome r = RenameRowFile(one[0], false, rows, prompt);
        EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed) << track;
        EXPECT_EQ(FolderOf(r.path), sub + QLatin1Char('/')) << track;
        EXPECT_TRUE(QFile::remove(r.path)) << track;
        // files() lists the parent folder, which holds no file at all in this test.
        EXPECT_EQ(files(), QStringList()) << track; // nothing landed in the folder above
    }
}

TEST_F(RenameRowFileTest, ARefusedRowIsLeftAsItIs)
{
    // No title with only the title switch on gives an empty name, so the entry comes back refused.
    RenameEntry e = entryFor(QStringLiteral("Song.mp3"), {"", "", "", ""}, switches(QStringLiteral("T")));
    ASSERT_TRUE(e.refused);
    const RenameOutcome r = RenameRowFile(e, false, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Refused);
    EXPECT_EQ(r.reason, kEmptyNameRefusal);
    EXPECT_EQ(files(), QStringList{QStringLiteral("Song.mp3")});
    // A refused row is reported through the outcome only; no message is shown.
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(RenameRowFileTest, NothingToDoAndHandTypedNames)
{
    RenameEntry same = entryFor(QStringLiteral("Song.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    // The file already has its new name, so there is nothing to do.
    EXPECT_EQ(RenameRowFile(same, false, store, prompt).kind, RenameOutcome::Kind::Nothing);
    // From an edit: the typed name becomes the current name, the new name follows it.
    EXPECT_EQ(RenameRowFile(same, true, store, prompt).kind, RenameOutcome::Kind::Nothing);
    same.currentName = QStringLiteral("Typed name.mp3");
    std::vector<RenameEntry> one{same};
    // With every switch off, the new name is the typed current name made safe for a file name.
    RecomputeNewNames(one, store, RenameSettings{});
    // true marks a rename from an edit: the file moves to the new name at once.
    const RenameOutcome r = RenameRowFile(one[0], true, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed);
    EXPECT_EQ(r.path, dir.path(QStringLiteral("Typed name.mp3")));
    EXPECT_EQ(one[0].path, r.path);
    EXPECT_EQ(files(), QStringList{QStringLiteral("Typed name.mp3")});
}

// A name typed by hand: what is refused with which message, and what is accepted.
TEST_F(RenameRowFileTest, TypedNamesAreCheckedBeforeTheyAreTaken)
{
    // Another file in the folder, to be hit by a typed name.
    dir.write(QStringLiteral("Other.mp3"), Bytes{'o'});
    const RenameEntry e = entryFor(QStringLiteral("song.mp3"), {}, RenameSettings{});
    const struct {
        QString typed;
        QString refusal;
    } cases[] = {
        {"", kEnterNameText},
        {".mp3", kEnterNameText},
        {"a/b.mp3", kBadCharRefusal},
        {QStringLiteral("a") + QChar(0) + QStringLiteral(".mp3"), kBadCharRefusal},
        {"..", kDotNameRefusal},
        {"Other.mp3", kNameExistsText.arg(QStringLiteral("Other.mp3"))},
        {"song.mp3", ""}, // its own name
        {"SONG.mp3", ""}, // its own name in other letter case
        {"other.MP3", ""}, // another file only where case is ignored
        {"New name.mp3", ""},
        {"New name", ""},
    };
    // An empty string means the name is accepted; otherwise the returned refusal text is the
    // message to show.
    for (const auto& c : cases)
        EXPECT_EQ(CheckTypedName(e, c.typed), c.refusal) << c.typed.toStdString();
}

TEST_F(RenameRowFileTest, EditingANameRenamesAtOnceOrChangesNothing)
{
    RenameSettings s = switches(QStringLiteral("+"));
    // Track 4 and track 5 with the "+" switch give new names "04-a.mp3" and "05-b.mp3".
    std::vector<RenameEntry> entries{entryFor(QStringLiteral("a.mp3"), {"", "", "", "4"}, s),
                                     entryFor(QStringLiteral("b.mp3"), {"", "", "", "5"}, s)};
    RecomputeNewNames(entries, store, s);
    const QByteArray before = hashOf(entries[0].path);

    // Refused: the message, and neither the row nor the file changes.
    RenameOutcome r = EditEntryName(entries, 0, QStringLiteral("b.mp3"), store, s, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Refused);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, kNameExistsText.arg(QStringLiteral("b.mp3")));
    // The refused edit leaves the entry's current name as it was.
    EXPECT_EQ(entries[0].currentName, QStringLiteral("a.mp3"));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));

    // Accepted: the file goes to the new name the switches make of the typed one.
    r = EditEntryName(entries, 0, QStringLiteral("Typed.mp3"), store, s, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed);
    EXPECT_EQ(r.path, dir.path(QStringLiteral("04-Typed.mp3")));
    EXPECT_EQ(entries[0].currentName, QStringLiteral("Typed.mp3"));
    EXPECT_EQ(entries[0].newName, QStringLiteral("04-Typed.mp3"));
    EXPECT_EQ(store.row(0).path(), r.path);
    EXPECT_EQ(hashOf(r.path), before);
    // The other row is untouched on disk (its name waits for OK).
    EXPECT_EQ(files(), (QStringList{QStringLiteral("04-Typed.mp3"), QStringLiteral("b.mp3")}));
    // Still the single message from the refusal: success adds none.
    EXPECT_EQ(prompt.shown.size(), 1u);
    // Its file already has the new name: OK has nothing left to do for it.
    EXPECT_FALSE(NeedsRename(entries[0]));
    EXPECT_TRUE(NeedsRename(entries[1]));
}

TEST_F(RenameRowFileTest, RenamingNowShowsTheNameTheFileGot)
{
    dir.write(QStringLiteral("Song.mp3"), Bytes{'a'});
    RenameEntry e = entryFor(QStringLiteral("x.mp3"), {"Song", "", "", ""}, switches(QStringLiteral("T")));
    // Song.mp3 is taken, so the file lands on Song(01).mp3.
    const RenameOutcome r = RenameEntryNow(e, store, prompt);
    EXPECT_EQ(r.kind, RenameOutcome::Kind::Renamed);
    // The entry shows the name the file actually got, not the one that was asked for.
    EXPECT_EQ(e.currentName, QStringLiteral("Song(01).mp3"));
    EXPECT_EQ(e.path, dir.path(QStringLiteral("Song(01).mp3")));
}

TEST(SortRenameEntries, ByEachColumnInBothDirections)
{
    // Only the three fields the sort reads are set.
    auto entry = [](const char* current, const char* next, const char* track) {
        RenameEntry e;
        e.currentName = QString::fromUtf8(current);
        e.newName = QString::fromUtf8(next);
        e.track = QString::fromUtf8(track);
        return e;
    };
    const std::vector<RenameEntry> rows{entry("b.mp3", "Z.mp3", "10"), entry("A.mp3", "y.mp3", "x"),
                                        entry("c.mp3", "a.mp3", "2"), entry("a2.mp3", "b.mp3", "")};
    // Sorts a copy and returns its current names joined by spaces, to compare the whole order in
    // one string.
    auto order = [&](RenameSortColumn column, bool descending) {
        std::vector<RenameEntry> sorted = rows;
        SortRenameEntries(sorted, column, descending);
        QStringList names;
        for (const RenameEntry& e : sorted)
            names << e.currentName;
        return names.join(QLatin1Char(' '));
    };
    // Letter case is ignored: "A.mp3" and "a2.mp3" compare as "a.mp3" and "a2.mp3", and "." sorts
    // before "2".
    EXPECT_EQ(order(RenameSortColumn::CurrentName, false), QStringLiteral("A.mp3 a2.mp3 b.mp3 c.mp3"));
    EXPECT_EQ(order(RenameSortColumn::CurrentName, true), QStringLiteral("c.mp3 b.mp3 a2.mp3 A.mp3"));
    // New names in order a.mp3, b.mp3, y.mp3, Z.mp3; "Z" after "y" shows case is ignored here too.
    EXPECT_EQ(order(RenameSortColumn::NewName, false), QStringLiteral("c.mp3 a2.mp3 A.mp3 b.mp3"));
    // "x" and "" count as 0 and fall back on the new name: b.mp3 before y.mp3.
    EXPECT_EQ(order(RenameSortColumn::Track, false), QStringLiteral("a2.mp3 A.mp3 c.mp3 b.mp3"));
    // Descending is the exact reverse, the tie between the two 0 tracks included.
    EXPECT_EQ(order(RenameSortColumn::Track, true), QStringLiteral("b.mp3 c.mp3 A.mp3 a2.mp3"));
}

/*
 * Tests the helpers used when adding sources. They cover the playlist dialog title for the player
 * folder and where the folder and file dialogs start. They also cover how local paths are taken
 * from drop and clipboard data, whether a pasted list can be used, and how skipped paths become
 * one message line. Each test calls one free function with fixed strings, or with files in a
 * temporary folder, and compares the result.
 */
#include "gather/AddSources.h"
#include "gather/Gather.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>

using namespace quillory;

TEST(AddSources, PlaylistTitleNamesThePlayerFolder)
{
    // The suffixed title appears only when the playlist lies under the given player music folder;
    // a path elsewhere, or an empty player folder, gives the plain title.
    EXPECT_EQ(PlaylistDialogTitle(QStringLiteral("/media/w/MUSIC/a.m3u"), QStringLiteral("/media/w/MUSIC")),
              QStringLiteral("ファイルを開く [ WalkMan プレイリスト ]"));
    EXPECT_EQ(PlaylistDialogTitle(QStringLiteral("/home/a.m3u"), QStringLiteral("/media/w/MUSIC")),
              QStringLiteral("ファイルを開く"));
    EXPECT_EQ(PlaylistDialogTitle(QStringLiteral("/media/w/MUSIC/a.m3u"), QString()), QStringLiteral("ファイルを開く"));
}

TEST(AddSources, NearestExistingFolderWalksUp)
{
    QTemporaryDir dir;
    // Only a/b exists, so a/b/c/d walks up two levels to a/b; an existing folder comes back
    // unchanged, a wholly missing absolute path ends at "/", and an empty path stays empty.
    QDir().mkpath(dir.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(NearestExistingFolder(dir.filePath(QStringLiteral("a/b/c/d"))), dir.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(NearestExistingFolder(dir.filePath(QStringLiteral("a"))), dir.filePath(QStringLiteral("a")));
    EXPECT_EQ(NearestExistingFolder(QStringLiteral("/no/such/folder/here")), QStringLiteral("/"));
    EXPECT_EQ(NearestExistingFolder(QString()), QString());
}

TEST(AddSources, FolderDialogStartsAtTheLastFolderElseTheMusicFolderElseHome)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString music = dir.filePath(QStringLiteral("Music"));
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString chosen = dir.filePath(QStringLiteral("songs"));
    // ASSERT stops the test so no case runs against a folder that could not be made.
    for (const QString& f : {data, music, home, chosen})
        ASSERT_TRUE(QDir().mkpath(f));
    // NoMusic is never created, so it stands for a music folder that does not exist.
    const QString noMusic = dir.filePath(QStringLiteral("NoMusic"));
    struct Case {
        QString last, music, expected;
    };
    // Arguments are last, data, music, home; a last folder equal to data, with or without a
    // trailing slash, or empty, counts as nothing chosen.
    const Case cases[] = {
        {data, music, music},                 // the default, nothing chosen yet
        {data + QLatin1Char('/'), music, music},
        {QString(), music, music},
        {data, noMusic, home},                // no music folder on this desktop
        {data, QString(), home},
        {chosen, music, chosen},              // a folder chosen before
        {chosen + QStringLiteral("/gone/deeper"), music, chosen}, // deleted since: its nearest parent
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderDialogStartFolder(c.last, data, c.music, home), c.expected) << c.last.toStdString();
}

TEST(AddSources, FileDialogStartsAtTheLastFileElseTheLastFolder)
{
    // A last file gives its parent folder; with no last file the last folder is used as it is.
    EXPECT_EQ(FileDialogStartFolder(QStringLiteral("/m/x/a.mp3"), QStringLiteral("/s")), QStringLiteral("/m/x"));
    EXPECT_EQ(FileDialogStartFolder(QString(), QStringLiteral("/s")), QStringLiteral("/s"));
}

TEST(AddSources, DropAndClipboardListsKeepTheirOrder)
{
    QMimeData uris;
    // The web URL is dropped and the two local files keep their given order, non-ASCII name
    // included.
    uris.setUrls({QUrl::fromLocalFile(QStringLiteral("/m/b.mp3")), QUrl(QStringLiteral("https://example.com/x.mp3")),
                  QUrl::fromLocalFile(QStringLiteral("/m/曲 a.wav"))});
    EXPECT_EQ(LocalPathsFromMimeData(uris), (QStringList{"/m/b.mp3", QStringLiteral("/m/曲 a.wav")}));
    QMimeData gnome;
    // The copied-files payload is a verb line followed by percent-encoded file URLs; the result is
    // the decoded paths in line order.
    gnome.setData(QStringLiteral("x-special/gnome-copied-files"),
                  "copy\nfile:///m/%E6%9B%B2.mp3\nfile:///m/z.wma\n");
    EXPECT_EQ(LocalPathsFromMimeData(gnome), (QStringList{QStringLiteral("/m/曲.mp3"), "/m/z.wma"}));
    QMimeData text;
    text.setText(QStringLiteral("/m/a.mp3"));
    // Plain text holding a path is not taken as a file list.
    EXPECT_TRUE(LocalPathsFromMimeData(text).isEmpty());
}

TEST(AddSources, PasteNeedsAnExistingAcceptedFirstFile)
{
    QTemporaryDir dir;
    QString mp3 = dir.filePath(QStringLiteral("a.MP3"));
    QString txt = dir.filePath(QStringLiteral("b.txt"));
    QFile(mp3).open(QIODevice::WriteOnly);
    QFile(txt).open(QIODevice::WriteOnly);
    // Only the first entry decides: an mp3 first passes even with a txt after it, txt first fails,
    // and the upper-case .MP3 passes; a missing file and an empty list both fail.
    EXPECT_TRUE(PasteableFileList({mp3, txt}, AcceptedExtensions()));
    EXPECT_FALSE(PasteableFileList({txt, mp3}, AcceptedExtensions()));
    EXPECT_FALSE(PasteableFileList({dir.filePath(QStringLiteral("gone.mp3"))}, AcceptedExtensions()));
    EXPECT_FALSE(PasteableFileList({}, AcceptedExtensions()));
}

TEST(AddSources, SkippedPathsAreCountedByReasonInOneLine)
{
    EXPECT_EQ(SkippedPathsMessage({}), QString());
    // Two not-UTF-8 entries and one unreadable folder give a total of 3, split by reason in the
    // order the reasons first appear.
    const std::vector<SkippedPath> skipped = {
        {QByteArray("/m/\x83\x65.mp3"), SkippedPath::Reason::NotUtf8, 0},
        {QByteArray("/m/shut"), SkippedPath::Reason::Unreadable, EACCES},
        {QByteArray("/m/\x83\x65\x83\x58"), SkippedPath::Reason::NotUtf8, 0},
    };
    EXPECT_EQ(SkippedPathsMessage(skipped).toStdString(),
              "3 個のファイル・フォルダを読めませんでした（名前が UTF-8 ではないもの 2 個、開けないフォルダ 1 個）");
    EXPECT_EQ(SkippedPathsMessage({skipped[1]}).toStdString(),
              "1 個のファイル・フォルダを読めませんでした（開けないフォルダ 1 個）");
    // For an unreadable entry the reason text is the system's text for its stored errno.
    EXPECT_EQ(SkippedReasonText(skipped[1]), systemErrorText(EACCES));
}

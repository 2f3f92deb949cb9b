/*
 * Checks how the program's folders are derived from a program folder, an XDG data home and a user
 * name, and how they are prepared on disk. ComputeFolders gives the paths. PrepareFolders creates
 * the user and work folders and moves old list files into the user folder. RemoveWorkFolder
 * deletes the work folder. Each PrepareFoldersTest case computes its folders inside a fresh
 * temporary directory in SetUp, so nothing outside that directory is touched.
 */
#include "platform/Folders.h"

#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quillory;

namespace {

// Creates the parent folders first. A failed ASSERT here returns only from this helper, not from
// the calling test.
void writeFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

struct XdgCase {
    const char* xdg;
    QString expectedShared;
};

TEST(ComputeFolders, DerivesEveryFolderFromTheDataHome)
{
    const QString home = QDir::homePath();
    // A trailing slash on the data home is dropped. An empty or relative value falls back to the
    // home folder's .local/share, so "relative/path" gives the same result as "".
    const XdgCase cases[] = {
        {"/srv/data", QStringLiteral("/srv/data/Morva/Quillory")},
        {"/srv/data/", QStringLiteral("/srv/data/Morva/Quillory")},
        {"", home + QStringLiteral("/.local/share/Morva/Quillory")},
        {"relative/path", home + QStringLiteral("/.local/share/Morva/Quillory")},
    };
    for (const XdgCase& c : cases) {
        SCOPED_TRACE(c.xdg);
        // The program folder is passed with a trailing slash and is expected back without it.
        Folders f = ComputeFolders(QStringLiteral("/opt/quillory/bin/"), QString::fromUtf8(c.xdg),
                                   QStringLiteral("山田"));
        EXPECT_EQ(f.program, QStringLiteral("/opt/quillory/bin"));
        EXPECT_EQ(f.sharedData, c.expectedShared);
        EXPECT_EQ(f.data, c.expectedShared + QStringLiteral("/data"));
        EXPECT_EQ(f.userData, c.expectedShared + QStringLiteral("/data/山田"));
        EXPECT_EQ(f.work, c.expectedShared + QStringLiteral("/data/work"));
        EXPECT_EQ(f.pictureTemp, c.expectedShared + QStringLiteral("/data/swf_tmp.swf"));
    }
}

TEST(ComputeFolders, ThisProcessUsesItsExecutableAndUser)
{
    Folders f = ComputeFolders();
    EXPECT_TRUE(QFileInfo(f.program).isDir());
    // The program folder must be the directory of the running executable with links resolved, read
    // through the Linux /proc/self/exe link.
    EXPECT_EQ(f.program, QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath());
    const QString user = CurrentUserName();
    EXPECT_FALSE(user.isEmpty());
    // The user name becomes one path component under the data folder, so it must not contain a
    // slash.
    EXPECT_FALSE(user.contains(QLatin1Char('/')));
    EXPECT_TRUE(f.userData.endsWith(QLatin1Char('/') + user));
}

class PrepareFoldersTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Folders f;
    void SetUp() override
    {
        f = ComputeFolders(dir.filePath(QStringLiteral("bin")), dir.filePath(QStringLiteral("xdg")),
                           QStringLiteral("tester"));
    }
};

TEST_F(PrepareFoldersTest, CreatesUserDataAndWork)
{
    ASSERT_TRUE(PrepareFolders(f));
    EXPECT_TRUE(QFileInfo(f.userData).isDir());
    EXPECT_TRUE(QFileInfo(f.work).isDir());
    // A second start finds them there.
    EXPECT_TRUE(PrepareFolders(f));
}

TEST_F(PrepareFoldersTest, FailsWhenTheUserFolderCannotBeMade)
{
    // A plain file at the data folder's path stops the user folder from being created beneath it,
    // so preparation has to report failure.
    writeFile(f.data, "a file where the data folder should be");
    EXPECT_FALSE(PrepareFolders(f));
}

struct MigrationCase {
    const char* file;
    bool fromShared; // else from the data folder
};

TEST_F(PrepareFoldersTest, MovesOldDataFilesIntoTheUserFolder)
{
    // artist.txt is expected to come from the shared data folder, and the other two files from the
    // data folder.
    const MigrationCase cases[] = {{"artist.txt", true}, {"Genre.txt", false}, {"urllist.txt", false}};
    for (const MigrationCase& c : cases) {
        const QString old = (c.fromShared ? f.sharedData : f.data) + QLatin1Char('/') + QLatin1String(c.file);
        writeFile(old, QByteArray("old ") + c.file);
    }
    // An artist list in the wrong older place is not taken.
    writeFile(f.data + QStringLiteral("/artist.txt"), "not this one");
    // The artist list in the data folder must be ignored, because only the shared folder's copy is
    // moved.
    ASSERT_TRUE(PrepareFolders(f));
    for (const MigrationCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString old = (c.fromShared ? f.sharedData : f.data) + QLatin1Char('/') + QLatin1String(c.file);
        EXPECT_EQ(test::readData(f.userData + QLatin1Char('/') + QLatin1String(c.file)), QByteArray("old ") + c.file);
        EXPECT_FALSE(QFileInfo::exists(old));
    }
    // The ignored artist list stays where it was.
    EXPECT_EQ(test::readData(f.data + QStringLiteral("/artist.txt")), QByteArray("not this one"));
}

TEST_F(PrepareFoldersTest, KeepsTheUsersOwnFiles)
{
    writeFile(f.sharedData + QStringLiteral("/artist.txt"), "old");
    writeFile(f.data + QStringLiteral("/Genre.txt"), "old");
    writeFile(f.userData + QStringLiteral("/artist.txt"), "mine");
    writeFile(f.userData + QStringLiteral("/Genre.txt"), "mine");
    // Files already in the user folder win over old ones. The old shared artist list is then left
    // in place rather than moved or deleted.
    ASSERT_TRUE(PrepareFolders(f));
    EXPECT_EQ(test::readData(f.userData + QStringLiteral("/artist.txt")), QByteArray("mine"));
    EXPECT_EQ(test::readData(f.userData + QStringLiteral("/Genre.txt")), QByteArray("mine"));
    EXPECT_EQ(test::readData(f.sharedData + QStringLiteral("/artist.txt")), QByteArray("old"));
}

TEST_F(PrepareFoldersTest, RemoveWorkFolderDeletesContentsButNotWhatLinksPointTo)
{
    ASSERT_TRUE(PrepareFolders(f));
    const QString outside = dir.filePath(QStringLiteral("precious"));
    writeFile(outside + QStringLiteral("/keep.jpg"), "picture");
    writeFile(f.work + QStringLiteral("/prep1.jpg"), "tmp");
    writeFile(f.work + QStringLiteral("/nested/prep2.png"), "tmp");
    // A link inside the work folder points at a folder outside it. Removal must delete the link
    // itself, not what it points to.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(f.work + QStringLiteral("/link")).constData()),
              0);
    EXPECT_TRUE(RemoveWorkFolder(f));
    EXPECT_FALSE(QFileInfo::exists(f.work));
    EXPECT_EQ(test::readData(outside + QStringLiteral("/keep.jpg")), QByteArray("picture"));
    // The user folder sits beside the work folder under the data folder, so it must survive the
    // removal.
    EXPECT_TRUE(QFileInfo(f.userData).isDir());
}

TEST_F(PrepareFoldersTest, AWorkFolderThatIsALinkLosesOnlyTheLink)
{
    const QString outside = dir.filePath(QStringLiteral("elsewhere"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    // Only the data folder is made, so the work folder's path can be taken by a link.
    ASSERT_TRUE(QDir().mkpath(f.data));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(f.work).constData()), 0);
    EXPECT_TRUE(RemoveWorkFolder(f));
    // The link is gone, while the folder it pointed to keeps its contents.
    EXPECT_FALSE(QFileInfo(f.work).isSymLink());
    EXPECT_EQ(test::readData(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

TEST_F(PrepareFoldersTest, RemovingAMissingWorkFolderSucceeds)
{
    EXPECT_TRUE(RemoveWorkFolder(f));
    // An existing but absent work folder counts as success, whereas an empty Folders value is
    // rejected.
    EXPECT_FALSE(RemoveWorkFolder(Folders{}));
}

} // namespace

/*
 * Checks how playlist bytes become path lines. DecodePlaylistText picks a text encoding from
 * byte-order marks, UTF-16 and UTF-8 byte patterns or a code page, splits on any line break and
 * drops empty lines. A file inside the player folder, as IsInsideFolder decides, is read as UTF-8
 * even without a mark. ReadPlaylistFile joins the two on a real file and gives an empty list for
 * anything it cannot read as a regular file. A last test feeds arbitrary sample files through both
 * modes and checks only that each line is non-empty and has no line break.
 */
#include "gather/Playlist.h"

#include "support/PeerSamples.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quillory;

namespace {

// The literal becomes a QByteArray that ends at its first zero byte, so fixtures built this way
// cannot carry a zero.
Bytes raw(const QByteArray& a)
{
    return Bytes(a.begin(), a.end());
}

// Writes each QChar as two bytes, low byte first unless bigEndian, after the matching mark when
// bom is set; 'A' (0x0041) gives 41 00 little-endian and 00 41 big-endian. Characters outside the
// BMP are already two QChars, so they need no special case.
Bytes utf16(const QString& s, bool bigEndian, bool bom)
{
    Bytes b;
    if (bom)
        b = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
    for (QChar c : s) {
        std::uint8_t lo = c.unicode() & 0xFF, hi = c.unicode() >> 8;
        b.push_back(bigEndian ? hi : lo);
        b.push_back(bigEndian ? lo : hi);
    }
    return b;
}

// The UTF-8 mark is the three bytes EF BB BF, put before the text only when bom is set.
Bytes utf8(const QString& s, bool bom)
{
    QByteArray u = s.toUtf8();
    Bytes b = bom ? Bytes{0xEF, 0xBB, 0xBF} : Bytes{};
    b.insert(b.end(), u.begin(), u.end());
    return b;
}

// One decoding case: a label for the trace, the input bytes, whether the file sits in the player
// folder, and the lines expected back.
struct FlavourCase {
    const char* what;
    Bytes bytes;
    bool insidePlayer;
    QStringList lines;
};

TEST(DecodePlaylistText, ReadsEveryFlavour)
{
    const QString song = QStringLiteral("/home/u/音楽/曲.mp3");
    const QStringList twoPaths = {song, QStringLiteral("relative/b.wav")};
    const QString twoText = twoPaths.join(QStringLiteral("\r\n"));
    // Each row is decoded on its own. The odd-last-byte row expects the stray trailing byte to be
    // dropped without spoiling the text before it. The break rows expect CR, LF and CR LF to split
    // alike and empty lines to vanish, so only breaks give an empty list. The half-width katakana
    // rows expect the code page to win even when the bytes could begin a UTF-8 sequence.
    const FlavourCase cases[] = {
        // "C:\音楽\a.mp3" CR LF "b.mp3" CR LF in code page 932.
        {"plain code page", raw("C:\\\x89\xB9\x8A\x79\\a.mp3\r\nb.mp3\r\n"), false,
         {QStringLiteral("C:\\音楽\\a.mp3"), QStringLiteral("b.mp3")}},
        {"UTF-16LE with mark", utf16(twoText, false, true), false, twoPaths},
        {"UTF-16BE with mark", utf16(twoText, true, true), false, twoPaths},
        {"UTF-16LE without mark", utf16(twoText, false, false), false, twoPaths},
        {"UTF-16BE without mark", utf16(twoText, true, false), false, twoPaths},
        {"UTF-16LE, odd last byte", [&] { Bytes b = utf16(song, false, true); b.push_back('x'); return b; }(), false,
         {song}},
        {"device UTF-8 with mark", utf8(QStringLiteral("#EXTM3U\r\n#EXTINF:001,曲\r\nArtist\\曲.mp3"), true), false,
         {QStringLiteral("#EXTM3U"), QStringLiteral("#EXTINF:001,曲"), QStringLiteral("Artist\\曲.mp3")}},
        {"device UTF-8 without mark", utf8(QStringLiteral("#EXTINF:002,歌\r\n歌.mp3"), false), true,
         {QStringLiteral("#EXTINF:002,歌"), QStringLiteral("歌.mp3")}},
        {"UTF-8 without mark outside the player", utf8(twoText, false), false, twoPaths},
        {"ASCII", raw("/a.mp3\n/b.mp3"), false, {QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")}},
        {"LF, CR and empty lines", raw("\r\n/a.mp3\n\n\r/b.mp3\r\r\n"), false,
         {QStringLiteral("/a.mp3"), QStringLiteral("/b.mp3")}},
        {"nothing", {}, false, {}},
        {"only breaks", raw("\r\n\r\n"), false, {}},
        {"half-width katakana in code page", raw("\xB6\xC0\xB6\xC5.mp3"), false, {QStringLiteral("ｶﾀｶﾅ.mp3")}},
        {"half-width katakana that starts like UTF-8", raw("\xC3\xBD\xC4.mp3"), false, {QStringLiteral("ﾃｽﾄ.mp3")}},
        {"Latin-1", raw("/m/Caf\xE9.mp3\r\n"), false, {QStringLiteral("/m/Café.mp3")}},
    };
    for (const FlavourCase& c : cases) {
        // The label is attached to every failure inside the loop, so a failing row names its
        // flavour.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodePlaylistText(c.bytes, c.insidePlayer), c.lines);
    }
}

TEST(DecodePlaylistText, InsideThePlayerFolderItIsUtf8Whatever)
{
    // Code page 932 bytes that are no UTF-8: only outside the player do they mean "音楽".
    const Bytes cp932 = raw("\x89\xB9\x8A\x79.mp3");
    EXPECT_EQ(DecodePlaylistText(cp932, false), QStringList{QStringLiteral("音楽.mp3")});
    // Inside the player the same bytes are forced through UTF-8. The test checks only the count
    // and the ASCII tail, not how the invalid bytes come out.
    const QStringList inside = DecodePlaylistText(cp932, true);
    ASSERT_EQ(inside.size(), 1);
    EXPECT_NE(inside[0], QStringLiteral("音楽.mp3"));
    EXPECT_TRUE(inside[0].endsWith(QStringLiteral(".mp3")));
}

struct InsideCase {
    const char* path;
    const char* folder;
    bool inside;
};

TEST(IsInsideFolder, NeedsAWholeComponent)
{
    // Matching needs whole path components and exact case. MUSIC2 is not inside MUSIC, and a
    // trailing slash on the folder changes nothing. A path equal to the folder is inside, an empty
    // folder holds nothing, and "/" holds everything.
    const InsideCase cases[] = {
        {"/media/WALKMAN/MUSIC/list.m3u", "/media/WALKMAN/MUSIC", true},
        {"/media/WALKMAN/MUSIC/list.m3u", "/media/WALKMAN/MUSIC/", true},
        {"/media/WALKMAN/MUSIC", "/media/WALKMAN/MUSIC", true},
        {"/media/WALKMAN/MUSIC2/list.m3u", "/media/WALKMAN/MUSIC", false},
        {"/media/walkman/MUSIC/list.m3u", "/media/WALKMAN/MUSIC", false},
        {"/x.m3u", "", false},
        {"/x.m3u", "/", true},
    };
    for (const InsideCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(IsInsideFolder(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.inside);
    }
}

// Writes files under a temporary folder, creating parent folders first. Failures are EXPECTs, so
// the test goes on and fails later on the read.
class ReadPlaylistFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
};

TEST_F(ReadPlaylistFileTest, ThePlayerFolderDecidesForUnmarkedFiles)
{
    const QByteArray cp932("\x89\xB9\x8A\x79.mp3");
    // The same unmarked bytes are written once under the player folder and once beside it. Passing
    // an empty folder turns the player rule off even for the file inside it.
    const QString music = dir.filePath(QStringLiteral("MUSIC"));
    const QString inPlayer = write(QStringLiteral("MUSIC/list.m3u"), cp932);
    const QString outside = write(QStringLiteral("other/list.m3u"), cp932);
    EXPECT_EQ(ReadPlaylistFile(outside, music), QStringList{QStringLiteral("音楽.mp3")});
    EXPECT_NE(ReadPlaylistFile(inPlayer, music), QStringList{QStringLiteral("音楽.mp3")});
    EXPECT_EQ(ReadPlaylistFile(inPlayer, QString()), QStringList{QStringLiteral("音楽.mp3")});
}

TEST_F(ReadPlaylistFileTest, WhatCannotBeReadGivesNothing)
{
    // A missing file, a folder, a pipe and an empty file all give an empty list rather than an
    // error.
    EXPECT_TRUE(ReadPlaylistFile(dir.filePath(QStringLiteral("missing.m3u")), QString()).isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.m3u"))));
    EXPECT_TRUE(ReadPlaylistFile(dir.filePath(QStringLiteral("folder.m3u")), QString()).isEmpty());
    // A pipe would block a plain read: it is not opened.
    const QString fifo = dir.filePath(QStringLiteral("pipe.m3u"));
    // Asserting that mkfifo worked keeps a pipe that was never created from passing as unreadable.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(ReadPlaylistFile(fifo, QString()).isEmpty());
    const QString empty = write(QStringLiteral("empty.m3u"), QByteArray());
    EXPECT_TRUE(ReadPlaylistFile(empty, QString()).isEmpty());
}

TEST(DecodePlaylistPeerSamples, AnyBytesGiveCleanLines)
{
    const QStringList paths = test::peerSampleFiles();
    // With no samples the test is skipped, not failed.
    if (paths.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int files = 0;
    for (const QString& path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Only the first 1 << 20 = 1048576 bytes of each sample are decoded, bounding the time
        // spent on large files.
        const QByteArray data = f.read(1 << 20);
        const Bytes b(data.begin(), data.end());
        for (bool inside : {false, true})
            for (const QString& line : DecodePlaylistText(b, inside)) {
                EXPECT_FALSE(line.isEmpty());
                EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')));
            }
        // Only files that opened are counted, so the final check fails when every sample was
        // unreadable.
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace

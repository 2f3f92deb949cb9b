#include "app/DataFiles.h"

#include "support/Files.h"
#include "support/PeerSamples.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Each value is cut to its low 8 bits by the cast, so a table can mix character literals such as
// 'A' with hex bytes.
Bytes bytesOf(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(std::uint8_t(x));
    return b;
}

Bytes bytesOf(const QByteArray& a)
{
    return Bytes(a.begin(), a.end());
}

// Writes each UTF-16 code unit low byte first. Iterating a QString yields code units, so an emoji
// comes out as two surrogate units (4 bytes). For example "A" gives 41 00, and "日" (U+65E5) gives
// E5 65. With bom set, FF FE comes first.
Bytes utf16le(const QString& s, bool bom = false)
{
    Bytes b;
    if (bom)
        b = {0xFF, 0xFE};
    for (QChar c : s) {
        b.push_back(std::uint8_t(c.unicode() & 0xFF));
        b.push_back(std::uint8_t(c.unicode() >> 8));
    }
    return b;
}

// ASSERT_TRUE in a void helper returns only from the helper. The failure is recorded, but the
// calling test carries on with whatever file exists.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Holds one decode case: a label for SCOPED_TRACE, the raw bytes and the lines expected back.
struct ArtistCase {
    const char* what;
    Bytes bytes;
    QStringList lines;
};

// The cases cover several rules. Odd lengths are read as Shift-JIS. A leading FEFF or FFFE unit is
// dropped. A final CR LF adds no empty last line. A lone LF still splits lines, and an empty line
// between two LFs is kept as an empty string.
TEST(ArtistText, DecodesByTheByteCountRule)
{
    const ArtistCase cases[] = {
        {"empty", {}, {}},
        // 5 bytes: odd, so Shift-JIS.
        {"Shift-JIS odd", bytesOf({0x93, 0xFA, 0x96, 0x7B, 'A'}), {QStringLiteral("日本A")}},
        // 4 bytes decoding to 2 characters: Shift-JIS.
        {"Shift-JIS all double-byte", bytesOf({0x89, 0xB9, 0x8A, 0x79}), {QStringLiteral("音楽")}},
        {"Shift-JIS odd, two lines", bytesOf({0x93, 0xFA, '\r', '\n', 'B'}), {QStringLiteral("日"), QStringLiteral("B")}},
        // Even and no zero byte but a CR LF: an older Shift-JIS list, not UTF-16.
        {"Shift-JIS even with a line break", bytesOf({'A', 'B', '\r', '\n', 0x93, 0xFA}),
         {QStringLiteral("AB"), QStringLiteral("日")}},
        {"UTF-16LE", utf16le(QStringLiteral("Aimer\r\n米津玄師\r\nYOASOBI")),
         {QStringLiteral("Aimer"), QStringLiteral("米津玄師"), QStringLiteral("YOASOBI")}},
        {"UTF-16LE with FEFF", utf16le(QStringLiteral("\uFEFFabc\r\nd")), {QStringLiteral("abc"), QStringLiteral("d")}},
        {"UTF-16LE with FFFE", utf16le(QStringLiteral("\uFFFEabc")), {QStringLiteral("abc")}},
        {"UTF-16LE, final break", utf16le(QStringLiteral("a\r\n")), {QStringLiteral("a")}},
        {"UTF-16LE, lone LF and empty line", utf16le(QStringLiteral("a\n\nb")),
         {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"UTF-16LE, one CJK line", utf16le(QStringLiteral("椎名")), {QStringLiteral("椎名")}},
        {"UTF-16LE, emoji", utf16le(QStringLiteral("😀x")), {QStringLiteral("😀x")}},
    };
    for (const ArtistCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE above tags any mismatch with the case's label, because every case shares
        // this one assertion.
        EXPECT_EQ(DecodeArtistText(c.bytes), c.lines);
    }
}

// The text dialog's "開く": what Linux editors write (UTF-8, LF) reads as UTF-8; marks
// are honoured; the dialog's own UTF-16LE files and older Shift-JIS files still read.
TEST(TextFile, DecodesUtf8MarksUtf16AndShiftJis)
{
    // In these cases CR LF becomes LF and one trailing break is dropped. In the half-width kana
    // case, C3 BD is a valid UTF-8 pair but the lone final C4 is not, so the bytes must fall back
    // to Shift-JIS.
    const struct {
        const char* what;
        Bytes bytes;
        QString text;
    } cases[] = {
        {"UTF-8 without mark, odd length", bytesOf(QStringLiteral("夜明けの歌\n二行目\n").toUtf8()),
         QStringLiteral("夜明けの歌\n二行目")},
        {"UTF-8 without mark, even length, CR LF", bytesOf(QStringLiteral("Café\r\n歌詞").toUtf8()),
         QStringLiteral("Café\n歌詞")},
        {"UTF-8 with mark", bytesOf(QByteArray("\xEF\xBB\xBF") + QStringLiteral("歌").toUtf8()), QStringLiteral("歌")},
        {"UTF-16LE with mark", utf16le(QStringLiteral("歌詞\r\nA"), true), QStringLiteral("歌詞\nA")},
        {"UTF-16BE with mark", bytesOf({0xFE, 0xFF, 0x6B, 0x4C, 0x00, 0x41}), QStringLiteral("歌A")},
        {"UTF-16LE without mark (what the dialog saves)", utf16le(QStringLiteral("歌詞\r\nline")),
         QStringLiteral("歌詞\nline")},
        {"Shift-JIS", bytesOf({0x93, 0xFA, 0x96, 0x7B, '\r', '\n', 'A'}), QStringLiteral("日本\nA")},
        {"Shift-JIS half-width kana that starts like UTF-8", bytesOf({0xC3, 0xBD, 0xC4}), QStringLiteral("ﾃｽﾄ")},
        {"ASCII", bytesOf(QByteArray("a\nb")), QStringLiteral("a\nb")},
        {"empty", {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeTextFile(c.bytes), c.text);
    }
}

// Lines are joined by CR LF as UTF-16LE units, with no mark and nothing after the last line.
// {"A","日"} traces to 41 00, 0D 00 0A 00, E5 65, which is 8 bytes. An empty list gives no bytes at
// all.
TEST(ArtistText, EncodesUtf16WithoutMarkOrFinalBreak)
{
    EXPECT_EQ(EncodeArtistText({QStringLiteral("A"), QStringLiteral("日")}),
              bytesOf({'A', 0, '\r', 0, '\n', 0, 0xE5, 0x65}));
    EXPECT_TRUE(EncodeArtistText({}).empty());
    EXPECT_EQ(EncodeArtistText({QStringLiteral("x")}), bytesOf({'x', 0}));
}

// The entries include half-width kana, circled digits and a surrogate-pair emoji. The file bytes
// must equal EncodeArtistText's output, so the writer adds nothing of its own.
TEST(ArtistText, FileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(kArtistFileName);
    const QStringList artists = {QStringLiteral("スピッツ"), QStringLiteral("Bump of Chicken"),
                                 QStringLiteral("ｶﾀｶﾅ"), QStringLiteral("①②"), QStringLiteral("😀")};
    ASSERT_TRUE(WriteArtistFile(path, artists));
    EXPECT_EQ(bytesOf(test::readData(path)), EncodeArtistText(artists));
    EXPECT_EQ(ReadArtistFile(path), artists);
    // Rewriting replaces the whole file.
    ASSERT_TRUE(WriteArtistFile(path, {QStringLiteral("a")}));
    EXPECT_EQ(ReadArtistFile(path), QStringList{QStringLiteral("a")});
}

// A missing file reads as an empty list rather than failing. Writing into a folder that does not
// exist returns false, so the writer does not create directories.
TEST(ArtistText, MissingOrUnwritableFiles)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ReadArtistFile(dir.filePath(QStringLiteral("none.txt"))).isEmpty());
    EXPECT_FALSE(WriteArtistFile(dir.filePath(QStringLiteral("no/such/folder/artist.txt")), {QStringLiteral("a")}));
}

// Each test gets its own temporary directory, and ini() is the data list file inside it, so tests
// never see each other's files.
class DataListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini() const { return dir.filePath(kDataListFileName); }
};

// Entries keep the order they were given ("z" before "a"), and writing one section leaves the
// other section's entries untouched.
TEST_F(DataListTest, SectionsKeepListOrder)
{
    const QStringList copyright = {QStringLiteral("Copyright (C)"), QStringLiteral("(P) 2004 Label"),
                                   QStringLiteral("著作権")};
    const QStringList encoder = {QStringLiteral("LAME 3.100"), QStringLiteral("iTunes")};
    ASSERT_TRUE(WriteDataListSection(ini(), kCopyrightSection, copyright));
    ASSERT_TRUE(WriteDataListSection(ini(), kEncoderSection, encoder));
    EXPECT_EQ(ReadDataListSection(ini(), kCopyrightSection), copyright);
    EXPECT_EQ(ReadDataListSection(ini(), kEncoderSection), encoder);
    // Rewriting one section keeps the other.
    ASSERT_TRUE(WriteDataListSection(ini(), kCopyrightSection, {QStringLiteral("z"), QStringLiteral("a")}));
    EXPECT_EQ(ReadDataListSection(ini(), kCopyrightSection), (QStringList{QStringLiteral("z"), QStringLiteral("a")}));
    EXPECT_EQ(ReadDataListSection(ini(), kEncoderSection), encoder);
}

TEST_F(DataListTest, WritesCodePageTextAsTheIniFunctionsDo)
{
    ASSERT_TRUE(WriteDataListSection(ini(), kCopyrightSection, {QStringLiteral("Copyright (C)"), QStringLiteral("日本")}));
    // Shows the exact layout: a lowercase section header, each entry as a key with "=0", CR LF
    // endings and no byte-order mark.
    EXPECT_EQ(test::readData(ini()), QByteArray("[copyright]\r\nCopyright (C)=0\r\n\x93\xFA\x96\x7B=0\r\n"));
}

// "©" and the emoji cannot be written in the code page, so the whole file is written as UTF-16LE
// with an FF FE mark and still reads back unchanged.
TEST_F(DataListTest, CharactersOutsideTheCodePageSwitchToUtf16)
{
    const QStringList entries = {QStringLiteral("© 2024"), QStringLiteral("😀")};
    ASSERT_TRUE(WriteDataListSection(ini(), kEncoderSection, entries));
    EXPECT_TRUE(test::readData(ini()).startsWith("\xFF\xFE"));
    EXPECT_EQ(ReadDataListSection(ini(), kEncoderSection), entries);
}

TEST_F(DataListTest, OneWayShiftJisCharactersSwitchToUtf16)
{
    // U+301C would be written as 0x8160 and read back as U+FF5E.
    const QStringList entries = {QStringLiteral("A\u301CB")};
    // A character that would change on the round trip through the code page also counts as
    // unwritable, which forces UTF-16.
    ASSERT_TRUE(WriteDataListSection(ini(), kEncoderSection, entries));
    EXPECT_TRUE(test::readData(ini()).startsWith("\xFF\xFE"));
    EXPECT_EQ(ReadDataListSection(ini(), kEncoderSection), entries);
}

// The entry containing '=' survives. Empty and blank entries are dropped. "x" is dropped as a
// duplicate of "X", with the first spelling kept. The CR LF inside an entry turns into two spaces.
TEST_F(DataListTest, EntriesAreCleanedAndDeduplicated)
{
    ASSERT_TRUE(WriteDataListSection(ini(), kEncoderSection,
                                     {QStringLiteral("a=b"), QString(), QStringLiteral("  "), QStringLiteral("X"),
                                      QStringLiteral("x"), QStringLiteral("two\r\nlines")}));
    EXPECT_EQ(ReadDataListSection(ini(), kEncoderSection),
              (QStringList{QStringLiteral("a=b"), QStringLiteral("X"), QStringLiteral("two  lines")}));
}

TEST_F(DataListTest, ReadsHandWrittenFiles)
{
    // This file has a ';' comment, blank lines, keys padded with spaces, a line without '=' and a
    // following section. Keys come back trimmed, the bare line is taken whole, and reading stops
    // at the next section header.
    writeAll(ini(), "; note\r\n[Encoder]\r\nLAME=0\r\n\r\n  spaced  = 0\r\nbare\r\n[other]\r\nz=1\r\n");
    EXPECT_EQ(ReadDataListSection(ini(), kEncoderSection),
              (QStringList{QStringLiteral("LAME"), QStringLiteral("spaced"), QStringLiteral("bare")}));
    // A missing section or a missing file gives nullopt, which callers can tell apart from a
    // section that exists but is empty.
    EXPECT_FALSE(ReadDataListSection(ini(), kCopyrightSection).has_value());
    EXPECT_FALSE(ReadDataListSection(dir.filePath(QStringLiteral("none.ini")), kEncoderSection).has_value());
    // Unknown sections survive a rewrite.
    ASSERT_TRUE(WriteDataListSection(ini(), kCopyrightSection, {QStringLiteral("c")}));
    EXPECT_EQ(ReadDataListSection(ini(), QStringLiteral("other")), QStringList{QStringLiteral("z")});
}

// With no files present, the built-in lists passed in are used and both Due flags are set, meaning
// they still need saving. After a save, a reload with empty built-ins returns the saved lists with
// the flags cleared.
TEST_F(DataListTest, StartUpWithoutFilesKeepsBuiltInsAndMarksThemDue)
{
    DropDownLists l = LoadDropDownLists(dir.path(), {QStringLiteral("Copyright (C)")}, {QStringLiteral("enc")});
    EXPECT_EQ(l.copyright, QStringList{QStringLiteral("Copyright (C)")});
    EXPECT_EQ(l.encoder, QStringList{QStringLiteral("enc")});
    EXPECT_TRUE(l.copyrightDue);
    EXPECT_TRUE(l.encoderDue);
    ASSERT_TRUE(SaveDropDownLists(dir.path(), l));
    DropDownLists again = LoadDropDownLists(dir.path(), {}, {});
    EXPECT_EQ(again.copyright, l.copyright);
    EXPECT_EQ(again.encoder, l.encoder);
    EXPECT_FALSE(again.copyrightDue);
    EXPECT_FALSE(again.encoderDue);
}

TEST_F(DataListTest, AnOldEncoderListIsTakenOverOnce)
{
    ASSERT_TRUE(WriteDataListSection(ini(), kCopyrightSection, {QStringLiteral("mine")}));
    ASSERT_TRUE(WriteDataListSection(ini(), kEncoderSection, {QStringLiteral("stale")}));
    const QString old = dir.filePath(kEncoderListFileName);
    writeAll(old, "LAME\r\n\x83\x47\x83\x93\x83\x52\x81\x5B\x83\x5F\r\n\r\n");
    DropDownLists l = LoadDropDownLists(dir.path(), {QStringLiteral("Copyright (C)")}, {});
    EXPECT_EQ(l.encoder, (QStringList{QStringLiteral("LAME"), QStringLiteral("エンコーダ")}));
    EXPECT_EQ(l.copyright, QStringList{QStringLiteral("mine")});
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(ReadDataListSection(ini(), kEncoderSection), l.encoder);
}

// Every sample file, taken as a data file, decodes without harm.
TEST(DataFilesPeerSamples, AnyBytesDecode)
{
    // Arbitrary files are fed in as data. The checks are only that no decoded line keeps an LF and
    // that reading the file as an ini does not fail hard.
    const QStringList files = test::peerSampleFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no peer samples";
    QTemporaryDir dir;
    int n = 0;
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // 1 << 20 caps each read at 1,048,576 bytes.
        const QByteArray data = f.read(1 << 20);
        for (const QString& line : DecodeArtistText(bytesOf(data)))
            EXPECT_FALSE(line.contains(QLatin1Char('\n')));
        const QString copy = dir.filePath(QStringLiteral("x.ini"));
        // QFile::copy does not overwrite an existing file, so the previous sample's copy has to be
        // removed first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(path, copy));
        (void)ReadDataListSection(copy, kEncoderSection);
        ++n;
    }
    // This fails if no sample could be opened, so the test cannot pass without checking anything.
    EXPECT_GT(n, 0);
}

} // namespace

// The editor over real files: the peer libraries' samples, and the files the
// interop check hands over to be written.
#include "media/wma/WmaEditor.h"

#include "support/Files.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace quillory {
namespace {

using namespace quillory::test;

// In ASF, every object starts with a 16-byte GUID followed by its 64-bit little-endian size.
// Reading that size at offset 16 gives the header's length, and everything past it is returned for
// comparison.
Bytes afterHeader(const Bytes& file)
{
    std::uint64_t size = readU64LE(file.data() + 16);
    return Bytes(file.begin() + std::ptrdiff_t(size), file.end());
}

// Order matters: readEverything puts these 16 texts at indexes 0 to 15, and the sample test picks
// entries by index.
const char* const kAllIds[] = {"TIT2", "TPE1", "TALB", "TCON", "TRCK", "TYER", "COMM", "TCOM",
                               "TEXT", "TPUB", "TPOS", "USLT", "TCOP", "TSSE", "WXXX", "APIC"};

// Reads everything the loader would; returns the texts so that a caller can compare.
QStringList readEverything(const WmaEditor& e)
{
    // Layout: 0 to 15 are the frames above, 16 is TRCK read with the old track option, 17 to 21
    // are the five attributes, 22 is the bitrate and 23 is the duration.
    QStringList out;
    TagOptions o;
    for (const char* id : kAllIds)
        out << GetWmaFrameText(e, id, o);
    o.wmaShowOldTrack = true;
    out << GetWmaFrameText(e, "TRCK", o);
    for (const char* n : {"Rating", "IsVBR", "WM/MCDI", "WM/MediaClassPrimaryID", "WM/EncodingTime"})
        out << ReadWmaAttribute(e, QString::fromLatin1(n)).text;
    WmaAudioValues a = ReadWmaAudioValues(e);
    // A missing bitrate reads as "-" and a missing duration as "0", so the list always has the
    // same length.
    out << a.bitrate.value_or(QStringLiteral("-")) << QString::number(a.duration.value_or(0));
    return out;
}

TEST(WmaPeerSamples, OpenReadWriteAndReopenEveryWmaFile)
{
    if (peerSamplesRoot().isEmpty())
        GTEST_SKIP() << "no peer samples";
    const QStringList files = peerSampleFiles({QStringLiteral("*.wma")});
    ASSERT_FALSE(files.isEmpty());
    ScratchFolder folder;
    // 70,000 bytes that begin with the JPEG start-of-image marker FF D8 FF.
    Bytes picture(70'000, 0x33);
    picture[0] = 0xFF, picture[1] = 0xD8, picture[2] = 0xFF;
    int n = 0;
    for (const QString& sample : files) {
        SCOPED_TRACE(sample.toStdString());
        const Bytes original = test::readBytes(sample);
        // Works on a copy, so the shared sample stays unchanged.
        const QString copy = folder.write(QStringLiteral("s%1.wma").arg(n++), original);
        WmaOpenResult r = OpenWmaEditor(copy);
        ASSERT_TRUE(r) << r.damage.toStdString();
        QStringList before = readEverything(*r.editor);
        EXPECT_NE(before.last(), QStringLiteral("0")) << "every sample has a duration";

        EXPECT_TRUE(WriteWmaText(*r.editor, QStringLiteral("Title"), QStringLiteral("差し替え")));
        EXPECT_TRUE(WriteWmaText(*r.editor, QStringLiteral("WM/Genre"), QStringLiteral("Jazz")));
        EXPECT_TRUE(WriteWmaNumber(*r.editor, QStringLiteral("WM/TrackNumber"), 9));
        EXPECT_TRUE(WriteWmaPicture(*r.editor, picture, QStringLiteral("cover")));
        WmaStatus s = CommitWmaEditor(*r.editor);
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.written);

        const Bytes written = test::readBytes(copy);
        // Only the header may change; the bytes after it must be identical to the original's.
        EXPECT_EQ(afterHeader(written), afterHeader(original));
        WmaOpenResult again = OpenWmaEditor(copy);
        ASSERT_TRUE(again) << again.damage.toStdString();
        TagOptions o;
        EXPECT_EQ(GetWmaFrameText(*again.editor, "TIT2", o), QStringLiteral("差し替え"));
        EXPECT_EQ(GetWmaFrameText(*again.editor, "TCON", o), QStringLiteral("Jazz"));
        EXPECT_EQ(GetWmaFrameText(*again.editor, "TRCK", o), QStringLiteral("9"));
        EXPECT_EQ(ReadWmaPicture(*again.editor).data, picture);
        QStringList after = readEverything(*again.editor);
        // What was not written reads as before.
        for (int i : {1, 2, 5, 6, 7, 12})
            EXPECT_EQ(after[i], before[i]) << kAllIds[i];
        // Starts at 17 to skip index 16, the old-style track that the new track number changes;
        // covers the attributes, the bitrate and the duration.
        for (int i = int(std::size(kAllIds)) + 1; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << i;
    }
}

// Files that are no WMA at all (and the broken ones) must fail to open cleanly.
TEST(WmaPeerSamples, SurvivesEveryOtherSample)
{
    // Every sample of any type, not only the .wma ones.
    const QStringList files = peerSampleFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no peer samples";
    int opened = 0;
    for (const QString& f : files) {
        WmaOpenResult r = OpenWmaEditor(f);
        if (r) {
            ++opened;
            readEverything(*r.editor);
            CloseWmaEditor(*r.editor);
        } else {
            // A failed open has to explain itself with either an error number or a damage note.
            EXPECT_TRUE(r.error != 0 || !r.damage.isEmpty()) << f.toStdString();
        }
    }
    // The count of files that opened must match the count of .wma samples.
    EXPECT_EQ(opened, peerSampleFiles({QStringLiteral("*.wma")}).size());
}

// The interop check (tests/interop/test_wma.py) hands a folder of WMA files made by
// ffmpeg and mutagen through QUILLORY_WMA_COMMIT_DIR and reads the results back with
// mutagen and ffprobe. Files named "remove_*" lose their tag; every other file gets
// the same set of writes, which that script checks value by value.
TEST(WmaInteropCommit, WritesTheFilesHandedOver)
{
    const QByteArray dir = qgetenv("QUILLORY_WMA_COMMIT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "run by tests/interop/test_wma.py";
    const QStringList files = QDir(QString::fromLocal8Bit(dir)).entryList({QStringLiteral("*.wma")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    // Bytes follow i * 31 mod 256, with the first four overwritten by the PNG signature's start.
    Bytes png(70'000);
    for (std::size_t i = 0; i < png.size(); ++i)
        png[i] = std::uint8_t(i * 31);
    png[0] = 0x89, png[1] = 'P', png[2] = 'N', png[3] = 'G';
    for (const QString& name : files) {
        const QString path = QDir(QString::fromLocal8Bit(dir)).filePath(name);
        SCOPED_TRACE(path.toStdString());
        WmaOpenResult r = OpenWmaEditor(path);
        ASSERT_TRUE(r) << r.damage.toStdString();
        WmaEditor& e = *r.editor;
        // Files named remove_ only have their attributes removed; the writes below are skipped for
        // them.
        if (name.startsWith(QLatin1String("remove_"))) {
            EXPECT_TRUE(RemoveWmaAttributes(e).ok);
            continue;
        }
        const std::pair<const char*, QString> texts[] = {
            {"Title", QStringLiteral("書き込み題名")},       {"Author", QStringLiteral("Writer Artist")},
            {"WM/AlbumTitle", QStringLiteral("新アルバム")}, {"WM/Year", QStringLiteral("2024")},
            {"WM/Genre", QStringLiteral("Jazz")},            {"Description", QStringLiteral("コメント 😀")},
            {"WM/Composer", QStringLiteral("作曲者")},       {"WM/Writer", QStringLiteral("作詞者")},
            {"WM/Publisher", QStringLiteral("Label")},       {"WM/PartOfSet", QStringLiteral("1/2")},
            {"WM/Lyrics", QStringLiteral("歌詞\r\n二行目")},  {"Copyright", QStringLiteral("(C) Quillory")},
        };
        for (const auto& [attr, text] : texts)
            EXPECT_TRUE(WriteWmaText(e, QString::fromLatin1(attr), text));
        EXPECT_TRUE(WriteWmaNumber(e, QStringLiteral("WM/TrackNumber"), 7));
        // Drops the old-style track attribute so only WM/TrackNumber holds the track; its result
        // is not checked.
        DeleteWmaAttribute(e, QStringLiteral("WM/Track"));
        EXPECT_TRUE(WriteWmaWebLink(e, QStringLiteral("http://example.jp/q")));
        EXPECT_TRUE(WriteWmaBinary(e, QStringLiteral("WM/Picture"), png, png.size(), QStringLiteral("表紙")));
        EXPECT_TRUE(CommitWmaEditor(e).written);
    }
}

} // namespace
} // namespace quillory

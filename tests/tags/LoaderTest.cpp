/*
 * Tests for TagLoader, which reads a file from a scratch folder and fills the columns of a
 * RowStore row: both ID3v2 and ID3v1 sides of MP3 files, RIFF WAVE and RIFF-wrapped MP3 files,
 * damaged or missing files, re-reading through RevertRows and a folder of peer sample files. Files
 * are assembled from builders (Id3v2Builder, RiffBuilder, silent MPEG frames and a hand-made ID3v1
 * block), so every expected column value follows from bytes the test itself wrote.
 */
#include "model/RowStore.h"
#include "model/Genres.h"
#include "platform/CodePage.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/PeerSamples.h"
#include "support/RiffBuilder.h"
#include "tags/Loader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// Builds a 128-byte ID3v1 block: "TAG", a 30-byte title at 3, a 30-byte artist at 33 and year
// "1999" at 93, with album and comment left zero. Bytes 125 and 126 are given raw, since a zero at
// 125 with a non-zero 126 is the ID3v1.1 track number. Byte 127 is the genre.
Bytes v1Block(std::string_view title, std::string_view artist, std::uint8_t b125, std::uint8_t b126,
              std::uint8_t genre)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "TAG", 3);
    std::memcpy(b.data() + 3, title.data(), std::min<std::size_t>(title.size(), 30));
    std::memcpy(b.data() + 33, artist.data(), std::min<std::size_t>(artist.size(), 30));
    std::memcpy(b.data() + 93, "1999", 4);
    b[125] = b125;
    b[126] = b126;
    b[127] = genre;
    return b;
}

// Four silent MPEG frames with the default FrameSpec. The tests expect them to show as "MPEG1
// Layer3 44100hz J-2ch 128kbps ".
Bytes audio() { return silentStream(FrameSpec{}, 4); }

// Encodes through CodePage::fromUnicode, giving the code-page bytes that the loader decodes from
// RIFF INFO entries.
std::string sjis(const char16_t* s) { return std::string(CodePage::fromUnicode(QStringView(s))); }

class LoaderTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    GenreTable genres{GenreLanguage::Japanese};
    TagOptions options;

    // forceAudioFormat makes the loader fill ColAudioFormat, which several tests check.
    LoaderTest() { options.forceAudioFormat = true; }

    // Loads one file into a fresh store (both sides, flags reset) and returns the row.
    ListRow load(const QString& name, ByteView bytes, PrimarySide side = PrimarySide::V2)
    {
        // A fresh store per call keeps rows and the side swap of an earlier load from leaking into
        // the next one.
        store = RowStore();
        // With PrimarySide::V1, the tag blocks are swapped so that ID3v1 fills the main columns
        // and ID3v2 fills the V1 columns.
        if (side == PrimarySide::V1)
            store.SwapTagBlocks(PrimarySide::V1);
        QString path = dir.write(name, bytes);
        store.AddPlaceholderRow(path, {}, false);
        TagLoader loader(options, &genres);
        loader.LoadRow(store, 0, path, false, true, true);
        // Returns a copy of the row, so later changes to the store do not affect it.
        return store.row(0);
    }
    RowStore store;
};

} // namespace

TEST_F(LoaderTest, Id3v23RowWithBothSides)
{
    Bytes tag = Id3v2Builder(3)
                    .text("TIT2", 1, u"夜明け")
                    .text("TPE1", 1, u"由紀さおり")
                    .text("TALB", 1, u"ベスト")
                    .text("TCON", 1, u"(17)")
                    .text("TRCK", 1, u"3")
                    .text("TYER", 1, u"1969")
                    .comment("COMM", 1, "jpn", u"", u"コメント")
                    .text("TCOM", 1, u"作曲者")
                    .text("TEXT", 1, u"作詞者")
                    .text("TPUB", 1, u"レーベル")
                    .text("TPOS", 1, u"1/2")
                    .comment("USLT", 1, "jpn", u"", u"歌詞\n二行目")
                    .text("TCOP", 1, u"(C) 1969")
                    .text("TSSE", 1, u"LAME")
                    .url(0, u"", "http://example.jp/")
                    .padding(100)
                    .build();
    // The ID3v1 block has byte 126 set to 7, which makes it v1.1 with track 7, and genre 17 like
    // the v2 "(17)" reference.
    Bytes file = concat({tag, audio(), v1Block("v1 title", "v1 artist", 0, 7, 17)});
    ListRow r = load(QStringLiteral("a.mp3"), file);

    EXPECT_EQ(r.caption, QStringLiteral("1"));
    // Every frame is UTF-16 (code 1), so the text code column shows "Utf16 le". Both genre
    // references 17 show the Japanese table's name. The tag size is the whole built tag, header
    // and 100 padding bytes included.
    const std::pair<int, QString> want[] = {
        {ColTitle, QStringLiteral("夜明け")}, {ColArtist, QStringLiteral("由紀さおり")},
        {ColAlbum, QStringLiteral("ベスト")}, {ColGenre, QStringLiteral("ロック")},
        {ColTrack, QStringLiteral("3")}, {ColYear, QStringLiteral("1969")},
        {ColTagKind, QStringLiteral("v2.3")}, {ColComment, QStringLiteral("コメント")},
        {ColChangedV2, QStringLiteral("0")},
        {ColTitleV1, QStringLiteral("v1 title")}, {ColArtistV1, QStringLiteral("v1 artist")},
        {ColGenreV1, QStringLiteral("ロック")}, {ColTrackV1, QStringLiteral("7")},
        {ColYearV1, QStringLiteral("1999")}, {ColTagKindV1, QStringLiteral("v1.1")},
        {ColComposer, QStringLiteral("作曲者")}, {ColLyricist, QStringLiteral("作詞者")},
        {ColLabel, QStringLiteral("レーベル")}, {ColDiscSet, QStringLiteral("1/2")},
        {ColLyrics, QStringLiteral("歌詞\n二行目")}, {ColCopyright, QStringLiteral("(C) 1969")},
        {ColEncoder, QStringLiteral("LAME")}, {ColUrl, QStringLiteral("http://example.jp/")},
        {ColPicture, QString()}, {ColUnsync, QString()}, {ColTextCode, QStringLiteral("Utf16 le")},
        {ColTagSize, QString::number(tag.size())},
        {ColAudioFormat, QStringLiteral("MPEG1 Layer3 44100hz J-2ch 128kbps ")},
    };
    for (const auto& [col, text] : want)
        EXPECT_EQ(r.sub[std::size_t(col)], text) << columnNames()[std::size_t(col)];
}

TEST_F(LoaderTest, V1ViewPutsId3v1FirstAndFixedColumnsStay)
{
    Bytes tag = Id3v2Builder(3).text("TIT2", 0, u"v2").text("TCOM", 0, u"comp").text("TEXT", 0, u"lyr").build();
    // Both v1 bytes 125 and 126 are zero, giving "v1.0" and track "0". Genre 255 is shown as the
    // unclassifiable name.
    ListRow r = load(QStringLiteral("a.mp3"), concat({tag, audio(), v1Block("one", "two", 0, 0, 255)}),
                     PrimarySide::V1);
    EXPECT_EQ(r.sub[ColTitle], QStringLiteral("one"));
    EXPECT_EQ(r.sub[ColTagKind], QStringLiteral("v1.0"));
    EXPECT_EQ(r.sub[ColTrack], QStringLiteral("0"));
    EXPECT_EQ(r.sub[ColGenre], GenreTable::unclassifiable());
    EXPECT_EQ(r.sub[ColTitleV1], QStringLiteral("v2"));
    EXPECT_EQ(r.sub[ColTagKindV1], QStringLiteral("v2.3"));
    // Composer and lyricist have no ID3v1 counterpart and keep coming from ID3v2 after the swap.
    EXPECT_EQ(r.sub[ColComposer], QStringLiteral("comp"));
    EXPECT_EQ(r.sub[ColLyricist], QStringLiteral("lyr"));
}

// The text-code column folds the encodings of all text frames. All little-endian UTF-16 gives
// "Utf16 le", any big-endian frame gives "Utf16 be", one Shift-JIS frame gives "Sjis", UTF-8 gives
// "Utf8" and no text frames give an empty cell.
TEST_F(LoaderTest, TextCodeCombinesOverFrames)
{
    struct Case { const char* name; std::vector<std::pair<int, Utf16Order>> encodings; const char* want; };
    const Case cases[] = {
        {"all le", {{1, Utf16Order::Little}, {1, Utf16Order::Little}}, "Utf16 le"},
        {"le and be", {{1, Utf16Order::Little}, {1, Utf16Order::Big}}, "Utf16 be"},
        {"one sjis", {{1, Utf16Order::Little}, {0, Utf16Order::Little}}, "Sjis"},
        {"utf8", {{3, Utf16Order::Little}}, "Utf8"},
        {"no text frames", {}, ""},
    };
    const char* ids[] = {"TIT2", "TPE1", "TALB"};
    for (const Case& c : cases) {
        Id3v2Builder b(4);
        for (std::size_t i = 0; i < c.encodings.size(); ++i)
            b.text(ids[i], c.encodings[i].first, u"x", c.encodings[i].second);
        ListRow r = load(QStringLiteral("c.mp3"), concat({b.build(), audio()}));
        EXPECT_EQ(r.sub[ColTextCode], QString::fromLatin1(c.want)) << c.name;
    }
}

TEST_F(LoaderTest, PictureOnlyInTagsOverFiveHundredTwelveBytes)
{
    Bytes small(100, 0xAB);
    Bytes big(2000, 0xCD);
    // A tag made only of a 100-byte picture gets no picture mark, while a 2000-byte picture does,
    // together with its description.
    ListRow a = load(QStringLiteral("s.mp3"),
                     concat({Id3v2Builder(3).picture(0, "image/jpeg", 3, u"d", small).build(), audio()}));
    EXPECT_EQ(a.sub[ColPicture], QString());
    ListRow b = load(QStringLiteral("b.mp3"),
                     concat({Id3v2Builder(3).text("TIT2", 0, u"t").picture(0, "image/jpeg", 3, u"表紙", big)
                                 .text("TPE1", 0, u"after").build(),
                             audio()}));
    EXPECT_EQ(b.sub[ColPicture], kPicturePresent);
    EXPECT_EQ(b.sub[ColPictureDescription], QStringLiteral("表紙"));
    EXPECT_EQ(b.sub[ColArtist], QStringLiteral("after")); // frames after the picture are still found
}

TEST_F(LoaderTest, TagSizeZeroAndUnsyncFlag)
{
    // A bare v2.3 header with flag 0x80 and size 0: tag size "0", and the unsync column shows the
    // same mark as a present picture.
    Bytes empty = bytes({'I', 'D', '3', 3, 0, 0x80, 0, 0, 0, 0});
    ListRow r = load(QStringLiteral("z.mp3"), concat({empty, audio()}));
    EXPECT_EQ(r.sub[ColTagSize], QStringLiteral("0"));
    EXPECT_EQ(r.sub[ColTagKind], QStringLiteral("v2.3"));
    EXPECT_EQ(r.sub[ColUnsync], kPicturePresent);
    EXPECT_EQ(r.sub[ColTagKindV1], QStringLiteral("not"));
}

TEST_F(LoaderTest, WaveAndRiffMp3Kinds)
{
    Bytes wave = RiffBuilder("WAVE")
                     .format(2, 44100, 16)
                     .data(Bytes(64, 0))
                     .list(InfoListBuilder().entry("INAM", sjis(u"朝")).entry("IART", "Grieg").entry("ISRC", "Label"))
                     .build();
    ListRow w = load(QStringLiteral("w.wav"), wave);
    EXPECT_EQ(w.sub[ColTitle], QStringLiteral("朝"));
    EXPECT_EQ(w.sub[ColArtist], QStringLiteral("Grieg"));
    EXPECT_EQ(w.sub[ColLabel], QStringLiteral("Label"));
    EXPECT_EQ(w.sub[ColTagKind], QStringLiteral("riff"));
    EXPECT_EQ(w.sub[ColTextCode], QString());
    // 44100 samples × 16 bits × 2 channels = 1,411,200 bits per second, shown as 1411kbps.
    EXPECT_EQ(w.sub[ColAudioFormat], QStringLiteral("PCM 16bit 44100hz 2ch 1411kbps"));
    InfoListBuilder list = InfoListBuilder().entry("INAM", sjis(u"朝"));
    // For RIFF files, the tag size is the size of the INFO list as its builder writes it.
    EXPECT_EQ(w.sub[ColTagSize].toLongLong(), qlonglong(InfoListBuilder().entry("INAM", sjis(u"朝"))
                                                            .entry("IART", "Grieg").entry("ISRC", "Label")
                                                            .build().size()));

    ListRow noList = load(QStringLiteral("n.wav"), simpleWave(1, 8000, 8));
    EXPECT_EQ(noList.sub[ColTagKind], QStringLiteral("not"));
    EXPECT_EQ(noList.sub[ColTagSize], QString());

    // MPEG data named .wav is not RIFF: no tag and an unknown audio format.
    ListRow notRiff = load(QStringLiteral("x.wav"), audio());
    EXPECT_EQ(notRiff.sub[ColTagKind], QStringLiteral("not"));
    EXPECT_EQ(notRiff.sub[ColAudioFormat], QStringLiteral("不明"));

    Bytes v1 = v1Block("inside", "", 0, 9, 0);
    // An MPEG stream inside RIFF with an INFO list and an ID3v1 block. The title comes from INFO,
    // the track from the ID3v1 block, and the ID3v1 title lands in the V1 columns.
    Bytes rmp = riffMp3(audio(), InfoListBuilder().entry("INAM", "riff title"), v1, true);
    ListRow m = load(QStringLiteral("m.rmp"), rmp);
    EXPECT_EQ(m.sub[ColTagKind], QStringLiteral("riff"));
    EXPECT_EQ(m.sub[ColTitle], QStringLiteral("riff title"));
    EXPECT_EQ(m.sub[ColTrack], QStringLiteral("9"));   // RIFF track comes from the ID3v1 byte
    EXPECT_EQ(m.sub[ColTitleV1], QStringLiteral("inside"));
    EXPECT_EQ(m.sub[ColAudioFormat], QStringLiteral("MPEG1 Layer3 44100hz J-2ch 128kbps "));
}

TEST_F(LoaderTest, FillEmptyOnlyKeepsFilledColumns)
{
    Bytes file = concat({Id3v2Builder(3).text("TIT2", 0, u"file title").text("TALB", 0, u"file album")
                             .text("TPE1", 0, u"file artist").build(),
                         audio()});
    QString path = dir.write(QStringLiteral("f.mp3"), file);
    store = RowStore();
    store.AddPlaceholderRow(path, {}, false);
    store.row(0).sub[ColAlbum] = QStringLiteral("kept album");
    TagLoader loader(options, &genres);
    // Called with the first flag set, LoadRow keeps the album already in the row while filling
    // title and artist from the file.
    loader.LoadRow(store, 0, path, true, true, false);
    EXPECT_EQ(store.row(0).sub[ColAlbum], QStringLiteral("kept album"));
    // Title and artist are replaced while the artist still shows the placeholder.
    EXPECT_EQ(store.row(0).sub[ColTitle], QStringLiteral("file title"));
    EXPECT_EQ(store.row(0).sub[ColArtist], QStringLiteral("file artist"));
}

// A path with no file still gets its row: kind "err", empty tag columns and the path kept.
TEST_F(LoaderTest, MissingFileGivesErr)
{
    store = RowStore();
    QString path = dir.path(QStringLiteral("gone.mp3"));
    store.AddPlaceholderRow(path, {}, false);
    TagLoader loader(options, &genres);
    loader.LoadRow(store, 0, path, false, true, true);
    EXPECT_EQ(store.row(0).sub[ColTagKind], QStringLiteral("err"));
    EXPECT_EQ(store.row(0).sub[ColTitle], QString());
    EXPECT_EQ(store.row(0).sub[ColPath], path);
}

TEST_F(LoaderTest, DamagedInputLoadsWithEmptyColumns)
{
    Bytes good = Id3v2Builder(3).text("TIT2", 0, u"ok").build();
    // 14 bytes: the 10-byte header and only the id of the first frame.
    Bytes truncated(good.begin(), good.begin() + 14);
    Bytes huge = Id3v2Builder(3).frame("TIT2", textContent(0, u"x"), FrameOptions{.sizeField = 0xFFFFFFFF}).build();
    Bytes beyond = Id3v2Builder(3).frame("TIT2", textContent(0, u"x"), FrameOptions{.sizeField = 5000}).build();
    // Synchsafe 0x7F7F7F7F is the largest tag size the header can declare, followed by only four
    // bytes of a frame id.
    Bytes bigHeader = bytes({'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 'T', 'I', 'T', '2'});
    Bytes riffBeyond = RiffBuilder("WAVE").format(2, 44100, 16).list(InfoListBuilder().entry("INAM", "t"))
                           .declaredSize(0x7FFFFFF0).build();
    Bytes listBeyond = RiffBuilder("WAVE").format(2, 44100, 16)
                           .list(InfoListBuilder().entry("INAM", "t").declaredSize(0xFFFFFFF0)).build();
    // Sizes that lie about bytes beyond the file: what is really there is still read,
    // a frame that does not fit gives an empty column.
    struct Case { const char* name; Bytes bytes; const char* kind; const char* title; };
    const Case cases[] = {
        {"zero.mp3", {}, "not", ""},
        {"truncated.mp3", truncated, "v2.3", ""},
        {"huge.mp3", huge, "v2.3", ""},
        {"beyond.mp3", beyond, "v2.3", ""},
        {"bigheader.mp3", bigHeader, "v2.3", ""},
        {"riffbeyond.wav", riffBeyond, "riff", "t"},
        {"listbeyond.wav", listBeyond, "riff", "t"},
    };
    // Each damaged file must still get a tag kind, the title that really fits and no ID3v1 side.
    for (const Case& c : cases) {
        ListRow r = load(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(r.sub[ColTagKind], QString::fromLatin1(c.kind)) << c.name;
        EXPECT_EQ(r.sub[ColTitle], QString::fromLatin1(c.title)) << c.name;
        EXPECT_EQ(r.sub[ColTagKindV1], QStringLiteral("not")) << c.name;
    }
}

TEST_F(LoaderTest, RevertRowsDropsVanishedFiles)
{
    store = RowStore();
    QString a = dir.write(QStringLiteral("a.mp3"), concat({Id3v2Builder(3).text("TIT2", 0, u"A").build(), audio()}));
    QString b = dir.write(QStringLiteral("b.mp3"), audio());
    store.AddPlaceholderRow(a, {}, false);
    store.AddPlaceholderRow(b, {}, false);
    QFile::remove(b);
    TagLoader loader(options, &genres);
    // With the first flag false, RevertRows drops nothing. With it true, the row of the deleted
    // file is dropped, the count of dropped rows (1) is returned and the row that remains is read
    // again.
    EXPECT_EQ(loader.RevertRows(store, false, true, false, true, nullptr), 0); // no selection: nothing
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(loader.RevertRows(store, true, true, false, true, nullptr), 1);
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.row(0).sub[ColTitle], QStringLiteral("A"));
}

TEST_F(LoaderTest, ARereadThatResetsTheChangeMasksTakesTheEditMarkAway)
{
    // An edited row (mask and mark set, title typed over) re-read from its file.
    struct Case {
        bool resetChangeFlags;
        const char* mask;
        int image;
    };
    // With resetChangeFlags, the re-read clears the V2 change mask to "0" and the edit image.
    // Without it, both stay, while the typed title is replaced by the file's in both cases.
    const Case cases[] = {{true, "0", kImageNone}, {false, "1", kImageEdited}};
    QString a = dir.write(QStringLiteral("a.mp3"), concat({Id3v2Builder(3).text("TIT2", 0, u"A").build(), audio()}));
    for (const Case& c : cases) {
        store = RowStore();
        store.AddPlaceholderRow(a, {}, false);
        TagLoader loader(options, &genres);
        loader.LoadRow(store, 0, a, false, true, true);
        ListRow& row = store.row(0);
        row.sub[ColTitle] = QStringLiteral("typed");
        row.sub[ColChangedV2] = QStringLiteral("1");
        row.image = kImageEdited;
        EXPECT_EQ(loader.RevertRows(store, true, c.resetChangeFlags, false, true, nullptr), 0);
        EXPECT_EQ(row.sub[ColTitle], QStringLiteral("A")) << c.resetChangeFlags;
        EXPECT_EQ(row.sub[ColChangedV2], QString::fromLatin1(c.mask)) << c.resetChangeFlags;
        EXPECT_EQ(row.image, c.image) << c.resetChangeFlags;
    }
}

// Loads every peer sample file and expects each row to get some tag kind, whether a real kind,
// "not" or "err". It is skipped when no samples are present and needs more than 50 of them.
TEST(LoaderPeerSamples, EveryPeerSampleLoads)
{
    const QStringList files = test::peerSampleFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no peer samples";
    GenreTable genres;
    TagOptions options;
    options.forceAudioFormat = true;
    RowStore store;
    for (const QString& path : files)
        store.AddPlaceholderRow(path, {}, false);
    ASSERT_GT(store.count(), 50);
    TagLoader loader(options, &genres);
    for (int i = 0; i < store.count(); ++i) {
        loader.LoadRow(store, i, store.row(i).path(), false, true, true);
        EXPECT_FALSE(store.row(i).sub[ColTagKind].isEmpty()) << store.row(i).path().toStdString();
    }
}

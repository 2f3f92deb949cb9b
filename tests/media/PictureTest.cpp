/*
 * Tests picture handling for ID3v2 tags on built bytes. DetectPictureKind sorts data by its first
 * bytes, and LocatePictureData and FirstPictureData find the picture inside a PIC or APIC frame.
 * PictureFrameContent builds that content for versions 2 to 4, and PreparePictureData turns a
 * state word or picture file into what a write should do. EncodeJpeg, DecodeJpeg and
 * MakeListThumbnail are checked for round trips, cut input and thumbnail size. encodedPicture
 * supplies real JPEG bytes, and frameOf supplies a single frame without its tag header.
 */
#include "media/Picture.h"
#include "tags/PictureFrame.h"

#include "support/Id3v2Builder.h"
#include "support/RiffBuilder.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

namespace quillory {
namespace {

using test::bytes;
using test::concat;
using test::Id3v2Builder;
using test::pictureContent;
using test::ScratchFolder;
using test::Utf16Order;

// Enough leading bytes for DetectPictureKind to report Jpeg. The locate tests expect the picture
// data to start here.
const Bytes kJpegStart = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'});

// Encodes a solid-colour image to JPEG, or gives empty bytes if encoding fails, which
// PictureFilesByExtension asserts against.
Bytes encodedPicture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return EncodeJpeg(image).value_or(Bytes());
}

// Builds a one-frame tag and drops its 10-byte tag header, so the result begins at the frame
// header that LocatePictureData takes.
Bytes frameOf(std::string_view id, const Bytes& content, int version)
{
    const Bytes tag = Id3v2Builder(version).frame(id, content).build();
    return Bytes(tag.begin() + 10, tag.end());
}

struct KindCase {
    const char* name;
    Bytes bytes;
    PictureKind kind;
};

class DetectPictureKindTest : public ::testing::TestWithParam<KindCase> {};

// The kind comes only from the leading bytes. Both FWS and CWS mean Flash, and a signature cut
// short or empty input is Unknown.
TEST_P(DetectPictureKindTest, ByFirstBytes) { EXPECT_EQ(DetectPictureKind(GetParam().bytes), GetParam().kind); }

INSTANTIATE_TEST_SUITE_P(Signatures, DetectPictureKindTest,
                         ::testing::Values(KindCase{"Bitmap", bytes("BM\x36\0"), PictureKind::Bitmap},
                                           KindCase{"Jpeg", bytes({0xFF, 0xD8, 0xFF, 0xDB}), PictureKind::Jpeg},
                                           KindCase{"Png", bytes({0x89, 'P', 'N', 'G', 13, 10}), PictureKind::Png},
                                           KindCase{"Flash", bytes({'F', 'W', 'S', 9}), PictureKind::Flash},
                                           KindCase{"CompressedFlash", bytes({'C', 'W', 'S', 10}), PictureKind::Flash},
                                           KindCase{"AlmostJpeg", bytes({0xFF, 0xD8, 0xFE}), PictureKind::Unknown},
                                           KindCase{"Cut", bytes({0x89, 'P', 'N'}), PictureKind::Unknown},
                                           KindCase{"Empty", Bytes{}, PictureKind::Unknown}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LocateCase {
    const char* name;
    int version;
    Bytes content; // frame content, encoding byte first
    // Offset of the picture bytes within content: the encoding byte, the MIME or format text with
    // its terminator, the picture type byte, then the description with its terminator.
    std::size_t dataInContent;
    QString description;
};

class LocatePictureDataTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocatePictureDataTest, FindsDataAndDescription)
{
    const LocateCase& c = GetParam();
    const Bytes frame = frameOf(c.version == 2 ? "PIC" : "APIC", c.content, c.version);
    const LocatedPicture found = LocatePictureData(frame, c.version);
    // The expected offset adds the frame header, 6 bytes for version 2 and 10 otherwise.
    // JpegWithFrontDescription gives 10 + 1 + 11 + 1 + 6 = 29.
    EXPECT_EQ(found.offset, (c.version == 2 ? 6 : 10) + c.dataInContent);
    EXPECT_EQ(found.kind, PictureKind::Jpeg);
    EXPECT_EQ(found.description, c.description);
}

// image/jpg is 9 bytes plus its terminator, so an unlisted MIME is still skipped by its length.
// The description BMW starts like a bitmap and must not be taken for the picture. The UTF-16
// description adds 2 for the byte order mark, 4 for two characters and 2 for the double-zero
// terminator. Version 2 has a 3-byte format with no terminator.
INSTANTIATE_TEST_SUITE_P(
    Frames, LocatePictureDataTest,
    ::testing::Values(
        LocateCase{"JpegWithFrontDescription", 3, pictureContent(0, "image/jpeg", 3, u"Front", kJpegStart), 1 + 11 + 1 + 6,
                   QStringLiteral("Front")},
        LocateCase{"MimeNotInTheList", 3, pictureContent(0, "image/jpg", 3, u"", kJpegStart), 1 + 10 + 1 + 1, QString()},
        LocateCase{"DescriptionThatLooksLikeABitmap", 3, pictureContent(0, "image/jpeg", 3, u"BMW", kJpegStart),
                   1 + 11 + 1 + 4, QStringLiteral("BMW")},
        LocateCase{"Utf16Description", 4, pictureContent(1, "image/jpeg", 0, u"表紙", kJpegStart, false, Utf16Order::Little),
                   1 + 11 + 1 + 2 + 4 + 2, QStringLiteral("表紙")},
        LocateCase{"Version22Format", 2, pictureContent(0, "JPG", 3, u"", kJpegStart, true), 1 + 3 + 1 + 1, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Picture, LocateGivesNothingForAFrameWithoutPicture)
{
    // The frame's data begins with bytes of no known picture kind, so nothing is found and the
    // offset is 0; the bare four-byte input gives 0 too.
    const Bytes frame = frameOf("APIC", pictureContent(0, "image/jpeg", 3, u"", bytes({0xFF, 0xFB, 0x90, 0})), 3);
    EXPECT_EQ(LocatePictureData(frame, 3).offset, 0u);
    EXPECT_EQ(LocatePictureData(bytes("APIC"), 3).offset, 0u);
}

TEST(Picture, FirstPictureDataGivesTheBytesAfterTheFields)
{
    const Bytes data = concat({kJpegStart, Bytes(300, 0x5A)});
    const Bytes tag = Id3v2Builder(3)
                          .text("TIT2", 0, u"t")
                          .picture(1, "image/jpeg", 3, u"cover", data)
                          .picture(0, "image/png", 4, u"", bytes({0x89, 'P', 'N', 'G'}))
                          .build();
    // The JPEG comes back from the first picture frame, past a text frame, and the PNG frame after
    // it is ignored. A tag with no picture frame gives nothing.
    EXPECT_EQ(FirstPictureData(tag, 3), data);
    EXPECT_FALSE(FirstPictureData(Id3v2Builder(3).text("TIT2", 0, u"t").build(), 3));
}

TEST(Picture, FrameContentOfEachVersionReadsBack)
{
    const Bytes data = concat({kJpegStart, Bytes(50, 1)});
    // For each version the built content starts with encoding byte 0. It reads back to the same
    // data and description through both readers.
    for (int version : {2, 3, 4}) {
        const std::optional<Bytes> content =
            PictureFrameContent(PictureKind::Jpeg, data, QStringLiteral("表紙"), version);
        ASSERT_TRUE(content);
        EXPECT_EQ((*content)[0], 0);
        const Bytes tag = Id3v2Builder(version).frame(version == 2 ? "PIC" : "APIC", *content).build();
        EXPECT_EQ(FirstPictureData(tag, version), data) << version;
        const LocatedPicture loc = LocatePictureData(frameOf(version == 2 ? "PIC" : "APIC", *content, version), version);
        EXPECT_EQ(loc.description, QStringLiteral("表紙"));
    }
    // Version 3 layout is encoding 0, image/png and its terminator, picture type 0, an empty
    // description terminator, then the data. Version 2 puts PNG in place of the MIME text, and
    // empty data adds nothing.
    EXPECT_EQ(*PictureFrameContent(PictureKind::Png, bytes({0x89, 'P', 'N', 'G'}), QString(), 3),
              bytes({0, 'i', 'm', 'a', 'g', 'e', '/', 'p', 'n', 'g', 0, 0, 0, 0x89, 'P', 'N', 'G'}));
    const Bytes v22 = PictureFrameContent(PictureKind::Png, {}, QString(), 2).value_or(Bytes());
    EXPECT_EQ(v22, bytes({0, 'P', 'N', 'G', 0, 0}));
    // An Unknown kind gives no content at all.
    EXPECT_FALSE(PictureFrameContent(PictureKind::Unknown, data, QString(), 3));
}

class PreparePictureTest : public ::testing::Test {
protected:
    ScratchFolder dir;
};

TEST_F(PreparePictureTest, StatesGiveWhatIsWritten)
{
    // Without picture bytes, 削除 asks for removal, and every other word here, including an empty
    // one, does nothing.
    EXPECT_EQ(PreparePictureData(QStringLiteral("削除"), std::nullopt).action, PreparedPicture::Action::Remove);
    EXPECT_EQ(PreparePictureData(QStringLiteral("有り"), std::nullopt).action, PreparedPicture::Action::Nothing);
    EXPECT_EQ(PreparePictureData(QString(), std::nullopt).action, PreparedPicture::Action::Nothing);
    EXPECT_EQ(PreparePictureData(QStringLiteral("info"), std::nullopt).action, PreparedPicture::Action::Nothing);

    const Bytes png = bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3});
    // With bytes given, a word that names no file still gives a write, with its kind taken from
    // the bytes and the bytes kept as given.
    const PreparedPicture info = PreparePictureData(QStringLiteral("info"), png);
    EXPECT_EQ(info.action, PreparedPicture::Action::Write);
    EXPECT_EQ(info.kind, PictureKind::Png);
    EXPECT_EQ(info.data, png);
}

TEST_F(PreparePictureTest, PictureFilesByExtension)
{
    const Bytes png = bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 9, 9});
    // Files are read by path, and PNG and Flash files are written byte for byte.
    PreparedPicture p = PreparePictureData(dir.write(QStringLiteral("a.png"), png), std::nullopt);
    EXPECT_EQ(p.action, PreparedPicture::Action::Write);
    EXPECT_EQ(p.kind, PictureKind::Png);
    EXPECT_EQ(p.data, png) << "a PNG file is written as it is";

    const Bytes swf = bytes({'F', 'W', 'S', 8, 1, 2});
    p = PreparePictureData(dir.write(QStringLiteral("a.swf"), swf), std::nullopt);
    EXPECT_EQ(p.kind, PictureKind::Flash);
    EXPECT_EQ(p.data, swf);

    const Bytes jpeg = encodedPicture(20, 10, Qt::blue);
    ASSERT_FALSE(jpeg.empty());
    // A JPEG file is written as JPEG; only its decoded size is checked, not its bytes.
    p = PreparePictureData(dir.write(QStringLiteral("cover.jpg"), jpeg), std::nullopt);
    EXPECT_EQ(p.action, PreparedPicture::Action::Write);
    EXPECT_EQ(p.kind, PictureKind::Jpeg);
    EXPECT_EQ(DecodeJpeg(p.data).size(), QSize(20, 10));

    QImage bmp(6, 3, QImage::Format_RGB32);
    bmp.fill(Qt::green);
    // A bitmap file is encoded again as JPEG at the same size.
    ASSERT_TRUE(bmp.save(dir.path(QStringLiteral("b.bmp")), "BMP"));
    p = PreparePictureData(dir.path(QStringLiteral("b.bmp")), std::nullopt);
    EXPECT_EQ(p.kind, PictureKind::Jpeg) << "other pictures are encoded again as JPEG";
    EXPECT_EQ(DecodeJpeg(p.data).size(), QSize(6, 3));

    // A missing file, a .png whose bytes are not PNG, and a .jpg that starts like JPEG but does
    // not decode all give Nothing.
    EXPECT_EQ(PreparePictureData(dir.path(QStringLiteral("gone.jpg")), std::nullopt).action,
              PreparedPicture::Action::Nothing);
    EXPECT_EQ(PreparePictureData(dir.write(QStringLiteral("fake.png"), bytes("not a png")), std::nullopt).action,
              PreparedPicture::Action::Nothing);
    EXPECT_EQ(PreparePictureData(dir.write(QStringLiteral("junk.jpg"), concat({kJpegStart, bytes("junk")})),
                                 std::nullopt)
                  .action,
              PreparedPicture::Action::Nothing);
}

TEST(Picture, JpegRoundTripKeepsSizeAndColour)
{
    const Bytes jpeg = encodedPicture(16, 8, QColor(200, 30, 30));
    ASSERT_EQ(DetectPictureKind(jpeg), PictureKind::Jpeg);
    const QImage back = DecodeJpeg(jpeg);
    ASSERT_EQ(back.size(), QSize(16, 8));
    const QColor c = back.pixelColor(8, 4);
    // JPEG is lossy, so the centre pixel's red and green need only lie within 12 of the source.
    EXPECT_NEAR(c.red(), 200, 12);
    EXPECT_NEAR(c.green(), 30, 12);
}

TEST(Picture, BrokenJpegDecodesToNothing)
{
    const Bytes jpeg = encodedPicture(64, 64, Qt::red);
    // Cuts at 2 bytes, 20 bytes and half the data. Each decode must give either a null image or
    // the full 64 by 64, never another size.
    for (std::size_t cut : {std::size_t(2), std::size_t(20), jpeg.size() / 2}) {
        const Bytes part(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(cut));
        const QImage image = DecodeJpeg(part);
        EXPECT_TRUE(image.isNull() || image.size() == QSize(64, 64)) << cut;
    }
    EXPECT_TRUE(DecodeJpeg(bytes({0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFF, 0xFF, 0xFF, 0xFF, 3})).isNull());
}

TEST(Picture, ListThumbnailIs32By16)
{
    ScratchFolder dir;
    const QString file = dir.write(QStringLiteral("c.jpg"), encodedPicture(100, 100, Qt::yellow));
    // The thumbnail comes back as JPEG bytes in a QByteArray and is decoded to check its size. A
    // 100 by 100 picture gives 32 by 16.
    const QByteArray thumb = MakeListThumbnail(file);
    const QImage image = DecodeJpeg(ByteView(reinterpret_cast<const std::uint8_t*>(thumb.constData()),
                                             std::size_t(thumb.size())));
    EXPECT_EQ(image.size(), QSize(32, 16));
    // A file holding only BM gives an empty thumbnail.
    EXPECT_TRUE(MakeListThumbnail(dir.write(QStringLiteral("c.bmp"), bytes("BM"))).isEmpty());
}

} // namespace
} // namespace quillory

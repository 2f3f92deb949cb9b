// Pictures: the kind by the first bytes, the picture data inside an APIC/PIC frame,
// JPEG decoding through libjpeg, a picture file prepared for writing and the list
// thumbnail made from a JPEG or PNG file.
#include "FuzzSupport.h"

#include "media/Picture.h"
#include "tags/PictureFrame.h"

using namespace quillory;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::InitialiseRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t selector = data[0];
    const ByteView in(data + 1, size - 1);

    // The bytes as an APIC/PIC frame of each version.
    const int version = 2 + selector % 3;
    const LocatedPicture located = LocatePictureData(in, version);
    fuzz::Check(located.offset <= in.size(), "picture data located past the frame");

    const PictureKind kind = DetectPictureKind(in);
    (void)PictureFrameContent(kind, in, QStringLiteral("表紙"), version);
    const QImage decoded = DecodeJpeg(in);
    if (!decoded.isNull())
        (void)EncodeJpeg(decoded.scaled(8, 8), 75);

    // The bytes as a picture file.
    static const char* const kNames[] = {"picture.jpg", "picture.png", "picture.bmp", "picture.jpeg"};
    const QString path = fuzz::WriteScratch(QString::fromLatin1(kNames[(selector >> 2) % 4]), in);
    (void)MakeListThumbnail(path);
    const PreparedPicture prepared = PreparePictureData(path, std::nullopt);
    if (prepared.action == PreparedPicture::Action::Write)
        fuzz::Check(DetectPictureKind(prepared.data) != PictureKind::Unknown, "a prepared picture of unknown kind");
    (void)PreparePictureData(QStringLiteral("info"), Bytes(in.begin(), in.end()));
    return 0;
}

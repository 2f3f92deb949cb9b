/*
 * Recognises picture bytes by their signature, turns a row's picture state into the bytes and kind
 * to write, and encodes and decodes JPEG through libjpeg. Files are read whole only under
 * limits::kMaxPictureFileBytes, and decoded images above limits::kMaxPicturePixels are refused.
 * JPEG input goes through decodeRaw and other formats through QImage. Every re-encoded picture and
 * thumbnail passes through EncodeJpeg and encodeRaw.
 */
#include "media/Picture.h"

#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Limits.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace quillory {

namespace {

constexpr int kThumbWidth = 32;
constexpr int kThumbHeight = 16;

// mgr comes first so libjpeg's err pointer, which points at mgr, can be cast back to the whole
// struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info)
{
    // Jumps back to the setjmp in decodeRaw or encodeRaw instead of letting libjpeg's default
    // handler end the process.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Drops libjpeg's warning and trace messages.
void jpegSilence(j_common_ptr, int) {}

bool readWholeFile(const QString& path, Bytes& out)
{
    FileReader file;
    // Oversized files are refused before any byte is read.
    if (!file.open(path) || file.size() > limits::kMaxPictureFileBytes)
        return false;
    return file.readAt(0, std::size_t(file.size()), out);
}

QImage loadPicture(ByteView bytes)
{
    if (DetectPictureKind(bytes) == PictureKind::Jpeg)
        return DecodeJpeg(bytes);
    QImage image;
    // loadFromData takes an int length, so the size is capped at INT32_MAX.
    image.loadFromData(bytes.data(), int(std::min<std::size_t>(bytes.size(), INT32_MAX)));
    // Qt has already decoded here, so the pixel cap is checked afterwards; for JPEG it is checked
    // in decodeRaw before pixels are allocated.
    if (!image.isNull() && std::uint64_t(image.width()) * std::uint64_t(image.height()) > limits::kMaxPicturePixels)
        return {};
    return image;
}

} // namespace

PictureKind DetectPictureKind(ByteView b)
{
    // Tests run in order and the first match wins; each one checks the length before reading
    // bytes.
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M')
        return PictureKind::Bitmap;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return PictureKind::Jpeg;
    if (b.size() >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
        return PictureKind::Png;
    // The fourth byte is the version and must be nonzero.
    if (b.size() >= 4 && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z') && b[1] == 'W' && b[2] == 'S' && b[3] != 0)
        return PictureKind::Flash;
    return PictureKind::Unknown;
}

PreparedPicture PreparePictureData(const QString& state, const std::optional<Bytes>& existing)
{
    PreparedPicture p;
    if (state == QStringLiteral("削除")) {
        p.action = PreparedPicture::Action::Remove;
        return p;
    }
    // Writes back the picture already in the file only when its bytes are a recognised kind;
    // unknown or empty bytes give Nothing.
    if (state == QLatin1String("info")) {
        if (existing && !existing->empty()) {
            p.data = *existing;
            p.kind = DetectPictureKind(p.data);
            p.action = p.kind == PictureKind::Unknown ? PreparedPicture::Action::Nothing
                                                      : PreparedPicture::Action::Write;
        }
        return p;
    }
    // An empty state or "有り" asks for no change.
    if (state.isEmpty() || state == QStringLiteral("有り"))
        return p;

    Bytes bytes;
    if (!QFileInfo(state).isFile() || !readWholeFile(state, bytes) || bytes.empty())
        return p;
    // The suffix is compared lower-cased, so "Logo.PNG" takes the PNG branch.
    const QString suffix = QFileInfo(state).suffix().toLower();
    if (suffix == QLatin1String("swf")) {
        // SWF and PNG files are kept byte for byte, but only when their signature matches the
        // suffix.
        if (DetectPictureKind(bytes) != PictureKind::Flash)
            return p;
        p.kind = PictureKind::Flash;
        p.data = std::move(bytes);
    } else if (suffix == QLatin1String("png")) {
        if (DetectPictureKind(bytes) != PictureKind::Png)
            return p;
        p.kind = PictureKind::Png;
        p.data = std::move(bytes);
    } else {
        // Everything else, BMP and JPEG files included, is decoded and encoded again as JPEG at
        // quality 90.
        const QImage image = loadPicture(bytes);
        if (image.isNull())
            return p;
        std::optional<Bytes> jpeg = EncodeJpeg(image);
        if (!jpeg)
            return p;
        p.kind = PictureKind::Jpeg;
        p.data = std::move(*jpeg);
    }
    p.action = PreparedPicture::Action::Write;
    return p;
}

namespace {

// libjpeg reports errors by longjmp, so the work with it keeps no C++ object alive
// across the jump: pixels and output live in malloc'd memory reached through a struct.
struct RawPixels {
    unsigned char* data = nullptr;
    unsigned width = 0, height = 0;
};

bool decodeRaw(const std::uint8_t* bytes, std::size_t length, RawPixels* out)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegErrorExit;
    error.mgr.emit_message = jpegSilence;
    // Reached again through longjmp on a libjpeg error; frees any pixel buffer (still null before
    // allocation) and reports failure.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(out->data);
        out->data = nullptr;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(length));
    // Zero sizes and images over the pixel cap are refused after the header and before anything is
    // allocated.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        std::uint64_t(info.image_width) * info.image_height > limits::kMaxPicturePixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Asks for RGB output; the buffer below assumes 3 components, so any other count is refused.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out->width = info.output_width;
    out->height = info.output_height;
    out->data = static_cast<unsigned char*>(std::malloc(std::size_t(out->width) * out->height * 3));
    if (!out->data) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        // Rows are packed without padding: with width 100, scanline 2 starts at byte 600.
        JSAMPROW row = out->data + std::size_t(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

struct RawJpeg {
    unsigned char* data = nullptr;
    unsigned long size = 0;
};

bool encodeRaw(const unsigned char* rgb, unsigned width, unsigned height, std::size_t stride, int quality,
               RawJpeg* out)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegErrorExit;
    error.mgr.emit_message = jpegSilence;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out->data);
        out->data = nullptr;
        return false;
    }
    jpeg_create_compress(&info);
    // libjpeg allocates out->data and grows it as output arrives; the caller frees it.
    jpeg_mem_dest(&info, &out->data, &out->size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // stride is used because QImage lines are padded to 4 bytes: a 10-pixel row holds 30 bytes
        // of pixels in a bytesPerLine of 32.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

QImage DecodeJpeg(ByteView data)
{
    if (data.empty() || data.size() > limits::kMaxPictureFileBytes)
        return {};
    RawPixels raw;
    if (!decodeRaw(data.data(), data.size(), &raw))
        return {};
    QImage image(int(raw.width), int(raw.height), QImage::Format_RGB888);
    // Copies row by row because QImage lines can be padded while raw rows are packed; a null image
    // is still returned with the buffer freed.
    if (!image.isNull())
        for (unsigned y = 0; y < raw.height; ++y)
            std::memcpy(image.scanLine(int(y)), raw.data + std::size_t(y) * raw.width * 3, std::size_t(raw.width) * 3);
    std::free(raw.data);
    return image;
}

std::optional<Bytes> EncodeJpeg(const QImage& source, int quality)
{
    if (source.isNull())
        return std::nullopt;
    // RGB888 gives the 3 bytes per pixel that encodeRaw declares.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    RawJpeg raw;
    if (!encodeRaw(image.constBits(), unsigned(image.width()), unsigned(image.height()),
                   std::size_t(image.bytesPerLine()), quality, &raw))
        return std::nullopt;
    Bytes result(raw.data, raw.data + raw.size);
    std::free(raw.data);
    return result;
}

QByteArray MakeListThumbnail(const QString& pictureFile)
{
    const QString suffix = QFileInfo(pictureFile).suffix().toLower();
    if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") && suffix != QLatin1String("png"))
        return {};
    Bytes bytes;
    if (!readWholeFile(pictureFile, bytes))
        return {};
    const QImage image = loadPicture(bytes);
    if (image.isNull())
        return {};
    std::optional<Bytes> jpeg =
        EncodeJpeg(image.scaled(kThumbWidth, kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (!jpeg)
        return {};
    return QByteArray(reinterpret_cast<const char*>(jpeg->data()), qsizetype(jpeg->size()));
}

} // namespace quillory

#pragma once
// Picture bytes: recognising picture data, preparing what is to be written for the
// row's picture state ("削除", "info" or a picture file), JPEG and list thumbnails.
#include "platform/Bytes.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace quillory {

enum class PictureKind : int { Unknown = -1, Jpeg = 0, Flash = 1, Png = 2, Bitmap = 4 };

// By the first bytes, tested in this order: "BM", FF D8 FF, 89 "PNG", a Flash movie
// ("FWS", "CWS" or "ZWS" and a version byte).
PictureKind DetectPictureKind(ByteView bytes);

struct PreparedPicture {
    enum class Action { Nothing, Remove, Write };
    Action action = Action::Nothing;
    Bytes data;
    PictureKind kind = PictureKind::Unknown;
};
// What the picture state asks to write: "削除" removes; "info" writes the file's
// present picture again (existing) with the new description; a path writes the file:
// ".swf" and ".png" as they are, other pictures decoded and encoded again as JPEG.
// A file that no longer exists or does not load gives Nothing.
PreparedPicture PreparePictureData(const QString& state, const std::optional<Bytes>& existing);

// JPEG through libjpeg. DecodeJpeg gives a null image for data that does not decode.
QImage DecodeJpeg(ByteView data);
[[nodiscard]] std::optional<Bytes> EncodeJpeg(const QImage& image, int quality = 90);

// The list thumbnail of a picture file (".jpg", ".jpeg", ".png"): 32 x 16 pixels,
// JPEG-encoded; empty when the file does not load.
QByteArray MakeListThumbnail(const QString& pictureFile);

} // namespace quillory

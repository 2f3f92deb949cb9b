#pragma once
// Attached pictures inside ID3v2: finding the picture data in an APIC/PIC frame and
// building the frame's content.
#include "media/Picture.h"
#include "platform/Bytes.h"

#include <QString>
#include <optional>

namespace quillory {

struct LocatedPicture {
    std::size_t offset = 0; // of the picture data inside the frame; 0: not found
    PictureKind kind = PictureKind::Unknown;
    QString description;
};
// frame: the frame's bytes from its id to its end; version: the tag's major version.
LocatedPicture LocatePictureData(ByteView frame, int version);

// The data of the first picture frame of a tag buffer that begins with the header
// (unsynchronisation undone); nullopt when there is none or it cannot be read.
[[nodiscard]] std::optional<Bytes> FirstPictureData(ByteView tag, int version);

// Content of an APIC frame (PIC in 2.2), encoding byte first: encoding 0, the MIME
// type ("image/jpeg", "image/png", "image/bmp", "image/swf"; 2.2: "JPG", "PNG", "BMP",
// "SWF"), picture type 0, the description in Shift-JIS, the data. nullopt for data
// of unknown kind.
[[nodiscard]] std::optional<Bytes> PictureFrameContent(PictureKind kind, ByteView data, const QString& description, int version);

} // namespace quillory

#pragma once
// Reading ID3v2.2/2.3/2.4 tags: the look-up of one field's text by its ID3v2.3
// frame id, over the frame layer of Id3v2Frames.h.
#include "platform/Bytes.h"
#include "tags/Id3v2Frames.h"
#include "tags/TextEncoding.h"

#include <QString>
#include <cstdint>
#include <string_view>

namespace quillory {
class GenreTable;
}

namespace quillory::id3v2 {

struct FrameText {
    QString text;                 // decoded text ("" when absent, empty or damaged)
    long position = -1;           // frame position in the buffer, -1 when not found
    int textCode = kCodeUnknown;  // TextCode of the frame found
    QString pictureDescription;   // APIC only
};

// Looks up one field by its ID3v2.3 id in a tag buffer (the body after header and
// extended header, or a buffer that begins with "ID3"). For APIC the text is the
// picture's data size as decimal text. 2.4 per-frame unsynchronisation, data length
// indicators and zlib-compressed frames (2.3 and 2.4) are undone before decoding.
// tagUnsync: the 2.4 header's unsynchronisation flag, which covers every frame (read
// from the header when the buffer begins with "ID3").
FrameText GetFrameText(ByteView buffer, int version, std::string_view id23, bool tagUnsync = false);

// "(17)" -> genre name of 17, "(17)(24)" -> both names, "(17)Rock" -> name + " Rock".
QString ExpandGenreReferences(const QString& text, const GenreTable* genres);

} // namespace quillory::id3v2

/*
 * Finds and builds the picture payload of ID3v2 APIC/PIC frames. LocatePictureData first parses
 * the frame's fields, and falls back to a byte scan capped at 128 bytes only when those fields do
 * not lead to recognizable image data. FirstPictureData applies it to the first picture frame of a
 * tag. PictureFrameContent goes the other way, assembling a frame's content from image data of a
 * known kind. An offset of 0 means "not found"; it can never be a real data position, since the
 * frame header comes before the data.
 */
#include "tags/PictureFrame.h"

#include "platform/CodePage.h"
#include "tags/Id3v2Frames.h"
#include "tags/TextEncoding.h"

#include <algorithm>
#include <string_view>

namespace quillory {

namespace {

// The byte scan for picture data looks no further than this into a frame.
constexpr std::size_t kScanBound = 128;
// The MIME-guided scan tries this many positions from the picture type byte on.
constexpr std::size_t kScanPositions = 30;

// Only the file bytes are lower-cased, so text must already be lower case; a text that would run
// past the end never matches.
bool equalsNoCase(ByteView bytes, std::size_t at, std::string_view text)
{
    if (at + text.size() > bytes.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t c = bytes[at + i];
        if (c >= 'A' && c <= 'Z')
            c = std::uint8_t(c - 'A' + 'a');
        if (c != std::uint8_t(text[i]))
            return false;
    }
    return true;
}

// ID3v2.2 frame headers take 6 bytes; 2.3 and 2.4 headers take 10.
std::size_t frameHeaderLength(int version) { return version == 2 ? 6 : 10; }

// Index after the terminator of a text in the encoding, from `from` on.
std::optional<std::size_t> afterTerminator(ByteView b, std::size_t from, int encoding)
{
    // Encodings 1 and 2 end with a double zero, checked in steps of two from `from`; the others
    // end with a single zero. Example: from 11 with zeros at 13 and 14, the pair check at 13
    // matches and 15 is returned.
    if (encoding == 1 || encoding == 2) {
        for (std::size_t i = from; i + 1 < b.size(); i += 2)
            if (b[i] == 0 && b[i + 1] == 0)
                return i + 2;
        return std::nullopt;
    }
    for (std::size_t i = from; i < b.size(); ++i)
        if (b[i] == 0)
            return i + 1;
    return std::nullopt;
}

// The frame read by its fields: encoding, MIME type (2.2: three-letter format),
// picture type, description in the frame's encoding, then the data.
std::optional<LocatedPicture> locateByFields(ByteView frame, int version)
{
    const std::size_t hl = frameHeaderLength(version);
    // At least the encoding byte and one byte after it must follow the header.
    if (frame.size() <= hl + 1)
        return std::nullopt;
    const int encoding = frame[hl];
    std::size_t typeAt;
    if (version == 2) {
        // Version 2.2 has a fixed three-byte format here instead of a terminated MIME type.
        typeAt = hl + 1 + 3;
    } else {
        // The MIME type is terminated by a single zero whatever the frame's encoding.
        std::optional<std::size_t> afterMime = afterTerminator(frame, hl + 1, 0);
        if (!afterMime)
            return std::nullopt;
        typeAt = *afterMime;
    }
    // The single picture type byte sits between the MIME type and the description.
    const std::size_t descriptionAt = typeAt + 1;
    if (descriptionAt > frame.size())
        return std::nullopt;
    std::optional<std::size_t> dataAt = afterTerminator(frame, descriptionAt, encoding);
    // The data must start inside the frame; a description that runs to the end leaves no picture.
    if (!dataAt || *dataAt >= frame.size())
        return std::nullopt;
    const PictureKind kind = DetectPictureKind(frame.subspan(*dataAt));
    // Data of an unrecognized kind sends LocatePictureData on to the byte scan.
    if (kind == PictureKind::Unknown)
        return std::nullopt;
    LocatedPicture found;
    found.offset = *dataAt;
    found.kind = kind;
    found.description = DecodeFrameText(frame.subspan(descriptionAt, *dataAt - descriptionAt), encoding);
    return found;
}

// The scan of the original program, for frames whose fields do not lead to a picture.
LocatedPicture locateByScan(ByteView frame, int version)
{
    LocatedPicture none;
    const std::size_t hl = frameHeaderLength(version);
    const std::size_t mimeAt = hl + 1;
    // The whole scan stays within the first 128 bytes of the frame, or within the frame if it is
    // shorter.
    const std::size_t bound = std::min(frame.size(), kScanBound);
    std::size_t typeAt = 0;
    // Each match includes the terminating zero, so typeAt lands on the picture type byte. For
    // example, in a 2.3 frame mimeAt is 11, and "image/jpeg" gives typeAt 22.
    if (equalsNoCase(frame, mimeAt, std::string_view("image/jpeg\0", 11)))
        typeAt = mimeAt + 11;
    else if (equalsNoCase(frame, mimeAt, std::string_view("image/png\0", 10)) ||
             equalsNoCase(frame, mimeAt, std::string_view("image/bmp\0", 10)) ||
             equalsNoCase(frame, mimeAt, std::string_view("image/swf\0", 10)))
        typeAt = mimeAt + 10;

    if (typeAt != 0) {
        for (std::size_t i = typeAt; i < typeAt + kScanPositions && i < bound; ++i) {
            const PictureKind kind = DetectPictureKind(frame.subspan(i));
            if (kind == PictureKind::Unknown)
                continue;
            LocatedPicture found;
            found.offset = i;
            found.kind = kind;
            // A description is read only when at least two bytes lie between the type byte and the
            // data. Leading zeros are skipped, the text runs up to the next zero, and it is
            // decoded by the code page whatever the encoding byte says.
            if (i > typeAt + 2) {
                std::size_t d = typeAt + 1;
                while (d < i && frame[d] == 0)
                    ++d;
                std::size_t e = d;
                while (e < i && frame[e] != 0)
                    ++e;
                found.description = CodePage::toUnicode(frame.subspan(d, e - d));
            }
            return found;
        }
        return none;
    }
    // With no recognized MIME type, every position from the byte after the encoding byte is tried.
    // The scan gives up at the first MPEG sync pattern that is not already image data.
    for (std::size_t i = mimeAt; i < bound; ++i) {
        const PictureKind kind = DetectPictureKind(frame.subspan(i));
        if (kind != PictureKind::Unknown) {
            LocatedPicture found;
            found.offset = i;
            found.kind = kind;
            return found;
        }
        if (frame[i] == 0xFF && i + 1 < frame.size() && frame[i + 1] >= 0xF0)
            return none; // MPEG audio: the frame holds no picture
    }
    return none;
}

} // namespace

LocatedPicture LocatePictureData(ByteView frame, int version)
{
    if (std::optional<LocatedPicture> found = locateByFields(frame, version))
        return *found;
    return locateByScan(frame, version);
}

std::optional<Bytes> FirstPictureData(ByteView tag, int version)
{
    // MapFrameId gives the picture frame id used by this tag version.
    const std::optional<id3v2::Frame> found = id3v2::FindFrame(tag, version, id3v2::MapFrameId("APIC", version));
    // A compressed, encrypted or grouped frame has no plain picture bytes.
    if (!found || found->hasFormatFlags(version))
        return std::nullopt;
    // The frame is sliced from its id to its end, so the offset found is relative to the frame id.
    const ByteView frame = tag.subspan(found->pos, std::size_t(found->end()) - found->pos);
    const LocatedPicture loc = LocatePictureData(frame, version);
    if (loc.offset == 0)
        return std::nullopt;
    // Everything from the start of the picture to the end of the frame is taken as picture data.
    return Bytes(frame.begin() + std::ptrdiff_t(loc.offset), frame.end());
}

std::optional<Bytes> PictureFrameContent(PictureKind kind, ByteView data, const QString& description, int version)
{
    std::string_view mime;
    std::string_view format;
    switch (kind) {
    case PictureKind::Jpeg: mime = "image/jpeg"; format = "JPG"; break;
    case PictureKind::Png: mime = "image/png"; format = "PNG"; break;
    case PictureKind::Bitmap: mime = "image/bmp"; format = "BMP"; break;
    case PictureKind::Flash: mime = "image/swf"; format = "SWF"; break;
    default: return std::nullopt;
    }
    // Encoding byte 0 means the description below is written as single-byte code page text with
    // one zero terminator.
    Bytes out{0};
    if (version == 2) {
        // Version 2.2 takes the three-letter format without a terminator; later versions take the
        // MIME type followed by a zero.
        out.insert(out.end(), format.begin(), format.end());
    } else {
        out.insert(out.end(), mime.begin(), mime.end());
        out.push_back(0);
    }
    out.push_back(0); // picture type
    // Characters that the code page cannot represent become '?'.
    const std::string text = CodePage::fromUnicode(description, '?');
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    // The data follows the description's terminator unchanged.
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace quillory

#include "tags/Id3v2Writer.h"

#include "model/Genres.h"
#include "platform/CodePage.h"
#include "platform/Limits.h"
#include "tags/Id3v2Reader.h"
#include "tags/TextEncoding.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace quillory::id3v2 {

namespace {

// Inserted frames look for their neighbours this far into the tag.
constexpr std::size_t kNeighbourSearch = 512;

using Kind = FrameKind;


bool fitsFrameSize(std::uint64_t n, int version)
{
    if (version == 2)
        return n <= 0xFFFFFFu;
    if (version >= 4)
        return n <= kMaxTagSize;
    return n <= 0xFFFFFFFFu;
}

// Every size this program writes follows the standard: 2.4 sizes are syncsafe.
void writeFrameSize(std::uint8_t* p, std::uint64_t n, int version)
{
    if (version == 2) {
        p[0] = std::uint8_t(n >> 16);
        p[1] = std::uint8_t(n >> 8);
        p[2] = std::uint8_t(n);
    } else if (version >= 4) {
        writeSynchsafe32(p, std::uint32_t(n));
    } else {
        writeU32BE(p, std::uint32_t(n));
    }
}

// End of the bytes that must be kept: the frames and any non-zero bytes after them.
std::size_t keptEnd(ByteView tag, int version)
{
    const std::size_t fe = WalkEnd(tag, version);
    std::size_t end = tag.size();
    while (end > fe && tag[end - 1] == 0)
        --end;
    return end;
}

void setTagSize(Bytes& tag)
{
    writeSynchsafe32(tag.data() + 6, std::uint32_t(std::min<std::uint64_t>(tag.size() - kHeaderBytes, kMaxTagSize)));
}

// Replaces bytes [from, to) of the tag and keeps the size field right.
void splice(Bytes& tag, std::size_t from, std::size_t to, ByteView with)
{
    const std::size_t old = to - from;
    if (with.size() == old) {
        std::copy(with.begin(), with.end(), tag.begin() + std::ptrdiff_t(from));
    } else {
        tag.erase(tag.begin() + std::ptrdiff_t(from), tag.begin() + std::ptrdiff_t(to));
        tag.insert(tag.begin() + std::ptrdiff_t(from), with.begin(), with.end());
    }
    setTagSize(tag);
}

Utf16Mark markAt(ByteView content, std::size_t at)
{
    if (content.size() >= at + 2) {
        if (content[at] == 0xFF && content[at + 1] == 0xFE)
            return Utf16Mark::LittleEndian;
        if (content[at] == 0xFE && content[at + 1] == 0xFF)
            return Utf16Mark::BigEndian;
    }
    return Utf16Mark::Default;
}

std::string sjisOf(const QString& text)
{
    // '?' for what Shift-JIS lacks, as the system's code-page conversion gives.
    return CodePage::fromUnicode(text, '?');
}

void append(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
void append(Bytes& out, ByteView b) { out.insert(out.end(), b.begin(), b.end()); }

// The encoded text with its terminator.
Bytes encodeText(const QString& text, int encoding, Utf16Mark mark, bool littleEndian)
{
    Bytes out;
    switch (encoding) {
    case 1:
        return WideToUtf16(text, mark, littleEndian);
    case 2:
        return WideToUtf16(text, Utf16Mark::None, littleEndian);
    case 3:
        return WideToUtf8(text);
    default:
        append(out, sjisOf(text));
        out.push_back(0);
        return out;
    }
}

Bytes textContent(const QString& text, int encoding, Utf16Mark mark, bool littleEndian)
{
    Bytes out{std::uint8_t(encoding)};
    append(out, encodeText(text, encoding, mark, littleEndian));
    return out;
}

// COMM/USLT: language "jpn", an empty description, the text.
Bytes commentContent(const QString& text, int encoding, Utf16Mark mark, bool littleEndian)
{
    Bytes out{std::uint8_t(encoding)};
    append(out, "jpn");
    if (encoding == 1) {
        if (mark == Utf16Mark::Default)
            mark = littleEndian ? Utf16Mark::LittleEndian : Utf16Mark::BigEndian;
        append(out, WideToUtf16(QString(), mark, littleEndian)); // mark and 00 00
    } else if (encoding == 2) {
        // An empty big-endian description is just its terminator.
        out.push_back(0);
        out.push_back(0);
    } else {
        out.push_back(0);
    }
    append(out, encodeText(text, encoding, mark, littleEndian));
    return out;
}

// WXXX: an empty description (terminated for the encoding) and the URL.
Bytes urlContent(const QString& url, int encoding)
{
    Bytes out{std::uint8_t(encoding)};
    out.push_back(0);
    if (encoding == 1 || encoding == 2)
        out.push_back(0);
    append(out, sjisOf(url));
    out.push_back(0);
    return out;
}

bool needsWide(const QString& text) { return !CodePage::canEncode(text); }

// Encoding of a new frame: the row's code, else the combo; a text that Shift-JIS
// cannot hold is never written as Shift-JIS (it would lose characters): it goes
// into UTF-16 (or stays UTF-8); UTF-8 only in 2.4 tags.
int newFrameEncoding(const QString& text, int version, const EncodingChoice& choice)
{
    int encoding = choice.rowTextCode >= 0 ? choice.rowTextCode : choice.comboEncoding;
    if (encoding != 0 && encoding != 1 && encoding != 3)
        encoding = 0;
    if (needsWide(text) && (choice.comboEncoding == 1 || encoding == 0))
        encoding = 1;
    if (encoding == 3 && version < 4)
        encoding = 1;
    return encoding;
}

Bytes frameBytes(std::string_view id, ByteView content, int version, std::uint8_t formatFlag)
{
    Bytes out;
    append(out, id);
    const std::size_t sizeAt = out.size();
    out.resize(out.size() + (version == 2 ? 3 : 4));
    writeFrameSize(out.data() + sizeAt, content.size(), version);
    if (version != 2) {
        out.push_back(0);
        out.push_back(formatFlag);
    }
    append(out, content);
    return out;
}

// A frame's size field, by the frame's own header form.
void writeSizeOf(Bytes& tag, const Frame& f, std::uint64_t n, int version)
{
    writeFrameSize(tag.data() + f.pos + (f.headerLength == 6 ? 3 : 4), n, f.headerLength == 6 ? 2 : version);
}

// Whether the reader shows this COMM/USLT frame's text: an empty description, or for
// UTF-16 one that begins with a mark.
bool isReadableComment(ByteView content)
{
    if (content.size() <= 4)
        return true; // a damaged frame reads as empty and may be replaced
    const int encoding = content[0];
    if (encoding == 1)
        return content.size() >= 6 && (content[4] == 0xFE || content[4] == 0xFF) &&
               (content[5] == 0xFE || content[5] == 0xFF);
    if (encoding == 2)
        return content.size() >= 6 && content[4] == 0 && content[5] == 0;
    return content[4] == 0;
}

long autoPosition(ByteView tag, int version, Kind kind)
{
    if (tag.size() < kHeaderBytes || !startsWith(tag, "ID3"))
        return -1;
    std::vector<Frame> frames = WalkFrames(tag, version);
    if (kind == Kind::Picture)
        return long(frames.empty() ? FramesStart(tag) : std::size_t(frames.back().end()));
    static constexpr std::string_view kNeighbours[] = {"TIT2", "TPE1", "TALB", "TCON", "TRCK", "TYER"};
    std::size_t limit = kNeighbourSearch;
    std::size_t after = FramesStart(tag);
    for (const Frame& f : frames) {
        if (f.pos >= limit)
            break;
        if (f.id(tag) == MapFrameId("APIC", version)) {
            limit = std::max(limit, std::size_t(f.end()) + kNeighbourSearch);
            continue;
        }
        for (std::string_view n : kNeighbours)
            if (f.id(tag) == MapFrameId(n, version))
                after = std::max(after, std::size_t(f.end()));
    }
    return long(after);
}

Bytes newContent(Kind kind, const QString& text, int version, const EncodingChoice& choice)
{
    switch (kind) {
    case Kind::Comment:
        return commentContent(text, newFrameEncoding(text, version, choice), Utf16Mark::Default, choice.littleEndian);
    case Kind::Url:
        return urlContent(text, 0);
    default:
        return textContent(text, newFrameEncoding(text, version, choice), Utf16Mark::Default, choice.littleEndian);
    }
}

FrameChange insertBytes(EditableTag& tag, std::string_view id, ByteView content, long position)
{
    if (position < long(FramesStart(tag.tag)) || std::size_t(position) > tag.tag.size())
        return FrameChange::NoPosition;
    // 2.4 unsynchronisation is applied to every plain frame when the tag is rendered.
    const Bytes frame = frameBytes(id, content, tag.version, 0);
    tag.tag.insert(tag.tag.begin() + position, frame.begin(), frame.end());
    setTagSize(tag.tag);
    return FrameChange::Inserted;
}

void replaceContent(EditableTag& tag, const Frame& f, ByteView content)
{
    writeSizeOf(tag.tag, f, content.size(), tag.version);
    if (f.headerLength == 10 && tag.tag[f.pos + 8] > 15)
        tag.tag[f.pos + 8] = 0;
    splice(tag.tag, f.contentAt(), f.end(), content);
}

// A 2.4 tag with every 10-byte frame rebuilt: its content and format flags as
// `change` gives them, its size written syncsafe (a tag read with plain 32-bit sizes
// is mended on the way). Header, 3-character frames and what follows the frames stay.
template <typename Change>
Bytes rebuildV24Frames(ByteView tag, Change change)
{
    const std::vector<Frame> frames = WalkFrames(tag, 4);
    const std::size_t start = FramesStart(tag);
    Bytes out(tag.begin(), tag.begin() + std::ptrdiff_t(start));
    for (const Frame& f : frames) {
        if (f.headerLength != 10) {
            append(out, tag.subspan(f.pos, std::size_t(f.end()) - f.pos));
            continue;
        }
        std::uint8_t format = f.formatFlags;
        const Bytes content = change(f, tag.subspan(f.contentAt(), f.size), format);
        append(out, tag.subspan(f.pos, 4));
        out.resize(out.size() + 4);
        writeSynchsafe32(out.data() + out.size() - 4, std::uint32_t(std::min<std::uint64_t>(content.size(), kMaxTagSize)));
        out.push_back(f.statusFlags);
        out.push_back(format);
        append(out, content);
    }
    // Bytes after the last frame that are not padding are kept, behind ten zero bytes:
    // every reader's walk then stops before them, so they cannot tip how the sizes of
    // the frames written here are read (syncsafe or plain) nor pass for frames.
    const ByteView rest = tag.subspan(frames.empty() ? start : std::size_t(frames.back().end()));
    const bool allZero = std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; });
    const bool paddingFirst = rest.size() >= kFrameHeaderBytes &&
                              std::all_of(rest.begin(), rest.begin() + kFrameHeaderBytes,
                                          [](std::uint8_t b) { return b == 0; });
    if (!allZero && !paddingFirst)
        out.resize(out.size() + kFrameHeaderBytes, 0);
    append(out, rest);
    return out;
}

// A 2.4 tag's frames as written: every plain frame unsynchronised with its own flag
// when the tag is. Frames with other format flags keep their bytes.
Bytes renderV24Frames(ByteView tag, bool unsynchronise)
{
    return rebuildV24Frames(tag, [unsynchronise](const Frame& f, ByteView content, std::uint8_t& format) {
        if (f.hasFormatFlags(4))
            return Bytes(content.begin(), content.end());
        format = std::uint8_t(format & ~kV24Unsynchronised);
        if (!unsynchronise)
            return Bytes(content.begin(), content.end());
        format |= kV24Unsynchronised;
        return Unsynchronised(content);
    });
}

// The 2.3 extended header: size, flags (CRC when 0x8000), padding size, CRC.
void fixV23ExtendedHeader(Bytes& out, std::size_t extLength, std::uint32_t padding, std::uint32_t crc)
{
    if (extLength < 10)
        return;
    if (readU32BE(out.data() + 16) != 0)
        writeU32BE(out.data() + 16, padding);
    if ((out[14] & 0x80) && extLength >= 14)
        writeU32BE(out.data() + 20, crc);
}

// The 2.4 extended header's CRC (over everything after it up to the end of the tag).
void fixV24ExtendedHeader(Bytes& out, std::size_t extLength)
{
    if (extLength < 6 || out[14] != 1)
        return;
    const std::uint8_t flags = out[15];
    std::size_t p = 16;
    if (flags & 0x40)
        p += 1;
    if (!(flags & 0x20) || p + 6 > kHeaderBytes + extLength || out[p] != 5)
        return;
    const std::size_t from = kHeaderBytes + extLength;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + from, uInt(out.size() - from));
    out[p + 1] = std::uint8_t((crc >> 28) & 0x0F);
    out[p + 2] = std::uint8_t((crc >> 21) & 0x7F);
    out[p + 3] = std::uint8_t((crc >> 14) & 0x7F);
    out[p + 4] = std::uint8_t((crc >> 7) & 0x7F);
    out[p + 5] = std::uint8_t(crc & 0x7F);
}

} // namespace

std::optional<EditableTag> OpenTag(ByteView fileTag)
{
    Header h;
    if (!ParseHeader(fileTag, h) || h.version < 2 || h.version > 4)
        return std::nullopt;
    EditableTag t;
    t.version = h.version;
    t.originalLength = fileTag.size();
    // A 2.4 footer repeats the header after the frames; it is dropped on writing (its
    // bytes become padding) and its flag cleared, so header and footer never disagree.
    std::size_t stored = std::min<std::size_t>(kHeaderBytes + std::size_t(h.size), fileTag.size());
    t.tag.assign(fileTag.begin(), fileTag.begin() + std::ptrdiff_t(stored));
    if (h.version >= 4)
        t.tag[5] &= std::uint8_t(~kFlagFooter);
    // A flag without an extended header that holds together is dropped, so that every
    // reader starts the frames where this one does.
    if ((h.flags & kFlagExtended) && ExtendedHeaderLength(t.tag) == 0)
        t.tag[5] &= std::uint8_t(~kFlagExtended);
    else if (h.version >= 4 && (h.flags & kFlagExtended))
        writeSynchsafe32(t.tag.data() + kHeaderBytes, ExtendedHeaderLength(t.tag)); // a size that was no syncsafe number
    setTagSize(t.tag);
    if (h.version < 4) {
        if (h.flags & kFlagUnsync) {
            const std::size_t from = FramesStart(t.tag);
            const Bytes plain = Deunsynchronised(ByteView(t.tag).subspan(from));
            t.tag.resize(from);
            append(t.tag, plain);
            setTagSize(t.tag);
            t.unsynchronise = true;
        }
    } else {
        // Frames are held without their unsynchronisation and with syncsafe sizes.
        // A 2.4 header flag means every frame is unsynchronised, flagged or not.
        const bool headerUnsync = (h.flags & kFlagUnsync) != 0;
        t.headerUnsync = headerUnsync;
        bool anyFrame = false;
        Bytes out = rebuildV24Frames(t.tag, [&](const Frame& f, ByteView content, std::uint8_t& format) {
            if (f.hasFormatFlags(4)) {
                // Kept as stored; the header's unsynchronisation is written into its own flag.
                if (headerUnsync)
                    format |= kV24Unsynchronised;
                return Bytes(content.begin(), content.end());
            }
            if (!(format & kV24Unsynchronised) && !headerUnsync)
                return Bytes(content.begin(), content.end());
            format = std::uint8_t(format & ~kV24Unsynchronised);
            anyFrame = true;
            return Deunsynchronised(content);
        });
        t.tag = std::move(out);
        t.tag[5] &= std::uint8_t(~kFlagUnsync);
        setTagSize(t.tag);
        t.unsynchronise = headerUnsync || anyFrame;
    }
    t.originalPadding = std::uint32_t(t.tag.size() - keptEnd(t.tag, t.version));
    t.hasTail = keptEnd(t.tag, t.version) > WalkEnd(t.tag, t.version);
    return t;
}

EditableTag NewTag(int version, bool unsynchronise)
{
    EditableTag t;
    t.version = version;
    t.isNew = true;
    t.unsynchronise = unsynchronise;
    t.headerUnsync = version >= 4 && unsynchronise;
    const bool flagInBuffer = version < 4 && unsynchronise;
    t.tag = {'I', 'D', '3', std::uint8_t(version), 0, std::uint8_t(flagInBuffer ? kFlagUnsync : 0), 0, 0, 0, 0};
    return t;
}

FrameChange InsertFrame(EditableTag& tag, std::string_view id23, const QString& text, const EncodingChoice& choice,
                        long position)
{
    if (text.isEmpty())
        return FrameChange::Absent;
    const Kind kind = KindOfFrame(id23);
    if (position < 0)
        position = autoPosition(tag.tag, tag.version, kind);
    if (position < 0)
        return FrameChange::NoPosition;
    return insertBytes(tag, MapFrameId(id23, tag.version), newContent(kind, text, tag.version, choice), position);
}

namespace {

// The frame of the id the reader shows: the first one; for COMM/USLT the first whose
// text the reader shows.
std::optional<Frame> shownFrame(const EditableTag& tag, std::string_view id, Kind kind)
{
    for (const Frame& f : WalkFrames(tag.tag, tag.version)) {
        if (f.id(tag.tag) != id)
            continue;
        if (kind != Kind::Comment || f.hasFormatFlags(tag.version) ||
            isReadableComment(ByteView(tag.tag.data() + f.contentAt(), f.size)))
            return f;
    }
    return std::nullopt;
}

} // namespace

Bytes FrameBytes(std::string_view id, ByteView content, int version, std::uint8_t statusFlags)
{
    Bytes out = frameBytes(id, content, version, 0);
    if (version != 2)
        out[8] = statusFlags;
    return out;
}

bool FrameInEncoding(const EditableTag& tag, std::string_view id23, int encoding, bool littleEndian)
{
    const Kind kind = KindOfFrame(id23);
    const std::optional<Frame> f = shownFrame(tag, MapFrameId(id23, tag.version), kind);
    if (!f || f->hasFormatFlags(tag.version) || f->size == 0)
        return false;
    const ByteView content(tag.tag.data() + f->contentAt(), f->size);
    if (kind == Kind::Url)
        return true; // the URL itself is never re-encoded
    if (content[0] != encoding)
        return false;
    if (encoding != 1)
        return true;
    // UTF-16 with the mark of the chosen order; without one the frame is made anew.
    const Utf16Mark mark = markAt(content, kind == Kind::Comment ? 4 : 1);
    return mark == (littleEndian ? Utf16Mark::LittleEndian : Utf16Mark::BigEndian);
}

FrameChange RecreateFrame(EditableTag& tag, std::string_view id23, const QString& text, const EncodingChoice& choice)
{
    const Kind kind = KindOfFrame(id23);
    const std::string_view id = MapFrameId(id23, tag.version);
    const std::optional<Frame> f = shownFrame(tag, id, kind);
    if (!f)
        return text.isEmpty() ? FrameChange::Absent : InsertFrame(tag, id23, text, choice);
    const Bytes fresh = newContent(kind, text, tag.version, choice);
    if (text.isEmpty()) {
        splice(tag.tag, f->pos, std::size_t(f->end()), {});
        return FrameChange::Removed;
    }
    if (!fitsFrameSize(fresh.size(), tag.version))
        return FrameChange::Unchanged;
    splice(tag.tag, f->pos, std::size_t(f->end()), frameBytes(id, fresh, tag.version, 0));
    return FrameChange::Replaced;
}

FrameChange SetFrameText(EditableTag& tag, std::string_view id23, const QString& text, const EncodingChoice& choice)
{
    const Kind kind = KindOfFrame(id23);
    const std::string_view id = MapFrameId(id23, tag.version);
    std::optional<Frame> found = FindFrame(tag.tag, tag.version, id);
    if (!found)
        return text.isEmpty() ? FrameChange::Absent : InsertFrame(tag, id23, text, choice);
    const Frame f = *found;
    if (f.hasFormatFlags(tag.version)) {
        // Compressed, encrypted or grouped: the user asked for the new text, so the
        // frame gives way to a plain one at the same place.
        if (text.isEmpty()) {
            splice(tag.tag, f.pos, std::size_t(f.end()), {});
            return FrameChange::Removed;
        }
        const Bytes fresh = newContent(kind, text, tag.version, choice);
        if (!fitsFrameSize(fresh.size(), tag.version))
            return FrameChange::Unchanged;
        splice(tag.tag, f.pos, std::size_t(f.end()), frameBytes(id, fresh, tag.version, 0));
        return FrameChange::Replaced;
    }
    const ByteView content(tag.tag.data() + f.contentAt(), f.size);

    if (kind == Kind::Comment && !isReadableComment(content)) {
        // The first frame of the id is the one read, and this one (another program's
        // described comment) shows nothing: the new frame goes in front of it, so that
        // it is the one read, and the other stays.
        if (text.isEmpty())
            return FrameChange::Absent;
        const long at = std::min(autoPosition(tag.tag, tag.version, kind), long(f.pos));
        return InsertFrame(tag, id23, text, choice, at);
    }
    if (text.isEmpty()) {
        splice(tag.tag, f.pos, std::size_t(f.end()), {});
        return FrameChange::Removed;
    }

    int encoding = content.empty() ? 0 : content[0];
    if (encoding > 3)
        encoding = 0;
    const std::size_t markAtOffset = kind == Kind::Comment ? 4 : 1;
    Utf16Mark mark = encoding == 1 ? markAt(content, markAtOffset) : Utf16Mark::Default;
    const bool wide = needsWide(text);
    if (kind != Kind::Url && (encoding == 0 || encoding == 3)) {
        if (wide && choice.comboEncoding == 1 && choice.rowTextCode != 3) {
            encoding = 1;
            mark = Utf16Mark::Default;
        } else if (encoding == 0 && wide) {
            // Shift-JIS cannot hold this text; UTF-16 keeps every character.
            encoding = 1;
            mark = Utf16Mark::Default;
        }
    }

    Bytes fresh;
    switch (kind) {
    case Kind::Comment:
        fresh = commentContent(text, encoding, mark, choice.littleEndian);
        break;
    case Kind::Url:
        fresh = urlContent(text, encoding);
        break;
    default:
        fresh = textContent(text, encoding, mark, choice.littleEndian);
        break;
    }
    if (!fitsFrameSize(fresh.size(), tag.version))
        return FrameChange::Unchanged;
    replaceContent(tag, f, fresh);
    return FrameChange::Replaced;
}

FrameChange SetPictureFrame(EditableTag& tag, const std::optional<Bytes>& content)
{
    const std::string_view id = MapFrameId("APIC", tag.version);
    std::optional<Frame> found = FindFrame(tag.tag, tag.version, id);
    if (!content) {
        if (!found)
            return FrameChange::Absent;
        splice(tag.tag, found->pos, std::size_t(found->end()), {});
        return FrameChange::Removed;
    }
    if (!fitsFrameSize(content->size(), tag.version))
        return FrameChange::Unchanged;
    if (found) {
        // The new picture takes the place of the first one, so that it is the one read.
        const Bytes frame = frameBytes(id, *content, tag.version, 0);
        splice(tag.tag, found->pos, std::size_t(found->end()), frame);
        return FrameChange::Replaced;
    }
    return insertBytes(tag, id, *content, autoPosition(tag.tag, tag.version, Kind::Picture));
}

long EstimateGrowth(ByteView tag, int version, const EstimatedTexts& texts, bool rowIsUtf16)
{
    long growth = 0;
    for (std::size_t i = 0; i < kEstimatedFields.size(); ++i) {
        const std::string_view id23 = kEstimatedFields[i]->id23;
        const QString& text = texts[i];
        const FrameText old = GetFrameText(tag, version, id23);
        const long newLength = CodePage::encodedLength(text);
        if (old.position >= 0) {
            if (text.isEmpty()) {
                for (const Frame& f : WalkFrames(tag, version))
                    if (long(f.pos) == old.position)
                        growth -= long(f.size + f.headerLength);
            } else {
                growth += newLength - CodePage::encodedLength(old.text);
            }
        } else if (!text.isEmpty()) {
            growth += newLength + (version == 2 ? 7 : 11);
            if (KindOfFrame(id23) == Kind::Comment)
                growth += rowIsUtf16 ? 8 : 4;
        }
    }
    return growth;
}

WriteMode ChooseWriteMode(int headerFlags, long tagPadding, long estimate, int paddingOption, bool pictureChange)
{
    const bool footer = (headerFlags & kFlagFooter) != 0;
    if (paddingOption == 0 || footer || pictureChange || estimate >= tagPadding) {
        if (!footer && !pictureChange && paddingOption > 128 && estimate < paddingOption)
            return WriteMode::RewriteAddingPadding;
        return WriteMode::Rewrite;
    }
    return WriteMode::InPlace;
}

void Unsynchronise(Bytes& buffer)
{
    if (NeedsUnsync(buffer))
        buffer = Unsynchronised(buffer);
}

bool UnsynchroniseTag(Bytes& tag)
{
    Header h;
    if (!ParseHeader(tag, h))
        return false;
    const std::size_t from = FramesStart(tag);
    const ByteView body(tag.data() + from, tag.size() - from);
    bool changed = false;
    if (NeedsUnsync(body)) {
        Bytes encoded = Unsynchronised(body);
        tag.resize(from);
        append(tag, encoded);
        changed = true;
    }
    setTagSize(tag);
    tag[5] |= kFlagUnsync;
    return changed;
}

QString GenreAsReference(const QString& genre, const GenreTable* genres)
{
    if (!genres || genre.isEmpty())
        return genre;
    int n = genres->GenreNumber(genre);
    if (n < 0) {
        const GenreTable other(genres->language() == GenreLanguage::Japanese ? GenreLanguage::English
                                                                             : GenreLanguage::Japanese);
        n = other.GenreNumber(genre);
    }
    return n >= 0 ? QStringLiteral("(%1)").arg(n) : genre;
}

QString UnchangeableTagKind(const EditableTag& tag)
{
    if (tag.version < 4)
        return {};
    // A footer is no obstacle (it is dropped on writing); a SEEK frame points at bytes
    // after the audio that a rewrite might move.
    if (GetFrameText(tag.tag, 4, "SEEK").position >= 0)
        return QStringLiteral("SEEK");
    return {};
}

std::optional<Bytes> RenderTag(const EditableTag& tag, bool inPlace, std::uint32_t addPadding)
{
    if (tag.tag.size() < kHeaderBytes)
        return std::nullopt;
    Bytes out = tag.tag;
    const std::size_t extLength = FramesStart(out) - kHeaderBytes;
    out.resize(keptEnd(out, tag.version));
    const std::size_t from = kHeaderBytes + extLength;
    const uLong crcV23 = crc32(crc32(0L, Z_NULL, 0), out.data() + from, uInt(out.size() - from));
    if (tag.version >= 4) {
        out = renderV24Frames(out, tag.unsynchronise);
        out[5] = std::uint8_t((out[5] & ~kFlagUnsync) | (tag.headerUnsync ? kFlagUnsync : 0));
    } else if (tag.unsynchronise) {
        Bytes body(out.begin() + std::ptrdiff_t(from), out.end());
        Unsynchronise(body);
        out.resize(from);
        append(out, body);
        out[5] |= kFlagUnsync;
    } else {
        out[5] &= std::uint8_t(~kFlagUnsync);
    }
    const std::size_t kept = out.size();
    std::uint64_t total;
    if (inPlace) {
        // Bytes after the frames that are not zero (unknown data, or the start of the
        // audio under a size field that claims too much) must keep their place, so a
        // tag that has them is only ever rewritten whole.
        if (kept > tag.originalLength || tag.hasTail)
            return std::nullopt;
        total = tag.originalLength;
    } else {
        total = std::uint64_t(kept) + tag.originalPadding + addPadding;
    }
    if (total - kHeaderBytes > kMaxTagSize)
        return std::nullopt;
    out.resize(std::size_t(total), 0);
    writeSynchsafe32(out.data() + 6, std::uint32_t(total - kHeaderBytes));
    if (tag.version == 3 && (out[5] & kFlagExtended))
        fixV23ExtendedHeader(out, extLength, std::uint32_t(total - kept), std::uint32_t(crcV23));
    else if (tag.version >= 4 && (out[5] & kFlagExtended))
        fixV24ExtendedHeader(out, extLength);
    return out;
}

int CombinedTextCode(const EditableTag& tag)
{
    unsigned code = kCodeUnknown;
    for (const FieldSpec& f : kFields) {
        if (!f.foldsTextCode)
            continue;
        const FrameText ft = GetFrameText(tag.tag, tag.version, f.id23);
        if (ft.position >= 0)
            code &= unsigned(ft.textCode);
    }
    return int(code);
}

} // namespace quillory::id3v2

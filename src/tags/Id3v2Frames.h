#pragma once
// The one ID3v2 frame layer: header and flag constants, syncsafe numbers, the
// extended header, the frame-kind table, the frame walk with its single size rule,
// frame payloads (grouping byte, data length, unsynchronisation, zlib), whole-tag
// unsynchronisation, and the read of the tag region at the head of a file. The
// reader, the writer and the picture code all walk frames through this file, so
// that a frame one of them finds is the frame the others find.
#include "platform/Bytes.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory {
class FileReader;
}

namespace quillory::id3v2 {

inline constexpr std::size_t kHeaderBytes = 10;
inline constexpr std::size_t kFooterBytes = 10;
inline constexpr std::size_t kFrameHeaderBytes = 10; // 2.3 and 2.4
// The largest size a header can state (28 bits).
inline constexpr std::uint32_t kMaxTagSize = (1u << 28) - 1;

// Header flags.
inline constexpr std::uint8_t kFlagUnsync = 0x80;
inline constexpr std::uint8_t kFlagExtended = 0x40;
inline constexpr std::uint8_t kFlagFooter = 0x10;

// Frame format flags (the second flag byte).
inline constexpr std::uint8_t kV23Compressed = 0x80;
inline constexpr std::uint8_t kV23Encrypted = 0x40;
inline constexpr std::uint8_t kV23Grouped = 0x20;
inline constexpr std::uint8_t kV24Grouped = 0x40;
inline constexpr std::uint8_t kV24Compressed = 0x08;
inline constexpr std::uint8_t kV24Encrypted = 0x04;
inline constexpr std::uint8_t kV24Unsynchronised = 0x02;
inline constexpr std::uint8_t kV24DataLength = 0x01;

struct Header {
    int version = 0;        // major version byte
    std::uint8_t flags = 0;
    std::uint32_t size = 0; // syncsafe size: everything after the 10-byte header (footer excluded)
};

// True when the bytes begin with "ID3" and hold a 10-byte header.
[[nodiscard]] bool ParseHeader(ByteView bytes, Header& out);

std::uint32_t SyncsafeToInt(const std::uint8_t* p);
void IntToSyncsafe(std::uint8_t* p, std::uint32_t n);

// Length of the extended header (0 when absent or version < 3), for a buffer that
// begins with the tag header. v3Padding receives the 2.3 padding size when given.
std::uint32_t ExtendedHeaderLength(ByteView tag, std::uint32_t* v3Padding = nullptr);
// Where the frames begin: after header and extended header when the buffer begins
// with "ID3", else 0 (a body buffer).
std::size_t FramesStart(ByteView buffer);

enum class FrameKind { Text, Comment, Url, Picture };

// What the program knows of each frame it reads and writes, by ID3v2.3 id.
struct FrameSpec {
    std::string_view id23;
    std::string_view id22; // the program's own 2.2 table: USLT goes to LYR on purpose
    FrameKind kind;
};
inline constexpr FrameSpec kFrameSpecs[] = {
    {"TIT2", "TT2", FrameKind::Text},    {"TPE1", "TP1", FrameKind::Text},    {"TALB", "TAL", FrameKind::Text},
    {"TRCK", "TRK", FrameKind::Text},    {"TYER", "TYE", FrameKind::Text},    {"COMM", "COM", FrameKind::Comment},
    {"TCON", "TCO", FrameKind::Text},    {"TCOP", "TCR", FrameKind::Text},    {"TCOM", "TCM", FrameKind::Text},
    {"TEXT", "TXT", FrameKind::Text},    {"TPUB", "TPB", FrameKind::Text},    {"TPOS", "TPA", FrameKind::Text},
    {"APIC", "PIC", FrameKind::Picture}, {"USLT", "LYR", FrameKind::Comment}, {"WXXX", "WXX", FrameKind::Url},
    {"TSSE", "TSS", FrameKind::Text},
};

// Kind of a frame named by its id of any version (ULT, the standard 2.2 lyrics, too).
FrameKind KindOfFrame(std::string_view id);
// The id a version uses for an ID3v2.3 id (2.2 table, TYER -> TDRC for 2.4; other
// ids unchanged).
std::string_view MapFrameId(std::string_view id23, int version);

// Frame id validity: A-Z and 0-9 as the standard has them, the first a letter (so a
// footer's "3DI" or stray digits end a walk). Frames after an id such as "T0NC" are
// found, as other readers find them.
bool IsValidFrameId(const std::uint8_t* p, int length);

// One frame as the walk found it in a buffer.
struct Frame {
    std::size_t pos = 0;
    std::size_t headerLength = 0; // 10, or 6 for a three-character id
    std::uint32_t size = 0;       // bytes after the header
    std::uint8_t statusFlags = 0;
    std::uint8_t formatFlags = 0;

    std::size_t contentAt() const { return pos + headerLength; }
    std::uint64_t end() const { return std::uint64_t(pos) + headerLength + size; }
    std::string_view id(ByteView buffer) const
    {
        return std::string_view(reinterpret_cast<const char*>(buffer.data() + pos), headerLength == 6 ? 3 : 4);
    }
    // Compressed, encrypted, grouped or with a data length: its content is not its
    // plain fields.
    bool hasFormatFlags(int version) const;
};

// How a 2.4 tag's frame sizes are read. They are syncsafe, but some taggers wrote
// plain 32-bit numbers. Decided once for the whole tag (frames: the bytes from the
// first frame on). A syncsafe walk that passes only valid ids and ends on padding or
// the end settles it; otherwise as mutagen decides: walk both ways, count the valid
// ids each walk passes and how far past the end it lands; plain wins when it finds
// more frames, or as many while the syncsafe walk overshoots and the plain one does not.
enum class SizeRule { Syncsafe, Plain };
SizeRule V24SizeRule(ByteView frames);

// The frame header at pos: a valid four-character id (not in 2.2) with a 10-byte
// header, else (not in 2.4) a valid three-character id with a 6-byte header. Sizes: 2.2 three
// bytes, 2.3 four bytes, 2.4 by the tag's rule. The content may run past the buffer.
[[nodiscard]] bool FrameAt(ByteView buffer, std::size_t pos, int version, Frame& out,
                           SizeRule rule = SizeRule::Syncsafe);
// Position of the frame after the one at pos, or -1 when no frame header stands there.
long NextFrame(ByteView buffer, long pos, int version, SizeRule rule = SizeRule::Syncsafe);
// Every whole frame from FramesStart on (2.4 sizes by V24SizeRule), up to the first position that holds no
// frame header or a frame that runs past the buffer.
std::vector<Frame> WalkFrames(ByteView buffer, int version);
// End of the last whole frame (FramesStart when there is none).
std::size_t WalkEnd(ByteView buffer, int version);
// The first whole frame with this id (of the buffer's version).
[[nodiscard]] std::optional<Frame> FindFrame(ByteView buffer, int version, std::string_view id);

// The frame's content as a reader sees it: grouping byte and data length skipped,
// 2.4 unsynchronisation undone (the frame's flag, or tagUnsync: a 2.4 header flag
// means every frame is unsynchronised), compressed data inflated. nullopt for an
// encrypted frame or content that cannot be undone.
[[nodiscard]] std::optional<ByteView> FramePayload(ByteView buffer, const Frame& frame, int version, bool tagUnsync,
                                                   Bytes& scratch, Bytes& inflated);

// Unsynchronisation: a 00 after every FF that is followed by 00 or a byte of E0 or
// more, and after an FF that ends the buffer.
bool NeedsUnsync(ByteView bytes);
Bytes Unsynchronised(ByteView bytes);
// Undoing it: every FF 00 stands for FF.
Bytes Deunsynchronised(ByteView bytes);
void Deunsynchronise(Bytes& buffer);

// Zero bytes right after the end of the frames; bytes that are not zero are never
// padding. (The 2.3 extended header's padding field is not trusted beyond them.)
std::size_t PaddingSize(ByteView tag);

// The ID3v2 tag region at the head of a file.
struct HeadTag {
    enum class Status {
        None,     // the file does not begin with an ID3v2 header
        Ok,
        PastEnd,  // the size field claims more bytes than the file holds; bytes: what there is
        TooLarge, // larger than this program reads
        BadSize,  // a size byte with its top bit set: readers disagree where the tag ends; bytes as for Ok
        ReadError,
    };
    Status status = Status::None;
    Header header;
    Bytes bytes;             // header, extended header, frames, padding and footer as stored
    std::uint64_t length = 0; // bytes the tag takes in the file (footer included)
    int error = 0;           // errno of a failed read
    // Readable: whole, or cut by the end of the file.
    bool readable() const { return status == Status::Ok || status == Status::PastEnd || status == Status::BadSize; }
};
// withBytes false: only the header, the status and the length (for a reader that
// keeps its own buffer).
[[nodiscard]] HeadTag ReadHeadTag(FileReader& file, bool withBytes = true);

} // namespace quillory::id3v2

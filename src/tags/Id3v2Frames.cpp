#include "tags/Id3v2Frames.h"

#include "platform/FileAccess.h"
#include "platform/Limits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <zlib.h>

namespace quillory::id3v2 {
namespace {

// A 2.4 frame size read as syncsafe: seven bits of each byte (a byte with its top bit
// set is read as mutagen reads it, so that both find the same frame ends).
std::uint32_t frameSyncsafe(const std::uint8_t* p)
{
    return std::uint32_t(p[0] & 0x7F) << 21 | std::uint32_t(p[1] & 0x7F) << 14 | std::uint32_t(p[2] & 0x7F) << 7 |
           std::uint32_t(p[3] & 0x7F);
}

// Inflates a zlib stream; the claimed size only sizes the first allocation. The
// output is capped by ratio and by an absolute limit, so a lying size or a
// compression bomb ends in failure, not in a huge allocation.
bool inflateFrame(ByteView in, std::uint32_t claimedSize, Bytes& out)
{
    const std::uint64_t cap = std::min<std::uint64_t>(limits::kMaxInflatedFrameBytes,
                                                      std::uint64_t(in.size()) * limits::kMaxInflateRatio);
    out.clear();
    if (in.empty() || cap == 0)
        return false;
    out.resize(std::size_t(std::min<std::uint64_t>(std::max<std::uint64_t>(claimedSize, 64), cap)));

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    std::size_t produced = 0;
    int rc = Z_OK;
    while (true) {
        if (produced == out.size()) {
            if (out.size() >= cap)
                break;
            out.resize(std::size_t(std::min<std::uint64_t>(cap, std::uint64_t(out.size()) * 2)));
        }
        zs.next_out = out.data() + produced;
        zs.avail_out = uInt(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        if (zs.avail_out != 0)
            break; // room left but no more input: the stream is cut
    }
    inflateEnd(&zs);
    out.resize(produced);
    return rc == Z_STREAM_END;
}

} // namespace

bool ParseHeader(ByteView bytes, Header& out)
{
    if (bytes.size() < kHeaderBytes || !startsWith(bytes, "ID3"))
        return false;
    out.version = bytes[3];
    out.flags = bytes[5];
    out.size = SyncsafeToInt(bytes.data() + 6);
    return true;
}

std::uint32_t SyncsafeToInt(const std::uint8_t* p) { return readSynchsafe32(p); }

void IntToSyncsafe(std::uint8_t* p, std::uint32_t n) { writeSynchsafe32(p, n); }

std::uint32_t ExtendedHeaderLength(ByteView tag, std::uint32_t* v3Padding)
{
    if (v3Padding)
        *v3Padding = 0;
    Header h;
    if (!ParseHeader(tag, h) || h.version < 3 || !(h.flags & kFlagExtended))
        return 0;
    if (tag.size() < kHeaderBytes + 4)
        return 0;
    // Some taggers set the flag and write no extended header: a frame id where the
    // size should be (no real extended header is that long) means there is none.
    if (IsValidFrameId(tag.data() + kHeaderBytes, 4))
        return 0;
    const std::uint8_t* p = tag.data() + kHeaderBytes;
    // A 2.4 size that is no syncsafe number (a flipped bit, a plain number) counts by
    // its seven-bit reading only where a frame or padding follows; otherwise there is
    // no extended header to trust, and taking one would hide every frame.
    if (h.version >= 4 && ((p[0] | p[1] | p[2] | p[3]) & 0x80)) {
        const std::uint64_t length = frameSyncsafe(p);
        const std::uint64_t q = kHeaderBytes + length;
        if (length < 6 || length > h.size || q > tag.size())
            return 0;
        if (q < tag.size() && tag[q] != 0 && !(q + 4 <= tag.size() && IsValidFrameId(tag.data() + q, 4)))
            return 0;
        return std::uint32_t(length);
    }
    const std::uint32_t n = SyncsafeToInt(p);
    std::uint64_t length = h.version == 3 ? std::uint64_t(n) + 4 : n;
    if (length > h.size)
        return 0;
    if (h.version == 3 && n == 10 && v3Padding && tag.size() >= 20)
        *v3Padding = SyncsafeToInt(tag.data() + 16);
    return std::uint32_t(length);
}

std::size_t FramesStart(ByteView buffer)
{
    if (!startsWith(buffer, "ID3"))
        return 0;
    return std::min<std::size_t>(kHeaderBytes + ExtendedHeaderLength(buffer), buffer.size());
}

FrameKind KindOfFrame(std::string_view id)
{
    if (id == "ULT")
        return FrameKind::Comment;
    for (const FrameSpec& s : kFrameSpecs)
        if (s.id23 == id || s.id22 == id)
            return s.kind;
    return FrameKind::Text;
}

std::string_view MapFrameId(std::string_view id23, int version)
{
    if (version == 2) {
        for (const FrameSpec& s : kFrameSpecs)
            if (s.id23 == id23)
                return s.id22;
    } else if (version >= 4 && id23 == "TYER") {
        return "TDRC";
    }
    return id23;
}

bool IsValidFrameId(const std::uint8_t* p, int length)
{
    if (length < 1 || p[0] < 'A' || p[0] > 'Z')
        return false;
    for (int i = 1; i < length; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9')))
            return false;
    return true;
}

bool Frame::hasFormatFlags(int version) const
{
    if (headerLength != 10)
        return false;
    if (version == 3)
        return (formatFlags & (kV23Compressed | kV23Encrypted | kV23Grouped)) != 0;
    if (version >= 4)
        return (formatFlags & (kV24Grouped | kV24Compressed | kV24Encrypted | kV24DataLength)) != 0;
    return false;
}

SizeRule V24SizeRule(ByteView frames)
{
    // Walks the frames one way; counts the headers with a valid id it passes, how far
    // past the end it lands (ten zero bytes end the walk as padding) and whether every
    // header it passed had a valid id.
    struct Walk {
        int found = 0;
        long long past = 0;
        bool allValid = true;
    };
    const auto walk = [frames](SizeRule rule) {
        static const std::uint8_t kEmpty[kFrameHeaderBytes] = {};
        Walk w;
        std::uint64_t o = 0;
        while (o + kFrameHeaderBytes < frames.size()) {
            const std::uint8_t* h = frames.data() + o;
            if (std::memcmp(h, kEmpty, kFrameHeaderBytes) == 0) {
                w.past = -static_cast<long long>((frames.size() - o) % kFrameHeaderBytes);
                return w;
            }
            o += kFrameHeaderBytes + (rule == SizeRule::Plain ? readU32BE(h + 4) : frameSyncsafe(h + 4));
            if (IsValidFrameId(h, 4))
                ++w.found;
            else
                w.allValid = false;
        }
        w.past = static_cast<long long>(o) - static_cast<long long>(frames.size());
        return w;
    };
    const Walk syncsafe = walk(SizeRule::Syncsafe);
    // A tag whose syncsafe walk passes only frames and ends on padding or the end is
    // read as written, even where content that embeds frames (chapters) would let a
    // plain walk count more: every tag we write reads back as written.
    if (syncsafe.allValid && syncsafe.past <= 0)
        return SizeRule::Syncsafe;
    const Walk plain = walk(SizeRule::Plain);
    const bool plainWins = plain.found > syncsafe.found ||
                           (plain.found == syncsafe.found && syncsafe.past >= 1 && plain.past <= 1);
    return plainWins ? SizeRule::Plain : SizeRule::Syncsafe;
}

bool FrameAt(ByteView buffer, std::size_t pos, int version, Frame& out, SizeRule rule)
{
    // A 2.2 frame has a 3-character id, and its size's first byte may look like a
    // fourth id character in a large frame; only 2.3/2.4 frames have 4-character ids.
    if (version != 2 && pos + 4 <= buffer.size() && IsValidFrameId(buffer.data() + pos, 4)) {
        if (pos + 10 > buffer.size())
            return false;
        const std::uint8_t* p = buffer.data() + pos;
        out.pos = pos;
        out.headerLength = 10;
        out.size = version >= 4 && rule == SizeRule::Syncsafe ? frameSyncsafe(p + 4) : readU32BE(p + 4);
        out.statusFlags = p[8];
        out.formatFlags = p[9];
        return true;
    }
    // 2.3 tags written with 2.2 ids by some taggers; a 2.4 tag has 10-byte headers only
    // (its size rule is decided over them).
    if (version < 4 && pos + 3 <= buffer.size() && IsValidFrameId(buffer.data() + pos, 3)) {
        if (pos + 6 > buffer.size())
            return false;
        out.pos = pos;
        out.headerLength = 6;
        out.size = readU24BE(buffer.data() + pos + 3);
        out.statusFlags = 0;
        out.formatFlags = 0;
        return true;
    }
    return false;
}

long NextFrame(ByteView buffer, long pos, int version, SizeRule rule)
{
    Frame f;
    if (pos < 0 || !FrameAt(buffer, std::size_t(pos), version, f, rule))
        return -1;
    return long(f.end());
}

std::vector<Frame> WalkFrames(ByteView buffer, int version)
{
    std::vector<Frame> frames;
    std::size_t pos = FramesStart(buffer);
    const SizeRule rule = version >= 4 ? V24SizeRule(buffer.subspan(pos)) : SizeRule::Syncsafe;
    Frame f;
    while (frames.size() < std::size_t(limits::kMaxFramesPerTag) && FrameAt(buffer, pos, version, f, rule) &&
           f.end() <= buffer.size()) {
        frames.push_back(f);
        pos = std::size_t(f.end());
    }
    return frames;
}

std::size_t WalkEnd(ByteView buffer, int version)
{
    const std::vector<Frame> frames = WalkFrames(buffer, version);
    return frames.empty() ? FramesStart(buffer) : std::size_t(frames.back().end());
}

std::optional<Frame> FindFrame(ByteView buffer, int version, std::string_view id)
{
    for (const Frame& f : WalkFrames(buffer, version))
        if (f.id(buffer) == id)
            return f;
    return std::nullopt;
}

std::optional<ByteView> FramePayload(ByteView buffer, const Frame& frame, int version, bool tagUnsync, Bytes& scratch,
                                     Bytes& inflated)
{
    if (frame.end() > buffer.size())
        return std::nullopt;
    const ByteView raw = buffer.subspan(frame.contentAt(), frame.size);
    const std::uint8_t flags = frame.headerLength == 10 ? frame.formatFlags : 0;
    std::size_t skip = 0;
    std::uint32_t claimed = 0;
    bool compressed = false;
    bool unsynchronised = false;
    if (version == 3) {
        if (flags & kV23Compressed) {
            if (raw.size() < 4)
                return std::nullopt;
            claimed = readU32BE(raw.data());
            skip += 4;
            compressed = true;
        }
        if (flags & kV23Encrypted)
            return std::nullopt;
        if (flags & kV23Grouped)
            skip += 1;
    } else if (version >= 4) {
        if (flags & kV24Grouped)
            skip += 1;
        if (flags & kV24Encrypted)
            return std::nullopt;
        if (flags & kV24DataLength) {
            if (raw.size() < skip + 4)
                return std::nullopt;
            claimed = readSynchsafe32(raw.data() + skip);
            skip += 4;
        }
        compressed = (flags & kV24Compressed) != 0;
        unsynchronised = (flags & kV24Unsynchronised) != 0 || tagUnsync;
    }
    if (skip > raw.size())
        return std::nullopt;
    ByteView data = raw.subspan(skip);
    if (unsynchronised) {
        scratch = Deunsynchronised(data);
        data = scratch;
    }
    if (compressed) {
        if (!inflateFrame(data, claimed, inflated))
            return std::nullopt;
        data = inflated;
    }
    return data;
}

bool NeedsUnsync(ByteView b)
{
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i] == 0xFF && (i + 1 == b.size() || b[i + 1] == 0 || b[i + 1] >= 0xE0))
            return true;
    return false;
}

Bytes Unsynchronised(ByteView in)
{
    Bytes out;
    out.reserve(in.size() + in.size() / 64 + 1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (in[i] == 0xFF && (i + 1 == in.size() || in[i + 1] == 0 || in[i + 1] >= 0xE0))
            out.push_back(0);
    }
    return out;
}

Bytes Deunsynchronised(ByteView in)
{
    Bytes out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (in[i] == 0xFF && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

void Deunsynchronise(Bytes& buffer) { buffer = Deunsynchronised(buffer); }

std::size_t PaddingSize(ByteView tag)
{
    Header h;
    if (!ParseHeader(tag, h))
        return 0;
    const std::size_t end = std::min<std::size_t>(kHeaderBytes + std::size_t(h.size), tag.size());
    std::size_t pos = std::min(WalkEnd(tag, h.version), end);
    const std::size_t from = pos;
    while (pos < end && tag[pos] == 0)
        ++pos;
    const std::size_t measured = pos - from;
    std::uint32_t declared = 0;
    ExtendedHeaderLength(tag, &declared);
    if (declared != 0)
        return std::min<std::size_t>(declared, measured);
    return measured;
}

HeadTag ReadHeadTag(FileReader& file, bool withBytes)
{
    HeadTag out;
    std::uint8_t head[kHeaderBytes] = {};
    if (file.readAt(0, head, kHeaderBytes) < kHeaderBytes || !ParseHeader(ByteView(head, kHeaderBytes), out.header))
        return out;
    const bool footer = out.header.version >= 4 && (out.header.flags & kFlagFooter);
    out.length = kHeaderBytes + std::uint64_t(out.header.size) + (footer ? kFooterBytes : 0);
    if (out.header.size > limits::kMaxId3v2TagBytes) {
        out.status = HeadTag::Status::TooLarge;
        return out;
    }
    // A tag cut by the end of the file is still read as far as it goes.
    const std::uint64_t stored = std::min<std::uint64_t>(out.length, file.size());
    if (withBytes && (!file.readAt(0, std::size_t(stored), out.bytes) || out.bytes.size() != stored)) {
        out.error = file.error() ? file.error() : EIO;
        out.status = HeadTag::Status::ReadError;
        return out;
    }
    out.status = stored < out.length ? HeadTag::Status::PastEnd : HeadTag::Status::Ok;
    // Other readers mask each size byte to 7 bits; this one adds them whole. Where the
    // two differ they end the tag at different places.
    if (out.status == HeadTag::Status::Ok && ((head[6] | head[7] | head[8] | head[9]) & 0x80))
        out.status = HeadTag::Status::BadSize;
    if (!withBytes)
        out.bytes.clear();
    return out;
}

} // namespace quillory::id3v2

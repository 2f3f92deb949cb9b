#include "tags/Riff.h"

#include "platform/CodePage.h"
#include "platform/Limits.h"

#include <algorithm>
#include <array>

namespace quillory::riff {
namespace {

constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kRiffHeaderBytes = 12; // "RIFF", size, form type
// Where the byte scan looks when the chunk walk found nothing. The scan starts at 36,
// where "data" stands in every canonical WAVE file, so a file whose RIFF size is
// broken keeps its data chunk.
constexpr std::uint64_t kDataScanFrom = 36;
constexpr std::uint64_t kDataScanEnd = 64;

bool idIs(const std::uint8_t* p, std::string_view id)
{
    return std::equal(id.begin(), id.end(), p, [](char c, std::uint8_t u) { return std::uint8_t(c) == u; });
}

bool isUpper(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }


// An entry found by the walk over the sub-chunks of a LIST/INFO chunk.
struct Entry {
    long offset = -1;          // of the sub-chunk header, from the start of "LIST"
    std::uint32_t size = 0;    // the size field
    bool fits = false;         // its data lies within the list
};

// Walks the sub-chunks of a buffer that begins at "LIST" until id is found. A
// malformed entry (invalid id, size beyond the list) ends the walk.
Entry walkInfoEntries(ByteView list, std::string_view id)
{
    Entry none;
    if (id.size() != 4 || list.size() < kRiffHeaderBytes || !idIs(list.data() + 8, "INFO"))
        return none;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(readU32LE(list.data() + 4)) + 8,
                                                      list.size());
    std::uint64_t pos = kRiffHeaderBytes;
    for (int steps = 0; steps < limits::kMaxRiffChunks; ++steps) {
        if (pos + 4 > end || !IsValidEntryId(list.data() + pos))
            break;
        if (pos + kChunkHeaderBytes > end)
            break; // an id without its size field
        const std::uint32_t size = readU32LE(list.data() + pos + 4);
        const std::uint64_t dataEnd = pos + kChunkHeaderBytes + size;
        if (idIs(list.data() + pos, id)) {
            Entry e;
            e.offset = long(pos);
            e.size = size;
            e.fits = dataEnd <= end;
            return e;
        }
        if (dataEnd > end)
            break;
        pos = dataEnd;
        if (IsPadByte(list, pos, end, size))
            ++pos;
    }
    return none;
}

bool isPrintableId(const std::uint8_t* p)
{
    return std::all_of(p, p + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// The reader's view of the walk: the chunks whose headers lie within the RIFF size
// (clipped to the file); the first data and LIST/INFO chunks among them.
void walkTopLevel(FileReader& file, Find what, ChunkOffsets& out)
{
    const RiffLayout layout = WalkRiffChunks(file, file.size());
    const std::uint64_t end = std::min(layout.declaredEnd, file.size());
    for (const RiffChunk& c : layout.chunks) {
        if (c.at + kChunkHeaderBytes > end)
            break;
        if (what != Find::ListOnly && out.data < 0 && c.idIs("data"))
            out.data = (long long)c.at;
        else if (what != Find::DataOnly && out.list < 0 && c.listInfo && c.at + kRiffHeaderBytes <= end)
            out.list = (long long)c.at;
    }
}

// Offset of the first occurrence of id in [from, to) of the file, or -1.
long long scanFor(FileReader& file, std::uint64_t from, std::uint64_t to, std::string_view id,
                  std::string_view listType = {})
{
    Bytes region;
    to = std::min(to, file.size());
    if (from >= to || !file.readAt(from, std::size_t(to - from), region))
        return -1;
    for (std::size_t i = 0; i + id.size() <= region.size(); ++i) {
        if (!idIs(region.data() + i, id))
            continue;
        if (listType.empty())
            return (long long)(from + i);
        if (i + 12 <= region.size() && idIs(region.data() + i + 8, listType))
            return (long long)(from + i);
    }
    return -1;
}

} // namespace

bool IsValidEntryId(const std::uint8_t* p)
{
    return isUpper(p[0]) && isUpper(p[1]) && isUpper(p[2]) && (isUpper(p[3]) || isDigit(p[3]));
}

bool IsPadByte(ByteView list, std::size_t next, std::size_t end, std::uint32_t entrySize)
{
    end = std::min(end, list.size());
    if (next >= end)
        return false;
    if (list[next] == 0)
        return true;
    if (!(entrySize & 1u))
        return false;
    const bool idHere = next + 4 <= end && IsValidEntryId(list.data() + next);
    const bool idAfter = next + 5 <= end && IsValidEntryId(list.data() + next + 1);
    return !idHere && idAfter;
}

bool RiffChunk::idIs(std::string_view four) const { return quillory::riff::idIs(id.data(), four); }

RiffLayout WalkRiffChunks(FileReader& file, std::uint64_t rangeEnd)
{
    RiffLayout layout;
    std::array<std::uint8_t, kRiffHeaderBytes> head{};
    if (!file.isOpen() || file.readAt(0, head.data(), head.size()) != head.size() || !idIs(head.data(), "RIFF"))
        return layout;
    layout.declaredEnd = std::uint64_t(readU32LE(head.data() + 4)) + kChunkHeaderBytes;
    rangeEnd = std::min(rangeEnd, file.size());

    std::uint64_t pos = kRiffHeaderBytes;
    for (int steps = 0; steps < limits::kMaxRiffChunks && pos + kChunkHeaderBytes <= rangeEnd; ++steps) {
        std::array<std::uint8_t, 12> h{};
        const std::size_t got = file.readAt(pos, h.data(), std::size_t(std::min<std::uint64_t>(12, rangeEnd - pos)));
        if (got < kChunkHeaderBytes)
            break;
        RiffChunk c;
        c.at = pos;
        std::copy_n(h.begin(), 4, c.id.begin());
        c.size = readU32LE(h.data() + 4);
        c.listInfo = got >= 12 && idIs(h.data(), "LIST") && idIs(h.data() + 8, "INFO");
        const std::uint64_t dataEnd = pos + kChunkHeaderBytes + c.size;
        c.fits = dataEnd <= rangeEnd;
        // Beyond the RIFF size only what plainly is a chunk counts; one that runs past
        // the range still tells where readers going by the ids take it to begin
        // (audio to the end of the file, for a data chunk).
        if (pos >= layout.declaredEnd && !isPrintableId(h.data()))
            break;
        layout.chunks.push_back(c);
        if (!c.fits)
            break;
        pos = dataEnd + (c.size & 1u);
        layout.end = std::min(pos, rangeEnd);
    }
    return layout;
}

Form FormOf(ByteView first12)
{
    if (first12.size() < kRiffHeaderBytes || !idIs(first12.data(), "RIFF"))
        return Form::None;
    if (idIs(first12.data() + 8, "RMP3"))
        return Form::Rmp3;
    if (idIs(first12.data() + 8, "WAVE"))
        return Form::Wave;
    return Form::None;
}

ChunkOffsets FindRiffChunks(FileReader& file, Find what)
{
    ChunkOffsets out;
    if (!file.isOpen())
        return out;
    walkTopLevel(file, what, out);
    if (out.data >= 0 || out.list >= 0)
        return out;

    // The byte scan is for RIFF files whose sizes are wrong; a file that is no RIFF has
    // no chunks to find.
    std::array<std::uint8_t, 4> magic{};
    if (file.readAt(0, magic.data(), magic.size()) != magic.size() || !idIs(magic.data(), "RIFF"))
        return out;
    if (what != Find::ListOnly)
        out.data = scanFor(file, kDataScanFrom, kDataScanEnd, "data");
    if (what != Find::DataOnly) {
        const std::uint64_t size = file.size();
        out.list = scanFor(file, size > kListScanTailBytes ? size - kListScanTailBytes : 0, size, "LIST", "INFO");
        out.listByScan = out.list >= 0;
    }
    return out;
}

long FindListInfo(ByteView buffer)
{
    for (std::size_t i = 0; i + 4 <= buffer.size(); ++i) {
        if (!idIs(buffer.data() + i, "LIST"))
            continue;
        if (i + kRiffHeaderBytes <= buffer.size() && idIs(buffer.data() + i + 8, "INFO"))
            return long(i);
        return -1;
    }
    return -1;
}

long FindInfoEntry(ByteView list, std::string_view id)
{
    const Entry e = walkInfoEntries(list, id);
    return e.fits ? e.offset : -1;
}

QString GetInfoText(ByteView list, std::string_view id)
{
    const Entry e = walkInfoEntries(list, id);
    if (!e.fits)
        return {};
    ByteView data = list.subspan(std::size_t(e.offset) + kChunkHeaderBytes, e.size);
    const auto zero = std::find(data.begin(), data.end(), std::uint8_t(0));
    return CodePage::decodeLegacyText(data.first(std::size_t(zero - data.begin())));
}

std::string_view InfoIdFor(std::string_view frameId23)
{
    struct Pair {
        std::string_view frame, info;
    };
    static constexpr Pair kMap[] = {
        {"TIT2", "INAM"}, {"TPE1", "IART"}, {"TALB", "IPRD"}, {"TYER", "ICRD"}, {"COMM", "ICMT"},
        {"TCON", "IGNR"}, {"TPUB", "ISRC"}, {"USLT", "ILYC"}, {"TCOP", "ICOP"}, {"TSSE", "ISFT"},
    };
    for (const Pair& p : kMap)
        if (p.frame == frameId23)
            return p.info;
    return frameId23;
}

} // namespace quillory::riff

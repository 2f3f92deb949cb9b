#include "tags/RiffWriter.h"

#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Limits.h"

#include <algorithm>
#include <cstring>

namespace quillory::riff {

namespace {

constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kV1Bytes = 128;
constexpr std::string_view kIid3 = "IID3";

bool idIs(const std::uint8_t* p, std::string_view id) { return std::memcmp(p, id.data(), 4) == 0; }


void appendId(Bytes& out, std::string_view id) { out.insert(out.end(), id.begin(), id.end()); }
void appendU32(Bytes& out, std::uint32_t v)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    writeU32LE(out.data() + at, v);
}

struct Entry {
    std::size_t at = 0;   // of the sub-chunk header within the list
    std::uint32_t size = 0;
    std::size_t area = 0; // data bytes including a pad byte that is there
};

struct Walk {
    std::vector<Entry> entries;
    std::size_t end = kRiffHeader; // just after the last well-formed entry
};

std::size_t listEnd(const Bytes& list)
{
    if (list.size() < kChunkHeader)
        return list.size();
    return std::size_t(std::min<std::uint64_t>(std::uint64_t(readU32LE(list.data() + 4)) + kChunkHeader, list.size()));
}

// The sub-chunks as the reader walks them; a malformed entry ends the walk.
Walk walkEntries(const Bytes& list)
{
    Walk w;
    if (list.size() < kRiffHeader)
        return w;
    const std::size_t end = listEnd(list);
    std::size_t pos = kRiffHeader;
    while (w.entries.size() < std::size_t(limits::kMaxRiffChunks)) {
        if (pos + kChunkHeader > end || !IsValidEntryId(list.data() + pos))
            break;
        const std::uint32_t size = readU32LE(list.data() + pos + 4);
        if (size > end - pos - kChunkHeader)
            break;
        Entry e{pos, size, size};
        std::size_t next = pos + kChunkHeader + size;
        if (IsPadByte(list, next, end, size)) {
            ++e.area;
            ++next;
        }
        w.entries.push_back(e);
        w.end = next;
        pos = next;
    }
    return w;
}

const Entry* findEntry(const Walk& w, const Bytes& list, std::string_view id)
{
    for (const Entry& e : w.entries)
        if (idIs(list.data() + e.at, id))
            return &e;
    return nullptr;
}

void setListSize(Bytes& list) { writeU32LE(list.data() + 4, std::uint32_t(list.size() - kChunkHeader)); }

Bytes newList()
{
    Bytes list;
    appendId(list, "LIST");
    appendU32(list, 4);
    appendId(list, "INFO");
    return list;
}

// The IID3 data of the file: read as the last 128 bytes of the file, so only an IID3
// entry that ends the list, with the list ending the file, counts.
std::optional<std::size_t> visibleIid3(const RiffImage& image)
{
    if (image.list.empty() || image.postLength != 0 || !image.trailing.empty())
        return std::nullopt;
    const Walk w = walkEntries(image.list);
    if (w.entries.empty())
        return std::nullopt;
    const Entry& last = w.entries.back();
    if (!idIs(image.list.data() + last.at, kIid3) || last.size < kV1Bytes)
        return std::nullopt;
    const std::size_t dataEnd = last.at + kChunkHeader + last.size;
    if (dataEnd != image.list.size())
        return std::nullopt;
    return dataEnd - kV1Bytes;
}

} // namespace

std::optional<RiffImage> OpenRiff(FileReader& file, const ChunkOffsets& chunks)
{
    const std::uint64_t size = file.size();
    RiffImage image;
    image.head.resize(kRiffHeader);
    if (file.readAt(0, image.head.data(), kRiffHeader) != kRiffHeader)
        return std::nullopt;
    image.form = FormOf(image.head);
    if (image.form == Form::None)
        return std::nullopt;

    std::uint8_t tail[kV1Bytes];
    const bool tailTag = size >= kRiffHeader + kV1Bytes && file.readAt(size - kV1Bytes, tail, kV1Bytes) == kV1Bytes &&
                         startsWith(ByteView(tail, kV1Bytes), "TAG");

    // The LIST chunk with the pad byte that follows it when its size is odd (a list
    // without one is followed directly by the next chunk).
    std::uint64_t listAt = 0, listLength = 0;
    auto readList = [&](std::uint64_t at, std::uint64_t end) {
        std::uint8_t h[kChunkHeader];
        if (file.readAt(at, h, kChunkHeader) != kChunkHeader)
            return false;
        const std::uint32_t sizeField = readU32LE(h + 4);
        listLength = std::min<std::uint64_t>(std::uint64_t(sizeField) + kChunkHeader, end - at);
        if (listLength > limits::kMaxInfoChunkBytes || !file.readAt(at, std::size_t(listLength), image.list))
            return false;
        std::uint8_t pad = 1;
        if ((sizeField & 1u) && at + listLength < end && file.readAt(at + listLength, &pad, 1) == 1 && pad == 0)
            image.originalListTail = 1;
        listAt = at;
        return true;
    };
    if (chunks.list >= std::int64_t(kRiffHeader) && std::uint64_t(chunks.list) + kChunkHeader <= size &&
        !readList(std::uint64_t(chunks.list), size))
        return std::nullopt;
    image.listByScan = !image.list.empty() && chunks.listByScan;
    const std::uint64_t listEndAt = listAt + listLength + image.originalListTail;
    const bool plainV1 = tailTag && size - kV1Bytes >= std::max<std::uint64_t>(listEndAt, kRiffHeader);
    const std::uint64_t v1At = plainV1 ? size - kV1Bytes : size;
    if (plainV1)
        image.trailing.assign(tail, tail + kV1Bytes);

    const RiffLayout layout = WalkRiffChunks(file, v1At);
    // A "TAG" at the end of the file that a whole chunk reaches into is that chunk's
    // bytes as much as an ID3v1 block: rewriting it would change the chunk.
    if (plainV1)
        for (const RiffChunk& c : WalkRiffChunks(file, size).chunks)
            if (c.fits && c.at < v1At && c.at + kChunkHeader + std::uint64_t(c.size) > v1At)
                image.v1InsideChunk = true;
    // A list found by the scan inside a chunk the walk passes belongs to that chunk:
    // rewriting it would change the chunk and shift every boundary after it.
    if (image.listByScan)
        for (const RiffChunk& c : layout.chunks)
            if (c.fits && listAt > c.at && listAt < c.at + kChunkHeader + std::uint64_t(c.size))
                image.listInsideChunk = true;
    if (image.list.empty()) {
        // A list past the RIFF size, which the reader's walk does not reach: edit it
        // rather than add a second one in front of it.
        for (const RiffChunk& c : layout.chunks)
            if (c.listInfo && c.fits) {
                if (!readList(c.at, v1At))
                    return std::nullopt;
                break;
            }
    }
    for (const RiffChunk& c : layout.chunks)
        if (c.idIs("data")) {
            // Readers take such audio to run to the end of the file.
            const bool open = !c.fits || c.size == 0xFFFFFFFFu || (c.size == 0 && c.at + kChunkHeader < v1At);
            if (open)
                image.openAudioAt = c.at;
            break;
        }

    // The RIFF covers every chunk the walk found even where its size says less. Past
    // 4 GiB the sizes cannot tell where the audio ends: all of it counts.
    constexpr std::uint64_t kLargestRiffEnd = 0xFFFFFFFFull + kChunkHeader;
    std::uint64_t riffEnd = std::max(std::min(layout.declaredEnd, v1At), layout.end);
    std::uint64_t newListAt = layout.end;
    if (v1At > kLargestRiffEnd)
        riffEnd = newListAt = v1At;
    image.originalRiffSize = riffEnd - kChunkHeader;

    if (image.list.empty()) {
        // A new LIST chunk goes after the last chunk, never inside one.
        image.preFrom = kRiffHeader;
        image.preLength = newListAt - kRiffHeader;
        image.postFrom = newListAt;
        image.postLength = v1At - newListAt;
    } else {
        const std::uint64_t at = listAt + listLength + image.originalListTail;
        image.preFrom = kRiffHeader;
        image.preLength = listAt - kRiffHeader;
        image.postFrom = at;
        image.postLength = v1At - at;
        if (listAt >= riffEnd) {
            // Found by the reader's scan beyond every chunk: the RIFF stays as it is.
            image.listInRiff = false;
            image.originalRiffSize = std::min(layout.declaredEnd, v1At) - kChunkHeader;
        } else {
            image.originalListInRiff = std::min(at, riffEnd) - listAt;
        }
    }
    image.originalHead = image.head;
    image.originalList = image.list;
    image.originalTrailing = image.trailing;
    return image;
}

bool SetInfoText(RiffImage& image, std::string_view entryId, const QString& text)
{
    if (entryId.size() != 4)
        return false;
    const std::string sjis = CodePage::fromUnicode(text, '?');
    if (image.list.empty()) {
        if (sjis.empty())
            return false;
        image.list = newList();
        image.listPad = (image.head.size() + image.preLength) & 1u ? 1 : 0;
    } else if (image.list.size() < kRiffHeader) {
        // A LIST whose size field leaves no room for its own type holds nothing: it
        // is renewed in place, so that the entry lands where readers look.
        if (sjis.empty())
            return false;
        image.list = newList();
    }
    Walk w = walkEntries(image.list);
    const Entry* found = findEntry(w, image.list, entryId);
    Bytes data(sjis.begin(), sjis.end());
    data.push_back(0);
    if (data.size() & 1u)
        data.push_back(0);
    const std::uint32_t sizeField = std::uint32_t(sjis.size() + 1);

    if (found) {
        const auto first = image.list.begin() + std::ptrdiff_t(found->at);
        if (sjis.empty()) {
            image.list.erase(first, first + std::ptrdiff_t(kChunkHeader + found->area));
        } else {
            writeU32LE(image.list.data() + found->at + 4, sizeField);
            const auto dataAt = first + std::ptrdiff_t(kChunkHeader);
            image.list.erase(dataAt, dataAt + std::ptrdiff_t(found->area));
            image.list.insert(image.list.begin() + std::ptrdiff_t(found->at + kChunkHeader), data.begin(), data.end());
        }
    } else {
        if (sjis.empty())
            return false;
        const Entry* iid3 = findEntry(w, image.list, kIid3);
        const std::size_t at = iid3 ? iid3->at : w.end;
        Bytes entry;
        appendId(entry, entryId);
        appendU32(entry, sizeField);
        entry.insert(entry.end(), data.begin(), data.end());
        image.list.insert(image.list.begin() + std::ptrdiff_t(at), entry.begin(), entry.end());
    }
    setListSize(image.list);
    return true;
}

std::optional<V1Block> GetV1Block(const RiffImage& image)
{
    V1Block block{};
    if (image.trailing.size() == kV1Bytes && startsWith(image.trailing, "TAG")) {
        std::copy(image.trailing.begin(), image.trailing.end(), block.begin());
        return block;
    }
    if (std::optional<std::size_t> at = visibleIid3(image)) {
        const auto from = image.list.begin() + std::ptrdiff_t(*at);
        if (!startsWith(ByteView(&*from, kV1Bytes), "TAG"))
            return std::nullopt;
        std::copy(from, from + std::ptrdiff_t(kV1Bytes), block.begin());
        return block;
    }
    return std::nullopt;
}

void PutV1Block(RiffImage& image, const V1Block& block, bool inside)
{
    if (image.trailing.size() == kV1Bytes && startsWith(image.trailing, "TAG")) {
        image.trailing.assign(block.begin(), block.end());
        return;
    }
    if (std::optional<std::size_t> at = visibleIid3(image)) {
        if (startsWith(ByteView(image.list.data() + *at, kV1Bytes), "TAG")) {
            std::copy(block.begin(), block.end(), image.list.begin() + std::ptrdiff_t(*at));
            return;
        }
    }
    // The IID3 entry is read as the file's last 128 bytes: only a list at the end of the
    // file can hold it.
    if (inside && image.form == Form::Rmp3 && image.postLength == 0 && image.trailing.empty()) {
        if (image.list.empty()) {
            image.list = newList();
            image.listPad = (image.head.size() + image.preLength) & 1u ? 1 : 0;
        }
        // After an entry of odd size its pad byte comes first: a list of odd size would
        // be followed by one, and the block would no longer end the file.
        if (image.list.size() & 1u)
            image.list.push_back(0);
        appendId(image.list, kIid3);
        appendU32(image.list, kV1Bytes);
        image.list.insert(image.list.end(), block.begin(), block.end());
        setListSize(image.list);
        return;
    }
    image.trailing.assign(block.begin(), block.end());
}

RiffImage WrapAsRiffMp3(std::uint64_t audioFrom, std::uint64_t n, const std::optional<V1Block>& block, bool inside)
{
    RiffImage image;
    image.form = Form::Rmp3;
    image.fromFile = false;
    appendId(image.head, "RIFF");
    appendU32(image.head, 0); // set by RenderRiff
    appendId(image.head, "RMP3");
    appendId(image.head, "data");
    appendU32(image.head, std::uint32_t(n));
    image.preFrom = audioFrom;
    image.preLength = n;
    image.listPad = (image.head.size() + n) & 1u ? 1 : 0;
    image.list = newList();
    if (block) {
        if (inside) {
            appendId(image.list, kIid3);
            appendU32(image.list, kV1Bytes);
            image.list.insert(image.list.end(), block->begin(), block->end());
            setListSize(image.list);
        } else {
            image.trailing.assign(block->begin(), block->end());
        }
    }
    return image;
}

std::uint32_t ListSize(const RiffImage& image)
{
    return image.list.size() >= kChunkHeader ? readU32LE(image.list.data() + 4) : 0;
}

QString RefusalText(RiffRefusal refusal)
{
    switch (refusal) {
    case RiffRefusal::TooLarge:
        return QStringLiteral("RIFF のサイズが 4GB を超えるため書き込めません。");
    case RiffRefusal::OpenAudio:
        return QStringLiteral("data チャンクのサイズが記録されていないため、タグを書き込むと音声が変わります。"
                              "書き込みを中止しました。");
    case RiffRefusal::ListOutOfReach:
        return QStringLiteral("RIFF のチャンク構造が壊れているため、書き込むとタグが読めなくなります。"
                              "書き込みを中止しました。");
    case RiffRefusal::V1InsideChunk:
        return QStringLiteral("ファイル末尾の ID3v1 タグが RIFF のチャンクと重なっているため、書き込むとチャンクの内容が変わります。"
                              "書き込みを中止しました。");
    case RiffRefusal::None:
        break;
    }
    return {};
}

RiffPlan RenderRiff(const RiffImage& image)
{
    const bool listKept = image.fromFile && image.listPad == 0 && image.list == image.originalList;
    const std::uint64_t listAt = image.preFrom + image.preLength;
    // A list of odd size is followed by its pad byte.
    const std::size_t listTail = image.list.size() & 1u;
    const std::uint64_t listBytes =
        listKept ? image.list.size() + image.originalListTail : image.listPad + image.list.size() + listTail;

    Bytes head = image.head;
    std::uint64_t riffSize;
    if (image.fromFile) {
        riffSize = image.originalRiffSize;
        if (image.listInRiff)
            riffSize = riffSize + listBytes - image.originalListInRiff;
    } else {
        riffSize = head.size() + image.preLength + listBytes + image.postLength - 8;
    }
    if (riffSize > 0xFFFFFFFFu)
        return {{}, RiffRefusal::TooLarge};
    if (!listKept && listAt >= image.openAudioAt)
        return {{}, RiffRefusal::OpenAudio};
    // An ID3v1 block appended after audio that runs to the end of the file would be
    // played as its last bytes.
    const bool trailingAdded = image.originalTrailing.empty() && !image.trailing.empty();
    if (trailingAdded && image.openAudioAt != UINT64_MAX)
        return {{}, RiffRefusal::OpenAudio};
    // A write that changes no tag bytes leaves the RIFF size as the file has it, even
    // where the walk would count it otherwise: readers that trust it must see the same file.
    const bool tagsKept = image.fromFile && listKept && image.trailing == image.originalTrailing;
    if (!tagsKept)
        writeU32LE(head.data() + 4, std::uint32_t(riffSize));

    RiffPlan out;
    FilePlan& plan = out.plan;
    if (image.fromFile && head == image.originalHead)
        plan.push_back(Piece::source(0, head.size()));
    else
        plan.push_back(Piece::memory(std::move(head)));
    if (image.preLength)
        plan.push_back(Piece::source(image.preFrom, image.preLength));
    if (listKept) {
        if (listBytes)
            plan.push_back(Piece::source(listAt, listBytes));
    } else if (!image.list.empty()) {
        Bytes list(image.listPad, 0);
        list.insert(list.end(), image.list.begin(), image.list.end());
        list.resize(list.size() + listTail, 0);
        plan.push_back(Piece::memory(std::move(list)));
    }
    if (image.postLength)
        plan.push_back(Piece::source(image.postFrom, image.postLength));
    if (image.fromFile && image.trailing == image.originalTrailing) {
        if (!image.trailing.empty())
            plan.push_back(Piece::source(image.postFrom + image.postLength, image.trailing.size()));
    } else if (!image.trailing.empty()) {
        plan.push_back(Piece::memory(image.trailing));
    }
    // Readers disagree on where such a RIFF ends: a rewritten block, or a RIFF size
    // that ends where it begins, changes the chunk for some of them.
    if (image.v1InsideChunk && !tagsKept)
        return {{}, RiffRefusal::V1InsideChunk};
    if (image.listInsideChunk && !listKept)
        return {{}, RiffRefusal::ListOutOfReach};
    // A list that readers find only by scanning the end of the file must stay there.
    if (image.listByScan && !image.list.empty()) {
        std::uint64_t total = 0;
        for (const Piece& p : plan)
            total += p.original ? p.length : p.bytes.size();
        const std::uint64_t newListAt = image.head.size() + image.preLength + (listKept ? 0 : image.listPad);
        if (total - newListAt > kListScanTailBytes)
            return {{}, RiffRefusal::ListOutOfReach};
    }
    return out;
}

} // namespace quillory::riff

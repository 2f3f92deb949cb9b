/*
 * Reads chosen fields straight from one file. ReadFileFields opens it, picks the side and format
 * by the first bytes or the ".wma" extension, and fills one result per id through readId3v2,
 * readRiff, the ID3v1 helpers or the WMA side. The helpers write into out by index, so out must
 * already hold one entry per id.
 */
#include "tags/FieldRead.h"

#include "model/Genres.h"
#include "platform/FileAccess.h"
#include "platform/Limits.h"
#include "tags/Id3v1.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Loader.h"
#include "tags/LoaderWma.h"
#include "tags/Riff.h"

#include <algorithm>

namespace quillory {

namespace {

using Results = std::vector<FileFieldText>;

bool readId3v2(FileReader& file, std::span<const std::string_view> ids, Results& out)
{
    const id3v2::HeadTag tag = id3v2::ReadHeadTag(file, true);
    if (!tag.readable())
        return tag.status == id3v2::HeadTag::Status::None;
    const ByteView whole(tag.bytes.data(), tag.bytes.size());
    const int version = tag.header.version;
    // Frames run from after the 10-byte header and any extended header to the declared size. Both
    // bounds are clamped to the bytes read, and end never falls before start, so a cut tag gives a
    // shorter or empty body.
    const std::size_t start = std::min<std::size_t>(10 + id3v2::ExtendedHeaderLength(whole), whole.size());
    const std::size_t end =
        std::max(start, std::min<std::size_t>(10 + std::size_t(tag.header.size), whole.size()));
    Bytes body(whole.begin() + std::ptrdiff_t(start), whole.begin() + std::ptrdiff_t(end));
    const bool unsync = (tag.header.flags & id3v2::kFlagUnsync) != 0;
    // Before 2.4 the whole tag is unsynchronised; a 2.4 header flag covers every frame.
    if (unsync && version < 4)
        id3v2::Deunsynchronise(body);
    const ByteView view(body.data(), body.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        out[i].text = id3v2::GetFrameText(view, version, ids[i], unsync && version >= 4).text;
    return true;
}

void readRiff(FileReader& file, std::span<const std::string_view> ids, Results& out)
{
    bool listRead = false;
    Bytes list;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string_view info = riff::InfoIdFor(ids[i]);
        if (info == ids[i]) {
            out[i].possible = false; // no INFO entry can hold it (track, composer, ...)
            continue;
        }
        // The LIST chunk is found and read once, and only when some field has an INFO entry.
        if (!listRead) {
            listRead = true;
            const riff::ChunkOffsets off = riff::FindRiffChunks(file, riff::Find::ListOnly);
            std::uint8_t head[8] = {};
            if (off.list >= 0 && file.readAt(std::uint64_t(off.list), head, 8) == 8) {
                const std::uint64_t at = std::uint64_t(off.list);
                // The size field plus the 8-byte header, cut to what the file holds; a chunk over
                // the limit is not read, so every field reads empty.
                const std::uint64_t len = std::min<std::uint64_t>(std::uint64_t(readU32LE(head + 4)) + 8,
                                                                  file.size() - at);
                if (len <= limits::kMaxInfoChunkBytes && !file.readAt(at, std::size_t(len), list))
                    list.clear();
            }
        }
        out[i].text = riff::GetInfoText(ByteView(list.data(), list.size()), info);
    }
}

} // namespace

std::vector<FileFieldText> ReadFileFields(const QString& path, std::span<const std::string_view> ids23,
                                          PrimarySide side, const TagOptions& options, const GenreTable* genres,
                                          bool* readable)
{
    Results out(ids23.size());
    // Without a readable pointer the flag goes to a local, so the code below can set it
    // unconditionally.
    bool dummy = true;
    bool& ok = readable ? *readable : dummy;
    ok = true;
    // With no ids the file is never opened and readable stays true.
    if (ids23.empty())
        return out;
    FileReader file;
    if (!file.open(path)) {
        ok = false;
        return out;
    }

    if (side == PrimarySide::V1) {
        std::uint8_t tail[128];
        if (file.size() >= 128 && file.readAt(file.size() - 128, tail, 128) == 128) {
            const ByteView block(tail, 128);
            if (IsV1Block(block))
                for (std::size_t i = 0; i < ids23.size(); ++i)
                    out[i].text = V1FieldText(block, ids23[i], genres);
        } else if (file.size() >= 128) {
            ok = false;
        }
        return out;
    }

    std::uint8_t head[4] = {};
    const ByteView first(head, file.readAt(0, head, sizeof head));
    if (startsWith(first, "RIFF"))
        readRiff(file, ids23, out);
    else if (startsWith(first, "ID3"))
        ok = readId3v2(file, ids23, out);
    else if (LowerExtension(path) == QLatin1String(".wma")) {
        if (std::unique_ptr<WmaSide> wma = OpenWmaSide(path, options, nullptr, &file)) {
            for (std::size_t i = 0; i < ids23.size(); ++i)
                out[i].text = wma->frameText(ids23[i]);
        } else {
            ok = false;
        }
    }
    return out;
}

} // namespace quillory

#pragma once
// RIFF MP3 (form "RMP3") and WAVE files: the chunk walk, the LIST/INFO chunk and
// its sub-chunks (zero-terminated Shift-JIS texts).
#include "platform/Bytes.h"
#include "platform/FileAccess.h"

#include <QString>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quillory::riff {

enum class Form { None, Rmp3, Wave };
// Form of a file from its first 12 bytes ("RIFF" and "RMP3"/"WAVE").
Form FormOf(ByteView first12);

// The LIST/INFO byte scan looks at this many bytes at the end of the file.
inline constexpr std::uint64_t kListScanTailBytes = 256;

struct ChunkOffsets {
    long long data = -1; // offset of the "data" chunk header
    long long list = -1; // offset of the "LIST" chunk header of type "INFO"
    bool listByScan = false; // found by the scan of the file's end, not by the walk
    // The single answer most callers want: LIST when found, else data, else -1.
    long long result() const { return list >= 0 ? list : data; }
};
enum class Find { Both = 0, DataOnly = 1, ListOnly = 2 };
// Walks the top-level chunks of the RIFF file, then falls back to the byte scan
// ("data" from offset 36 in the first 64 bytes, "LIST" of type "INFO" in the last
// 256 bytes) when the walk found neither; a file that is not RIFF gives -1 for both.
ChunkOffsets FindRiffChunks(FileReader& file, Find what = Find::Both);

// A top-level chunk as the walk found it.
struct RiffChunk {
    std::uint64_t at = 0; // of the chunk header
    std::array<std::uint8_t, 4> id{};
    std::uint32_t size = 0;
    bool listInfo = false; // "LIST" of type "INFO"
    bool fits = true;      // its data lies within the walked range
    bool idIs(std::string_view four) const;
};
struct RiffLayout {
    std::uint64_t declaredEnd = 0; // 8 + the RIFF size field
    std::vector<RiffChunk> chunks;
    // Just after the last chunk that fits, its pad byte included when the range holds it.
    std::uint64_t end = 12;
};
// Walks the top-level chunks from offset 12 up to rangeEnd. A header inside the RIFF
// size is followed whatever its id; beyond it (a RIFF size that tells too little) only
// chunks with a printable id are. A chunk that does not fit ends the walk and is kept
// with fits = false. Each step goes over the data and a pad byte.
RiffLayout WalkRiffChunks(FileReader& file, std::uint64_t rangeEnd);

// Offset of the first "LIST" in the buffer when its type is "INFO", else -1.
long FindListInfo(ByteView buffer);
// INFO entry ids follow the ID3v2 frame id rule: three capitals, then a capital or digit.
bool IsValidEntryId(const std::uint8_t* p);
// Whether the byte at next (after an entry of entrySize bytes, before end) is a pad
// byte to step over: a zero (an id never starts with one), or after an odd entry any
// byte an entry id follows where none starts at it (some writers pad with other
// values; others do not pad at all).
bool IsPadByte(ByteView list, std::size_t next, std::size_t end, std::uint32_t entrySize);
// Offset of sub-chunk id within a buffer that begins at "LIST", or -1.
long FindInfoEntry(ByteView list, std::string_view id);
// Text of sub-chunk id (Shift-JIS up to its size or first zero), empty otherwise.
QString GetInfoText(ByteView list, std::string_view id);
// INFO id of a field named by its ID3v2.3 frame id (INAM, IART, ...; others unchanged).
std::string_view InfoIdFor(std::string_view frameId23);

} // namespace quillory::riff

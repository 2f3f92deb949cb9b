#pragma once
// The field ids the readers are asked for: every ID3v2.3 id a column is read from,
// and a few the program never maps (they must read as nothing, never crash).
#include <array>
#include <string_view>

namespace quillory::fuzz {

inline constexpr std::array<std::string_view, 20> kFieldIds = {
    "TIT2", "TPE1", "TALB", "TRCK", "TYER", "COMM", "TCON", "TCOP", "TCOM", "TEXT",
    "TPUB", "TPOS", "APIC", "USLT", "WXXX", "TSSE", "TENC", "TPE2", "TXXX", "TDRC"};

} // namespace quillory::fuzz

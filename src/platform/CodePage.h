#pragma once
// Code page 932 (Shift-JIS as Japanese Windows writes it) through glibc iconv's
// "CP932" table: 0x8160 <-> U+FF5E, 0x815F <-> U+FF3C, 0x817C <-> U+FF0D and the
// NEC/IBM extensions. The tables are built once from iconv and then used without locks.
#include "platform/Bytes.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <string>

namespace quillory::CodePage {

// Character shown for bytes that form no CP932 character (what Japanese Windows shows).
inline constexpr char16_t kUndecodable = u'\u30FB';

// Decodes the bytes; an invalid or cut sequence becomes kUndecodable per bad byte.
// Decoding stops at nothing: callers cut at a zero byte where the format says so.
QString toUnicode(ByteView bytes);
// Decodes only when every byte sequence is valid CP932 (the strict conversion).
[[nodiscard]] std::optional<QString> toUnicodeStrict(ByteView bytes);

// Encodes to CP932. A character CP932 cannot hold (including every character outside
// the basic plane) becomes `replacement`. A character the table maps only one way
// (U+301C, U+2212, U+00A5, ...) becomes its best-fit byte, which reads back as another
// character. `lossless` is false when either happened.
std::string fromUnicode(QStringView text, char replacement = ' ', bool* lossless = nullptr);
// True when the text comes back unchanged from its CP932 bytes: every character maps
// both ways, and the bytes do not also form UTF-8 (which decodeLegacyText would take;
// e.g. "茫洋" or half-width "ﾓｵ", one Japanese word in a few thousand).
bool canEncode(QStringView text);
// Length in CP932 bytes (best-fit bytes as written), counting an unmappable character
// as one byte: the size of fromUnicode's result.
int encodedLength(QStringView text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF) and hold at least one multi-byte sequence.
bool isNonAsciiUtf8(ByteView bytes);

// Text of unknown origin in an 8-bit slot (ID3v2 encoding 0, ID3v1, RIFF INFO, lists):
// UTF-8 when the bytes are UTF-8 with non-ASCII bytes (what Linux programs write), else
// CP932 when valid, else Latin-1 (the ID3 standard's encoding). CP932 cut inside its
// last double-byte character (fixed-width fields of older programs) still reads as
// CP932, the cut byte shown as kUndecodable. Nothing is cut at a zero byte.
QString decodeLegacyText(ByteView bytes);

// True when byte b starts a double-byte CP932 character.
constexpr bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Largest prefix of CP932 bytes of at most maxBytes that does not split a double-byte
// character (the bytes are assumed to be CP932 text).
std::size_t cutAtCharBoundary(ByteView bytes, std::size_t maxBytes);

} // namespace quillory::CodePage

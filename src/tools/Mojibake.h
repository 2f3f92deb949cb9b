#pragma once
// Mojibake repair: Japanese text whose bytes were decoded with the wrong code page and
// saved again. A repair is proposed only when undoing the wrong decoding is exact
// (decoding the repair's bytes the wrong way gives back the text character for
// character) and the result reads better as Japanese than the text did; anything else
// is left as it is, so that Western text with accents and real Japanese never change.
#include <QString>
#include <QStringView>
#include <optional>

namespace quillory {

enum class MojibakeKind {
    Cp932AsLatin1,      // Shift-JIS bytes shown as ISO-8859-1 ("\x83A\x83j\x83\x81")
    Cp932AsWindows1252, // Shift-JIS bytes shown as Windows-1252 ("ƒAƒjƒ\x81")
    Utf8AsCp932,        // UTF-8 bytes shown as Shift-JIS ("縺ゅ≠")
    Utf8AsLatin1,       // UTF-8 bytes shown as ISO-8859-1 ("ã\x81\x82")
    Utf8AsWindows1252,  // UTF-8 bytes shown as Windows-1252 ("ã\x81‚")
};

struct MojibakeRepair {
    QString text;
    MojibakeKind kind;
};

// The repair of the text, or nothing when the text is not such mojibake.
std::optional<MojibakeRepair> FindMojibakeRepair(QStringView text);
// The repaired text, or the text as it was.
QString RepairMojibake(QStringView text);

// Windows-1252 as the Linux decoders (ICU, browsers) read it: the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the
// same value, so every byte has one character and back.
QString DecodeWindows1252(QByteArrayView bytes);
// Nothing when a character has no Windows-1252 byte.
std::optional<QByteArray> EncodeWindows1252(QStringView text);

} // namespace quillory

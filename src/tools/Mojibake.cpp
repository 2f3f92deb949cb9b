#include "tools/Mojibake.h"

#include "platform/CodePage.h"

#include <QList>
#include <algorithm>
#include <array>
#include <cstdint>

namespace quillory {

namespace {

// Windows-1252 0x80-0x9F; the undefined bytes stand for themselves (C1 controls).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

ByteView bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

std::optional<QByteArray> encodeLatin1(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
        out.append(char(c.unicode()));
    }
    return out;
}

std::optional<QByteArray> encodeCp932(QStringView text)
{
    bool lossless = true;
    const std::string bytes = CodePage::fromUnicode(text, ' ', &lossless);
    if (!lossless)
        return std::nullopt;
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool isFullWidthKana(char32_t c)
{
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || c == 0x30FB;
}
bool isHalfWidthKana(char32_t c) { return c >= 0xFF66 && c <= 0xFF9D; }
bool isIdeograph(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005;
}
// Japanese punctuation and full-width forms: what the Shift-JIS symbol rows hold
// beside the kana.
bool isJapanesePunctuation(char32_t c) { return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E); }

// A kanji of JIS level 1, the common ones (Shift-JIS 0x889F-0x9872).
bool isLevel1Kanji(char32_t c)
{
    if (c > 0xFFFF || !isIdeograph(c))
        return false;
    const char16_t u = char16_t(c);
    const std::optional<QByteArray> b = encodeCp932(QStringView(&u, 1));
    if (!b || b->size() != 2)
        return false;
    const int code = (std::uint8_t((*b)[0]) << 8) | std::uint8_t((*b)[1]);
    return code >= 0x889F && code <= 0x9872;
}

// Characters that ordinary Japanese text is made of: kana, Japanese punctuation and
// the common kanji. Mojibake of Japanese is poorer in them (rare kanji, symbols,
// Latin letters), so a repair must raise their share of the non-ASCII characters.
struct Share {
    int common = 0;
    int nonAscii = 0;
};
Share commonJapanese(QStringView text)
{
    Share s;
    for (char32_t c : text.toUcs4()) {
        if (c < 0x80)
            continue;
        ++s.nonAscii;
        if (isFullWidthKana(c) || isJapanesePunctuation(c) || isLevel1Kanji(c))
            ++s.common;
    }
    return s;
}
bool richerInJapanese(QStringView repair, QStringView text)
{
    const Share r = commonJapanese(repair), t = commonJapanese(text);
    return r.nonAscii > 0 && std::int64_t(r.common) * std::max(t.nonAscii, 1) > std::int64_t(t.common) * r.nonAscii;
}

// The scripts and symbols Japanese titles are written with (Latin, Greek and Cyrillic
// letters, punctuation and symbols, CJK, kana, full-width forms, emoji). A wrong
// decoding lands anywhere in Unicode, mostly elsewhere.
bool usedInJapanese(char32_t c)
{
    return c < 0x0180 || (c >= 0x0370 && c <= 0x04FF) || (c >= 0x2000 && c <= 0x2BFF) ||
           (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Text that can be shown as Japanese: some kana or kanji, nothing a decoder puts
// where it failed (replacement characters, controls, private use, lone halves), and
// no script Japanese text does not use.
bool readsAsJapanese(QStringView text)
{
    bool japanese = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return false;
        }
        if (isControl(c) || c == 0xFFFD || !usedInJapanese(c))
            return false;
        japanese = japanese || isFullWidthKana(c) || isHalfWidthKana(c) || isIdeograph(c);
    }
    return japanese;
}

// Shift-JIS read one byte a character leaves text that could also be Western: an
// accented letter or a typographic quote followed by an ASCII letter makes a kanji
// ("Pokémon", "Rock’n’Roll"). Real mojibake shows itself by a C1 control (bytes
// 0x81-0x9F in ISO-8859-1, 0x81 in both), by kana or Japanese punctuation (lead bytes
// 0x81-0x83), or by two kanji in a row of which one ends in a non-ASCII byte, which
// in Western text would take three accented letters or symbols in a row.
bool plainlyShiftJis(QStringView mojibake, QStringView repair, const QByteArray& bytes)
{
    for (QChar c : mojibake)
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return true;
    qsizetype i = 0;
    bool previousKanji = false, previousStrong = false;
    for (QChar ch : repair) { // Shift-JIS characters are all in the basic plane
        const char32_t c = ch.unicode();
        const bool pair = i + 1 < bytes.size() && CodePage::isLeadByte(std::uint8_t(bytes[i]));
        const bool strong = pair && std::uint8_t(bytes[i + 1]) >= 0x80;
        i += pair ? 2 : 1;
        if (isFullWidthKana(c) || (c >= 0x3000 && c <= 0x303F))
            return true;
        const bool kanji = isIdeograph(c);
        if (kanji && previousKanji && (strong || previousStrong))
            return true;
        previousKanji = kanji;
        previousStrong = strong;
    }
    return false;
}

// UTF-8, or UTF-8 cut inside its last character.
bool looksLikeUtf8(const QByteArray& bytes)
{
    if (CodePage::isNonAsciiUtf8(bytesOf(bytes)))
        return true;
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const std::uint8_t b = std::uint8_t(bytes[bytes.size() - back]);
        if (b < 0x80)
            return false;
        if (b >= 0xC0) {
            const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > back && (bytes.size() == back || CodePage::isNonAsciiUtf8(bytesOf(bytes.chopped(back))));
        }
    }
    return false;
}

// Whether a Shift-JIS pair of the bytes ends in an ASCII byte. In UTF-8 read as
// Shift-JIS that happens only where a character ends just before an ASCII letter;
// in real Japanese it is common ("洋" is 0x97 0x6D), and there the UTF-8 reading
// borrows the letter ("茫洋" gives "朗m"), as does the "・" a decoder put for a lost
// byte (0x81 0x45).
bool pairEndsInAscii(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (!CodePage::isLeadByte(std::uint8_t(bytes[i])))
            continue;
        if (i + 1 < bytes.size() && std::uint8_t(bytes[i + 1]) < 0x80)
            return true;
        ++i;
    }
    return false;
}

std::optional<QString> decodeUtf8Strict(const QByteArray& bytes)
{
    if (!CodePage::isNonAsciiUtf8(bytesOf(bytes)))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::optional<QString> decodeCp932Strict(const QByteArray& bytes)
{
    return CodePage::toUnicodeStrict(bytesOf(bytes));
}

struct WrongDecoding {
    MojibakeKind kind;
    std::optional<QByteArray> (*wrongEncode)(QStringView); // mojibake -> the original bytes
    QString (*wrongDecode)(const QByteArray&);             // what made the mojibake
    std::optional<QString> (*rightDecode)(const QByteArray&);
    std::optional<QByteArray> (*rightEncode)(QStringView);
};

QString decodeLatin1(const QByteArray& b) { return QString::fromLatin1(b); }
QString decode1252(const QByteArray& b) { return DecodeWindows1252(b); }
QString decodeCp932(const QByteArray& b) { return CodePage::toUnicode(bytesOf(b)); }
std::optional<QByteArray> encode1252(QStringView t) { return EncodeWindows1252(t); }
std::optional<QByteArray> encodeUtf8(QStringView t) { return t.toUtf8(); }

// Tried in this order: UTF-8 is the surest sign (its byte patterns hardly occur by
// chance), Shift-JIS read as one byte a character next, UTF-8 read as Shift-JIS last.
const WrongDecoding kDecodings[] = {
    {MojibakeKind::Utf8AsLatin1, encodeLatin1, decodeLatin1, decodeUtf8Strict, encodeUtf8},
    {MojibakeKind::Utf8AsWindows1252, encode1252, decode1252, decodeUtf8Strict, encodeUtf8},
    {MojibakeKind::Cp932AsLatin1, encodeLatin1, decodeLatin1, decodeCp932Strict, encodeCp932},
    {MojibakeKind::Cp932AsWindows1252, encode1252, decode1252, decodeCp932Strict, encodeCp932},
    {MojibakeKind::Utf8AsCp932, encodeCp932, decodeCp932, decodeUtf8Strict, encodeUtf8},
};

} // namespace

QString DecodeWindows1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const std::uint8_t b = std::uint8_t(ch);
        out.append(QChar(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char16_t(b)));
    }
    return out;
}

std::optional<QByteArray> EncodeWindows1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        int b = -1;
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[std::size_t(i)] == u)
                b = 0x80 + i;
        if (b < 0)
            return std::nullopt;
        out.append(char(b));
    }
    return out;
}

std::optional<MojibakeRepair> FindMojibakeRepair(QStringView text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return std::nullopt;
    for (const WrongDecoding& d : kDecodings) {
        const std::optional<QByteArray> bytes = d.wrongEncode(text);
        if (!bytes)
            continue;
        const std::optional<QString> repair = d.rightDecode(*bytes);
        if (!repair || !readsAsJapanese(*repair))
            continue;
        // The way back must be exact, character for character.
        const std::optional<QByteArray> again = d.rightEncode(*repair);
        if (!again || *again != *bytes || d.wrongDecode(*again) != text)
            continue;
        if (!richerInJapanese(*repair, text))
            continue;
        const bool shiftJis = d.kind == MojibakeKind::Cp932AsLatin1 || d.kind == MojibakeKind::Cp932AsWindows1252;
        // Bytes that are UTF-8 (perhaps cut) made Japanese-looking mojibake of their
        // own when read as Shift-JIS: one step back is not the text.
        if (shiftJis && (!plainlyShiftJis(text, *repair, *bytes) || looksLikeUtf8(*bytes)))
            continue;
        if (d.kind == MojibakeKind::Utf8AsCp932 && pairEndsInAscii(*bytes))
            continue;
        return MojibakeRepair{*repair, d.kind};
    }
    return std::nullopt;
}

QString RepairMojibake(QStringView text)
{
    const std::optional<MojibakeRepair> r = FindMojibakeRepair(text);
    return r ? r->text : text.toString();
}

} // namespace quillory

/*
 * Converts between Unicode and CP932 bytes using two tables built from iconv on first use. The
 * decode table is indexed by single byte or by lead/trail pair. The encode table is indexed by BMP
 * code point and is checked against the decode table, so decodeTable is always built first.
 * toUnicode replaces bad bytes, toUnicodeStrict refuses them, and decodeLegacyText picks ASCII,
 * UTF-8, CP932 or Latin-1; the other functions size and cut text for fixed-width fields.
 */
#include "platform/CodePage.h"

#include <array>
#include <bitset>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace quillory::CodePage {
namespace {

// Decoding: single bytes and, for each lead byte, 256 trail bytes. 0 means "no character".
struct DecodeTable {
    std::array<char16_t, 256> single{};
    std::array<std::array<char16_t, 256>, 256> dbl{};
};

// Encoding: one entry per BMP code point, 0 = not representable. Values below 0x100 are
// single bytes stored as themselves; double bytes are stored as lead << 8 | trail.
// bestFit marks the one-way mappings of the table (U+301C -> 0x8160, which reads back
// as U+FF5E; U+00A5 -> 0x5C; ...): they give a byte, but not the character back.
struct EncodeTable {
    std::array<std::uint16_t, 65536> code{};
    std::bitset<65536> bestFit;
};

// Gives 0 when iconv fails, leaves input unconsumed, or produces anything other than exactly two
// output bytes; out holds four units' worth of space so a surrogate pair is seen and rejected.
char16_t convertOne(iconv_t cd, const char* in, std::size_t len)
{
    char16_t out[4] = {};
    char* inp = const_cast<char*>(in);
    std::size_t inLeft = len;
    char* outp = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    // Resetting the conversion state makes each call independent of the one before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == std::size_t(-1) || inLeft != 0)
        return 0;
    if (sizeof out - outLeft != 2)
        return 0; // produced nothing or a surrogate pair: not a single BMP character
    return out[0];
}

const DecodeTable& decodeTable()
{
    // call_once builds the table exactly once even when several threads ask first at the same
    // time; the 256 by 256 array of 16-bit units (128 KiB) is kept on the heap.
    static std::unique_ptr<DecodeTable> table;
    static std::once_flag once;
    std::call_once(once, [] {
        auto t = std::make_unique<DecodeTable>();
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        if (cd == iconv_t(-1)) {
            // Without glibc's CP932 module only ASCII can be decoded.
            for (int b = 1; b < 0x80; ++b)
                t->single[b] = char16_t(b);
        } else {
            // Lead bytes get no single-byte entry, so a lone lead byte maps to nothing.
            for (int b = 1; b < 256; ++b) {
                if (isLeadByte(std::uint8_t(b)))
                    continue;
                char c = char(b);
                t->single[b] = convertOne(cd, &c, 1);
            }
            for (int lead = 0x81; lead <= 0xFC; ++lead) {
                if (!isLeadByte(std::uint8_t(lead)))
                    continue;
                // Only trail bytes 0x40-0xFC are tried; every other pair stays 0.
                for (int trail = 0x40; trail <= 0xFC; ++trail) {
                    const char pair[2] = {char(lead), char(trail)};
                    t->dbl[lead][trail] = convertOne(cd, pair, 2);
                }
            }
            iconv_close(cd);
        }
        table = std::move(t);
    });
    return *table;
}

const EncodeTable& encodeTable()
{
    static std::unique_ptr<EncodeTable> table;
    static std::once_flag once;
    std::call_once(once, [] {
        auto t = std::make_unique<EncodeTable>();
        iconv_t cd = iconv_open("CP932", "UTF-16LE");
        if (cd == iconv_t(-1)) {
            for (int c = 1; c < 0x80; ++c)
                t->code[c] = std::uint16_t(c);
        } else {
            const DecodeTable& back = decodeTable();
            for (int c = 1; c < 0x10000; ++c) {
                // Surrogate code points cannot be encoded on their own and keep code 0.
                if (c >= 0xD800 && c < 0xE000)
                    continue;
                char16_t u = char16_t(c);
                char out[4];
                char* inp = reinterpret_cast<char*>(&u);
                std::size_t inLeft = 2;
                char* outp = out;
                std::size_t outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // Characters iconv cannot encode keep code 0, which fromUnicode treats as not
                // representable.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == std::size_t(-1))
                    continue;
                const std::size_t n = sizeof out - outLeft;
                const std::uint8_t b0 = std::uint8_t(out[0]), b1 = std::uint8_t(out[1]);
                // A mapping is best-fit when its bytes decode back to a different character; a
                // double-byte result is packed as lead << 8 | trail, so lead 0x82 and trail 0xA0
                // store 0x82A0.
                if (n == 1) {
                    t->code[c] = b0;
                    t->bestFit[c] = back.single[b0] != c;
                } else if (n == 2) {
                    t->code[c] = std::uint16_t((b0 << 8) | b1);
                    t->bestFit[c] = back.dbl[b0][b1] != c;
                }
            }
            iconv_close(cd);
        }
        table = std::move(t);
    });
    return *table;
}

bool allAscii(ByteView b)
{
    for (std::uint8_t c : b)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

QString toUnicode(ByteView bytes)
{
    // Latin-1 equals ASCII below 0x80, so pure ASCII skips the table and never builds it.
    if (allAscii(bytes))
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    const DecodeTable& t = decodeTable();
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
        } else if (isLeadByte(b) && i + 1 < bytes.size() && t.dbl[b][bytes[i + 1]] != 0) {
            out.append(QChar(t.dbl[b][bytes[i + 1]]));
            ++i;
        } else if (!isLeadByte(b) && t.single[b] != 0) {
            out.append(QChar(t.single[b]));
        } else {
            out.append(QChar(kUndecodable));
        }
    }
    return out;
}

std::optional<QString> toUnicodeStrict(ByteView bytes)
{
    if (allAscii(bytes))
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    const DecodeTable& t = decodeTable();
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        // NUL needs its own branch because single[0] is 0, which would otherwise read as no
        // character; any unmapped byte or pair makes the whole result empty.
        if (b == 0) {
            out.append(QChar(u'\0'));
        } else if (isLeadByte(b)) {
            if (i + 1 >= bytes.size() || t.dbl[b][bytes[i + 1]] == 0)
                return std::nullopt;
            out.append(QChar(t.dbl[b][bytes[i + 1]]));
            ++i;
        } else if (t.single[b] != 0) {
            out.append(QChar(t.single[b]));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string fromUnicode(QStringView text, char replacement, bool* lossless)
{
    std::string out;
    out.reserve(std::size_t(text.size()) * 2);
    bool ok = true;
    // The encode table is fetched only when a non-ASCII unit appears, so ASCII-only text never
    // builds it.
    const EncodeTable* t = nullptr;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        // After a surrogate pair, c is still the high surrogate, which has no entry, so the pair
        // yields exactly one replacement byte; a lone surrogate does the same.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character, one replacement
        if (!t)
            t = &encodeTable();
        const bool surrogate = c >= 0xD800 && c < 0xE000;
        const std::uint16_t e = surrogate ? 0 : t->code[c];
        if (e == 0) {
            out.push_back(replacement);
            ok = false;
            continue;
        }
        // A best-fit byte beats the replacement, but the character is lost all the same.
        if (t->bestFit[c])
            ok = false;
        // Codes below 0x100 are one byte; others are written lead first, so 0x82A0 gives 0x82 then
        // 0xA0.
        if (e < 0x100) {
            out.push_back(char(e));
        } else {
            out.push_back(char(e >> 8));
            out.push_back(char(e & 0xFF));
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

bool canEncode(QStringView text)
{
    // ASCII-only text always encodes; at the first non-ASCII unit the whole text is encoded once
    // and the loop ends.
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            bool ok = true;
            const std::string sjis = fromUnicode(text, ' ', &ok);
            // Bytes that also form UTF-8 would be read back as UTF-8 (decodeLegacyText).
            return ok && !isNonAsciiUtf8(viewOf(sjis));
        }
    return true;
}

int encodedLength(QStringView text)
{
    // Each character that cannot be encoded, including a surrogate pair, counts as one byte, the
    // size of its replacement.
    return int(fromUnicode(text).size());
}

bool isNonAsciiUtf8(ByteView b)
{
    // The result is true only for well-formed UTF-8 holding at least one multi-byte sequence;
    // empty or pure ASCII input gives false.
    bool nonAscii = false;
    std::size_t i = 0;
    while (i < b.size()) {
        const std::uint8_t c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // C0, C1 and F5 and above are never accepted as lead bytes, which rejects overlong
        // two-byte forms and values past the Unicode range at the first byte.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (b.size() - i < len)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const std::uint8_t t = b[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // This rejects overlong three- and four-byte forms, encoded surrogates and values above
        // U+10FFFF; E0 80 80 builds 0, which is below 0x800, and fails.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        nonAscii = true;
        i += len;
    }
    return nonAscii;
}

QString decodeLegacyText(ByteView bytes)
{
    // The order matters: ASCII, then UTF-8, then strict CP932, then a cut double-byte character at
    // the end, then Latin-1, which never fails.
    if (allAscii(bytes))
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    if (isNonAsciiUtf8(bytes))
        return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    if (std::optional<QString> sjis = toUnicodeStrict(bytes))
        return *sjis;
    // Older programs cut fixed-width fields inside a double-byte character. It counts
    // as such when the rest already holds CP932 beyond ASCII or the cut byte is no
    // Latin-1 letter (0x81-0x9F are control codes there), so that a Latin-1 word
    // ending in a letter such as 0xE9 (a lead byte in CP932) stays Latin-1.
    if (!bytes.empty() && isLeadByte(bytes.back())) {
        // The head is decoded strictly without the trailing lead byte, which then comes back as a
        // single kUndecodable.
        const ByteView head = bytes.first(bytes.size() - 1);
        if (!allAscii(head) || bytes.back() <= 0x9F)
            if (std::optional<QString> sjis = toUnicodeStrict(head))
                return *sjis + QChar(kUndecodable);
    }
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

std::size_t cutAtCharBoundary(ByteView bytes, std::size_t maxBytes)
{
    // The result never splits a lead/trail pair: with "ab", a lead byte, its trail and maxBytes 3,
    // the steps reach 2, the pair would end at 4, and 2 is returned.
    if (bytes.size() <= maxBytes)
        return bytes.size();
    std::size_t i = 0;
    while (i < maxBytes) {
        // A lead byte that is the last byte of the input steps by one, since it has no trail to
        // take.
        std::size_t step = (isLeadByte(bytes[i]) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return i;
}

} // namespace quillory::CodePage

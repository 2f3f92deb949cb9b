/*
 * Converts Japanese and ASCII text between half-width and full-width forms, between hiragana and
 * katakana, and between cases, and classifies single code units as symbols. Full-width conversion
 * reads kHalfToFull directly and joins a half-width letter with a following voiced or semi-voiced
 * mark through merged. Half-width conversion goes the other way through HalfForms, a reverse table
 * built once on first use from that same table and merged, so both directions agree. Hiragana and
 * katakana letters differ by a fixed offset of 0x60. Case mapping runs per code point, so
 * characters outside the BMP map as a whole.
 */
#include "platform/TextMap.h"

#include <QChar>
#include <array>

namespace quillory::TextMap {

namespace {

constexpr char16_t kVoicedMark = 0xFF9E;     // ﾞ
constexpr char16_t kSemiVoicedMark = 0xFF9F; // ﾟ

// Full-width forms of U+FF61-U+FF9F, in code order.
constexpr std::array<char16_t, 0x3F> kHalfToFull = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB,                         // ｡｢｣､･
    0x30F2,                                                         // ｦ
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,                         // ｧｨｩｪｫ
    0x30E3, 0x30E5, 0x30E7, 0x30C3,                                 // ｬｭｮｯ
    0x30FC,                                                         // ｰ
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA,                         // ｱｲｳｴｵ
    0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,                         // ｶｷｸｹｺ
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,                         // ｻｼｽｾｿ
    0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,                         // ﾀﾁﾂﾃﾄ
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE,                         // ﾅﾆﾇﾈﾉ
    0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB,                         // ﾊﾋﾌﾍﾎ
    0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2,                         // ﾏﾐﾑﾒﾓ
    0x30E4, 0x30E6, 0x30E8,                                         // ﾔﾕﾖ
    0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED,                         // ﾗﾘﾙﾚﾛ
    0x30EF, 0x30F3,                                                 // ﾜﾝ
    0x309B, 0x309C,                                                 // ﾞﾟ
};

// Outside U+FF61-U+FF9F the result is 0, which merged and HalfForms treat as no letter.
char16_t halfToFull(char16_t c) { return (c >= 0xFF61 && c <= 0xFF9F) ? kHalfToFull[c - 0xFF61] : 0; }

// The letter a half-width letter and "ﾞ" (or "ﾟ") make together, or 0.
char16_t merged(char16_t half, char16_t mark)
{
    const char16_t full = halfToFull(half);
    if (mark == kVoicedMark) {
        // halfToFull only yields unvoiced letters, so full + 1 is the voiced one: ｶ gives カ
        // (0x30AB), and with ﾞ gives 0x30AC ガ. 0x30C3 is excluded because it is the small ッ from
        // ｯ, whose successor is not a voiced form.
        if ((full >= 0x30AB && full <= 0x30C8 && full != 0x30C3) || (full >= 0x30CF && full <= 0x30DB))
            return full + 1; // カ -> ガ ... ト -> ド, ハ -> バ ... ホ -> ボ
        switch (full) {
        case 0x30A6: return 0x30F4; // ウ -> ヴ
        case 0x30EF: return 0x30F7; // ワ -> ヷ
        case 0x30F2: return 0x30FA; // ヲ -> ヺ
        default: return 0;
        }
    }
    // ハ to ホ sit in triplets of plain, voiced, semi-voiced, so ハ 0x30CF gives パ 0x30D1.
    if (mark == kSemiVoicedMark && full >= 0x30CF && full <= 0x30DB)
        return full + 2; // ハ -> パ ... ホ -> ポ
    return 0;
}

// The half-width spelling of every character in U+3000-U+30FF that has one: one or
// two code units (a letter and its mark), built once from the table above.
struct HalfForms {
    // One slot per code unit U+3000-U+30FF; a zero first unit means no half-width form.
    std::array<std::array<char16_t, 2>, 0x100> forms{};

    HalfForms()
    {
        for (char16_t h = 0xFF61; h <= 0xFF9F; ++h) {
            // Every table value lies in U+3000-U+30FF, so the index stays within the 0x100 slots;
            // the marks ﾞ and ﾟ land on U+309B and U+309C this way.
            forms[halfToFull(h) - 0x3000] = {h, 0};
            for (char16_t mark : {kVoicedMark, kSemiVoicedMark})
                if (const char16_t m = merged(h, mark))
                    forms[m - 0x3000] = {h, mark};
        }
        forms[0x3000 - 0x3000] = {u' ', 0};
        forms[0x3099 - 0x3000] = {kVoicedMark, 0}; // the combining marks too
        forms[0x309A - 0x3000] = {kSemiVoicedMark, 0};
    }
    const std::array<char16_t, 2>* of(char16_t c) const
    {
        if (c < 0x3000 || c > 0x30FF || forms[c - 0x3000][0] == 0)
            return nullptr;
        return &forms[c - 0x3000];
    }
};

const HalfForms& halfForms()
{
    // Built on the first call only; C++ makes the initialisation of a function-local static happen
    // once even across threads.
    static const HalfForms table;
    return table;
}

bool isKatakanaLetter(char16_t c) { return c >= 0x30A1 && c <= 0x30F6; }

// Applies a code point mapping over the text; surrogate pairs go through as one.
template <typename Map>
QString mapCodePoints(QStringView text, Map map)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A valid pair is decoded to one code point, mapped, re-encoded, and i skips the low half.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
            const char32_t m = map(cp);
            if (QChar::requiresSurrogates(m)) {
                out.append(QChar(QChar::highSurrogate(m)));
                out.append(QChar(QChar::lowSurrogate(m)));
            } else {
                out.append(QChar(char16_t(m)));
            }
            ++i;
            continue;
        }
        // A lone surrogate has no code point to map, so it is copied.
        const char32_t m = QChar::isSurrogate(c) ? c : map(char32_t(c)); // a lone half stays as it is
        if (QChar::requiresSurrogates(m)) {
            out.append(QChar(QChar::highSurrogate(m)));
            out.append(QChar(QChar::lowSurrogate(m)));
        } else {
            out.append(QChar(char16_t(m)));
        }
    }
    return out;
}

} // namespace

QString toFullWidth(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            out.append(QChar(0x3000));
        } else if (c >= 0x21 && c <= 0x7E) {
            // Printable ASCII moves to U+FF01-U+FF5E: 'A' 0x41 becomes 0xFF21.
            out.append(QChar(char16_t(c + 0xFEE0)));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            // At the end of the text next is 0, which merged rejects. "ｶﾞ" consumes both units and
            // gives "ガ"; a mark not following a mergeable letter becomes U+309B or U+309C on its
            // own.
            const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            if (const char16_t m = merged(c, next)) {
                out.append(QChar(m));
                ++i;
            } else {
                out.append(QChar(halfToFull(c)));
            }
        } else {
            out.append(QChar(c)); // surrogates are never in the ranges above
        }
    }
    return out;
}

QString toHalfWidth(QStringView text, bool hiraganaToo)
{
    const HalfForms& table = halfForms();
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        if (c == 0x3000) {
            out.append(QChar(u' '));
            continue;
        }
        if (c >= 0xFF01 && c <= 0xFF5E) {
            out.append(QChar(char16_t(c - 0xFEE0)));
            continue;
        }
        if (hiraganaToo && isHiraganaLetter(c))
            c += 0x60;
        if (const auto* form = table.of(c)) {
            out.append(QChar((*form)[0]));
            if ((*form)[1])
                out.append(QChar((*form)[1]));
        } else {
            out.append(ch); // no half-width form: the original character, hiragana included
        }
    }
    return out;
}

QString toHiragana(QStringView text)
{
    QString out(text.toString());
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        // The letters U+30A1-U+30F6 and the iteration marks ヽ ヾ move down by 0x60 to U+3041-U+3096
        // and ゝ ゞ; other characters are left as they are.
        if (isKatakanaLetter(c) || c == 0x30FD || c == 0x30FE)
            ch = QChar(char16_t(c - 0x60));
    }
    return out;
}

QString toKatakana(QStringView text)
{
    QString out(text.toString());
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        if (isHiraganaLetter(c) || c == 0x309D || c == 0x309E)
            ch = QChar(char16_t(c + 0x60));
    }
    return out;
}

QString toUpper(QStringView text)
{
    return mapCodePoints(text, [](char32_t c) { return QChar::toUpper(c); });
}

QString toLower(QStringView text)
{
    return mapCodePoints(text, [](char32_t c) { return QChar::toLower(c); });
}

bool isKatakanaWithHalfForm(char16_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC || (c >= 0x3099 && c <= 0x309C); }

bool isHalfWidthSymbol(char16_t c)
{
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
        (c >= 0x7B && c <= 0x7E) || (c >= 0xFF61 && c <= 0xFF65) || c == 0xFF70;
}

bool isFullWidthSymbol(char16_t c)
{
    return (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
        (c >= 0xFF5B && c <= 0xFF5E) || c == 0x3000 || c == 0x3001 || c == 0x3002 || c == 0x300C || c == 0x300D ||
        c == 0x30FB || c == 0x30FC;
}

} // namespace quillory::TextMap

/*
 * Tests CodePage, which converts between Unicode text and CP932, the Shift-JIS variant used for
 * tag text. It covers lenient and strict decoding, encoding with a replacement byte and a lossless
 * flag, canEncode and encodedLength, cutting bytes at a character boundary, UTF-8 detection, and
 * decodeLegacyText for text of unknown encoding. Most checks are parameterized tests over tables,
 * and each table's name field names its instances. Together they pin one rule: canEncode accepts
 * text only when its encoded bytes read back as the same text, through toUnicode and through
 * decodeLegacyText's UTF-8 check alike.
 */
#include "platform/CodePage.h"

#include "support/Id3v2Builder.h"

#include <gtest/gtest.h>

using namespace quillory;
using quillory::test::bytes;

namespace {

// A character whose bytes and single UTF-16 unit map to each other in both directions.
struct Mapping {
    const char* name;
    Bytes sjis;
    char16_t unicode;
};

// The Microsoft table, not JIS X 0208 as other Shift-JIS tables read it.
const Mapping kMappings[] = {
    {"WaveDashIsFullwidthTilde", bytes({0x81, 0x60}), u'\uFF5E'},
    {"BackslashIsFullwidthReverseSolidus", bytes({0x81, 0x5F}), u'\uFF3C'},
    {"MinusIsFullwidthHyphenMinus", bytes({0x81, 0x7C}), u'\uFF0D'},
    {"NecCircledDigitOne", bytes({0x87, 0x40}), u'\u2460'},
    {"NecRomanNumeralOne", bytes({0x87, 0x54}), u'\u2160'},
    {"HalfwidthKatakanaA", bytes({0xB1}), u'\uFF71'},
    {"HalfwidthIdeographicFullStop", bytes({0xA1}), u'\uFF61'},
    {"HalfwidthKatakanaVoicedMark", bytes({0xDE}), u'\uFF9E'},
    {"HiraganaA", bytes({0x82, 0xA0}), u'\u3042'},
    {"KanjiAsia", bytes({0x88, 0x9F}), u'\u4E9C'},
    {"AsciiBackslashStaysBackslash", bytes({0x5C}), u'\\'},
};

class CodePageMapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(CodePageMapping, DecodesAndEncodesBothWays)
{
    const Mapping& m = GetParam();
    EXPECT_EQ(CodePage::toUnicode(m.sjis), QString(QChar(m.unicode)));
    // toUnicodeStrict returns an optional; comparing it with a QString checks that it holds a
    // value equal to it.
    EXPECT_EQ(CodePage::toUnicodeStrict(m.sjis), QString(QChar(m.unicode)));
    // Starting false shows that fromUnicode sets the flag to true, not merely clears it on loss.
    bool lossless = false;
    const std::string encoded = CodePage::fromUnicode(QString(QChar(m.unicode)), ' ', &lossless);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), m.sjis);
}

// The lambda names each instance after its table entry, so a failure reports the mapping by name.
INSTANTIATE_TEST_SUITE_P(Cp932, CodePageMapping, ::testing::ValuesIn(kMappings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, MixedTextRoundTrips)
{
    const QString text = QStringLiteral("Aあ～ｱ①漢");
    const std::string sjis = CodePage::fromUnicode(text);
    EXPECT_EQ(CodePage::toUnicode(viewOf(sjis)), text);
    // ASCII and half-width katakana take one byte and the rest two: 1 + 2 + 2 + 1 + 2 + 2 = 10.
    EXPECT_EQ(CodePage::encodedLength(text), 1 + 2 + 2 + 1 + 2 + 2);
}

// A character with a best-fit encoding whose bytes decode to a different character.
struct OneWay {
    const char* name;
    char16_t unicode;
    Bytes bestFit;    // what the table gives for it
    char16_t readBack; // what those bytes decode to
};

// The table's one-way mappings: the byte is the nearest Shift-JIS has, but reads back
// as another character, so the character is not encodable.
const OneWay kOneWay[] = {
    {"JisWaveDash", u'\u301C', bytes({0x81, 0x60}), u'\uFF5E'},
    {"MinusSign", u'\u2212', bytes({0x81, 0x7C}), u'\uFF0D'},
    {"YenSign", u'\u00A5', bytes({0x5C}), u'\\'},
    {"DoubleVerticalLine", u'\u2016', bytes({0x81, 0x61}), u'\u2225'},
    {"EmDash", u'\u2014', bytes({0x81, 0x5C}), u'\u2015'},
    {"CentSign", u'\u00A2', bytes({0x81, 0x91}), u'\uFFE0'},
    {"PoundSign", u'\u00A3', bytes({0x81, 0x92}), u'\uFFE1'},
    {"NotSign", u'\u00AC', bytes({0x81, 0xCA}), u'\uFFE2'},
    {"Overline", u'\u203E', bytes({0x7E}), u'~'},
};

class CodePageOneWay : public ::testing::TestWithParam<OneWay> {};

TEST_P(CodePageOneWay, BestFitByteIsReportedAsLoss)
{
    const OneWay& c = GetParam();
    // The character sits between a two-byte kanji and an ASCII letter, showing that only it is
    // affected and the neighbours keep their exact bytes.
    const QString text = QStringLiteral("曲") + QChar(c.unicode) + QStringLiteral("A");
    // Starting true means a false result proves fromUnicode cleared it.
    bool lossless = true;
    const std::string sjis = CodePage::fromUnicode(text, '?', &lossless);
    Bytes expected = bytes({0x8B, 0xC8});
    expected.insert(expected.end(), c.bestFit.begin(), c.bestFit.end());
    expected.push_back('A');
    EXPECT_EQ(Bytes(sjis.begin(), sjis.end()), expected); // better than '?' for Shift-JIS-only tags
    EXPECT_FALSE(lossless);
    EXPECT_FALSE(CodePage::canEncode(text));
    // encodedLength counts the best-fit bytes, so it still matches what fromUnicode wrote even
    // though canEncode is false.
    EXPECT_EQ(CodePage::encodedLength(text), int(expected.size()));
    EXPECT_EQ(CodePage::toUnicode(c.bestFit), QString(QChar(c.readBack)));
}

INSTANTIATE_TEST_SUITE_P(Cp932, CodePageOneWay, ::testing::ValuesIn(kOneWay),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever canEncode accepts comes back unchanged, over the whole basic plane.
TEST(CodePage, EncodableMeansItReadsBackUnchanged)
{
    int encodable = 0;
    for (char32_t u = 1; u < 0x10000; ++u) {
        // Surrogate code units alone are not characters; half a pair is checked in a later test.
        if (u >= 0xD800 && u < 0xE000)
            continue;
        const QString c = QChar(char16_t(u));
        bool lossless = false;
        const std::string sjis = CodePage::fromUnicode(c, '?', &lossless);
        const bool roundTrips = CodePage::toUnicode(viewOf(sjis)) == c;
        // ASSERT stops at the first mismatch and prints the code point in hex.
        ASSERT_EQ(CodePage::canEncode(c), roundTrips) << std::hex << unsigned(u);
        ASSERT_EQ(lossless, roundTrips) << std::hex << unsigned(u);
        ASSERT_EQ(CodePage::encodedLength(c), int(sjis.size())) << std::hex << unsigned(u);
        encodable += roundTrips;
    }
    EXPECT_GT(encodable, 7000); // the table was there: JIS X 0208 alone has 6879 characters
}

struct Invalid {
    const char* name;
    Bytes sjis;
    QString lenient; // toUnicode: one undecodable mark per bad byte
};

// The expected strings show one mark per byte that cannot start a character. Where the trail byte
// is out of range only the lead is marked, and the next byte is read again on its own.
const Invalid kInvalid[] = {
    {"LeadByteCutAtEnd", bytes({0x41, 0x82}), QStringLiteral("A・")},
    {"TrailByteOutOfRange", bytes({0x82, 0x20}), QStringLiteral("・ ")},
    {"UnassignedSingleByte", bytes({0xFD}), QStringLiteral("・")},
    {"UnassignedDoubleByte", bytes({0x85, 0x40}), QStringLiteral("・@")},
};

class CodePageInvalid : public ::testing::TestWithParam<Invalid> {};

TEST_P(CodePageInvalid, StrictRefusesLenientMarks)
{
    const Invalid& c = GetParam();
    // Strict decoding gives no value at all for a bad sequence rather than a marked string.
    EXPECT_FALSE(CodePage::toUnicodeStrict(c.sjis).has_value());
    EXPECT_EQ(CodePage::toUnicode(c.sjis), c.lenient);
}

INSTANTIATE_TEST_SUITE_P(Cp932, CodePageInvalid, ::testing::ValuesIn(kInvalid),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, CharactersOutsideCp932BecomeTheReplacement)
{
    // Characters with no CP932 bytes become the replacement byte passed in and clear lossless.
    const struct {
        QString text;
        std::string expected;
    } cases[] = {
        {QStringLiteral("caf\u00E9"), "caf?"},
        {QString::fromUcs4(U"a\U0001F600b"), "a?b"}, // one replacement for the whole pair
        {QString(QChar(0xD800)), "?"},                // half a pair
    };
    for (const auto& c : cases) {
        bool lossless = true;
        EXPECT_EQ(CodePage::fromUnicode(c.text, '?', &lossless), c.expected) << c.text.toStdString();
        EXPECT_FALSE(lossless);
        EXPECT_FALSE(CodePage::canEncode(c.text));
    }
    EXPECT_TRUE(CodePage::canEncode(QStringLiteral("ＡＢＣ～")));
}

// max is a byte limit; expected is the longest prefix within it that does not end inside a
// two-byte character.
struct Cut {
    const char* name;
    Bytes text;
    std::size_t max;
    std::size_t expected;
};

// With limit 2 in DoubleByteNotSplit the cut would fall after a lead byte, so it moves back to 1.
// A limit of 0 gives 0.
const Cut kCuts[] = {
    {"ShorterThanLimit", bytes({0x41, 0x42}), 5, 2},
    {"AsciiCutExactly", bytes({0x41, 0x42, 0x43}), 2, 2},
    {"DoubleByteNotSplit", bytes({0x41, 0x82, 0xA0}), 2, 1},
    {"DoubleByteFitsWhole", bytes({0x82, 0xA0, 0x82, 0xA2}), 2, 2},
    {"HalfwidthKanaIsOneByte", bytes({0xB1, 0xB2, 0xB3}), 2, 2},
    {"TrailByteValueInAsciiRange", bytes({0x83, 0x5C, 0x41}), 1, 0}, // 0x5C is a trail byte here
    {"ZeroLimit", bytes({0x41}), 0, 0},
};

class CodePageCut : public ::testing::TestWithParam<Cut> {};

TEST_P(CodePageCut, NeverSplitsADoubleByteCharacter)
{
    const Cut& c = GetParam();
    EXPECT_EQ(CodePage::cutAtCharBoundary(c.text, c.max), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cp932, CodePageCut, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// A few real words give CP932 bytes that are also UTF-8; read back they would be taken
// as UTF-8, so they do not count as encodable (an ID3v2 frame takes UTF-16 for them).
TEST(CodePage, TextWhoseBytesAlsoFormUtf8IsNotEncodable)
{
    const struct {
        QString text;
        Bytes sjis;
    } cases[] = {
        {QStringLiteral("茫洋"), bytes({0xE4, 0xA9, 0x97, 0x6D})},
        {QStringLiteral("ﾓｵ"), bytes({0xD3, 0xB5})},
        {QStringLiteral("ﾄｷﾒｷ"), bytes({0xC4, 0xB7, 0xD2, 0xB7})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        bool lossless = false;
        const std::string sjis = CodePage::fromUnicode(c.text, '?', &lossless);
        EXPECT_EQ(Bytes(sjis.begin(), sjis.end()), c.sjis);
        EXPECT_TRUE(lossless); // the bytes themselves are exact
        // decodeLegacyText tries UTF-8 first, so these exact bytes read back as other text. That
        // is why canEncode refuses them while lossless stays true.
        EXPECT_NE(CodePage::decodeLegacyText(c.sjis), c.text);
        EXPECT_FALSE(CodePage::canEncode(c.text));
    }
    // The same characters elsewhere are fine: these bytes are no UTF-8.
    EXPECT_TRUE(CodePage::canEncode(QStringLiteral("茫")));
    EXPECT_TRUE(CodePage::canEncode(QStringLiteral("ﾓｵｷ")));
    EXPECT_TRUE(CodePage::canEncode(QStringLiteral("ﾃｽﾄ")));
}

// isNonAsciiUtf8 is true only for well-formed UTF-8 holding at least one multi-byte sequence.
struct Utf8Case {
    const char* name;
    Bytes bytes;
    bool nonAsciiUtf8;
};

// Overlong forms, encoded surrogates, values above the Unicode range, a cut sequence, a stray
// continuation and a lead without continuation each make the whole input fail. ASCII alone and
// empty input are false because nothing in them is multi-byte.
const Utf8Case kUtf8Cases[] = {
    {"Japanese", bytes({0xE5, 0xA4, 0x9C, 0x41}), true},
    {"TwoByteLatin", bytes({0x43, 0xC3, 0xA9}), true},
    {"FourByteEmoji", bytes({0xF0, 0x9F, 0x98, 0x80}), true},
    {"AsciiOnlyIsNot", bytes({0x41, 0x42}), false},
    {"EmptyIsNot", Bytes(), false},
    {"OverlongSlash", bytes({0xC0, 0xAF}), false},
    {"OverlongThreeByte", bytes({0xE0, 0x80, 0xAF}), false},
    {"Surrogate", bytes({0xED, 0xA0, 0x80}), false},
    {"BeyondUnicode", bytes({0xF4, 0x90, 0x80, 0x80}), false},
    {"CutAtEnd", bytes({0x41, 0xE3, 0x81}), false},
    {"StrayContinuation", bytes({0x81, 0x41}), false},
    {"LeadWithoutContinuation", bytes({0xC3, 0x41}), false},
};

class CodePageUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(CodePageUtf8, StrictWithAMultiByteSequence)
{
    EXPECT_EQ(CodePage::isNonAsciiUtf8(GetParam().bytes), GetParam().nonAsciiUtf8);
}

INSTANTIATE_TEST_SUITE_P(Cp932, CodePageUtf8, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LegacyCase {
    const char* name;
    Bytes bytes;
    QString expected;
};

// Gives the UTF-8 bytes of s as a Bytes vector, so UTF-8 cases can be built from readable text.
Bytes utf8Of(const QString& s)
{
    const QByteArray u = s.toUtf8();
    return Bytes(u.begin(), u.end());
}

// UTF-8 wins only when the whole input is well-formed UTF-8. A Shift-JIS string that merely starts
// like UTF-8, or uses a UTF-8 lead byte, falls through to Shift-JIS.
const LegacyCase kLegacyCases[] = {
    // What Linux programs (ffmpeg, mutagen's default for some tags) write.
    {"Utf8Japanese", utf8Of(QStringLiteral("夜明け")), QStringLiteral("夜明け")},
    {"Utf8Latin", utf8Of(QStringLiteral("Café")), QStringLiteral("Café")},
    {"Utf8Emoji", utf8Of(QString::fromUcs4(U"a\U0001F600")), QString::fromUcs4(U"a\U0001F600")},
    {"Ascii", bytes("Track 01"), QStringLiteral("Track 01")},
    {"SjisJapanese", bytes({0x96, 0xE9, 0x96, 0xBE, 0x82, 0xAF}), QStringLiteral("夜明け")},
    {"SjisWaveDash", bytes({0x81, 0x60}), QStringLiteral("\uFF5E")},
    {"SjisLevel2KanjiWithUtf8LeadByte", bytes({0xE0, 0x5F, 0x93, 0x63}), QStringLiteral("濱田")},
    {"SjisIbmKanji", bytes({0xEE, 0xE0, 0x8B, 0xB4}), QStringLiteral("髙橋")},
    // Half-width katakana whose first bytes form a UTF-8 pair (C3 BD is "ý"): the rest
    // is no UTF-8, so the whole stays Shift-JIS.
    {"SjisHalfwidthStartsLikeUtf8", bytes({0xC3, 0xBD, 0xC4}), QStringLiteral("ﾃｽﾄ")},
    {"SjisHalfwidthMusic", bytes({0xD0, 0xAD, 0xB0, 0xBC, 0xDE, 0xAF, 0xB8}), QStringLiteral("ﾐｭｰｼﾞｯｸ")},
    {"SjisHalfwidthRock", bytes({0xDB, 0xAF, 0xB8}), QStringLiteral("ﾛｯｸ")},
    {"SjisHalfwidthTechno", bytes({0xC3, 0xB8, 0xC9}), QStringLiteral("ﾃｸﾉ")},
    {"SjisHalfwidthKatakana", bytes({0xB6, 0xC0, 0xB6, 0xC5}), QStringLiteral("ｶﾀｶﾅ")},
    // The ID3 standard's encoding, from Western programs: no UTF-8, no Shift-JIS.
    {"Latin1EndingInALeadByte", bytes({0x43, 0x61, 0x66, 0xE9}), QStringLiteral("Café")},
    {"Latin1Umlaut", bytes({0x4D, 0xFC, 0x6C, 0x6C, 0x65, 0x72}), QStringLiteral("Müller")},
    {"Latin1NoBreakSpace", bytes({0x41, 0xA0, 0x42}), QStringLiteral("A\u00A0B")},
    // Shift-JIS cut inside its last character by a 30-byte field of an older program.
    {"SjisCutInLastCharacter", bytes({0x82, 0xA0, 0x82, 0xA2, 0x82}), QStringLiteral("あい・")},
    {"SjisCutAfterAscii", bytes({0x41, 0x42, 0x82}), QStringLiteral("AB・")},
    {"Empty", Bytes(), QString()},
};

// A cut final Shift-JIS character still decodes as Shift-JIS with one mark, while Latin-1 ending
// in a possible lead byte decodes as Latin-1; empty input gives an empty string.
class CodePageLegacy : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(CodePageLegacy, Utf8ThenShiftJisThenLatin1)
{
    EXPECT_EQ(CodePage::decodeLegacyText(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cp932, CodePageLegacy, ::testing::ValuesIn(kLegacyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

/*
 * Checks the text conversions used for ID3v2 frames. DecodeFrameText turns a frame's bytes into a
 * QString under the frame's encoding byte. AnsiToUtf16, WideToUtf16, WideToUtf8, AnsiToUtf8 and
 * WideToAnsi build byte strings that end in a terminator. TextCodeOfFrame, TextCodeName and
 * TextCodeFromName classify and name a frame's encoding. Most cases sit in tables that gtest
 * value-parameterised suites run one by one, each test named after its case's name field, and
 * round-trip tests feed encoder output back into DecodeFrameText so encoders and decoder are
 * checked against each other as well as against fixed bytes.
 */
#include "tags/TextEncoding.h"

#include "support/Id3v2Builder.h"

#include <gtest/gtest.h>

using namespace quillory;
using quillory::test::bytes;

namespace {

// One decoding case. The encoding field is the frame's encoding byte as the table uses it: 0 is
// code page text, 1 is UTF-16 after a byte order mark, 2 is big-endian UTF-16 without a mark, 3 is
// UTF-8, and any other value is read as code page text.
struct DecodeCase {
    const char* name;
    int encoding;
    Bytes text;
    QString expected;
};

const DecodeCase kDecodeCases[] = {
    {"Utf16BigEndianMark", 1, bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00}), QStringLiteral("AB")},
    {"Utf16LittleEndianMark", 1, bytes({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00, 0x00, 0x00}), QStringLiteral("AB")},
    {"Utf16WithoutMarkIsEmpty", 1, bytes({0x41, 0x00, 0x42, 0x00}), QString()},
    {"Utf16EndsAtFirstZeroUnit", 1, bytes({0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00}), QStringLiteral("A")},
    {"Utf16ZeroByteInsideUnitIsNoTerminator", 1, bytes({0xFF, 0xFE, 0x00, 0x30, 0x41, 0x00}),
     QStringLiteral("\u3000A")},
    {"Utf16OddTrailingByteIgnored", 1, bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), QStringLiteral("A")},
    {"Utf16OnlyMark", 1, bytes({0xFF, 0xFE}), QString()},
    {"Utf16HalfMark", 1, bytes({0xFF}), QString()},
    {"Utf16LeSurrogatePairKept", 1, bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), QString::fromUcs4(U"\U0001F600")},
    {"Utf16BeNoMark", 2, bytes({0x00, 0x41, 0x00, 0x42}), QStringLiteral("AB")},
    {"Utf16BeNoMarkTerminated", 2, bytes({0x30, 0x42, 0x00, 0x00, 0x00, 0x41}), QStringLiteral("\u3042")},
    {"Utf8SkipsMark", 3, bytes({0xEF, 0xBB, 0xBF, 0x41}), QStringLiteral("A")},
    {"Utf8ThreeBytes", 3, bytes({0xE3, 0x81, 0x82}), QStringLiteral("\u3042")},
    {"Utf8TwoBytes", 3, bytes({0xC3, 0xA9, 0x00, 0x41}), QStringLiteral("\u00E9")},
    {"Utf8FourBytesGiveSurrogatePair", 3, bytes({0xF0, 0x9F, 0x98, 0x80}), QString::fromUcs4(U"\U0001F600")},
    {"Utf8RareKanjiBeyondBmp", 3, bytes({0xF0, 0xA0, 0x80, 0x8B}), QString::fromUcs4(U"\U0002000B")},
    {"Utf8SequenceCutByEndIsDropped", 3, bytes({0x41, 0xE3, 0x81}), QStringLiteral("A")},
    {"Utf8FourByteSequenceCutByEnd", 3, bytes({0x41, 0xF0, 0x9F, 0x98}), QStringLiteral("A")},
    {"Utf8TerminatorInsideSequenceEndsText", 3, bytes({0x41, 0xE3, 0x00, 0x82, 0x42}), QStringLiteral("A")},
    // Continuation bytes are not checked: a stray one starts a three-byte sequence.
    {"Utf8StrayContinuationByLengthRule", 3, bytes({0x81, 0x41, 0x42}), QChar(char16_t(0x1042))},
    {"Utf8BeyondUnicodeIsReplacement", 3, bytes({0xF7, 0xBF, 0xBF, 0xBF}), QStringLiteral("\uFFFD")},
    {"SjisUpToZeroByte", 0, bytes({0x82, 0xA0, 0x41, 0x00, 0x42}), QStringLiteral("\u3042A")},
    {"SjisWaveDash", 0, bytes({0x81, 0x60}), QStringLiteral("\uFF5E")},
    // Encoding 0 from other programs: UTF-8 (ffmpeg, Linux taggers) or Latin-1.
    {"Encoding0Utf8", 0, bytes({0xE5, 0xA4, 0x9C, 0xE6, 0x98, 0x8E, 0xE3, 0x81, 0x91, 0x00}), QStringLiteral("夜明け")},
    {"Encoding0Latin1", 0, bytes({0x43, 0x61, 0x66, 0xE9, 0x00}), QStringLiteral("Café")},
    {"Encoding0HalfwidthSjisStaysSjis", 0, bytes({0xC3, 0xBD, 0xC4, 0x00}), QStringLiteral("ﾃｽﾄ")},
    {"UnknownEncodingReadAsCodePage", 7, bytes({0x41, 0x42}), QStringLiteral("AB")},
    {"EmptySjis", 0, Bytes(), QString()},
    {"EmptyUtf8", 3, Bytes(), QString()},
};

class DecodeFrameTextCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFrameTextCases, Decodes)
{
    const DecodeCase& c = GetParam();
    // Equality is exact, so a leftover terminator or stray character in the result fails the case.
    // For the stray continuation 81 41 42 the three-byte rule gives (0x1 << 12) | (0x01 << 6) |
    // 0x02 = 0x1042. F7 BF BF BF gives 0x1FFFFF, which is above 0x10FFFF and so comes out as
    // U+FFFD.
    EXPECT_EQ(DecodeFrameText(c.text, c.encoding), c.expected);
}

// The generator makes each case's name the test name. gtest accepts only letters, digits and
// underscores there and rejects duplicate names, so every name in a table is one unique
// identifier.
INSTANTIATE_TEST_SUITE_P(TextEncoding, DecodeFrameTextCases, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With Utf16Mark::Default the bool picks the byte order: true writes the FF FE mark and
// little-endian units, false writes FE FF and big-endian units. Both end in a two-byte zero unit.
TEST(TextEncodingUtf16, AnsiToUtf16FollowsTheByteOrderOption)
{
    const Bytes ab = bytes("AB");
    EXPECT_EQ(AnsiToUtf16(ab, Utf16Mark::Default, true), bytes({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00, 0x00, 0x00}));
    EXPECT_EQ(AnsiToUtf16(ab, Utf16Mark::Default, false), bytes({0xFE, 0xFF, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00}));
}

// An explicit mark wins over the bool: BigEndian with true still writes FE FF 30 42, and None
// writes the units with no mark and only the terminator. An empty string still gets its mark and
// terminator, four bytes in all.
TEST(TextEncodingUtf16, ExplicitMarksOverrideTheOption)
{
    const QString a = QStringLiteral("\u3042");
    EXPECT_EQ(WideToUtf16(a, Utf16Mark::BigEndian, true), bytes({0xFE, 0xFF, 0x30, 0x42, 0x00, 0x00}));
    EXPECT_EQ(WideToUtf16(a, Utf16Mark::LittleEndian, false), bytes({0xFF, 0xFE, 0x42, 0x30, 0x00, 0x00}));
    EXPECT_EQ(WideToUtf16(a, Utf16Mark::None, true), bytes({0x30, 0x42, 0x00, 0x00}));
    EXPECT_EQ(WideToUtf16(QString(), Utf16Mark::LittleEndian), bytes({0xFF, 0xFE, 0x00, 0x00}));
}

// The Shift-JIS pair 82 A0 becomes the unit 0x3042, and conversion stops at the zero byte, so the
// 0x41 after it is not written. The second call ends on a lone lead byte 0x82 and yields no value
// rather than a shortened string.
TEST(TextEncodingUtf16, AnsiToUtf16ConvertsShiftJisAndStopsAtTerminator)
{
    EXPECT_EQ(AnsiToUtf16(bytes({0x82, 0xA0, 0x00, 0x41}), Utf16Mark::LittleEndian),
              bytes({0xFF, 0xFE, 0x42, 0x30, 0x00, 0x00}));
    EXPECT_FALSE(AnsiToUtf16(bytes({0x41, 0x82}), Utf16Mark::LittleEndian).has_value());
}

// The text mixes BMP characters with U+1F600, so both byte orders must write and read back a
// surrogate pair. Encoding 1 learns the order from the mark, while the Utf16Mark::None output is
// read under encoding 2, which has no mark to go by.
TEST(TextEncodingUtf16, EncodedTextDecodesBack)
{
    const QString text = QString::fromUcs4(U"曲名～\U0001F600");
    for (Utf16Mark mark : {Utf16Mark::LittleEndian, Utf16Mark::BigEndian}) {
        const Bytes encoded = WideToUtf16(text, mark);
        EXPECT_EQ(DecodeFrameText(encoded, 1), text);
    }
    EXPECT_EQ(DecodeFrameText(WideToUtf16(text, Utf16Mark::None), 2), text);
}

struct Utf8Case {
    const char* name;
    QString text;
    Bytes expected;
};

// Each expected value ends in exactly one zero byte. The bounds pin the length choice: U+07FF is
// the last two-byte value (DF BF) and U+0800 the first three-byte one (E0 A0 80). A surrogate pair
// becomes one four-byte sequence, and a lone low surrogate 0xDC00 becomes EF BF BD, the UTF-8 form
// of U+FFFD.
const Utf8Case kUtf8Cases[] = {
    {"Ascii", QStringLiteral("A"), bytes({0x41, 0x00})},
    {"Empty", QString(), bytes({0x00})},
    {"TwoBytes", QStringLiteral("\u00E9"), bytes({0xC3, 0xA9, 0x00})},
    {"TwoBytesUpperBound", QStringLiteral("\u07FF"), bytes({0xDF, 0xBF, 0x00})},
    {"ThreeBytes", QStringLiteral("\u3042"), bytes({0xE3, 0x81, 0x82, 0x00})},
    {"ThreeBytesLowerBound", QStringLiteral("\u0800"), bytes({0xE0, 0xA0, 0x80, 0x00})},
    {"SurrogatePairAsFourBytes", QString::fromUcs4(U"\U0001F600"), bytes({0xF0, 0x9F, 0x98, 0x80, 0x00})},
    {"LastPlane", QString::fromUcs4(U"\U0010FFFD"), bytes({0xF4, 0x8F, 0xBF, 0xBD, 0x00})},
    {"LoneSurrogateIsReplacement", QString(QChar(0xDC00)), bytes({0xEF, 0xBF, 0xBD, 0x00})},
};

class WideToUtf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(WideToUtf8Cases, EncodesWithOneTerminator)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(WideToUtf8(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, WideToUtf8Cases, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Code page input goes through Unicode, so 82 A0 comes out as E3 81 82, the UTF-8 form of U+3042.
// The single byte 0xFD gives no value.
TEST(TextEncodingUtf8, AnsiToUtf8)
{
    EXPECT_EQ(AnsiToUtf8(bytes("A")), bytes({0x41, 0x00}));
    EXPECT_EQ(AnsiToUtf8(bytes({0x82, 0xA0})), bytes({0xE3, 0x81, 0x82, 0x00}));
    EXPECT_FALSE(AnsiToUtf8(bytes({0xFD})).has_value());
}

TEST(TextEncodingUtf8, EncodedTextDecodesBack)
{
    const QString text = QString::fromUcs4(U"Ｑuillory 𠀋 テスト é");
    Bytes encoded = WideToUtf8(text);
    EXPECT_EQ(DecodeFrameText(encoded, 3), text);
    // The same bytes as an independent encoder gives.
    encoded.pop_back();
    // QString::toUtf8 gives no terminator, which is why the zero byte is popped first. Equality
    // then shows that the four-byte sequences match Qt's own encoder.
    const QByteArray reference = text.toUtf8();
    EXPECT_EQ(encoded, Bytes(reference.begin(), reference.end()));
}

struct AnsiCase {
    const char* name;
    QString text;
    Bytes expected;
};

// WideToAnsi cases, each ending in one zero byte. A leading U+FEFF is dropped. A leading U+FFFE
// makes every later unit swap its bytes, so 0x4100 becomes 'A' (41) and 0x4230 becomes U+3042 (82
// A0). A character with no Shift-JIS form becomes one blank 0x20, and a surrogate pair counts as a
// single character, giving one blank.
const AnsiCase kAnsiCases[] = {
    {"Ascii", QStringLiteral("AB"), bytes({0x41, 0x42, 0x00})},
    {"Kana", QStringLiteral("\u3042\uFF71"), bytes({0x82, 0xA0, 0xB1, 0x00})},
    {"LittleEndianMarkDropped", QStringLiteral("\uFEFFA"), bytes({0x41, 0x00})},
    // A big-endian text read as little-endian: mark FFFE, every unit swapped.
    {"BigEndianMarkSwapsUnits", QString::fromUtf16(u"\uFFFE\u4100\u4230"), bytes({0x41, 0x82, 0xA0, 0x00})},
    {"UnmappableBecomesBlank", QStringLiteral("a\u00E9b"), bytes({0x61, 0x20, 0x62, 0x00})},
    {"PairBecomesOneBlank", QString::fromUcs4(U"\U0001F600"), bytes({0x20, 0x00})},
    {"Empty", QString(), bytes({0x00})},
};

class WideToAnsiCases : public ::testing::TestWithParam<AnsiCase> {};

TEST_P(WideToAnsiCases, ConvertsWithTerminator)
{
    const AnsiCase& c = GetParam();
    EXPECT_EQ(WideToAnsi(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, WideToAnsiCases, ::testing::ValuesIn(kAnsiCases),
                         [](const auto& info) { return std::string(info.param.name); });

// content is a whole frame body starting with its encoding byte. hasLanguage says three language
// bytes follow that byte, as in comment frames, and the mark is looked for after them.
struct CodeCase {
    const char* name;
    Bytes content;
    bool hasLanguage;
    int expected;
};

// For encoding 1 the code comes from the two bytes after the encoding byte, or after the language:
// FF FE gives kCodeUtf16Le, FE FF gives kCodeUtf16Be, and anything else or too few bytes gives
// kCodeUnknown. In CommentLanguageIsNoMark, FF FE 'n' is taken as the language, so the bytes
// checked are 41 00. A byte outside the table, 0x09, comes back as its own value 9.
const CodeCase kCodeCases[] = {
    {"Sjis", bytes({0x00, 0x41}), false, kCodeSjis},
    {"Utf16Le", bytes({0x01, 0xFF, 0xFE, 0x41, 0x00}), false, kCodeUtf16Le},
    {"Utf16Be", bytes({0x01, 0xFE, 0xFF, 0x00, 0x41}), false, kCodeUtf16Be},
    {"Utf16NoMark", bytes({0x01, 0x41, 0x00}), false, kCodeUnknown},
    {"Utf16Cut", bytes({0x01, 0xFF}), false, kCodeUnknown},
    {"Utf16BeNoMark", bytes({0x02, 0x00, 0x41}), false, kCodeUtf16BeNoMark},
    {"Utf8", bytes({0x03, 0x41}), false, kCodeUtf8},
    {"OtherByteIsItsOwnValue", bytes({0x09}), false, 9},
    {"CommentLooksPastLanguage", bytes({0x01, 'j', 'p', 'n', 0xFE, 0xFF, 0x00, 0x00}), true, kCodeUtf16Be},
    {"CommentLanguageIsNoMark", bytes({0x01, 0xFF, 0xFE, 'n', 0x41, 0x00}), true, kCodeUnknown},
    {"Empty", Bytes(), false, kCodeUnknown},
};

class TextCodeOfFrameCases : public ::testing::TestWithParam<CodeCase> {};

TEST_P(TextCodeOfFrameCases, ReadsEncodingAndMark)
{
    const CodeCase& c = GetParam();
    EXPECT_EQ(TextCodeOfFrame(c.content, c.hasLanguage), c.expected);
}

INSTANTIATE_TEST_SUITE_P(TextEncoding, TextCodeOfFrameCases, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// TextCodeName and TextCodeFromName are not inverse everywhere. Both UTF-16 names map back to
// encoding 1 and Utf8 to 3, while kCodeUtf16BeNoMark, kCodeUnknown and 4 have an empty name that
// maps to -1. The lookup is case-sensitive ("sjis" gives -1), yet the bare "Utf16" is accepted as
// 1.
TEST(TextCode, NamesAndBack)
{
    const struct {
        int code;
        const char* name;
        int back;
    } cases[] = {
        {kCodeSjis, "Sjis", 0},        {kCodeUtf16Be, "Utf16 be", 1}, {kCodeUtf16Le, "Utf16 le", 1},
        {kCodeUtf8, "Utf8", 3},        {kCodeUtf16BeNoMark, "", -1},  {kCodeUnknown, "", -1},
        {4, "", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextCodeName(c.code), QString::fromLatin1(c.name)) << c.code;
        EXPECT_EQ(TextCodeFromName(QString::fromLatin1(c.name)), c.back) << c.name;
    }
    EXPECT_EQ(TextCodeFromName(QStringLiteral("Utf16")), 1);
    EXPECT_EQ(TextCodeFromName(QStringLiteral("sjis")), -1);
}

// AND does not depend on order, so only the set of codes matters. Two LE codes stay LE, and LE
// with BE or with Utf8 gives the BE name. Utf8 with Sjis gives Sjis, and no frames leave
// kCodeUnknown, whose name is empty.
TEST(TextCode, CombiningCodesOverATag)
{
    // The loader ANDs the codes of the frames it reads, starting from all ones.
    auto combine = [](std::initializer_list<int> codes) {
        int running = kCodeUnknown;
        for (int c : codes)
            running &= c;
        return TextCodeName(running);
    };
    const Bytes le = bytes({0x01, 0xFF, 0xFE, 0x41, 0x00});
    const Bytes be = bytes({0x01, 0xFE, 0xFF, 0x00, 0x41});
    const int leCode = TextCodeOfFrame(le, false);
    const int beCode = TextCodeOfFrame(be, false);
    EXPECT_EQ(combine({leCode, leCode}), QStringLiteral("Utf16 le"));
    EXPECT_EQ(combine({leCode, leCode, beCode}), QStringLiteral("Utf16 be"));
    EXPECT_EQ(combine({leCode, kCodeUtf8}), QStringLiteral("Utf16 be"));
    EXPECT_EQ(combine({kCodeUtf8, kCodeSjis}), QStringLiteral("Sjis"));
    EXPECT_EQ(combine({}), QString());
}

} // namespace

// The width, kana and case tables where the oracle script (tests/tools/textmap_oracle.py)
// cannot speak: sequences, the choices we made on purpose, case mapping, and text
// outside the basic plane.
#include "platform/TextMap.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;

namespace {

using Map = std::function<QString(QStringView)>;

struct MapCase {
    const char* name;
    Map map;
    const char16_t* in;
    const char16_t* want;
};

const Map kFull = [](QStringView s) { return TextMap::toFullWidth(s); };
const Map kHalf = [](QStringView s) { return TextMap::toHalfWidth(s, false); };
const Map kHalfHiragana = [](QStringView s) { return TextMap::toHalfWidth(s, true); };
const Map kHiragana = [](QStringView s) { return TextMap::toHiragana(s); };
const Map kKatakana = [](QStringView s) { return TextMap::toKatakana(s); };
const Map kUpper = [](QStringView s) { return TextMap::toUpper(s); };
const Map kLower = [](QStringView s) { return TextMap::toLower(s); };

const MapCase kCases[] = {
    // Voiced marks merge with the letter before them on the way up, and only with it.
    {"VoicedMarksMerge", kFull, u"ｶﾞｷﾞｸﾞﾊﾟﾋﾟﾎﾞ", u"ガギグパピボ"},
    {"VuAndWaWoMerge", kFull, u"ｳﾞｧﾜﾞｦﾞ", u"ヴァヷヺ"},
    {"MarkWithoutTakerStaysSpacing", kFull, u"ｱﾞﾝﾟ", u"ア゛ン゜"},
    {"LeadingMarkIsSpacing", kFull, u"ﾞｶ", u"゛カ"},
    {"SemiVoicedOnlyOnHaRow", kFull, u"ｶﾟ", u"カ゜"},
    {"MarkAfterFullWidthLetterStaysApart", kFull, u"カﾞ", u"カ゛"},
    {"DoubleMarkTakesOne", kFull, u"ｶﾞﾞ", u"ガ゛"},
    {"PunctuationUp", kFull, u"｢ｱｲ｣､ｰ･｡", u"「アイ」、ー・。"},
    {"AsciiAndSpaceUp", kFull, u"A z 0~\\", u"Ａ\u3000ｚ\u3000０～＼"},
    {"HiraganaStayUp", kFull, u"あがabc", u"あがａｂｃ"},
    {"KanjiAndLatin1StayUp", kFull, u"漢字¥é", u"漢字¥é"},
    // On the way down the marks split off again.
    {"VoicedSplit", kHalf, u"ガギヴパヷヺ", u"ｶﾞｷﾞｳﾞﾊﾟﾜﾞｦﾞ"},
    {"CombiningMarksBecomeHalfMarks", kHalf, u"カ\u3099ハ\u309A", u"ｶﾞﾊﾟ"},
    {"NoHalfFormStays", kHalf, u"ヵヶヮヰヱヸヹヽヾ", u"ヵヶヮヰヱヸヹヽヾ"},
    {"HiraganaStayWithoutFlag", kHalf, u"がＡ", u"がA"},
    {"FullWidthTildeAndBackslashDown", kHalf, u"～＼　", u"~\\ "},
    {"WaveDashIsNotTilde", kHalf, u"〜", u"〜"},
    {"HiraganaDownWithFlag", kHalfHiragana, u"がぱゔっ", u"ｶﾞﾊﾟｳﾞｯ"},
    {"HiraganaWithoutHalfFormStay", kHalfHiragana, u"ゐゑゎゕゖ", u"ゐゑゎゕゖ"},
    // Kana, letter for letter.
    {"SmallKaKeBothWays", kHiragana, u"ヵヶヴヽヾ", u"ゕゖゔゝゞ"},
    {"SmallKaKeBack", kKatakana, u"ゕゖゔゝゞ", u"ヵヶヴヽヾ"},
    {"NoSingleHiraganaStays", kHiragana, u"ヷヸヹヺヿｶ", u"ヷヸヹヺヿｶ"},
    {"DigraphYoriStays", kKatakana, u"ゟー", u"ゟー"},
    // Case: code point by code point, the simple mapping.
    {"SharpSStays", kUpper, u"straße", u"STRAßE"},
    {"GreekAndCyrillicUp", kUpper, u"αβγ жз", u"ΑΒΓ ЖЗ"},
    {"FullWidthLatinUp", kUpper, u"ａｂｃ", u"ＡＢＣ"},
    {"DeseretUpOutsideBasicPlane", kUpper, u"\U00010428x", u"\U00010400X"},
    {"DeseretDownOutsideBasicPlane", kLower, u"\U00010400X", u"\U00010428x"},
};

class TextMapCases : public ::testing::TestWithParam<MapCase> {};

TEST_P(TextMapCases, MapsAsIntended)
{
    const MapCase& c = GetParam();
    const QString in = QString::fromUtf16(c.in);
    EXPECT_EQ(c.map(in), QString::fromUtf16(c.want));
}

INSTANTIATE_TEST_SUITE_P(All, TextMapCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pairs of surrogates come out whole from every mapping, wherever they stand: between
// letters that merge, after a half-width letter, alone at the end, and a lone half
// (which stays as it was).
TEST(TextMap, NoMappingSplitsOrChangesASurrogatePair)
{
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const QString kanji = QString::fromUtf16(u"\U00020B9F"); // 𠮟, outside the basic plane
    const QString lone = QString(QChar(0xD83D));
    const QString texts[] = {
        QString::fromUtf16(u"ｶ") + emoji + QString::fromUtf16(u"ﾞ"),
        emoji + kanji + QString::fromUtf16(u"aｶﾞ"),
        QString::fromUtf16(u"が") + kanji,
        QString::fromUtf16(u"x") + lone + QString::fromUtf16(u"y"),
        lone,
    };
    for (const Map& map : {kFull, kHalf, kHalfHiragana, kHiragana, kKatakana, kUpper, kLower}) {
        for (const QString& text : texts) {
            const QString out = map(text);
            SCOPED_TRACE(text.toStdString() + " -> " + out.toStdString());
            EXPECT_EQ(out.count(emoji), text.count(emoji));
            EXPECT_EQ(out.count(kanji), text.count(kanji));
            // No half pair appears that was not in the input.
            qsizetype halvesIn = 0, halvesOut = 0;
            for (QChar c : text)
                halvesIn += c.isSurrogate();
            for (QChar c : out)
                halvesOut += c.isSurrogate();
            EXPECT_EQ(halvesOut, halvesIn);
            for (qsizetype i = 0; i < out.size(); ++i) {
                if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
                    ++i;
                    continue;
                }
                if (out[i].isSurrogate())
                    EXPECT_EQ(out[i], QChar(0xD83D)) << "a half pair the input did not have alone";
            }
        }
    }
}

// Every half-width letter and mark comes back from full width unchanged, and so do
// the merged letters.
TEST(TextMap, HalfWidthKanaRoundTrip)
{
    for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
        const QString half(QChar{c});
        EXPECT_EQ(TextMap::toHalfWidth(TextMap::toFullWidth(half), false), half) << int(c);
        for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)}) {
            const QString pair = half + QChar(mark);
            EXPECT_EQ(TextMap::toHalfWidth(TextMap::toFullWidth(pair), false), pair) << int(c) << '+' << int(mark);
        }
    }
}

} // namespace

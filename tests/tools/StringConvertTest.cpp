// The string tools: conversions by option and width class, capitalised words, the
// edits around a target string, and which selected rows a batch takes.
#include "tools/StringConvert.h"

#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Builds a QString from a null-terminated UTF-16 literal so surrogate pairs and lone surrogates in
// the tables reach the code unchanged.
QString u16(const char16_t* s) { return QString::fromUtf16(s); }

// One conversion case: classes is a mask of the Width flags, and exceptions holds the characters
// that, in Capitalize, join a word instead of ending it.
struct ConvertCase {
    const char* name;
    ConvertOption option;
    unsigned classes;
    const char16_t* exceptions;
    const char16_t* in;
    const char16_t* want;
};

// An empty class mask, for options that ignore width classes or for checking that no class means
// no change.
constexpr unsigned kNone = 0;

// Capitalize raises each word's first letter and lowers the rest; the cases show that "é" after
// plain letters and an ASCII letter after a full-width one each start a new word. An apostrophe
// splits "it's" unless it is in the exception list, and the first character is raised even when it
// is an exception. WidthAll overrides any other class bits, and half-width kana with voiced marks
// merge into one full-width character and split back apart.
const ConvertCase kConvertCases[] = {
    // Words: the first letter of each stays upper case.
    {"CapitalizeAscii", ConvertOption::Capitalize, kNone, u"", u"hello world", u"Hello World"},
    {"CapitalizeFullWidth", ConvertOption::Capitalize, kNone, u"", u"ＡＢＣ ＤＥＦ", u"Ａｂｃ Ｄｅｆ"},
    {"CapitalizeKeepsAccentedUpper", ConvertOption::Capitalize, kNone, u"", u"café", u"CafÉ"},
    {"ApostropheSplitsWords", ConvertOption::Capitalize, kNone, u"", u"it's", u"It'S"},
    {"ApostropheInTheListJoins", ConvertOption::Capitalize, kNone, u"'", u"it's", u"It's"},
    {"FullWidthApostropheInTheList", ConvertOption::Capitalize, kNone, u"＇", u"ｉｔ＇ｓ", u"Ｉｔ＇ｓ"},
    {"AsciiAfterFullWidthIsAWordStart", ConvertOption::Capitalize, kNone, u"", u"ａb", u"ＡB"},
    {"FirstCharacterAlwaysUpper", ConvertOption::Capitalize, kNone, u"x", u"xy", u"Xy"},
    {"ExceptionOutsideBasicPlane", ConvertOption::Capitalize, kNone, u"\U0001F600", u"a\U0001F600b c",
     u"A\U0001F600b C"},
    {"UpperEveryScript", ConvertOption::Upper, kNone, u"", u"test ｔｅｓｔ éß", u"TEST ＴＥＳＴ Éß"},
    {"Lower", ConvertOption::Lower, kNone, u"", u"TEST ＴＥＳＴ É", u"test ｔｅｓｔ é"},
    // Width by class.
    {"KanaUpMergesMarks", ConvertOption::ToFullWidth, WidthKana, u"", u"ｶﾞｷﾞ", u"ガギ"},
    {"KanaDownSplitsMarks", ConvertOption::ToHalfWidth, WidthKana, u"", u"ガギ", u"ｶﾞｷﾞ"},
    {"KanaClassLeavesTheRest", ConvertOption::ToFullWidth, WidthKana, u"", u"ｱA1-", u"アA1-"},
    {"DigitsOnly", ConvertOption::ToHalfWidth, WidthDigit, u"", u"Ａ１", u"Ａ1"},
    {"DigitsAndLetters", ConvertOption::ToHalfWidth, WidthDigit | WidthAlpha, u"", u"Ａ１", u"A1"},
    {"LettersUp", ConvertOption::ToFullWidth, WidthAlpha, u"", u"Az09 ", u"Ａｚ09 "},
    {"DigitsUp", ConvertOption::ToFullWidth, WidthDigit, u"", u"Az09 ", u"Az０９ "},
    {"SymbolsUpTakeSpace", ConvertOption::ToFullWidth, WidthSymbol, u"", u"a b-(ｰ)｢ｱ｣", u"a\u3000b－（ー）「ｱ」"},
    {"SpaceOnlyUp", ConvertOption::ToFullWidth, WidthSpace, u"", u"a b-c", u"a\u3000b-c"},
    {"SpaceOnlyDown", ConvertOption::ToHalfWidth, WidthSpace, u"", u"Ａ\u3000－", u"Ａ －"},
    {"NoClassNoChange", ConvertOption::ToFullWidth, kNone, u"", u"ｱbc", u"ｱbc"},
    {"AllUp", ConvertOption::ToFullWidth, WidthAll, u"", u"ｶﾞ a~", u"ガ\u3000ａ～"},
    {"AllDownTurnsHiraganaHalfKatakana", ConvertOption::ToHalfWidth, WidthAll, u"", u"がＡ\u3000漢", u"ｶﾞA 漢"},
    {"AllWinsOverTheOthers", ConvertOption::ToHalfWidth, WidthAll | WidthDigit, u"", u"Ａ１", u"A1"},
    // Kana.
    {"KatakanaToHiraganaWholeText", ConvertOption::KatakanaToHiragana, kNone, u"", u"カタカナｶ abc", u"かたかなｶ abc"},
    {"HiraganaToKatakanaWholeText", ConvertOption::HiraganaToKatakana, kNone, u"", u"ひらがなｶ", u"ヒラガナｶ"},
    {"HiraganaToHalfKatakanaRuns", ConvertOption::HiraganaToHalfKatakana, kNone, u"", u"がっこう カタ", u"ｶﾞｯｺｳ カタ"},
    {"HalfKatakanaToHiraganaRuns", ConvertOption::HalfKatakanaToHiragana, kNone, u"", u"ｶﾞｯｺｳ カタ", u"がっこう カタ"},
    {"HalfKatakanaVuToHiragana", ConvertOption::HalfKatakanaToHiragana, kNone, u"", u"ｳﾞｧｲｵﾘﾝ", u"ゔぁいおりん"},
    // Faults of the described behaviour that we mend (each failed before):
    // the symbols class takes punctuation only: kana, digits and letters among the
    // symbols keep their width, and the full-width brackets past U+FF20 are symbols too.
    {"SymbolsDownLeaveKanaAndDigits", ConvertOption::ToHalfWidth, WidthSymbol, u"", u"（テスト）「あ」１：［Ａ］｛～｝",
     u"(テスト)｢あ｣１:[Ａ]{~}"},
    // The long-vowel mark goes down with the katakana around it.
    {"KanaDownTakesLongVowel", ConvertOption::ToHalfWidth, WidthKana, u"", u"カーテン", u"ｶｰﾃﾝ"},
    // Hiragana are full width already: the full-width conversion leaves them hiragana.
    {"AllUpKeepsHiragana", ConvertOption::ToFullWidth, WidthAll, u"", u"あいうabc", u"あいうａｂｃ"},
    // A hiragana run takes ゔ and the long-vowel mark written with it.
    {"HiraganaRunTakesVuAndLongVowel", ConvertOption::HiraganaToHalfKatakana, kNone, u"", u"らーめん ゔ カー",
     u"ﾗｰﾒﾝ ｳﾞ カー"},
};

// Parameterised fixture so each ConvertCase becomes its own named test.
class ConvertCases : public ::testing::TestWithParam<ConvertCase> {};

// Only the option, the class mask and the exception list are set; the spec's other members keep
// their defaults.
TEST_P(ConvertCases, Converts)
{
    const ConvertCase& c = GetParam();
    ConvertSpec spec;
    spec.option = c.option;
    spec.widthClasses = c.classes;
    spec.capitalExceptions = u16(c.exceptions);
    EXPECT_EQ(ConvertText(u16(c.in), spec), u16(c.want));
}

// Tests are named after each case's name, so those names must stay valid gtest identifiers without
// spaces.
INSTANTIATE_TEST_SUITE_P(All, ConvertCases, ::testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No conversion takes a character outside the basic plane apart.
TEST(ConvertText, EveryOptionKeepsSurrogatePairs)
{
    // Three characters outside the basic plane mixed with half-width kana, hiragana, a space and
    // ASCII, so every option touches text next to a pair.
    const QString text = u16(u"\U0001F600ｶﾞ\U00020B9Fあ a\U0001D400");
    for (ConvertOption option :
         {ConvertOption::Upper, ConvertOption::Lower, ConvertOption::Capitalize, ConvertOption::ToFullWidth,
          ConvertOption::ToHalfWidth, ConvertOption::KatakanaToHiragana, ConvertOption::HiraganaToKatakana,
          ConvertOption::HiraganaToHalfKatakana, ConvertOption::HalfKatakanaToHiragana}) {
        // Both WidthAll and the five single classes combined, in case the two masks take different
        // paths.
        for (unsigned classes : {unsigned(WidthAll), unsigned(WidthKana | WidthAlpha | WidthDigit | WidthSymbol | WidthSpace)}) {
            // The emoji is also the capital exception, so Capitalize must handle a two-unit
            // exception.
            ConvertSpec spec{option, classes, u16(u"\U0001F600")};
            const QString out = ConvertText(text, spec);
            SCOPED_TRACE(int(option));
            // Each pair must come out whole, whatever happened to the characters around it.
            for (const char16_t* pair : {u"\U0001F600", u"\U00020B9F", u"\U0001D400"})
                EXPECT_TRUE(out.contains(u16(pair))) << out.toStdString();
        }
    }
}

// One edit case: prepend puts moved text at the start of the destination, as in "Artist " +
// "Album". With deleteSource false a move copies the text and leaves the source as it was.
struct EditCase {
    const char* name;
    TargetEditOp op;
    TargetSide side;
    const char16_t* target;
    const char16_t* text;
    const char16_t* source;
    const char16_t* destination;
    bool prepend;
    bool deleteSource;
    const char16_t* wantSource;
    const char16_t* wantDestination;
};

// Before keeps the text from the target on ("- Title"), while BeforeWithTarget also drops the
// target (" Title"). A Replace or a Delete of the target itself that would leave the source empty
// keeps it unchanged, yet a side delete may empty it. A missing target changes neither text.
const EditCase kEditCases[] = {
    {"InsertBefore", TargetEditOp::Insert, TargetSide::Before, u" - ", u"!", u"A - B - C", u"", false, true,
     u"A! - B - C", u""},
    {"InsertAfter", TargetEditOp::Insert, TargetSide::After, u" - ", u"!", u"A - B - C", u"", false, true,
     u"A - !B - C", u""},
    {"InsertTargetMissing", TargetEditOp::Insert, TargetSide::Before, u"x", u"!", u"A - B", u"", false, true,
     u"A - B", u""},
    {"InsertIsCaseSensitive", TargetEditOp::Insert, TargetSide::Before, u"a", u"!", u"A", u"", false, true, u"A",
     u""},
    {"ReplaceEvery", TargetEditOp::Replace, TargetSide::Itself, u"a", u"aa", u"banana", u"", false, true,
     u"baanaanaa", u""},
    {"ReplaceToEmptyKeeps", TargetEditOp::Replace, TargetSide::Itself, u"ab", u"", u"abab", u"", false, true, u"abab",
     u""},
    {"DeleteItself", TargetEditOp::Delete, TargetSide::Itself, u"-", u"", u"a-b-c", u"", false, true, u"abc", u""},
    {"DeleteItselfToEmptyKeeps", TargetEditOp::Delete, TargetSide::Itself, u"x", u"", u"xx", u"", false, true, u"xx",
     u""},
    {"DeleteBefore", TargetEditOp::Delete, TargetSide::Before, u"-", u"", u"Artist - Title", u"", false, true,
     u"- Title", u""},
    {"DeleteBeforeWithTarget", TargetEditOp::Delete, TargetSide::BeforeWithTarget, u"-", u"", u"Artist - Title", u"",
     false, true, u" Title", u""},
    {"DeleteAfter", TargetEditOp::Delete, TargetSide::After, u"-", u"", u"Artist - Title", u"", false, true,
     u"Artist -", u""},
    {"DeleteTargetAfter", TargetEditOp::Delete, TargetSide::AfterWithTarget, u"-", u"", u"Artist - Title", u"", false,
     true, u"Artist ", u""},
    {"DeleteMayEmpty", TargetEditOp::Delete, TargetSide::AfterWithTarget, u"A", u"", u"Artist", u"", false, true, u"",
     u""},
    {"MoveTargetAfterToEnd", TargetEditOp::Move, TargetSide::AfterWithTarget, u"-", u"", u"Artist - Title", u"Album ",
     false, true, u"Artist ", u"Album - Title"},
    {"MoveBeforeToStart", TargetEditOp::Move, TargetSide::Before, u"-", u"", u"Artist - Title", u"Album", true, true,
     u"- Title", u"Artist Album"},
    {"MoveKeepsSource", TargetEditOp::Move, TargetSide::After, u"-", u"", u"Artist - Title", u"", false, false,
     u"Artist - Title", u" Title"},
    {"MoveTargetMissing", TargetEditOp::Move, TargetSide::After, u"+", u"", u"Artist - Title", u"Album", false, true,
     u"Artist - Title", u"Album"},
    {"EmptyTargetChangesNothing", TargetEditOp::Replace, TargetSide::Itself, u"", u"x", u"abc", u"", false, true,
     u"abc", u""},
    // A target that is half a surrogate pair never matches inside the pair.
    {"HalfPairTargetNotFoundInPair", TargetEditOp::Replace, TargetSide::Itself, u"\xD83D", u"x", u"a\U0001F600b", u"",
     false, true, u"a\U0001F600b", u""},
    {"HalfPairTargetDoesNotSplitOnInsert", TargetEditOp::Insert, TargetSide::After, u"\xDE00", u"x", u"\U0001F600",
     u"", false, true, u"\U0001F600", u""},
    {"WholePairTarget", TargetEditOp::Delete, TargetSide::Before, u"\U0001F600", u"", u"a\U0001F600b", u"", false,
     true, u"\U0001F600b", u""},
};

class EditCases : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditCases, Edits)
{
    const EditCase& c = GetParam();
    TargetEdit edit;
    edit.op = c.op;
    edit.side = c.side;
    edit.target = u16(c.target);
    edit.text = u16(c.text);
    edit.prepend = c.prepend;
    edit.deleteSource = c.deleteSource;
    // Returns the new source and the new destination together, so a move can be checked on both
    // sides at once.
    const TargetEditResult r = ApplyTargetEdit(u16(c.source), u16(c.destination), edit);
    EXPECT_EQ(r.source, u16(c.wantSource));
    EXPECT_EQ(r.destination, u16(c.wantDestination));
}

INSTANTIATE_TEST_SUITE_P(All, EditCases, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With sameField set, a move whose destination is the source field leaves both texts as they were
// instead of taking and re-adding text.
TEST(ApplyTargetEdit, MoveIntoTheSourceFieldItselfChangesNothing)
{
    TargetEdit edit;
    edit.op = TargetEditOp::Move;
    edit.side = TargetSide::After;
    edit.target = QStringLiteral("-");
    edit.sameField = true;
    const TargetEditResult r = ApplyTargetEdit(QStringLiteral("a-b"), QStringLiteral("a-b"), edit);
    EXPECT_EQ(r.source, QStringLiteral("a-b"));
    EXPECT_EQ(r.destination, QStringLiteral("a-b"));
}

// Splits at the first "-" only, so the later "-" always stays within one part.
TEST(SplitAtTarget, TakesAndKeepsByTheFirstOccurrence)
{
    const struct {
        TargetSide side;
        const char* kept;
        const char* taken;
    } cases[] = {
        {TargetSide::Before, "-b-c", "a"},
        {TargetSide::BeforeWithTarget, "b-c", "a-"},
        {TargetSide::After, "a-", "b-c"},
        {TargetSide::AfterWithTarget, "a", "-b-c"},
    };
    for (const auto& c : cases) {
        const TargetSplit s = SplitAtTarget(u"a-b-c", u"-", c.side);
        EXPECT_TRUE(s.found);
        EXPECT_EQ(s.kept, QString::fromUtf8(c.kept));
        EXPECT_EQ(s.taken, QString::fromUtf8(c.taken));
    }
    // With no match, found is false, the whole text is kept and nothing is taken.
    const TargetSplit missing = SplitAtTarget(u"abc", u"-", TargetSide::Before);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.kept, QStringLiteral("abc"));
    EXPECT_TRUE(missing.taken.isEmpty());
}

// ---- Rows ----------------------------------------------------------------------------

ListRow& addRow(RowStore& store, const QString& path, const QString& tagKind, bool read, bool selected)
{
    // Only rows marked read get a caption and a tag kind; unread rows keep an empty caption, which
    // the batch and row-change tests use to tell them apart.
    ListRow& row = store.AddPlaceholderRow(path, path, false);
    if (read) {
        row.caption = QString::number(store.count());
        row.sub[ColTagKind] = tagKind;
    }
    row.selected = selected;
    return row;
}

// Selected rows are 0, 2, 3, 4 and 5. Row 2 is dropped for tag kind "not", the wave file in row 3
// is kept, and unread rows 4 and 5 are loaded first and then judged on what the loader wrote. That
// gives a batch of 0, 3 and 5 over five progress steps.
TEST(GatherTextBatch, TakesSelectedRowsAndDropsThoseWithoutTags)
{
    RowStore store;
    addRow(store, "/m/a.mp3", "ID3v2.3", true, true);
    addRow(store, "/m/b.mp3", "ID3v2.3", true, false); // not selected
    addRow(store, "/m/c.mp3", "not", true, true);
    addRow(store, "/m/d.wav", "riff", true, true);
    addRow(store, "/m/e.mp3", "", false, true); // read on the way; it has no tags
    addRow(store, "/m/f.mp3", "", false, true); // read on the way; tagged
    std::vector<int> loaded;
    test::ScriptedPrompt prompt;
    const std::vector<int> batch = GatherTextBatch(
        store,
        [&](int i) {
            loaded.push_back(i);
            store.row(i).caption = QString::number(i + 1);
            store.row(i).sub[ColTagKind] = i == 4 ? QStringLiteral("not") : QStringLiteral("ID3v2.4");
        },
        prompt);
    EXPECT_EQ(batch, (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(loaded, (std::vector<int>{4, 5}));
    EXPECT_EQ(prompt.max, 5);
    EXPECT_EQ(prompt.steps, 5);
    // Batch and selection stay equal.
    EXPECT_EQ(store.selectedIndexes(), batch);
}

// After swapping to the ID3v1 side, tag kind "not" no longer excludes a row; only the ".WAV" file,
// matched regardless of letter case, is dropped. No row is unread, so no loader is passed.
TEST(GatherTextBatch, Id3v1SideDropsWaveFilesOnly)
{
    RowStore store;
    addRow(store, "/m/a.mp3", "ID3v2.3", true, true);
    addRow(store, "/m/b.mp3", "", true, true);
    addRow(store, "/m/C.WAV", "riff", true, true);
    store.SwapTagBlocks(PrimarySide::V1);
    store.row(1).sub[ColTagKind] = QStringLiteral("not"); // no ID3v1 block: still taken on this side
    test::ScriptedPrompt prompt;
    const std::vector<int> batch = GatherTextBatch(store, nullptr, prompt);
    EXPECT_EQ(batch, (std::vector<int>{0, 1}));
    EXPECT_EQ(store.selectedIndexes(), batch);
}

TEST(GatherTextBatch, CancelDeselectsWhatWasNotGathered)
{
    RowStore store;
    for (int i = 0; i < 5; ++i)
        addRow(store, QStringLiteral("/m/%1.mp3").arg(i), "ID3v2.3", true, true);
    test::ScriptedPrompt prompt;
    // The prompt cancels after two steps, so rows 2 to 4 are neither gathered nor left selected.
    prompt.cancelAfterSteps = 2;
    const std::vector<int> batch = GatherTextBatch(store, nullptr, prompt);
    EXPECT_EQ(batch, (std::vector<int>{0, 1}));
    EXPECT_EQ(store.selectedIndexes(), batch);
    EXPECT_EQ(prompt.pumps, 1); // after the row with the odd index
}

// For a RIFF row the composer and lyricist are skipped whether they are the edited field or the
// destination; -1 means no destination. Other columns, and any column of an MP3 row, are not
// skipped.
TEST(TextToolSkipsRow, ComposerAndLyricistOfRiffFiles)
{
    RowStore store;
    ListRow& riff = addRow(store, "/m/a.rmp", "riff", true, true);
    ListRow& mp3 = addRow(store, "/m/b.mp3", "ID3v2.3", true, true);
    EXPECT_TRUE(TextToolSkipsRow(riff, ColComposer, -1));
    EXPECT_TRUE(TextToolSkipsRow(riff, FieldTitle, ColLyricist));
    EXPECT_FALSE(TextToolSkipsRow(riff, FieldTitle, FieldAlbum));
    EXPECT_FALSE(TextToolSkipsRow(riff, ColLabel, -1));
    EXPECT_FALSE(TextToolSkipsRow(mp3, ColComposer, ColLyricist));
}

} // namespace

// One row through a batch job, as the dialog previews and applies it: which rows are
// left alone, and what the shown side's tag keeps of the new text.
struct RowChangeCase {
    // One row through a whole job: view picks the shown tag side, and convert turns on an
    // upper-case conversion. A destination of -1 means no move target, and skipped and lossy are
    // the expected flags.
    const char* name;
    const char* path;
    PrimarySide view;
    bool convert;
    TargetEditOp op;
    int field;
    int destination;
    const char16_t* source;
    const char16_t* text; // the insert text
    const char16_t* wantSource;
    const char16_t* wantDestination;
    bool skipped;
    bool lossy;
};

// Convert runs first, and the "-" target is missing in "abc", so the insert leaves "ABC". A move
// takes "- Title" from the target on and appends it to the prefilled "Album". In the thirty-byte
// case fifteen kana at 2 bytes fill 30 bytes, so the trailing "-" is cut and the change reports
// loss.
const RowChangeCase kRowChangeCases[] = {
    {"UpperOnTheV2Side", "/m/a.mp3", PrimarySide::V2, true, TargetEditOp::Insert, FieldTitle, -1, u"abc", u"",
     u"ABC", u"", false, false},
    {"MoveTakesTheTailIntoTheAlbum", "/m/a.mp3", PrimarySide::V2, false, TargetEditOp::Move, FieldTitle, FieldAlbum,
     u"Artist - Title", u"", u"Artist ", u"Album- Title", false, false},
    {"MoveIntoTheSameFieldChangesNothing", "/m/a.mp3", PrimarySide::V2, false, TargetEditOp::Move, FieldTitle,
     FieldTitle, u"Artist - Title", u"", u"Artist - Title", u"Artist - Title", false, false},
    {"RiffComposerIsLeftAlone", "/m/a.rmp", PrimarySide::V2, true, TargetEditOp::Insert, ColComposer, -1, u"abc",
     u"", u"abc", u"", true, false},
    {"RiffMoveIntoTheLyricistIsLeftAlone", "/m/a.rmp", PrimarySide::V2, false, TargetEditOp::Move, FieldTitle,
     ColLyricist, u"Artist - Title", u"", u"Artist - Title", u"", true, false},
    // The ID3v1 block keeps 30 Shift-JIS bytes, as its boxes do.
    {"V1CutsToThirtyBytes", "/m/a.mp3", PrimarySide::V1, false, TargetEditOp::Insert, FieldTitle, -1,
     u"あいうえおかきくけこ-", u"さしすせそ", u"あいうえおかきくけこさしすせそ", u"", false, true},
    {"V1FitsWithoutLoss", "/m/a.mp3", PrimarySide::V1, false, TargetEditOp::Insert, FieldTitle, -1, u"ab-", u"X",
     u"abX-", u"", false, false},
    // A character Shift-JIS lacks is kept in memory but said: the file gets "?".
    {"V1CharacterShiftJisLacks", "/m/a.mp3", PrimarySide::V1, false, TargetEditOp::Insert, FieldTitle, -1, u"ab-",
     u"\u00e9", u"ab\u00e9-", u"", false, true},
    {"RiffInfoIsShiftJisToo", "/m/a.rmp", PrimarySide::V2, false, TargetEditOp::Insert, FieldTitle, -1, u"ab-",
     u"\U0001F600", u"ab\U0001F600-", u"", false, true},
    {"Id3v2HoldsEverything", "/m/a.mp3", PrimarySide::V2, false, TargetEditOp::Insert, FieldTitle, -1, u"ab-",
     u"\U0001F600", u"ab\U0001F600-", u"", false, false},
};

class ComputeTextToolChangeTest : public ::testing::TestWithParam<RowChangeCase> {};

TEST_P(ComputeTextToolChangeTest, NewTexts)
{
    const RowChangeCase& c = GetParam();
    RowStore store;
    // Every row is read with an ID3v2 tag kind; the path alone makes a ".rmp" row a RIFF row for
    // the skip rule.
    ListRow& row = addRow(store, QString::fromLatin1(c.path), "ID3v2.3", true, true);
    if (c.view == PrimarySide::V1)
        store.SwapTagBlocks(PrimarySide::V1);
    row.sub[std::size_t(c.field)] = u16(c.source);
    // A separate destination starts as "Album" so moved text is checked against a known prefix.
    if (c.destination >= 0 && c.destination != c.field)
        row.sub[std::size_t(c.destination)] = QStringLiteral("Album");
    TextToolJob job;
    job.convert = c.convert;
    job.conversion.option = ConvertOption::Upper;
    job.edit.op = c.op;
    // Moves take the target and everything after it, while inserts go before the target; every
    // case uses "-" as its target.
    job.edit.side = c.op == TargetEditOp::Move ? TargetSide::AfterWithTarget : TargetSide::Before;
    job.edit.target = QStringLiteral("-");
    job.edit.text = u16(c.text);
    job.field = c.field;
    job.destination = c.destination;
    const TextToolChange change = ComputeTextToolChange(row, job, store.side());
    // The change keeps the original source text next to the new one, so a preview can show both.
    EXPECT_EQ(change.source, u16(c.source));
    EXPECT_EQ(change.newSource, u16(c.wantSource));
    // The destination text is checked only when it is a separate field that was actually edited.
    if (c.destination >= 0 && c.destination != c.field && !c.skipped)
        EXPECT_EQ(change.newDestination, u16(c.wantDestination));
    // A skipped row must report no change, whatever its new texts hold.
    if (c.skipped)
        EXPECT_FALSE(change.changed());
    EXPECT_EQ(change.skipped, c.skipped);
    EXPECT_EQ(change.lossy, c.lossy);
}

INSTANTIATE_TEST_SUITE_P(Rows, ComputeTextToolChangeTest, ::testing::ValuesIn(kRowChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A row with no caption has not been read, so even a default job skips it and leaves its text as
// found.
TEST(ComputeTextToolChange, UnreadRowIsLeftAlone)
{
    RowStore store;
    ListRow& row = addRow(store, "/m/a.mp3", "", false, true);
    row.sub[FieldTitle] = QStringLiteral("abc");
    TextToolJob job;
    const TextToolChange change = ComputeTextToolChange(row, job, store.side());
    EXPECT_TRUE(change.skipped);
    EXPECT_EQ(change.newSource, QStringLiteral("abc"));
}

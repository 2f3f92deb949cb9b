// The string conversion dialog: both pages change the chosen field of the batch's rows
// and only those, the preview shows what OK then does, Cancel changes nothing, the
// preview's pop-up applies or drops rows, the option rules, text the ID3v1 side
// cannot hold, and from the main window: the files stay as they are until written,
// the choices last between showings, the exclusion list is kept in the settings and
// F1 opens the dialog's help page.
#include "GuiTestSupport.h"

#include "about/ui/HelpWindow.h"
#include "app/ui/CommandRouter.h"
#include "support/Files.h"
#include "tools/ui/StringMoveDlg.h"
#include "tools/ui/StringTools.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace quillory::test {
namespace {

// Turns a null pointer into a null QString, so the unset destination fields of a PageCase
// (nullptr) can be compared with QString values.
QString u16(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }

// Picks an item by its item data, not its text. If no item carries `data`, the ASSERT fails the
// test and returns from this helper only, so the caller goes on with the box unchanged.
void choose(QComboBox* box, int data)
{
    const int i = box->findData(data);
    ASSERT_GE(i, 0) << data;
    box->setCurrentIndex(i);
}

// Like choose, but matches the visible item text; the side lists are checked this way, by their
// Japanese labels.
void chooseText(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
}

// A dialog over rows in memory: four rows, the batch is rows 0 and 2 (row 2 a RIFF MP3).
class StringMoveDlgTest : public ::testing::Test {
protected:
    // Builds four placeholder rows: /m/0.mp3, /m/1.mp3, /m/2.rmp and /m/3.mp3, with captions "1"
    // to "4". Only row 2 is tagged "riff". Each text field in kTextToolFields is emptied. Rows 0
    // and 2 are marked selected to match the batch {0, 2} that start() passes. The exclusion list
    // starts as an apostrophe, which keeps "it's" from becoming "It'S" under Capitalize.
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            ListRow& r = store_.AddPlaceholderRow(QStringLiteral("/m/%1.%2").arg(i).arg(i == 2 ? "rmp" : "mp3"), {},
                                                  false);
            r.caption = QString::number(i + 1);
            r.sub[ColTagKind] = i == 2 ? QStringLiteral("riff") : QStringLiteral("ID3v2.3");
            for (int f : kTextToolFields)
                r.sub[std::size_t(f)].clear();
            r.selected = i == 0 || i == 2;
        }
        exceptions_ = QStringLiteral("'");
    }

    // Row 2 gets row2; rows 0, 1 and 3 all get row0. For example, i=1 gives row0 and i=2 gives
    // row2. Because of this, the rows outside the batch can be checked against c.row0 after OK.
    void setSource(int field, const QString& row0, const QString& row2)
    {
        for (int i = 0; i < 4; ++i)
            store_.row(i).sub[std::size_t(field)] = i % 2 == 0 ? (i == 0 ? row0 : row2) : row0;
    }

    // Hands the dialog pointers into the fixture, so its edits land in store_, exceptions_ and
    // prompt_. The edit context is built anew from them on each call. The two counters record the
    // rowsEdited and selectionChanged callbacks. The dialog is shown so that the focus and key
    // tests can activate it.
    void start(int currentField = FieldTitle)
    {
        StringMoveHost host;
        host.store = &store_;
        host.editContext = [this] {
            EditContext ctx(store_, state_, prompt_);
            return ctx;
        };
        host.rowsEdited = [this] { ++edits_; };
        host.selectionChanged = [this] { ++selectionChanges_; };
        host.capitalExceptions = &exceptions_;
        host.prompt = &prompt_;
        dlg_.start(host, {0, 2}, currentField);
        dlg_.show();
    }

    // Column 0 of the preview holds the row's caption, column 1 the current text and column 2 the
    // new text.
    QString previewText(int row, int column) const
    {
        return dlg_.preview()->model()->index(row, column).data().toString();
    }
    QString header(int column) const
    {
        return dlg_.preview()->model()->headerData(column, Qt::Horizontal).toString();
    }
    // ClearAndSelect with Rows replaces any earlier choice by the whole row, so the pop-up entries
    // act on that one row only.
    void selectPreviewRow(int row)
    {
        dlg_.preview()->selectionModel()->select(dlg_.preview()->model()->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString text(int row, int field) const { return store_.row(row).sub[std::size_t(field)]; }
    // Tests the field's bit in the ID3v2 change mask, which is stored as a decimal string. toUInt
    // yields 0 for text that is not a number, so such a mask reads as unmarked.
    bool marked(int row, int field) const
    {
        return (store_.row(row).sub[ColChangedV2].toUInt() & ChangeBit(field)) != 0;
    }

    RowStore store_;
    EditorState state_;
    RecordingPrompt prompt_;
    QString exceptions_;
    // Declared after the members it points into, so it is destroyed before store_, exceptions_ and
    // prompt_.
    TStringMoveDlg dlg_{nullptr};
    int edits_ = 0;
    int selectionChanges_ = 0;
};

using Setup = std::function<void(TStringMoveDlg&)>;

// Page 0 is the conversion page. Each width class whose bit is set in `classes` gets one click. A
// click toggles the box, so it ends checked only if it started unchecked.
void convert(TStringMoveDlg& d, ConvertOption option, unsigned classes = 0)
{
    d.pages()->setCurrentIndex(0);
    d.optionButton(option)->click();
    for (WidthClass c : {WidthAll, WidthKana, WidthAlpha, WidthDigit, WidthSymbol})
        if (classes & c)
            d.widthBox(c)->click();
}

// Page 1 is the insert and replace page. An empty `side` leaves the side list as it is, as Replace
// needs because its side list is disabled.
void edit(TStringMoveDlg& d, TargetEditOp op, const QString& side, const QString& target, const QString& text = {})
{
    d.pages()->setCurrentIndex(1);
    d.operationButton(op)->click();
    if (!side.isEmpty())
        chooseText(d.sideBox(), side);
    d.targetEdit()->setText(target);
    d.textEdit()->setText(text);
}

struct PageCase {
    const char* name;
    int field;
    const char16_t* row0;
    const char16_t* row2; // a RIFF MP3
    Setup setup;
    const char16_t* want0;
    const char16_t* want2;
    // A value of -1 means the case does not move text to a destination field.
    int destination = -1; // move: the album, "Album" at first
    const char16_t* wantDestination0 = nullptr;
    const char16_t* wantDestination2 = nullptr;
};

// Worked cases. "banana" with "a" replaced by "aa" gives "baanaanaa", because inserted text is not
// searched again. "a-b-" with each "-" deleted gives "ab", while row 2's lone "-" stays because
// deleting it would leave the text empty. In the first move case, "Artist - Title" loses " -
// Title" apart from the leading space and gives "Artist "; "- Title" is appended to "Album". "no
// dash" has no target, so both of its fields stay.
const PageCase kPageCases[] = {
    {"Upper", FieldTitle, u"abc", u"x-y", [](auto& d) { convert(d, ConvertOption::Upper); }, u"ABC", u"X-Y"},
    {"Lower", FieldArtist, u"ABC", u"ＡＢ", [](auto& d) { convert(d, ConvertOption::Lower); }, u"abc", u"ａｂ"},
    {"CapitalizeWithTheExclusionList", FieldArtist, u"it's me", u"HELLO world",
     [](auto& d) { convert(d, ConvertOption::Capitalize); }, u"It's Me", u"Hello World"},
    {"ToFullWidthLettersOnly", FieldAlbum, u"ab 12", u"ｶﾞa",
     [](auto& d) { convert(d, ConvertOption::ToFullWidth, WidthAlpha); }, u"ａｂ 12", u"ｶﾞａ"},
    {"ToHalfWidthEverything", FieldComment, u"ＡＢＣ１", u"ガギ",
     [](auto& d) { convert(d, ConvertOption::ToHalfWidth, WidthAll); }, u"ABC1", u"ｶﾞｷﾞ"},
    {"ToHalfWidthWithoutAClassKeepsTheText", FieldTitle, u"ＡＢＣ", u"ガ",
     [](auto& d) { convert(d, ConvertOption::ToHalfWidth); }, u"ＡＢＣ", u"ガ"},
    {"HiraganaToKatakana", FieldTitle, u"ひらがなabc", u"あ",
     [](auto& d) { convert(d, ConvertOption::HiraganaToKatakana); }, u"ヒラガナabc", u"ア"},
    {"HalfKatakanaToHiragana", FieldTitle, u"ｶﾞｷﾞx", u"ｱ",
     [](auto& d) { convert(d, ConvertOption::HalfKatakanaToHiragana); }, u"がぎx", u"あ"},
    {"ComposerOfARiffFileIsLeftAlone", ColComposer, u"abc", u"abc",
     [](auto& d) { convert(d, ConvertOption::Upper); }, u"ABC", u"abc"},
    {"InsertAfterTheTarget", FieldTitle, u"a-b", u"none",
     [](auto& d) { edit(d, TargetEditOp::Insert, QStringLiteral("後ろ"), QStringLiteral("-"), QStringLiteral("+")); },
     u"a-+b", u"none"},
    {"InsertBeforeTheTarget", FieldComment, u"a-b", u"-",
     [](auto& d) { edit(d, TargetEditOp::Insert, QStringLiteral("前"), QStringLiteral("-"), QStringLiteral("+")); },
     u"a+-b", u"+-"},
    {"DeleteBeforeWithTheTarget", FieldTitle, u"Artist - Title", u"x",
     [](auto& d) { edit(d, TargetEditOp::Delete, QStringLiteral("前←"), QStringLiteral("-")); }, u" Title", u"x"},
    {"DeleteItselfKeepsATextThatWouldBeEmpty", FieldTitle, u"a-b-", u"-",
     [](auto& d) { edit(d, TargetEditOp::Delete, QStringLiteral("自身"), QStringLiteral("-")); }, u"ab", u"-"},
    {"ReplaceDoesNotSearchWhatItPutIn", FieldArtist, u"banana", u"xyz",
     [](auto& d) { edit(d, TargetEditOp::Replace, {}, QStringLiteral("a"), QStringLiteral("aa")); }, u"baanaanaa",
     u"xyz"},
    {"MoveTheTailToTheEndOfTheAlbum", FieldTitle, u"Artist - Title", u"no dash",
     [](auto& d) {
         // "→後" takes the dash and everything after it, as the expected "Album- Title" shows.
         edit(d, TargetEditOp::Move, QStringLiteral("→後"), QStringLiteral("-"));
         choose(d.destinationBox(), FieldAlbum);
         d.appendButton()->click();
     },
     u"Artist ", u"no dash", FieldAlbum, u"Album- Title", u"Album"},
    {"MoveTheHeadToTheStartKeepingTheSource", FieldTitle, u"A-B", u"C-D",
     [](auto& d) {
         edit(d, TargetEditOp::Move, QStringLiteral("前"), QStringLiteral("-"));
         choose(d.destinationBox(), FieldAlbum);
         // Prepending the head "A" to "Album" gives "AAlbum", and "C" gives "CAlbum". The
         // delete-source box is checked when Move is first chosen, so the click that follows
         // clears it.
         d.prependButton()->click();
         d.deleteSourceBox()->click(); // unchecked: the source stays
     },
     u"A-B", u"C-D", FieldAlbum, u"AAlbum", u"CAlbum"},
};

// Joins the in-memory fixture with the case table, so each PageCase runs against fresh rows.
class StringMovePages : public StringMoveDlgTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(StringMovePages, OkAppliesThePreviewToTheBatchOnly)
{
    const PageCase& c = GetParam();
    setSource(c.field, u16(c.row0), u16(c.row2));
    // Every destination field starts as "Album", so the checks below can compare with that literal
    // to tell whether a field changed.
    if (c.destination >= 0)
        for (int i = 0; i < 4; ++i)
            store_.row(i).sub[std::size_t(c.destination)] = QStringLiteral("Album");
    start(c.field);
    c.setup(dlg_);
    // Confirms that the case's setup did not switch the field away from the one start() was given.
    ASSERT_EQ(dlg_.job().field, c.field);

    // In move cases column 2 of the preview shows the destination field, so that is the field the
    // preview is compared with.
    const int shown = c.destination >= 0 ? c.destination : c.field;
    // Read before OK is clicked, so these hold what the user saw before the rows were applied.
    const QStringList preview{previewText(0, 2), previewText(1, 2)};
    // The preview lists the batch rows in order: captions "1" and "3" belong to rows 0 and 2.
    EXPECT_EQ(previewText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(previewText(1, 0), QStringLiteral("3"));
    EXPECT_EQ(previewText(0, 1), u16(c.row0));

    dlg_.okButton()->click();
    EXPECT_EQ(dlg_.result(), QDialog::Accepted);
    EXPECT_EQ(text(0, c.field), u16(c.want0));
    EXPECT_EQ(text(2, c.field), u16(c.want2));
    if (c.destination >= 0) {
        EXPECT_EQ(text(0, c.destination), u16(c.wantDestination0));
        EXPECT_EQ(text(2, c.destination), u16(c.wantDestination2));
    }
    // The preview showed what OK did.
    EXPECT_EQ(preview[0], text(0, shown));
    EXPECT_EQ(preview[1], text(2, shown));
    // Changed fields are marked, and only those; rows outside the batch stay.
    bool anyChange = false;
    for (int row : {0, 2}) {
        // A field counts as changed only if its text now differs. For example, "none" with no
        // target stays the same and must stay unmarked.
        const bool sourceChanged = text(row, c.field) != u16(row == 0 ? c.row0 : c.row2);
        const bool destinationChanged = c.destination >= 0 && text(row, c.destination) != QStringLiteral("Album");
        EXPECT_EQ(marked(row, c.field), sourceChanged) << row;
        if (c.destination >= 0)
            EXPECT_EQ(marked(row, c.destination), destinationChanged) << row;
        // The row's image turns to the edited one exactly when a source or destination field
        // changed.
        EXPECT_EQ(store_.row(row).image == kImageEdited, sourceChanged || destinationChanged) << row;
        anyChange = anyChange || sourceChanged || destinationChanged;
    }
    // setSource gave these rows row0's text. They must keep it, and their mask must stay "0".
    for (int row : {1, 3}) {
        EXPECT_EQ(text(row, c.field), u16(c.row0));
        EXPECT_EQ(store_.row(row).sub[ColChangedV2], QStringLiteral("0"));
    }
    // The ID3v2 write button is lit only if some row changed.
    EXPECT_EQ(state_.buttons.v2, anyChange);
    EXPECT_TRUE(prompt_.questions.isEmpty());
}

// The case name becomes the test name, so each name must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Cases, StringMovePages, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringMoveDlgTest, CancelChangesNothing)
{
    setSource(FieldTitle, QStringLiteral("abc"), QStringLiteral("def"));
    start();
    convert(dlg_, ConvertOption::Upper);
    EXPECT_EQ(previewText(0, 2), QStringLiteral("ABC"));
    // Although the preview showed "ABC", rejecting and finishing leaves the rows, their masks, the
    // edit counter and the write button as they were.
    dlg_.reject();
    dlg_.finish();
    EXPECT_EQ(text(0, FieldTitle), QStringLiteral("abc"));
    EXPECT_EQ(text(2, FieldTitle), QStringLiteral("def"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(store_.row(i).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_EQ(edits_, 0);
    EXPECT_FALSE(state_.buttons.v2);
}

TEST_F(StringMoveDlgTest, PopupAppliesTheChosenPreviewRowsOrDropsThem)
{
    setSource(FieldTitle, QStringLiteral("abc"), QStringLiteral("def"));
    start();
    convert(dlg_, ConvertOption::Upper);

    // Nothing chosen: neither entry.
    dlg_.preview()->clearSelection();
    // Called before each check, because the actions' enabled states follow the preview selection
    // at that moment.
    dlg_.preparePreviewMenu();
    EXPECT_FALSE(dlg_.applyAction()->isEnabled());
    EXPECT_FALSE(dlg_.deleteAction()->isEnabled());

    // "適用": the chosen row at once, its current text follows.
    selectPreviewRow(1);
    dlg_.preparePreviewMenu();
    ASSERT_TRUE(dlg_.applyAction()->isEnabled());
    // Preview row 1 is store row 2. Only that row is applied, and its current-text column follows
    // the new "DEF" at once.
    dlg_.applyAction()->trigger();
    EXPECT_EQ(text(0, FieldTitle), QStringLiteral("abc"));
    EXPECT_EQ(text(2, FieldTitle), QStringLiteral("DEF"));
    EXPECT_TRUE(marked(2, FieldTitle));
    EXPECT_EQ(previewText(1, 1), QStringLiteral("DEF"));
    EXPECT_EQ(edits_, 1);

    // Not in move mode.
    edit(dlg_, TargetEditOp::Move, QStringLiteral("前"), QStringLiteral("b"));
    dlg_.preparePreviewMenu();
    EXPECT_FALSE(dlg_.applyAction()->isEnabled());
    EXPECT_TRUE(dlg_.deleteAction()->isEnabled());
    // Returns to a conversion, so the deletions below are checked outside move mode.
    convert(dlg_, ConvertOption::Upper);

    // "削除(&D)": out of the batch and of the main list's selection; with no row left
    // OK does nothing.
    selectPreviewRow(0);
    dlg_.deleteAction()->trigger();
    EXPECT_EQ(dlg_.batch(), std::vector<int>{2});
    EXPECT_FALSE(store_.row(0).selected);
    EXPECT_TRUE(store_.row(2).selected);
    EXPECT_EQ(selectionChanges_, 1);
    EXPECT_EQ(dlg_.preview()->model()->rowCount(), 1);
    EXPECT_EQ(previewText(0, 0), QStringLiteral("3"));
    // The Delete key of the list does the same.
    dlg_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg_, 5000));
    dlg_.preview()->setFocus();
    selectPreviewRow(0);
    QTest::keyClick(dlg_.preview(), Qt::Key_Delete);
    EXPECT_TRUE(dlg_.batch().empty());
    EXPECT_FALSE(store_.row(2).selected);
    // With the batch empty, OK is disabled, and accept() neither closes the dialog nor changes any
    // row.
    EXPECT_FALSE(dlg_.okButton()->isEnabled());
    dlg_.accept();
    EXPECT_TRUE(dlg_.isVisible());
    EXPECT_EQ(text(0, FieldTitle), QStringLiteral("abc"));
}

TEST_F(StringMoveDlgTest, OptionRulesLabelsAndTitles)
{
    start(ColComposer);
    EXPECT_EQ(dlg_.job().field, ColComposer); // the window's current column
    // On the ID3v2 side the field list holds nine entries; the ID3v1 test below expects four.
    EXPECT_EQ(dlg_.fieldBox(0)->count(), 9);
    EXPECT_EQ(dlg_.windowTitle(), QStringLiteral("文字列の変換"));
    EXPECT_EQ(dlg_.okButton()->toolTip(), QStringLiteral("実行"));
    EXPECT_EQ(dlg_.okButton()->statusTip(), QStringLiteral("新しい内容を適用する"));
    EXPECT_TRUE(dlg_.optionButton(ConvertOption::Upper)->isChecked());
    EXPECT_EQ(dlg_.fieldLabel(1)->text(), QStringLiteral("変換する項目"));
    EXPECT_EQ(header(1), QStringLiteral("現在の内容 [ 作曲者 ]"));

    // One field choice for both pages.
    choose(dlg_.fieldBox(1), FieldAlbum);
    EXPECT_EQ(dlg_.fieldBox(0)->currentData().toInt(), int(FieldAlbum));

    // Width classes: "文字全て" alone or any of the four; kept by "半角" and "全角".
    convert(dlg_, ConvertOption::ToFullWidth, WidthKana | WidthDigit);
    EXPECT_TRUE(dlg_.directionLabel()->text().contains(QStringLiteral("全角")));
    dlg_.widthBox(WidthAll)->click();
    EXPECT_FALSE(dlg_.widthBox(WidthKana)->isChecked());
    EXPECT_FALSE(dlg_.widthBox(WidthDigit)->isChecked());
    dlg_.widthBox(WidthAlpha)->click();
    EXPECT_FALSE(dlg_.widthBox(WidthAll)->isChecked());
    // Switching between the two width options keeps the class boxes. Any other option clears them
    // and shortens the label to "] → ".
    dlg_.optionButton(ConvertOption::ToHalfWidth)->click();
    EXPECT_TRUE(dlg_.widthBox(WidthAlpha)->isChecked());
    EXPECT_TRUE(dlg_.directionLabel()->text().endsWith(QStringLiteral("半角</font>")));
    dlg_.optionButton(ConvertOption::Lower)->click();
    EXPECT_FALSE(dlg_.widthBox(WidthAlpha)->isChecked());
    EXPECT_EQ(dlg_.directionLabel()->text(), QStringLiteral("] → "));
    // A checked option clicked again stays checked.
    dlg_.optionButton(ConvertOption::Lower)->click();
    EXPECT_TRUE(dlg_.optionButton(ConvertOption::Lower)->isChecked());

    // The operations: one group with the options, their side lists and labels.
    struct OpCase {
        TargetEditOp op;
        QStringList sides;
        QString chosen;
        QString fieldLabel;
        QString suffix;
        QString textLabel;
        bool textEnabled, sideEnabled, moveEnabled;
    };
    // Each row lists an operation's side entries, the default side, the field label, the suffix
    // after the side list, the text label, and whether the text box, side list and move controls
    // are enabled.
    const OpCase ops[] = {
        {TargetEditOp::Insert, {"前", "後ろ"}, "前", "挿入先の項目", "に挿入", "挿入文字列", true, true, false},
        {TargetEditOp::Delete, {"前", "前←", "後ろ", "→後", "自身"}, "自身", "削除項目", "を削除", "挿入文字列", false,
         true, false},
        {TargetEditOp::Move, {"前", "前←", "後ろ", "→後"}, "前", "移動元の項目", "を移動", "挿入文字列", false, true,
         true},
        {TargetEditOp::Replace, {"前", "前←", "後ろ", "→後"}, "前", "置換項目", "", "置換文字列", true, false, false},
    };
    dlg_.pages()->setCurrentIndex(1);
    EXPECT_EQ(dlg_.windowTitle(), QStringLiteral("文字列の挿入と置換"));
    for (const OpCase& c : ops) {
        dlg_.operationButton(c.op)->click();
        // The operations and conversion options form one exclusive group, so choosing an operation
        // unchecks the option.
        EXPECT_FALSE(dlg_.optionButton(ConvertOption::Lower)->isChecked());
        QStringList sides;
        for (int i = 0; i < dlg_.sideBox()->count(); ++i)
            sides << dlg_.sideBox()->itemText(i);
        EXPECT_EQ(sides, c.sides) << int(c.op);
        EXPECT_EQ(dlg_.sideBox()->currentText(), c.chosen) << int(c.op);
        EXPECT_EQ(dlg_.fieldLabel(0)->text(), c.fieldLabel);
        EXPECT_EQ(dlg_.fieldLabel(1)->text(), c.fieldLabel);
        EXPECT_EQ(dlg_.sideSuffix()->text(), c.suffix);
        EXPECT_EQ(dlg_.textLabel()->text(), c.textLabel);
        EXPECT_EQ(dlg_.textEdit()->isEnabled(), c.textEnabled);
        EXPECT_EQ(dlg_.sideBox()->isEnabled(), c.sideEnabled);
        EXPECT_EQ(dlg_.destinationBox()->isEnabled(), c.moveEnabled);
        EXPECT_EQ(dlg_.deleteSourceBox()->isEnabled(), c.moveEnabled);
    }
    // The side chosen stays when the checked operation is clicked again.
    dlg_.operationButton(TargetEditOp::Delete)->click();
    chooseText(dlg_.sideBox(), QStringLiteral("後ろ"));
    dlg_.operationButton(TargetEditOp::Delete)->click();
    EXPECT_EQ(dlg_.sideBox()->currentText(), QStringLiteral("後ろ"));

    // Move: the third column names the destination; the same field turns the text red.
    dlg_.operationButton(TargetEditOp::Move)->click();
    // The destination is the album on the first Move. The append and delete-source boxes start
    // checked.
    EXPECT_EQ(dlg_.destinationBox()->currentData().toInt(), int(FieldAlbum)); // the first time
    EXPECT_TRUE(dlg_.appendButton()->isChecked());
    EXPECT_TRUE(dlg_.deleteSourceBox()->isChecked());
    choose(dlg_.fieldBox(1), FieldTitle);
    EXPECT_EQ(header(2), QStringLiteral("新しい内容 [ アルバム ]"));
    // No colour while source and destination differ. Making them the same field turns the new text
    // red.
    EXPECT_FALSE(dlg_.preview()->model()->index(0, 2).data(Qt::ForegroundRole).isValid());
    choose(dlg_.destinationBox(), FieldTitle);
    EXPECT_EQ(dlg_.preview()->model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

TEST_F(StringMoveDlgTest, TheId3v1SideOffersItsFourFieldsAndSaysWhatItCannotHold)
{
    // Puts the ID3v1 block first, so the dialog offers that side's four fields.
    store_.SwapTagBlocks(PrimarySide::V1);
    setSource(FieldTitle, QStringLiteral("abc-"), QStringLiteral("x"));
    // The composer has no place on the ID3v1 side, so the dialog falls back to the title.
    start(ColComposer); // not on this side: the title
    EXPECT_EQ(dlg_.fieldBox(0)->count(), 4);
    EXPECT_EQ(dlg_.job().field, int(FieldTitle));
    // 30 bytes at most, and a character Shift-JIS lacks.
    edit(dlg_, TargetEditOp::Insert, QStringLiteral("後ろ"), QStringLiteral("-"),
         QStringLiteral("あいうえおかきくけこさしすせそ\u00e9"));
    const QString kept = QStringLiteral("abc-あいうえおかきくけこさしす");
    EXPECT_EQ(previewText(0, 2), kept);
    // Only the row whose text had to be cut is shaded. Row 2's "x" has no dash and stays as it is.
    EXPECT_TRUE(dlg_.preview()->model()->index(0, 2).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(dlg_.preview()->model()->index(1, 2).data(Qt::BackgroundRole).isValid());

    // Answering No to the warning keeps the dialog open and the title unchanged.
    prompt_.answers = {Answer::No};
    dlg_.okButton()->click();
    ASSERT_EQ(prompt_.questions.size(), 1);
    EXPECT_TRUE(prompt_.questions[0].text.startsWith(QStringLiteral("1 件の新しい内容はタグに全ては書き込めません。")));
    EXPECT_EQ(text(0, FieldTitle), QStringLiteral("abc-"));
    EXPECT_TRUE(dlg_.isVisible());

    prompt_.answers = {Answer::Yes};
    dlg_.okButton()->click();
    EXPECT_EQ(text(0, FieldTitle), kept);
    // The ID3v1 block stands first in this view; so does its change mask.
    EXPECT_TRUE((store_.row(0).sub[kShownBase + FieldChanged].toUInt() & ChangeBit(FieldTitle)) != 0);
    EXPECT_TRUE(state_.buttons.v1);
    EXPECT_FALSE(dlg_.isVisible());
}

TEST_F(StringMoveDlgTest, TheExclusionListIsEditedByARightClick)
{
    setSource(FieldTitle, QStringLiteral("it's"), QStringLiteral("x"));
    start();
    convert(dlg_, ConvertOption::Capitalize);
    EXPECT_EQ(previewText(0, 2), QStringLiteral("It's"));
    QString offered;
    // Stands in for the input dialog. It returns an empty string, which empties the list and
    // recomputes the preview as "It'S".
    dlg_.askCapitalList = [&](const QString& preset) {
        offered = preset;
        return std::optional<QString>(QString());
    };
    QWidget* capitalize = dlg_.optionButton(ConvertOption::Capitalize);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2));
    QApplication::sendEvent(capitalize, &click);
    EXPECT_EQ(offered, QStringLiteral("'"));
    EXPECT_TRUE(exceptions_.isEmpty());
    EXPECT_EQ(previewText(0, 2), QStringLiteral("It'S"));
    // Cancel keeps the list.
    dlg_.askCapitalList = [](const QString&) { return std::optional<QString>(); };
    exceptions_ = QStringLiteral("'");
    dlg_.editCapitalList();
    EXPECT_EQ(exceptions_, QStringLiteral("'"));
}

// ---- From the main window --------------------------------------------------------------

bool copyHelpPages(const QString& programFolder)
{
    // Copies the built help pages into the harness's program folder. It returns false if there are
    // no pages or if making the folder or any copy fails.
    const QDir built(QFileInfo(QStringLiteral(QUILLORY_GUI_BIN)).absolutePath() + QStringLiteral("/help"));
    const QStringList pages = built.entryList({QStringLiteral("*.html")}, QDir::Files);
    if (pages.isEmpty() || !QDir().mkpath(programFolder + QStringLiteral("/help")))
        return false;
    for (const QString& p : pages)
        if (!QFile::copy(built.filePath(p), programFolder + QStringLiteral("/help/") + p))
            return false;
    return true;
}

TEST(StringMoveWindow, TheCommandEditsTheSelectedRowsInMemoryAndKeepsItsChoices)
{
    // Called at the start and the end, so a help window from another test can neither be found
    // here nor outlive this test.
    CloseHelpWindow();
    QTemporaryDir lib;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << lib.filePath(QStringLiteral("f%1.mp3").arg(i));
        writeMp3(paths.back(), QStringLiteral("song %1").arg(i), QStringLiteral("歌手"));
    }
    auto h = std::make_unique<WindowHarness>(QStringList{lib.path()});
    ASSERT_TRUE(copyHelpPages(h->folders().program));
    h->showAndSettle();
    // The rows are read only after the library gathering has run once and the fetch has ended.
    ASSERT_TRUE(waitUntil([&] { return h->window().gatheringsRun() == 1; }));
    ASSERT_TRUE(h->waitForFetch());
    TDU3ZiruVozivDlg& w = h->window();
    // Kept so the test can show that editing in the dialog writes nothing to disk.
    std::vector<Bytes> before;
    for (const QString& p : paths)
        before.push_back(readBytes(p));

    // The command runs only while rows are selected.
    w.selectRows({});
    EXPECT_FALSE(w.router().canRun(Cmd::StringConvert));
    w.selectRows({0, 2});
    ASSERT_TRUE(w.router().canRun(Cmd::StringConvert));

    QString helpPage;
    // Runs in place of the dialog's own loop. Its return value tells the window whether the dialog
    // was accepted.
    h->dialogs().dialog = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TStringMoveDlg&>(d);
        EXPECT_EQ(dlg.batch(), (std::vector<int>{0, 2}));
        convert(dlg, ConvertOption::Capitalize);
        dlg.askCapitalList = [](const QString&) { return std::optional<QString>(QStringLiteral("'")); };
        dlg.editCapitalList();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg, 5000));
        // F1 over the dialog opens its help page; the page's file name is recorded before OK is
        // clicked.
        QTest::keyClick(dlg.targetEdit(), Qt::Key_F1);
        if (HelpWindow* help = ExistingHelpWindow())
            helpPage = QFileInfo(help->browser()->source().toLocalFile()).fileName();
        dlg.okButton()->click();
        return dlg.result() == QDialog::Accepted;
    };
    w.router().run(Cmd::StringConvert);
    EXPECT_EQ(helpPage, QStringLiteral("Quillory-Sub.html"));
    const RowStore& store = w.rowStore();
    // Capitalize turns "song 0" into "Song 0". Row 1 was not selected and stays as it was.
    EXPECT_EQ(store.row(0).sub[FieldTitle], QStringLiteral("Song 0"));
    EXPECT_EQ(store.row(1).sub[FieldTitle], QStringLiteral("song 1"));
    EXPECT_EQ(store.row(2).sub[FieldTitle], QStringLiteral("Song 2"));
    EXPECT_TRUE(w.writeButton(2)->isEnabled());
    // Nothing is written until the user writes.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readBytes(paths[i]), before[std::size_t(i)]) << i;

    // The next showing offers the same choices; Cancel leaves the rows.
    w.selectRows({1});
    // Clicking Cancel on the second showing must find Capitalize still chosen.
    bool kept = false;
    h->dialogs().dialog = [&](QDialog& d) {
        auto& dlg = dynamic_cast<TStringMoveDlg&>(d);
        kept = dlg.optionButton(ConvertOption::Capitalize)->isChecked();
        dlg.reject();
        return false;
    };
    w.router().run(Cmd::StringConvert);
    EXPECT_TRUE(kept);
    EXPECT_EQ(store.row(1).sub[FieldTitle], QStringLiteral("song 1"));

    // The exclusion list is in the settings after a restart.
    h->prompt().answers = {Answer::Yes}; // the edits are discarded
    ASSERT_TRUE(h->close());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readBytes(paths[i]), before[std::size_t(i)]) << i;
    // After the restart, the exclusion list set with editCapitalList comes back from the settings.
    h->reopen();
    EXPECT_EQ(h->window().settings().exclusionList, QStringLiteral("'"));
    CloseHelpWindow();
}

} // namespace
} // namespace quillory::test

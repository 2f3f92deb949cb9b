/*
 * Checks the rules that decide which context menu entries are visible and which are enabled, given
 * a PopupState that describes the row count, the selection, the current column, the selected
 * file's extension, the clipboard and outside programs. Each test fills a state, calls
 * PopupMenu1Popup, and reads entries by command through at, plus the range start caption. Tests
 * set only the fields they vary, so the expected results also show the defaults: for example,
 * English genre names count as available unless cleared.
 */
#include "app/PopupRules.h"
#include "model/ListRow.h"

#include <gtest/gtest.h>

using namespace quillory;

// Only the row count is set, so nothing is selected: the selection entries are hidden, while range
// select stays visible but disabled.
TEST(PopupRules, WithoutSelectionTheSelectionEntriesAreHidden)
{
    PopupState s;
    s.rowCount = 5;
    PopupDecision d = PopupMenu1Popup(s);
    for (Cmd id : {Cmd::Explorer, Cmd::TagFromFileName, Cmd::DeleteRows, Cmd::CopyMenu, Cmd::TitleCopy,
                   Cmd::TitleListPaste, Cmd::TrimSpaces, Cmd::FileRename, Cmd::StringConvert, Cmd::TagConvert})
        EXPECT_FALSE(d.at(id).visible) << int(id);
    EXPECT_TRUE(d.at(Cmd::SelectAll).visible);
    EXPECT_FALSE(d.at(Cmd::RangeSelect).enabled);
    EXPECT_TRUE(d.at(Cmd::RangeSelect).visible);
    EXPECT_FALSE(d.at(Cmd::SendToAnalogClock).enabled);
}

TEST(PopupRules, WithSelectionTheyShowAndACompanionHidesTheRenamingOnes)
{
    PopupState s;
    s.rowCount = 5;
    s.selectedCount = 1;
    PopupDecision d = PopupMenu1Popup(s);
    for (Cmd id : {Cmd::Explorer, Cmd::DeleteRows, Cmd::CopyMenu, Cmd::FileRename, Cmd::StringConvert})
        EXPECT_TRUE(d.at(id).visible) << int(id);
    // A companion caller hides only the renaming and converting entries; Explorer stays visible.
    s.companionCaller = true;
    d = PopupMenu1Popup(s);
    EXPECT_FALSE(d.at(Cmd::FileRename).visible);
    EXPECT_FALSE(d.at(Cmd::StringConvert).visible);
    EXPECT_TRUE(d.at(Cmd::Explorer).visible);
}

// The selected row count, the current column, whether the editors are visible, and whether
// make-equal is expected to show.
struct EqualCase {
    int selected;
    int column;
    bool editVisible;
    bool visible;
};

class PopupMakeEqual : public ::testing::TestWithParam<EqualCase> {};

// Make-equal shows only with two or more selected rows, visible editors and a column other than 0,
// track or picture; column -1 with three rows counts as allowed.
TEST_P(PopupMakeEqual, NeedsTwoRowsAndAColumnOtherThanTitleTrackPicture)
{
    const EqualCase c = GetParam();
    PopupState s;
    s.rowCount = 10;
    s.selectedCount = c.selected;
    s.currentColumn = c.column;
    s.editVisible = c.editVisible;
    EXPECT_EQ(PopupMenu1Popup(s).at(Cmd::MakeEqual).visible, c.visible);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupMakeEqual,
                         ::testing::Values(EqualCase{1, 1, true, false}, EqualCase{2, 1, true, true},
                                           EqualCase{2, 0, true, false}, EqualCase{2, ColTrack, true, false},
                                           EqualCase{2, ColPicture, true, false}, EqualCase{3, -1, true, true},
                                           EqualCase{3, 2, false, false}));

TEST(PopupRules, RangeCaptionPasteAndTagConversion)
{
    PopupState s;
    s.rowCount = 3;
    s.selectedCount = 1;
    s.rangeStart = 2;
    s.selectedExtension = QStringLiteral(".wma");
    PopupDecision d = PopupMenu1Popup(s);
    // Range start 2 is shown one-based as List No 3.
    EXPECT_EQ(d.rangeStartCaption, QStringLiteral("ここから  ( List No 3 )"));
    EXPECT_FALSE(d.at(Cmd::Paste).visible);
    EXPECT_TRUE(d.at(Cmd::TagConvert).visible);
    // A .wma row keeps tag conversion visible but disabled.
    EXPECT_FALSE(d.at(Cmd::TagConvert).enabled);
    s.selectedExtension = QStringLiteral(".wav");
    s.clipboardHasAcceptedFile = true;
    d = PopupMenu1Popup(s);
    // A .wav row hides tag conversion, and a clipboard file shows Paste.
    EXPECT_FALSE(d.at(Cmd::TagConvert).visible);
    EXPECT_TRUE(d.at(Cmd::Paste).visible);
    s.selectedExtension = QStringLiteral(".mp3");
    // Without the v2 view, tag conversion, genre conversion and space trimming are hidden even for
    // .mp3.
    s.v2View = false;
    d = PopupMenu1Popup(s);
    EXPECT_FALSE(d.at(Cmd::TagConvert).visible);
    EXPECT_FALSE(d.at(Cmd::GenreConvertMenu).visible);
    EXPECT_FALSE(d.at(Cmd::TrimSpaces).visible);
}

TEST(PopupRules, GenreConversionNeedsSelectionAndEnglishNames)
{
    PopupState s;
    s.rowCount = 3;
    PopupDecision d = PopupMenu1Popup(s);
    EXPECT_TRUE(d.at(Cmd::GenreConvertMenu).visible);
    EXPECT_FALSE(d.at(Cmd::GenreConvertMenu).enabled);
    s.selectedCount = 2;
    EXPECT_TRUE(PopupMenu1Popup(s).at(Cmd::GenreConvertMenu).enabled);
    // Two selected rows enable genre conversion under the default state; clearing the English
    // names disables it again.
    s.englishGenresAvailable = false;
    EXPECT_FALSE(PopupMenu1Popup(s).at(Cmd::GenreConvertMenu).enabled);
}

TEST(PopupRules, ClockEntriesNeedARunningReceiver)
{
    PopupState s;
    s.rowCount = 3;
    s.selectedCount = 2;
    EXPECT_FALSE(PopupMenu1Popup(s).at(Cmd::SendToAnalogClock).enabled);
    s.analogClockRunning = true;
    EXPECT_TRUE(PopupMenu1Popup(s).at(Cmd::SendToAnalogClock).enabled);
    // A running analog clock enables only its own entry; the other clock entry stays disabled.
    EXPECT_FALSE(PopupMenu1Popup(s).at(Cmd::SendToClockPlus).enabled);
}

TEST(PopupRules, UndoNeedsASelectionAColumnAndPendingChanges)
{
    struct Case {
        int selected;
        int column;
        bool pending;
        bool visible, enabled;
    } cases[] = {
        {1, 0, true, true, true},   {3, 21, true, true, true},  {1, 0, false, true, false},
        {1, -1, true, false, true}, {0, 0, true, false, true},
    };
    // The entry is visible only with a selected row and a column of 0 or more, and it is enabled
    // only with pending changes; column 21 with three rows gives both.
    for (const Case& c : cases) {
        PopupState s;
        s.rowCount = 5;
        s.selectedCount = c.selected;
        s.currentColumn = c.column;
        s.pendingShown = c.pending;
        const EntryState e = PopupMenu1Popup(s).at(Cmd::UndoField);
        EXPECT_EQ(e.visible, c.visible) << c.selected << " " << c.column << " " << c.pending;
        // Enabled is checked only for visible entries, so the table's value for hidden ones is not
        // compared.
        if (e.visible) {
            EXPECT_EQ(e.enabled, c.enabled) << c.selected << " " << c.column << " " << c.pending;
        }
    }
}

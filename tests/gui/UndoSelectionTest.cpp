// Undo and the selection commands in the real main window: "元に戻す" from the list's
// pop-up and from the tool button's drop-down, "戻す", select all / edited / unedited,
// the pop-up's range entries on the row under the right press, and a drag selection
// held past the list's bottom edge.
#include "GuiTestSupport.h"

#include "app/EditorState.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/ListView.h"
#include "app/ui/SelectionCommands.h"
#include "model/RowEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quillory::test {
namespace {

// Fixture that creates a number of files with makeFiles, opens the window on that folder and waits
// for one gathering and fetch. Its helpers edit rows in memory, read the view's selection and send
// mouse events to list cells.
class UndoSelection : public ::testing::Test {
protected:
    void open(int files)
    {
        makeFiles(lib_.path(), files);
        h_ = std::make_unique<WindowHarness>(QStringList{lib_.path()});
        h_->showAndSettle();
        ASSERT_TRUE(waitUntil([&] { return win().gatheringsRun() == 1; }));
        ASSERT_TRUE(h_->waitForFetch());
        ASSERT_EQ(store().count(), files);
    }
    TDU3ZiruVozivDlg& win() { return h_->window(); }
    RowStore& store() { return win().rowStore(); }
    TMyListView* list() { return win().listView(); }

    // An edit of the row in memory, as the boxes make it, with the window's flags after it.
    void edit(int row, int field, const QString& text)
    {
        // The edit uses the store's current side and the window's genre list. EditRowField must
        // report the edit applied, or the test stops here.
        RowEditOptions o;
        o.view = store().side();
        o.genres = &win().genres();
        ASSERT_TRUE(EditRowField(store().row(row), field, text, TagSide::V2, o).applied());
        // The row image is refreshed first and the window recounted after it, so edit markers and
        // write buttons reflect the change before the test reads them.
        UpdateRowImage(store().row(row), row);
        win().RecountAndShowButtons();
    }
    std::vector<int> viewSelection()
    {
        // Reads the selection from the view's selection model, not the store. Sorting makes the
        // comparison independent of the order rows were selected in.
        std::vector<int> rows;
        for (const QModelIndex& i : list()->selectionModel()->selectedRows())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QPoint cellCentre(int row, int field = ColTitle)
    {
        // columnOfSubItem turns the field into a view column; the cell's centre serves as the
        // press point.
        const QRect r = list()->visualRect(list()->model()->index(row, columnOfSubItem(field)));
        return r.center();
    }
    // A right press on the row: the pop-up opens with its rules, as the user sees it.
    void rightClick(int row)
    {
        // Sends a mouse-reason context-menu event to the viewport so the window applies its pop-up
        // rules for that row. The menu is then hidden, and its entries are triggered directly
        // afterwards.
        const QPoint at = cellCentre(row);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &e);
        win().popupMenu()->hide();
    }
    QString title(int row) { return store().row(row).sub[ColTitle]; }

    QTemporaryDir lib_;
    std::unique_ptr<WindowHarness> h_;
};

TEST_F(UndoSelection, UndoFromThePopupAndTheDropDown)
{
    open(3);
    // The original title and comment of row 1 are kept to compare against after each undo.
    const QString original = title(1);
    const QString comment = store().row(1).sub[ColComment];
    win().selectRows({1});
    // The status tip says the pop-up undo works on the column that was selected when the menu
    // opened.
    EXPECT_EQ(win().popupAction(Cmd::UndoField)->statusTip(), QStringLiteral("メニューを開いた時の選択列が対象"));
    QToolButton* button = win().toolButton(Cmd::UndoButton);
    EXPECT_EQ(button->toolTip(), QStringLiteral("元に戻す"));
    EXPECT_EQ(button->statusTip(), QStringLiteral("ボタンのクリックで選択したリストの内容を列単位で元に戻す"));
    QStringList entries;
    for (QAction* a : button->menu()->actions())
        entries << a->text();
    // The drop-down offers three fields: comment, disc-in-set and lyrics.
    EXPECT_EQ(entries, (QStringList{"コメント", "何枚組何枚目", "歌詞"}));

    // Nothing pending: the entry is there but disabled, the button too.
    win().setCurrentColumn(ColTitle);
    // PopupMenu1Popup prepares the entries as an opening menu would. With no edit pending, the
    // undo entry is shown but disabled.
    win().PopupMenu1Popup();
    EXPECT_TRUE(win().popupAction(Cmd::UndoField)->isVisible());
    EXPECT_FALSE(win().popupAction(Cmd::UndoField)->isEnabled());
    // The button's state is read only after an explicit UpdateUiState, both here and below.
    win().UpdateUiState();
    EXPECT_FALSE(button->isEnabled());

    // Row 1 gets two edits, title and comment, so the later undos can be checked one field at a
    // time.
    edit(1, ColTitle, QStringLiteral("書き換え"));
    edit(1, ColComment, QStringLiteral("メモ書き"));
    win().UpdateUiState();
    EXPECT_TRUE(button->isEnabled());
    win().PopupMenu1Popup();
    ASSERT_TRUE(win().popupAction(Cmd::UndoField)->isEnabled());
    // The current column is the title, so undo reverts only the title. The comment edit remains,
    // and the row keeps its edited image.
    win().popupAction(Cmd::UndoField)->trigger();
    EXPECT_EQ(title(1), original);
    EXPECT_EQ(store().row(1).sub[ColComment], QStringLiteral("メモ書き"));
    EXPECT_EQ(store().row(1).image, kImageEdited); // the comment is still changed

    // The drop-down names its field whatever the current column.
    win().action(Cmd::UndoComment)->trigger();
    // After the comment is undone too, nothing is left pending: the changed flag returns to "0",
    // the row image clears, and write button 2 is disabled.
    EXPECT_EQ(store().row(1).sub[ColComment], comment);
    EXPECT_EQ(store().row(1).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_EQ(store().row(1).image, kImageNone);
    EXPECT_FALSE(win().writeButton(2)->isEnabled());
    win().UpdateUiState();
    EXPECT_FALSE(button->isEnabled());

    // The button's own click takes the current column; without a column the pop-up
    // hides the entry.
    edit(1, ColArtist, QStringLiteral("誰か"));
    // The tool bar is shown if hidden so the button can be clicked. Its own click undoes the
    // current column, artist.
    win().setCurrentColumn(ColArtist);
    if (!win().action(Cmd::ShowToolBar)->isChecked())
        win().action(Cmd::ShowToolBar)->trigger();
    ASSERT_TRUE(button->isVisible());
    win().UpdateUiState();
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_NE(store().row(1).sub[ColArtist], QStringLiteral("誰か"));
    EXPECT_EQ(store().row(1).sub[ColChangedV2], QStringLiteral("0"));
    // With no current column (-1), the pop-up hides the undo entry entirely.
    win().setCurrentColumn(-1);
    win().PopupMenu1Popup();
    EXPECT_FALSE(win().popupAction(Cmd::UndoField)->isVisible());
}

TEST_F(UndoSelection, RevertReadsTheSelectedRowsAgainAndDropsVanishedFiles)
{
    open(3);
    const QString original = title(0);
    edit(0, ColTitle, QStringLiteral("書き換え"));
    edit(2, ColTitle, QStringLiteral("こちらも"));
    // Row 1's file is deleted before reverting, to see how a vanished file is handled.
    const QString goneFile = store().row(1).path();
    ASSERT_TRUE(QFile::remove(goneFile));
    win().selectRows({0, 1});
    // The revert button is found by object name and must be enabled with rows selected.
    auto* revert = win().findChild<QPushButton*>(QStringLiteral("SpeedButton11"));
    ASSERT_TRUE(revert && revert->isEnabled());
    revert->click();
    // Rows 0 and 1 were selected. The vanished file's row is dropped, leaving 2 rows, and the old
    // row 2 becomes row 1 with its unselected edit intact.
    ASSERT_EQ(store().count(), 2);
    EXPECT_EQ(title(0), original);
    EXPECT_EQ(store().row(0).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_EQ(title(1), QStringLiteral("こちらも")); // not selected: kept
    // Write button 2 stays enabled because the kept row still has its edit. No message is shown
    // for the vanished file.
    EXPECT_TRUE(win().writeButton(2)->isEnabled());
    EXPECT_TRUE(h_->prompt().messages.isEmpty());
}

TEST_F(UndoSelection, SelectAllEditedAndUnedited)
{
    open(4);
    edit(1, ColTitle, QStringLiteral("x"));
    edit(3, ColArtist, QStringLiteral("y"));
    list()->setFocus();
    // Ctrl+A in the focused list selects all four rows in both the view and the store.
    QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(viewSelection(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(store().selectedCount(), 4);
    // Rows 1 and 3 were edited. SelectEdited gives {1,3}, SelectUnedited gives {0,2}, and
    // inverting {0,2} gives {1,3} again.
    win().action(Cmd::SelectEdited)->trigger();
    EXPECT_EQ(viewSelection(), (std::vector<int>{1, 3}));
    win().action(Cmd::SelectUnedited)->trigger();
    EXPECT_EQ(viewSelection(), (std::vector<int>{0, 2}));
    win().toolButton(Cmd::InvertSelection)->click();
    EXPECT_EQ(viewSelection(), (std::vector<int>{1, 3}));
    EXPECT_EQ(store().selectedIndexes(), (std::vector<int>{1, 3}));
}

TEST_F(UndoSelection, RangeEntriesWorkOnTheRightClickedRow)
{
    open(6);
    // The range entries need an existing selection, so row 5 is selected first.
    win().selectRows({5}); // the entries need a selection
    rightClick(4);
    // The start is marked on row 4. Its entry text shows "List No 5", so the display counts from
    // 1.
    win().popupAction(Cmd::RangeStart)->trigger();
    rightClick(1);
    EXPECT_EQ(win().popupAction(Cmd::RangeStart)->text(), QStringLiteral("ここから  ( List No 5 )"));
    // Selecting from the start on row 4 to row 1 adds rows 1–4; row 5 stays selected, giving 1
    // through 5.
    win().popupAction(Cmd::RangeSelect)->trigger();
    EXPECT_EQ(viewSelection(), (std::vector<int>{1, 2, 3, 4, 5}));
    rightClick(2);
    win().popupAction(Cmd::RangeClear)->trigger();
    // RangeClear on row 2 takes only row 2 out of the selection.
    EXPECT_EQ(viewSelection(), (std::vector<int>{1, 3, 4, 5}));
    rightClick(3);
    win().popupAction(Cmd::RangeDeselect)->trigger();
    // RangeDeselect on row 3 removes rows 3 and 4. The store agrees with the view: {1,5}.
    EXPECT_EQ(viewSelection(), (std::vector<int>{1, 5}));
    EXPECT_EQ(store().selectedIndexes(), (std::vector<int>{1, 5}));
}

TEST_F(UndoSelection, DragPastTheBottomEdgeScrollsAndSelects)
{
    // Sixty files are used so the list has to scroll; the ASSERT checks that a scroll range
    // exists.
    open(60);
    QWidget* viewport = list()->viewport();
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the rows must not all fit";
    // first and last are the rows visible before the drag. last is used to prove the selection
    // went beyond the first screen.
    const auto [first, last] = list()->visibleRange();
    ASSERT_EQ(first, 0);
    const QPoint start = cellCentre(1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Each move event carries the left button in its buttons state, so the view treats it as a
    // drag from the press on row 1.
    auto move = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &e);
    };
    move(cellCentre(3));
    EXPECT_EQ(store().selectedIndexes(), (std::vector<int>{1, 2, 3}));
    // Held far below the list: it scrolls and the selection follows the bottom row.
    move(QPoint(start.x(), viewport->height() + 60));
    // The pointer is held 60 pixels below the viewport. The list must scroll by at least 5 within
    // 10 seconds.
    ASSERT_TRUE(waitUntil([&] { return bar->value() >= 5; }, 10000));
    // Release happens just inside the bottom edge, 2 pixels above it. After release, the
    // selection's timer2 must have stopped.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(start.x(), viewport->height() - 2));
    EXPECT_FALSE(win().selection().timer2().isActive());
    const std::vector<int> sel = store().selectedIndexes();
    ASSERT_FALSE(sel.empty());
    // The selection still starts at the press row 1, reaches past the originally last visible row,
    // and has no gaps. For example, 1..20 has 20 entries, which equals 20 − 1 + 1.
    EXPECT_EQ(sel.front(), 1);
    EXPECT_GT(sel.back(), last);
    EXPECT_EQ(int(sel.size()), sel.back() - sel.front() + 1) << "one unbroken range";
    EXPECT_EQ(viewSelection(), sel);
}

} // namespace
} // namespace quillory::test

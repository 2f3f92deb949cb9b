// Sorting and finding in the real main window: the header clicks with the sort mark
// and the per-column direction, the whole-list and selected-rows sorts of "表示(&V)"
// with the menu's rules, "検索" / "次を検索(&F)" through the find dialog up to the end
// message, and the find dialog's own rules.
#include "GuiTestSupport.h"

#include "app/EditorState.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/FindDlg.h"
#include "app/ui/ListSorting.h"
#include "app/ui/ListView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quillory::test {
namespace {

// The files in their list order (file names sort them so), with titles and artists
// whose orders differ from it and from each other.
struct Song {
    const char16_t* file;
    const char16_t* title;
    const char16_t* artist;
};
constexpr Song kSongs[] = {
    {u"a.mp3", u"Charlie", u"Yuki"},
    {u"b.mp3", u"alpha", u"Aoi"},
    {u"c.mp3", u"Bravo", u"Mio"},
    {u"d.mp3", u"delta", u"Ren"},
};

class SortFind : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const Song& s : kSongs)
            writeMp3(lib_.filePath(QString::fromUtf16(s.file)), QString::fromUtf16(s.title),
                     QString::fromUtf16(s.artist));
        h_ = std::make_unique<WindowHarness>(QStringList{lib_.path()});
        h_->showAndSettle();
        ASSERT_TRUE(waitUntil([&] { return win().gatheringsRun() == 1; }));
        ASSERT_TRUE(h_->waitForFetch());
        ASSERT_EQ(store().count(), 4);
    }
    TDU3ZiruVozivDlg& win() { return h_->window(); }
    RowStore& store() { return win().rowStore(); }
    QHeaderView* header() { return win().listView()->horizontalHeader(); }

    void clickHeader(int column)
    {
        QHeaderView* hv = header();
        ASSERT_GT(hv->sectionSize(column), 4) << column;
        const QPoint at(hv->sectionViewportPosition(column) + hv->sectionSize(column) / 2, hv->height() / 2);
        QTest::mouseClick(hv->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList column(int field)
    {
        QStringList out;
        for (int i = 0; i < store().count(); ++i)
            out << store().row(i).sub[std::size_t(field)];
        return out;
    }
    QStringList captions()
    {
        QStringList out;
        for (int i = 0; i < store().count(); ++i)
            out << store().row(i).caption;
        return out;
    }
    // The rows the view shows selected (its own selection, not the store's flags).
    std::vector<int> viewSelection()
    {
        std::vector<int> rows;
        for (const QModelIndex& i : win().listView()->selectionModel()->selectedRows())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int row(const char16_t* title) { return int(column(ColTitle).indexOf(QString::fromUtf16(title))); }

    QTemporaryDir lib_;
    std::unique_ptr<WindowHarness> h_;
};

const QStringList kNumbers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};

TEST_F(SortFind, HeaderClicksSortWithTheMarkAndTurnTheDirectionPerColumn)
{
    const int title = columnOfSubItem(ColTitle);
    const int artist = columnOfSubItem(ColArtist);
    win().selectRows({row(u"Bravo")});
    EXPECT_EQ(header()->sortIndicatorSection(), -1); // no mark before the first sort

    struct Click {
        int column;
        QStringList titles;
        Qt::SortOrder mark;
    };
    const Click clicks[] = {
        // The first click on a column sorts descending, the next ascending.
        {title, {"delta", "Charlie", "Bravo", "alpha"}, Qt::DescendingOrder},
        {title, {"alpha", "Bravo", "Charlie", "delta"}, Qt::AscendingOrder},
        // Another column starts with its own first click; the mark moves to it.
        {artist, {"Charlie", "delta", "Bravo", "alpha"}, Qt::DescendingOrder},
        {title, {"delta", "Charlie", "Bravo", "alpha"}, Qt::DescendingOrder},
    };
    for (const Click& c : clicks) {
        clickHeader(c.column);
        EXPECT_EQ(column(ColTitle), c.titles) << c.column;
        EXPECT_EQ(header()->sortIndicatorSection(), c.column);
        EXPECT_EQ(header()->sortIndicatorOrder(), c.mark) << c.column;
        // The selection stays with its row, in the store and in the view.
        const int bravo = row(u"Bravo");
        EXPECT_EQ(store().selectedIndexes(), std::vector<int>{bravo});
        EXPECT_EQ(viewSelection(), std::vector<int>{bravo});
        EXPECT_EQ(captions(), kNumbers);
        EXPECT_EQ(win().editorState().currentColumn, subItemOfColumn(c.column));
    }
    EXPECT_EQ(win().listView()->model()->index(0, title).data().toString(), QStringLiteral("delta")); // repainted

    // "No" does not sort: order and mark stay (the header would move its mark itself).
    const QStringList before = column(ColTitle);
    clickHeader(0);
    EXPECT_EQ(column(ColTitle), before);
    EXPECT_EQ(header()->sortIndicatorSection(), title);
    EXPECT_EQ(header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(SortFind, TheViewMenuSortsTheWholeListOrTheSelectedRows)
{
    QMenu* view = win().action(Cmd::ViewMenu)->menu();
    ASSERT_TRUE(view);
    QAction* selectedMenu = win().action(Cmd::SortSelectedMenu);

    win().selectRows({row(u"alpha")});
    Q_EMIT view->aboutToShow();
    EXPECT_TRUE(win().action(Cmd::SortByFullPath)->isVisible());
    EXPECT_FALSE(selectedMenu->isEnabled()); // one row: nothing to sort among
    EXPECT_FALSE(win().action(Cmd::SortBySearch)->isEnabled()); // no search yet

    // The selected rows sort among themselves by the Shift-JIS bytes of their titles
    // (upper case first); the other rows keep their places.
    win().selectRows({row(u"alpha"), row(u"Bravo"), row(u"delta")});
    Q_EMIT view->aboutToShow();
    ASSERT_TRUE(selectedMenu->isEnabled());
    win().action(Cmd::SortTitle)->trigger();
    EXPECT_EQ(column(ColTitle), (QStringList{"Charlie", "Bravo", "alpha", "delta"}));
    EXPECT_EQ(store().selectedIndexes(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(viewSelection(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(captions(), kNumbers);

    // The whole list back in path order; the selection is cleared.
    clickHeader(columnOfSubItem(ColArtist));
    ASSERT_NE(column(ColTitle), (QStringList{"Charlie", "alpha", "Bravo", "delta"}));
    win().action(Cmd::SortByFullPath)->trigger();
    EXPECT_EQ(column(ColTitle), (QStringList{"Charlie", "alpha", "Bravo", "delta"}));
    EXPECT_TRUE(store().selectedIndexes().empty());
    EXPECT_TRUE(viewSelection().empty());
    EXPECT_EQ(captions(), kNumbers);

    // After a search, the matching rows move to the front.
    h_->dialogs().search = [](const SearchSpec&, const std::optional<QString>&) {
        return std::optional<SearchSpec>(SearchSpec{QStringLiteral("e"), FindTitle});
    };
    win().router().run(Cmd::Find);
    Q_EMIT view->aboutToShow();
    ASSERT_TRUE(win().action(Cmd::SortBySearch)->isEnabled());
    win().action(Cmd::SortBySearch)->trigger();
    EXPECT_EQ(column(ColTitle), (QStringList{"Charlie", "delta", "alpha", "Bravo"}));
}

TEST_F(SortFind, FindSelectsEachHitAndStopsAtTheEndWithTheMessage)
{
    EXPECT_FALSE(win().router().canRun(Cmd::FindNext)); // nothing to go on with yet
    EXPECT_EQ(win().action(Cmd::FindNext)->shortcut(), QKeySequence(QStringLiteral("F3")));

    // "選択項目" gets the selected row's text of the current column.
    win().selectRows({row(u"delta")});
    win().setCurrentColumn(ColArtist);
    SearchSpec preset;
    std::optional<QString> item;
    h_->dialogs().search = [&](const SearchSpec& p, const std::optional<QString>& i) {
        preset = p;
        item = i;
        return std::optional<SearchSpec>(SearchSpec{QStringLiteral("R"), FindTitle | FindArtist});
    };
    win().router().run(Cmd::Find);
    EXPECT_EQ(preset.text, QString());
    EXPECT_EQ(preset.fields, unsigned(FindTitle)); // the first search looks in titles
    EXPECT_EQ(item, std::optional<QString>(QStringLiteral("Ren")));

    // "R" ignoring case: Charlie (title), Bravo (title), delta (artist "Ren").
    struct Hit {
        const char16_t* title;
        int field;
    };
    const Hit hits[] = {{u"Charlie", ColTitle}, {u"Bravo", ColTitle}, {u"delta", ColArtist}};
    bool first = true;
    for (const Hit& hit : hits) {
        if (!first)
            win().router().run(Cmd::FindNext);
        first = false;
        const int r = row(hit.title);
        EXPECT_EQ(store().selectedIndexes(), std::vector<int>{r}) << r;
        EXPECT_EQ(viewSelection(), std::vector<int>{r});
        EXPECT_EQ(win().listView()->currentIndex().row(), r);
        EXPECT_EQ(win().listView()->foundField(), hit.field);
        EXPECT_EQ(win().editorState().currentColumn, -1);
    }
    EXPECT_TRUE(h_->prompt().messages.isEmpty());

    // Nothing more up to the end: the message, and the selection stays.
    win().router().run(Cmd::FindNext);
    ASSERT_EQ(h_->prompt().messages.size(), 1);
    EXPECT_EQ(h_->prompt().messages.front(), QStringLiteral("Quillory: 『R』で 終端まで検索しました。"));
    EXPECT_EQ(store().selectedIndexes(), std::vector<int>{row(u"delta")});
    // It does not start from the top by itself.
    win().router().run(Cmd::FindNext);
    EXPECT_EQ(h_->prompt().messages.size(), 2);
    EXPECT_EQ(store().selectedIndexes(), std::vector<int>{row(u"delta")});

    // The next dialog opens with the last search; Cancel changes nothing.
    win().setCurrentColumn(-1);
    h_->dialogs().search = [&](const SearchSpec& p, const std::optional<QString>& i) {
        preset = p;
        item = i;
        return std::optional<SearchSpec>();
    };
    win().router().run(Cmd::Find);
    EXPECT_EQ(preset.text, QStringLiteral("R"));
    EXPECT_EQ(preset.fields, unsigned(FindTitle | FindArtist));
    EXPECT_FALSE(item.has_value()); // no current column: "選択項目" is off
    EXPECT_EQ(store().selectedIndexes(), std::vector<int>{row(u"delta")});
    EXPECT_EQ(h_->prompt().messages.size(), 2);

    // A press on a row is where the next search goes on from.
    const QRect alpha = win().listView()->visualRect(win().listView()->model()->index(row(u"alpha"), 1));
    QTest::mouseClick(win().listView()->viewport(), Qt::LeftButton, {}, alpha.center());
    win().router().run(Cmd::FindNext);
    EXPECT_EQ(store().selectedIndexes(), std::vector<int>{row(u"Bravo")});
    EXPECT_EQ(h_->prompt().messages.size(), 2);
}

TEST(FindDialog, TheCheckBoxesTheTextAndTheFillButtonsFollowTheirRules)
{
    TFindDlg dlg(nullptr, SearchSpec{QStringLiteral("abc"), FindArtist | FindAlbum}, QStringLiteral("Yuki"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("検索"));
    auto box = [&](int n) { return dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n)); };
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("OKButton"));
    auto* item = dlg.findChild<QPushButton*>(QStringLiteral("SelectedItemButton"));
    auto* clip = dlg.findChild<QPushButton*>(QStringLiteral("ClipboardButton"));
    ASSERT_TRUE(box(1) && box(7) && edit && ok && item && clip);
    const QStringList captions{"タイトル", "アーティスト", "アルバム", "ジャンル", "作曲者", "作詞者", "全ての項目"};
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(box(n)->text(), captions[n - 1]);
    EXPECT_EQ(dlg.search().text, QStringLiteral("abc"));
    EXPECT_EQ(dlg.search().fields, unsigned(FindArtist | FindAlbum));
    EXPECT_TRUE(ok->isEnabled());

    box(7)->setChecked(true); // all fields: the others go off
    EXPECT_EQ(dlg.search().fields, unsigned(FindAll));
    box(7)->setChecked(false); // and come back all on
    EXPECT_EQ(dlg.search().fields, 0x3Fu);
    for (int n = 1; n <= 6; ++n)
        box(n)->setChecked(false);
    EXPECT_FALSE(ok->isEnabled()); // no field
    box(5)->setChecked(true);
    EXPECT_TRUE(ok->isEnabled());
    edit->clear();
    EXPECT_FALSE(ok->isEnabled()); // no text

    QTest::mouseClick(item, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("Yuki"));
    EXPECT_TRUE(ok->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("クリップ"));
    QTest::mouseClick(clip, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("クリップ"));

    TFindDlg without(nullptr, SearchSpec{}, std::nullopt);
    EXPECT_FALSE(without.findChild<QPushButton*>(QStringLiteral("SelectedItemButton"))->isEnabled());
    EXPECT_FALSE(without.findChild<QPushButton*>(QStringLiteral("OKButton"))->isEnabled());
    EXPECT_EQ(without.search().fields, unsigned(FindTitle)); // the default search looks in titles
}

} // namespace
} // namespace quillory::test

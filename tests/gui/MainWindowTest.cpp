// The real main window on the offscreen platform: start-up with a command line, the
// walk and its placeholders, the background workers, the list's own commands, the
// close query, the single-instance hand-over and the settings round trip.
#include "GuiTestSupport.h"

#include "app/CloseQuery.h"
#include "app/GenreLists.h"
#include "app/HandOver.h"
#include "app/Settings.h"
#include "app/ui/ListModel.h"
#include "app/ui/EditPanels.h"
#include "app/ui/ListView.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusBar.h"
#include "gather/AddSources.h"
#include "platform/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// Collects the path of each row in store order, so a test can compare the whole list order in one
// EXPECT_EQ; an empty store gives an empty list.
QStringList rowPaths(RowStore& s)
{
    QStringList out;
    for (int i = 0; i < s.count(); ++i)
        out << s.row(i).path();
    return out;
}

// A row counts as a placeholder only when all three hold: it has no caption yet, its title column
// holds the bare file name, and its artist column holds kFetchingText.
bool isPlaceholder(const ListRow& r)
{
    // Takes the text after the last '/', e.g. "/tmp/x/m/a.mp3" gives "a.mp3"; a path without a
    // slash gives lastIndexOf -1, so mid(0) keeps the whole path.
    QString name = r.path().mid(r.path().lastIndexOf(QLatin1Char('/')) + 1);
    return r.caption.isEmpty() && r.sub[ColTitle] == name && r.sub[ColArtist] == kFetchingText;
}

QString uniqueInstanceName()
{
    // The static counter goes up on every call and the process id is added to it, e.g. pid 4242
    // gives "Quillory-guitest-4242-1" and then "-2". Tests in one run and test processes running
    // side by side therefore never share an instance name.
    static int n = 0;
    return QStringLiteral("Quillory-guitest-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

} // namespace

// Expects the walk to list a folder's files sorted by name before its subfolder's files, to leave
// out files that are not mp3, and then to add the lone file in argument order.
TEST(MainWindow, CommandLineWithAFolderAndAFileAddsThemInWalkOrder)
{
    QTemporaryDir lib;
    QDir().mkpath(lib.filePath(QStringLiteral("music/sub")));
    writeMp3(lib.filePath(QStringLiteral("music/b.mp3")), QStringLiteral("ビー"), QStringLiteral("歌手B"));
    writeMp3(lib.filePath(QStringLiteral("music/a.mp3")), QStringLiteral("エー"), QStringLiteral("歌手A"));
    writeMp3(lib.filePath(QStringLiteral("music/sub/c.mp3")), QStringLiteral("シー"), QStringLiteral("歌手C"));
    // An empty text file inside the walked folder; the expected paths below leave it out, so the
    // walk has to skip it.
    QFile(lib.filePath(QStringLiteral("music/notes.txt"))).open(QIODevice::WriteOnly);
    writeMp3(lib.filePath(QStringLiteral("single.mp3")), QStringLiteral("単曲"), QStringLiteral("歌手S"));

    WindowHarness h({lib.filePath(QStringLiteral("music")), lib.filePath(QStringLiteral("single.mp3"))});
    h.showAndSettle();
    RowStore& s = h.window().rowStore();
    // Waits until the single gathering started by the command line has finished, so that every row
    // is in the store before the order is checked.
    ASSERT_TRUE(waitUntil([&] { return h.window().gatheringsRun() == 1; }));
    EXPECT_EQ(rowPaths(s), (QStringList{lib.filePath(QStringLiteral("music/a.mp3")),
                                        lib.filePath(QStringLiteral("music/b.mp3")),
                                        lib.filePath(QStringLiteral("music/sub/c.mp3")),
                                        lib.filePath(QStringLiteral("single.mp3"))}));
    EXPECT_EQ(h.window().listModel()->rowCount(), 4);
    for (int i = 0; i < s.count(); ++i) {
        // The number column holds the zero-based index padded to seven digits, e.g. row 3 gives
        // "0000003", while captions below count from 1.
        EXPECT_EQ(s.row(i).sub[ColNumber], QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')));
        // Each row is still a placeholder, or the fetcher has read it already.
        EXPECT_TRUE(isPlaceholder(s.row(i)) || s.row(i).isRead()) << i;
    }
    // Waits until the fetcher has read every row, so the tag values below come from the files and
    // not from placeholders.
    ASSERT_TRUE(h.waitForFetch());
    EXPECT_EQ(s.row(0).sub[ColTitle], QStringLiteral("エー"));
    EXPECT_EQ(s.row(2).sub[ColArtist], QStringLiteral("歌手C"));
    // The fourth row is the lone file added by path; its tag kind is expected to read "v2.3".
    EXPECT_EQ(s.row(3).sub[ColTagKind], QStringLiteral("v2.3"));
    for (int i = 0; i < s.count(); ++i)
        EXPECT_EQ(s.row(i).caption, QString::number(i + 1));
    // The first status panel shows the row count, and the second progress bar is hidden once
    // fetching has ended.
    EXPECT_EQ(h.window().statusPanels()->panel0(), QStringLiteral("4"));
    EXPECT_FALSE(h.window().progressBar2()->isVisible());
    EXPECT_TRUE(h.prompt().messages.isEmpty());
}

TEST(MainWindow, PlaceholdersShowTheFileNameUntilTheFetcherReadsThem)
{
    QTemporaryDir lib;
    // Builds 300 mp3 files in one folder; the titles checked below follow the pattern "曲 N", with
    // N the file's index.
    makeFiles(lib.filePath(QStringLiteral("m")), 300);
    WindowHarness h;
    h.showAndSettle();
    h.window().background().setNamesDialogOpen(true); // 1 ms after each row: the walk is slow
    // The row count is checked straight after this call with no wait, so every row is expected to
    // be in the store by the time GatherPaths returns.
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    RowStore& s = h.window().rowStore();
    ASSERT_EQ(s.count(), 300);
    int placeholders = 0;
    for (int i = 0; i < s.count(); ++i)
        placeholders += isPlaceholder(s.row(i)) ? 1 : 0;
    // More than 200 of the 300 rows are still placeholders, which shows that the fetcher stays
    // well behind the walk while the slowdown is on.
    EXPECT_GT(placeholders, 200);
    EXPECT_TRUE(isPlaceholder(s.row(299)));
    EXPECT_TRUE(h.window().background().fetchBusy());
    EXPECT_TRUE(h.window().progressBar2()->isVisible());
    // Refresh is disabled for as long as the fetcher is busy and is enabled again once the fetch
    // has finished.
    EXPECT_FALSE(h.window().action(Cmd::Refresh)->isEnabled());
    h.window().background().setNamesDialogOpen(false);
    // Turning the slowdown off lets the fetcher finish every row before the title of the last row
    // is checked.
    ASSERT_TRUE(h.waitForFetch());
    EXPECT_EQ(s.row(299).sub[ColTitle], QStringLiteral("曲 299"));
    EXPECT_TRUE(h.window().action(Cmd::Refresh)->isEnabled());
}

TEST(MainWindow, ScrollingToTheMiddleReadsTheVisibleRowsFirst)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 2000);
    WindowHarness h;
    h.showAndSettle();
    // Turns the slowdown on, as in the placeholder test, so the fetcher walking from the top is
    // still near the start when the view jumps.
    h.window().background().setNamesDialogOpen(true);
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    RowStore& s = h.window().rowStore();
    ASSERT_EQ(s.count(), 2000);
    TMyListView* list = h.window().listView();
    QApplication::processEvents();
    // Puts row 1000 at the top of the view; the test then expects the view to read the rows it
    // shows ahead of the fetcher.
    list->scrollTo(h.window().listModel()->index(1000, 0), QAbstractItemView::PositionAtTop);
    // Scrolling settles on a later event, so this waits for the view; a first visible row anywhere
    // from 990 to 1000 is accepted.
    ASSERT_TRUE(waitUntil([&] { return list->visibleRange().first >= 990; }, 5000));
    auto range = list->visibleRange();
    ASSERT_GE(range.first, 990);
    ASSERT_LE(range.first, 1000);
    // Every row from the first visible one to the last visible one must become read, even though
    // the fetcher has not reached them.
    ASSERT_TRUE(waitUntil([&] {
        for (int i = range.first; i <= range.second; ++i)
            if (!s.row(i).isRead())
                return false;
        return true;
    }));
    // The fetcher, walking from the top, is far from there and from the end.
    EXPECT_FALSE(s.row(1999).isRead());
    // Because the fetcher's index is still below 1000, the visible rows were read out of order
    // rather than by the walk down the list.
    EXPECT_LT(h.window().background().fetcherIndex(), 1000);
    EXPECT_EQ(s.row(range.first).caption, QString::number(range.first + 1));
    h.window().background().setNamesDialogOpen(false);
    // Lifts the slowdown and waits, so the fetch has ended before the harness is torn down.
    ASSERT_TRUE(h.waitForFetch());
}

TEST(MainWindow, DeletingWhileFetchingRestartsTheFetcher)
{
    QTemporaryDir lib;
    QStringList files = makeFiles(lib.filePath(QStringLiteral("m")), 600);
    WindowHarness h;
    h.showAndSettle();
    h.window().background().setNamesDialogOpen(true);
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    RowStore& s = h.window().rowStore();
    // Waits until row 20 has been read, so the deletion below falls in the middle of a running
    // fetch.
    ASSERT_TRUE(waitUntil([&] { return s.row(20).isRead(); }));
    // Twelve rows: the first ten, one in the middle and the last one, so the deletion touches both
    // ends and the middle of the list.
    std::vector<int> doomed = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 300, 599};
    h.window().selectRows(doomed);
    EXPECT_EQ(s.selectedCount(), 12);
    h.window().Delete1Click();
    // 600 rows minus the 12 selected leaves 588, both in the store and in the model.
    EXPECT_EQ(s.count(), 588);
    EXPECT_EQ(h.window().listModel()->rowCount(), 588);
    EXPECT_EQ(s.selectedCount(), 0);
    // The fetcher is still busy after the deletion and the first caption is "1" again, so fetching
    // carries on over the list as it now stands.
    EXPECT_TRUE(h.window().background().fetchBusy());
    EXPECT_EQ(s.row(0).caption, QStringLiteral("1"));
    QStringList left = rowPaths(s);
    for (int i : doomed)
        EXPECT_FALSE(left.contains(files[i])) << i;
    h.window().background().setNamesDialogOpen(false);
    ASSERT_TRUE(h.waitForFetch());
    // Index 599 was deleted, so the last row left is file 598.
    EXPECT_EQ(s.row(587).sub[ColTitle], QStringLiteral("曲 598"));
    EXPECT_EQ(h.window().statusPanels()->panel0(), QStringLiteral("588"));
    // Deleting with nothing selected does nothing; deleting everything empties the boxes.
    h.window().Delete1Click();
    EXPECT_EQ(s.count(), 588);
    // Fills the vector with every index from 0 to 587 so that the whole list is selected.
    std::vector<int> all(588);
    for (int i = 0; i < 588; ++i)
        all[std::size_t(i)] = i;
    h.window().selectRows(all);
    h.window().Delete1Click();
    EXPECT_EQ(s.count(), 0);
    // Once the list is empty, the v1 genre box is left with no current entry (index -1).
    EXPECT_EQ(h.window().v1GenreBox()->currentIndex(), -1);
    EXPECT_TRUE(QFile::exists(files[0])); // files are never touched
}

TEST(MainWindow, MoveButtonsMoveTheSelectionAndRepeatWhileHeld)
{
    QTemporaryDir lib;
    QStringList files = makeFiles(lib.filePath(QStringLiteral("m")), 5);
    WindowHarness h;
    h.showAndSettle();
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    ASSERT_TRUE(h.waitForFetch());
    RowStore& s = h.window().rowStore();

    h.window().selectRows({0, 2});
    // Moving up while row 0 is in the selection leaves the whole selection in place, including row
    // 2.
    h.window().MoveSelectedRowsOnce(-1);
    EXPECT_EQ(rowPaths(s), files) << "the first row selected: nothing moves";
    h.window().selectRows({1, 2});
    // Rows 1 and 2 move down by one as a block, so file 3 rises above them: [0, 3, 1, 2, 4].
    h.window().MoveSelectedRowsOnce(1);
    EXPECT_EQ(rowPaths(s), (QStringList{files[0], files[3], files[1], files[2], files[4]}));
    // The selection moves with the rows, both in the store and in the view's selection model.
    EXPECT_TRUE(s.row(2).selected && s.row(3).selected && !s.row(1).selected);
    EXPECT_TRUE(h.window().listView()->selectionModel()->isRowSelected(3, {}));
    EXPECT_EQ(s.row(2).caption, QStringLiteral("2")) << "captions are not renumbered by a move";

    // A click moves once; holding the button keeps moving until the bottom.
    h.window().selectRows({0});
    // A press followed at once by a release moves row 0 down exactly one place.
    h.window().ToolButton15MouseDown(1);
    h.window().ToolButton15MouseUp();
    EXPECT_EQ(s.row(1).path(), files[0]);
    // Held down, the button keeps repeating until file 0 reaches the last row; the wait allows up
    // to five seconds for it.
    h.window().ToolButton15MouseDown(1);
    ASSERT_TRUE(waitUntil([&] { return s.row(4).path() == files[0]; }, 5000));
    h.window().ToolButton15MouseUp();
    EXPECT_EQ(s.row(4).path(), files[0]);
    EXPECT_TRUE(s.row(4).selected);
    // With the last row selected, a move down changes nothing.
    h.window().MoveSelectedRowsOnce(1);
    EXPECT_EQ(s.row(4).path(), files[0]) << "the last row selected: nothing moves";
}

TEST(MainWindow, CloseQueryCountsTheEditedRows)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 5);
    WindowHarness h;
    h.showAndSettle();
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    ASSERT_TRUE(h.waitForFetch());
    RowStore& s = h.window().rowStore();
    // Three rows get a non-"0" change mark while rows 1 and 3 keep theirs, so the close query
    // counts 3.
    s.row(0).sub[ColChangedV2] = QStringLiteral("32768");
    s.row(2).sub[ColChangedV1] = QStringLiteral("16384");
    s.row(4).sub[ColChangedV2] = QStringLiteral("1");
    // Answering No to the discard question keeps the window open.
    h.prompt().answers = {Answer::No};
    EXPECT_FALSE(h.close());
    EXPECT_TRUE(h.window().isVisible());
    ASSERT_EQ(h.prompt().questions.size(), 1);
    const Question& q = h.prompt().questions.first();
    EXPECT_EQ(q.title, QStringLiteral("Quillory 終了確認"));
    // The text must match exactly, including the space before the line break.
    EXPECT_EQ(q.text, QStringLiteral("3 個のリストが変更されています。 \n変更した内容を破棄しますか？"));
    EXPECT_EQ(q.buttons, (QList<Answer>{Answer::Yes, Answer::No}));
    EXPECT_EQ(q.icon, PromptIcon::Question);
    EXPECT_EQ(h.window().progressBar1()->value(), 0);
    // Answering Yes lets the same close go ahead and hides the window.
    h.prompt().answers = {Answer::Yes};
    EXPECT_TRUE(h.close());
    EXPECT_FALSE(h.window().isVisible());
}

TEST(MainWindow, ClosingWhileFetchingEndsEveryWorkerQuietly)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 1500);
    WindowHarness h;
    h.showAndSettle();
    h.window().background().setNamesDialogOpen(true);
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    // Waits until row 30 has been read, so closing happens in the middle of a fetch.
    ASSERT_TRUE(waitUntil([&] { return h.window().rowStore().row(30).isRead(); }));
    // Scrolling to row 800 also starts reading the visible rows, so more than one reader is
    // running when the window closes.
    h.window().listView()->scrollTo(h.window().listModel()->index(800, 0));
    QApplication::processEvents();
    ASSERT_TRUE(h.window().background().fetchBusy());
    // No row is edited, so the close goes ahead without a question; afterwards the test expects no
    // fetcher, no UI updater and no work folder.
    EXPECT_TRUE(h.close());
    EXPECT_FALSE(h.window().background().fetcherExists());
    EXPECT_FALSE(h.window().background().uiUpdaterRunning());
    EXPECT_TRUE(h.prompt().messages.isEmpty());
    EXPECT_TRUE(h.prompt().questions.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(h.folders().work)) << "the work folder goes at shut-down";
}

TEST(MainWindow, ASecondStartHandsItsPathsToTheRunningWindow)
{
    QTemporaryDir lib;
    QStringList files = makeFiles(lib.filePath(QStringLiteral("m")), 3);
    QString name = uniqueInstanceName();
    // A harness with no paths on its command line that listens under this test's own instance
    // name.
    WindowHarness h({}, name);
    h.showAndSettle();
    ASSERT_TRUE(InstanceRunning(name));

    // A second start from another thread, the way a second process talks.
    std::optional<std::uint32_t> reply;
    // The sender runs on its own thread while this thread waits for it to finish, standing in for
    // a second process sending to the window.
    QThread* sender = QThread::create([&] {
        // The payload is the joined paths encoded as wide text and sent under kHandOverDataId; the
        // window is expected to answer with kCopyDataReply.
        reply = SendCopyData(name, {kHandOverDataId, EncodeWidePayload(JoinArguments({files[0], files[1]}))});
    });
    sender->start();
    ASSERT_TRUE(waitUntil([&] { return sender->isFinished(); }, 10000));
    delete sender;
    EXPECT_EQ(reply, std::optional<std::uint32_t>(kCopyDataReply));
    // The handed-over paths arrive after the reply, so this waits until both rows are in the
    // store.
    ASSERT_TRUE(waitUntil([&] { return h.window().rowStore().count() == 2; }));
    EXPECT_EQ(rowPaths(h.window().rowStore()), (QStringList{files[0], files[1]}));

    // The real program as the second start.
    int expected = 2;
    // QUILLORY_BIN overrides the built program's path; if the result is empty, this part is
    // skipped and two rows are still expected at the end.
    QString bin = qEnvironmentVariable("QUILLORY_BIN", QStringLiteral(QUILLORY_GUI_BIN));
    if (!bin.isEmpty()) {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets the same instance name and the offscreen platform, so it finds the
        // running window and needs no display.
        env.insert(QStringLiteral("QUILLORY_INSTANCE"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(env);
        second.start(bin, {files[2]});
        ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
        // The second start is expected to exit with 0 after handing its path over, and the path
        // then shows up as the third row.
        EXPECT_EQ(second.exitCode(), 0);
        ASSERT_TRUE(waitUntil([&] { return h.window().rowStore().count() == 3; }));
        EXPECT_EQ(h.window().rowStore().row(2).path(), files[2]);
        expected = 3;
    }
    // Other messages are answered but do nothing.
    std::optional<std::uint32_t> other;
    // A message under another id with arbitrary bytes still gets the usual reply but adds no rows.
    QThread* t = QThread::create([&] { other = SendCopyData(name, {12, QByteArray("xx")}); });
    t->start();
    ASSERT_TRUE(waitUntil([&] { return t->isFinished(); }, 10000));
    delete t;
    EXPECT_EQ(other, std::optional<std::uint32_t>(kCopyDataReply));
    QApplication::processEvents();
    // The row count stays 2 or 3, depending on whether the real program ran.
    EXPECT_EQ(h.window().rowStore().count(), expected);
}

TEST(MainWindow, SettingsSurviveARestartExactly)
{
    WindowHarness h;
    QDir().mkpath(h.root() + QStringLiteral("/music/a"));
    // Each field gets a value that differs from its default, so the round trip below would reveal
    // any field that is lost or left at its default.
    Settings s;
    s.windowWH = PackWindowSize(900, 520);
    s.mp3InfoPath = h.root() + QStringLiteral("/music");
    s.fileDir = h.root() + QStringLiteral("/music/a");
    s.playlistDir = h.root() + QStringLiteral("/music");
    s.toolBar = true;
    s.mainTagBox = false;
    s.commentTagBox = true;
    s.tagAdd = 0x201; // composer and tag size
    s.verId = 3;
    s.lngId = 2;
    s.backNo = 3;
    s.listBack = true;
    s.listLine = true;
    s.fontSizeUp = true;
    s.tconSortV1 = true;
    s.genre = false;
    s.str0 = QStringLiteral("＋");
    s.itemStr = QStringLiteral("a\nb");
    s.paddig = 4096;
    s.printOpt = {1, 0, 1, 7};
    s.listTitleName = {0, 1, 2, 4};
    s.setMog3 = QStringLiteral("そのまま");
    s.csvDub = true;
    s.list1 = QStringLiteral("一覧");
    {
        // The scope destroys the store after sync, before the window is reopened and reads the
        // same file.
        SettingsStore store(h.settingsPath());
        ASSERT_TRUE(WriteSettings(store, s));
        ASSERT_TRUE(store.sync());
    }
    // A new window reads the written file; its size, its boxes, its columns and the language of
    // its genre list must follow these settings.
    h.reopen();
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    EXPECT_EQ(w.size(), QSize(900, 520));
    EXPECT_TRUE(w.toolBar()->isVisible());
    EXPECT_FALSE(w.mainTagBox()->isVisible());
    EXPECT_TRUE(w.commentTagBox()->isVisible());
    EXPECT_TRUE(w.action(Cmd::ShowCommentTagBox)->isChecked());
    EXPECT_FALSE(w.listView()->isColumnHidden(columnOfSubItem(ColComposer)));
    EXPECT_FALSE(w.listView()->isColumnHidden(columnOfSubItem(ColTagSize)));
    EXPECT_TRUE(w.listView()->isColumnHidden(columnOfSubItem(ColLyricist)));
    EXPECT_EQ(w.v1GenreBox()->itemText(0), QStringLiteral("Blues")); // English, in number order
    // Closing writes the settings back; they are then read into a fresh object and compared with
    // the ones written.
    ASSERT_TRUE(h.close());

    Settings back;
    SettingsStore store(h.settingsPath());
    ReadSettings(store, back, h.folders());
    // Each setting marked readBack is compared as text through FormatSetting; settings without
    // that mark are skipped.
    for (const SettingInfo& info : SettingTable()) {
        if (!info.readBack)
            continue;
        EXPECT_EQ(FormatSetting(back, info.name), FormatSetting(s, info.name)) << info.name.toStdString();
    }

    // What the user changes in the window comes back the next time.
    h.reopen();
    h.showAndSettle();
    // Each trigger toggles its state, so the tool bar goes off and the main tag box comes on
    // before the window is resized and closed.
    h.window().action(Cmd::ShowToolBar)->trigger();
    h.window().action(Cmd::ShowMainTagBox)->trigger();
    h.window().resize(950, 500);
    QApplication::processEvents();
    ASSERT_TRUE(h.close());
    Settings after;
    ReadSettings(SettingsStore(h.settingsPath()), after, h.folders());
    EXPECT_FALSE(after.toolBar);
    EXPECT_TRUE(after.mainTagBox);
    ASSERT_TRUE(after.windowWH.has_value());
    // The packed size is split back into width and height, and both must match the resize.
    EXPECT_EQ(WindowWidth(*after.windowWH), 950);
    EXPECT_EQ(WindowHeight(*after.windowWH), 500);
    // A third start must show the size and the boxes as they were last changed.
    h.reopen();
    h.showAndSettle();
    EXPECT_EQ(h.window().size(), QSize(950, 500));
    EXPECT_FALSE(h.window().toolBar()->isVisible());
    EXPECT_TRUE(h.window().mainTagBox()->isVisible());
}

TEST(MainWindow, DroppedAndPastedFilesAreAddedExactly)
{
    QTemporaryDir lib;
    QStringList files = makeFiles(lib.filePath(QStringLiteral("m")), 4);
    WindowHarness h;
    h.showAndSettle();
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    ASSERT_EQ(h.window().rowStore().count(), 4);
    // Dropped files are appended at the end in drop order, even though both are already in the
    // list: 4 rows become 6.
    h.window().DropFiles({files[3], files[1]});
    EXPECT_EQ(rowPaths(h.window().rowStore()).mid(4), (QStringList{files[3], files[1]}));

    QClipboard* cb = QApplication::clipboard();
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(files[2])});
    cb->setMimeData(data);
    // Some platforms do not keep the URLs, and the rest of the test then has nothing to paste.
    if (!cb->mimeData() || !cb->mimeData()->hasUrls())
        GTEST_SKIP() << "no clipboard on this platform";
    h.window().selectRows({0});
    // Opening the pop-up sets its entries from the current state: with URLs on the clipboard,
    // Paste is shown.
    h.window().PopupMenu1Popup();
    EXPECT_TRUE(h.window().popupAction(Cmd::Paste)->isVisible());
    h.window().Paste1Click();
    // The pasted file is appended as the seventh row; after the clipboard is cleared, the next
    // opening hides Paste.
    EXPECT_EQ(h.window().rowStore().count(), 7);
    EXPECT_EQ(h.window().rowStore().row(6).path(), files[2]);
    cb->clear();
    h.window().PopupMenu1Popup();
    EXPECT_FALSE(h.window().popupAction(Cmd::Paste)->isVisible());
}

TEST(MainWindow, DeleteAndCtrlVInTheListDeleteRowsAndPasteFiles)
{
    QTemporaryDir lib;
    QStringList files = makeFiles(lib.filePath(QStringLiteral("m")), 3);
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    w.GatherPaths(lib.filePath(QStringLiteral("m")));
    ASSERT_EQ(w.rowStore().count(), 3);
    w.selectRows({1});
    w.listView()->setFocus(Qt::OtherFocusReason);
    // The Delete key in the focused list removes the selected row 1, leaving files 0 and 2.
    QTest::keyClick(w.listView(), Qt::Key_Delete);
    EXPECT_EQ(rowPaths(w.rowStore()), (QStringList{files[0], files[2]}));

    QClipboard* cb = QApplication::clipboard();
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(files[1])});
    cb->setMimeData(data);
    if (!cb->mimeData() || !cb->mimeData()->hasUrls())
        GTEST_SKIP() << "no clipboard on this platform";
    // Ctrl+V in the list appends the clipboard's file at the end.
    QTest::keyClick(w.listView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(rowPaths(w.rowStore()), (QStringList{files[0], files[2], files[1]}));
    cb->clear();
}

TEST(MainWindow, ThePopupsRulesLeaveTheMainMenuAndMenusRefreshWhenOpened)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 2);
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    w.GatherPaths(lib.filePath(QStringLiteral("m")));
    // With the clipboard empty, the pop-up hides its Paste entry while the edit menu's own action
    // stays visible.
    QApplication::clipboard()->clear();
    w.selectRows({0});
    w.PopupMenu1Popup();
    EXPECT_FALSE(w.popupAction(Cmd::Paste)->isVisible());
    EXPECT_TRUE(w.action(Cmd::Paste)->isVisible()) << "the edit menu keeps its entry";
    EXPECT_NE(w.popupAction(Cmd::Paste), w.action(Cmd::Paste));
    // The pop-up's own entry runs the command too.
    w.popupAction(Cmd::AddFolder)->setEnabled(true);
    int asked = 0;
    // The folder dialog is replaced: it counts its calls and returns an empty string, so no folder
    // is added.
    h.dialogs().folder = [&](const QString&) {
        ++asked;
        return QString();
    };
    w.popupAction(Cmd::AddFolder)->trigger();
    EXPECT_EQ(asked, 1);

    // A menu shows its entries as their rules stand when it opens.
    auto* fileMenu = w.findChild<QMenu*>(QStringLiteral("Menu%1").arg(int(Cmd::AddMenu)));
    ASSERT_NE(fileMenu, nullptr);
    // Showing and then hiding the menu is enough to apply its rules when it opens.
    auto open = [&] {
        fileMenu->popup(QPoint(10, 10));
        fileMenu->hide();
    };
    // While a gathering runs, opening the menu disables every add command; once it has stopped,
    // they are enabled again.
    w.operations().setGathering(true);
    open();
    EXPECT_FALSE(w.action(Cmd::AddFolder)->isEnabled());
    EXPECT_FALSE(w.action(Cmd::AddFiles)->isEnabled());
    EXPECT_FALSE(w.action(Cmd::AddUntagged)->isEnabled());
    w.operations().setGathering(false);
    open();
    EXPECT_TRUE(w.action(Cmd::AddFolder)->isEnabled());
    EXPECT_TRUE(w.action(Cmd::AddUntagged)->isEnabled());
}

TEST(MainWindow, ScrollStaysDisabledWithoutAPlayer)
{
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    QCheckBox* scroll = w.editPanels()->scrollSwitch();
    // The scroll switch stays disabled through a busy round and a state update alike.
    EXPECT_FALSE(scroll->isEnabled());
    w.SetBusyState(true);
    w.SetBusyState(false);
    w.UpdateUiState();
    EXPECT_FALSE(scroll->isEnabled());
}

TEST(MainWindow, PopupEntriesFollowTheSelection)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 3);
    WindowHarness h;
    h.showAndSettle();
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    // With nothing selected, the entries that act on rows are hidden.
    h.window().selectRows({});
    h.window().PopupMenu1Popup();
    for (Cmd id : {Cmd::Explorer, Cmd::DeleteRows, Cmd::CopyMenu, Cmd::TitleCopy, Cmd::TagFromFileName})
        EXPECT_FALSE(h.window().action(id)->isVisible()) << int(id);
    h.window().selectRows({1});
    h.window().PopupMenu1Popup();
    EXPECT_TRUE(h.window().action(Cmd::Explorer)->isVisible());
    EXPECT_TRUE(h.window().action(Cmd::Explorer)->isEnabled());
    EXPECT_TRUE(h.window().action(Cmd::DeleteRows)->isEnabled());
    // A feature this build does not carry stays visible but disabled.
    EXPECT_TRUE(h.window().action(Cmd::TitleListPaste)->isVisible());
    EXPECT_FALSE(h.window().action(Cmd::TitleListPaste)->isEnabled());
    EXPECT_TRUE(h.window().action(Cmd::FileRename)->isEnabled());
    // Enabled, disabled and hidden entries are each checked against a single selected row.
    EXPECT_FALSE(h.window().action(Cmd::SendToAnalogClock)->isEnabled());
    EXPECT_FALSE(h.window().action(Cmd::MakeEqual)->isVisible());
    h.window().selectRows({0, 1});
    h.window().PopupMenu1Popup();
    // It goes with "編集(&E)", which needs a current column.
    EXPECT_FALSE(h.window().action(Cmd::MakeEqual)->isVisible());
    // Setting a current column is what makes MakeEqual appear for a selection of several rows.
    h.window().setCurrentColumn(ColAlbum);
    h.window().PopupMenu1Popup();
    EXPECT_TRUE(h.window().action(Cmd::MakeEqual)->isVisible());
}

TEST(MainWindow, ToolButtonsCarryTheirHintsAndFollowTheSelection)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 2);
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    // Tool buttons carry the hint and status texts of their commands.
    EXPECT_EQ(w.toolButton(Cmd::Print)->toolTip(), QStringLiteral("印刷"));
    EXPECT_EQ(w.toolButton(Cmd::AddFolder)->toolTip(), QStringLiteral("フォルダから検索して追加"));
    EXPECT_EQ(w.toolButton(Cmd::AddFolder)->statusTip(), QStringLiteral("フォルダ内のファイルをリストに追加します。"));
    EXPECT_EQ(w.toolButton(Cmd::MoveUp)->statusTip(), QStringLiteral("選択したリストを上に移動する"));
    EXPECT_EQ(w.action(Cmd::FileRename)->statusTip(), QStringLiteral("選択リストのファイル名を変更"));
    EXPECT_EQ(w.action(Cmd::Help)->statusTip(), QStringLiteral("キーボードの F1 ボタンでも可能"));
    w.UpdateUiState();
    // With an empty list, Delete and Select All are disabled; after one row is selected, Delete
    // and Move Down are enabled.
    EXPECT_FALSE(w.toolButton(Cmd::DeleteRows)->isEnabled());
    EXPECT_FALSE(w.toolButton(Cmd::SelectAll)->isEnabled());
    w.GatherPaths(lib.filePath(QStringLiteral("m")));
    w.selectRows({0});
    w.UpdateUiState();
    EXPECT_TRUE(w.toolButton(Cmd::DeleteRows)->isEnabled());
    EXPECT_TRUE(w.toolButton(Cmd::MoveDown)->isEnabled());
    EXPECT_FALSE(w.toolButton(Cmd::Print)->isEnabled()) << "printing is not in this build";
    EXPECT_TRUE(w.toolButton(Cmd::FitToWindow)->isEnabled());
    // Hidden by default: the box buttons mirror the menu checks.
    w.action(Cmd::ShowCommentTagBox)->trigger();
    // The box button's check mirrors the menu action that was just triggered.
    EXPECT_TRUE(w.toolButton(Cmd::ShowCommentTagBox)->isChecked());
    EXPECT_TRUE(w.commentTagBox()->isVisible());
}

TEST(MainWindow, BusyStateShowsCancelAndRefusesToClose)
{
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    // The busy state shows the cancel switch, disables the file menu and the tool bar, hides
    // SpeedButton2 and stops the UI updater.
    w.SetBusyState(true);
    EXPECT_TRUE(w.cancelSwitch()->isVisible());
    EXPECT_FALSE(w.action(Cmd::FileMenu)->isEnabled());
    EXPECT_FALSE(w.toolBar()->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("SpeedButton2"))->isVisible());
    EXPECT_FALSE(w.background().uiUpdaterRunning());
    // A close while busy is refused with a single message ending in BusyCloseMessage.
    EXPECT_FALSE(h.close());
    ASSERT_EQ(h.prompt().messages.size(), 1);
    EXPECT_TRUE(h.prompt().messages.first().endsWith(BusyCloseMessage()));
    w.SetBusyState(false);
    EXPECT_FALSE(w.cancelSwitch()->isVisible());
    EXPECT_TRUE(w.action(Cmd::FileMenu)->isEnabled());
    EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("SpeedButton2"))->isVisible());
    // Leaving the busy state restores the controls and starts the UI updater again, and the window
    // can then close.
    EXPECT_TRUE(w.background().uiUpdaterRunning());
    EXPECT_TRUE(h.close());
}

TEST(MainWindow, RefreshRereadsEveryRowAndDropsVanishedFiles)
{
    QTemporaryDir lib;
    QStringList files = makeFiles(lib.filePath(QStringLiteral("m")), 3);
    WindowHarness h;
    h.showAndSettle();
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    ASSERT_TRUE(h.waitForFetch());
    // Between the first read and the refresh, one file vanishes and another gets a new title.
    QFile::remove(files[1]);
    writeMp3(files[2], QStringLiteral("新しい題"), QStringLiteral("歌手"));
    // The edited row makes the refresh ask before dropping edits; answering Yes lets it go ahead.
    h.window().rowStore().row(0).sub[ColChangedV2] = QStringLiteral("32768");
    h.prompt().answers = {Answer::Yes}; // drop the edit
    h.window().RefreshMenuClick();
    RowStore& s = h.window().rowStore();
    // The vanished file's row is dropped, the rewritten file shows its new title, and the change
    // mark is back to "0".
    ASSERT_EQ(s.count(), 2);
    EXPECT_EQ(s.row(1).sub[ColTitle], QStringLiteral("新しい題"));
    EXPECT_EQ(s.row(0).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_EQ(h.window().listModel()->rowCount(), 2);
}

TEST(MainWindow, GenreListsFillTheBoxesAndTheEditorWritesGenreTxt)
{
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    GenreTable ja(GenreLanguage::Japanese);
    // The genre boxes fill after start-up, so this waits before comparing their counts with the
    // Japanese table.
    ASSERT_TRUE(waitUntil([&] { return w.v1GenreBox()->count() > 0; }));
    EXPECT_EQ(w.v1GenreBox()->count(), ja.v1ListNames(false).size());
    EXPECT_EQ(w.v2GenreBox()->count(), ja.defaultV2List(false).size());
    // The editor is given text that contains a default genre and returns two lines with a trailing
    // line break; Genre.txt then holds exactly those two names.
    h.dialogs().genres = [](const QString& text) -> std::optional<QString> {
        EXPECT_TRUE(text.contains(QStringLiteral("童謡（日本）")));
        return QStringLiteral("アニソン\nボカロ\n");
    };
    w.SwitchButton2Click();
    EXPECT_EQ(ReadGenreFile(w.folders().userData + QStringLiteral("/Genre.txt")),
              (QStringList{QStringLiteral("アニソン"), QStringLiteral("ボカロ")}));
    // The v2 genre box now holds just the two names from the file.
    ASSERT_EQ(w.v2GenreBox()->count(), 2);
    EXPECT_EQ(w.v2GenreBox()->itemText(1), QStringLiteral("ボカロ"));
    // A cancelled edit changes nothing.
    h.dialogs().genres = [](const QString&) -> std::optional<QString> { return std::nullopt; };
    w.SwitchButton2Click();
    EXPECT_EQ(w.v2GenreBox()->count(), 2);
    // The next start reads the list back.
    h.reopen();
    h.showAndSettle();
    // The next window is expected to fill its v2 box with the two names from Genre.txt.
    ASSERT_TRUE(waitUntil([&] { return h.window().v2GenreBox()->count() == 2; }));
}

TEST(MainWindow, EveryTextBoxTakesJapaneseInput)
{
    WindowHarness h;
    h.showAndSettle();
    int boxes = 0;
    // Each box counts toward the total and must take input methods, with no Latin-only,
    // hidden-text or sensitive-data hint.
    auto check = [&](QWidget* w) {
        ++boxes;
        EXPECT_TRUE(w->testAttribute(Qt::WA_InputMethodEnabled)) << w->objectName().toStdString();
        Qt::InputMethodHints hints = w->inputMethodHints();
        EXPECT_FALSE(hints & (Qt::ImhLatinOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData))
            << w->objectName().toStdString();
    };
    for (QLineEdit* e : h.window().findChildren<QLineEdit*>())
        check(e);
    for (QPlainTextEdit* e : h.window().findChildren<QPlainTextEdit*>())
        check(e->viewport()->parentWidget());
    // More than 15 boxes must have been checked.
    EXPECT_GT(boxes, 15);
}

TEST(MainWindow, StatusBarShowsTheCountThePathAndTheEmptyListHint)
{
    QTemporaryDir lib;
    QStringList files = makeFiles(lib.filePath(QStringLiteral("m")), 3);
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    w.UpdateUiState();
    // An empty list shows kEmptyListHint as its tooltip; once it has rows, the tooltip is empty.
    EXPECT_EQ(w.listView()->viewport()->toolTip(), kEmptyListHint);
    int asked = 0;
    h.dialogs().folder = [&](const QString&) {
        ++asked;
        return lib.filePath(QStringLiteral("m"));
    };
    // Double-clicking the empty list opens the folder dialog once, and the folder it returns is
    // added.
    Q_EMIT w.listView()->emptyDoubleClicked();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(w.rowStore().count(), 3);
    EXPECT_EQ(w.statusPanels()->panel0(), QStringLiteral("3"));
    // The hint reads "ファイル数|3 files" at 10 and is empty at 80.
    EXPECT_EQ(w.statusPanels()->hintAt(10), QStringLiteral("ファイル数|3 files"));
    EXPECT_EQ(w.statusPanels()->hintAt(80), QString());
    w.selectRows({2});
    // Selecting a row puts its full path in the second panel, which is then flagged as showing a
    // path.
    EXPECT_EQ(w.statusPanels()->panel1(), files[2]);
    EXPECT_TRUE(w.statusPanels()->panel1IsPath());
    w.UpdateUiState();
    EXPECT_EQ(w.listView()->viewport()->toolTip(), QString());
    EXPECT_EQ(w.settings().mp3InfoPath, w.folders().sharedData) << "settings change only at close";
}

TEST(MainWindow, PeerSamplesAreGatheredAndReadWithoutAHang)
{
    QString samples = QStringLiteral(QUILLORY_PEER_SAMPLES);
    // The sample folder is optional; without it the test is skipped.
    if (!QFileInfo(samples).isDir())
        GTEST_SKIP() << "no peer samples";
    WindowHarness h;
    h.showAndSettle();
    h.window().GatherPaths(samples);
    RowStore& s = h.window().rowStore();
    ASSERT_GT(s.count(), 10);
    // The samples get a two-minute limit, and every row must report a tag kind once read.
    ASSERT_TRUE(h.waitForFetch(120000));
    for (int i = 0; i < s.count(); ++i)
        EXPECT_FALSE(s.row(i).sub[ColTagKind].isEmpty()) << s.row(i).path().toStdString();
    // Scrolling over the read list loads nothing more and asks nothing.
    h.window().listView()->scrollToBottom();
    QApplication::processEvents();
    // Once the list is fully read, scrolling to the bottom leaves the fetcher idle, and the window
    // closes without a question.
    EXPECT_FALSE(h.window().background().fetchBusy());
    EXPECT_TRUE(h.close());
}

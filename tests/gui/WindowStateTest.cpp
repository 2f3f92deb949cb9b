// The window around its dialogs: the UI-state updater waits while any dialog is
// open, and "最新の情報に更新" asks before it drops edits and leaves the marks, the
// boxes and the write buttons true to the rows.
#include "GuiTestSupport.h"

#include "app/CloseQuery.h"
#include "app/EditorState.h"
#include "app/ui/EditPanels.h"
#include "app/ui/ListView.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace quillory;
using namespace quillory::test;

// Each of the five commands opens exactly one dialog through the harness's fakes. While that
// dialog is open the UI-state updater must be stopped, and it must be running again once the
// command returns.
TEST(WindowState, TheUiUpdaterWaitsWhileAnyDialogIsOpen)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 2);
    WindowHarness h({lib.filePath(QStringLiteral("m"))});
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    // The first gathering run and its tag fetch must finish first, so the updater is known to be
    // running before any case starts.
    ASSERT_TRUE(waitUntil([&] { return w.gatheringsRun() == 1; }));
    ASSERT_TRUE(h.waitForFetch());
    ASSERT_TRUE(w.background().uiUpdaterRunning());

    QStringList opened;        // dialogs opened, in order
    QStringList updaterRan;    // dialogs opened while the updater ran
    // Called from inside each fake dialog, so the updater's state is sampled while the dialog is
    // open rather than before or after it.
    auto open = [&](const QString& name) {
        opened << name;
        if (w.background().uiUpdaterRunning())
            updaterRan << name;
    };
    // Every fake returns an empty path or list, or nullopt, so each command ends without a choice
    // and without changing the rows.
    h.dialogs().folder = [&](const QString&) {
        open(QStringLiteral("folder"));
        return QString();
    };
    h.dialogs().files = [&](const QString&, const QString&, const QString&, bool) {
        open(QStringLiteral("files"));
        return QStringList();
    };
    h.dialogs().input = [&](int, const QString&) -> std::optional<QString> {
        open(QStringLiteral("input"));
        return std::nullopt;
    };
    h.dialogs().genres = [&](const QString&) -> std::optional<QString> {
        open(QStringLiteral("genres"));
        return std::nullopt;
    };
    // The prompt fake calls this while a question or message is on screen.
    h.prompt().whileShown = [&] { open(QStringLiteral("prompt")); };

    struct Case {
        QString dialog;
        std::function<void()> command;
    };
    const Case cases[] = {
        {QStringLiteral("folder"), [&] { w.ListAddFolderMenuClick(); }},
        {QStringLiteral("files"), [&] { w.ListAddFileMenuClick(0); }},
        {QStringLiteral("input"),
         [&] {
             // With row 0 selected and the album column current, OpenInputBox has a cell to edit,
             // so its input dialog opens.
             w.selectRows({0});
             w.editorState().currentColumn = ColAlbum;
             w.OpenInputBox(0);
         }},
        {QStringLiteral("genres"), [&] { w.SwitchButton2Click(); }},
        {QStringLiteral("prompt"),
         [&] {
             // The close query's question over an edited row, answered No.
             w.rowStore().row(0).sub[ColChangedV2] = QStringLiteral("1");
             // Marking row 0 as changed makes the close query ask. The No answer keeps the window
             // open, so FormCloseQuery gives false.
             h.prompt().answers = {Answer::No};
             EXPECT_FALSE(w.FormCloseQuery());
             // The mark is cleared again, so neither a later case nor the final close finds an
             // edit to ask about.
             w.rowStore().row(0).sub[ColChangedV2] = QStringLiteral("0");
         }},
    };
    for (const Case& c : cases) {
        // Both lists are cleared per case, so each case is judged only by the dialogs its own
        // command opened.
        opened.clear();
        updaterRan.clear();
        c.command();
        EXPECT_EQ(opened, QStringList{c.dialog});
        EXPECT_TRUE(updaterRan.isEmpty()) << c.dialog.toStdString();
        EXPECT_TRUE(w.background().uiUpdaterRunning()) << "goes on after " << c.dialog.toStdString();
    }
    // A message inside the busy state: the updater waits until the busy state ends.
    w.SetBusyState(true);
    // The message is over before the next line, yet the updater stays stopped while the busy state
    // holds. It runs again only after SetBusyState(false).
    w.prompt().ShowMessage(kApplicationTitle, QStringLiteral("x"), PromptIcon::Information);
    EXPECT_FALSE(w.background().uiUpdaterRunning());
    w.SetBusyState(false);
    EXPECT_TRUE(w.background().uiUpdaterRunning());
    // Cleared before closing, so any prompt the close shows records nothing here.
    h.prompt().whileShown = nullptr;
    EXPECT_TRUE(h.close());
}

// Runs once per answer, each with its own folder and window. Yes must reread the rows and drop the
// edit; No must keep the typed title with its mark, the edited image and an enabled write button.
TEST(WindowState, RefreshAsksBeforeDroppingEditsAndLeavesTheWindowTrueToTheRows)
{
    struct Case {
        Answer answer;
        bool reread; // the rows are read again, the edit is gone
    };
    for (const Case c : {Case{Answer::Yes, true}, Case{Answer::No, false}}) {
        SCOPED_TRACE(c.reread ? "Yes" : "No");
        QTemporaryDir lib;
        const QString typed = QStringLiteral("打ち込んだ題");
        for (int i = 0; i < 2; ++i)
            writeMp3(lib.filePath(QStringLiteral("f%1.mp3").arg(i)), QStringLiteral("曲%1").arg(i), QStringLiteral("歌手"));
        WindowHarness h({lib.path()});
        h.showAndSettle();
        TDU3ZiruVozivDlg& w = h.window();
        ASSERT_TRUE(waitUntil([&] { return w.gatheringsRun() == 1; }));
        ASSERT_TRUE(h.waitForFetch());
        // The window is made active and waited for, so the focus moves below take effect.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.selectRows({0});
        // The title as read from the file, which a reread must bring back.
        const QString fileTitle = w.rowStore().row(0).sub[ColTitle];

        // A title typed into its box: the row holds the edit, marked, and "書込" is enabled.
        auto* box = qobject_cast<QLineEdit*>(w.editPanels()->widget(EditBox::V2Title));
        ASSERT_NE(box, nullptr);
        // Focus goes into the box, its whole text is replaced by the typed title, then focus goes
        // to the list. The asserts that follow check that the row holds the edit by then.
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
        box->insert(typed);
        w.listView()->setFocus(Qt::OtherFocusReason);
        const ListRow& row = w.rowStore().row(0);
        ASSERT_EQ(row.sub[ColTitle], typed);
        ASSERT_EQ(row.image, kImageEdited);
        ASSERT_TRUE(w.writeButton(2)->isEnabled());

        h.prompt().answers = {c.answer};
        w.RefreshMenuClick();
        // Exactly one question is asked whatever the answer, with the text CloseQueryText gives
        // for 1.
        ASSERT_EQ(h.prompt().questions.size(), 1);
        EXPECT_EQ(h.prompt().questions[0].text, CloseQueryText(1));

        const ListRow& after = w.rowStore().row(0);
        // On Yes, the title, the changed mark "0", no image, a disabled write button and the box
        // text all come from the file again. On No, each of them still shows the edit.
        EXPECT_EQ(after.sub[ColTitle], c.reread ? fileTitle : typed);
        EXPECT_EQ(after.sub[ColChangedV2] == QLatin1String("0"), c.reread);
        EXPECT_EQ(after.image, c.reread ? kImageNone : kImageEdited);
        EXPECT_EQ(w.writeButton(2)->isEnabled(), !c.reread);
        EXPECT_EQ(w.editPanels()->text(EditBox::V2Title), c.reread ? fileTitle : typed);

        // With no edit left the refresh asks nothing.
        if (c.reread) {
            // After a Yes no edit is left, so a second refresh adds no question.
            w.RefreshMenuClick();
            EXPECT_EQ(h.prompt().questions.size(), 1);
        }
        // Yes is queued for any question the close asks over the edit the No case keeps, and the
        // close must succeed.
        h.prompt().answers = {Answer::Yes};
        EXPECT_TRUE(h.close());
    }
}

TEST(WindowState, TheFirstFolderDialogOpensInTheMusicFolderOrHome)
{
    // No folders are given, so nothing has been chosen when the folder dialog first opens.
    WindowHarness h;
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    QTemporaryDir lib;
    QString start;
    QString choice;
    // The fake records the folder the dialog starts in and returns whatever choice holds; an empty
    // choice picks nothing.
    h.dialogs().folder = [&](const QString& s) {
        start = s;
        return choice;
    };
    // Nothing chosen yet: not the program's data folder but the user's music.
    w.ListAddFolderMenuClick();
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The expected start is the music location when it is not empty and is an existing folder,
    // otherwise the home folder.
    const QString expected = !music.isEmpty() && QFileInfo(music).isDir() ? music : QDir::homePath();
    EXPECT_EQ(QDir::cleanPath(start).toStdString(), QDir::cleanPath(expected).toStdString());
    // Paths are cleaned before comparing, and the start must also differ from the shared data
    // folder.
    EXPECT_NE(QDir::cleanPath(start).toStdString(), QDir::cleanPath(w.folders().sharedData).toStdString());
    // Once a folder was chosen the dialog opens there.
    choice = lib.path();
    w.ListAddFolderMenuClick();
    choice.clear();
    w.ListAddFolderMenuClick();
    EXPECT_EQ(QDir::cleanPath(start).toStdString(), QDir::cleanPath(lib.path()).toStdString());
    EXPECT_TRUE(h.close());
}

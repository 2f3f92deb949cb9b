// The help window on the real main window: F1 opens the main page from the help
// folder beside the program (the pages the build copied beside quillory), the one
// window is reused and jumps to a page's anchor, a missing page is reported, and the
// window goes with the main window.
#include "GuiTestSupport.h"

#include "about/ui/HelpWindow.h"
#include "app/ui/CommandRouter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// The pages beside the built program, copied into the harness's program folder.
bool copyHelpPages(const QString& programFolder)
{
    const QDir built(QFileInfo(QStringLiteral(QUILLORY_GUI_BIN)).absolutePath() + QStringLiteral("/help"));
    const QStringList pages = built.entryList({QStringLiteral("*.html")}, QDir::Files);
    if (pages.isEmpty() || !QDir().mkpath(programFolder + QStringLiteral("/help")))
        return false;
    for (const QString& p : pages)
        if (!QFile::copy(built.filePath(p), programFolder + QStringLiteral("/help/") + p))
            return false;
    return true;
}

// F1 in the main window, as the user presses it there (the help window, once shown,
// has the focus until the main window is activated again).
void pressF1(TDU3ZiruVozivDlg& w)
{
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
    QTest::keyClick(&w, Qt::Key_F1);
    QApplication::processEvents();
}

TEST(HelpWindow, F1OpensTheMainPageAndTheWindowIsReusedForAnchors)
{
    CloseHelpWindow();
    WindowHarness h;
    ASSERT_TRUE(copyHelpPages(h.folders().program));
    h.showAndSettle();
    EXPECT_TRUE(h.window().action(Cmd::Help)->isEnabled());

    pressF1(h.window());
    HelpWindow* help = ExistingHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(QFileInfo(help->browser()->source().toLocalFile()).fileName(), QStringLiteral("Quillory-Main.html"));
    EXPECT_EQ(QFileInfo(help->browser()->source().toLocalFile()).absolutePath(),
              QDir(h.folders().program + QStringLiteral("/help")).absolutePath());
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("quillory-cli")));
    EXPECT_TRUE(h.prompt().messages.isEmpty()) << h.prompt().messages.join('\n').toStdString();

    // A dialog's page with an anchor near its end: the same window, scrolled to it.
    help->resize(320, 160);
    ShowHelpPage(h.folders().program, HelpPageName(HelpTopic::PrintSettings), h.prompt());
    QApplication::processEvents();
    EXPECT_EQ(ExistingHelpWindow(), help);
    EXPECT_EQ(QFileInfo(help->browser()->source().toLocalFile()).fileName(), QStringLiteral("Quillory-015.html"));
    EXPECT_EQ(help->browser()->source().fragment(), QStringLiteral("印刷項目の設定"));
    EXPECT_GT(help->browser()->verticalScrollBar()->value(), 0);

    // F1 again: back to the main page in the same window, at its top.
    pressF1(h.window());
    EXPECT_EQ(ExistingHelpWindow(), help);
    EXPECT_EQ(QFileInfo(help->browser()->source().toLocalFile()).fileName(), QStringLiteral("Quillory-Main.html"));
    EXPECT_EQ(help->browser()->verticalScrollBar()->value(), 0);

    // The help window goes with the main window.
    h.prompt().answers = {Answer::Yes};
    EXPECT_TRUE(h.close());
    EXPECT_EQ(ExistingHelpWindow(), nullptr);
}

TEST(HelpWindow, F1WithoutThePagesSaysSoAndOpensNothing)
{
    CloseHelpWindow();
    WindowHarness h; // its program folder has no help folder
    h.showAndSettle();
    pressF1(h.window());
    EXPECT_EQ(ExistingHelpWindow(), nullptr);
    ASSERT_EQ(h.prompt().messages.size(), 1);
    EXPECT_TRUE(h.prompt().messages[0].startsWith(QStringLiteral("Quillory: ヘルプファイルが見つかりません。\n")))
        << h.prompt().messages[0].toStdString();
    EXPECT_TRUE(h.prompt().messages[0].endsWith(QStringLiteral("/help/Quillory-Main.html")));
}

} // namespace

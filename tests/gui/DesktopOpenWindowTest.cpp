// "アプリケーションから開く" and "エクスプローラ" say so when the desktop has nothing to
// open the file or folder with, instead of failing without a word.
#include "GuiTestSupport.h"

#include "app/CommandTable.h"
#include "app/ui/CommandRouter.h"

#include <QAction>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quillory::test {
namespace {

TEST(DesktopOpenWindow, NothingToOpenWithIsSaid)
{
    QTemporaryDir lib;
    makeFiles(lib.filePath(QStringLiteral("m")), 2);
    QTemporaryDir emptyBin;
    const QByteArray savedPath = qgetenv("PATH");
    WindowHarness h;
    h.showAndSettle();
    h.window().GatherPaths(lib.filePath(QStringLiteral("m")));
    ASSERT_TRUE(h.waitForFetch());
    h.window().selectRows({0});
    qputenv("PATH", QFile::encodeName(emptyBin.path())); // no xdg-open
    for (Cmd id : {Cmd::OpenWith, Cmd::Explorer}) {
        SCOPED_TRACE(int(id));
        h.prompt().messages.clear();
        h.window().action(id)->trigger();
        ASSERT_EQ(h.prompt().messages.size(), 1);
        EXPECT_TRUE(h.prompt().messages.front().contains(QStringLiteral("xdg-open が見つかりません")))
            << h.prompt().messages.front().toStdString();
    }
    qputenv("PATH", savedPath);
}

} // namespace
} // namespace quillory::test

// The help pages: where a page name leads (file and anchor in the program's help
// folder), what a missing page or a name that leaves the folder does, and that every
// page and anchor the windows name is in help/ (the source tree and the copy beside
// the programs).
#include "about/HelpPages.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::test;

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
}

TEST(HelpPages, APageNameLeadsToItsFileInTheHelpFolderAndItsAnchor)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    touch(program.filePath(QStringLiteral("help/Quillory-015.html")));
    touch(program.filePath(QStringLiteral("help/Quillory-Main.html")));
    const QString folder = QDir(program.path()).absolutePath();
    const struct {
        QString name;
        QString file;
        QString anchor;
    } cases[] = {
        {QStringLiteral("Quillory-Main.html"), QStringLiteral("Quillory-Main.html"), {}},
        {QStringLiteral("Quillory-015.html#option"), QStringLiteral("Quillory-015.html"), QStringLiteral("option")},
        {QStringLiteral("Quillory-015.html#CSV形式での書き出し"), QStringLiteral("Quillory-015.html"),
         QStringLiteral("CSV形式での書き出し")},
        // Only the first "#" splits; the rest belongs to the anchor.
        {QStringLiteral("Quillory-015.html#a#b"), QStringLiteral("Quillory-015.html"), QStringLiteral("a#b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ScriptedPrompt prompt;
        prompt.failOnPrompt = true;
        const std::optional<HelpTarget> t = FindHelpPage(folder, c.name, prompt);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->path, folder + QStringLiteral("/help/") + c.file);
        EXPECT_EQ(t->anchor, c.anchor);
        EXPECT_TRUE(prompt.shown.empty());
    }
}

TEST(HelpPages, AMissingPageIsReportedWithItsPathAndShowsNothing)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    touch(program.filePath(QStringLiteral("help/Quillory-Main.html")));
    touch(program.filePath(QStringLiteral("secret.html"))); // beside help/, not in it
    QDir().mkpath(program.filePath(QStringLiteral("help/Quillory-02.html"))); // a folder, not a page
    const QString folder = QDir(program.path()).absolutePath();
    const QString cases[] = {
        QStringLiteral("Quillory-03.html"),        QStringLiteral("Quillory-03.html#x"),
        QStringLiteral("quillory-main.html"),      // names are case-sensitive here
        QStringLiteral("../secret.html"),          QStringLiteral("Quillory-02.html"),
        QStringLiteral(""),                        QStringLiteral("#option"),
    };
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        ScriptedPrompt prompt;
        EXPECT_FALSE(FindHelpPage(folder, name, prompt).has_value());
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].title, kApplicationTitle);
        EXPECT_TRUE(prompt.shown[0].text.startsWith(QStringLiteral("ヘルプファイルが見つかりません。\n") + folder +
                                                    QStringLiteral("/help/")))
            << prompt.shown[0].text.toStdString();
        EXPECT_EQ(prompt.shown[0].icon, PromptIcon::Warning);
    }
    // Without a help folder at all, the main page too.
    QTemporaryDir bare;
    ScriptedPrompt prompt;
    EXPECT_FALSE(FindHelpPage(bare.path(), HelpPageName(HelpTopic::Main), prompt).has_value());
    EXPECT_EQ(prompt.shown.size(), 1u);
}

// Every topic's page exists in the folder, with its anchor as a named anchor.
void expectEveryPageAndAnchor(const QString& helpFolder)
{
    ASSERT_FALSE(AllHelpTopics().empty());
    for (HelpTopic topic : AllHelpTopics()) {
        const QString name = HelpPageName(topic);
        SCOPED_TRACE(name.toStdString());
        const HelpPageRef ref = SplitHelpPage(name);
        QFile page(helpFolder + QLatin1Char('/') + ref.file);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("charset=\"UTF-8\"")));
        if (!ref.anchor.isEmpty()) {
            EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"%1\"></a>").arg(ref.anchor)));
        }
    }
}

TEST(HelpPages, EveryPageAndAnchorTheWindowsNameIsInTheHelpFolder)
{
    expectEveryPageAndAnchor(QStringLiteral(QUILLORY_HELP_SOURCE));
    // The build puts the same pages beside the programs.
    const QString cli = qEnvironmentVariable("QUILLORY_CLI");
    if (cli.isEmpty())
        GTEST_SKIP() << "QUILLORY_CLI not set: the copy beside the programs is not checked";
    const QString beside = HelpFolder(QFileInfo(cli).absolutePath());
    expectEveryPageAndAnchor(beside);
    for (const QString& file : QDir(QStringLiteral(QUILLORY_HELP_SOURCE)).entryList({QStringLiteral("*.html")})) {
        QFile a(QStringLiteral(QUILLORY_HELP_SOURCE) + QLatin1Char('/') + file), b(beside + QLatin1Char('/') + file);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(a.readAll(), b.readAll()) << file.toStdString();
    }
}

} // namespace

/*
 * Keeps a single help window in a function-local QPointer. ShowHelpPage looks the page up, creates
 * the window on first use and reuses it afterwards; closing the window only hides it, because
 * delete-on-close is off. The QPointer turns null if the window is deleted, so the next request
 * builds a new one, and CloseHelpWindow is the one place here that deletes it.
 */
#include "about/ui/HelpWindow.h"

#include "app/ui/CommandRouter.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace quillory {

namespace {

QPointer<HelpWindow>& theWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quillory ヘルプ"));
    // Off, so that when the user closes the window it stays alive, with its page, for the next
    // request.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Links to other sites go to the user's browser; links between pages stay here.
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_);
    resize(720, 560);
}

void HelpWindow::showTarget(const HelpTarget& target)
{
    QUrl url = QUrl::fromLocalFile(target.path);
    if (!target.anchor.isEmpty())
        url.setFragment(target.anchor);
    // The same page again is read again (it may have changed) and still jumps.
    if (browser_->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment))
        browser_->reload();
    browser_->setSource(url);
    if (!target.anchor.isEmpty())
        browser_->scrollToAnchor(target.anchor);
}

void ShowHelpPage(const QString& programFolder, const QString& pageName, UserPrompt& prompt)
{
    const std::optional<HelpTarget> target = FindHelpPage(programFolder, pageName, prompt);
    if (!target)
        return;
    QPointer<HelpWindow>& w = theWindow();
    if (!w)
        w = new HelpWindow();
    w->showTarget(*target);
    // Clears only the minimized bit and keeps maximized or full screen, so the window comes back
    // the way it was.
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

HelpWindow* ExistingHelpWindow()
{
    return theWindow().data();
}

void CloseHelpWindow()
{
    if (HelpWindow* w = theWindow().data()) {
        w->close();
        // close() alone would only hide the window; deleting it also sets the QPointer to null.
        delete w;
    }
}

void RegisterHelpCommands(CommandRouter& router, std::function<QString()> programFolder,
                          std::function<UserPrompt&()> prompt)
{
    router.add(Cmd::Help, [programFolder, prompt] {
        ShowHelpPage(programFolder(), HelpPageName(HelpTopic::Main), prompt());
    });
}

} // namespace quillory

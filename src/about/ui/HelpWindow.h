#pragma once
// The help viewer: one top-level window with a QTextBrowser, made at the first page
// asked for and reused for every later one, that shows a page of the help folder and
// jumps to its anchor. F1 and "Quillory ヘルプ(&C)" of the main window open the main
// page; dialogs call ShowHelpPage with their own page name.
#include "about/HelpPages.h"

#include <QWidget>
#include <functional>

class QTextBrowser;

namespace quillory {

class CommandRouter;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    void showTarget(const HelpTarget& target);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// Shows the page (a name such as "Quillory-015.html#option") of the program folder's
// help pages in the help window and brings it forward; a missing page is reported
// through the prompt and opens nothing.
void ShowHelpPage(const QString& programFolder, const QString& pageName, UserPrompt& prompt);
// The help window when it exists (it is closed with the main window).
HelpWindow* ExistingHelpWindow();
void CloseHelpWindow();

// The main window's help command (F1 and the menu item).
void RegisterHelpCommands(CommandRouter& router, std::function<QString()> programFolder,
                          std::function<UserPrompt&()> prompt);

} // namespace quillory

#pragma once
// The main window's commands: one QAction per command of the command table (its
// caption, hint, shortcut and check), the menu bar, the list pop-up, the undo
// drop-down and the tool bar built from the table's trees, and the run and enabled
// rules each feature registers for its own commands. A feature adds a command by
// registering it here (see RegisterCommands in the window's parts); the window
// frame never wires a command itself.
#include "app/CommandTable.h"

#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

namespace quillory {

struct PopupDecision;

class CommandRouter : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void()>;
    using Rule = std::function<bool()>;

    // Builds the actions, the menus and the tool bar on the window.
    explicit CommandRouter(QMainWindow& window);

    // A command: run when its action triggers (menu, tool button, shortcut or run())
    // and its enabled rule, when given, allows it.
    void add(Cmd id, Run run, Rule enabled = {});
    // A checkable command: run with the new check state whenever it toggles.
    void addToggle(Cmd id, std::function<void(bool)> run);
    // A tool button held down to repeat: pressed and released.
    void addHold(Cmd id, Run pressed, Run released);

    // Whether the command is registered and its rule allows it now.
    bool canRun(Cmd id) const;
    // Runs the command as its menu entry would, if its rule allows it.
    void run(Cmd id);

    // The command's entry in the main menu, the tool bar and the shortcuts.
    QAction* action(Cmd id) const;
    // Its entry in the list pop-up: an entry of its own where the main menu holds the
    // command too, so that the pop-up's rules leave the main menu alone.
    QAction* popupAction(Cmd id) const;
    QToolButton* toolButton(Cmd id) const;
    QMenu* popupMenu() const { return popup_; }
    QToolBar* toolBar() const { return toolBar_; }
    // The pop-up rules' decision on the entries' visibility and enabled state.
    void applyPopupDecision(const PopupDecision& d);
    // Each entry of the menu whose command has an enabled rule takes the rule's answer
    // now (every menu does this as it opens; the pop-up before its own rules).
    void refreshEntries(QMenu* menu) const;

private:
    void buildActions();
    QAction* makeAction(const CommandInfo& c);
    QMenu* buildMenu(const MenuNode& node, QWidget* parent, std::map<Cmd, QAction*>& entries);
    void buildToolBar();

    struct Entry {
        Run run;
        Rule enabled;
    };
    QMainWindow& window_;
    std::map<Cmd, QAction*> actions_;
    std::map<Cmd, QAction*> popupActions_; // the pop-up's entries
    std::map<Cmd, QToolButton*> toolButtons_;
    std::map<Cmd, QMenu*> menus_;
    std::map<Cmd, Entry> entries_;
    QMenu* popup_ = nullptr;
    QMenu* undoPopup_ = nullptr;
    QToolBar* toolBar_ = nullptr;
};

// A control whose feature is not in this build stays disabled whatever the window's
// state; these remember that and enable only what is available.
void SetAvailable(QWidget* w, bool available);
void EnableIfAvailable(QWidget* w, bool enable);
void EnableActionIfAvailable(QAction* a, bool enable);

} // namespace quillory

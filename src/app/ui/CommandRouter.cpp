// The command router: actions, menus and tool bar from the command table, and the
// commands the window's parts register.
#include "app/ui/CommandRouter.h"

#include "app/PopupRules.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <set>

namespace quillory {

namespace {

// Each tool button is this tall and the tool bar is four pixels taller; buildToolBar uses both.
constexpr int kToolBarHeight = 26;
// Dynamic property holding whether a control's feature is in this build; the enable helpers below
// never enable a control whose property is false.
const char* const kAvailableProperty = "quilloryAvailable";
// Dynamic property holding the command id of a table-built action, so that refreshEntries can find
// its enabled rule from the menu alone.
const char* const kCommandProperty = "quilloryCmd";

// Paints glyph as a 14-pixel bold character centred on a transparent 20x20 pixmap, for commands
// that have no standard style icon.
QIcon glyphIcon(const QString& glyph, const QColor& colour)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Collects the command ids of the leaves of a menu tree, descending into submenus; containers and
// separators are not collected.
void addLeaves(const std::vector<MenuNode>& nodes, std::set<Cmd>& into)
{
    for (const MenuNode& n : nodes) {
        if (!n.children.empty())
            addLeaves(n.children, into);
        else if (!n.isSeparator())
            into.insert(n.id);
    }
}

// Commands with a fitting standard icon or a chosen glyph get it; any other command gets the first
// character of what StripAccelerator leaves of its caption, or "?" when nothing is left.
QIcon toolIcon(Cmd id, QStyle* style, const QString& caption)
{
    switch (id) {
    case Cmd::AddFolder: return style->standardIcon(QStyle::SP_DirOpenIcon);
    case Cmd::AddFiles: return style->standardIcon(QStyle::SP_FileIcon);
    case Cmd::AddPlaylist: return style->standardIcon(QStyle::SP_FileDialogListView);
    case Cmd::CopyToFolder: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case Cmd::Print: return glyphIcon(QStringLiteral("印"), QColor(0x30, 0x30, 0x30));
    case Cmd::DeleteRows: return style->standardIcon(QStyle::SP_TrashIcon);
    case Cmd::MoveUp: return style->standardIcon(QStyle::SP_ArrowUp);
    case Cmd::MoveDown: return style->standardIcon(QStyle::SP_ArrowDown);
    case Cmd::UndoButton: return style->standardIcon(QStyle::SP_ArrowBack);
    case Cmd::FitToWindow: return glyphIcon(QStringLiteral("↔"), QColor(0x20, 0x40, 0x80));
    case Cmd::RandomPlay: return style->standardIcon(QStyle::SP_BrowserReload);
    default: break;
    }
    QString c = StripAccelerator(caption);
    return glyphIcon(c.isEmpty() ? QStringLiteral("?") : c.left(1), QColor(0x20, 0x30, 0x60));
}

} // namespace

// Order matters: buildToolBar looks up menus_ and undoPopup_ and the actions, which buildActions
// fills.
CommandRouter::CommandRouter(QMainWindow& window) : QObject(&window), window_(window)
{
    buildActions();
    buildToolBar();
}

// Nothing happens for an id with no action. Both the main entry and, when one exists, the pop-up's
// own entry route through run(id), so shortcuts, menus and tool buttons all pass the enabled rule.
void CommandRouter::add(Cmd id, Run run, Rule enabled)
{
    QAction* a = action(id);
    if (!a)
        return;
    entries_[id] = Entry{std::move(run), std::move(enabled)};
    connect(a, &QAction::triggered, this, [this, id] { this->run(id); });
    if (QAction* p = popupAction(id); p && p != a)
        connect(p, &QAction::triggered, this, [this, id] { this->run(id); });
}

// The slot is connected straight to toggled without an entry in entries_, so canRun stays false
// for such a command and no rule gates it.
void CommandRouter::addToggle(Cmd id, std::function<void(bool)> run)
{
    if (QAction* a = action(id))
        connect(a, &QAction::toggled, this, std::move(run));
}

// Only the tool button is wired: buildToolBar leaves MoveUp and MoveDown buttons unconnected for
// this.
void CommandRouter::addHold(Cmd id, Run pressed, Run released)
{
    QToolButton* b = toolButton(id);
    if (!b)
        return;
    connect(b, &QToolButton::pressed, this, std::move(pressed));
    connect(b, &QToolButton::released, this, std::move(released));
}

// A command without a rule runs whenever it is registered; an unregistered one never does.
bool CommandRouter::canRun(Cmd id) const
{
    auto it = entries_.find(id);
    return it != entries_.end() && (!it->second.enabled || it->second.enabled());
}

void CommandRouter::run(Cmd id)
{
    // canRun has just found the id, so operator[] does not insert a default entry here.
    if (canRun(id))
        entries_[id].run();
}

QAction* CommandRouter::action(Cmd id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* CommandRouter::popupAction(Cmd id) const
{
    auto it = popupActions_.find(id);
    // Falls back to action(id): a command only one menu holds has a single shared entry.
    return it == popupActions_.end() ? action(id) : it->second;
}

void CommandRouter::refreshEntries(QMenu* menu) const
{
    // Actions without the command property (separators, entries not from the table) are skipped,
    // as are commands without a rule; the rest take the rule's answer, still capped by
    // availability.
    for (QAction* a : menu->actions()) {
        const QVariant id = a->property(kCommandProperty);
        if (!id.isValid())
            continue;
        auto it = entries_.find(Cmd(id.toInt()));
        if (it != entries_.end() && it->second.enabled)
            EnableActionIfAvailable(a, it->second.enabled());
    }
}

QToolButton* CommandRouter::toolButton(Cmd id) const
{
    auto it = toolButtons_.find(id);
    return it == toolButtons_.end() ? nullptr : it->second;
}

void CommandRouter::applyPopupDecision(const PopupDecision& d)
{
    // Each entry's visibility and enabled state are set on the pop-up's entry, so with a separate
    // pop-up entry the main menu stays as it was.
    for (const auto& [id, st] : d.entries) {
        QAction* a = popupAction(id);
        if (!a)
            continue;
        a->setVisible(st.visible);
        EnableActionIfAvailable(a, st.enabled);
    }
    popupAction(Cmd::RangeStart)->setText(d.rangeStartCaption);
}

// The available flag is stored as a property before the first setEnabled, so later enable calls
// keep an unavailable command disabled.
QAction* CommandRouter::makeAction(const CommandInfo& c)
{
    auto* a = new QAction(c.caption, &window_);
    a->setObjectName(QStringLiteral("Cmd%1").arg(int(c.id)));
    a->setStatusTip(LongHint(c.hint));
    a->setToolTip(ShortHint(c.hint));
    a->setData(c.tag);
    a->setCheckable(c.checkable);
    a->setChecked(c.checkedAtFirst);
    a->setProperty(kAvailableProperty, c.available);
    a->setProperty(kCommandProperty, int(c.id));
    a->setEnabled(c.available);
    return a;
}

void CommandRouter::buildActions()
{
    // One action per table command, stored by id before any menu is built.
    for (const CommandInfo& c : AllCommands()) {
        QAction* a = makeAction(c);
        if (!c.shortcut.isEmpty())
            a->setShortcut(QKeySequence(c.shortcut));
        actions_[c.id] = a;
    }
    for (const MenuNode& top : MainMenuTree()) {
        if (top.children.empty()) {
            window_.menuBar()->addAction(action(top.id));
            continue;
        }
        // actions_ itself is passed: buildMenu replaces each container's action there with its
        // submenu's menu action.
        QMenu* m = buildMenu(top, window_.menuBar(), actions_);
        window_.menuBar()->addMenu(m);
    }
    // The pop-up's own entries for the commands the main menu holds as well.
    std::map<Cmd, QAction*> entries = actions_;
    std::set<Cmd> inMain, inPopup;
    addLeaves(MainMenuTree(), inMain);
    addLeaves(ListPopupTree(), inPopup);
    // Only leaves that both trees hold get a second action; a pop-up-only leaf keeps the shared
    // pointer from actions_.
    for (Cmd id : inPopup) {
        if (inMain.count(id)) {
            entries[id] = makeAction(CommandInfoOf(id));
            entries[id]->setObjectName(QStringLiteral("PopupCmd%1").arg(int(id)));
            popupActions_[id] = entries[id];
        }
    }
    popup_ = new QMenu(&window_);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    for (const MenuNode& n : ListPopupTree()) {
        if (n.isSeparator())
            popup_->addSeparator();
        else if (!n.children.empty())
            popup_->addMenu(buildMenu(n, popup_, entries));
        else
            popup_->addAction(entries[n.id]);
    }
    // A command only the pop-up holds has one entry, which is also action().
    for (const auto& [id, a] : entries)
        if (!popupActions_.count(id))
            actions_[id] = a;
    undoPopup_ = new QMenu(&window_);
    undoPopup_->setObjectName(QStringLiteral("PopupMenu3"));
    for (const MenuNode& n : UndoPopupTree())
        undoPopup_->addAction(action(n.id));
    // menus_ holds every submenu of both the main menu and the pop-up, so each refreshes its
    // entries as it opens; popup_ and undoPopup_ are not in menus_.
    for (const auto& [id, m] : menus_) {
        QMenu* menu = m;
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { refreshEntries(menu); });
    }
}

QMenu* CommandRouter::buildMenu(const MenuNode& node, QWidget* parent, std::map<Cmd, QAction*>& entries)
{
    // Records the submenu in menus_ and recurses, so nested containers are built and recorded
    // depth first.
    const CommandInfo& c = CommandInfoOf(node.id);
    auto* m = new QMenu(c.caption, parent);
    m->setObjectName(QStringLiteral("Menu%1").arg(int(node.id)));
    m->menuAction()->setStatusTip(LongHint(c.hint));
    menus_[node.id] = m;
    // The menu's own entry stands in for the command of the container.
    entries[node.id]->deleteLater();
    entries[node.id] = m->menuAction();
    // Marked available so the enable helpers never hold a container's entry disabled.
    m->menuAction()->setProperty(kAvailableProperty, true);
    for (const MenuNode& n : node.children) {
        if (n.isSeparator())
            m->addSeparator();
        else if (!n.children.empty())
            m->addMenu(buildMenu(n, m, entries));
        else
            m->addAction(entries[n.id]);
    }
    return m;
}

// Depends on buildActions: OtherToolsMenu reads menus_ and the undo button uses undoPopup_.
void CommandRouter::buildToolBar()
{
    toolBar_ = new QToolBar(&window_);
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(20, 18));
    toolBar_->setFixedHeight(kToolBarHeight + 4);
    window_.addToolBar(Qt::TopToolBarArea, toolBar_);
    for (const ToolButtonDef& def : ToolBarButtons()) {
        if (def.isSeparator()) {
            toolBar_->addSeparator();
            continue;
        }
        const CommandInfo& c = CommandInfoOf(def.id);
        auto* b = new QToolButton(toolBar_);
        b->setObjectName(QStringLiteral("ToolButton%1").arg(int(def.id)));
        b->setFixedSize(30, kToolBarHeight);
        b->setIcon(toolIcon(def.id, window_.style(), c.caption));
        b->setToolTip(ShortHint(def.hint));
        b->setStatusTip(LongHint(def.hint));
        b->setProperty("tag", def.tag);
        b->setAutoRaise(true);
        b->setProperty(kAvailableProperty, c.available);
        b->setEnabled(c.available);
        QAction* a = action(def.id);
        if (def.id == Cmd::OtherToolsMenu) {
            b->setMenu(menus_[Cmd::OtherToolsMenu]);
            b->setPopupMode(QToolButton::InstantPopup);
        } else if (def.id == Cmd::UndoButton) {
            b->setMenu(undoPopup_);
            b->setPopupMode(QToolButton::MenuButtonPopup);
            // The button's own part undoes the current column; the arrow opens the fields.
            if (a)
                connect(b, &QToolButton::clicked, a, &QAction::trigger);
        } else if (def.id == Cmd::MoveUp || def.id == Cmd::MoveDown) {
            // Held down to repeat (addHold).
        } else if (a && a->isCheckable()) {
            b->setCheckable(true);
            b->setChecked(a->isChecked());
            // The click has already flipped the button; triggering the action only when the two
            // differ toggles the action into agreement, and its toggled signal then sets the
            // button to the same state. setChecked does not emit clicked, so the pair does not
            // loop.
            connect(b, &QToolButton::clicked, a, [a, b] {
                if (a->isChecked() != b->isChecked())
                    a->trigger();
            });
            connect(a, &QAction::toggled, b, &QToolButton::setChecked);
        } else if (a) {
            connect(b, &QToolButton::clicked, a, &QAction::trigger);
        }
        toolBar_->addWidget(b);
        toolButtons_[def.id] = b;
    }
}

// Records availability and applies it at once; later enable calls go through the two functions
// below.
void SetAvailable(QWidget* w, bool available)
{
    w->setProperty(kAvailableProperty, available);
    w->setEnabled(available);
}

// A widget never given the property is treated as available, so its enable follows enable alone.
void EnableIfAvailable(QWidget* w, bool enable)
{
    QVariant a = w->property(kAvailableProperty);
    w->setEnabled(enable && (!a.isValid() || a.toBool()));
}

void EnableActionIfAvailable(QAction* a, bool enable)
{
    if (!a)
        return;
    QVariant av = a->property(kAvailableProperty);
    // For example, an action made with available false stays disabled when enable is true, while
    // one with available true follows enable.
    a->setEnabled(enable && (!av.isValid() || av.toBool()));
}

} // namespace quillory

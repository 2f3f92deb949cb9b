// The main window's frame: it makes the parts, lays them out, reads and writes the
// settings, shows the list at the first tick, answers the close query and shuts the
// workers down. The commands live in the parts, which register them with the router.
#include "app/ui/MainWindow.h"

#include "about/ui/AboutCommands.h"
#include "about/ui/HelpWindow.h"
#include "app/ui/GenreConvertUi.h"
#include "app/CloseQuery.h"
#include "app/DataFiles.h"
#include "app/EditorState.h"
#include "app/HandOver.h"
#include "app/ListPaint.h"
#include "app/ShellLink.h"
#include "app/ui/CellEditor.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/ControlRow.h"
#include "app/ui/EditPanels.h"
#include "app/ui/FetchCoordinator.h"
#include "app/ui/FileAdder.h"
#include "app/ui/GuiPrompt.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListPane.h"
#include "app/ui/ListSorting.h"
#include "app/ui/ListView.h"
#include "app/ui/SelectionCommands.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusBar.h"
#include "tags/ui/TagTools.h"
#include "gather/ui/UntaggedSearch.h"
#include "tools/ui/SmallEditsUi.h"
#include "tools/ui/StringTools.h"
#include "app/ui/TagEditing.h"
#include "app/ui/UndoCommands.h"
#include "media/ui/PreviewPlayer.h"
#include "app/ui/WindowDialogs.h"
#include "gather/AddSources.h"
#include "media/wma/WmaErrorGate.h"
#include "platform/SettingsStore.h"
#include "tags/Loader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Default client size. The menu bar's height is added to it in applyLayoutSettings, and the width
// also caps the minimum width that FirstShow sets.
constexpr int kClientWidth = 988;
constexpr int kClientHeight = 490;
constexpr int kMinimumHeight = 449;

} // namespace

TDU3ZiruVozivDlg::TDU3ZiruVozivDlg(StartOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("TDU3ZiruVozivDlg"));
    setWindowTitle(kApplicationTitle);
    // Closing does not delete the window; its owner decides its lifetime.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Folders, shortcuts and settings.
    folders_ = options_.folders ? *options_.folders : ComputeFolders();
    // An explicit settings path from the start options wins over the default one.
    settingsPath_ = options_.settingsPath.isEmpty() ? defaultSettingsPath() : options_.settingsPath;
    // Remembered so that FormClose can restore the working directory, whatever the program changes
    // it to meanwhile.
    startDirectory_ = QDir::currentPath();
    if (!PrepareFolders(folders_))
        prompt().ShowMessage(kApplicationTitle,
                             QStringLiteral("データフォルダを作成できません。一覧や設定の一部は保存されません。\n") +
                                 folders_.userData,
                             PromptIcon::Warning);
    // The link checks run only when a program path was given; ChkLinkPath's result is kept in
    // sendToLinked_.
    if (!options_.programPath.isEmpty()) {
        sendToLinked_ = ChkLinkPath(LinkFilePath(SendToFolder(), kApplicationTitle), options_.programPath);
        RepairDesktopLink(LinkFilePath(DesktopFolder(), kApplicationTitle), options_.programPath, kApplicationTitle);
    }
    readSettings();
    // The genre names follow the settings: a true genre flag selects Japanese, false selects
    // English.
    genres_.setLanguage(settings_.genre ? GenreLanguage::Japanese : GenreLanguage::English);
    tagOptions_ = TagOptionsFrom(settings_);

    guiPrompt_ = std::make_unique<GuiPrompt>(this);
    // prompt_ starts as the GUI prompt. The proxy reads prompt_ on each call, so swapping prompt_
    // later redirects every prompt.
    prompt_ = guiPrompt_.get();
    // The guard gets the background work through a lambda, because fetch_ is made further down;
    // until then the lambda yields nullptr.
    const ModalGuard modal(ops_, [this] { return fetch_ ? &fetch_->work() : nullptr; });
    promptProxy_ = std::make_unique<ModalPrompt>(modal, [this]() -> UserPrompt& { return *prompt_; });
    qtDialogs_ = std::make_unique<QtWindowDialogs>();
    // Same arrangement as the prompt: dialogs_ can be replaced through setDialogs, and
    // modalDialogs_ reads it on every use.
    dialogs_ = qtDialogs_.get();
    modalDialogs_ = std::make_unique<ModalDialogs>(modal, [this]() -> WindowDialogs& { return *dialogs_; });
    // The WMA error gate asks through the modal proxy, and the loader is given it after both
    // exist.
    wmaGate_ = std::make_unique<WmaErrorGate>(*promptProxy_, kApplicationTitle);
    loader_ = std::make_unique<TagLoader>(tagOptions_, &genres_);
    loader_->setWmaGate(wmaGate_.get());

    // The parts, in the order their widgets take the focus.
    router_ = new CommandRouter(*this);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    listPane_ = new ListPane(*this, central);
    // Stretch factor 1 gives the list all height the fixed-height bottom panel leaves over.
    v->addWidget(listPane_->view(), 1);
    bottom_ = new QWidget(central);
    bottom_->setObjectName(QStringLiteral("BottomPanel"));
    bottom_->setAutoFillBackground(true);
    auto* bv = new QVBoxLayout(bottom_);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->setSpacing(0);
    panels_ = new EditPanels(*this, bottom_);
    controls_ = new ControlRow(*this, bottom_);
    bv->addWidget(panels_->mainTagBox());
    bv->addWidget(panels_->commentTagBox());
    bv->addWidget(controls_);
    panels_->addExtraPanel(bottom_);
    listPane_->addCellEditor();
    editing_ = new TagEditing(*this);
    tagTools_ = new TagTools(*this);
    stringTools_ = new StringTools(*this);
    sorting_ = new ListSorting(*this);
    selection_ = new SelectionCommands(*this);
    undo_ = new UndoCommands(*this);
    adder_ = new FileAdder(*this);
    // The bottom panel is added after the list, so it sits beneath it.
    v->addWidget(bottom_);
    setCentralWidget(central);
    listPane_->buildImages();

    // The progress bar and cancel switch exist only once ControlRow is built, so GuiPrompt gets
    // them here.
    guiPrompt_->setProgressBar(controls_->progressBar1());
    guiPrompt_->setCancelSwitch(controls_->cancelSwitch());

    // A repeating timer; FirstShow starts it at 60 ms and its first tick shows the list.
    timer1_.setSingleShot(false);
    connect(&timer1_, &QTimer::timeout, this, &TDU3ZiruVozivDlg::Timer1Timer);

    // Layout, colours, columns and command visibility are applied after all parts exist, since
    // they reach into the panels, the control row and the router's actions.
    applyLayoutSettings();
    applyColourScheme();
    listPane_->applyListAppearance();
    listPane_->SetVisibleColumns();
    applyCommandAvailability();
    editing_->applyCurrentTagViewLayout();
    // The list is shown by the first tick of Timer1.
    listView()->setVisible(false);

    // fetch_ must exist before registerCommands, which calls fetch_->RegisterCommands and
    // background().
    fetch_ = std::make_unique<FetchCoordinator>(*this);
    player_ = new PreviewPlayer(*this);
    registerCommands();

    // The instance server listens only when an instance name was given; its messages go to
    // onCopyData and on to the file adder.
    if (!options_.instanceName.isEmpty()) {
        instance_ = std::make_unique<InstanceServer>();
        instance_->listen(options_.instanceName);
        connect(instance_.get(), &InstanceServer::copyDataReceived, this, &TDU3ZiruVozivDlg::onCopyData);
    }
    listPane_->showRowCount();
}

TDU3ZiruVozivDlg::~TDU3ZiruVozivDlg()
{
    // Workers end before anything they use is freed, and the view lets go of the
    // model before the rows it shows go.
    if (fetch_)
        fetch_->work().Shutdown();
    if (listPane_)
        listView()->setModel(nullptr);
}

void TDU3ZiruVozivDlg::registerCommands()
{
    router_->add(Cmd::Exit, [this] { close(); });
    // The three view toggles share one handler, which looks at the command id.
    for (Cmd id : {Cmd::ShowToolBar, Cmd::ShowMainTagBox, Cmd::ShowCommentTagBox})
        router_->add(id, [this, id] { ToolBarOnMenuClick(id); });
    listPane_->RegisterCommands(*router_);
    editing_->RegisterCommands(*router_);
    tagTools_->RegisterCommands(*router_);
    stringTools_->RegisterCommands(*router_);
    sorting_->RegisterCommands(*router_);
    selection_->RegisterCommands(*router_);
    undo_->RegisterCommands(*router_);
    adder_->RegisterCommands(*router_);
    router_->addToggle(Cmd::RandomPlay, [](bool) {}); // read by the playback when a file ends
    (new UntaggedSearch(*this))->RegisterCommands(*router_);
    (new SmallEditsUi(*this))->RegisterCommands(*router_);
    RegisterAboutCommands(*this, *router_);
    RegisterGenreConvertCommands(*this, *router_);
    fetch_->RegisterCommands(*router_);
    RegisterHelpCommands(
        *router_, [this] { return folders_.program; }, [this]() -> UserPrompt& { return prompt(); });
    // The list's pop-up unchecks "Scroll" when it opens.
    connect(router_->popupMenu(), &QMenu::aboutToShow, this, [this] {
        panels_->scrollSwitch()->setChecked(false);
    });

    // The busy state: the boxes first, then the tag view's layout over them.
    ops_.onBusyChanged([this](bool on) { panels_->showBusy(on); });
    ops_.onBusyChanged([this](bool on) {
        if (!on)
            editing_->applyCurrentTagViewLayout();
    });
    // When busy starts, the UI updater is suspended before menus and toolbar are disabled. When
    // busy ends, it resumes only after they are enabled again.
    ops_.onBusyChanged([this](bool on) {
        if (on)
            background().SuspendUiUpdater();
        // The four top menus and the toolbar follow the busy state, together with the control row.
        for (Cmd m : {Cmd::FileMenu, Cmd::EditMenu, Cmd::ViewMenu, Cmd::Options})
            EnableActionIfAvailable(action(m), !on);
        toolBar()->setEnabled(!on);
        controls_->showBusy(on);
        if (!on)
            background().ResumeUiUpdater();
    });
}

// ---- settings ----------------------------------------------------------------------

void TDU3ZiruVozivDlg::readSettings()
{
    // Fills settings_ from the store; ReadSettings is also given folders_.
    SettingsStore store(settingsPath_);
    ReadSettings(store, settings_, folders_);
}

void TDU3ZiruVozivDlg::applyLayoutSettings()
{
    // The stored size is used only when both its width and height are positive; otherwise the
    // client size plus the menu bar height applies.
    QSize size(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (settings_.windowWH) {
        int w = WindowWidth(*settings_.windowWH);
        int h = WindowHeight(*settings_.windowWH);
        if (w > 0 && h > 0)
            size = QSize(w, h);
    }
    setMinimumHeight(kMinimumHeight);
    resize(size);
    // The window is centred on its screen's available area.
    if (QScreen* s = screen()) {
        QRect avail = s->availableGeometry();
        move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    action(Cmd::ShowToolBar)->setChecked(settings_.toolBar);
    action(Cmd::ShowMainTagBox)->setChecked(settings_.mainTagBox);
    action(Cmd::ShowCommentTagBox)->setChecked(settings_.commentTagBox);
    toolBar()->setVisible(settings_.toolBar);
    mainTagBox()->setVisible(settings_.mainTagBox);
    commentTagBox()->setVisible(settings_.commentTagBox);
    // The bottom panel's height is the sum of the shown boxes plus the control row. For example,
    // only the main box gives kMainTagBoxHeight + ControlRow::kHeight.
    bottom_->setFixedHeight((settings_.mainTagBox ? EditPanels::kMainTagBoxHeight : 0) +
                            (settings_.commentTagBox ? EditPanels::kCommentBoxHeight : 0) + ControlRow::kHeight);
    controls_->showForMainTagBox(settings_.mainTagBox);
    // Stored indices are clamped into the boxes' ranges; for example, a verId of 7 selects index
    // 3.
    panels_->versionBox()->setCurrentIndex(std::clamp(settings_.verId, 0, 3));
    panels_->textCodeBox()->setCurrentIndex(std::clamp(settings_.lngId, 0, 2));
    TMyListView* list = listView();
    QFont f = list->font();
    // 11 pt with fontSizeUp, else 10 pt; the row height is the font height plus 6 pixels, but
    // never under 20.
    f.setPointSize(settings_.fontSizeUp ? 11 : 10);
    list->setFont(f);
    list->verticalHeader()->setDefaultSectionSize(std::max(QFontMetrics(f).height() + 6, 20));
    list->setShowGrid(settings_.listLine);
}

void TDU3ZiruVozivDlg::applyColourScheme()
{
    // The colour scheme chosen by backNo colours the bottom panel and the status panels; its field
    // colour is kept for boxFieldColour.
    const ColourScheme& s = ColourSchemeAt(settings_.backNo);
    QPalette pal = bottom_->palette();
    pal.setColor(QPalette::Window, toQColor(s.panel));
    pal.setColor(QPalette::WindowText, toQColor(s.text));
    pal.setColor(QPalette::Base, toQColor(s.field));
    boxFieldColour_ = toQColor(s.field);
    bottom_->setPalette(pal);
    statusPanels()->setScheme(s);
}

void TDU3ZiruVozivDlg::collectSettings()
{
    // A maximized or full-screen window stores no size, so the next start uses the default size.
    if (isMaximized() || isFullScreen())
        settings_.windowWH.reset();
    else
        settings_.windowWH = PackWindowSize(width(), height());
    settings_.toolBar = action(Cmd::ShowToolBar)->isChecked();
    settings_.mainTagBox = action(Cmd::ShowMainTagBox)->isChecked();
    settings_.commentTagBox = action(Cmd::ShowCommentTagBox)->isChecked();
    adder_->collectSettings(settings_);
    settings_.verId = panels_->versionBox()->currentIndex();
    settings_.lngId = panels_->textCodeBox()->currentIndex();
}

// ---- first show -------------------------------------------------------------------

void TDU3ZiruVozivDlg::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Only the first show schedules FirstShow; later shows, after hiding, do nothing extra.
    if (!firstShown_) {
        firstShown_ = true;
        // After the window is on screen, so that the busy dialog has an owner to sit on.
        QTimer::singleShot(0, this, &TDU3ZiruVozivDlg::FirstShow);
    }
}

void TDU3ZiruVozivDlg::FirstShow()
{
    // The window may have been closed before the deferred call ran.
    if (closing_)
        return;
    // The minimum width is the smaller of the current width and kClientWidth.
    setMinimumWidth(std::min(width(), kClientWidth));
    editing_->loadLists();
    FillGenreLists();
    // The UI updater starts here, and Timer1 ticks every 60 ms until its first tick switches it to
    // the playback clock.
    background().StartUiUpdater();
    timer1_.start(60);

    // The command line: paths to add; "-p" plays the first row once they are in.
    const QStringList& args = options_.arguments;
    // For a companion caller, the paths come from the clipboard, which is cleared after reading,
    // and the renaming commands are hidden.
    if (CompanionCaller(args)) {
        companion_ = true;
        QClipboard* cb = QApplication::clipboard();
        QString text = cb->text();
        cb->clear();
        applyCommandAvailability();
        GatherPaths(text, kApplicationTitle);
    } else if (!args.isEmpty()) {
        // Otherwise the arguments are joined into one path text, the play flag is read, and the
        // paths are gathered before the first row is selected and played.
        QString joined = JoinArguments(args);
        playAfterAdd_ = PlayFlagGiven(joined);
        GatherPaths(joined, kApplicationTitle);
        if (playAfterAdd_ && store_.count() > 0) {
            selectRows({0});
            playback().BitmapButton1Click(0);
        }
    }
}

void TDU3ZiruVozivDlg::Timer1Timer()
{
    // The first tick does one-time work: shows the list scrolled fully left with fitted columns.
    if (timer1First_) {
        timer1First_ = false;
        TMyListView* list = listView();
        list->setVisible(true);
        list->horizontalScrollBar()->setValue(0);
        listPane_->fitColumns();
        list->viewport()->update();
        // From now on this is the playback clock, which has nothing to count yet
        // unless "-p" started playback already.
        timer1_.setInterval(1000);
        // The clock keeps running only if the player already has a file open.
        if (!player_->player().isOpen())
            timer1_.stop();
        return;
    }
    // Every later tick goes to the playback controller.
    player_->controller().Timer1Tick();
}

PlaybackController& TDU3ZiruVozivDlg::playback()
{
    return player_->controller();
}

int TDU3ZiruVozivDlg::playingIndex() const
{
    // -1 without a player or while nothing is open.
    return player_ && player_->player().isOpen() ? player_->controller().playingIndex() : -1;
}

// ---- shut-down --------------------------------------------------------------------

bool TDU3ZiruVozivDlg::FormCloseQuery()
{
    // Closing is refused while the cancel switch shows or an operation runs; the user is told why.
    if (cancelSwitch()->isVisible() || ops_.running()) {
        prompt().ShowMessage(kApplicationTitle, BusyCloseMessage(), PromptIcon::Information);
        return false;
    }
    QProgressBar* progress1 = progressBar1();
    // The range is at least 1, so an empty list still gets a valid bar; each counting callback
    // advances it by one.
    progress1->setRange(0, std::max(1, store_.count()));
    progress1->setValue(0);
    int n = CountEditedRows(store_, [progress1] { progress1->setValue(progress1->value() + 1); });
    // The question is asked only when edited rows exist; any answer but Yes cancels the close and
    // clears the bar.
    if (n > 0) {
        Question q = DiscardEditsQuestion(CloseQueryCaption(kApplicationTitle), n);
        if (prompt().Ask(q) != Answer::Yes) {
            progress1->setValue(0);
            return false;
        }
    }
    progress1->setValue(0);
    // Timer1 stops and the lists are saved only once the close is certain.
    timer1_.stop();
    editing_->saveLists();
    (void)RemoveWorkFolder(folders_); // it holds only our own temporary copies; a leftover harms nothing
    return true;
}

void TDU3ZiruVozivDlg::FormClose()
{
    playback().BitmapButton1Click(1);
    // Set before the workers shut down, so UpdateUiState and FirstShow return early and a later
    // closeEvent is accepted at once.
    closing_ = true;
    // The model is suppressed before the background work shuts down.
    listModel()->setSuppressed(true);
    background().Shutdown();
    listPane_->stopMoveTimer();
    // Settings are collected and written after shutdown; a failed sync is only reported, and the
    // close goes on.
    collectSettings();
    SettingsStore store(settingsPath_);
    WriteSettings(store, settings_);
    if (!store.sync())
        prompt().ShowMessage(kApplicationTitle, QStringLiteral("設定を保存できませんでした。\n") + settingsPath_,
                             PromptIcon::Warning);
    // The working directory goes back to the one seen at construction.
    QDir::setCurrent(startDirectory_);
    instance_.reset();
    // The help window opened from the help menu goes with the main window.
    CloseHelpWindow();
}

void TDU3ZiruVozivDlg::closeEvent(QCloseEvent* e)
{
    // After FormClose has run, a further close is accepted without asking again.
    if (closing_) {
        e->accept();
        return;
    }
    // Text still in the in-place editor counts as typed.
    EndCellEditor();
    // A refused query leaves the window open and ignores the event.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    e->accept();
}

// ---- events ---------------------------------------------------------------------------

void TDU3ZiruVozivDlg::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // Columns are refitted on every resize; the null test covers resizes that come before the list
    // pane exists.
    if (listPane_)
        listPane_->fitColumns();
}

bool TDU3ZiruVozivDlg::event(QEvent* e)
{
    // Non-empty status tips go to status panel 1. Empty ones leave the panel's text unchanged, and
    // the event is consumed either way.
    if (e->type() == QEvent::StatusTip) {
        // Application hints go to status panel 1.
        auto* tip = static_cast<QStatusTipEvent*>(e);
        if (!tip->tip().isEmpty() && controls_)
            statusPanels()->setPanel1(tip->tip());
        return true;
    }
    // Leaving the window ends the in-place editor, just as closing does.
    if (e->type() == QEvent::WindowDeactivate && listPane_)
        EndCellEditor();
    return QMainWindow::event(e);
}

void TDU3ZiruVozivDlg::onCopyData(quint32 id, const QByteArray& payload)
{
    adder_->onCopyData(id, payload);
}

// ---- the frame's own commands and the UI state ------------------------------------

void TDU3ZiruVozivDlg::ToolBarOnMenuClick(Cmd item)
{
    QAction* a = action(item);
    if (!a)
        return;
    const bool on = a->isChecked();
    // Only the three view toggles change anything; any other command returns before the layout is
    // touched.
    switch (item) {
    case Cmd::ShowToolBar: toolBar()->setVisible(on); break;
    case Cmd::ShowMainTagBox: mainTagBox()->setVisible(on); break;
    case Cmd::ShowCommentTagBox: commentTagBox()->setVisible(on); break;
    default: return;
    }
    const bool main = action(Cmd::ShowMainTagBox)->isChecked();
    const bool comment = action(Cmd::ShowCommentTagBox)->isChecked();
    // Unlike applyLayoutSettings, this uses the widgets' current heights rather than the
    // constants.
    bottom_->setFixedHeight((main ? mainTagBox()->height() : 0) + (comment ? commentTagBox()->height() : 0) +
                            controls_->height());
    controls_->showForMainTagBox(main);
}

void TDU3ZiruVozivDlg::applyCommandAvailability()
{
    // A companion program's call hides the renaming commands until the program ends.
    action(Cmd::FileRename)->setVisible(!companion_);
    if (QToolButton* b = toolButton(Cmd::FileRename))
        b->setVisible(!companion_);
}

void TDU3ZiruVozivDlg::UpdateUiState()
{
    if (closing_)
        return;
    const bool hasSelection = store_.selectedCount() > 0;
    const bool hasRows = !store_.empty();
    const auto& buttons = ToolBarButtons();
    // Selection-dependent buttons are updated only on the first call or when the selection's
    // presence changes, not on every tick.
    if (!uiStateKnown_ || hasSelection != hadSelection_) {
        // The buttons from FirstSelectionToolButton onward follow the selection, except separators
        // and those tagged 100 or more.
        for (std::size_t i = std::size_t(FirstSelectionToolButton()); i < buttons.size(); ++i) {
            if (buttons[i].isSeparator() || buttons[i].tag >= 100)
                continue;
            if (QToolButton* b = toolButton(buttons[i].id))
                EnableIfAvailable(b, hasSelection);
        }
        hadSelection_ = hasSelection;
    }
    if (!uiStateKnown_ || hasRows != hadRows_) {
        // Buttons tagged 100 or 101 follow whether the list has any rows.
        for (const ToolButtonDef& def : buttons)
            if (def.tag == 100 || def.tag == 101)
                if (QToolButton* b = toolButton(def.id))
                    EnableIfAvailable(b, hasRows);
        hadRows_ = hasRows;
    }
    uiStateKnown_ = true;
    // The undo button is updated on every call.
    EnableIfAvailable(toolButton(Cmd::UndoButton), undo_->undoPossible());
    // The delete button of the shown tag follows the selected row's tag kind.
    int r = listPane_->firstSelectedRow();
    // The first selected row's tag kind decides deletability: any kind containing "v1" or "v2"
    // counts, while "wma" and "riff" must match exactly.
    QString kind = r >= 0 ? store_.row(r).sub[ColTagKind] : QString();
    bool deletable = kind.contains(QLatin1String("v1")) || kind.contains(QLatin1String("v2")) ||
                     kind == QLatin1String("wma") || kind == QLatin1String("riff");
    // The v2 side uses delete button 2, otherwise button 1; both stay disabled while busy.
    EnableIfAvailable(store_.side() == PrimarySide::V2 ? panels_->tagDeleteButton(2) : panels_->tagDeleteButton(1), deletable && !ops_.busy());
    // Entries of the v2 side only, and the box buttons mirroring their menu checks.
    action(Cmd::TrimSpaces)->setVisible(store_.side() == PrimarySide::V2 && hasSelection);
    // An empty list shows kEmptyListHint as its tooltip and status tip; a list with rows shows
    // none.
    listView()->viewport()->setToolTip(hasRows ? QString() : kEmptyListHint);
    listView()->viewport()->setStatusTip(hasRows ? QString() : kEmptyListHint);
    // The left button's state is passed to the background work on each update.
    background().setMouseButtonDown(QApplication::mouseButtons() & Qt::LeftButton);
}

// ---- the parts' commands and widgets, as the window's own -----------------------------

UserPrompt& TDU3ZiruVozivDlg::prompt()
{
    // Returns the proxy, not the GUI prompt, so every prompt goes through the modal guard.
    return *promptProxy_;
}

void TDU3ZiruVozivDlg::setDialogs(WindowDialogs* dialogs)
{
    // Passing null restores the Qt dialogs.
    dialogs_ = dialogs ? dialogs : qtDialogs_.get();
}

QColor TDU3ZiruVozivDlg::boxFieldColour() const
{
    return boxFieldColour_;
}

void TDU3ZiruVozivDlg::GatherPaths(const QString& pathText, const QString& title)
{
    adder_->GatherPaths(pathText, title);
}

void TDU3ZiruVozivDlg::ListAddFolderMenuClick()
{
    router_->run(Cmd::AddFolder);
}

void TDU3ZiruVozivDlg::ListAddFileMenuClick(int tag)
{
    // Tag 0 runs the add-files command; any other tag adds a playlist.
    router_->run(tag == 0 ? Cmd::AddFiles : Cmd::AddPlaylist);
}

void TDU3ZiruVozivDlg::Paste1Click()
{
    router_->run(Cmd::Paste);
}

void TDU3ZiruVozivDlg::AddHandedOverPaths(const QString& pathText)
{
    adder_->AddHandedOverPaths(pathText);
}

void TDU3ZiruVozivDlg::DropFiles(const QStringList& paths)
{
    adder_->DropFiles(paths);
}

int TDU3ZiruVozivDlg::gatheringsRun() const
{
    return adder_->gatheringsRun();
}

void TDU3ZiruVozivDlg::Delete1Click()
{
    router_->run(Cmd::DeleteRows);
}

void TDU3ZiruVozivDlg::MoveSelectedRowsOnce(int direction)
{
    listPane_->MoveSelectedRowsOnce(direction);
}

void TDU3ZiruVozivDlg::ToolButton15MouseDown(int tag)
{
    listPane_->ToolButton15MouseDown(tag);
}

void TDU3ZiruVozivDlg::ToolButton15MouseUp()
{
    listPane_->ToolButton15MouseUp();
}

void TDU3ZiruVozivDlg::RefreshMenuClick()
{
    router_->run(Cmd::Refresh);
}

// The toggle's own state is not used; SetVisibleColumns takes what it needs itself.
void TDU3ZiruVozivDlg::ToolButton11Click(bool)
{
    listPane_->SetVisibleColumns();
}

void TDU3ZiruVozivDlg::SetVisibleColumns()
{
    listPane_->SetVisibleColumns();
}

void TDU3ZiruVozivDlg::N5Click()
{
    router_->run(Cmd::Explorer);
}

void TDU3ZiruVozivDlg::N49Click()
{
    router_->run(Cmd::OpenWith);
}

void TDU3ZiruVozivDlg::N9Click(int tag)
{
    // Tag 0 selects the analog clock target; any other tag selects the other one.
    router_->run(tag == 0 ? Cmd::SendToAnalogClock : Cmd::SendToClockPlus);
}

void TDU3ZiruVozivDlg::FillGenreLists()
{
    panels_->FillGenreLists();
}

void TDU3ZiruVozivDlg::SwitchButton2Click()
{
    panels_->SwitchButton2Click();
}

void TDU3ZiruVozivDlg::BoxChangedEvent(EditBox box, const QString& text)
{
    editing_->BoxChangedEvent(box, text);
}

void TDU3ZiruVozivDlg::ShowSelectedRowInEditors()
{
    // The null test covers calls that arrive before TagEditing is made in the constructor.
    if (editing_)
        editing_->ShowSelectedRowInEditors();
}

void TDU3ZiruVozivDlg::WriteButtonClick(int tag)
{
    editing_->WriteButtonClick(tag);
}

void TDU3ZiruVozivDlg::IDTagChkBoxMouseDown(int tag)
{
    editing_->IDTagChkBoxMouseDown(tag);
}

void TDU3ZiruVozivDlg::SpeedButton8Click()
{
    editing_->SpeedButton8Click();
}

void TDU3ZiruVozivDlg::SpeedButton12Click()
{
    panels_->SpeedButton12Click();
}

void TDU3ZiruVozivDlg::ID3TagCopySpBtnClick(int tag)
{
    editing_->ID3TagCopySpBtnClick(tag);
}

void TDU3ZiruVozivDlg::ComboBox5Change()
{
    panels_->ComboBox5Change();
}

void TDU3ZiruVozivDlg::OpenInputBox(int row)
{
    editing_->OpenInputBox(row);
}

void TDU3ZiruVozivDlg::EditCellClick(int row)
{
    editing_->EditCellClick(row);
}

void TDU3ZiruVozivDlg::StartCellEditor(int row)
{
    editing_->StartCellEditor(row);
}

void TDU3ZiruVozivDlg::EndCellEditor()
{
    listPane_->EndCellEditor();
}

CellEditor* TDU3ZiruVozivDlg::cellEditor() const
{
    return listPane_->cellEditor();
}

bool TDU3ZiruVozivDlg::EditMultiLineBox(EditBox box)
{
    return editing_->EditMultiLineBox(box);
}

void TDU3ZiruVozivDlg::setCurrentColumn(int field)
{
    listPane_->setCurrentColumn(field);
}

void TDU3ZiruVozivDlg::RecountAndShowButtons()
{
    editing_->RecountAndShowButtons();
}

EditorState& TDU3ZiruVozivDlg::editorState()
{
    return editing_->state();
}

QPushButton* TDU3ZiruVozivDlg::writeButton(int tag) const
{
    return controls_->writeButton(tag);
}

QCheckBox* TDU3ZiruVozivDlg::tagViewBox(int tag) const
{
    return panels_->tagViewBox(tag);
}

QWidget* TDU3ZiruVozivDlg::extraPanel() const
{
    return panels_->extraPanel();
}

void TDU3ZiruVozivDlg::PopupMenu1Popup()
{
    listPane_->PopupMenu1Popup();
}

void TDU3ZiruVozivDlg::selectRows(const std::vector<int>& rows)
{
    listPane_->selectRows(rows);
}

void TDU3ZiruVozivDlg::syncViewSelectionFromStore()
{
    listPane_->syncViewSelectionFromStore();
}

BackgroundWork& TDU3ZiruVozivDlg::background()
{
    return fetch_->work();
}

TMyListView* TDU3ZiruVozivDlg::listView() const
{
    return listPane_->view();
}

ListModel* TDU3ZiruVozivDlg::listModel() const
{
    return listPane_->model();
}

TStatusBar* TDU3ZiruVozivDlg::statusPanels() const
{
    return controls_->statusBar();
}

QAction* TDU3ZiruVozivDlg::action(Cmd id) const
{
    return router_->action(id);
}

QAction* TDU3ZiruVozivDlg::popupAction(Cmd id) const
{
    return router_->popupAction(id);
}

QMenu* TDU3ZiruVozivDlg::popupMenu() const
{
    return router_->popupMenu();
}

QToolButton* TDU3ZiruVozivDlg::toolButton(Cmd id) const
{
    return router_->toolButton(id);
}

QToolBar* TDU3ZiruVozivDlg::toolBar() const
{
    return router_->toolBar();
}

QWidget* TDU3ZiruVozivDlg::mainTagBox() const
{
    return panels_->mainTagBox();
}

QWidget* TDU3ZiruVozivDlg::commentTagBox() const
{
    return panels_->commentTagBox();
}

QComboBox* TDU3ZiruVozivDlg::v1GenreBox() const
{
    return panels_->v1GenreBox();
}

QComboBox* TDU3ZiruVozivDlg::v2GenreBox() const
{
    return panels_->v2GenreBox();
}

QAbstractButton* TDU3ZiruVozivDlg::cancelSwitch() const
{
    return controls_->cancelSwitch();
}

QProgressBar* TDU3ZiruVozivDlg::progressBar1() const
{
    return controls_->progressBar1();
}

QProgressBar* TDU3ZiruVozivDlg::progressBar2() const
{
    return controls_->progressBar2();
}

const ColumnLayout& TDU3ZiruVozivDlg::columnLayout() const
{
    return listPane_->columnLayout();
}

const QStringList& TDU3ZiruVozivDlg::artistList() const
{
    return editing_->artists();
}

} // namespace quillory

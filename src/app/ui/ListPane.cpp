// The list pane: the list view and its model, the in-place editor's widget, the
// current column, the selection kept in the rows, the columns' layout, and the
// list's own commands (delete, move, open, send, the pop-up's rules).
#include "app/ui/ListPane.h"

#include "app/Playback.h"

#include "app/DesktopOpen.h"
#include "app/EditorState.h"
#include "app/HandOver.h"
#include "app/ListPaint.h"
#include "app/PopupRules.h"
#include "app/ui/CellEditor.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/EditPanels.h"
#include "app/ui/FetchCoordinator.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListView.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/StatusBar.h"
#include "gather/AddSources.h"
#include "gather/Gather.h"
#include "gather/Workers.h"
#include "platform/CodePage.h"
#include "tags/Loader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>

namespace quillory {

// The model is parented to the window and the view to the given widget. The pane filters the
// view's own events for resizes and keys, and the viewport's once addCellEditor has run. The view
// gets its cell texts through the cellText callback rather than through the model.
ListPane::ListPane(TDU3ZiruVozivDlg& window, QWidget* parent)
    : QObject(&window), window_(window), store_(window.rowStore()), settings_(window.settings())
{
    model_ = new ListModel(store_, &window_);
    list_ = new TMyListView(parent);
    list_->setListModel(model_);
    list_->installEventFilter(this);
    // A row index outside the store gives an empty text instead of reaching into the store. Column
    // 0 is the row's caption; any other column c reads field c-1 with base 0, so column 3 shows
    // field 2.
    list_->cellText = [this](int row, int column) -> QString {
        if (row < 0 || row >= store_.count())
            return {};
        if (column == 0)
            return store_.row(row).caption;
        return GetRowField(store_.row(row), 0, column - 1);
    };
    // The range of rows the view is about to show goes unchanged to the background's OnDataHint.
    connect(list_, &TMyListView::dataHint, this, [this](int first, int last) {
        window_.background().OnDataHint(first, last);
    });
    connect(list_, &TMyListView::filesDropped, &window_, &TDU3ZiruVozivDlg::DropFiles);
    // PopupMenu1Popup sets every entry's visible and enabled state before the menu opens at the
    // requested point.
    connect(list_, &TMyListView::popupRequested, this, [this](const QPoint& at) {
        if (window_.busy() || window_.operations().gathering())
            return; // the pop-up is detached while a long operation runs
        PopupMenu1Popup();
        window_.popupMenu()->popup(at);
    });
    connect(list_, &TMyListView::emptyDoubleClicked, &window_, &TDU3ZiruVozivDlg::ListAddFolderMenuClick);
    // The rows' selected flags follow the view. Deselected ranges are cleared before selected ones
    // are set, so a row in both ends up selected. Ranges are cut at the store's count. While
    // syncViewSelectionFromStore pushes the store's selection into the view, syncingSelection_
    // stops that change from being written back.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& sel, const QItemSelection& desel) {
                if (syncingSelection_)
                    return;
                for (const QItemSelectionRange& r : desel)
                    for (int i = r.top(); i <= r.bottom() && i < store_.count(); ++i)
                        store_.row(i).selected = false;
                for (const QItemSelectionRange& r : sel)
                    for (int i = r.top(); i <= r.bottom() && i < store_.count(); ++i)
                        store_.row(i).selected = true;
                onSelectionChanged();
            });
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                if (cur.isValid() && !syncingSelection_)
                    setStatusPath(cur.row());
            });
    // The column layout may clamp a user's width. Resizing to the clamped width fires this signal
    // again, so fitting_ is held around it. Only a positive width is remembered, so a column
    // clamped to 0 keeps its stored width. The auto-size columns are then refitted.
    connect(list_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int w) {
        if (fitting_)
            return;
        int clamped = columns_.clampWidth(c, w);
        if (clamped != w) {
            fitting_ = true;
            list_->horizontalHeader()->resizeSection(c, clamped);
            fitting_ = false;
        }
        if (clamped > 0)
            columns_.rememberWidth(c, clamped);
        fitColumns();
    });
    // timer4_ drives the hold-to-move repeat. It is single shot, so each tick re-arms it with the
    // next interval from moveRepeat_.
    connect(&timer4_, &QTimer::timeout, this, &ListPane::moveTimerTick);
    timer4_.setSingleShot(true);
}

void ListPane::addCellEditor()
{
    // Mouse presses on the viewport reach listMousePressed only after the filter is installed
    // below, so the editor's end on a click depends on this call.
    cellEditor_ = new CellEditor(list_, &window_);
    // The list scrolling away from the cell ends the edit.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &ListPane::EndCellEditor);
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ListPane::EndCellEditor);
    list_->viewport()->installEventFilter(this);
}

// Delete is enabled only with a selection and no running operation. The send-to commands pass tag
// 0 or 1 to pick the receiver. Move up and down are hold commands: the press starts the repeat,
// with the direction taken from the command's tag, and the release stops it.
void ListPane::RegisterCommands(CommandRouter& router)
{
    router.add(Cmd::DeleteRows, [this] { Delete1Click(); },
               [this] { return store_.selectedCount() > 0 && !window_.operations().running(); });
    router.add(Cmd::OpenWith, [this] { N49Click(); });
    router.add(Cmd::Explorer, [this] { N5Click(); });
    router.add(Cmd::SendToAnalogClock, [this] { N9Click(0); });
    router.add(Cmd::SendToClockPlus, [this] { N9Click(1); });
    router.addToggle(Cmd::FitToWindow, [this](bool) { SetVisibleColumns(); });
    router.addHold(
        Cmd::MoveUp, [this] { ToolButton15MouseDown(CommandInfoOf(Cmd::MoveUp).tag); },
        [this] { ToolButton15MouseUp(); });
    router.addHold(
        Cmd::MoveDown, [this] { ToolButton15MouseDown(CommandInfoOf(Cmd::MoveDown).tag); },
        [this] { ToolButton15MouseUp(); });
}

// A resize refits the columns from the event loop's next pass, after the view has taken its new
// size. The keypad modifier is masked so that keypad Enter and Delete count as plain keys.
// Returning true only for handled keys keeps the view from acting on them as well.
bool ListPane::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == list_ && e->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &ListPane::fitColumns);
    if (watched == list_->viewport() && e->type() == QEvent::MouseButtonPress)
        listMousePressed(static_cast<QMouseEvent*>(e)->position().toPoint());
    if (watched == list_ && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (listKeyPressed(ke->key(), ke->modifiers() & ~Qt::KeypadModifier))
            return true;
    }
    return QObject::eventFilter(watched, e);
}

// Any open edit ends, and the UI updater and tag fetch stop, before the rows go. The list is
// disabled and the model is in mass update while the store shrinks. The model is reset and
// playback is told before the view's selection is rebuilt from the store.
void ListPane::Delete1Click()
{
    // An open in-place editor ends on the rows it was opened on, before they go.
    EndCellEditor();
    window_.background().StopUiUpdater();
    bool wasFetching = window_.background().StopTagFetch();
    list_->setEnabled(false);
    model_->setMassUpdate(true);
    DeleteSelectedRows(store_);
    model_->rowsReset();
    window_.playback().RowsDeleted();
    model_->setMassUpdate(false);
    syncViewSelectionFromStore();
    list_->setEnabled(true);
    showRowCount();
    window_.RecountAndShowButtons();
    // The deleted rows were the selection: the boxes show none of them any more.
    window_.ShowSelectedRowInEditors();
    // With no rows left, the panels are cleared and refresh is offered again. With rows left, an
    // interrupted fetch restarts; otherwise the progress bar hides and refresh is enabled.
    if (store_.empty()) {
        window_.editPanels()->clearAll();
        window_.progressBar2()->setVisible(false);
        window_.action(Cmd::Refresh)->setEnabled(true);
    } else if (wasFetching) {
        window_.fetch().startFetch(true);
    } else {
        window_.progressBar2()->setVisible(false);
        window_.action(Cmd::Refresh)->setEnabled(true);
    }
    window_.background().StartUiUpdater();
}

// The repaint covers the old selection widened by one row each way, because a moved block trades
// places with its neighbour. Moving rows 4..6 up repaints rows 3..7. A negative result from the
// store means nothing moved, and then nothing is repainted or scrolled.
void ListPane::MoveSelectedRowsOnce(int direction)
{
    EndCellEditor();
    std::vector<int> before = store_.selectedIndexes();
    int scrollTo = store_.MoveSelectedRows(direction);
    if (scrollTo < 0)
        return;
    model_->rowsChanged(before.front() - 1, before.back() + 1);
    syncViewSelectionFromStore();
    list_->scrollTo(model_->index(scrollTo, 0));
    // A row not read yet may have moved behind the fetcher.
    if (window_.background().fetchBusy())
        window_.background().RewindFetcher();
}

// Tag 0 moves up (-1); any other tag moves down. Nothing moves on the press itself: the first move
// comes from a timer tick or from the release.
void ListPane::ToolButton15MouseDown(int tag)
{
    moveDirection_ = tag == 0 ? -1 : 1;
    timer4_.start(moveRepeat_.start());
}

// A tick after the repeat has stopped does nothing. Otherwise each tick moves once and re-arms the
// timer with moveRepeat_'s next interval.
void ListPane::moveTimerTick()
{
    if (!moveRepeat_.running())
        return;
    MoveSelectedRowsOnce(moveDirection_);
    timer4_.start(moveRepeat_.tick());
}

// If the timer is still armed with an interval of 10 while the repeat runs, the release makes
// exactly one move. With any other interval it makes none. The timer and the repeat are stopped
// either way.
void ListPane::ToolButton15MouseUp()
{
    // A click shorter than the first interval still moves once.
    bool moved = timer4_.isActive() && timer4_.interval() != 10;
    if (timer4_.isActive() && !moved && moveRepeat_.running())
        MoveSelectedRowsOnce(moveDirection_);
    timer4_.stop();
    moveRepeat_.stop();
}

// The result has one entry per list column, with 0 for a hidden column. The layout reads it as the
// current widths.
std::vector<int> ListPane::columnWidths() const
{
    std::vector<int> w(kListColumnCount);
    for (int c = 0; c < kListColumnCount; ++c)
        w[std::size_t(c)] = list_->isColumnHidden(c) ? 0 : list_->columnWidth(c);
    return w;
}

// The layout is worked out from the tag-add setting, whether the store shows the V1 side, the
// fit-to-window toggle and the present widths. The result is then applied to the header, and the
// auto-size columns are refitted.
void ListPane::SetVisibleColumns()
{
    const bool v1 = store_.side() == PrimarySide::V1;
    columns_.SetVisibleColumns(settings_.tagAdd, v1, window_.action(Cmd::FitToWindow)->isChecked(), columnWidths());
    applyColumnGeometry();
    fitColumns();
}

// The current column is restored from the editing state before the columns are rebuilt for the new
// view.
void ListPane::viewSwitched()
{
    setCurrentColumn(window_.editorState().currentColumn);
    SetVisibleColumns();
    applyListAppearance();
}

// A column whose maximum width is 1 or less, or whose width is 0 or less, is hidden. fitting_
// keeps the sectionResized handler from clamping, remembering or refitting on each of these
// resizes.
void ListPane::applyColumnGeometry()
{
    fitting_ = true;
    const auto& g = columns_.geometry();
    for (int c = 0; c < kListColumnCount; ++c) {
        const ColumnGeometry& cg = g[std::size_t(c)];
        bool hidden = cg.maxWidth <= 1 || cg.width <= 0;
        list_->setColumnHidden(c, hidden);
        if (!hidden)
            list_->horizontalHeader()->resizeSection(c, cg.width);
    }
    fitting_ = false;
}

// This returns at once during a programmatic resize (fitting_), before the list exists, or when no
// column is auto-size. FitWidths shares the viewport's width among the columns, and only visible
// auto-size columns take their new width.
void ListPane::fitColumns()
{
    if (fitting_ || !list_)
        return;
    const auto& g = columns_.geometry();
    bool any = false;
    for (const ColumnGeometry& cg : g)
        any = any || cg.autoSize;
    if (!any)
        return;
    fitting_ = true;
    std::vector<int> fit = columns_.FitWidths(list_->viewport()->width(), columnWidths());
    for (int c = 0; c < kListColumnCount; ++c)
        if (g[std::size_t(c)].autoSize && !list_->isColumnHidden(c))
            list_->horizontalHeader()->resizeSection(c, fit[std::size_t(c)]);
    fitting_ = false;
}

QString ListPane::selectedPath() const
{
    int r = firstSelectedRow();
    return r < 0 ? QString() : store_.row(r).path();
}

// A linear scan of the store's selected flags. It returns -1 when no row is selected, and
// selectedPath then gives an empty string.
int ListPane::firstSelectedRow() const
{
    for (int i = 0; i < store_.count(); ++i)
        if (store_.row(i).selected)
            return i;
    return -1;
}

// Opens the folder that holds the first selected file; N49Click below opens the file itself.
void ListPane::N5Click()
{
    const QString path = selectedPath();
    if (!path.isEmpty())
        openOnDesktop(QFileInfo(path).absolutePath(), true);
}

void ListPane::N49Click()
{
    const QString path = selectedPath();
    if (!path.isEmpty())
        openOnDesktop(path, false);
}

// A Ready state whose openUrl call fails is reported as NoXdgOpen. Any state other than Ready ends
// in a warning that names the path, worded by the folder flag.
void ListPane::openOnDesktop(const QString& path, bool folder)
{
    DesktopOpener state = CheckDesktopOpener(path);
    if (state == DesktopOpener::Ready && !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        state = DesktopOpener::NoXdgOpen;
    if (state != DesktopOpener::Ready)
        window_.prompt().ShowMessage(kApplicationTitle, DesktopOpenerMessage(state, path, folder), PromptIcon::Warning);
}

namespace {
// Tag 0 gives the first class name; any other tag gives the second.
QString clockClass(int tag)
{
    return tag == 0 ? QStringLiteral("TMorvaClockDlg") : QStringLiteral("TLarkspanDlg");
}

} // namespace

// The server name joins the class with the current user's name, so only that user's receiver is
// found.
bool ListPane::clockReceiverRunning(int tag) const
{
    return InstanceRunning(CompanionServerName(clockClass(tag), CurrentUserName()), 30);
}

// Nothing is sent without a selection or when the receiver is not running. For tag 0, only the
// first selected path is sent, converted to the code page with '?' for characters it lacks and
// ended by a NUL. For other tags the payload holds lines joined by CR LF: first an optional marker
// line with the first selected row's artist, read from the V2 fields, then every selected path.
void ListPane::N9Click(int tag)
{
    std::vector<int> sel = store_.selectedIndexes();
    if (sel.empty())
        return;
    QString name = CompanionServerName(clockClass(tag), CurrentUserName());
    if (!InstanceRunning(name, 30))
        return;
    CopyData m;
    m.id = kClockDataId;
    if (tag == 0) {
        std::string bytes = CodePage::fromUnicode(store_.row(sel.front()).path(), '?');
        m.payload = QByteArray(bytes.data(), qsizetype(bytes.size()));
        m.payload.append('\0');
    } else {
        QStringList lines;
        QString artist = GetRowField(store_.row(sel.front()), v2Base(store_.side()), FieldArtist);
        if (!artist.isEmpty())
            lines << QStringLiteral("\\@\\") + artist;
        for (int i : sel)
            lines << store_.row(i).path();
        m.payload = EncodeWidePayload(lines.join(QStringLiteral("\r\n")));
    }
    SendCopyData(name, m, 1000);
}

// The router's enable rules are applied first; the pop-up's rules then override them. The picture
// button is looked up by object name, and a missing button counts as disabled. Receiver checks run
// only when rows are selected; otherwise both count as not running. The edit entry's state is
// worked out here and overrides the decision's own.
void ListPane::PopupMenu1Popup()
{
    // The entries with enabled rules first; the pop-up's own rules decide over them.
    window_.router().refreshEntries(window_.popupMenu());
    PopupState s;
    s.selectedCount = store_.selectedCount();
    s.rowCount = store_.count();
    s.currentColumn = list_->currentColumn();
    s.v2View = store_.side() == PrimarySide::V2;
    s.companionCaller = window_.companionCalled();
    if (const QMimeData* data = QApplication::clipboard()->mimeData())
        s.clipboardHasAcceptedFile = PasteableFileList(LocalPathsFromMimeData(*data), AcceptedExtensions());
    s.selectedExtension = LowerExtension(selectedPath());
    s.englishGenresAvailable = true;
    const auto* pictureButton = window_.findChild<QPushButton*>(QStringLiteral("SpeedButton5"));
    const EntryState edit = EditEntryState(s.rowCount, s.selectedCount, s.currentColumn,
                                           pictureButton && pictureButton->isEnabled());
    s.editVisible = edit.visible;
    s.rangeStart = rangeStart_;
    const PendingChanges& pending = window_.editorState().pending;
    s.pendingShown = s.v2View ? pending.v2 : pending.v1;
    if (s.selectedCount > 0) {
        s.analogClockRunning = clockReceiverRunning(0);
        s.clockPlusRunning = clockReceiverRunning(1);
    }
    PopupDecision d = ::quillory::PopupMenu1Popup(s);
    d.entries[Cmd::EditCell] = edit;
    window_.router().applyPopupDecision(d);
}

// Every row is cleared first. Indexes outside the store are skipped. The status bar shows the
// first listed index, as long as that row exists.
void ListPane::selectRows(const std::vector<int>& rows)
{
    for (int i = 0; i < store_.count(); ++i)
        store_.row(i).selected = false;
    for (int i : rows)
        if (i >= 0 && i < store_.count())
            store_.row(i).selected = true;
    syncViewSelectionFromStore();
    if (!rows.empty())
        setStatusPath(rows.front());
    window_.ShowSelectedRowInEditors();
}

// Runs of adjacent selected rows become one range each, across all columns. With rows 2, 3, 4 and
// 7 selected, the ranges are 2..4 and 7..7. Rows past the model's count are skipped.
// ClearAndSelect replaces the view's whole selection, and syncingSelection_ keeps the change from
// being written back into the rows.
void ListPane::syncViewSelectionFromStore()
{
    QItemSelection sel;
    const int n = std::min(store_.count(), model_->rowCount());
    for (int i = 0; i < n;) {
        if (!store_.row(i).selected) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && store_.row(j + 1).selected)
            ++j;
        sel.select(model_->index(i, 0), model_->index(j, kListColumnCount - 1));
        i = j + 1;
    }
    syncingSelection_ = true;
    list_->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncingSelection_ = false;
    list_->viewport()->update();
}

// The status path changes only when the current row is itself selected, so deselecting with the
// current row leaves the path as it was.
void ListPane::onSelectionChanged()
{
    window_.ShowSelectedRowInEditors();
    QModelIndex cur = list_->selectionModel()->currentIndex();
    if (cur.isValid() && cur.row() < store_.count() && store_.row(cur.row()).selected)
        setStatusPath(cur.row());
}

void ListPane::showRowCount()
{
    window_.statusPanels()->setPanel0(QString::number(store_.count()));
    window_.statusPanels()->setRowCount(store_.count());
}

// An icon is fetched only for accepted extensions. The provider is static, so it is created once
// and shared by every call.
void ListPane::setStatusPath(int row)
{
    if (row < 0 || row >= store_.count())
        return;
    QString path = store_.row(row).path();
    QIcon icon;
    if (AcceptedExtensions().contains(LowerExtension(path))) {
        static QFileIconProvider provider;
        icon = provider.icon(QFileInfo(path));
    }
    window_.statusPanels()->setPath(path, icon);
}

// Setting the found field to -1 drops the find's highlight, so a caller that wants the highlight
// sets it after this call.
void ListPane::setCurrentColumn(int field)
{
    window_.editorState().currentColumn = field;
    list_->setCurrentColumn(field);
    list_->setFoundField(-1); // a column of the user's own replaces the find's highlight
    list_->viewport()->update();
}

// Any press ends an open edit, even while busy. The column under the press becomes current only
// when the window is not busy.
void ListPane::listMousePressed(const QPoint& pos)
{
    EndCellEditor();
    if (window_.busy())
        return;
    const int column = list_->columnAt(pos.x());
    setCurrentColumn(FieldOfListColumn(column, settings_.tagAdd, window_.editorState().view() == 2));
}

// While busy, no key is handled. Ctrl+V and Ctrl+A go through the router. Any other key held with
// a modifier goes to the view. Left and Right move the current column and scroll to it in the
// current row, or in row 0 when there is no current row.
bool ListPane::listKeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    if (window_.busy())
        return false;
    if (modifiers == Qt::ControlModifier && key == Qt::Key_V) {
        window_.router().run(Cmd::Paste);
        return true;
    }
    if (modifiers == Qt::ControlModifier && key == Qt::Key_A) {
        window_.router().run(Cmd::SelectAll);
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Delete:
        window_.router().run(Cmd::DeleteRows);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        setCurrentColumn(MoveCurrentColumn(window_.editorState().currentColumn, key == Qt::Key_Left ? -1 : 1, settings_.tagAdd,
                                           window_.editorState().view() == 2));
        if (window_.editorState().currentColumn >= 0 && list_->model()->rowCount() > 0) {
            const int row = std::max(0, list_->currentIndex().row());
            list_->scrollTo(list_->model()->index(row, columnOfSubItem(window_.editorState().currentColumn)));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        window_.OpenInputBox(firstSelectedRow());
        return true;
    case Qt::Key_F2:
        // The list's own label edit, which the in-place editor replaces.
        window_.EditCellClick(firstSelectedRow());
        return true;
    default:
        return false;
    }
}

// Safe to call before addCellEditor, since a null editor is skipped.
void ListPane::EndCellEditor()
{
    if (cellEditor_ && cellEditor_->isOpen())
        cellEditor_->end();
}

// The play marks each overlay a quarter pie on the disc. Qt angles are in sixteenths of a degree,
// so each index turns the pie by 90 degrees: the second mark starts at 90. When neither icon
// loads, a blue disc is drawn instead.
void ListPane::buildImages()
{
    // Image 8 marks an edited row; 9-12 are the playback marks (from the data folder's
    // icon when there is one).
    QHash<int, QPixmap> images;
    QPixmap edited(14, 14);
    edited.fill(Qt::transparent);
    {
        QPainter p(&edited);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xEA, 0, 0), 2));
        p.drawLine(3, 11, 11, 3);
        p.setBrush(QColor(0xEA, 0, 0));
        p.drawEllipse(QPointF(3, 11), 1.5, 1.5);
    }
    images.insert(kImageEdited, edited);
    QPixmap disc(window_.folders().data + QStringLiteral("/icon/cd32-1.ico"));
    if (disc.isNull())
        disc = QPixmap(window_.folders().data + QStringLiteral("/icon/cdbk1.ico"));
    for (int i = kImagePlayFirst; i <= kImagePlayLast; ++i) {
        QPixmap pm(14, 14);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        if (!disc.isNull()) {
            p.drawPixmap(pm.rect(), disc);
        } else {
            p.setBrush(QColor(0x30, 0x50, 0xC0));
            p.setPen(Qt::NoPen);
            p.drawEllipse(pm.rect().adjusted(1, 1, -1, -1));
        }
        p.setBrush(Qt::white);
        p.drawPie(pm.rect().adjusted(4, 4, -4, -4), (i - kImagePlayFirst) * 90 * 16, 90 * 16);
        images.insert(i, pm);
    }
    model_->setImages(images);
}

// plainBase_ is taken from the palette only on the first call, before setPalette below replaces
// the base colour. Later calls therefore work from the list's first base colour, not from the last
// one set. The text colour is read after the palette is set, and the three list settings are
// copied into the appearance.
void ListPane::applyListAppearance()
{
    const ColourScheme& s = ColourSchemeAt(settings_.backNo);
    ListAppearance a = model_->appearance();
    if (!plainBase_.isValid())
        plainBase_ = list_->palette().base().color();
    const Rgb base = rgb(plainBase_.red(), plainBase_.green(), plainBase_.blue());
    const ViewColours view = ListViewColours(store_.side() == PrimarySide::V1, base, s.panel);
    a.panel = view.panel;
    a.window = view.window;
    QPalette pal = list_->palette();
    pal.setColor(QPalette::Base, toQColor(view.window));
    list_->setPalette(pal);
    QColor text = list_->palette().text().color();
    a.text = rgb(text.red(), text.green(), text.blue());
    a.striped = settings_.listBack;
    a.gridLines = settings_.listLine;
    a.pictures = settings_.listImg;
    model_->setAppearance(a);
}

} // namespace quillory

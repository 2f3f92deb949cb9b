/*
 * Shows a batch of store rows with each file's current name and the name it would get, and lets
 * the user choose the parts of the new name. Those parts are adding or removing a track number,
 * two fields in a chosen order, and the title, each joined by an editable separator. The host
 * calls start() with a RenameHost and a batch of row indices, and finish() when done; finish()
 * writes the separators and field order back to the settings. Every change to a switch, separator
 * or order runs recompute() and then refreshList(), which updates the table, the counter and the
 * status line and emits batchChanged. RenameListModel reads the page's entries_ and host_
 * directly, and an edit in its first column goes through setName. Each rename goes through
 * withPlayback, so playback of that file is suspended and then resumed with the new path.
 */
#include "tools/ui/RenamePage.h"

#include "app/CommandTable.h"
#include "app/Settings.h"
#include "model/RowStore.h"
#include "model/UserPrompt.h"
#include "tools/FileNames.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace quillory {

namespace {

// One toggle button. `which` is its index in switches_, `caption` is its starting text, and `hint`
// is its tooltip or null for none.
struct SwitchDef {
    RenameSwitch which;
    const char16_t* caption; // the field buttons take theirs from the order
    const char16_t* hint;
};
// The array order is the left-to-right order of the buttons in the grid; a separator box is
// inserted after some of them in the constructor.
constexpr SwitchDef kSwitches[] = {
    {RenameSwitch::AddTrack, u"+00", u"追加"},
    {RenameSwitch::RemoveTrack, u"-00", u"削除"},
    {RenameSwitch::FirstField, u"", nullptr},
    {RenameSwitch::SecondField, u"", nullptr},
    {RenameSwitch::Title, u"タイトル", u"曲名"},
};

// These go through setHint, so ShortHint supplies the tooltip and LongHint the status-tip text.
const QString kSeparatorHint = QStringLiteral("区切り文字|編集可能");
const QString kUpHint = QStringLiteral("Up|選択アイテムを上に移動");
const QString kSelectHint = QStringLiteral("リストの選択");
const QString kCopyHint = QStringLiteral("クリップボードにテキストをコピーする");
const QString kApplyHint = QStringLiteral("選択したリストのファイルに新しい名前を設定");
const QString kRevertHint = QStringLiteral("編集前のファイル名に戻す");
const QString kDropHint = QStringLiteral("リストから削除");

// Any column other than ColAlbum gets the artist caption, so the order list only ever shows these
// two captions.
QString orderCaption(int column)
{
    return column == ColAlbum ? QStringLiteral("アルバム") : QStringLiteral("アーティスト");
}

// Gives a widget its tooltip and status-bar text from one hint string.
void setHint(QWidget* w, const QString& hint)
{
    w->setToolTip(ShortHint(hint));
    w->setStatusTip(LongHint(hint));
}

// The same as the widget overload, for menu actions.
void setHint(QAction* a, const QString& hint)
{
    a->setToolTip(ShortHint(hint));
    a->setStatusTip(LongHint(hint));
}

// The file icon, and the same with the mark of a row whose name will change.
QIcon markedIcon(const QIcon& base)
{
    // If the base icon yields no 16x16 pixmap, a transparent one is used instead so the mark is
    // still drawn.
    QPixmap pm = base.pixmap(16, 16);
    if (pm.isNull()) {
        pm = QPixmap(16, 16);
        pm.fill(Qt::transparent);
    }
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    // A red triangle in the bottom-right corner, with corners at (7,15), (15,15) and (15,7) of the
    // 16x16 pixmap.
    p.drawPolygon(QPolygon({QPoint(7, 15), QPoint(15, 15), QPoint(15, 7)}));
    return QIcon(pm);
}

} // namespace

// The list: a view over the page's working list.
class RenameListModel : public QAbstractTableModel {
public:
    // The page is the Qt parent, so the page deletes the model; page_ is the source of every row
    // and the host colour.
    explicit RenameListModel(RenamePage& page) : QAbstractTableModel(&page), page_(page)
    {
        // Both icons are built once here, not for each cell.
        plain_ = QFileIconProvider().icon(QFileIconProvider::File);
        marked_ = markedIcon(plain_);
    }

    // A reset with no change in between tells views to re-read rows and columns; it is used when
    // entries are added, removed or reordered.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Marks all three columns of every row as changed while the row count stays the same. The
    // guard skips an empty list, where index(-1, 2) would be invalid.
    void refreshTexts()
    {
        if (rowCount({}) > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount({}) - 1, 2));
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat table: a valid parent has no children.
        return parent.isValid() ? 0 : int(page_.entries_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Only the current-name column of an entry whose path is longer than 3 characters can be
        // edited; editName and prepareMenu apply the same length rule.
        if (index.column() == 0 && index.row() < rowCount({}) && page_.entries_[std::size_t(index.row())].path.size() > 3)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const RenameEntry& e = page_.entries_[std::size_t(index.row())];
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return e.currentName;
            if (column == 1)
                return e.refused ? QStringLiteral("（") + e.note + QStringLiteral("）") : e.newName;
            return e.track;
        case Qt::EditRole:
            return column == 0 ? QVariant(e.currentName) : QVariant();
        case Qt::DecorationRole:
            // The marked icon flags rows for which WillRename is true.
            return column == 0 ? QVariant::fromValue(WillRename(e) ? marked_ : plain_) : QVariant();
        case Qt::TextAlignmentRole:
            return column == 2 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
        case Qt::ForegroundRole:
            if (column == 1 && e.refused)
                return QVariant::fromValue(QColor(200, 0, 0));
            // Uses the host's text colour when it has set a valid one, otherwise the view's
            // default.
            return page_.host_.textColour.isValid() ? QVariant::fromValue(page_.host_.textColour) : QVariant();
        case Qt::BackgroundRole:
            // A note on an entry that was not refused gets a light orange background, so adjusted
            // names stand out.
            return column == 1 && !e.refused && !e.note.isEmpty() ? QVariant::fromValue(QColor(255, 228, 181))
                                                                  : QVariant();
        case Qt::ToolTipRole: {
            // The whole text, for a cell narrower than its text, and why a name is as it is.
            const QString text = data(index, Qt::DisplayRole).toString();
            // For a new name with a note, the tooltip adds the note on a second line.
            return column == 1 && !e.note.isEmpty() && !e.refused ? text + QLatin1Char('\n') + e.note : text;
        }
        default: return {};
        }
    }

    // The model stores no text itself: setName performs the rename and updates entries_, and its
    // result is what the view receives.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != 0)
            return false;
        return page_.setName(index.row(), value.toString());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        // The Track header is right-aligned to match the column's cells.
        if (role == Qt::TextAlignmentRole && section == 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0: return QStringLiteral("現在のファイル名");
        case 1: return QStringLiteral("新しいファイル名");
        default: return QStringLiteral("Track");
        }
    }

private:
    RenamePage& page_;
    QIcon plain_;
    QIcon marked_;
};

// Builds, from top to bottom: the switch and separator row beside the order list, the table, and
// the status line with the counter. It then creates the context-menu actions and connects them.
RenamePage::RenamePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FileRenamePage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    auto* parts = new QGridLayout;
    int column = 0;
    // Each pass adds one button and, for some buttons, one separator box.
    for (const SwitchDef& d : kSwitches) {
        auto* b = new QToolButton(this);
        b->setCheckable(true);
        b->setText(QString::fromUtf16(d.caption));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(56);
        if (d.hint)
            b->setToolTip(QString::fromUtf16(d.hint));
        // switches_ is indexed by the RenameSwitch value, not by the button's grid position.
        switches_[int(d.which)] = b;
        connect(b, &QToolButton::clicked, this, &RenamePage::switchClicked);
        parts->addWidget(b, 0, column++);
        // A separator follows each field button; the track's follows the number.
        const int sep = d.which == RenameSwitch::AddTrack      ? 2
                        : d.which == RenameSwitch::FirstField  ? 0
                        : d.which == RenameSwitch::SecondField ? 1
                                                               : -1;
        // With this mapping the grid runs: add-track button, track separator, remove-track button,
        // first field, first separator, second field, second separator, title. That is eight
        // columns.
        if (sep < 0)
            continue;
        auto* edit = new QLineEdit(this);
        const SeparatorKind kind = SeparatorKind(sep);
        // Each box takes its length limit from SeparatorMaxLength for its kind.
        edit->setMaxLength(SeparatorMaxLength(kind));
        // The width fits two full-width slashes plus padding.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("／／")) + 14);
        setHint(edit, kSeparatorHint);
        separators_[sep] = edit;
        // `kind` is captured by value, so each box reports its own separator.
        connect(edit, &QLineEdit::textChanged, this, [this, kind] { separatorChanged(kind); });
        parts->addWidget(edit, 0, column++);
    }
    switches_[int(RenameSwitch::AddTrack)]->setObjectName(QStringLiteral("AddTrackBtn"));
    switches_[int(RenameSwitch::RemoveTrack)]->setObjectName(QStringLiteral("RemoveTrackBtn"));
    switches_[int(RenameSwitch::FirstField)]->setObjectName(QStringLiteral("FirstFieldBtn"));
    switches_[int(RenameSwitch::SecondField)]->setObjectName(QStringLiteral("SecondFieldBtn"));
    switches_[int(RenameSwitch::Title)]->setObjectName(QStringLiteral("TitleBtn"));
    // A stretch after the last column keeps the buttons packed to the left.
    parts->setColumnStretch(column, 1);
    top->addLayout(parts, 1);

    auto* orderBox = new QVBoxLayout;
    orderBox->addWidget(new QLabel(QStringLiteral("加える順序"), this));
    auto* orderRow = new QHBoxLayout;
    order_ = new QListWidget(this);
    order_->setObjectName(QStringLiteral("OrderList"));
    // The fixed height shows exactly the two order items, so no scroll bars are needed.
    order_->setFixedSize(120, order_->fontMetrics().height() * 2 + 12);
    order_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    order_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    up_ = new QToolButton(this);
    up_->setText(QStringLiteral("↑"));
    up_->setObjectName(QStringLiteral("UpBtn"));
    setHint(up_, kUpHint);
    connect(up_, &QToolButton::clicked, this, &RenamePage::moveOrderUp);
    orderRow->addWidget(order_);
    orderRow->addWidget(up_, 0, Qt::AlignTop);
    orderBox->addLayout(orderRow);
    top->addLayout(orderBox);
    outer->addLayout(top);

    // The model exists before the view, and the view's selection model exists only after setModel,
    // as the connect below needs.
    model_ = new RenameListModel(*this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("RenameList"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click on the selected row's first cell edits its name, as does F2.
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->horizontalHeader()->setSectionsClickable(true);
    list_->horizontalHeader()->setStretchLastSection(false);
    list_->setColumnWidth(0, 280);
    list_->setColumnWidth(1, 280);
    list_->setColumnWidth(2, 50);
    list_->setWordWrap(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clicking a header sorts the working list by that column; see sortBy.
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &RenamePage::sortBy);
    // The status line follows the selection.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RenamePage::showSelectedPath);
    outer->addWidget(list_, 1);

    auto* bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("RenameStatus"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bottom->addWidget(status_, 1);
    bottom->addWidget(new QLabel(QStringLiteral("リスト総数／変更数"), this));
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("RenameCounter"));
    counter_->setMinimumWidth(60);
    bottom->addWidget(counter_);
    outer->addLayout(bottom);

    edit_ = new QAction(QStringLiteral("編集(&E)"), this);
    selectMenu_ = new QMenu(QStringLiteral("選択"), this);
    selectMenu_->menuAction()->setStatusTip(kSelectHint);
    selectMenu_->menuAction()->setToolTip(kSelectHint);
    selectChanged_ = selectMenu_->addAction(QStringLiteral("名前が変更されるファイル"));
    invert_ = selectMenu_->addAction(QStringLiteral("選択の切替(&I)"));
    copyMenu_ = new QMenu(QStringLiteral("コピー"), this);
    copyMenu_->menuAction()->setStatusTip(kCopyHint);
    copyMenu_->menuAction()->setToolTip(kCopyHint);
    copy_[0] = copyMenu_->addAction(QStringLiteral("アーティスト名"));
    copy_[1] = copyMenu_->addAction(QStringLiteral("アルバム名"));
    copy_[2] = copyMenu_->addAction(QStringLiteral("タイトル名"));
    apply_ = new QAction(QStringLiteral("適用"), this);
    setHint(apply_, kApplyHint);
    revert_ = new QAction(QStringLiteral("元に戻す(&R)"), this);
    setHint(revert_, kRevertHint);
    // Parented to the list with a widget-level shortcut, so the Delete key drops rows only while
    // the list has focus.
    delete_ = new QAction(QStringLiteral("削除(&D)"), list_);
    setHint(delete_, kDropHint);
    delete_->setShortcut(QKeySequence::Delete);
    delete_->setShortcutContext(Qt::WidgetShortcut);
    list_->addAction(delete_);
    // Edits the topmost selected row, because selectedRows is sorted.
    connect(edit_, &QAction::triggered, this, [this] {
        const std::vector<int> rows = selectedRows();
        if (!rows.empty())
            editName(rows.front());
    });
    connect(selectChanged_, &QAction::triggered, this, &RenamePage::selectChangedRows);
    connect(invert_, &QAction::triggered, this, &RenamePage::invertSelection);
    connect(copy_[0], &QAction::triggered, this, [this] { copyField(ColArtist); });
    connect(copy_[1], &QAction::triggered, this, [this] { copyField(ColAlbum); });
    connect(copy_[2], &QAction::triggered, this, [this] { copyField(ColTitle); });
    connect(apply_, &QAction::triggered, this, &RenamePage::applySelected);
    connect(revert_, &QAction::triggered, this, &RenamePage::revertSelected);
    connect(delete_, &QAction::triggered, this, &RenamePage::dropSelected);
    // prepareMenu first hides the actions that do not apply to the selection; the menu then shares
    // the page's actions and submenus.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        prepareMenu();
        QMenu menu(this);
        menu.addAction(edit_);
        menu.addMenu(selectMenu_);
        menu.addMenu(copyMenu_);
        menu.addAction(apply_);
        menu.addAction(revert_);
        menu.addAction(delete_);
        menu.exec(list_->viewport()->mapToGlobal(at));
        delete_->setVisible(true); // the Delete key stays with the list
        delete_->setEnabled(true);
    });
    showOrder();
}

// Detaches the model from the view before Qt destroys the page's children.
RenamePage::~RenamePage()
{
    list_->setModel(nullptr);
}

QToolButton* RenamePage::switchButton(RenameSwitch which) const
{
    return switches_[int(which)];
}

QLineEdit* RenamePage::separatorEdit(SeparatorKind kind) const
{
    return separators_[int(kind)];
}

QAction* RenamePage::copyAction(int column) const
{
    // Any column other than artist or album maps to the title action.
    return column == ColArtist ? copy_[0] : column == ColAlbum ? copy_[1] : copy_[2];
}

// Settings are read only on the first call (loaded_), so later calls keep the separators and order
// chosen during the session. Every call turns all five switches off. filling_ is held while the
// boxes are filled, so their textChanged does not run separatorChanged with options half set.
// Without a store, the list stays empty.
void RenamePage::start(const RenameHost& host, std::vector<int> batch)
{
    host_ = host;
    if (!loaded_ && host_.settings) {
        options_ = RenameSettingsFrom(*host_.settings);
        loaded_ = true;
    }
    options_.addTrack = options_.removeTrack = options_.firstField = options_.secondField = options_.title = false;
    filling_ = true;
    for (QToolButton* b : switches_)
        b->setChecked(false);
    separators_[int(SeparatorKind::First)]->setText(options_.firstSeparator);
    separators_[int(SeparatorKind::Second)]->setText(options_.secondSeparator);
    separators_[int(SeparatorKind::Track)]->setText(options_.trackSeparator);
    filling_ = false;
    showOrder();
    list_->setShowGrid(host_.gridLines);
    entries_.clear();
    if (host_.store) {
        entries_.reserve(batch.size());
        for (int index : batch)
            entries_.push_back(MakeRenameEntry(*host_.store, index));
    }
    recompute();
    refreshList(true);
    list_->clearSelection();
    showSelectedPath();
}

// Stores the separators and the field order in the settings; switch states are not saved, since
// start() turns them off anyway. Clearing host_ makes later store or prompt actions return early.
void RenamePage::finish()
{
    if (host_.settings) {
        host_.settings->str0 = options_.trackSeparator;
        host_.settings->str1 = options_.firstSeparator;
        host_.settings->str2 = options_.secondSeparator;
        host_.settings->itemStr = RenameOrderText(options_);
    }
    entries_.clear();
    model_->reset();
    host_ = {};
}

// Reads all five buttons at once, so one slot serves every switch.
void RenamePage::switchClicked()
{
    options_.addTrack = switches_[int(RenameSwitch::AddTrack)]->isChecked();
    options_.removeTrack = switches_[int(RenameSwitch::RemoveTrack)]->isChecked();
    options_.firstField = switches_[int(RenameSwitch::FirstField)]->isChecked();
    options_.secondField = switches_[int(RenameSwitch::SecondField)]->isChecked();
    options_.title = switches_[int(RenameSwitch::Title)]->isChecked();
    recompute();
    refreshList(false);
}

// Input is passed through CleanSeparator. When cleaning changes the text, it is written back under
// filling_, so this slot does not run again on its own change. The cleaned text then goes into the
// matching option.
void RenamePage::separatorChanged(SeparatorKind kind)
{
    if (filling_)
        return;
    QLineEdit* edit = separators_[int(kind)];
    const QString clean = CleanSeparator(edit->text(), kind);
    if (clean != edit->text()) {
        filling_ = true;
        edit->setText(clean);
        filling_ = false;
    }
    (kind == SeparatorKind::First    ? options_.firstSeparator
     : kind == SeparatorKind::Second ? options_.secondSeparator
                                     : options_.trackSeparator) = clean;
    recompute();
    refreshList(false);
}

// Rebuilds the two order items, each carrying its column in Qt::UserRole, and keeps the current
// row (row 0 when there was none). The two field buttons take their captions from the new order.
void RenamePage::showOrder()
{
    const int selected = order_->currentRow();
    order_->clear();
    for (int column : {options_.firstColumn, options_.secondColumn}) {
        auto* item = new QListWidgetItem(orderCaption(column), order_);
        item->setData(Qt::UserRole, column);
    }
    order_->setCurrentRow(selected < 0 ? 0 : selected);
    switches_[int(RenameSwitch::FirstField)]->setText(orderCaption(options_.firstColumn));
    switches_[int(RenameSwitch::SecondField)]->setText(orderCaption(options_.secondColumn));
}

// Acts only when the second item is current. Example: with the order artist, album and album
// current, the order becomes album, artist, and row 0 is made current so the selection stays on
// album.
void RenamePage::moveOrderUp()
{
    if (order_->currentRow() != 1)
        return;
    std::swap(options_.firstColumn, options_.secondColumn);
    showOrder();
    order_->setCurrentRow(0);
    recompute();
    refreshList(false);
}

// New names depend on store data, so without a store the entries are left as they are.
void RenamePage::recompute()
{
    if (host_.store)
        RecomputeNewNames(entries_, *host_.store, options_);
}

// rowsChanged selects a full model reset over a text-only refresh. The counter shows the total and
// the changed count; for example, 12 entries of which 5 change show "12/5".
void RenamePage::refreshList(bool rowsChanged)
{
    if (rowsChanged)
        model_->reset();
    else
        model_->refreshTexts();
    counter_->setText(QString::number(entries_.size()) + QLatin1Char('/') + QString::number(ChangedCount(entries_)));
    showSelectedPath();
    Q_EMIT batchChanged();
}

// Sorted ascending, so front() is the topmost row and dropSelected can walk from the end.
std::vector<int> RenamePage::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Prefers the current row when it is selected, otherwise the topmost selected row. With no row, or
// a row past the end of entries_, the status is cleared.
void RenamePage::showSelectedPath()
{
    const std::vector<int> rows = selectedRows();
    const int row = list_->currentIndex().isValid() && list_->selectionModel()->isRowSelected(list_->currentIndex().row())
                        ? list_->currentIndex().row()
                        : (rows.empty() ? -1 : rows.front());
    if (row < 0 || std::size_t(row) >= entries_.size()) {
        status_->clear();
        return;
    }
    const RenameEntry& e = entries_[std::size_t(row)];
    status_->setText(e.note.isEmpty() ? e.path : e.path + QStringLiteral("  —  ") + e.note);
}

// The edit and revert actions depend only on the topmost selected row. Apply needs at least one
// switch checked. Revert shows when the current name differs from the file name in the path.
void RenamePage::prepareMenu()
{
    const std::vector<int> rows = selectedRows();
    const bool any = !rows.empty();
    edit_->setVisible(any && entries_[std::size_t(rows.front())].path.size() > 3);
    copyMenu_->menuAction()->setVisible(any);
    const bool switchDown = std::any_of(std::begin(switches_), std::end(switches_),
                                        [](const QToolButton* b) { return b->isChecked(); });
    apply_->setVisible(any && switchDown);
    revert_->setVisible(any && entries_[std::size_t(rows.front())].currentName !=
                                   FileNameOf(entries_[std::size_t(rows.front())].path));
    delete_->setVisible(any);
    delete_->setEnabled(any);
}

// Uses the same path-length rule as the model's flags.
void RenamePage::editName(int row)
{
    if (row < 0 || std::size_t(row) >= entries_.size() || entries_[std::size_t(row)].path.size() <= 3)
        return;
    const QString current = entries_[std::size_t(row)].currentName;
    // A name that came from bytes that are no text cannot be edited in place without
    // losing them: the input box shows the name as it is and asks for a new one.
    if (!current.contains(QChar::ReplacementCharacter)) {
        const QModelIndex cell = model_->index(row, 0);
        list_->setCurrentIndex(cell);
        list_->edit(cell);
        return;
    }
    // askName, when set, replaces the dialog; an empty optional means cancelled.
    std::optional<QString> typed;
    if (askName) {
        typed = askName(current);
    } else {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, kRenameNameBoxTitle, kRenameNameBoxPrompt, QLineEdit::Normal, current, &ok);
        if (ok)
            typed = text;
    }
    // A cancelled dialog or an unchanged name does nothing.
    if (typed && *typed != current)
        setName(row, *typed);
}

// Asks the host to suspend playback of this path, then runs the rename. If the file was playing
// and a resume hook exists, playback resumes with the new path when the file was renamed, or with
// an empty string otherwise. The outcome is returned as it is.
RenameOutcome RenamePage::withPlayback(const QString& path, const std::function<RenameOutcome()>& rename)
{
    const bool wasPlaying = host_.suspendPlaybackFor && host_.suspendPlaybackFor(path);
    const RenameOutcome r = rename();
    if (wasPlaying && host_.resumePlayback)
        host_.resumePlayback(true, r.kind == RenameOutcome::Kind::Renamed ? r.path : QString());
    return r;
}

// Returns false without a valid row, store or prompt, or when the typed name equals the current
// one.
bool RenamePage::setName(int row, const QString& typed)
{
    if (row < 0 || std::size_t(row) >= entries_.size() || !host_.store || !host_.prompt)
        return false;
    if (typed == entries_[std::size_t(row)].currentName)
        return false;
    const RenameOutcome r = withPlayback(entries_[std::size_t(row)].path, [&] {
        return EditEntryName(entries_, std::size_t(row), typed, *host_.store, options_, *host_.prompt);
    });
    // The list is refreshed whatever the outcome, since EditEntryName may have set a note or
    // refusal.
    refreshList(false);
    if (r.kind == RenameOutcome::Kind::Renamed && host_.rowsRenamed)
        host_.rowsRenamed();
    // Reports success unless the rename was refused and the entry's name did not end up as the
    // typed text.
    return r.kind != RenameOutcome::Kind::Refused || entries_[std::size_t(row)].currentName == typed;
}

// Each click on a header flips that column's direction, and each column keeps its own direction.
// The selection is cleared because the rows have moved.
void RenamePage::sortBy(int column)
{
    if (column < 0 || column > 2)
        return;
    descending_[column] = !descending_[column];
    const RenameSortColumn by = column == 0   ? RenameSortColumn::CurrentName
                                : column == 1 ? RenameSortColumn::NewName
                                              : RenameSortColumn::Track;
    SortRenameEntries(entries_, by, descending_[column]);
    list_->horizontalHeader()->setSortIndicatorShown(true);
    list_->horizontalHeader()->setSortIndicator(column, descending_[column] ? Qt::DescendingOrder
                                                                            : Qt::AscendingOrder);
    list_->clearSelection();
    refreshList(true);
}

// Replaces the selection with the full rows that WillRename marks; if there are none, the
// selection ends up empty.
void RenamePage::selectChangedRows()
{
    QItemSelection selection;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (WillRename(entries_[i]))
            selection.select(model_->index(int(i), 0), model_->index(int(i), 2));
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Toggling every cell swaps selected and unselected rows; on an empty list the selection is empty
// and nothing changes.
void RenamePage::invertSelection()
{
    QItemSelection all;
    if (!entries_.empty())
        all.select(model_->index(0, 0), model_->index(int(entries_.size()) - 1, 2));
    list_->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

// Copies one field of the topmost selected row's store row, read with kShownBase. The bounds check
// skips an entry whose row index is no longer in the store, and empty text leaves the clipboard
// unchanged.
void RenamePage::copyField(int column)
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !host_.store)
        return;
    const int index = entries_[std::size_t(rows.front())].rowIndex;
    if (index < 0 || index >= host_.store->count())
        return;
    const QString text = GetRowField(host_.store->row(index), kShownBase, column);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Renames each selected entry at once, recomputes every new name afterwards, and notifies the host
// once if any file was renamed.
void RenamePage::applySelected()
{
    if (!host_.store || !host_.prompt)
        return;
    bool renamed = false;
    for (int row : selectedRows()) {
        RenameEntry& e = entries_[std::size_t(row)];
        const RenameOutcome r =
            withPlayback(e.path, [&] { return RenameEntryNow(e, *host_.store, *host_.prompt); });
        // withPlayback runs before the ||, so the short-circuit never skips a rename.
        renamed = renamed || r.kind == RenameOutcome::Kind::Renamed;
    }
    recompute();
    refreshList(false);
    if (renamed && host_.rowsRenamed)
        host_.rowsRenamed();
}

// Only the entry's currentName is reset to the file name in its path; recompute then rebuilds the
// new names from it.
void RenamePage::revertSelected()
{
    for (int row : selectedRows()) {
        RenameEntry& e = entries_[std::size_t(row)];
        e.currentName = FileNameOf(e.path);
    }
    recompute();
    refreshList(false);
}

// Removes the selected rows from the working list and clears their store rows' selected flag; the
// host is then told its selection changed.
void RenamePage::dropSelected()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    // Erasing from the highest row down keeps the lower indices valid; for example, with rows 1
    // and 3, row 3 goes first and row 1 still points at the same entry.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::size_t p = std::size_t(*it);
        const int index = entries_[p].rowIndex;
        if (host_.store && index >= 0 && index < host_.store->count())
            host_.store->row(index).selected = false;
        entries_.erase(entries_.begin() + std::ptrdiff_t(p));
    }
    list_->clearSelection();
    refreshList(true);
    if (host_.selectionChanged)
        host_.selectionChanged();
}

// Returns early when no entry NeedsRename. Otherwise it asks a yes/no question with the changed
// count, and only Yes proceeds.
void RenamePage::confirmAndRename()
{
    if (!host_.store || !host_.prompt)
        return;
    if (std::none_of(entries_.begin(), entries_.end(), [](const RenameEntry& e) { return NeedsRename(e); }))
        return;
    Question q;
    q.title = kRenameConfirmTitle;
    q.text = QString::number(ChangedCount(entries_)) + kRenameConfirmText;
    q.buttons = {Answer::Yes, Answer::No};
    q.icon = PromptIcon::Question;
    if (host_.prompt->Ask(q) != Answer::Yes)
        return;
    // Every entry is passed to RenameRowFile, and the host hears once if any file was renamed.
    bool renamed = false;
    for (RenameEntry& e : entries_) {
        const RenameOutcome r =
            withPlayback(e.path, [&] { return RenameRowFile(e, false, *host_.store, *host_.prompt); });
        renamed = renamed || r.kind == RenameOutcome::Kind::Renamed;
    }
    if (renamed && host_.rowsRenamed)
        host_.rowsRenamed();
}

} // namespace quillory

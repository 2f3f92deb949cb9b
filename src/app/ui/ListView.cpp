/*
 * Paints the list, reports which rows are on screen, accepts dropped local files and shows a hover
 * hint for cut-off cells. ListDelegate paints every cell itself: the cell background, an icon,
 * elided text, the change triangle, a current-column highlight in selected rows and a focus
 * rectangle when only one row is selected. The visible row range is recomputed after a model
 * reset, after row insertion, on vertical scrolling and on resizing, and dataHint is emitted only
 * when that range differs from lastRange_. A mouse move restarts a 500 ms single-shot timer.
 * hintTick then shows CellHint over a cell whose text is too wide, and a 200 ms countdown hides
 * the hint again.
 */
#include "app/ui/ListView.h"

#include "app/ui/ListModel.h"
#include "gather/AddSources.h"
#include "model/ListColumns.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace quillory {

namespace {

constexpr int kHintDelayMs = 500;
// Each countdown tick adds one to hintTicks_, so 25 ticks of 200 ms make the five seconds.
constexpr int kHintTickMs = 200;
constexpr int kHintTicks = 25; // the hint closes after five seconds of rest

// Colour of the current column's cells in the selected rows.
const QColor kCurrentColumnColour(0xFF, 0xF0, 0xB0);
// Fill colour of the change triangle drawn for cells whose ChangedRole is true.
const QColor kChangeMarkColour(0xEA, 0, 0);

// Replaces the style's cell painting so that colours can depend on the view's focus, current
// column and found field, which the default delegate does not know about.
class ListDelegate : public QStyledItemDelegate {
public:
    explicit ListDelegate(TMyListView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A copy is filled by initStyleOption, so the font, alignment, palette and BackgroundRole
        // brush come from the model for this index.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        const bool focused = view_->hasFocus();
        p->save();
        // The model's background brush wins over the palette base whenever it has a style.
        QColor bg = opt.backgroundBrush.style() != Qt::NoBrush ? opt.backgroundBrush.color()
                                                                : opt.palette.base().color();
        QColor fg = opt.palette.text().color();
        // A valid ForegroundRole colour from the model replaces the palette's text colour.
        QVariant fgRole = index.data(Qt::ForegroundRole);
        if (fgRole.canConvert<QColor>() && fgRole.value<QColor>().isValid())
            fg = fgRole.value<QColor>();
        if (selected) {
            // The current column takes precedence over the found field. For example, with
            // currentColumn -1 and foundField 3, the cells of columnOfSubItem(3) in selected rows
            // get kCurrentColumnColour with black text.
            const int field = view_->currentColumn() >= 0 ? view_->currentColumn() : view_->foundField();
            if (field >= 0 && index.column() == columnOfSubItem(field)) {
                bg = kCurrentColumnColour;
                fg = Qt::black;
            } else if (focused) {
                bg = opt.palette.highlight().color();
                fg = Qt::white;
            } else {
                bg = QColor(0xC0, 0xC0, 0xC0);
            }
        }
        p->fillRect(opt.rect, bg);
        // A 3-pixel inset on both sides for the icon and text; the background and change mark
        // still use the full cell rectangle.
        QRect r = opt.rect.adjusted(3, 0, -3, 0);
        QVariant deco = index.data(Qt::DecorationRole);
        if (deco.canConvert<QPixmap>()) {
            QPixmap pm = deco.value<QPixmap>();
            if (!pm.isNull()) {
                // The pixmap is no wider than itself and no taller than the row minus 2 pixels,
                // keeping its aspect ratio. For example, a 32x32 pixmap in a 20-pixel row is
                // bounded to 32x18 and drawn at 18x18.
                QSize s = pm.size().scaled(r.size().boundedTo(QSize(pm.width(), r.height() - 2)), Qt::KeepAspectRatio);
                // Centred vertically in the cell.
                QRect pr(QPoint(r.left(), r.top() + (r.height() - s.height()) / 2), s);
                p->drawPixmap(pr, pm);
                // The text starts 3 pixels right of the drawn icon.
                r.setLeft(pr.right() + 3);
            }
        }
        p->setPen(fg);
        p->setFont(opt.font);
        // Text that does not fit the remaining width is cut with a trailing ellipsis; the full
        // text is what CellHint shows.
        QString text = opt.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, r.width());
        p->drawText(r, int(opt.displayAlignment) | Qt::TextSingleLine, text);
        if (index.data(ListModel::ChangedRole).toBool()) {
            // The change mark: a small triangle in the cell's top right corner.
            QPolygon tri;
            // Points: the top-right corner, 6 pixels left of it and 6 pixels below it, giving a
            // small right triangle.
            tri << opt.rect.topRight() << opt.rect.topRight() - QPoint(6, 0) << opt.rect.topRight() + QPoint(0, 6);
            p->setPen(Qt::NoPen);
            p->setBrush(kChangeMarkColour);
            p->drawPolygon(tri);
        }
        // The focus rectangle only when exactly one row is selected.
        if (selected && index.column() == 0 && onlyRowSelected(index.row())) {
            p->setPen(QPen(fg, 1, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(opt.rect.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

private:
    // Whether the row is the only one selected, from the selection's ranges: asking for
    // the selected rows walks every row of a large selection, for every cell painted.
    bool onlyRowSelected(int row) const
    {
        // Without a selection model there is no selection to test, so no focus rectangle is drawn.
        if (!view_->selectionModel())
            return false;
        const QItemSelection selection = view_->selectionModel()->selection();
        if (selection.isEmpty())
            return false;
        // Every range must span exactly this row. Two selected rows give a range (or a second
        // range) with another top or bottom, so the result is false.
        for (const QItemSelectionRange& r : selection)
            if (r.top() != row || r.bottom() != row)
                return false;
        return true;
    }

    // The view this delegate paints for; it is also the delegate's QObject parent.
    TMyListView* view_;
};

} // namespace

// A top-level tooltip-type window without a frame, so it can extend past the view's edges; plain
// text keeps markup in cell text literal.
CellHint::CellHint(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CellHint"));
    setTextFormat(Qt::PlainText);
    setMargin(2);
    setStyleSheet(QStringLiteral("QLabel { background: #FFFFE1; color: black; border: 1px solid #808080; }"));
}

// Sizes itself to the text and puts its top-left on the cell's top-left, so the full text covers
// the elided cell; raise keeps it above other windows.
void CellHint::showOver(const QRect& globalCell, const QString& text, const QFont& font)
{
    setFont(font);
    setText(text);
    adjustSize();
    move(globalCell.topLeft());
    show();
    raise();
}

TMyListView::TMyListView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("ListView1"));
    // Whole rows are selected, several at once with Shift or Ctrl, and cells are never edited in
    // place by the view itself.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setShowGrid(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height of the font height plus 6 pixels; applyLayoutSettings may reset it when the
    // font changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // A minimum section size of 0 lets columns be narrowed to nothing.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionsMovable(false);
    setItemDelegate(new ListDelegate(this));
    // Drops are enabled on both the view and its viewport, because drag events arrive at the
    // viewport.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Mouse tracking delivers moves without a pressed button, which is what drives the hover hint.
    setMouseTracking(true);
    // The hint is a child of the view, so it is destroyed with it; it starts hidden.
    hint_ = new CellHint(this);
    hint_->hide();
    // Single-shot and restarted on every mouse move, so hintTick runs only after the pointer has
    // rested for kHintDelayMs.
    hintTimer_.setSingleShot(true);
    hintTimer_.setInterval(kHintDelayMs);
    connect(&hintTimer_, &QTimer::timeout, this, &TMyListView::hintTick);
    hintCountdown_.setInterval(kHintTickMs);
    // Counts ticks from the moment the hint was shown, and hides the hint and stops itself at
    // kHintTicks.
    connect(&hintCountdown_, &QTimer::timeout, this, [this] {
        if (++hintTicks_ >= kHintTicks) {
            hint_->hide();
            hintCountdown_.stop();
        }
    });
}

void TMyListView::setListModel(ListModel* model)
{
    model_ = model;
    setModel(model);
    // Resetting lastRange_ to {-2,-2}, a value visibleRange never returns, forces the next
    // announce to emit even if the same rows are on screen. The zero-delay timer lets the view lay
    // out the new rows before rowAt is asked.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        lastRange_ = {-2, -2};
        QTimer::singleShot(0, this, &TMyListView::announceRange);
    });
    // New rows can fill previously empty space, so the range is announced again once the view has
    // laid them out.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        QTimer::singleShot(0, this, &TMyListView::announceRange);
    });
}

std::pair<int, int> TMyListView::visibleRange() const
{
    if (!model_ || model_->rowCount() == 0)
        return {-1, -1};
    // rowAt gives -1 where no row is. When the rows end above the bottom edge, last falls back to
    // the final row; for example, 5 rows in a viewport with room for 20 give {0, 4}.
    int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = model_->rowCount() - 1;
    return {first, last};
}

void TMyListView::announceRange()
{
    auto r = visibleRange();
    // The empty list's {-1,-1} is remembered but not emitted; dataHint is emitted only for a
    // changed, non-empty range.
    if (r != lastRange_) {
        lastRange_ = r;
        if (r.first >= 0)
            Q_EMIT dataHint(r.first, r.second);
    }
}

void TMyListView::refreshRow(int row)
{
    if (!model_ || row < 0 || row >= model_->rowCount())
        return;
    // Rows scrolled out of the viewport are skipped, and a visible row repaints only its own strip
    // of the viewport.
    int y = rowViewportPosition(row);
    int h = rowHeight(row);
    if (y + h < 0 || y > viewport()->height())
        return;
    viewport()->update(QRect(0, y, viewport()->width(), h));
}

void TMyListView::setFoundField(int field)
{
    // An unchanged field returns early; a change repaints the whole viewport, since the
    // highlighted column may appear in any selected row.
    if (field == foundField_)
        return;
    foundField_ = field;
    viewport()->update();
}

void TMyListView::setCurrentColumn(int field)
{
    if (field == currentColumn_)
        return;
    currentColumn_ = field;
    viewport()->update();
}

void TMyListView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Any scroll moves the cell under the hint, so the hint closes; only vertical scrolling can
    // change the row range.
    hint_->hide();
    if (dy != 0)
        announceRange();
}

void TMyListView::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    announceRange();
}

void TMyListView::dragEnterEvent(QDragEnterEvent* e)
{
    // A drag is accepted only if the mime data yields at least one local path; dragMoveEvent
    // applies the same test so the cursor stays consistent.
    if (e->mimeData() && !LocalPathsFromMimeData(*e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TMyListView::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData() && !LocalPathsFromMimeData(*e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TMyListView::dropEvent(QDropEvent* e)
{
    // The drop repeats the test, and only a non-empty path list is accepted and passed on through
    // filesDropped.
    QStringList paths = e->mimeData() ? LocalPathsFromMimeData(*e->mimeData()) : QStringList();
    if (paths.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    Q_EMIT filesDropped(paths);
}

void TMyListView::contextMenuEvent(QContextMenuEvent* e)
{
    // The view shows no menu itself; it only reports the global position through popupRequested.
    Q_EMIT popupRequested(e->globalPos());
}

void TMyListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // With nothing selected the double-click is reported as emptyDoubleClicked and the base class
    // never sees it.
    if (!selectionModel() || !selectionModel()->hasSelection()) {
        Q_EMIT emptyDoubleClicked();
        return;
    }
    // The index is taken before the base class handles the click, and rowDoubleClicked is emitted
    // only when the pointer was over a cell.
    QModelIndex idx = indexAt(e->position().toPoint());
    QTableView::mouseDoubleClickEvent(e);
    if (idx.isValid())
        Q_EMIT rowDoubleClicked(idx.row(), idx.column());
}

void TMyListView::mouseMoveEvent(QMouseEvent* e)
{
    QTableView::mouseMoveEvent(e);
    QPoint pos = e->position().toPoint();
    // Only a real position change counts. An open hint closes when the pointer leaves its row or
    // the cells, and the delay timer restarts.
    if (pos != hoverPos_) {
        hoverPos_ = pos;
        QModelIndex idx = indexAt(pos);
        if (hint_->isVisible() && (!idx.isValid() || idx.row() != hintRow_))
            hint_->hide();
        hintTimer_.start();
    }
}

void TMyListView::hintTick()
{
    QModelIndex idx = indexAt(hoverPos_);
    // Without a cellText callback, without a cell under the pointer, or with the pointer off the
    // view, no hint is shown.
    if (!idx.isValid() || !cellText || !underMouse())
        return;
    QString text = cellText(idx.row(), idx.column());
    QRect cell = visualRect(idx);
    // The hint is needed only when the text plus 8 pixels is wider than the cell. For example, 120
    // px of text in a 100 px cell shows it, while 90 px gives 98 ≤ 100 and shows nothing.
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) + 8 <= cell.width())
        return;
    // Not reopened for the same row and text.
    if (idx.row() == hintRow_ && text == hintText_ && !hint_->isHidden())
        return;
    // Once the countdown has run out for this row and text, resting on it again does not reopen
    // the hint; a different row or text resets the state.
    if (idx.row() == hintRow_ && text == hintText_ && hintTicks_ >= kHintTicks)
        return;
    hintRow_ = idx.row();
    hintText_ = text;
    hintTicks_ = 0;
    // The cell's viewport coordinates are mapped to global ones, because the hint is a top-level
    // window.
    hint_->showOver(QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size()), text, font());
    hintCountdown_.start();
}

void TMyListView::leaveEvent(QEvent* e)
{
    QTableView::leaveEvent(e);
    // Stopping the delay timer keeps a pending hintTick from showing a hint after the pointer has
    // left.
    hintTimer_.stop();
    hint_->hide();
}

void TMyListView::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    hint_->hide();
    // The delegate paints selected rows differently with and without focus, so losing focus
    // repaints everything.
    viewport()->update();
}

bool TMyListView::viewportEvent(QEvent* e)
{
    // Focus arriving at the viewport repaints too, for the same reason as focusOutEvent.
    if (e->type() == QEvent::FocusIn)
        viewport()->update();
    return QTableView::viewportEvent(e);
}

} // namespace quillory

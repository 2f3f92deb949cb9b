// The main window's editing: the edit boxes and their events, the ID3v1/ID3v2 view
// switch, the write buttons' run, the tag copy, the input box, the in-place editor,
// the current column from the mouse and the arrow keys, and the larger editors of the
// multi-line boxes.
#include "app/ui/MainWindow.h"

#include "app/EditorState.h"
#include "app/FieldEditing.h"
#include "model/UserPrompt.h"
#include "app/ui/CellEditor.h"
#include "app/ui/EditPanels.h"
#include "app/ui/InputDlg.h"
#include "app/ui/ListView.h"
#include "app/ui/StatusBar.h"
#include "app/ui/TextDlg.h"
#include "app/ui/TextEditorLauncher.h"
#include "tags/TagCopy.h"
#include "media/wma/WmaErrorGate.h"
#include "tags/Writer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QSignalBlocker>

namespace quillory {

namespace {

// A write run's questions go to the window's prompt; its progress goes to the main
// bar and "中止" stops it, whoever answers the questions.
class WriteRunPrompt : public UserPrompt {
public:
    WriteRunPrompt(UserPrompt& inner, QProgressBar* bar, QAbstractButton* cancel)
        : inner_(inner), bar_(bar), cancel_(cancel) {}
    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override
    {
        inner_.ShowMessage(title, text, icon);
    }
    Answer Ask(Question& q) override { return inner_.Ask(q); }
    void Progress(int max) override
    {
        bar_->setRange(0, std::max(1, max));
        bar_->setValue(0);
    }
    void Step(int n) override { bar_->setValue(std::min(bar_->maximum(), bar_->value() + n)); }
    bool Cancelled() override { return (cancel_ && cancel_->isChecked()) || inner_.Cancelled(); }
    void PumpEvents() override { QApplication::processEvents(); }

private:
    UserPrompt& inner_;
    QProgressBar* bar_;
    QAbstractButton* cancel_;
};

class WindowWriterView : public WriterView {
public:
    WindowWriterView(TMyListView* list, TStatusBar* status, bool scroll, std::function<void(int)> written)
        : list_(list), status_(status), scroll_(scroll), written_(std::move(written)) {}
    void ScrollToRow(int index) override
    {
        if (scroll_ && list_->model())
            list_->scrollTo(list_->model()->index(index, 0));
        // The row before this one is done.
        if (last_ >= 0 && written_)
            written_(last_);
        last_ = index;
    }
    void RowChanged(int index) override { list_->refreshRow(index); }
    void ShowStatus(const QString& text) override { status_->setPath(text, QIcon()); }
    void finish()
    {
        if (last_ >= 0 && written_)
            written_(last_);
        last_ = -1;
    }

private:
    TMyListView* list_;
    TStatusBar* status_;
    bool scroll_;
    std::function<void(int)> written_;
    int last_ = -1;
};

} // namespace

// Creates the shared editor state before anything else, because the panels' and list's handlers
// set up below read and write it through editor_. It wires the list, the in-place editor, the
// scroll bars and the edit panels to this window's handlers.
void TDU3ZiruVozivDlg::buildEditing()
{
    editor_ = std::make_shared<EditorState>();
    panels_ = new EditPanels(mainBox_, commentBox_, extraPanel_, this);
    // A double click opens the input box only while the input switch is checked; otherwise it does
    // nothing here.
    connect(list_, &TMyListView::rowDoubleClicked, this, [this](int row, int) {
        if (inputSwBox_->isChecked())
            OpenInputBox(row);
    });
    cellEditor_ = new CellEditor(list_, this);
    connect(cellEditor_, &CellEditor::committed, this, &TDU3ZiruVozivDlg::onCellEditorCommitted);
    // On cancel, the captured text is dropped and cellField_ goes back to -1, so a later commit
    // without a new start is ignored by onCellEditorCommitted. The focus returns to the list.
    connect(cellEditor_, &CellEditor::cancelled, this, [this] {
        editor_->captured.clear();
        cellField_ = -1;
        list_->setFocus(Qt::OtherFocusReason);
    });
    // The list scrolling away from the cell ends the edit.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TDU3ZiruVozivDlg::EndCellEditor);
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TDU3ZiruVozivDlg::EndCellEditor);
    // Lets this window's event filter see the list viewport's events as well as the list's own.
    list_->viewport()->installEventFilter(this);
    connect(action(Cmd::EditCell), &QAction::triggered, this, [this] { EditCellClick(firstSelectedRow()); });
    // The comment and lyrics boxes get the same filter on their viewports. A box whose widget is
    // missing or is not a QPlainTextEdit is skipped by the cast.
    for (EditBox b : {EditBox::V2Comment, EditBox::Lyrics})
        if (auto* m = qobject_cast<QPlainTextEdit*>(panels_->widget(b)))
            m->viewport()->installEventFilter(this);
    connect(panels_, &EditPanels::changed, this, &TDU3ZiruVozivDlg::BoxChangedEvent);
    // BoxFocused moves the current column to the focused box's field and says how much to repaint:
    // Row repaints just the first selected row, List repaints the whole viewport, and any other
    // value repaints nothing.
    connect(panels_, &EditPanels::focused, this, [this](EditBox b) {
        const Repaint r = BoxFocused(*editor_, b, settings_.tagAdd, store_.selectedCount());
        list_->setCurrentColumn(editor_->currentColumn);
        if (r == Repaint::Row)
            list_->refreshRow(firstSelectedRow());
        else if (r == Repaint::List)
            list_->viewport()->update();
    });
    // Leaving a box lets the core record its text in the drop-down lists; either artist box also
    // adds its text to the artist list.
    connect(panels_, &EditPanels::left, this, [this](EditBox b, const QString& text) {
        BoxLeft(*editor_, b, text, dropDowns_);
        refreshDropDowns();
        if (b == EditBox::V1Artist || b == EditBox::V2Artist)
            addArtist(text);
    });
}

void TDU3ZiruVozivDlg::applyCurrentTagViewLayout()
{
    applyTagViewLayout(CurrentTagViewLayout(*editor_, store_.selectedCount() > 0));
}

// ---- editing ------------------------------------------------------------------------

EditContext TDU3ZiruVozivDlg::editContext()
{
    // A fresh context is built for each edit, so it always carries the current store, editor state
    // and prompt. No row counts as playing.
    EditContext c(store_, *editor_, prompt());
    c.genres = &genres_;
    c.listCheck = settings_.listCheck;
    c.playingIndex = -1; // no preview player yet
    return c;
}

// Finds a write button by its "tag" property (0 for both tags, 1 for ID3v1, 2 for ID3v2). It
// returns null when no button carries that tag, which callers check for.
QPushButton* TDU3ZiruVozivDlg::writeButton(int tag) const
{
    for (QPushButton* b : writeButtons_)
        if (b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

QCheckBox* TDU3ZiruVozivDlg::tagViewBox(int tag) const
{
    // Any tag other than 1 gives the ID3v2 box.
    return tag == 1 ? idTagV1ChkBox_ : idTagV2ChkBox_;
}

void TDU3ZiruVozivDlg::applyWriteButtons()
{
    // While a write runs, the buttons keep the disabled state WriteButtonClick gave them; they are
    // set again after SetBusyState(false).
    if (busy_)
        return;
    if (QPushButton* b = writeButton(1))
        b->setEnabled(editor_->buttons.v1);
    if (QPushButton* b = writeButton(2))
        b->setEnabled(editor_->buttons.v2);
    if (QPushButton* b = writeButton(0))
        b->setEnabled(editor_->buttons.both);
}

void TDU3ZiruVozivDlg::RecountAndShowButtons()
{
    // The change counts are recounted before the buttons are enabled, because the buttons' states
    // come from those counts.
    RecountChanges(*editor_, store_);
    applyWriteButtons();
}

void TDU3ZiruVozivDlg::refreshDropDowns()
{
    // Only the item count is compared, so a list that already has as many items is left alone. The
    // blocker keeps clear() and addItems() from firing change handlers, and the typed text is put
    // back afterwards.
    auto refill = [](QComboBox* c, const QStringList& items) {
        if (c->count() == items.size())
            return;
        QSignalBlocker b(c);
        const QString text = c->currentText();
        c->clear();
        c->addItems(items);
        c->setEditText(text);
    };
    refill(copyrightBox_, dropDowns_.copyright);
    refill(encoderBox_, dropDowns_.encoder);
}

void TDU3ZiruVozivDlg::ShowSelectedRowInEditors()
{
    // Nothing is shown while the window closes or before buildEditing has made the panels.
    if (closing_ || !panels_)
        return;
    const int r = firstSelectedRow();
    // With no selection the row is null and the editors are shown empty of any row.
    const ListRow* row = r >= 0 ? &store_.row(r) : nullptr;
    FrameTextCodes codes;
    // Frame text codes are read from the file only for rows already read; for other rows they stay
    // default.
    if (row && row->isRead())
        codes = ReadFrameTextCodes(row->path());
    const EditorContents c = ShowRowInEditors(row, store_.side(), &genres_, &codes, false);
    // The guard is held for the whole of panels_->show and is released only when this method
    // returns.
    FillGuard g(*editor_);
    panels_->show(c);
    comboBox2_->setToolTip(c.v2GenreHint);
    comboBox1_->setToolTip(c.v1GenreHint);
    tagSizeLabel_->setText(c.tagSizeLabel);
    if (c.encodingLabelUpdated)
        codeLabel_->setText(c.encodingLabel);
    pictureDescLabel_->setText(c.pictureDescriptionLabel);
    pictureDescLabel_->setToolTip(ShortHint(c.pictureDescriptionHint));
}

void TDU3ZiruVozivDlg::BoxChangedEvent(EditBox box, const QString& text)
{
    if (busy_)
        return;
    // The disc boxes are edited as a pair, so the other box's text goes along with the changed
    // one.
    QString partner;
    if (box == EditBox::DiscNumber)
        partner = panels_->text(EditBox::DiscCount);
    else if (box == EditBox::DiscCount)
        partner = panels_->text(EditBox::DiscNumber);
    EditContext c = editContext();
    // The part-of-set boxes: the core wants the disc number first.
    const EditOutcome o = box == EditBox::DiscCount ? BoxChanged(c, EditBox::DiscNumber, partner, text)
                                                    : BoxChanged(c, box, text, partner);
    if (o.ignored)
        return;
    // Showing the row again resets the editing flags, so they are saved first and restored
    // afterwards.
    if (o.cancelled) {
        // The boxes show the selection's values again; the focus stays where it was.
        const bool v1 = editor_->v1Editing, v2 = editor_->v2Editing;
        ShowSelectedRowInEditors();
        editor_->v1Editing = v1;
        editor_->v2Editing = v2;
    }
    applyWriteButtons();
    list_->viewport()->update();
}

// Applies the layout the core computed: the view check boxes, the enabled state of each panel and
// the colour of the active boxes.
void TDU3ZiruVozivDlg::applyTagViewLayout(const TagViewLayout& l)
{
    {
        // The blockers keep setChecked from firing the check boxes' own handlers while the layout
        // is applied.
        QSignalBlocker b1(idTagV1ChkBox_), b2(idTagV2ChkBox_);
        idTagV1ChkBox_->setChecked(l.v1Checked);
        idTagV2ChkBox_->setChecked(l.v2Checked);
    }
    // While busy, the enabled states are left as SetBusyState set them, but the check boxes, the
    // caption and the background still follow the layout.
    if (!busy_) {
        for (int i = 0; i < kEditBoxCount; ++i) {
            const EditBox b = EditBox(i);
            if (QWidget* w = panels_->widget(b))
                w->setEnabled(IsV1Box(b) ? l.v1PanelEnabled : l.v2PanelsEnabled);
        }
        comboBox5_->setEnabled(l.v2PanelsEnabled);
        comboBox6_->setEnabled(l.v2PanelsEnabled);
        otherButton_->setEnabled(l.extraButtonEnabled);
    }
    // The extra panel is hidden whenever its button is disabled, even while busy.
    if (!l.extraButtonEnabled)
        extraPanel_->setVisible(false);
    speedButton8_->setText(l.speedButton8Caption);
    panels_->setActiveBackground(l.v1BoxesActive, boxFieldColour_);
}

void TDU3ZiruVozivDlg::IDTagChkBoxMouseDown(int tag)
{
    if (busy_)
        return;
    // Text typed over a cell belongs to the tag it was typed over.
    EndCellEditor();
    const TagViewLayout l = IDTagV1ChkBoxMouseDown(*editor_, store_, tag, store_.selectedCount() > 0);
    applyTagViewLayout(l);
    // The editors, button counts and list are refreshed only when the view really switched.
    if (l.switched) {
        ShowSelectedRowInEditors();
        RecountAndShowButtons();
        list_->viewport()->update();
    }
}

void TDU3ZiruVozivDlg::SpeedButton8Click()
{
    if (busy_)
        return;
    // Any open cell edit is ended first, so its text goes to the view it was typed in.
    EndCellEditor();
    const TagViewLayout l = ::quillory::SpeedButton8Click(*editor_, store_, store_.selectedCount() > 0);
    applyTagViewLayout(l);
    ShowSelectedRowInEditors();
    RecountAndShowButtons();
    list_->viewport()->update();
}

void TDU3ZiruVozivDlg::SpeedButton12Click()
{
    // "その他" lies over the right part of the main tag box.
    if (extraPanel_->isVisible()) {
        extraPanel_->setVisible(false);
        return;
    }
    // The panel is placed in bottom_'s coordinates, centred on the main box and kept from going
    // past its left edge. For example, a 400-wide box and a 200-wide panel give x + 100; a
    // 500-wide panel gives x + 0.
    const QPoint at = mainBox_->mapTo(bottom_, QPoint(0, 0));
    extraPanel_->move(at.x() + std::max(0, mainBox_->width() / 2 - extraPanel_->width() / 2), at.y());
    extraPanel_->setVisible(true);
    extraPanel_->raise();
}

void TDU3ZiruVozivDlg::ComboBox5Change()
{
    // The flag stops re-entry while comboBox6_ is being set from comboBox5_'s change.
    if (syncingCodes_)
        return;
    syncingCodes_ = true;
    comboBox6_->setCurrentIndex(CodeComboAfterChange(comboBox5_->currentIndex(), comboBox6_->currentIndex()));
    syncingCodes_ = false;
}

void TDU3ZiruVozivDlg::ID3TagCopySpBtnClick(int tag)
{
    if (busy_ || store_.selectedCount() == 0)
        return;
    // Fetching is paused for the copy and then returned to its earlier state, not simply resumed.
    const bool wasFetching = work_->PauseFetching();
    scrollBox_->setChecked(false);
    // Empty fields are copied only when emptyBox_ is checked.
    const TagCopyResult r = ID3TagCopySpBtn2Click(store_, CopyDirection(tag), emptyBox_->isChecked(), &genres_);
    work_->ResumeFetching(wasFetching);
    // The editors and counts are refreshed only when the copy ran; the list is repainted in every
    // case.
    if (r.ran) {
        ShowSelectedRowInEditors();
        RecountAndShowButtons();
    }
    list_->viewport()->update();
}

void TDU3ZiruVozivDlg::WriteButtonClick(int tag)
{
    // No new write starts while one runs or while gathering_ is set.
    if (busy_ || gathering_)
        return;
    // Tag 0 disables every write button. Any other tag disables only its own button, if it has
    // one.
    if (tag == 0) {
        for (QPushButton* b : writeButtons_)
            b->setEnabled(false);
    } else if (QPushButton* b = writeButton(tag)) {
        b->setEnabled(false);
    }
    const bool wasFetching = work_->PauseFetching();
    SetBusyState(true);
    // The combos and "Stamp" of the moment decide new tags and file times.
    tagOptions_.versionIndex = comboBox5_->currentIndex();
    tagOptions_.encodingIndex = comboBox6_->currentIndex();
    tagOptions_.stamp = stampBox_->isChecked();
    // The prompt and the view live on the stack and last only for this call, which returns only
    // when the run is over.
    WriteRunPrompt runPrompt(prompt(), progress1_, cancelSwBtn_);
    WindowWriterView view(list_, status_, settings_.writeScroll, onRowWritten);
    WriterContext ctx(tagOptions_, &genres_, runPrompt);
    ctx.wmaGate = wmaGate_.get();
    ctx.view = &view;
    ::quillory::WriteButtonClick(store_, WriteWhich(tag), ctx);
    // Reports the last row as written, which ScrollToRow never does for the final row.
    view.finish();
    SetBusyState(false);
    // Recounting comes after SetBusyState(false), because applyWriteButtons does nothing while
    // busy.
    RecountAndShowButtons();
    work_->ResumeFetching(wasFetching);
    ShowSelectedRowInEditors();
    list_->viewport()->update();
}

void TDU3ZiruVozivDlg::OpenInputBox(int row)
{
    // Only a selected, in-range row can be edited, and only when no write runs.
    if (busy_ || row < 0 || row >= store_.count() || !store_.row(row).selected)
        return;
    const int field = editor_->currentColumn;
    // Nothing opens without a current column, on the picture column, or on a row not yet read.
    if (field < 0 || field == ColPicture || !store_.row(row).isRead())
        return;
    // When the core refuses the field, its reason goes to the status bar and no box opens.
    if (const QString why = CellEditRefusal(store_.row(row), field, store_.side()); !why.isEmpty()) {
        status_->setPanel1(why);
        return;
    }
    QStringList v2Genres;
    for (int i = 0; i < comboBox2_->count(); ++i)
        v2Genres << comboBox2_->itemText(i);
    const QString current = GetRowField(store_.row(row), kShownBase, field);
    std::optional<QString> answer;
    // When answerInputBox is set, it answers in place of the dialog.
    if (answerInputBox) {
        answer = answerInputBox(field, current);
    } else {
        // The header is read at field + 1, one section to the right of the field's own number.
        TInputDlg d(this, current, field, list_->model()->headerData(field + 1, Qt::Horizontal).toString());
        d.setChoices(InputBoxChoices(field, artists_, v2Genres, dropDowns_.copyright, dropDowns_.encoder,
                                     QDate::currentDate().year())
                         .join(QLatin1Char('\n')));
        if (d.exec() == QDialog::Accepted)
            answer = d.text();
    }
    // A cancelled dialog or an empty optional leaves everything untouched.
    if (!answer)
        return;
    EditContext c = editContext();
    // The commit may add the answer to the drop-down lists, so they are refilled afterwards.
    InputBoxCommit(c, field, *answer, dropDowns_);
    refreshDropDowns();
    applyWriteButtons();
    ShowSelectedRowInEditors();
    list_->viewport()->update();
}

} // namespace quillory

// ---- the current column, the in-place editor and the multi-line editors ------------

namespace quillory {

// The editor state, the list's own column and the repaint are always kept together here.
void TDU3ZiruVozivDlg::setCurrentColumn(int field)
{
    editor_->currentColumn = field;
    list_->setCurrentColumn(field);
    list_->viewport()->update();
}

void TDU3ZiruVozivDlg::listMousePressed(const QPoint& pos)
{
    // A press ends any cell edit even while busy; the current column is changed only when not
    // busy.
    EndCellEditor();
    if (busy_)
        return;
    const int column = list_->columnAt(pos.x());
    // The field depends on the list column under the pointer, the tagAdd setting and whether view
    // 2 is shown.
    setCurrentColumn(FieldOfListColumn(column, settings_.tagAdd, editor_->view() == 2));
}

// Returns true for the keys it handles, so the caller can stop their default handling; while busy
// it handles none.
bool TDU3ZiruVozivDlg::listKeyPressed(int key)
{
    if (busy_)
        return false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        setCurrentColumn(MoveCurrentColumn(editor_->currentColumn, key == Qt::Key_Left ? -1 : 1, settings_.tagAdd,
                                           editor_->view() == 2));
        // Scrolls the new column into view on the current row, or on row 0 when there is no
        // current index.
        if (editor_->currentColumn >= 0 && list_->model()->rowCount() > 0) {
            const int row = std::max(0, list_->currentIndex().row());
            list_->scrollTo(list_->model()->index(row, columnOfSubItem(editor_->currentColumn)));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenInputBox(firstSelectedRow());
        return true;
    case Qt::Key_F2:
        // The list's own label edit, which the in-place editor replaces.
        EditCellClick(firstSelectedRow());
        return true;
    default:
        return false;
    }
}

void TDU3ZiruVozivDlg::EditCellClick(int row)
{
    // The directEdit setting chooses the in-place editor over the input box.
    if (settings_.directEdit)
        StartCellEditor(row);
    else
        OpenInputBox(row);
}

void TDU3ZiruVozivDlg::StartCellEditor(int row)
{
    // The same guards as the input box, checked before the open editor is ended.
    if (busy_ || row < 0 || row >= store_.count() || !store_.row(row).selected || !store_.row(row).isRead())
        return;
    EndCellEditor();
    // When the core will not start an edit, its refusal reason is shown, except when there is no
    // column or the column is the picture.
    if (!::quillory::StartCellEditor(*editor_, store_, row)) {
        if (editor_->currentColumn >= 0 && editor_->currentColumn != ColPicture)
            status_->setPanel1(CellEditRefusal(store_.row(row), editor_->currentColumn, store_.side()));
        return;
    }
    const int field = editor_->currentColumn;
    const CellEditorShape shape = CellEditorShapeFor(field);
    QStringList choices;
    // Only a combo editor needs choices; a plain one opens with an empty list.
    if (shape.combo) {
        QStringList v2Genres;
        for (int i = 0; i < comboBox2_->count(); ++i)
            v2Genres << comboBox2_->itemText(i);
        choices = InputBoxChoices(field, artists_, v2Genres, dropDowns_.copyright, dropDowns_.encoder,
                                  QDate::currentDate().year());
    }
    cellEditor_->open(row, columnOfSubItem(field), GetRowField(store_.row(row), kShownBase, field), shape, choices);
    // If the editor did not open, the captured text is cleared, since no commit will come to use
    // it.
    if (cellEditor_->isOpen())
        cellField_ = field;
    else
        editor_->captured.clear();
}

void TDU3ZiruVozivDlg::EndCellEditor()
{
    if (cellEditor_ && cellEditor_->isOpen())
        cellEditor_->end();
}

void TDU3ZiruVozivDlg::onCellEditorCommitted(const QString& text, const QString& startText)
{
    // cellField_ is reset before anything else, so a second commit without a new start is ignored.
    const int field = cellField_;
    cellField_ = -1;
    // A commit while busy, while closing, or with no field only drops the captured text.
    if (busy_ || closing_ || field < 0) {
        editor_->captured.clear();
        return;
    }
    // The text belongs to the cell it was typed over, even when the focus went on to
    // a box that made another field current.
    const int current = editor_->currentColumn;
    editor_->currentColumn = field;
    EditContext c = editContext();
    const CellEditEnd end = ::quillory::EndCellEditor(c, text, startText, dropDowns_);
    editor_->currentColumn = current;
    // Dropped text only shows a status message; nothing else is refreshed.
    if (end.outcome.dropped) {
        status_->setPanel1(kEditDroppedText);
        return;
    }
    // Some ends need only one row repainted, and skip the wider refresh below.
    if (end.repaintRowOnly) {
        if (end.repaintRow >= 0)
            list_->refreshRow(end.repaintRow);
        return;
    }
    if (field == FieldArtist)
        addArtist(text);
    refreshDropDowns();
    applyWriteButtons();
    ShowSelectedRowInEditors();
    list_->viewport()->update();
}

void TDU3ZiruVozivDlg::addArtist(const QString& text)
{
    // The artist combos are refilled only when the text was added to the list.
    if (AddToDropDownList(artists_, artistsChanged_, text))
        refreshArtistLists();
}

void TDU3ZiruVozivDlg::refreshArtistLists()
{
    // Both artist combos are refilled each time, keeping their typed text and firing no signals.
    for (QComboBox* c : {comboBox3_, v2Artist_}) {
        QSignalBlocker b(c);
        const QString text = c->currentText();
        c->clear();
        c->addItems(artists_);
        c->setEditText(text);
    }
}

bool TDU3ZiruVozivDlg::EditMultiLineBox(EditBox box)
{
    auto* memo = qobject_cast<QPlainTextEdit*>(panels_->widget(box));
    // editingMultiLine_ stops a second editor from opening while events are pumped during the
    // first.
    if (busy_ || editingMultiLine_ || !memo || !memo->isEnabled())
        return false;
    editingMultiLine_ = true;
    // The rows and the side the box shows now take the text, whatever the list does
    // while the editor runs.
    const EditTarget target = CaptureSelection(store_);
    const QString title = box == EditBox::Lyrics ? QStringLiteral("歌詞") : QStringLiteral("コメント");
    const QString before = panels_->text(box);
    std::optional<QString> after;
    if (settings_.notepadEdit) {
        TextEditorLauncher launcher(folders_.work);
        // The callback pumps events while the outside editor runs and returns false once the
        // window is closing.
        after = launcher.EditInNotepad(title, before, [this] {
            QApplication::processEvents();
            return !closing_;
        });
    } else {
        TTextDlg d(this, title);
        d.setText(before);
        d.showButtons(true);
        // A dialog result counts only when accepted and modified.
        if (d.exec() == QDialog::Accepted && d.modified())
            after = d.text();
    }
    editingMultiLine_ = false;
    // Checked again after the editor, since the window may have started closing or a write may
    // have begun while it ran.
    if (!after || *after == before || closing_ || busy_)
        return false;
    EditContext c = editContext();
    const EditOutcome o = MultiLineBoxEdited(c, box, target, *after);
    // A dropped edit is reported, and may still be followed by an ignored outcome.
    if (o.dropped)
        status_->setPanel1(kEditDroppedText);
    if (o.ignored)
        return false;
    // The boxes show the selection of now, which may be other rows than the edited ones.
    const bool v1 = editor_->v1Editing, v2 = editor_->v2Editing;
    ShowSelectedRowInEditors();
    editor_->v1Editing = v1;
    editor_->v2Editing = v2;
    applyWriteButtons();
    list_->viewport()->update();
    return true;
}

} // namespace quillory

// The tag editing of the main window: the edit boxes' events, the ID3v1/ID3v2 view
// switch, the write buttons' run, the tag copy, the input box, the in-place editor's
// start and end, and the larger editors of the multi-line boxes.
#include "app/ui/TagEditing.h"

#include "app/DataFiles.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/ControlRow.h"
#include "app/ui/ListPane.h"
#include "app/ui/LongOperation.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WindowDialogs.h"
#include "app/ui/WriteRun.h"

#include "app/EditorState.h"
#include "app/FieldEditing.h"
#include "model/UserPrompt.h"
#include "app/ui/CellEditor.h"
#include "app/ui/EditPanels.h"
#include "app/ui/ListView.h"
#include "app/ui/StatusBar.h"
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

// Ties the tag editing to the window: double-clicks on the list, the cell editor's commit and
// cancel, and the edit panels' change, focus and leave signals.
TagEditing::TagEditing(TDU3ZiruVozivDlg& window)
    : QObject(&window), window_(window), store_(window.rowStore()), settings_(window.settings()),
      genres_(window.genres()), panels_(window.editPanels())
{
    connect(list(), &TMyListView::rowDoubleClicked, this, [this](int row, int) {
        // A double-click opens the input box only while the input switch is on.
        if (panels_->inputSwitch()->isChecked())
            OpenInputBox(row);
    });
    CellEditor* cellEditor = window_.cellEditor();
    connect(cellEditor, &CellEditor::committed, this, &TagEditing::onCellEditorCommitted);
    connect(cellEditor, &CellEditor::cancelled, this, [this] {
        // Clearing cellField_ makes a late commit from the same editor do nothing; the focus goes
        // back to the list.
        editor_.captured.clear();
        cellField_ = -1;
        list()->setFocus(Qt::OtherFocusReason);
    });
    connect(panels_, &EditPanels::changed, this, &TagEditing::BoxChangedEvent);
    connect(panels_, &EditPanels::focused, this, [this](EditBox b) {
        // BoxFocused makes the box's field the current column and says how much to repaint: the
        // first selected row only, or the whole list.
        const Repaint r = BoxFocused(editor_, b, settings_.tagAdd, store_.selectedCount());
        list()->setCurrentColumn(editor_.currentColumn);
        if (r == Repaint::Row)
            list()->refreshRow(window_.listPane().firstSelectedRow());
        else if (r == Repaint::List)
            list()->viewport()->update();
    });
    connect(panels_, &EditPanels::left, this, [this](EditBox b, const QString& text) {
        // Typed artists stay out of the artist list: only its own commands add to it.
        BoxLeft(editor_, b, text, dropDowns_);
        // BoxLeft may change the drop-down lists, so the panels take them again.
        panels_->refreshDropDowns(dropDowns_);
    });
}

void TagEditing::RegisterCommands(CommandRouter& router)
{
    // Acts on the first selected row; the editors below refuse anything out of range or
    // unselected.
    router.add(Cmd::EditCell, [this] { EditCellClick(window_.listPane().firstSelectedRow()); });
}

void TagEditing::loadLists()
{
    artists_ = ReadArtistFile(window_.folders().userData + QLatin1Char('/') + kArtistFileName);
    panels_->fillArtistLists(artists_);
    dropDowns_ = LoadDropDownLists(window_.folders().userData, {QStringLiteral("Copyright (C)")}, {});
    panels_->fillDropDowns(dropDowns_);
}

void TagEditing::saveLists()
{
    // The artist file is written only after setArtists changed the list; the drop-down lists are
    // saved every time.
    if (artistsChanged_)
        WriteArtistFile(window_.folders().userData + QLatin1Char('/') + kArtistFileName, artists_);
    SaveDropDownLists(window_.folders().userData, dropDowns_);
}

void TagEditing::setArtists(const QStringList& artists)
{
    artists_ = artists;
    artistsChanged_ = true;
    panels_->refreshArtistLists(artists_);
}

TMyListView* TagEditing::list() const
{
    return window_.listView();
}

void TagEditing::applyCurrentTagViewLayout()
{
    applyTagViewLayout(CurrentTagViewLayout(editor_, store_.selectedCount() > 0));
}

// ---- editing ------------------------------------------------------------------------

EditContext TagEditing::editContext()
{
    // A new context is built for each edit, so it always carries the current list-check setting
    // and playing index.
    EditContext c(store_, editor_, window_.prompt());
    c.genres = &genres_;
    c.listCheck = settings_.listCheck;
    c.playingIndex = window_.playingIndex();
    return c;
}

void TagEditing::applyWriteButtons()
{
    // While busy, the write buttons are left as the busy state set them.
    if (window_.busy())
        return;
    window_.controls().enableWriteButtons(editor_.buttons.v1, editor_.buttons.v2, editor_.buttons.both);
}

void TagEditing::RecountAndShowButtons()
{
    RecountChanges(editor_, store_);
    applyWriteButtons();
}

void TagEditing::ShowSelectedRowInEditors()
{
    if (window_.closing())
        return;
    const int r = window_.listPane().firstSelectedRow();
    // With no selection r is -1 and a null row is passed; frame text codes are read from the file
    // only for rows already read.
    const ListRow* row = r >= 0 ? &store_.row(r) : nullptr;
    FrameTextCodes codes;
    if (row && row->isRead())
        codes = ReadFrameTextCodes(row->path());
    const EditorContents c = ShowRowInEditors(row, store_.side(), &genres_, &codes, false);
    FillGuard g(editor_);
    panels_->show(c);
}

void TagEditing::BoxChangedEvent(EditBox box, const QString& text)
{
    if (window_.busy())
        return;
    QString partner;
    // Disc number and disc count are edited as a pair, so the other box's current text goes along.
    if (box == EditBox::DiscNumber)
        partner = panels_->text(EditBox::DiscCount);
    else if (box == EditBox::DiscCount)
        partner = panels_->text(EditBox::DiscNumber);
    EditContext c = editContext();
    // The part-of-set boxes: the core wants the disc number first.
    const EditOutcome o = box == EditBox::DiscCount ? BoxChanged(c, EditBox::DiscNumber, partner, text)
                                                    : BoxChanged(c, box, text, partner);
    // An ignored change touches nothing, not even the buttons.
    if (o.ignored)
        return;
    if (o.cancelled) {
        // The boxes show the selection's values again; the focus stays where it was.
        const bool v1 = editor_.v1Editing, v2 = editor_.v2Editing;
        ShowSelectedRowInEditors();
        editor_.v1Editing = v1;
        editor_.v2Editing = v2;
    }
    applyWriteButtons();
    list()->viewport()->update();
}

void TagEditing::applyTagViewLayout(const TagViewLayout& l)
{
    panels_->applyTagViewLayout(l, window_.busy(), window_.boxFieldColour());
    window_.controls().viewSwitchButton()->setText(l.speedButton8Caption);
}

void TagEditing::IDTagChkBoxMouseDown(int tag)
{
    if (window_.busy())
        return;
    // Text typed over a cell belongs to the tag it was typed over.
    window_.EndCellEditor();
    // The core picks the layout; only when the view actually switched are the pane, the editors
    // and the buttons refreshed for the other tag.
    const TagViewLayout l = IDTagV1ChkBoxMouseDown(editor_, store_, tag, store_.selectedCount() > 0);
    applyTagViewLayout(l);
    if (l.switched) {
        window_.listPane().viewSwitched();
        ShowSelectedRowInEditors();
        RecountAndShowButtons();
        list()->viewport()->update();
    }
}

void TagEditing::SpeedButton8Click()
{
    if (window_.busy())
        return;
    window_.EndCellEditor();
    // Unlike the check boxes, this refreshes the editors and buttons even when the view did not
    // switch.
    const TagViewLayout l = ::quillory::SpeedButton8Click(editor_, store_, store_.selectedCount() > 0);
    applyTagViewLayout(l);
    if (l.switched)
        window_.listPane().viewSwitched();
    ShowSelectedRowInEditors();
    RecountAndShowButtons();
    list()->viewport()->update();
}

void TagEditing::ID3TagCopySpBtnClick(int tag)
{
    // With no selected row there is nothing to copy.
    if (window_.busy() || store_.selectedCount() == 0)
        return;
    TagCopyResult r;
    {
        // The copy runs in this block, so the operation ends before the editors are refreshed.
        LongOperation copy(window_.operations(), window_.background(), LongOperation::PauseFetch);
        panels_->scrollSwitch()->setChecked(false);
        r = ID3TagCopySpBtn2Click(store_, CopyDirection(tag), panels_->emptyOnlySwitch()->isChecked(), &genres_);
    }
    if (r.ran) {
        ShowSelectedRowInEditors();
        RecountAndShowButtons();
    }
    list()->viewport()->update();
}

void TagEditing::WriteButtonClick(int tag)
{
    if (window_.busy() || window_.operations().gathering())
        return;
    // Tag 0 disables every write button, and any other tag only its own; the recount afterwards
    // sets them again from the counts.
    if (tag == 0) {
        for (QPushButton* b : window_.controls().writeButtons())
            b->setEnabled(false);
    } else if (QPushButton* b = window_.controls().writeButton(tag)) {
        b->setEnabled(false);
    }
    {
        LongOperation run(window_.operations(), window_.background(),
                          LongOperation::PauseFetch | LongOperation::ShowBusy);
        // The combos and "Stamp" of the moment decide new tags and file times.
        window_.tagOptions().versionIndex = panels_->versionBox()->currentIndex();
        window_.tagOptions().encodingIndex = panels_->textCodeBox()->currentIndex();
        window_.tagOptions().stamp = panels_->stampSwitch()->isChecked();
        // Progress and cancel for the run go to the window's progress bar and cancel switch.
        WriteRunPrompt runPrompt(window_.prompt(), window_.progressBar1(), window_.cancelSwitch());
        // After each written row, the open dialogs are told through the callback.
        WindowWriterView view(list(), window_.statusPanels(), settings_.writeScroll,
                              [this](int row) { window_.dialogs().rowWritten(row); });
        WriterContext ctx(window_.tagOptions(), &genres_, runPrompt);
        ctx.wmaGate = &window_.wmaGate();
        ctx.view = &view;
        view.setPlayback(&window_.playback());
        ::quillory::WriteButtonClick(store_, WriteWhich(tag), ctx);
        // Called inside the block, before the operation ends.
        view.finish();
    }
    // applyWriteButtons does nothing while the window is busy, so the recount comes after the
    // LongOperation block.
    RecountAndShowButtons();
    ShowSelectedRowInEditors();
    list()->viewport()->update();
}

void TagEditing::OpenInputBox(int row)
{
    // Only a selected row in range can be edited in the box.
    if (window_.busy() || row < 0 || row >= store_.count() || !store_.row(row).selected)
        return;
    const int field = editor_.currentColumn;
    // Pictures are not text, and unread rows have no tag values yet, so both are refused without a
    // message.
    if (field < 0 || field == ColPicture || !store_.row(row).isRead())
        return;
    // The reason for a refusal is shown in the status bar's first panel.
    if (const QString why = CellEditRefusal(store_.row(row), field, store_.side()); !why.isEmpty()) {
        window_.statusPanels()->setPanel1(why);
        return;
    }
    const QString current = GetRowField(store_.row(row), kShownBase, field);
    // Column 0 is the "No" column, so field f is headed by column f + 1; field 0 takes column 1's
    // title.
    const std::optional<QString> answer = window_.dialogs().inputBox(
        &window_, field, current, list()->model()->headerData(field + 1, Qt::Horizontal).toString(),
        InputBoxChoices(field, artists_, panels_->v2GenreItems(), dropDowns_.copyright, dropDowns_.encoder,
                        QDate::currentDate().year()));
    if (!answer)
        return;
    EditContext c = editContext();
    // The committed text may be added to the drop-down lists, so they are refreshed.
    InputBoxCommit(c, field, *answer, dropDowns_);
    panels_->refreshDropDowns(dropDowns_);
    applyWriteButtons();
    ShowSelectedRowInEditors();
    list()->viewport()->update();
}

} // namespace quillory

// ---- the current column, the in-place editor and the multi-line editors ------------

namespace quillory {

void TagEditing::EditCellClick(int row)
{
    // The directEdit setting chooses between the in-place editor and the input box.
    if (settings_.directEdit)
        StartCellEditor(row);
    else
        OpenInputBox(row);
}

void TagEditing::StartCellEditor(int row)
{
    if (window_.busy() || row < 0 || row >= store_.count() || !store_.row(row).selected || !store_.row(row).isRead())
        return;
    window_.EndCellEditor();
    // When the core refuses, a reason is shown only for a text column; for the picture column or
    // no column nothing is shown.
    if (!::quillory::StartCellEditor(editor_, store_, row)) {
        if (editor_.currentColumn >= 0 && editor_.currentColumn != ColPicture)
            window_.statusPanels()->setPanel1(CellEditRefusal(store_.row(row), editor_.currentColumn, store_.side()));
        return;
    }
    const int field = editor_.currentColumn;
    const CellEditorShape shape = CellEditorShapeFor(field);
    QStringList choices;
    if (shape.combo) {
        choices = InputBoxChoices(field, artists_, panels_->v2GenreItems(), dropDowns_.copyright, dropDowns_.encoder,
                                  QDate::currentDate().year());
    }
    CellEditor* cellEditor = window_.cellEditor();
    cellEditor->open(row, columnOfSubItem(field), GetRowField(store_.row(row), kShownBase, field), shape, choices);
    // The editor may fail to open; then the captured state is cleared so that nothing stays
    // pending.
    if (cellEditor->isOpen())
        cellField_ = field;
    else
        editor_.captured.clear();
}

void TagEditing::onCellEditorCommitted(const QString& text, const QString& startText)
{
    const int field = cellField_;
    // Reset first, so that a second commit from the same editor is ignored.
    cellField_ = -1;
    if (window_.busy() || window_.closing() || field < 0) {
        editor_.captured.clear();
        return;
    }
    // The text belongs to the cell it was typed over, even when the focus went on to
    // a box that made another field current.
    const int current = editor_.currentColumn;
    // The current column is switched to the edited field only for the commit and restored right
    // after it.
    editor_.currentColumn = field;
    EditContext c = editContext();
    const CellEditEnd end = ::quillory::EndCellEditor(c, text, startText, dropDowns_);
    editor_.currentColumn = current;
    // A dropped edit changes nothing; only the status text says so.
    if (end.outcome.dropped) {
        window_.statusPanels()->setPanel1(kEditDroppedText);
        return;
    }
    // When only one row needs repainting, the editors and the buttons are left as they are.
    if (end.repaintRowOnly) {
        if (end.repaintRow >= 0)
            list()->refreshRow(end.repaintRow);
        return;
    }
    panels_->refreshDropDowns(dropDowns_);
    applyWriteButtons();
    ShowSelectedRowInEditors();
    list()->viewport()->update();
}

bool TagEditing::EditMultiLineBox(EditBox box)
{
    auto* memo = qobject_cast<QPlainTextEdit*>(panels_->widget(box));
    // The flag stops a second editor from starting: the external editor pumps events, so another
    // request can arrive while it runs.
    if (window_.busy() || editingMultiLine_ || !memo || !memo->isEnabled())
        return false;
    editingMultiLine_ = true;
    // The rows and the side the box shows now take the text, whatever the list does
    // while the editor runs.
    const EditTarget target = CaptureSelection(store_);
    const QString title = box == EditBox::Lyrics ? QStringLiteral("歌詞") : QStringLiteral("コメント");
    const QString before = panels_->text(box);
    std::optional<QString> after;
    if (settings_.notepadEdit) {
        TextEditorLauncher launcher(window_.folders().work);
        after = launcher.EditInNotepad(title, before, [this] {
            // Events are pumped while the external editor runs; returning false once the window is
            // closing stops the wait.
            QApplication::processEvents();
            return !window_.closing();
        });
    } else {
        after = window_.dialogs().editMultiLineText(&window_, title, before);
    }
    editingMultiLine_ = false;
    // Nothing is applied when the edit was cancelled or unchanged, or when the window began
    // closing or became busy in the meantime.
    if (!after || *after == before || window_.closing() || window_.busy())
        return false;
    EditContext c = editContext();
    const EditOutcome o = MultiLineBoxEdited(c, box, target, *after);
    // A dropped edit is reported, but an outcome that is not ignored still refreshes the boxes
    // below.
    if (o.dropped)
        window_.statusPanels()->setPanel1(kEditDroppedText);
    if (o.ignored)
        return false;
    // The boxes show the selection of now, which may be other rows than the edited ones.
    const bool v1 = editor_.v1Editing, v2 = editor_.v2Editing;
    ShowSelectedRowInEditors();
    editor_.v1Editing = v1;
    editor_.v2Editing = v2;
    applyWriteButtons();
    list()->viewport()->update();
    return true;
}

} // namespace quillory

#pragma once
// The tag editing of the main window: the events of the edit boxes, the view switch
// between ID3v1 and ID3v2, the write buttons, the tag copy, the input box, the
// in-place editor's text and the multi-line editors. It keeps the editing state and
// the artist and drop-down lists the boxes offer.
#include "app/DataFiles.h"
#include "app/EditorState.h"

#include <QObject>
#include <QStringList>

namespace quillory {

class CommandRouter;
class EditPanels;
class GenreTable;
class RowStore;
class TDU3ZiruVozivDlg;
class TMyListView;
struct EditContext;
struct Settings;

class TagEditing : public QObject {
    Q_OBJECT
public:
    explicit TagEditing(TDU3ZiruVozivDlg& window);
    void RegisterCommands(CommandRouter& router);

    // The artist and drop-down lists: read at the first show, written at close.
    void loadLists();
    void saveLists();

    void BoxChangedEvent(EditBox box, const QString& text);
    void ShowSelectedRowInEditors();
    void WriteButtonClick(int tag);
    void IDTagChkBoxMouseDown(int tag);
    void SpeedButton8Click();
    void ID3TagCopySpBtnClick(int tag);
    void OpenInputBox(int row);
    void EditCellClick(int row);
    void StartCellEditor(int row);
    bool EditMultiLineBox(EditBox box);
    void RecountAndShowButtons();
    void applyCurrentTagViewLayout();

    EditorState& state() { return editor_; }
    const QStringList& artists() const { return artists_; }
    // The artist list grown by a command: the drop-down lists show it, and it is saved
    // at close.
    void setArtists(const QStringList& artists);
    // What an edit of the window's rows needs (the batch commands edit through it too).
    EditContext editContext();

private:
    void applyTagViewLayout(const TagViewLayout& layout);
    void applyWriteButtons();
    void onCellEditorCommitted(const QString& text, const QString& startText);
    TMyListView* list() const;

    TDU3ZiruVozivDlg& window_;
    RowStore& store_;
    Settings& settings_;
    GenreTable& genres_;
    EditPanels* panels_;
    EditorState editor_;
    QStringList artists_;
    bool artistsChanged_ = false; // set by the commands that add artists
    DropDownLists dropDowns_;
    int cellField_ = -1; // field the open in-place editor edits
    bool editingMultiLine_ = false;
};

} // namespace quillory

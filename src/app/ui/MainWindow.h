#pragma once
// The main window TDU3ZiruVozivDlg: the frame that owns the window's parts (the
// command router, the list pane, the tag panels, the control row, the tag editing,
// the fetch coordinator and the adding of files) and the lifetime: start-up, the
// settings, the close query and shut-down. The parts register their own commands
// with the router; the methods below that name a command hand it on to its part.
#include "app/CommandTable.h"
#include "app/DataFiles.h"
#include "app/ListActions.h"
#include "app/Settings.h"
#include "app/ui/LongOperation.h"
#include "gather/Workers.h"
#include "model/Genres.h"
#include "model/ListColumns.h"
#include "model/RowStore.h"
#include "model/TagOptions.h"
#include "platform/Folders.h"
#include "tags/Loader.h"

#include <QColor>
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;

namespace quillory {

class CellEditor;
class CommandRouter;
class ControlRow;
class EditPanels;
class FetchCoordinator;
class FileAdder;
class GuiPrompt;
class InstanceServer;
class ListModel;
class ListPane;
class ListSorting;
class PlaybackController;
class PreviewPlayer;
class SelectionCommands;
class TagEditing;
class TagTools;
class StringTools;
class TMyListView;
class TStatusBar;
class UndoCommands;
class UserPrompt;
class WindowDialogs;
class WmaErrorGate;
struct EditorState;
enum class EditBox : int;

class TDU3ZiruVozivDlg : public QMainWindow {
    Q_OBJECT
public:
    struct StartOptions {
        QStringList arguments;          // the command line (paths, "-p")
        QString settingsPath;           // empty: defaultSettingsPath()
        std::optional<Folders> folders; // empty: the folders of this process
        QString instanceName;           // local server of the single instance; empty: none
        QString programPath;            // the executable shortcuts point to
    };

    explicit TDU3ZiruVozivDlg(StartOptions options, QWidget* parent = nullptr);
    ~TDU3ZiruVozivDlg() override;

    // Adding files: path text of CR LF separated paths.
    void GatherPaths(const QString& pathText, const QString& title = QString());
    void ListAddFolderMenuClick();
    void ListAddFileMenuClick(int tag);
    void Paste1Click();
    // Paths handed over by a second start or dropped on the list.
    void AddHandedOverPaths(const QString& pathText);
    void DropFiles(const QStringList& paths);

    // List commands.
    void Delete1Click();
    void MoveSelectedRowsOnce(int direction);
    void ToolButton15MouseDown(int tag);
    void ToolButton15MouseUp();
    void RefreshMenuClick();
    void ToolBarOnMenuClick(Cmd item);
    void ToolButton11Click(bool down);
    void SetVisibleColumns();
    void N5Click();
    void N49Click();
    void N9Click(int tag);

    // Genres.
    void FillGenreLists();
    void SwitchButton2Click();

    // Editing: the boxes, the tag view, the write buttons and the tag copy.
    void BoxChangedEvent(EditBox box, const QString& text);
    void ShowSelectedRowInEditors();
    void WriteButtonClick(int tag);
    void IDTagChkBoxMouseDown(int tag);
    void SpeedButton8Click();
    void SpeedButton12Click();
    void ID3TagCopySpBtnClick(int tag);
    void ComboBox5Change();
    // The input box over a row (double click with "Input" on); the in-place editor
    // otherwise.
    void OpenInputBox(int row);
    // "編集(&E)", Enter and a double click in a cell: the in-place editor with
    // "directedit" on, the input box otherwise.
    void EditCellClick(int row);
    void StartCellEditor(int row);
    void EndCellEditor();
    CellEditor* cellEditor() const;
    // A double click on a multi-line box: the text dialog, or the user's editor
    // with "notepad_edit" on. The text goes to the rows and the tag the box showed
    // when it opened. Returns whether it was applied.
    bool EditMultiLineBox(EditBox box);
    // The current column, in the editing state and in the list's painting.
    void setCurrentColumn(int field);
    void RecountAndShowButtons();
    EditorState& editorState();
    EditPanels* editPanels() const { return panels_; }
    QPushButton* writeButton(int tag) const;
    QCheckBox* tagViewBox(int tag) const;
    QWidget* extraPanel() const;

    // Long operations.
    void SetBusyState(bool busy) { ops_.setBusy(busy); }
    bool busy() const { return ops_.busy(); }
    OperationState& operations() { return ops_; }

    // Close query; true when the window may close.
    bool FormCloseQuery();
    // The pop-up's entries as the rules leave them (for the pop-up and for tests).
    void PopupMenu1Popup();
    // The UI-state updater's work on the main thread.
    void UpdateUiState();

    // Selection of the view, kept in the rows of the store.
    void selectRows(const std::vector<int>& rows);
    void syncViewSelectionFromStore();

    // The parts and what they share.
    CommandRouter& router() { return *router_; }
    ListPane& listPane() { return *listPane_; }
    ListSorting& sorting() { return *sorting_; }
    SelectionCommands& selection() { return *selection_; }
    UndoCommands& undo() { return *undo_; }
    ControlRow& controls() { return *controls_; }
    TagEditing& editing() { return *editing_; }
    StringTools& stringTools() { return *stringTools_; }
    FetchCoordinator& fetch() { return *fetch_; }
    FileAdder& adder() { return *adder_; }
    PreviewPlayer& previewPlayer() { return *player_; }
    // The preview playback, for operations that rewrite or rename the file it plays.
    PlaybackController& playback();
    // The row the player marks, -1 for none.
    int playingIndex() const;
    // Timer1: the first tick shows the list; then the playback clock.
    QTimer& timer1() { return timer1_; }
    TagLoader& loader() { return *loader_; }
    WmaErrorGate& wmaGate() { return *wmaGate_; }
    GuiPrompt& guiPrompt() { return *guiPrompt_; }
    GenreTable& genres() { return genres_; }
    TagOptions& tagOptions() { return tagOptions_; }
    bool closing() const { return closing_; }
    QWidget* bottomPanel() const { return bottom_; }
    QColor boxFieldColour() const;

    // Access for the tests, the benchmark and the screenshots.
    RowStore& rowStore() { return store_; }
    BackgroundWork& background();
    TMyListView* listView() const;
    ListModel* listModel() const;
    TStatusBar* statusPanels() const;
    QAction* action(Cmd id) const;
    QAction* popupAction(Cmd id) const; // the list pop-up's entry of the command
    QMenu* popupMenu() const;
    QToolButton* toolButton(Cmd id) const;
    QToolBar* toolBar() const;
    QWidget* mainTagBox() const;
    QWidget* commentTagBox() const;
    QComboBox* v1GenreBox() const;
    QComboBox* v2GenreBox() const;
    QAbstractButton* cancelSwitch() const;
    QProgressBar* progressBar1() const;
    QProgressBar* progressBar2() const;
    Settings& settings() { return settings_; }
    const Folders& folders() const { return folders_; }
    const ColumnLayout& columnLayout() const;
    const QStringList& artistList() const;
    // Replaces the dialogs' prompt (tests answer questions with it).
    void setPrompt(UserPrompt* prompt) { prompt_ = prompt; }
    // The prompt and the dialogs to open: each opens with the UI-state updater waiting.
    UserPrompt& prompt();
    // Replaces the dialogs the commands open (tests answer them with a script);
    // nullptr: the real dialogs.
    void setDialogs(WindowDialogs* dialogs);
    WindowDialogs& dialogs() { return *modalDialogs_; }
    int gatheringsRun() const;
    bool companionCalled() const { return companion_; }
    // Whether the "Open with" entry existed at start-up (the options dialog's first state).
    bool sendToShortcutFound() const { return sendToLinked_; }

Q_SIGNALS:
    void gatheringFinished();
    void fetchFinished();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void registerCommands();
    void readSettings();
    void applyLayoutSettings();
    void applyColourScheme();
    void FirstShow();
    void Timer1Timer();
    void FormClose();
    void collectSettings();
    void applyCommandAvailability();
    void onCopyData(quint32 id, const QByteArray& payload);

    StartOptions options_;
    Folders folders_;
    Settings settings_;
    QString settingsPath_;
    QString startDirectory_;
    TagOptions tagOptions_;
    GenreTable genres_;
    RowStore store_;
    OperationState ops_;
    std::unique_ptr<GuiPrompt> guiPrompt_;
    UserPrompt* prompt_ = nullptr;
    std::unique_ptr<UserPrompt> promptProxy_; // what the core holds: the current prompt, modal
    std::unique_ptr<WindowDialogs> qtDialogs_;
    WindowDialogs* dialogs_ = nullptr;
    std::unique_ptr<WindowDialogs> modalDialogs_; // what the parts open: dialogs_ under the modal guard
    std::unique_ptr<WmaErrorGate> wmaGate_;
    std::unique_ptr<TagLoader> loader_;

    // the parts (Qt children of the window, except the fetch coordinator)
    CommandRouter* router_ = nullptr;
    ListPane* listPane_ = nullptr;
    ListSorting* sorting_ = nullptr;
    SelectionCommands* selection_ = nullptr;
    UndoCommands* undo_ = nullptr;
    EditPanels* panels_ = nullptr;
    ControlRow* controls_ = nullptr;
    TagEditing* editing_ = nullptr;
    TagTools* tagTools_ = nullptr;
    StringTools* stringTools_ = nullptr;
    FileAdder* adder_ = nullptr;
    PreviewPlayer* player_ = nullptr;
    std::unique_ptr<FetchCoordinator> fetch_;
    QWidget* bottom_ = nullptr;
    QTimer timer1_;
    QColor boxFieldColour_;

    bool closing_ = false;
    bool firstShown_ = false;
    bool timer1First_ = true;
    bool companion_ = false;
    bool playAfterAdd_ = false;
    bool sendToLinked_ = false;
    bool hadSelection_ = false;
    bool hadRows_ = false;
    bool uiStateKnown_ = false;
    std::unique_ptr<InstanceServer> instance_;
};

} // namespace quillory

#pragma once
// The file-renaming page of the string dialog: the switches, separators and order
// that make each row's new name, the list of current and new names (sortable, one
// name editable in place), its pop-up, and OK's renaming of the whole batch. The
// names and the renaming are the core's (tools/Rename); this page only shows them.
#include "tools/Rename.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTableView;
class QToolButton;

namespace quillory {

class RenameListModel;

// What the page needs of the window for one showing.
struct RenameHost {
    RowStore* store = nullptr;
    Settings* settings = nullptr; // "str0" to "str2" and "itemstr"
    UserPrompt* prompt = nullptr;
    QColor textColour;           // the main list's
    bool gridLines = false;      // the main list's "listline"
    // Rows moved to new paths: the main list repaints.
    std::function<void()> rowsRenamed;
    // Rows left the batch and were deselected in the main list.
    std::function<void()> selectionChanged;
    // Around the renaming of one file: the player lets go of it and plays on.
    std::function<bool(const QString& path)> suspendPlaybackFor;
    std::function<void(bool wasPlaying, const QString& newPath)> resumePlayback;
};

enum class RenameSwitch { AddTrack, RemoveTrack, FirstField, SecondField, Title };

inline const QString kFileRenameTitle = QStringLiteral("ファイル名の変更");
inline const QString kRenameConfirmTitle = QStringLiteral("ファイル名の変更確認");
inline const QString kRenameConfirmText =
    QStringLiteral("個のファイル名が変更されます。\n\nファイル名を変更してもよろしいですか？");
inline const QString kRenameNameBoxTitle = QStringLiteral("名前の変更");
inline const QString kRenameNameBoxPrompt = QStringLiteral("新しい名前を入力");

class RenamePage : public QWidget {
    Q_OBJECT
public:
    explicit RenamePage(QWidget* parent);
    ~RenamePage() override;

    // A showing over the batch (store indexes in list order): the switches are
    // released, the separators and order are the stored ones.
    void start(const RenameHost& host, std::vector<int> batch);
    // After the showing: the separators and order go to the settings, the list goes.
    void finish();
    // OK: asks "ファイル名の変更確認" when some file would change and renames them all
    // on Yes (in list order).
    void confirmAndRename();

    const std::vector<RenameEntry>& entries() const { return entries_; }
    const RenameSettings& options() const { return options_; }

    // The controls, for the tests and the screenshots.
    QToolButton* switchButton(RenameSwitch which) const;
    QLineEdit* separatorEdit(SeparatorKind kind) const;
    QListWidget* orderList() const { return order_; }
    QToolButton* upButton() const { return up_; }
    QTableView* list() const { return list_; }
    QLabel* counter() const { return counter_; }
    QLabel* statusLine() const { return status_; }
    QAction* editAction() const { return edit_; }
    QAction* selectChangedAction() const { return selectChanged_; }
    QAction* invertSelectionAction() const { return invert_; }
    QAction* copyAction(int column) const; // ColArtist, ColAlbum or ColTitle
    QAction* applyAction() const { return apply_; }
    QAction* revertAction() const { return revert_; }
    QAction* deleteAction() const { return delete_; }
    // The pop-up's entries as they stand for the list's selection.
    void prepareMenu();
    // The list's selected rows, in list order.
    std::vector<int> selectedRows() const;

    // Edits the row's current name: in place, or by the input box when the name
    // cannot be shown as it is.
    void editName(int row);
    // A typed name for the row (what the in-place editor commits): checked, taken and
    // the file renamed at once; false when refused.
    bool setName(int row, const QString& typed);
    // A click on a column's header.
    void sortBy(int column);
    // Stands in for the input box "名前の変更" (tests): the preset name in, the name
    // typed out, nothing for Cancel.
    std::function<std::optional<QString>(const QString& preset)> askName;

Q_SIGNALS:
    // The batch lost rows or the counter changed.
    void batchChanged();

private:
    void switchClicked();
    void separatorChanged(SeparatorKind kind);
    void moveOrderUp();
    void showOrder();
    void recompute();
    void refreshList(bool rowsChanged);
    void showSelectedPath();
    void selectChangedRows();
    void invertSelection();
    void copyField(int column);
    void applySelected();
    void revertSelected();
    void dropSelected();
    RenameOutcome withPlayback(const QString& path, const std::function<RenameOutcome()>& rename);

    RenameHost host_;
    std::vector<RenameEntry> entries_;
    RenameSettings options_;
    bool loaded_ = false;
    bool filling_ = false;
    bool descending_[3] = {false, false, false}; // each column's direction, for the program's run

    QToolButton* switches_[5] = {};
    QLineEdit* separators_[3] = {}; // first, second, track
    QListWidget* order_ = nullptr;
    QToolButton* up_ = nullptr;
    QTableView* list_ = nullptr;
    RenameListModel* model_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* status_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* selectChanged_ = nullptr;
    QAction* invert_ = nullptr;
    QAction* copy_[3] = {};
    QAction* apply_ = nullptr;
    QAction* revert_ = nullptr;
    QAction* delete_ = nullptr;
    QMenu* selectMenu_ = nullptr;
    QMenu* copyMenu_ = nullptr;

    friend class RenameListModel;
};

} // namespace quillory

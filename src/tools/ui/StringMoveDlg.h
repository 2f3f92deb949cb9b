#pragma once
// The string conversion dialog (TStringMoveDlg): one text field of the rows of a batch
// changed by a conversion ("変換") or by an edit around a target string ("挿入・置換"),
// with a preview of every row's current and new text. The texts come from
// ComputeTextToolChange; OK and the preview's "適用" put them into the rows through the
// window's row edit (ApplyFieldToRow), nothing is written to the files here. The
// dialog is made once and keeps its choices for the program's run.
#include "app/FieldEditing.h"
#include "tools/StringConvert.h"
#include "tools/ui/RenamePage.h"

#include <QDialog>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;

namespace quillory {

class StringMovePreview;

// What the dialog needs of the window for one showing.
struct StringMoveHost {
    RowStore* store = nullptr;
    // The row edit's context (state, genres, prompt) of the moment.
    std::function<EditContext()> editContext;
    // Rows were edited: the window recounts its write buttons and repaints.
    std::function<void()> rowsEdited;
    // The store's selection changed (rows dropped from the batch): the list follows.
    std::function<void()> selectionChanged;
    // The "exclusion list" setting the capitalisation reads and "先頭大文字の登録" sets.
    QString* capitalExceptions = nullptr;
    QString programFolder; // for the help page
    UserPrompt* prompt = nullptr;
};

inline const QString kStringConvertTitle = QStringLiteral("文字列の変換");
inline const QString kStringInsertTitle = QStringLiteral("文字列の挿入と置換");
inline const QString kCapitalListTitle = QStringLiteral("先頭大文字の登録");
inline const QString kCapitalListPrompt = QStringLiteral("アルファベットと区別しない文字 (例) It'S → It's");

class TStringMoveDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStringMoveDlg(QWidget* owner);
    ~TStringMoveDlg() override;

    // A showing over the batch (store indexes in list order, as GatherTextBatch gave
    // them). currentField: the window's current column; its item is chosen when the
    // list offers it, else "タイトル".
    void start(const StringMoveHost& host, std::vector<int> batch, int currentField);
    // A showing of the file-renaming page over the batch (every selected row).
    void startRename(const RenameHost& host, std::vector<int> batch, const QString& programFolder);
    // After the showing: the working list goes.
    void finish();
    // The renaming page is the one shown.
    bool renaming() const { return renaming_; }
    RenamePage* renamePage() const { return rename_; }

    // The job the controls describe now.
    TextToolJob job() const;
    // The job the preview was computed with.
    const TextToolJob& previewJob() const { return previewJob_; }
    // The store indexes still in the batch.
    const std::vector<int>& batch() const { return batch_; }
    // The rows' new texts, as the preview shows them.
    const std::vector<TextToolChange>& changes() const { return changes_; }

    // Puts the new texts of the batch positions into the rows (all on OK).
    void applyRows(const std::vector<int>& positions);

    // The controls, for the window's tests and the screenshots.
    QTabWidget* pages() const { return pages_; }
    QComboBox* fieldBox(int page) const { return fieldBox_[page]; }
    QAbstractButton* optionButton(ConvertOption option) const;
    QCheckBox* widthBox(WidthClass c) const;
    QLabel* directionLabel() const { return direction_; }
    QAbstractButton* operationButton(TargetEditOp op) const;
    QLineEdit* targetEdit() const { return target_; }
    QLineEdit* textEdit() const { return text_; }
    QLabel* textLabel() const { return textLabel_; }
    QComboBox* sideBox() const { return side_; }
    QLabel* sideSuffix() const { return sideSuffix_; }
    QComboBox* destinationBox() const { return destination_; }
    QAbstractButton* prependButton() const;
    QAbstractButton* appendButton() const;
    QCheckBox* deleteSourceBox() const { return deleteSource_; }
    QLabel* fieldLabel(int page) const { return fieldLabel_[page]; }
    QTableView* preview() const { return preview_; }
    QAction* applyAction() const { return applyAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* helpButton() const { return help_; }
    // Stands in for the input box of "先頭大文字の登録" (tests): gets the preset list,
    // returns the list entered or nothing for Cancel.
    std::function<std::optional<QString>(const QString& preset)> askCapitalList;
    // The right click on "単語の先頭大文字".
    void editCapitalList();
    // The preview rows chosen in the preview (batch positions).
    std::vector<int> previewSelection() const;
    // Its pop-up's entries as they stand for the preview's selection.
    void preparePreviewMenu();

public Q_SLOTS:
    void accept() override;

private:
    void buildConvertPage(QWidget* page);
    void buildInsertPage(QWidget* page);
    void fillFieldBoxes();
    void optionClicked(QAbstractButton* button);
    void widthClicked(QCheckBox* box);
    void operationChosen(TargetEditOp op);
    void updateLabels();
    void updateTitle();
    // rowsChanged: the batch lost rows or was made anew, not only new texts.
    void refreshPreview(bool rowsChanged = false);
    void applyPositions(const std::vector<int>& positions);
    void applySelected();
    void dropSelected();
    void showHelp();
    int fieldAt(const QComboBox* box) const;
    bool confirmLoss(const std::vector<int>& positions);

    StringMoveHost host_;
    std::vector<int> batch_;
    std::vector<TextToolChange> changes_;
    TextToolJob previewJob_;

    QTabWidget* pages_ = nullptr;
    QComboBox* fieldBox_[2] = {};
    QLabel* fieldLabel_[2] = {};
    QButtonGroup* options_ = nullptr; // every option of both pages: one is checked
    std::map<ConvertOption, QRadioButton*> convertButtons_;
    std::map<TargetEditOp, QRadioButton*> operationButtons_;
    std::map<unsigned, QCheckBox*> widthBoxes_;
    QLabel* direction_ = nullptr;
    QLineEdit* target_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QComboBox* side_ = nullptr;
    QLabel* sideSuffix_ = nullptr;
    QComboBox* destination_ = nullptr;
    QRadioButton* prepend_ = nullptr;
    QRadioButton* append_ = nullptr;
    QCheckBox* deleteSource_ = nullptr;
    QTableView* preview_ = nullptr;
    StringMovePreview* model_ = nullptr;
    QAction* applyAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* help_ = nullptr;
    RenamePage* rename_ = nullptr;
    bool renaming_ = false;
    void showPage(bool renaming);
    bool filling_ = false; // the controls are being set, not chosen
    bool v2Shown_ = true;
    int sidesFor_ = -1; // the operation the side list was filled for
};

} // namespace quillory

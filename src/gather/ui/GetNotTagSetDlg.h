#pragma once
// The dialog of "タグが未設定のファイルだけを追加(&T)" (TGetNotTagSetDlg): the fields to
// examine and the file types, over the boxes' state kept by the core.
#include <QColor>
#include <QDialog>
#include <array>

class QCheckBox;
class QPushButton;

namespace quillory {

class UntaggedDialogState;

inline const QString kUntaggedDialogCaption = QStringLiteral("未設定ファイルの追加");
inline const QString kUntaggedFolderTitle = QStringLiteral("未設定タグを検索するフォルダを選択");

class TGetNotTagSetDlg : public QDialog {
    Q_OBJECT
public:
    // panel: the main window's panel colour. The boxes show state and change it as
    // they are clicked; OK accepts (the caller confirms the state).
    TGetNotTagSetDlg(QWidget* owner, UntaggedDialogState& state, const QColor& panel);

    QCheckBox* fieldBox(int tag) const { return fields_[std::size_t(tag)]; }
    QCheckBox* typeBox(int index) const { return types_[std::size_t(index)]; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void showEnabledFields();

    UntaggedDialogState& state_;
    std::array<QCheckBox*, 15> fields_{};
    std::array<QCheckBox*, 4> types_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace quillory

#pragma once
// The find dialog: the fields to look in (check boxes, "全ての項目" excluding the
// others), the text to look for, and the two buttons that fill the text from the
// clipboard or from the selected row's cell.
#include "app/ListSort.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillory {

class TFindDlg : public QDialog {
    Q_OBJECT
public:
    // selectedItem: the text "選択項目" puts into the box; nothing disables the button.
    TFindDlg(QWidget* parent, const SearchSpec& preset, const std::optional<QString>& selectedItem);
    SearchSpec search() const;

private:
    unsigned checkedFields() const;
    void setCheckedFields(unsigned fields);
    void allToggled(bool checked);
    void updateOk();

    std::vector<std::pair<QCheckBox*, unsigned>> boxes_;
    QCheckBox* allBox_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace quillory

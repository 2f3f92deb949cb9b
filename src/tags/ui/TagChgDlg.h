#pragma once
// The conversion dialog: the target version or form, the text code, unsynchronisation
// and the UTF-16 byte order, kept consistent by the combination rules on every change.
#include "tags/TagConvert.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;

namespace quillory {

class TTagChgDlg : public QDialog {
    Q_OBJECT
public:
    TTagChgDlg(QWidget* parent, const QString& caption, const QString& explanation, const ConvertChoice& preset);
    ConvertChoice choice() const;

private:
    void ComboBox1Change();

    QComboBox* comboBox1_;
    QComboBox* comboBox2_;
    QCheckBox* checkBox1_;
    QCheckBox* checkBox2_;
    QLabel* label3_;
};

} // namespace quillory

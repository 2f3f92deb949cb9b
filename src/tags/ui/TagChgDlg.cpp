/*
 * Builds the conversion dialog from a preset and keeps its four controls consistent. A change in
 * either combo runs the widgets' state through ApplyConvertRules, writes the resulting text code
 * back into the second combo, and enables or disables the two check boxes from the result.
 * choice() passes what the widgets show through the same rules, so the caller always gets a
 * combination those rules produced.
 */
#include "tags/ui/TagChgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

TTagChgDlg::TTagChgDlg(QWidget* parent, const QString& caption, const QString& explanation,
                       const ConvertChoice& preset)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TTagChgDlg"));
    setWindowTitle(caption);
    auto* grid = new QGridLayout;
    auto* label1 = new QLabel(QStringLiteral("タグバージョン、形式"), this);
    comboBox1_ = new QComboBox(this);
    comboBox1_->setObjectName(QStringLiteral("ComboBox1"));
    comboBox1_->addItems({QStringLiteral("RIFF MP3"), QStringLiteral("ID3 ver2.2"), QStringLiteral("ID3 ver2.3"),
                          QStringLiteral("ID3 ver2.4")});
    auto* label2 = new QLabel(QStringLiteral("文字コード"), this);
    comboBox2_ = new QComboBox(this);
    comboBox2_->setObjectName(QStringLiteral("ComboBox2"));
    comboBox2_->addItems({QStringLiteral("Shift-JIS"), QStringLiteral("UTF-16"), QStringLiteral("UTF-8")});
    checkBox1_ = new QCheckBox(QStringLiteral("非同期化"), this);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox2_ = new QCheckBox(QStringLiteral("ビッグエンディアン"), this);
    checkBox2_->setObjectName(QStringLiteral("CheckBox2"));
    checkBox2_->setToolTip(QStringLiteral("UTF-16での格納順序"));
    label3_ = new QLabel(explanation, this);
    label3_->setObjectName(QStringLiteral("Label3"));
    grid->addWidget(label1, 0, 0);
    grid->addWidget(comboBox1_, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(comboBox2_, 1, 1);
    grid->addWidget(checkBox1_, 2, 0);
    grid->addWidget(checkBox2_, 2, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(label3_);
    layout->addWidget(buttons);

    // The preset goes in before the change handlers are connected, so these calls run no handler;
    // the explicit ComboBox1Change call at the end applies the rules to the preset once.
    comboBox1_->setCurrentIndex(preset.format);
    comboBox2_->setCurrentIndex(preset.code);
    checkBox1_->setChecked(preset.unsync);
    checkBox2_->setChecked(preset.bigEndian);
    connect(comboBox1_, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    // The text-code combo shares the handler, so the code shown is always the one the rules return
    // for the chosen format.
    connect(comboBox2_, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    ComboBox1Change();
}

void TTagChgDlg::ComboBox1Change()
{
    const ConvertChoice c = ApplyConvertRules(choice());
    // Without the blocker, setting comboBox2_ here would emit currentIndexChanged and re-enter
    // this handler.
    const QSignalBlocker block(comboBox2_);
    comboBox2_->setCurrentIndex(c.code);
    // Only the enabled state changes here; a disabled box keeps its check, which choice() reads
    // and hands to the rules.
    checkBox1_->setEnabled(c.unsyncEnabled);
    checkBox2_->setEnabled(c.bigEndianEnabled);
}

ConvertChoice TTagChgDlg::choice() const
{
    ConvertChoice c;
    c.format = comboBox1_->currentIndex();
    c.code = comboBox2_->currentIndex();
    c.unsync = checkBox1_->isChecked();
    c.bigEndian = checkBox2_->isChecked();
    return ApplyConvertRules(c);
}

} // namespace quillory

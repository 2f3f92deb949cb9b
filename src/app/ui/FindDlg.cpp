/*
 * Builds the find dialog and keeps its check boxes and OK button consistent. Each of the six field
 * boxes is paired with its bit in boxes_. checkedFields ORs the bits of the ticked boxes, adding
 * FindAll when "全ての項目" is ticked, and setCheckedFields writes a mask back with each box's signals
 * blocked. Toggling the all box sends the current mask through ToggleFindAll and writes the result
 * back. Every toggle and every text change asks FindOkEnabled whether OK may be pressed, and
 * search() returns the text with the mask.
 */
#include "app/ui/FindDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillory {

TFindDlg::TFindDlg(QWidget* parent, const SearchSpec& preset, const std::optional<QString>& selectedItem)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFindDlg"));
    setWindowTitle(QStringLiteral("検索"));
    auto* fieldsBox = new QGroupBox(QStringLiteral("検索する項目にチェックを付けて下さい"), this);
    auto* grid = new QGridLayout(fieldsBox);
    // The order of this table sets the grid: box n goes to row n/3, column n%3. For example, the
    // fifth entry, "作曲者" (n=4), lands at row 1, column 1; the all box spans row 2.
    const std::pair<const char16_t*, unsigned> kBoxes[] = {
        {u"タイトル", FindTitle}, {u"アーティスト", FindArtist}, {u"アルバム", FindAlbum},
        {u"ジャンル", FindGenre}, {u"作曲者", FindComposer},     {u"作詞者", FindLyricist},
    };
    int n = 0;
    for (const auto& [caption, bit] : kBoxes) {
        auto* box = new QCheckBox(QString::fromUtf16(caption), fieldsBox);
        // The field boxes are named CheckBox1 to CheckBox6, and the all box is named CheckBox7.
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        grid->addWidget(box, n / 3, n % 3);
        boxes_.emplace_back(box, bit);
        connect(box, &QCheckBox::toggled, this, &TFindDlg::updateOk);
        ++n;
    }
    allBox_ = new QCheckBox(QStringLiteral("全ての項目"), fieldsBox);
    allBox_->setObjectName(QStringLiteral("CheckBox7"));
    grid->addWidget(allBox_, 2, 0, 1, 3);

    auto* textLabel = new QLabel(QStringLiteral("検索する文字"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Edit1"));
    edit_->setMinimumWidth(320);
    textLabel->setBuddy(edit_);
    auto* clipButton = new QPushButton(QStringLiteral("クリップボード"), this);
    clipButton->setObjectName(QStringLiteral("ClipboardButton"));
    auto* itemButton = new QPushButton(QStringLiteral("選択項目"), this);
    itemButton->setObjectName(QStringLiteral("SelectedItemButton"));
    itemButton->setEnabled(selectedItem.has_value());
    connect(clipButton, &QPushButton::clicked, this, [this] { edit_->setText(QApplication::clipboard()->text()); });
    // The item text is captured once at construction and is empty when none was given; the button
    // is then disabled anyway.
    const QString item = selectedItem.value_or(QString());
    connect(itemButton, &QPushButton::clicked, this, [this, item] { edit_->setText(item); });
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(textLabel);
    textRow->addWidget(edit_, 1);
    auto* fillRow = new QHBoxLayout;
    fillRow->addStretch(1);
    fillRow->addWidget(clipButton);
    fillRow->addWidget(itemButton);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("OKButton"));
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fieldsBox);
    layout->addLayout(textRow);
    layout->addLayout(fillRow);
    layout->addWidget(buttons);

    // The preset is applied before the all box and the text box are connected, so loading it
    // triggers no handler; updateOk then runs once by hand.
    setCheckedFields(preset.fields);
    edit_->setText(preset.text);
    // The preset text is selected, so typing replaces it.
    edit_->selectAll();
    connect(allBox_, &QCheckBox::toggled, this, &TFindDlg::allToggled);
    connect(edit_, &QLineEdit::textChanged, this, &TFindDlg::updateOk);
    updateOk();
}

unsigned TFindDlg::checkedFields() const
{
    unsigned fields = allBox_->isChecked() ? unsigned(FindAll) : 0u;
    for (const auto& [box, bit] : boxes_)
        if (box->isChecked())
            fields |= bit;
    return fields;
}

void TFindDlg::setCheckedFields(unsigned fields)
{
    for (const auto& [box, bit] : boxes_) {
        const QSignalBlocker block(box);
        box->setChecked((fields & bit) != 0);
    }
    const QSignalBlocker block(allBox_);
    allBox_->setChecked((fields & FindAll) != 0);
}

void TFindDlg::allToggled(bool checked)
{
    // The current mask, including the all bit, is passed through ToggleFindAll along with the new
    // state. The result is written back without signals, so updateOk is called here explicitly.
    setCheckedFields(ToggleFindAll(checkedFields(), checked));
    updateOk();
}

void TFindDlg::updateOk()
{
    ok_->setEnabled(FindOkEnabled(edit_->text(), checkedFields()));
}

SearchSpec TFindDlg::search() const
{
    return SearchSpec{edit_->text(), checkedFields()};
}

} // namespace quillory

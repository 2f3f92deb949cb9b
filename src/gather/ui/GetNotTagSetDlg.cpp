/*
 * Builds the checkbox dialog over an UntaggedDialogState, which stays the only record of what is
 * ticked. Field boxes write each toggle straight into the state. Type boxes pass the click to the
 * state and then call showEnabledFields, which copies the enabled and checked marks of all 15
 * field boxes back from the state. OK and Cancel only accept or reject; the caller decides what to
 * do with the state afterwards.
 */
#include "gather/ui/GetNotTagSetDlg.h"

#include "gather/Untagged.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

// fields_ and types_ in the header are fixed arrays of 15 and 4, so a change in either count stops
// the build here instead of overrunning them.
static_assert(kUntaggedFieldCount == 15 && kUntaggedTypeCount == 4);

namespace {

// The view need not end in a null character, so its length is passed explicitly.
QString text(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

constexpr int kFieldRows = 5;

} // namespace

TGetNotTagSetDlg::TGetNotTagSetDlg(QWidget* owner, UntaggedDialogState& state, const QColor& panel)
    : QDialog(owner), state_(state)
{
    setObjectName(QStringLiteral("TGetNotTagSetDlg"));
    setWindowTitle(kUntaggedDialogCaption);
    if (panel.isValid()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, panel);
        setPalette(pal);
        setAutoFillBackground(true);
    }
    auto* outer = new QVBoxLayout(this);
    auto* explanation = new QLabel(
        QStringLiteral("調べる項目名を選択して下さい。\n選択したタグの内容が未設定のファイルだけをリストに追加します。"), this);
    explanation->setTextFormat(Qt::PlainText);
    outer->addWidget(explanation);

    auto* grid = new QGridLayout;
    for (int tag = 0; tag < kUntaggedFieldCount; ++tag) {
        auto* box = new QCheckBox(text(UntaggedFieldBoxes()[std::size_t(tag)].caption), this);
        box->setObjectName(QStringLiteral("FieldBox%1").arg(tag));
        box->setChecked(state_.fieldChecked(tag));
        // toggled also fires on the setChecked calls in showEnabledFields, which then write back
        // the value the state already holds.
        connect(box, &QCheckBox::toggled, this, [this, tag](bool on) { state_.setFieldChecked(tag, on); });
        // Fills columns top to bottom, five rows each: tag 7 goes to row 2, column 1, so the 15
        // fields make three columns.
        grid->addWidget(box, tag % kFieldRows, tag / kFieldRows);
        fields_[std::size_t(tag)] = box;
    }
    outer->addLayout(grid);

    outer->addWidget(new QLabel(QStringLiteral("この処理の対象とするファイルにチェックを付ける"), this));
    auto* typeRow = new QHBoxLayout;
    for (int i = 0; i < kUntaggedTypeCount; ++i) {
        const UntaggedTypeBox& def = UntaggedTypeBoxes()[std::size_t(i)];
        auto* box = new QCheckBox(text(def.caption), this);
        box->setObjectName(QStringLiteral("TypeBox%1").arg(i));
        box->setToolTip(text(def.hint));
        box->setChecked(state_.typeChecked(i));
        // A click, not a programmatic check: the field boxes follow the kinds ticked.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            state_.clickType(i, on);
            showEnabledFields();
        });
        typeRow->addWidget(box);
        types_[std::size_t(i)] = box;
    }
    typeRow->addStretch();
    outer->addLayout(typeRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Runs only once every field box exists, because showEnabledFields dereferences all of
    // fields_.
    showEnabledFields();
}

void TGetNotTagSetDlg::showEnabledFields()
{
    for (int tag = 0; tag < kUntaggedFieldCount; ++tag) {
        QCheckBox* box = fields_[std::size_t(tag)];
        // Whether a box is enabled comes from the state, which derives it from the types currently
        // ticked.
        box->setEnabled(state_.fieldEnabled(tag));
        // The state may have cleared a box (ID3v1 view); a disabled box keeps its mark.
        if (box->isChecked() != state_.fieldChecked(tag))
            box->setChecked(state_.fieldChecked(tag));
    }
}

} // namespace quillory

/*
 * Builds the deletion confirmation around a copy of the request's creation settings. The request
 * decides whether the rebuild box is visible and enabled; the settings line and "設定" appear only
 * while the box is checked. Button1Click lets TTagChgDlg edit the copy, and answer() returns it
 * with the rebuild decision, so the caller's own options stay untouched.
 */
#include "tags/ui/TagDeleteDlg.h"

#include "tags/TagConvert.h"
#include "tags/ui/TagChgDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillory {

TTagDeleteMsgDlg::TTagDeleteMsgDlg(QWidget* parent, const TagDeleteRequest& request)
    : QDialog(parent), settings_(request.settings)
{
    setObjectName(QStringLiteral("TTagDeleteMsgDlg"));
    setWindowTitle(QStringLiteral("タグの削除確認"));
    auto* label1 = new QLabel(request.question, this);
    label1->setObjectName(QStringLiteral("Label1"));
    checkBox1_ = new QCheckBox(QStringLiteral("リストの内容でタグを再構築する（WAVは除く）"), this);
    checkBox1_->setObjectName(QStringLiteral("CheckBox1"));
    checkBox1_->setVisible(request.rebuildShown);
    checkBox1_->setEnabled(request.rebuildEnabled);
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    button1_ = new QPushButton(QStringLiteral("設定"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setToolTip(QStringLiteral("MP3の設定"));
    button1_->setStatusTip(QStringLiteral("MP3形式のファイルにだけ適用する"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* extra = new QHBoxLayout;
    extra->addWidget(label2_, 1);
    extra->addWidget(button1_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(checkBox1_);
    layout->addLayout(extra);
    layout->addWidget(buttons);
    // Checking the box enlarges the dialog with the settings and "設定".
    auto showExtra = [this](bool on) {
        label2_->setVisible(on);
        button1_->setVisible(on);
        adjustSize();
    };
    connect(checkBox1_, &QCheckBox::toggled, this, showExtra);
    connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
    showSettings();
    // Starts collapsed: the box starts unchecked, and toggled is not emitted for that initial
    // state.
    showExtra(false);
}

void TTagDeleteMsgDlg::showSettings()
{
    // The tooltip names the form when versionIndex is 0 (RIFF MP3 in the conversion combo), and
    // otherwise the tag version and text code.
    label2_->setText(TagCreationSettingsText(settings_));
    label2_->setToolTip(QStringLiteral("再構築する") +
                        (settings_.versionIndex == 0 ? QStringLiteral("形式") : QStringLiteral("タグのバージョンと文字コード")));
}

void TTagDeleteMsgDlg::Button1Click()
{
    ConvertChoice preset;
    preset.format = settings_.versionIndex;
    preset.code = settings_.encodingIndex;
    // The options store littleEndian, while the dialog has a big-endian box: littleEndian true
    // opens it unchecked.
    preset.bigEndian = !settings_.littleEndian;
    preset.unsync = settings_.unsynchronise;
    TTagChgDlg dlg(this, QStringLiteral("設定の変更"), QStringLiteral("タグの作成設定を上記の内容に変更します。"),
                   ApplyConvertRules(preset));
    // Cancel leaves settings_ and the shown text as they were.
    if (dlg.exec() != QDialog::Accepted)
        return;
    ApplyChoiceToOptions(dlg.choice(), settings_);
    showSettings();
}

TagDeleteAnswer TTagDeleteMsgDlg::answer() const
{
    // isHidden looks only at the box's own flag and still holds after the dialog has closed, when
    // isVisible would be false; a hidden or disabled box counts as unchecked whatever its check.
    return {!checkBox1_->isHidden() && checkBox1_->isEnabled() && checkBox1_->isChecked(), settings_};
}

} // namespace quillory

// The tag panels: the main tag box (the v2 and v1 panels, the tag copy and the
// picture column), the comment box and the "その他" panel; the edit boxes in them as
// one set addressed by EditBox; the genre, artist and drop-down lists they offer; the
// tag view's layout on them.
#include "app/ui/EditPanels.h"

#include "model/TagOptions.h"

#include "app/CommandTable.h"
#include "app/DataFiles.h"
#include "app/FieldEditing.h"
#include "app/GenreLists.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/ControlRow.h"
#include "app/ui/MainWindow.h"
#include "app/ui/LongOperation.h"
#include "app/ui/WindowDialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QWidget>

namespace quillory {

namespace {

// Pairs a box of the EditBox set with the object name its widget is given in the build functions;
// addExtraPanel looks each name up to fill widgets_.
struct BoxName {
    EditBox box;
    const char* name;
};
// Each name here has to match a setObjectName call in a build function exactly, since the lookup
// is by string. A name with no matching widget leaves that slot of widgets_ null, and text,
// setText, setColour and setActiveBackground then skip the box.
constexpr BoxName kBoxNames[] = {
    {EditBox::V1Title, "Edit1"},           {EditBox::V1Artist, "ComboBox3"},
    {EditBox::V1Album, "Edit3"},           {EditBox::V1Genre, "ComboBox1"},
    {EditBox::V1Track, "Edit4"},           {EditBox::V1Year, "Edit5"},
    {EditBox::V1Comment, "Memo1"},         {EditBox::V2Title, "WideTitleEdit"},
    {EditBox::V2Artist, "WideArtistCombo"}, {EditBox::V2Album, "WideAlbumEdit"},
    {EditBox::V2Genre, "ComboBox2"},       {EditBox::V2Track, "Edit9"},
    {EditBox::V2Year, "Edit10"},           {EditBox::V2Comment, "WideCommentMemo"},
    {EditBox::Composer, "WideComposerEdit"}, {EditBox::Lyricist, "WideLyricistEdit"},
    {EditBox::Label, "Edit13"},            {EditBox::DiscNumber, "Edit15"},
    {EditBox::DiscCount, "Edit14"},        {EditBox::Copyright, "NewComboBox1"},
    {EditBox::Encoder, "NewComboBox2"},    {EditBox::Url, "Edit18"},
    {EditBox::Lyrics, "Memo3"},
};

// The picture label is 4 pixels smaller each way, so 84 gives an 80 by 80 picture inside the fixed
// column.
constexpr int kPictureColumnWidth = 84;

// Right alignment keeps each caption against the box beside it in the grid's first column.
QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The hint string is passed whole; ShortHint and LongHint pick the tooltip and the status-bar text
// out of it.
QCheckBox* checkBox(const QString& objectName, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(objectName);
    c->setToolTip(ShortHint(hint));
    c->setStatusTip(LongHint(hint));
    return c;
}

// A maxLength of zero or less leaves Qt's own limit in place. The v1 panel passes 30 for title and
// album, 3 for track and 4 for year.
QLineEdit* lineEdit(const QString& objectName, QWidget* parent, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// With NoInsert, pressing Enter in an editable box keeps the typed text as edit text instead of
// adding it to the list.
QComboBox* comboBox(const QString& objectName, bool editable, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(objectName);
    // Long genre and artist names must not widen the window.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Six characters is the width the box asks for whatever its items hold.
    c->setMinimumContentsLength(6);
    c->setEditable(editable);
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QColor toColour(BoxRgb c)
{
    return QColor(c.r, c.g, c.b);
}

} // namespace

// Only the main tag box and the comment box are built here. widgets_ stays all null until
// addExtraPanel runs, so widget() returns null for every box before then, and no box emits
// changed, focused or left.
EditPanels::EditPanels(TDU3ZiruVozivDlg& window, QWidget* bottom) : QObject(&window), window_(window)
{
    mainBox_ = buildMainTagBox(bottom);
    commentBox_ = buildCommentBox(bottom);
}

// Run once, after the constructor. The extra panel has to exist before the lookup, because five of
// the names in kBoxNames live in it.
void EditPanels::addExtraPanel(QWidget* bottom)
{
    extraPanel_ = buildExtraPanel(bottom);
    QWidget* const mainBox = mainBox_;
    QWidget* const commentBox = commentBox_;
    QWidget* const extraPanel = extraPanel_;
    // The containers are searched in the order main, comment, extra, and the first match wins.
    // findChild searches recursively, so widgets inside nested panels such as discRow_ are found
    // too.
    for (const BoxName& n : kBoxNames) {
        const QString name = QString::fromLatin1(n.name);
        QWidget* w = nullptr;
        for (QWidget* c : {mainBox, commentBox, extraPanel})
            if (c && !w)
                w = c->findChild<QWidget*>(name);
        widgets_[std::size_t(n.box)] = w;
        if (!w)
            continue;
        const EditBox box = n.box;
        // The filter feeds eventFilter, which turns focus changes on the box into the focused and
        // left signals.
        w->installEventFilter(this);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Every widget type's change signal ends in onEdited with the box's EditBox. An
            // editable combo reports each keystroke through editTextChanged, and a fixed one
            // reports a new selection through currentTextChanged.
            connect(e, &QLineEdit::textChanged, this, [this, box] { onEdited(box); });
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            connect(m, &QPlainTextEdit::textChanged, this, [this, box] { onEdited(box); });
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable()) {
                connect(c, &QComboBox::editTextChanged, this, [this, box] { onEdited(box); });
            } else {
                connect(c, &QComboBox::currentTextChanged, this, [this, box] { onEdited(box); });
            }
        }
    }
    // A double click on a multi-line box opens its larger editor.
    for (EditBox b : {EditBox::V2Comment, EditBox::Lyrics})
        if (auto* m = qobject_cast<QPlainTextEdit*>(widget(b)))
            m->viewport()->installEventFilter(this);
}

// Lays out the v2 panel (stretch 5), the copy column, the v1 panel (stretch 4) and the fixed-width
// picture column side by side in a box of fixed height.
QWidget* EditPanels::buildMainTagBox(QWidget* bottom)
{
    auto* box = new QFrame(bottom);
    box->setObjectName(QStringLiteral("MainTagBox"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setFixedHeight(kMainTagBoxHeight);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(4, 3, 4, 3);
    h->setSpacing(6);

    // The v2 panel.
    auto* v2 = new QWidget(box);
    v2->setObjectName(QStringLiteral("V2Panel"));
    auto* g2 = new QGridLayout(v2);
    g2->setContentsMargins(0, 0, 0, 0);
    g2->setHorizontalSpacing(4);
    g2->setVerticalSpacing(3);
    idTagV2ChkBox_ = checkBox(QStringLiteral("IDTagV2ChkBox"), QStringLiteral("ID3 Tag v2 or WMA"),
                              QStringLiteral("タグ情報の切換|MP3 Tag v2／WMAの情報を表示します。"), v2);
    idTagV2ChkBox_->setChecked(true);
    // The "tag" property is the number IDTagChkBoxMouseDown receives from the view boxes (2 here,
    // 1 for v1). The version and text-code combos get 255, which puts them at or above the 200
    // that clearAll skips.
    idTagV2ChkBox_->setProperty("tag", 2);
    tagDeleteV2_ = SmallButton(QStringLiteral("ID3TagV2DelSpBtn"), QStringLiteral("削除"), TagDeleteButtonHint(2), v2);
    tagDeleteV2_->setProperty("tag", 2);
    comboBox5_ = comboBox(QStringLiteral("ComboBox5"), false, v2);
    // The entries are UTF-16 views, so each is copied into a QString with its explicit length.
    for (std::u16string_view item : kVersionComboItems)
        comboBox5_->addItem(QString::fromUtf16(item.data(), qsizetype(item.size())));
    comboBox5_->setToolTip(QStringLiteral("MP3 Tag Version"));
    comboBox5_->setStatusTip(QStringLiteral("新規作成するタグのバージョンを指定する"));
    comboBox5_->setProperty("tag", 255);
    comboBox6_ = comboBox(QStringLiteral("ComboBox6"), false, v2);
    for (std::u16string_view item : kCodeComboItems)
        comboBox6_->addItem(QString::fromUtf16(item.data(), qsizetype(item.size())));
    comboBox6_->setToolTip(QStringLiteral("文字コード"));
    comboBox6_->setStatusTip(QStringLiteral("新規でタグを追加する時の文字コードを指定する"));
    comboBox6_->setProperty("tag", 255);
    auto* head2 = new QHBoxLayout;
    head2->addWidget(idTagV2ChkBox_);
    head2->addWidget(tagDeleteV2_);
    head2->addStretch();
    head2->addWidget(comboBox5_);
    head2->addWidget(comboBox6_);
    // The header row spans all six grid columns; the field rows below span columns 1 to 5.
    g2->addLayout(head2, 0, 0, 1, 6);
    auto* title2 = lineEdit(QStringLiteral("WideTitleEdit"), v2);
    v2Artist_ = comboBox(QStringLiteral("WideArtistCombo"), true, v2);
    v2Artist_->setMaxVisibleItems(20);
    auto* album2 = lineEdit(QStringLiteral("WideAlbumEdit"), v2);
    comboBox2_ = comboBox(QStringLiteral("ComboBox2"), true, v2);
    comboBox2_->setToolTip(QStringLiteral("ジャンル"));
    comboBox2_->setProperty("tag", 3);
    auto* genreEdit = SmallButton(QStringLiteral("SwitchButton2"), QStringLiteral("…"),
                                  QStringLiteral("ジャンルの編集|ジャンルのリストを編集します。"), v2);
    genreEdit->setFixedWidth(26);
    connect(genreEdit, &QPushButton::clicked, &window_, &TDU3ZiruVozivDlg::SwitchButton2Click);
    auto* track2 = lineEdit(QStringLiteral("Edit9"), v2);
    track2->setProperty("tag", 4);
    track2->setMaximumWidth(44);
    auto* year2 = lineEdit(QStringLiteral("Edit10"), v2);
    year2->setProperty("tag", 5);
    year2->setMaximumWidth(60);
    g2->addWidget(fieldLabel(QStringLiteral("タイトル"), v2), 1, 0);
    g2->addWidget(title2, 1, 1, 1, 5);
    g2->addWidget(fieldLabel(QStringLiteral("アーティスト"), v2), 2, 0);
    g2->addWidget(v2Artist_, 2, 1, 1, 5);
    g2->addWidget(fieldLabel(QStringLiteral("アルバム"), v2), 3, 0);
    g2->addWidget(album2, 3, 1, 1, 5);
    g2->addWidget(fieldLabel(QStringLiteral("ジャンル"), v2), 4, 0);
    auto* genreRow = new QHBoxLayout;
    genreRow->addWidget(comboBox2_, 1);
    genreRow->addWidget(genreEdit);
    // The genre row takes only column 1, leaving columns 2 to 5 for the Track and year labels and
    // boxes on the same row.
    g2->addLayout(genreRow, 4, 1);
    g2->addWidget(fieldLabel(QStringLiteral("Track"), v2), 4, 2);
    g2->addWidget(track2, 4, 3);
    g2->addWidget(fieldLabel(QStringLiteral("年"), v2), 4, 4);
    g2->addWidget(year2, 4, 5);
    auto* other = otherButton_ = SmallButton(QStringLiteral("SpeedButton12"), QStringLiteral("その他"),
                              QStringLiteral("他のタグ|v1では使用しません！"), v2);
    auto* expand = SmallButton(QStringLiteral("SpeedButton3"), QStringLiteral("▲"), QStringLiteral("拡張と収縮"), v2);
    auto* revert = SmallButton(QStringLiteral("SpeedButton11"), QStringLiteral("戻す"),
                               QStringLiteral("元に戻す|選択しているリストの変更した内容を元に戻す"), v2);
    auto* inputSw = inputSwBox_ = checkBox(QStringLiteral("InputSwBox"), QStringLiteral("Input"),
                             QStringLiteral("入力ボックス|ダブルクリックしたリスト項目の入力ボックスを表示する"), v2);
    inputSw->setChecked(true);
    auto* stamp = stampBox_ = checkBox(QStringLiteral("TimeStampChkBox"), QStringLiteral("Stamp"),
                           QStringLiteral("タイムスタンプ|編集したファイルに、現在の日付を設定する"), v2);
    scrollBox_ = checkBox(QStringLiteral("NewCheckBox3"), QStringLiteral("Scroll"),
                          QStringLiteral("スクロール|再生中のリストが隠れたとき見えるようにスクロールする"), v2);
    auto* foot2 = new QHBoxLayout;
    foot2->addWidget(other);
    foot2->addWidget(expand);
    foot2->addWidget(revert);
    foot2->addSpacing(8);
    foot2->addWidget(inputSw);
    foot2->addWidget(stamp);
    foot2->addWidget(scrollBox_);
    foot2->addStretch();
    g2->addLayout(foot2, 5, 0, 1, 6);
    // Column 1 takes the spare width, so the title, artist and album boxes grow with the panel
    // while the labels stay narrow.
    g2->setColumnStretch(1, 1);
    h->addWidget(v2, 5);

    // Copy between the two tags.
    auto* mid = new QWidget(box);
    auto* mv = new QVBoxLayout(mid);
    // The 24-pixel top margin starts the copy buttons lower than the panels' header rows.
    mv->setContentsMargins(0, 24, 0, 0);
    auto* copyToV1 = SmallButton(QStringLiteral("ID3TagCopySpBtn1"), QStringLiteral("→v1"),
                                 QStringLiteral("タグのコピー|選択した、ID3 Tag v2の内容をID3 Tag v1にコピーします。（複数可能）"), mid);
    copyToV1->setProperty("tag", 1);
    auto* copyToV2 = SmallButton(QStringLiteral("ID3TagCopySpBtn2"), QStringLiteral("←v2"),
                                 QStringLiteral("タグのコピー|選択した、ID3 Tag v1の内容をID3 Tag v2にコピーします。（複数可能）"), mid);
    copyToV2->setProperty("tag", 2);
    auto* empty = emptyBox_ = checkBox(QStringLiteral("EmptyChkBox"), QStringLiteral("Empty"),
                           QStringLiteral("空の項目だけにコピー|空の項目だけにTag情報をコピーする"), mid);
    empty->setChecked(true);
    mv->addWidget(copyToV1);
    mv->addWidget(copyToV2);
    mv->addWidget(empty);
    mv->addStretch();
    h->addWidget(mid);

    // The v1 panel.
    auto* v1 = new QWidget(box);
    v1->setObjectName(QStringLiteral("V1Panel"));
    auto* g1 = new QGridLayout(v1);
    g1->setContentsMargins(0, 0, 0, 0);
    g1->setHorizontalSpacing(4);
    g1->setVerticalSpacing(3);
    idTagV1ChkBox_ = checkBox(QStringLiteral("IDTagV1ChkBox"), QStringLiteral("ID3 Tag v1"),
                              QStringLiteral("タグ情報の切換|Tag v1の情報を表示します。"), v1);
    idTagV1ChkBox_->setProperty("tag", 1);
    tagDeleteV1_ = SmallButton(QStringLiteral("ID3TagV1DelSpBtn"), QStringLiteral("削除"), TagDeleteButtonHint(1), v1);
    tagDeleteV1_->setProperty("tag", 1);
    auto* head1 = new QHBoxLayout;
    head1->addWidget(idTagV1ChkBox_);
    head1->addWidget(tagDeleteV1_);
    head1->addStretch();
    g1->addLayout(head1, 0, 0, 1, 6);
    // The v1 limits of 30 characters for title, artist and album, 4 for year and 3 for track
    // follow ID3v1's fixed field sizes.
    auto* edit1 = lineEdit(QStringLiteral("Edit1"), v1, 30);
    comboBox3_ = comboBox(QStringLiteral("ComboBox3"), true, v1);
    // QComboBox has no length limit of its own, so the 30-character limit goes on its line edit.
    comboBox3_->lineEdit()->setMaxLength(30);
    auto* edit3 = lineEdit(QStringLiteral("Edit3"), v1, 30);
    // The v1 genre box is not editable: only list entries can be chosen, and setText selects a
    // genre by findText.
    comboBox1_ = comboBox(QStringLiteral("ComboBox1"), false, v1);
    comboBox1_->setProperty("tag", 3);
    auto* edit4 = lineEdit(QStringLiteral("Edit4"), v1, 3);
    edit4->setMaximumWidth(40);
    auto* edit5 = lineEdit(QStringLiteral("Edit5"), v1, 4);
    edit5->setMaximumWidth(52);
    g1->addWidget(fieldLabel(QStringLiteral("タイトル"), v1), 1, 0);
    g1->addWidget(edit1, 1, 1, 1, 5);
    g1->addWidget(fieldLabel(QStringLiteral("アーティスト"), v1), 2, 0);
    g1->addWidget(comboBox3_, 2, 1, 1, 5);
    g1->addWidget(fieldLabel(QStringLiteral("アルバム"), v1), 3, 0);
    g1->addWidget(edit3, 3, 1, 1, 5);
    g1->addWidget(fieldLabel(QStringLiteral("ジャンル"), v1), 4, 0);
    g1->addWidget(comboBox1_, 4, 1);
    g1->addWidget(fieldLabel(QStringLiteral("Track"), v1), 4, 2);
    g1->addWidget(edit4, 4, 3);
    g1->addWidget(fieldLabel(QStringLiteral("年"), v1), 4, 4);
    g1->addWidget(edit5, 4, 5);
    auto* info = new QHBoxLayout;
    auto* sizeLabel = tagSizeLabel_ = new QLabel(v1);
    sizeLabel->setObjectName(QStringLiteral("TagSizeLabel"));
    auto* codeLabel = codeLabel_ = new QLabel(v1);
    codeLabel->setObjectName(QStringLiteral("TextCodeLabel"));
    info->addWidget(sizeLabel);
    info->addWidget(codeLabel);
    info->addStretch();
    g1->addLayout(info, 5, 0, 1, 6);
    g1->setColumnStretch(1, 1);
    h->addWidget(v1, 4);

    // The picture column.
    auto* pic = new QWidget(box);
    pic->setObjectName(QStringLiteral("PictureColumn"));
    pic->setFixedWidth(kPictureColumnWidth);
    auto* pv = new QVBoxLayout(pic);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(2);
    auto* paint = new QLabel(pic);
    paint->setObjectName(QStringLiteral("PaintBox1"));
    // 84 - 4 = 80 gives an 80 by 80 framed area for the picture.
    paint->setFixedSize(kPictureColumnWidth - 4, kPictureColumnWidth - 4);
    paint->setFrameShape(QFrame::Box);
    paint->setAlignment(Qt::AlignCenter);
    auto* picRef = SmallButton(QStringLiteral("SpeedButton5"), QStringLiteral("参照"),
                               QStringLiteral("画像参照|画像を選択します。"), pic);
    auto* picDel = SmallButton(QStringLiteral("SpeedButton6"), QStringLiteral("削除"), QStringLiteral("画像削除"), pic);
    auto* swf = SmallButton(QStringLiteral("SwfOnViewSpBtn"), QStringLiteral("表示"), QStringLiteral("ウィンドウ表示"), pic);
    swf->setVisible(false);
    auto* picDesc = pictureDescLabel_ = new QLabel(pic);
    picDesc->setObjectName(QStringLiteral("PictureDescriptionLabel"));
    pv->addWidget(paint);
    auto* pr = new QHBoxLayout;
    pr->setSpacing(2);
    pr->addWidget(picRef);
    pr->addWidget(picDel);
    pv->addLayout(pr);
    pv->addWidget(picDesc);
    pv->addStretch();
    h->addWidget(pic);

    // The picture buttons wait for the picture dialog, "戻す" and "▲" for their
    // commands, "Scroll" for the player it follows.
    for (QWidget* w : {static_cast<QWidget*>(expand), static_cast<QWidget*>(revert), static_cast<QWidget*>(picRef),
                       static_cast<QWidget*>(picDel), static_cast<QWidget*>(swf), static_cast<QWidget*>(scrollBox_)})
        SetAvailable(w, false);
    connect(other, &QPushButton::clicked, &window_, &TDU3ZiruVozivDlg::SpeedButton12Click);
    // The copy buttons pass the direction as 1 (to v1) or 2 (to v2).
    connect(copyToV1, &QPushButton::clicked, &window_, [this] { window_.ID3TagCopySpBtnClick(1); });
    connect(copyToV2, &QPushButton::clicked, &window_, [this] { window_.ID3TagCopySpBtnClick(2); });
    // Both the version combo and the text-code combo call the window's ComboBox5Change, so a
    // change to either one leads to the same handler.
    connect(comboBox5_, &QComboBox::currentIndexChanged, &window_, &TDU3ZiruVozivDlg::ComboBox5Change);
    connect(comboBox6_, &QComboBox::currentIndexChanged, &window_, &TDU3ZiruVozivDlg::ComboBox5Change);
    // The view boxes act on the press, as the core's switch expects; the box must not
    // toggle itself as well.
    idTagV1ChkBox_->installEventFilter(this);
    idTagV2ChkBox_->installEventFilter(this);
    for (QCheckBox* c : {idTagV1ChkBox_, idTagV2ChkBox_})
        connect(c, &QCheckBox::clicked, &window_, [this, c] { window_.IDTagChkBoxMouseDown(c->property("tag").toInt()); });
    // showBusy disables these while busy and turns them back on through EnableIfAvailable
    // afterwards.
    busyDisabled_ << idTagV1ChkBox_ << idTagV2ChkBox_ << copyToV1 << copyToV2 << v1 << v2 << comboBox5_ << comboBox6_
                  << revert;
    return box;
}

// The v2 memo gets stretch 5 and the v1 memo stretch 4, the same split as the v2 and v1 panels
// above.
QWidget* EditPanels::buildCommentBox(QWidget* bottom)
{
    auto* box = new QFrame(bottom);
    box->setObjectName(QStringLiteral("CommentTagBox"));
    box->setFrameShape(QFrame::StyledPanel);
    box->setFixedHeight(kCommentBoxHeight);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(4, 2, 4, 2);
    h->addWidget(fieldLabel(QStringLiteral("Comment v2"), box));
    auto* wide = new QPlainTextEdit(box);
    wide->setObjectName(QStringLiteral("WideCommentMemo"));
    h->addWidget(wide, 5);
    h->addWidget(fieldLabel(QStringLiteral("v1"), box));
    auto* memo1 = new QPlainTextEdit(box);
    memo1->setObjectName(QStringLiteral("Memo1"));
    h->addWidget(memo1, 4);
    return box;
}

// This is built from addExtraPanel, before widgets_ is filled.
QWidget* EditPanels::buildExtraPanel(QWidget* bottom)
{
    // Panel5: the extra fields, shown over the main tag box by "その他".
    auto* p = new QFrame(bottom);
    p->setObjectName(QStringLiteral("Panel5"));
    p->setFrameShape(QFrame::StyledPanel);
    // The panel is placed over the main tag box, so it fills its own background and the boxes
    // underneath do not show through.
    p->setAutoFillBackground(true);
    // 220 - 42 = 178, the same as kMainTagBoxHeight, so the panel covers the main tag box's full
    // height.
    p->setFixedSize(380, 220 - 42);
    auto* g = new QGridLayout(p);
    g->setContentsMargins(4, 4, 4, 4);
    g->setVerticalSpacing(2);
    struct F {
        const char16_t* label;
        const char* name;
    } fields[] = {{u"作曲者", "WideComposerEdit"}, {u"作詞者", "WideLyricistEdit"}, {u"レーベル", "Edit13"},
                  {u"URL", "Edit18"}};
    int r = 0;
    for (const F& f : fields) {
        g->addWidget(fieldLabel(QString::fromUtf16(f.label), p), r, 0);
        auto* e = lineEdit(QString::fromLatin1(f.name), p);
        g->addWidget(e, r++, 1, 1, 3);
    }
    g->addWidget(fieldLabel(QStringLiteral("エンコーダ"), p), r, 0);
    encoderBox_ = comboBox(QStringLiteral("NewComboBox2"), true, p);
    g->addWidget(encoderBox_, r++, 1, 1, 3);
    // One row holds the copyright box or the two part-of-set boxes; its button switches.
    copyrightSwitch_ = SmallButton(QStringLiteral("CopyrightSwitch"), QString(), QString(), p);
    g->addWidget(copyrightSwitch_, r, 0);
    copyrightBox_ = comboBox(QStringLiteral("NewComboBox1"), true, p);
    g->addWidget(copyrightBox_, r, 1, 1, 3);
    discRow_ = new QWidget(p);
    auto* dh = new QHBoxLayout(discRow_);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->addWidget(lineEdit(QStringLiteral("Edit15"), discRow_));
    dh->addWidget(fieldLabel(QStringLiteral("枚目"), discRow_));
    dh->addWidget(lineEdit(QStringLiteral("Edit14"), discRow_));
    dh->addWidget(fieldLabel(QStringLiteral("枚組"), discRow_));
    g->addWidget(discRow_, r++, 1, 1, 3);
    // isVisibleTo(extraPanel_) reads the row's own visibility flag, so the toggle works even while
    // the panel itself is hidden.
    connect(copyrightSwitch_, &QPushButton::clicked, this, [this] { showDiscRow(!discRow_->isVisibleTo(extraPanel_)); });
    // Here widget(DiscNumber) and widget(DiscCount) are still null, so only the caption and
    // visibility are set. Their enabled state is set later, when applyTagViewLayout calls
    // showDiscRow again.
    showDiscRow(false);
    g->addWidget(fieldLabel(QStringLiteral("歌詞"), p), r, 0);
    auto* lyrics = new QPlainTextEdit(p);
    lyrics->setObjectName(QStringLiteral("Memo3"));
    g->addWidget(lyrics, r, 1, 1, 3);
    // The panel stays hidden until SpeedButton12Click shows it.
    p->setVisible(false);
    return p;
}

// This is a linear search over widgets_. An editable combo also matches through its line edit, so
// a watched line edit maps to the combo's box.
int EditPanels::boxOf(const QObject* w) const
{
    for (std::size_t i = 0; i < widgets_.size(); ++i) {
        QWidget* b = widgets_[i];
        if (!b)
            continue;
        if (b == w)
            return int(i);
        if (auto* c = qobject_cast<QComboBox*>(b); c && c->lineEdit() && c->lineEdit() == w)
            return int(i);
    }
    return -1;
}

// For an editable combo, currentText is the edit text, including text not in the list.
QString EditPanels::text(EditBox box) const
{
    QWidget* w = widget(box);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

// setting_ makes onEdited return at once for the change signals these setters emit synchronously,
// so a programmatic fill never emits changed.
void EditPanels::setText(EditBox box, const QString& text)
{
    QWidget* w = widget(box);
    if (!w)
        return;
    setting_ = true;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(text);
        // Moving the cursor to 0 shows the start of a long text rather than its end.
        e->setCursorPosition(0);
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
        m->setPlainText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setEditText(text);
        } else {
            // A genre that is not in the list shows nothing rather than a wrong one.
            c->setCurrentIndex(c->findText(text));
        }
    }
    setting_ = false;
}

// Only the Text role changes; setActiveBackground handles the Base role separately.
void EditPanels::setColour(EditBox box, TextColour colour)
{
    QWidget* w = widget(box);
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Text, toColour(RgbOf(colour)));
    w->setPalette(p);
}

// Every EditBox from 0 to kEditBoxCount - 1 is set, and because setText is used, none of this
// emits changed.
void EditPanels::show(const EditorContents& contents)
{
    for (int i = 0; i < kEditBoxCount; ++i) {
        const EditBox b = EditBox(i);
        setText(b, contents[b].text);
        setColour(b, contents[b].colour);
    }
    comboBox2_->setToolTip(contents.v2GenreHint);
    comboBox1_->setToolTip(contents.v1GenreHint);
    tagSizeLabel_->setText(contents.tagSizeLabel);
    // When the flag is false, the label keeps whatever it showed before.
    if (contents.encodingLabelUpdated)
        codeLabel_->setText(contents.encodingLabel);
    pictureDescLabel_->setText(contents.pictureDescriptionLabel);
    pictureDescLabel_->setToolTip(ShortHint(contents.pictureDescriptionHint));
}

// The blockers stop toggled and stateChanged while the view boxes are set to match the layout.
void EditPanels::applyTagViewLayout(const TagViewLayout& l, bool busy, const QColor& boxFieldColour)
{
    {
        QSignalBlocker b1(idTagV1ChkBox_), b2(idTagV2ChkBox_);
        idTagV1ChkBox_->setChecked(l.v1Checked);
        idTagV2ChkBox_->setChecked(l.v2Checked);
    }
    // While busy, enabled states belong to showBusy, so only the view boxes and the background
    // change here.
    if (!busy) {
        for (int i = 0; i < kEditBoxCount; ++i) {
            const EditBox b = EditBox(i);
            if (QWidget* w = widget(b))
                w->setEnabled(IsV1Box(b) ? l.v1PanelEnabled : l.v2PanelsEnabled);
        }
        // The flag must be stored before showDiscRow, which reads it. Re-applying the row's
        // current visibility updates the part-of-set boxes' enabled state without switching the
        // row.
        v2PanelsEnabled_ = l.v2PanelsEnabled;
        showDiscRow(discRow_->isVisibleTo(extraPanel_));
        comboBox5_->setEnabled(l.v2PanelsEnabled);
        comboBox6_->setEnabled(l.v2PanelsEnabled);
        otherButton_->setEnabled(l.extraButtonEnabled);
    }
    // The panel is hidden whenever its button is disabled, busy or not.
    if (!l.extraButtonEnabled)
        extraPanel_->setVisible(false);
    setActiveBackground(l.v1BoxesActive, boxFieldColour);
}

// Each widget in busyDisabled_ is disabled while busy. When busy ends, each goes back through
// EnableIfAvailable instead of being enabled outright.
void EditPanels::showBusy(bool on)
{
    // The panels themselves stay enabled when it ends (their view boxes live in
    // them); the layout of the shown view enables the boxes inside.
    for (QWidget* w : busyDisabled_) {
        if (on)
            w->setEnabled(false);
        else
            EnableIfAvailable(w, true);
    }
    // The delete buttons wait for the next UI-state update.
    tagDeleteV1_->setEnabled(false);
    tagDeleteV2_->setEnabled(false);
}

// The items are read back from the v2 genre box itself, so they reflect its last fill.
QStringList EditPanels::v2GenreItems() const
{
    QStringList v2Genres;
    for (int i = 0; i < comboBox2_->count(); ++i)
        v2Genres << comboBox2_->itemText(i);
    return v2Genres;
}

// Items are appended without clearing, so this is meant for the first fill; later changes go
// through refreshArtistLists.
void EditPanels::fillArtistLists(const QStringList& artists)
{
    comboBox3_->addItems(artists);
    v2Artist_->addItems(artists);
}

void EditPanels::fillDropDowns(const DropDownLists& dropDowns)
{
    copyrightBox_->addItems(dropDowns.copyright);
    encoderBox_->addItems(dropDowns.encoder);
}

// A box whose item count already equals the new list's size is left as it is.
void EditPanels::refreshDropDowns(const DropDownLists& dropDowns)
{
    auto refill = [](QComboBox* c, const QStringList& items) {
        if (c->count() == items.size())
            return;
        // Blocking signals stops clear and addItems from reaching onEdited. The typed text is
        // saved first and put back afterwards.
        QSignalBlocker b(c);
        const QString text = c->currentText();
        c->clear();
        c->addItems(items);
        c->setEditText(text);
    };
    refill(copyrightBox_, dropDowns.copyright);
    refill(encoderBox_, dropDowns.encoder);
}

// Unlike refreshDropDowns, both artist boxes are always refilled, again under a signal blocker
// with the edit text restored.
void EditPanels::refreshArtistLists(const QStringList& artists)
{
    for (QComboBox* c : {comboBox3_, v2Artist_}) {
        QSignalBlocker b(c);
        const QString text = c->currentText();
        c->clear();
        c->addItems(artists);
        c->setEditText(text);
    }
}

// The qualified ::quillory::FillGenreLists calls the free function of the same name, not this
// member. The user genre file is read from the user data folder each time.
void EditPanels::FillGenreLists()
{
    const Folders& folders = window_.folders();
    GenreBoxes b = ::quillory::FillGenreLists(window_.genres(), window_.settings().tconSortV1,
                                              ReadGenreFile(folders.userData + QLatin1Char('/') + kGenreFileName));
    comboBox1_->clear();
    comboBox1_->addItems(b.v1Box);
    // After a refill no v1 genre is selected until show or setText picks one; the v2 box keeps its
    // edit text.
    comboBox1_->setCurrentIndex(-1);
    QString keep = comboBox2_->currentText();
    comboBox2_->clear();
    comboBox2_->addItems(b.v2List);
    comboBox2_->setEditText(keep);
}

// The v2 genre items are offered one per line. A nullopt result from the dialog writes nothing.
// Otherwise the edited text is saved to the genre file, and both genre boxes are rebuilt from it.
void EditPanels::SwitchButton2Click()
{
    QString text = v2GenreItems().join(QLatin1Char('\n'));
    const std::optional<QString> edited = window_.dialogs().editGenreText(&window_, text);
    if (!edited)
        return;
    WriteGenreFile(window_.folders().userData + QLatin1Char('/') + kGenreFileName, GenreListFromText(*edited));
    FillGenreLists();
}

void EditPanels::showDiscRow(bool on)
{
    copyrightSwitch_->setText(on ? QStringLiteral("何枚組") : QStringLiteral("著作権∇"));
    copyrightBox_->setVisible(!on);
    discRow_->setVisible(on);
    // The part-of-set boxes take edits only while shown.
    for (EditBox b : {EditBox::DiscNumber, EditBox::DiscCount})
        if (QWidget* w = widget(b))
            w->setEnabled(on && v2PanelsEnabled_);
}

// A second press hides the panel. Otherwise the panel is centred horizontally over the main tag
// box, in the bottom panel's coordinates. For example, a 900-wide box gives an offset of 450 - 190
// = 260. Any box narrower than the 380-wide panel gives an offset of 0.
void EditPanels::SpeedButton12Click()
{
    // "その他" lies over the right part of the main tag box.
    if (extraPanel_->isVisible()) {
        extraPanel_->setVisible(false);
        return;
    }
    QWidget* bottom = window_.bottomPanel();
    const QPoint at = mainBox_->mapTo(bottom, QPoint(0, 0));
    extraPanel_->move(at.x() + std::max(0, mainBox_->width() / 2 - extraPanel_->width() / 2), at.y());
    extraPanel_->setVisible(true);
    // raise keeps the panel above the main tag box, its sibling in bottom.
    extraPanel_->raise();
}

// Setting comboBox6_'s index emits currentIndexChanged, which is wired to the window's
// ComboBox5Change. The syncingCodes_ flag turns any nested entry here into a no-op.
void EditPanels::ComboBox5Change()
{
    if (syncingCodes_)
        return;
    syncingCodes_ = true;
    comboBox6_->setCurrentIndex(CodeComboAfterChange(comboBox5_->currentIndex(), comboBox6_->currentIndex()));
    syncingCodes_ = false;
}

// Line edits inside combos are skipped here and cleared by the combo loop. setting_ is not set, so
// each cleared box that is connected goes through onEdited and emits changed.
void EditPanels::clearAll()
{
    for (QWidget* box : {mainBox_, commentBox_, extraPanel_}) {
        for (QLineEdit* e : box->findChildren<QLineEdit*>()) {
            if (qobject_cast<QComboBox*>(e->parentWidget()))
                continue;
            e->clear();
        }
        for (QComboBox* c : box->findChildren<QComboBox*>()) {
            // The version and text-code combos carry tag 255, so they keep their selection.
            if (c->property("tag").toInt() >= 200)
                continue;
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->clearEditText();
        }
        for (QPlainTextEdit* m : box->findChildren<QPlainTextEdit*>())
            m->clear();
    }
}

// Any version other than 1 returns the v2 delete button.
QPushButton* EditPanels::tagDeleteButton(int version) const
{
    return version == 1 ? tagDeleteV1_ : tagDeleteV2_;
}

// Only the Base role is painted, and only for the six v1 field boxes and the v2 genre, track and
// year. The v2 title, artist, album, the comments and the extra fields keep their palette.
void EditPanels::setActiveBackground(bool v1Active, const QColor& panel)
{
    const QColor active = toColour(kActiveBoxRgb);
    auto paint = [&](EditBox b, const QColor& c) {
        if (QWidget* w = widget(b)) {
            QPalette p = w->palette();
            p.setColor(QPalette::Base, c);
            w->setPalette(p);
        }
    };
    for (EditBox b : {EditBox::V1Title, EditBox::V1Artist, EditBox::V1Album, EditBox::V1Genre, EditBox::V1Track,
                      EditBox::V1Year})
        paint(b, v1Active ? active : panel);
    for (EditBox b : {EditBox::V2Genre, EditBox::V2Track, EditBox::V2Year})
        paint(b, v1Active ? panel : active);
}

// The text is passed through FilterBoxText. If the box held more than its field allows, the kept
// text is written back under setting_ so the rewrite does not re-enter here. changed is emitted
// every time, with the kept text, whether or not anything was cut.
void EditPanels::onEdited(EditBox box)
{
    if (setting_)
        return;
    const QString typed = text(box);
    const QString kept = FilterBoxText(box, typed);
    if (kept != typed) {
        // The box keeps only what its field can hold; putting it back must not
        // count as a second change.
        setting_ = true;
        if (auto* e = qobject_cast<QLineEdit*>(widget(box))) {
            // The cursor is clamped to the new length: a cursor at 5 with 3 kept characters ends
            // at 3.
            const int cursor = std::min(e->cursorPosition(), int(kept.size()));
            e->setText(kept);
            e->setCursorPosition(cursor);
        } else if (auto* c = qobject_cast<QComboBox*>(widget(box)); c && c->isEditable()) {
            c->setEditText(kept);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(widget(box))) {
            m->setPlainText(kept);
        }
        setting_ = false;
    }
    Q_EMIT changed(box, kept);
}

// The checks run in order: the view boxes first, then double clicks on the multi-line viewports,
// then focus changes on any box.
bool EditPanels::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == idTagV1ChkBox_ || watched == idTagV2ChkBox_) {
        // A left press calls the window once. Double clicks and presses of other buttons are
        // swallowed without a call, so neither a second toggle nor a stray action can happen.
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton && e->type() == QEvent::MouseButtonPress)
                window_.IDTagChkBoxMouseDown(watched->property("tag").toInt());
            return true;
        }
        // Swallowing the release stops QCheckBox from toggling itself and from emitting clicked
        // for a mouse click.
        if (e->type() == QEvent::MouseButtonRelease)
            return true;
    }
    // The double click is consumed, so the memo does not also select a word under the cursor.
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (EditBox b : {EditBox::V2Comment, EditBox::Lyrics}) {
            auto* m = qobject_cast<QPlainTextEdit*>(widget(b));
            if (m && watched == m->viewport()) {
                window_.EditMultiLineBox(b);
                return true;
            }
        }
    }
    // Only widgets that boxOf maps to a box count: a box widget itself or an editable combo's line
    // edit.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        const int b = boxOf(watched);
        if (b >= 0) {
            auto* fe = static_cast<QFocusEvent*>(e);
            // A combo box's own drop-down does not take the box out of editing.
            if (fe->reason() != Qt::PopupFocusReason) {
                if (e->type() == QEvent::FocusIn)
                    Q_EMIT focused(EditBox(b));
                else
                    Q_EMIT left(EditBox(b), text(EditBox(b)));
            }
        }
    }
    // Every event that reaches here, including the focus events just reported, goes on to the base
    // filter and is not consumed.
    return QObject::eventFilter(watched, e);
}

} // namespace quillory

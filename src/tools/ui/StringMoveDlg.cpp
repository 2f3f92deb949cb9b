/*
 * Builds the string dialog: two option pages (character conversions; insert, delete, replace and
 * move around a target string), a three-column preview of the batch, and a rename page that
 * replaces both when startRename shows it. job() reads all the option widgets into a TextToolJob.
 * refreshPreview snapshots that as previewJob_, recomputes one TextToolChange per batch row from
 * the store and makes StringMovePreview redraw. Applying, by OK or the list's 適用, refreshes again,
 * asks once when some changed text would not fit the tag, then writes through the host's edit
 * context. filling_ keeps programmatic box changes from recomputing. start or startRename prepares
 * a showing, and finish clears it.
 */
#include "tools/ui/StringMoveDlg.h"

#include "about/HelpPages.h"
#include "about/ui/HelpWindow.h"
#include "app/CommandTable.h"
#include "model/Fields.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QShortcut>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace quillory {

namespace {

// One field-list item: the field id stored as the combo item's data, and its caption.
struct ToolField {
    int field;
    const char16_t* caption;
};
// The field list's items in their order; the last five only on the ID3v2/WMA side.
constexpr ToolField kToolFields[] = {
    {FieldTitle, u"タイトル"},   {FieldArtist, u"アーティスト"}, {FieldAlbum, u"アルバム"},
    {FieldComment, u"コメント"}, {ColComposer, u"作曲者"},       {ColLyricist, u"作詞者"},
    {ColLabel, u"レーベル"},     {ColCopyright, u"著作権"},      {ColEncoder, u"エンコーダ"},
};
// On the V1 side fillFieldBoxes offers only the first four of kToolFields (title to comment).
constexpr int kV1FieldCount = 4;

// Linear lookup; a field not in kToolFields, e.g. -1 from an empty combo, gives an empty caption.
QString fieldCaption(int field)
{
    for (const ToolField& f : kToolFields)
        if (f.field == field)
            return QString::fromUtf16(f.caption);
    return {};
}

struct OptionDef {
    ConvertOption option;
    const char16_t* caption;
    // setHint hands the same text to ShortHint for the tooltip and to LongHint for the status tip;
    // nullptr leaves the widget with neither.
    const char16_t* hint; // "short|long", or none
};
constexpr OptionDef kCaseOptions[] = {
    {ConvertOption::Upper, u"小文字→大文字", u"test→TEST|アルファベットの小文字を大文字"},
    {ConvertOption::Lower, u"大文字→小文字", u"TEST→test|アルファベットの大文字を小文字"},
    {ConvertOption::Capitalize, u"単語の先頭大文字", u"TEST→Test"},
};
constexpr OptionDef kWidthOptions[] = {
    {ConvertOption::ToFullWidth, u"半角", u"全角に変換"},
    {ConvertOption::ToHalfWidth, u"全角", u"半角に変換"},
};
constexpr OptionDef kKanaOptions[] = {
    {ConvertOption::KatakanaToHiragana, u"全角カタカナ → ひらがな", nullptr},
    {ConvertOption::HiraganaToKatakana, u"ひらがな → 全角カタカナ", nullptr},
    {ConvertOption::HiraganaToHalfKatakana, u"ひらがな → 半角カタカナ", nullptr},
    {ConvertOption::HalfKatakanaToHiragana, u"半角カタカナ → ひらがな", nullptr},
};

struct WidthDef {
    WidthClass bit;
    const char16_t* caption;
    const char16_t* hint;
};
// Each bit is OR'd into the job's widthClasses when its box is checked.
constexpr WidthDef kWidthClasses[] = {
    {WidthAll, u"文字全て", u"変換できる文字は全て"}, {WidthKana, u"カタカナ", u"カタカナだけ"},
    {WidthAlpha, u"ＡＢＣ", u"アルファベットだけ"},   {WidthDigit, u"１２３", u"数字だけ"},
    {WidthSymbol, u"＋－＊", u"記号だけ"},
};

struct OperationDef {
    TargetEditOp op;
    const char16_t* caption;
    const char16_t* hint;
    const char16_t* word;   // the field label's word
    const char16_t* suffix; // after the side list
};
// word is placed before "項目" in the field labels, and suffix goes after the side combo.
constexpr OperationDef kOperations[] = {
    {TargetEditOp::Move, u"移動", u"文字の移動|対象文字列から前又は、後ろを他の項目に移動", u"移動元の", u"を移動"},
    {TargetEditOp::Insert, u"挿入", u"文字の挿入|対象文字列の前又は、後に挿入文字列を挿入", u"挿入先の", u"に挿入"},
    {TargetEditOp::Delete, u"削除", u"文字の削除|対象文字列の前又は、後ろを削除", u"削除", u"を削除"},
    {TargetEditOp::Replace, u"置換", u"文字の置換|対象文字列を置換文字列で置換", u"置換", u""},
};

const OperationDef& operationDef(TargetEditOp op)
{
    for (const OperationDef& d : kOperations)
        if (d.op == op)
            return d;
    // Falls back to Move for an operation missing from kOperations; every TargetEditOp value is
    // listed there.
    return kOperations[0];
}

struct SideDef {
    TargetSide side;
    const char16_t* caption;
};
constexpr SideDef kSides[] = {
    {TargetSide::Before, u"前"},          {TargetSide::BeforeWithTarget, u"前←"}, {TargetSide::After, u"後ろ"},
    {TargetSide::AfterWithTarget, u"→後"}, {TargetSide::Itself, u"自身"},
};

// The side choices each edit offers. Replace offers none, so operationChosen leaves the side list
// as it was and job() forces Itself.
std::vector<TargetSide> sidesOf(TargetEditOp op)
{
    switch (op) {
    case TargetEditOp::Insert: return {TargetSide::Before, TargetSide::After};
    case TargetEditOp::Delete:
        return {TargetSide::Before, TargetSide::BeforeWithTarget, TargetSide::After, TargetSide::AfterWithTarget,
                TargetSide::Itself};
    case TargetEditOp::Move:
        return {TargetSide::Before, TargetSide::BeforeWithTarget, TargetSide::After, TargetSide::AfterWithTarget};
    case TargetEditOp::Replace: break;
    }
    return {};
}

QString sideCaption(TargetSide side)
{
    for (const SideDef& d : kSides)
        if (d.side == side)
            return QString::fromUtf16(d.caption);
    return {};
}

// A null hint leaves the widget's tips untouched.
void setHint(QWidget* w, const char16_t* hint)
{
    if (!hint)
        return;
    const QString h = QString::fromUtf16(hint);
    w->setToolTip(ShortHint(h));
    w->setStatusTip(LongHint(h));
}

const QString kApplyHint = QStringLiteral("選択したリストの新しい内容をタグリストに設定");
const QString kDropHint = QStringLiteral("変換リストから削除");
const QString kOkHint = QStringLiteral("実行|新しい内容を適用する");
const QString kRenameOkHint = QStringLiteral("実行|全てのリストに新しいファイル名を適用する");
// %1 receives the number of changed rows whose new text is lossy (confirmLoss).
const QString kLossText = QStringLiteral("%1 件の新しい内容はタグに全ては書き込めません。\n"
                                         "(ID3v1 タグは 30 バイトまでで、ID3v1 タグと RIFF の INFO は"
                                         " Shift-JIS にない文字を「?」で書き込みます)\n"
                                         "適用してもよろしいですか？");
const QString kLossTip = QStringLiteral("この内容はタグに全ては書き込めません");
const QString kSkipTip = QStringLiteral("このファイルのタグにはこの項目がないため、変更しません");

} // namespace

// The preview list: a view over the dialog's batch and its new texts.
class StringMovePreview : public QAbstractTableModel {
public:
    explicit StringMovePreview(TStringMoveDlg& dlg) : QAbstractTableModel(&dlg), dlg_(dlg) {}

    // Used when the batch itself changed: row count, selection and all cells are rebuilt.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Only the texts changed. Every cell of the three columns is flagged, and the headers too,
    // because their captions follow the job's field and destination.
    void refreshTexts()
    {
        if (rowCount({}) > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount({}) - 1, 2));
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, 2);
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // changes_ has one entry per batch_ row after each refreshPreview, so the row count
        // follows the batch.
        return parent.isValid() ? 0 : int(dlg_.changes().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const std::size_t n = std::size_t(index.row());
        if (!index.isValid() || n >= dlg_.changes().size())
            return {};
        const TextToolChange& c = dlg_.changes()[n];
        const TextToolJob& job = dlg_.previewJob();
        const bool move = job.moves();
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            // Column 0 shows the store index from one, e.g. index 0 shows "1".
            case 0: return QString::number(dlg_.batch()[n] + 1);
            case 1: return c.source;
            // A move shows the text the destination field would get; the other edits show the new
            // source text.
            default: return move ? c.newDestination : c.newSource;
            }
        }
        if (role == Qt::ForegroundRole) {
            // Every cell turns red when a move's destination is its own source field.
            if (move && job.destination == job.field)
                return QColor(Qt::red);
            // Skipped rows are grayed only when composer or lyricist is involved, the fields some
            // files cannot hold.
            if (index.column() > 0 && c.skipped && composerOrLyricist(job))
                return QColor(Qt::gray);
            return {};
        }
        if (role == Qt::BackgroundRole && index.column() == 2 && c.lossy)
            return QColor(255, 228, 181);
        // A lossy text's tip wins over the skip tip.
        if (role == Qt::ToolTipRole && index.column() == 2) {
            if (c.lossy)
                return kLossTip;
            if (c.skipped && composerOrLyricist(job))
                return kSkipTip;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const TextToolJob& job = dlg_.previewJob();
        switch (section) {
        case 0: return QStringLiteral("List No");
        // Headers read previewJob_, the same snapshot the cells were computed from, not the live
        // widgets.
        case 1: return QStringLiteral("現在の内容 [ ") + fieldCaption(job.field) + QStringLiteral(" ]");
        default:
            return QStringLiteral("新しい内容 [ ") + fieldCaption(job.moves() ? job.destination : job.field) +
                   QStringLiteral(" ]");
        }
    }

private:
    // Composer and lyricist cells are marked on the rows whose files cannot hold them
    // (the rows the edit skips).
    static bool composerOrLyricist(const TextToolJob& job)
    {
        const auto is = [](int f) { return f == ColComposer || f == ColLyricist; };
        return is(job.field) || (job.moves() && is(job.destination));
    }

    TStringMoveDlg& dlg_;
};

TStringMoveDlg::TStringMoveDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TStringMoveDlg"));
    resize(640, 560);
    auto* outer = new QVBoxLayout(this);
    options_ = new QButtonGroup(this);
    options_->setExclusive(true);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    auto* convertPage = new QWidget(pages_);
    auto* insertPage = new QWidget(pages_);
    buildConvertPage(convertPage);
    buildInsertPage(insertPage);
    pages_->addTab(convertPage, QStringLiteral("変換"));
    pages_->addTab(insertPage, QStringLiteral("挿入・置換"));
    outer->addWidget(pages_);

    // The model is created after both pages, because it reads the dialog's batch and job.
    model_ = new StringMovePreview(*this);
    preview_ = new QTableView(this);
    preview_->setObjectName(QStringLiteral("PreviewList"));
    preview_->setModel(model_);
    preview_->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->hide();
    preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 4);
    preview_->horizontalHeader()->setStretchLastSection(true);
    preview_->setColumnWidth(0, 60);
    preview_->setColumnWidth(1, 260);
    preview_->setWordWrap(false);
    preview_->setContextMenuPolicy(Qt::CustomContextMenu);
    applyAction_ = new QAction(QStringLiteral("適用"), preview_);
    applyAction_->setStatusTip(kApplyHint);
    applyAction_->setToolTip(kApplyHint);
    deleteAction_ = new QAction(QStringLiteral("削除(&D)"), preview_);
    deleteAction_->setStatusTip(kDropHint);
    deleteAction_->setToolTip(kDropHint);
    deleteAction_->setShortcut(QKeySequence::Delete);
    deleteAction_->setShortcutContext(Qt::WidgetShortcut);
    preview_->addAction(applyAction_);
    preview_->addAction(deleteAction_);
    // The menu enables its actions by the current selection. After it closes, apply follows only
    // whether the job moves and delete is on again, so the Delete shortcut works whether or not
    // rows are selected.
    connect(preview_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        preparePreviewMenu();
        QMenu menu(this);
        menu.addAction(applyAction_);
        menu.addAction(deleteAction_);
        menu.exec(preview_->viewport()->mapToGlobal(at));
        // The Delete key stays with the list.
        applyAction_->setEnabled(!job().moves());
        deleteAction_->setEnabled(true);
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &TStringMoveDlg::showHelp);
    connect(applyAction_, &QAction::triggered, this, &TStringMoveDlg::applySelected);
    connect(deleteAction_, &QAction::triggered, this, &TStringMoveDlg::dropSelected);
    outer->addWidget(preview_, 1);
    rename_ = new RenamePage(this);
    rename_->hide();
    // Only while renaming does the page's batch decide OK: an emptied rename list disables it.
    connect(rename_, &RenamePage::batchChanged, this, [this] {
        if (renaming_)
            ok_->setEnabled(!rename_->entries().empty());
    });
    outer->addWidget(rename_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    ok_->setToolTip(ShortHint(kOkHint));
    ok_->setStatusTip(LongHint(kOkHint));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    help_ = new QPushButton(QStringLiteral("ヘルプ"), this);
    help_->setObjectName(QStringLiteral("HelpBtn"));
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help_);
    outer->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &TStringMoveDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &TStringMoveDlg::reject);
    connect(help_, &QPushButton::clicked, this, &TStringMoveDlg::showHelp);
    connect(pages_, &QTabWidget::currentChanged, this, [this] { updateTitle(); });

    // The first time: upper case, the album at the end, the source emptied.
    convertButtons_[ConvertOption::Upper]->setChecked(true);
    append_->setChecked(true);
    deleteSource_->setChecked(true);
    operationChosen(TargetEditOp::Insert); // the side list of an edit chosen later
    // The field boxes are filled before updateLabels, whose job() reads the chosen field.
    fillFieldBoxes();
    updateLabels();
    updateTitle();
}

TStringMoveDlg::~TStringMoveDlg()
{
    // The preview asks the options for its headers: it goes before them.
    preview_->setModel(nullptr);
}

// The conversion radios join options_, the exclusive group the operation radios on the other page
// also join, so only one option or operation is ever checked across both tabs.
void TStringMoveDlg::buildConvertPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* fieldRow = new QHBoxLayout;
    fieldLabel_[0] = new QLabel(page);
    fieldBox_[0] = new QComboBox(page);
    fieldBox_[0]->setObjectName(QStringLiteral("ConvertFieldBox"));
    fieldRow->addWidget(fieldLabel_[0]);
    fieldRow->addWidget(fieldBox_[0]);
    fieldRow->addStretch();
    v->addLayout(fieldRow);

    // Registers the radio in convertButtons_ under its option, the map job() and optionButton
    // search.
    const auto addOption = [&](const OptionDef& d, QWidget* parent) {
        auto* b = new QRadioButton(QString::fromUtf16(d.caption), parent);
        setHint(b, d.hint);
        options_->addButton(b);
        convertButtons_[d.option] = b;
        return b;
    };

    auto* caseBox = new QGroupBox(QStringLiteral("大文字・小文字"), page);
    auto* caseRow = new QHBoxLayout(caseBox);
    for (const OptionDef& d : kCaseOptions)
        caseRow->addWidget(addOption(d, caseBox));
    caseRow->addStretch();
    v->addWidget(caseBox);
    // A right-click on 単語の先頭大文字 edits the capitalisation exception list.
    convertButtons_[ConvertOption::Capitalize]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(convertButtons_[ConvertOption::Capitalize], &QWidget::customContextMenuRequested, this,
            [this] { editCapitalList(); });

    auto* widthBox = new QGroupBox(QStringLiteral("全角・半角"), page);
    auto* widthRow = new QHBoxLayout(widthBox);
    for (const OptionDef& d : kWidthOptions)
        widthRow->addWidget(addOption(d, widthBox));
    widthRow->addWidget(new QLabel(QStringLiteral("["), widthBox));
    for (const WidthDef& d : kWidthClasses) {
        auto* c = new QCheckBox(QString::fromUtf16(d.caption), widthBox);
        setHint(c, d.hint);
        widthBoxes_[d.bit] = c;
        widthRow->addWidget(c);
        connect(c, &QCheckBox::clicked, this, [this, c] { widthClicked(c); });
    }
    direction_ = new QLabel(widthBox);
    direction_->setObjectName(QStringLiteral("DirectionLabel"));
    direction_->setTextFormat(Qt::RichText);
    widthRow->addWidget(direction_);
    widthRow->addStretch();
    v->addWidget(widthBox);

    auto* kanaBox = new QGroupBox(QStringLiteral("ひらがな・カタカナ"), page);
    auto* kanaGrid = new QGridLayout(kanaBox);
    // Two per row: k 0..3 lands at (0,0), (0,1), (1,0), (1,1).
    int k = 0;
    for (const OptionDef& d : kKanaOptions) {
        kanaGrid->addWidget(addOption(d, kanaBox), k / 2, k % 2);
        ++k;
    }
    v->addWidget(kanaBox);
    v->addStretch();

    connect(options_, &QButtonGroup::buttonClicked, this, &TStringMoveDlg::optionClicked);
    // The two pages' field boxes mirror each other. filling_ stops the mirrored change from
    // echoing back, so the preview is refreshed once.
    connect(fieldBox_[0], &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_)
            return;
        filling_ = true;
        fieldBox_[1]->setCurrentIndex(i);
        filling_ = false;
        refreshPreview();
    });
}

void TStringMoveDlg::buildInsertPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    int r = 0;
    fieldLabel_[1] = new QLabel(page);
    fieldBox_[1] = new QComboBox(page);
    fieldBox_[1]->setObjectName(QStringLiteral("InsertFieldBox"));
    grid->addWidget(fieldLabel_[1], r, 0);
    grid->addWidget(fieldBox_[1], r++, 1);

    grid->addWidget(new QLabel(QStringLiteral("対象文字列"), page), r, 0);
    target_ = new QLineEdit(page);
    target_->setObjectName(QStringLiteral("TargetEdit"));
    grid->addWidget(target_, r++, 1, 1, 3);
    textLabel_ = new QLabel(QStringLiteral("挿入文字列"), page);
    text_ = new QLineEdit(page);
    text_->setObjectName(QStringLiteral("InsertEdit"));
    grid->addWidget(textLabel_, r, 0);
    grid->addWidget(text_, r++, 1, 1, 3);

    auto* opRow = new QHBoxLayout;
    for (const OperationDef& d : kOperations) {
        auto* b = new QRadioButton(QString::fromUtf16(d.caption), page);
        setHint(b, d.hint);
        options_->addButton(b);
        operationButtons_[d.op] = b;
        opRow->addWidget(b);
    }
    opRow->addStretch();
    grid->addLayout(opRow, r++, 0, 1, 4);

    auto* sideRow = new QHBoxLayout;
    sideRow->addWidget(new QLabel(QStringLiteral("対象文字列の"), page));
    side_ = new QComboBox(page);
    side_->setObjectName(QStringLiteral("SideBox"));
    sideRow->addWidget(side_);
    sideSuffix_ = new QLabel(page);
    sideRow->addWidget(sideSuffix_);
    sideRow->addStretch();
    grid->addLayout(sideRow, r++, 0, 1, 4);

    auto* moveBox = new QGroupBox(QStringLiteral("移動"), page);
    auto* moveGrid = new QGridLayout(moveBox);
    moveGrid->addWidget(new QLabel(QStringLiteral("移動先の項目"), moveBox), 0, 0);
    destination_ = new QComboBox(moveBox);
    destination_->setObjectName(QStringLiteral("DestinationBox"));
    moveGrid->addWidget(destination_, 0, 1);
    moveGrid->addWidget(new QLabel(QStringLiteral("追加位置"), moveBox), 1, 0);
    auto* posRow = new QHBoxLayout;
    // A group of its own, so choosing 先頭 or 末尾 does not uncheck the chosen option or operation.
    auto* positions = new QButtonGroup(this); // apart from the option group
    prepend_ = new QRadioButton(QStringLiteral("先頭"), moveBox);
    append_ = new QRadioButton(QStringLiteral("末尾"), moveBox);
    positions->addButton(prepend_);
    positions->addButton(append_);
    posRow->addWidget(prepend_);
    posRow->addWidget(append_);
    posRow->addStretch();
    moveGrid->addLayout(posRow, 1, 1);
    deleteSource_ = new QCheckBox(QStringLiteral("移動元を削除"), moveBox);
    setHint(deleteSource_, u"移動元の文字列を削除");
    moveGrid->addWidget(deleteSource_, 2, 0, 1, 2);
    grid->addWidget(moveBox, r++, 0, 1, 4);
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(3, 1);

    connect(fieldBox_[1], &QComboBox::currentIndexChanged, this, [this](int i) {
        if (filling_)
            return;
        filling_ = true;
        fieldBox_[0]->setCurrentIndex(i);
        filling_ = false;
        refreshPreview();
    });
    // Each edit control recomputes the preview unless the change came from the dialog itself.
    const auto refresh = [this] {
        if (!filling_)
            refreshPreview();
    };
    connect(target_, &QLineEdit::textChanged, this, refresh);
    connect(text_, &QLineEdit::textChanged, this, refresh);
    connect(side_, &QComboBox::currentIndexChanged, this, refresh);
    connect(destination_, &QComboBox::currentIndexChanged, this, refresh);
    connect(positions, &QButtonGroup::buttonClicked, this, refresh);
    connect(deleteSource_, &QCheckBox::clicked, this, refresh);
}

// Refills the three field combos for the current side and keeps the chosen fields. A field no
// longer offered falls back, e.g. Composer chosen and then a V1 showing with four fields selects
// Title, and a lost destination selects Album.
void TStringMoveDlg::fillFieldBoxes()
{
    const int chosen = fieldAt(fieldBox_[0]);
    const int dest = fieldAt(destination_);
    const int count = v2Shown_ ? int(std::size(kToolFields)) : kV1FieldCount;
    // clear and addItem fire currentIndexChanged; filling_ keeps those signals from refreshing or
    // mirroring.
    filling_ = true;
    for (QComboBox* box : {fieldBox_[0], fieldBox_[1], destination_}) {
        box->clear();
        for (int i = 0; i < count; ++i)
            box->addItem(QString::fromUtf16(kToolFields[i].caption), kToolFields[i].field);
    }
    const auto choose = [](QComboBox* box, int field, int otherwise) {
        const int i = box->findData(field);
        box->setCurrentIndex(i >= 0 ? i : box->findData(otherwise));
    };
    choose(fieldBox_[0], chosen, FieldTitle);
    choose(fieldBox_[1], chosen, FieldTitle);
    // Before any choice the destination box is empty (dest -1), so it starts on Album.
    choose(destination_, dest < 0 ? FieldAlbum : dest, FieldAlbum);
    filling_ = false;
}

int TStringMoveDlg::fieldAt(const QComboBox* box) const
{
    // -1 when the box has no item selected.
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

QAbstractButton* TStringMoveDlg::optionButton(ConvertOption option) const
{
    const auto it = convertButtons_.find(option);
    return it == convertButtons_.end() ? nullptr : it->second;
}

QCheckBox* TStringMoveDlg::widthBox(WidthClass c) const
{
    const auto it = widthBoxes_.find(c);
    return it == widthBoxes_.end() ? nullptr : it->second;
}

QAbstractButton* TStringMoveDlg::prependButton() const
{
    return prepend_;
}

QAbstractButton* TStringMoveDlg::appendButton() const
{
    return append_;
}

QAbstractButton* TStringMoveDlg::operationButton(TargetEditOp op) const
{
    // at throws for an operation with no button; the insert page creates one for every entry of
    // kOperations.
    return operationButtons_.at(op);
}

// Builds the job from the widgets. The operation loop runs after the conversion loop, so a checked
// operation sets convert to false and picks the edit.
TextToolJob TStringMoveDlg::job() const
{
    TextToolJob j;
    j.field = fieldAt(fieldBox_[0]);
    for (const auto& [option, button] : convertButtons_)
        if (button->isChecked()) {
            j.convert = true;
            j.conversion.option = option;
        }
    for (const auto& [op, button] : operationButtons_)
        if (button->isChecked()) {
            j.convert = false;
            j.edit.op = op;
        }
    // Width classes are gathered whatever the option; optionClicked unchecks them when a non-width
    // option is chosen.
    unsigned classes = 0;
    for (const auto& [bit, box] : widthBoxes_)
        if (box->isChecked())
            classes |= bit;
    j.conversion.widthClasses = classes;
    // The exception list is copied into the job, so later edits of it need a fresh job().
    if (host_.capitalExceptions)
        j.conversion.capitalExceptions = *host_.capitalExceptions;
    j.edit.target = target_->text();
    j.edit.text = text_->text();
    if (side_->currentIndex() >= 0)
        j.edit.side = TargetSide(side_->currentData().toInt());
    // Replace always works on the target itself, whatever the disabled side combo holds.
    if (j.edit.op == TargetEditOp::Replace)
        j.edit.side = TargetSide::Itself;
    j.edit.prepend = prepend_->isChecked();
    j.edit.deleteSource = deleteSource_->isChecked();
    if (j.moves())
        j.destination = fieldAt(destination_);
    j.edit.sameField = j.moves() && j.destination == j.field;
    return j;
}

// The side list is refilled only when a different operation is clicked than the one it was filled
// for, so clicking the same one again keeps the chosen side. Conversion buttons never touch it.
void TStringMoveDlg::optionClicked(QAbstractButton* button)
{
    for (const auto& [op, b] : operationButtons_)
        if (b == button && int(op) != sidesFor_)
            operationChosen(op);
    const bool width = button == convertButtons_[ConvertOption::ToFullWidth] ||
                       button == convertButtons_[ConvertOption::ToHalfWidth];
    if (!width)
        for (const auto& [bit, box] : widthBoxes_)
            box->setChecked(false);
    updateLabels();
    refreshPreview();
}

// Checking 文字全て unchecks every other class, and checking another class unchecks only 文字全て.
// Unchecking a box changes no other box.
void TStringMoveDlg::widthClicked(QCheckBox* box)
{
    if (box->isChecked()) {
        const bool all = box == widthBoxes_[WidthAll];
        for (const auto& [bit, other] : widthBoxes_)
            if (other != box && (all || bit == WidthAll))
                other->setChecked(false);
    }
    refreshPreview();
}

// Fills the side combo for op and selects Itself for Delete, Before otherwise. Replace has no
// sides and leaves both the list and sidesFor_ as they were.
void TStringMoveDlg::operationChosen(TargetEditOp op)
{
    const std::vector<TargetSide> sides = sidesOf(op);
    if (!sides.empty()) {
        sidesFor_ = int(op);
        // filling_ is restored rather than cleared, so a call made inside another filling block
        // keeps that block's guard.
        const bool wasFilling = filling_;
        filling_ = true;
        side_->clear();
        for (TargetSide s : sides)
            side_->addItem(sideCaption(s), int(s));
        const TargetSide first = op == TargetEditOp::Delete ? TargetSide::Itself : TargetSide::Before;
        side_->setCurrentIndex(side_->findData(int(first)));
        filling_ = wasFilling;
    }
}

// Retitles and enables the controls for the job. E.g. Move gives the label "移動元の項目" and the suffix
// "を移動", while any conversion gives "変換する項目".
void TStringMoveDlg::updateLabels()
{
    const TextToolJob j = job();
    QString label = QStringLiteral("変換する項目");
    if (!j.convert)
        label = QString::fromUtf16(operationDef(j.edit.op).word) + QStringLiteral("項目");
    fieldLabel_[0]->setText(label);
    fieldLabel_[1]->setText(label);

    // Closes the bracket opened before the width boxes; the red direction appears only for the two
    // width options.
    QString dir = QStringLiteral("] → ");
    if (j.convert && j.conversion.option == ConvertOption::ToFullWidth)
        dir += QStringLiteral("<font color=\"#c00000\">全角</font>");
    else if (j.convert && j.conversion.option == ConvertOption::ToHalfWidth)
        dir += QStringLiteral("<font color=\"#c00000\">半角</font>");
    direction_->setText(dir);

    const bool insertOrReplace = !j.convert && (j.edit.op == TargetEditOp::Insert || j.edit.op == TargetEditOp::Replace);
    textLabel_->setText(!j.convert && j.edit.op == TargetEditOp::Replace ? QStringLiteral("置換文字列")
                                                                          : QStringLiteral("挿入文字列"));
    text_->setEnabled(insertOrReplace);
    // The side combo is off only for Replace.
    side_->setEnabled(j.convert || j.edit.op != TargetEditOp::Replace);
    sideSuffix_->setText(j.convert ? QString() : QString::fromUtf16(operationDef(j.edit.op).suffix));
    const bool move = j.moves();
    destination_->setEnabled(move);
    prepend_->setEnabled(move);
    append_->setEnabled(move);
    deleteSource_->setEnabled(move);
    // Per-row apply is off for moves; applySelected refuses them as well.
    applyAction_->setEnabled(!move);
}

void TStringMoveDlg::showPage(bool renaming)
{
    renaming_ = renaming;
    pages_->setVisible(!renaming);
    preview_->setVisible(!renaming);
    rename_->setVisible(renaming);
    const QString hint = renaming ? kRenameOkHint : kOkHint;
    ok_->setToolTip(ShortHint(hint));
    ok_->setStatusTip(LongHint(hint));
    updateTitle();
}

// Only the prompt and program folder are kept from the host, for help. With no store, batch or
// changes, the text preview stays empty and OK follows the rename page's list.
void TStringMoveDlg::startRename(const RenameHost& host, std::vector<int> batch, const QString& programFolder)
{
    host_ = {};
    host_.programFolder = programFolder;
    host_.prompt = host.prompt;
    batch_.clear();
    changes_.clear();
    model_->reset();
    showPage(true);
    rename_->start(host, std::move(batch));
    ok_->setEnabled(!rename_->entries().empty());
}

void TStringMoveDlg::updateTitle()
{
    if (renaming_) {
        setWindowTitle(kFileRenameTitle);
        return;
    }
    // Tab 0 is the conversion page.
    setWindowTitle(pages_->currentIndex() == 0 ? kStringConvertTitle : kStringInsertTitle);
}

void TStringMoveDlg::start(const StringMoveHost& host, std::vector<int> batch, int currentField)
{
    // Called first so renaming_ is false before the titles and hints are set.
    showPage(false);
    host_ = host;
    batch_ = std::move(batch);
    // With no store both sides' fields are offered (all nine).
    v2Shown_ = !host_.store || host_.store->side() == PrimarySide::V2;
    fillFieldBoxes();
    // Selects the caller's field in both boxes without refreshing, e.g. Composer on a V1 showing
    // is not offered and Title is chosen.
    filling_ = true;
    for (QComboBox* box : {fieldBox_[0], fieldBox_[1]}) {
        const int i = box->findData(currentField);
        box->setCurrentIndex(i >= 0 ? i : box->findData(int(FieldTitle)));
    }
    filling_ = false;
    updateLabels();
    updateTitle();
    // true resets the model, since the batch is new.
    refreshPreview(true);
    preview_->clearSelection();
}

void TStringMoveDlg::finish()
{
    // Only a rename showing has a rename page to close.
    if (renaming_)
        rename_->finish();
    batch_.clear();
    changes_.clear();
    model_->reset();
    host_ = {};
}

void TStringMoveDlg::refreshPreview(bool rowsChanged)
{
    // The job is snapshotted before the changes so the cells and headers describe the same
    // options.
    previewJob_ = job();
    const TextToolJob& j = previewJob_;
    changes_.clear();
    if (host_.store) {
        changes_.reserve(batch_.size());
        for (int index : batch_)
            changes_.push_back(ComputeTextToolChange(host_.store->row(index), j, host_.store->side()));
    }
    if (rowsChanged)
        model_->reset();
    else
        model_->refreshTexts();
    // OK depends only on a non-empty batch, even when no row would change.
    ok_->setEnabled(!batch_.empty());
}

std::vector<int> TStringMoveDlg::previewSelection() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : preview_->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // Ascending order; dropSelected walks it backwards so each erase leaves the smaller positions
    // valid.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TStringMoveDlg::preparePreviewMenu()
{
    const bool any = !previewSelection().empty();
    applyAction_->setEnabled(any && !job().moves());
    deleteAction_->setEnabled(any);
}

bool TStringMoveDlg::confirmLoss(const std::vector<int>& positions)
{
    // Counts only rows that are both lossy and changed. E.g. three positions with two lossy, of
    // which one is unchanged, ask about 1 件.
    int lossy = 0;
    for (int p : positions) {
        const TextToolChange& c = changes_[std::size_t(p)];
        lossy += c.lossy && c.changed() ? 1 : 0;
    }
    // Without a prompt, or with nothing lossy, the apply goes ahead unasked.
    if (lossy == 0 || !host_.prompt)
        return true;
    Question q;
    q.title = windowTitle();
    q.text = kLossText.arg(lossy);
    q.buttons = {Answer::Yes, Answer::No};
    q.icon = PromptIcon::Warning;
    return host_.prompt->Ask(q) == Answer::Yes;
}

void TStringMoveDlg::applyRows(const std::vector<int>& positions)
{
    if (!host_.store || !host_.editContext)
        return;
    // Recomputes first so the changes asked about and written match the current options and store.
    refreshPreview();
    if (confirmLoss(positions))
        applyPositions(positions);
}

void TStringMoveDlg::applyPositions(const std::vector<int>& positions)
{
    // job() now equals the previewJob_ the changes were just computed from.
    const TextToolJob j = job();
    EditContext ctx = host_.editContext();
    bool any = false;
    for (int p : positions) {
        const TextToolChange& c = changes_[std::size_t(p)];
        // Skipped rows and rows with nothing new are not written.
        if (c.skipped || !c.changed())
            continue;
        const int index = batch_[std::size_t(p)];
        // For a move the destination is written before the source, each only when its text
        // differs. any records whether at least one write was taken.
        if (j.moves() && c.newDestination != c.destination)
            any = ApplyFieldToRow(ctx, c.newDestination, index, j.destination) || any;
        if (c.newSource != c.source)
            any = ApplyFieldToRow(ctx, c.newSource, index, j.field) || any;
    }
    // The host hears once per apply, not once per row.
    if (any && host_.rowsEdited)
        host_.rowsEdited();
    // Recomputes from the edited store so the preview shows the post-edit texts.
    refreshPreview();
}

void TStringMoveDlg::accept()
{
    // In rename mode the dialog closes after confirmAndRename whether or not the files were
    // renamed.
    if (renaming_) {
        rename_->confirmAndRename();
        QDialog::accept();
        return;
    }
    // An empty batch or a No to the loss question keeps the dialog open.
    if (batch_.empty())
        return;
    std::vector<int> all(batch_.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    refreshPreview();
    if (!confirmLoss(all))
        return;
    // Without a store or edit context the dialog closes without writing.
    if (host_.store && host_.editContext)
        applyPositions(all);
    QDialog::accept();
}

void TStringMoveDlg::applySelected()
{
    if (job().moves())
        return;
    const std::vector<int> rows = previewSelection();
    if (!rows.empty())
        applyRows(rows);
}

void TStringMoveDlg::dropSelected()
{
    const std::vector<int> rows = previewSelection();
    if (rows.empty() || !host_.store)
        return;
    // Erasing from the highest position down keeps the lower positions valid, e.g. {1,3} erases 3
    // then 1. Each dropped row is also deselected in the store.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::size_t p = std::size_t(*it);
        host_.store->row(batch_[p]).selected = false;
        batch_.erase(batch_.begin() + std::ptrdiff_t(p));
    }
    preview_->clearSelection();
    // The batch shrank, so the model is reset rather than refreshed.
    refreshPreview(true);
    if (host_.selectionChanged)
        host_.selectionChanged();
}

// Edits the exception list the host points to. askCapitalList, when set, supplies the text instead
// of the input box. Cancel changes nothing, and a new list is written through the pointer and
// previewed.
void TStringMoveDlg::editCapitalList()
{
    if (!host_.capitalExceptions)
        return;
    std::optional<QString> entered;
    if (askCapitalList) {
        entered = askCapitalList(*host_.capitalExceptions);
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, kCapitalListTitle, kCapitalListPrompt, QLineEdit::Normal,
                                                   *host_.capitalExceptions, &ok);
        if (ok)
            entered = text;
    }
    if (!entered)
        return;
    *host_.capitalExceptions = *entered;
    refreshPreview();
}

void TStringMoveDlg::showHelp()
{
    // Help opens only with a prompt, on the rename or string-tool topic according to the page
    // shown.
    if (host_.prompt)
        ShowHelpPage(host_.programFolder,
                     HelpPageName(renaming_ ? HelpTopic::FileRename : HelpTopic::StringTools), *host_.prompt);
}

} // namespace quillory

/*
 * Builds the version box and its animated icon, and drives the update client from the box's
 * button. The box keeps no client between presses. UpdateChkBtnClick creates one on the stack,
 * holds a pointer to it in client_ while Run lasts, and connects the progress bar, the button
 * captions and busyFlag_ to the client's hooks. Because Run spins nested event loops, a second
 * press or a close arrives while the first press is still running; with busyFlag_ false, either
 * one becomes a stop request. TAboutDialog's open_ keeps a second box from opening over the first.
 */
#include "about/ui/VersionBox.h"

#include "model/UserPrompt.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr int kIconSize = 64;

QLabel* line(const QString& text, const QColor& color, QWidget* parent, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        l->setFont(f);
    }
    return l;
}

// The property colours are blue-green-red values.
QColor bgr(int value)
{
    // The low byte is red and the third byte is blue: 0x123456 gives red 0x56, green 0x34 and blue
    // 0x12.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

VersionIcon::VersionIcon(int jumpXY, int stretchMax, QWidget* parent)
    : QLabel(parent), picture_(QStringLiteral(":/about/64.png")), jumpXY_(jumpXY), stretchMax_(stretchMax)
{
    setFixedSize(kIconSize, kIconSize);
}

void VersionIcon::animate()
{
    // Alternately a small jump and a small stretch.
    auto* rng = QRandomGenerator::global();
    // On odd ticks the picture moves by up to jumpXY_ on each axis with no stretch; on even ticks
    // it is centred and stretched by 0 to stretchMax_.
    if (++tick_ % 2) {
        offset_ = QPoint(rng->bounded(-jumpXY_, jumpXY_ + 1), rng->bounded(-jumpXY_, jumpXY_ + 1));
        stretch_ = 0;
    } else {
        offset_ = {};
        stretch_ = rng->bounded(0, stretchMax_ + 1);
    }
    update();
}

void VersionIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The margins leave room for the largest jump and stretch. At 64 pixels, with a jump of 2 and
    // a stretch of 5, the side is 64 - 10 - 4 = 50, and a full stretch draws 55 by 45, shifted by
    // at most 2 pixels and still inside the widget.
    const int side = std::min(width(), height()) - 2 * stretchMax_ - 2 * jumpXY_;
    QRect r(0, 0, side + stretch_, side - stretch_);
    r.moveCenter(rect().center() + offset_);
    p.drawPixmap(r, picture_);
}

void VersionIcon::resizeBy(int delta)
{
    setFixedSize(width() + delta, height() + delta);
}

// Hovering grows the icon by 10 and a press shrinks it back; leaving always restores the fixed 64,
// whatever presses came before.
void VersionIcon::enterEvent(QEnterEvent*) { resizeBy(10); }
void VersionIcon::leaveEvent(QEvent*) { setFixedSize(kIconSize, kIconSize); }
void VersionIcon::mousePressEvent(QMouseEvent*) { resizeBy(-10); }
void VersionIcon::mouseReleaseEvent(QMouseEvent*) { resizeBy(10); }

TVersionBox::TVersionBox(const VersionBoxInfo& info, const QString& baseAddress, const QString& version,
                         UserPrompt& prompt, UpdateClient::Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), info_(info), base_(baseAddress), version_(version),
      prompt_(prompt), hooks_(std::move(hooks))
{
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* outer = new QVBoxLayout(this);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    // The panel keeps the palette's base colour: the fixed pale colour of old is
    // unreadable on a dark theme.
    panel->setBackgroundRole(QPalette::Base);
    auto* row = new QHBoxLayout(panel);
    auto* icon = new VersionIcon(2, 5, panel);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    const QColor text = palette().color(QPalette::Text);
    QString title = info.applicationTitle;
    if (!info.verNo.isEmpty())
        title += QStringLiteral("  ") + info.verNo;
    lines->addWidget(line(title, text, panel, true));
    if (!info.programerName.isEmpty())
        lines->addWidget(line(QStringLiteral("Programming by ") + info.programerName, text, panel));
    // When the palette's text colour is dark (lightness under 128), the version and year lines use
    // the fixed property colour; otherwise, as on a dark theme, they keep the text colour.
    QLabel* ver = line(info.verNoMain, text.lightness() < 128 ? bgr(6316128) : text, panel);
    ver->setToolTip(QStringLiteral("バージョン"));
    lines->addWidget(ver);
    if (!info.year.isEmpty())
        lines->addWidget(line(info.year, text.lightness() < 128 ? bgr(6316128) : text, panel));
    // The corp name is HTML-escaped because the label renders rich text. The href itself is never
    // read: any activation opens the home page.
    auto* maker = new QLabel(QStringLiteral("<a href=\"home\">%1</a>").arg(info.corp.toHtmlEscaped()), panel);
    maker->setToolTip(QStringLiteral("Morva Home"));
    maker->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(maker, &QLabel::linkActivated, this, [this] { Label4Click(); });
    lines->addWidget(maker, 0, Qt::AlignRight);
    row->addLayout(lines, 1);
    outer->addWidget(panel);

    progress_ = new QProgressBar(this);
    progress_->setVisible(false);
    outer->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    updateButton_ = new QPushButton(kUpdateCaption, this);
    updateButton_->setToolTip(QStringLiteral("更新ファイルを確認する"));
    updateButton_->setStatusTip(QStringLiteral("Morvaのサイトへ接続して最新のアップデートファイルの有無を確認します。"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setDefault(true);
    buttons->addWidget(updateButton_);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    outer->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(updateButton_, &QPushButton::clicked, this, [this] { UpdateChkBtnClick(); });

    timer_ = new QTimer(this);
    // Every 200 ms the icon takes one animation step, for as long as the box exists.
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, icon, &VersionIcon::animate);
    timer_->start();
}

void TVersionBox::UpdateChkBtnClick()
{
    if (!busyFlag_) {
        // A download runs: this press only asks it to stop.
        if (client_)
            client_->Stop();
        return;
    }
    // The caller's hooks are copied and the three progress hooks are replaced, so the box's own
    // progress handling always applies; openFolder is kept if the caller gave one.
    UpdateClient::Hooks hooks = hooks_;
    hooks.downloadStarted = [this](int maximum) {
        // A range of 0 to 0 would show Qt's busy indicator, so the maximum is at least 1.
        progress_->setRange(0, std::max(1, maximum));
        progress_->setValue(0);
        progress_->setVisible(true);
        okButton_->setVisible(false);
        updateButton_->setText(kStopCaption);
        busyFlag_ = false;
        lastPieceCount_ = maximum;
    };
    hooks.downloadStep = [this](int value) { progress_->setValue(value); };
    hooks.downloadEnded = [this] {
        progress_->setVisible(false);
        updateButton_->setText(kUpdateCaption);
        okButton_->setVisible(true);
    };
    if (!hooks.openFolder)
        hooks.openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    UpdateClient client(info_, base_, version_, prompt_, hooks);
    client_ = &client;
    updateButton_->setEnabled(true);
    lastOutcome_ = client.Run();
    client_ = nullptr;
    // Set again after every run, whatever the outcome, so the next press checks again and the box
    // can close.
    busyFlag_ = true;
}

void TVersionBox::reject()
{
    // Escape and the window's close button both come here; during a download they only stop it,
    // and the box stays open.
    if (!busyFlag_) {
        if (client_)
            client_->Stop();
        return;
    }
    QDialog::reject();
}

void TVersionBox::Label4Click()
{
    QDesktopServices::openUrl(QUrl(kMakerHomePage));
}

void TAboutDialog::Execute(QWidget* owner, UserPrompt& prompt, UpdateClient::Hooks hooks)
{
    // exec runs a nested event loop in which the command can fire again; this guard keeps that
    // second call from opening another box.
    if (open_)
        return;
    open_ = true;
    TVersionBox box(info, baseAddress, version, prompt, std::move(hooks), owner);
    box.exec();
    open_ = false;
}

} // namespace quillory

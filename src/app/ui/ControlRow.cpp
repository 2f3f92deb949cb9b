// The control row under the tag boxes: the write buttons, the view switch and "戻す"
// shown when the main tag box is hidden, "中止", the two progress bars, the player's
// buttons, "終了" and the status bar.
#include "app/ui/ControlRow.h"

#include "app/CommandTable.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/MainWindow.h"
#include "app/ui/StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace quillory {

// autoDefault off keeps Enter in the window from pressing the button; TabFocus keeps a mouse click
// from taking focus away from the list. ShortHint and LongHint give the tool tip and the status
// bar text from the one hint.
QPushButton* SmallButton(const QString& objectName, const QString& caption, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setToolTip(ShortHint(hint));
    b->setStatusTip(LongHint(hint));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// Lays out one horizontal row of controls above the status bar, then sets each control's
// availability and starting state.
ControlRow::ControlRow(TDU3ZiruVozivDlg& window, QWidget* parent) : QFrame(parent)
{
    auto* row = this;
    row->setObjectName(QStringLiteral("ControlRow"));
    row->setFixedHeight(kHeight);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(4, 3, 4, 2);
    v->setSpacing(3);
    auto* h = new QHBoxLayout;
    h->setSpacing(4);
    auto* w1 = SmallButton(QStringLiteral("SpeedButton1"), QStringLiteral("ID3 Tag v1"),
                           QStringLiteral("ID3 Tag v1|Tag v1の変更内容をファイルに書き出します。"), row);
    // The tag property is what writeButton looks up and what WriteButtonClick receives: 1 v1, 2
    // v2, 0 both.
    w1->setProperty("tag", 1);
    auto* w2 = SmallButton(QStringLiteral("SpeedButton2"), QStringLiteral("ID3 Tag v2"),
                           QStringLiteral("ID3 Tag v2|Tag v2の変更内容をファイルに書き出します。"), row);
    w2->setProperty("tag", 2);
    auto* w0 = SmallButton(QStringLiteral("SpeedButton0"), QStringLiteral("ID3 Tag v1v2"),
                           QStringLiteral("ID3 Tag v1v2|Tag v1v2　両方の変更内容をファイルに書き出します。"), row);
    w0->setProperty("tag", 0);
    writeButtons_ = {w1, w2, w0};
    speedButton8_ = SmallButton(QStringLiteral("SpeedButton8"), QStringLiteral("Tag v1"),
                                QStringLiteral("タグ表示の切り替え"), row);
    speedButton7_ = SmallButton(QStringLiteral("SpeedButton7"), QStringLiteral("戻す"),
                                QStringLiteral("元に戻す|選択しているリストの変更した内容を元に戻す"), row);
    cancelSwBtn_ = SmallButton(QStringLiteral("CancelSwBtn"), QStringLiteral("中止"),
                               QStringLiteral("処理の中断|現在実行中の処理を中断します。"), row);
    // Checkable so the cancel request stays visible as a checked state until showBusy clears it.
    cancelSwBtn_->setCheckable(true);
    cancelSwBtn_->setVisible(false);
    progress1_ = new QProgressBar(row);
    progress1_->setObjectName(QStringLiteral("ColorProgressBar1"));
    progress1_->setTextVisible(false);
    progress1_->setRange(0, 100);
    progress1_->setValue(0);
    progress1_->setFixedHeight(14);
    progress2_ = new QProgressBar(row);
    progress2_->setObjectName(QStringLiteral("ColorProgressBar2"));
    progress2_->setTextVisible(false);
    progress2_->setFixedHeight(14);
    progress2_->setToolTip(QStringLiteral("タグ取得の進捗"));
    progress2_->setStatusTip(QStringLiteral("タグ取得の進捗"));
    // Hidden until tag reading reports progress.
    progress2_->setVisible(false);
    auto* play = SmallButton(QStringLiteral("BitmapButton1"), QStringLiteral("▶"), QStringLiteral("Play|再生"), row);
    auto* stop = SmallButton(QStringLiteral("BitmapButton2"), QStringLiteral("■"), QStringLiteral("Stop|再生を停止"), row);
    stop->setProperty("tag", 1);
    play->setProperty("tag", 0);
    play->setCheckable(true);
    stop->setCheckable(true);
    playButton_ = play;
    stopButton_ = stop;
    play->setFixedWidth(34);
    stop->setFixedWidth(34);
    progress1_->setMinimumWidth(60);
    progress2_->setMinimumWidth(60);
    auto* track = new QSlider(Qt::Horizontal, row);
    track->setObjectName(QStringLiteral("MyTrackBar1"));
    track->setRange(0, 100);
    track->setToolTip(QStringLiteral("再生位置を移動させます。"));
    track->setStatusTip(QStringLiteral("再生位置を移動させます。"));
    track->setFixedWidth(120);
    trackBar_ = track;
    timeLabel_ = new QLabel(QStringLiteral("00"), row);
    timeLabel_->setObjectName(QStringLiteral("Label17"));
    timeLabel_->setToolTip(QStringLiteral("演奏タイム"));
    timeLabel_->setVisible(false);
    auto* end = SmallButton(QStringLiteral("SpeedButton4"), QStringLiteral("終了"), QStringLiteral("終了"), row);
    end->setProperty("tag", 2);
    connect(end, &QPushButton::clicked, &window, &QWidget::close);
    h->addWidget(w1);
    h->addWidget(w2);
    h->addWidget(w0);
    h->addWidget(speedButton8_);
    h->addWidget(speedButton7_);
    h->addWidget(cancelSwBtn_);
    auto* bars = new QVBoxLayout;
    bars->setSpacing(1);
    bars->addWidget(progress1_);
    bars->addWidget(progress2_);
    // Stretch 1: the progress bars take the width left over by the fixed-size controls.
    h->addLayout(bars, 1);
    h->addWidget(play);
    h->addWidget(stop);
    h->addWidget(track);
    h->addWidget(timeLabel_);
    h->addWidget(end);
    v->addLayout(h);
    status_ = new TStatusBar(row);
    v->addWidget(status_);
    // Unavailable, so EnableIfAvailable can never enable "戻す" here whatever the window's state.
    SetAvailable(speedButton7_, false);
    // The player's controls; the position bar waits for something to play.
    SetAvailable(play, true);
    SetAvailable(stop, true);
    // Marked available first so that EnableIfAvailable can enable the bar later; the empty range
    // and disabled state hold it until there is a position to show.
    SetAvailable(track, true);
    track->setRange(0, 0);
    track->setEnabled(false);
    for (QPushButton* b : writeButtons_) {
        const int tag = b->property("tag").toInt();
        // The tag is captured by value, so each button passes its own number to WriteButtonClick.
        connect(b, &QPushButton::clicked, this, [&window, tag] { window.WriteButtonClick(tag); });
        b->setEnabled(false); // nothing to write yet
    }
    connect(speedButton8_, &QPushButton::clicked, &window, &TDU3ZiruVozivDlg::SpeedButton8Click);
    speedButton8_->setVisible(false);
    speedButton7_->setVisible(false);
    SetAvailable(end, true);
    SetAvailable(cancelSwBtn_, true);
}

QAbstractButton* ControlRow::cancelSwitch() const
{
    return cancelSwBtn_;
}

// Linear search by the tag property; nullptr for a tag no button carries.
QPushButton* ControlRow::writeButton(int tag) const
{
    for (QPushButton* b : writeButtons_)
        if (b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

// Each argument goes to the button of its tag; a tag without a button is skipped.
void ControlRow::enableWriteButtons(bool v1, bool v2, bool both)
{
    if (QPushButton* b = writeButton(1))
        b->setEnabled(v1);
    if (QPushButton* b = writeButton(2))
        b->setEnabled(v2);
    if (QPushButton* b = writeButton(0))
        b->setEnabled(both);
}

void ControlRow::showForMainTagBox(bool mainTagBoxShown)
{
    speedButton8_->setVisible(!mainTagBoxShown);
    speedButton7_->setVisible(!mainTagBoxShown);
}

// The cancel switch is unchecked on both entering and leaving the busy state, so a cancel from one
// run never carries into the next; progress1_ restarts at 0 either way.
void ControlRow::showBusy(bool on)
{
    for (QPushButton* b : writeButtons_)
        b->setVisible(!on);
    if (on) {
        cancelSwBtn_->setChecked(false);
        cancelSwBtn_->setVisible(true);
    } else {
        cancelSwBtn_->setVisible(false);
        cancelSwBtn_->setChecked(false);
    }
    progress1_->setValue(0);
}

} // namespace quillory

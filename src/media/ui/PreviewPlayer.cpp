/*
 * Connects the window's controls to a PlaybackController and serves as the view that controller is
 * given, showing its state on the buttons, position bar, time label, title and list. The object
 * owns the back end, the TDx8Player built on it and the controller built on both. Teardown goes
 * controller first, because each is built on the one below. Positions cross in 100-ns ticks, and
 * the bar holds milliseconds.
 */
#include "media/ui/PreviewPlayer.h"

#include "app/CommandTable.h"
#include "app/ui/ControlRow.h"
#include "app/ui/EditPanels.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListView.h"
#include "app/ui/MainWindow.h"
#include "media/ui/QtPlayerBackend.h"
#include "model/UserPrompt.h"

#include <QAction>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace quillory {

namespace {

// The position bar counts milliseconds; the player's 100-ns units would not fit an int.
int BarValue(std::int64_t t)
{
    // Ticks become milliseconds clamped to int: 3 minutes, 1,800,000,000 ticks, gives 180,000.
    return int(std::clamp<std::int64_t>(t / kTicksPerMs, 0, std::numeric_limits<int>::max()));
}

} // namespace

PreviewPlayer::PreviewPlayer(TDU3ZiruVozivDlg& window) : QObject(&window), window_(window)
{
    backend_ = std::make_unique<QtPlayerBackend>();
    // Built before the connections below, whose lambdas call controller_.
    rebuild();

    ControlRow& c = window_.controls();
    connect(c.playButton(), &QPushButton::clicked, this, [this] { controller_->BitmapButton1Click(0); });
    connect(c.stopButton(), &QPushButton::clicked, this, [this] { controller_->BitmapButton1Click(1); });
    QSlider* bar = c.trackBar();
    // One step or page is 1000 ms, one second.
    bar->setSingleStep(int(kTicksPerSecond / kTicksPerMs));
    bar->setPageStep(int(kTicksPerSecond / kTicksPerMs));
    connect(bar, &QSlider::sliderPressed, this, [this] { controller_->TrackBarPressed(); });
    connect(bar, &QSlider::valueChanged, this, [this, bar](int v) {
        // Only changes made while the user holds the thumb reach the controller; values set from
        // code are not forwarded.
        if (bar->isSliderDown())
            controller_->TrackBarChanged(std::int64_t(v) * kTicksPerMs);
    });
    connect(bar, &QSlider::sliderReleased, this, [this] { controller_->TrackBarReleased(); });
    connect(window_.editPanels()->scrollSwitch(), &QCheckBox::clicked, this,
            [this] { controller_->FollowPlayingRow(); });
    // A double click plays the row with "Input" off, or in the "No" column.
    connect(window_.listView(), &TMyListView::rowDoubleClicked, this, [this](int, int column) {
        if (!window_.editPanels()->inputSwitch()->isChecked() || column == 0)
            controller_->BitmapButton1Click(0);
    });
    ListModel* model = window_.listModel();
    // List resets and edits both go to RowsReordered.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { controller_->RowsReordered(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { controller_->RowsReordered(); });
    connect(window_.listView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { controller_->SelectionChanged(); });

    const QString sound = window_.folders().program + QStringLiteral("/sound/btn.wav");
    // The click sound is optional; without the file click_ stays null and playClickSound does
    // nothing.
    if (QFileInfo(sound).isFile()) {
        click_ = new QSoundEffect(this);
        click_->setSource(QUrl::fromLocalFile(sound));
    }
}

PreviewPlayer::~PreviewPlayer()
{
    // The controller goes before the player it drives, and the player before the back end it
    // registered with.
    controller_.reset();
    player_.reset();
}

void PreviewPlayer::rebuild()
{
    controller_.reset();
    player_ = std::make_unique<TDx8Player>(*backend_);
    controller_ = std::make_unique<PlaybackController>(window_.rowStore(), *player_, *this);
}

void PreviewPlayer::useBackend(std::unique_ptr<PlayerBackend> backend)
{
    // Stopping through the controller (button 1) keeps its state in step before the player it
    // drives is destroyed.
    if (player_ && player_->isOpen())
        controller_->BitmapButton1Click(1);
    controller_.reset();
    player_.reset();
    backend_ = std::move(backend);
    rebuild();
}

bool PreviewPlayer::playButtonEnabled() const
{
    return window_.controls().playButton()->isEnabled();
}

void PreviewPlayer::setPlayButtonDown(bool down)
{
    window_.controls().playButton()->setChecked(down);
    // Play and stop show as exclusive: pressing play releases stop.
    if (down)
        window_.controls().stopButton()->setChecked(false);
}

void PreviewPlayer::releaseButtons()
{
    window_.controls().playButton()->setChecked(false);
    window_.controls().stopButton()->setChecked(false);
}

void PreviewPlayer::resetTrackBar()
{
    QSlider* bar = window_.controls().trackBar();
    // Signals are blocked so the reset reaches no controller; the value goes to 0 before the range
    // collapses to 0..0.
    const QSignalBlocker quiet(bar);
    bar->setValue(0);
    bar->setRange(0, 0);
    bar->setEnabled(false);
}

void PreviewPlayer::setTrackBarRange(std::int64_t maximum)
{
    QSlider* bar = window_.controls().trackBar();
    bar->setRange(0, BarValue(maximum));
    bar->setEnabled(true);
}

void PreviewPlayer::setTrackBarPosition(std::int64_t position)
{
    QSlider* bar = window_.controls().trackBar();
    if (bar->isSliderDown())
        return; // the user holds it
    const QSignalBlocker quiet(bar);
    bar->setValue(BarValue(position));
}

void PreviewPlayer::setTitleText(const QString& text)
{
    window_.setWindowTitle(text.isEmpty() ? kApplicationTitle : text);
}

void PreviewPlayer::setTitleIcon(int image)
{
    // An index with no picture leaves the present icon.
    const QPixmap pm = window_.listModel()->image(image);
    if (!pm.isNull())
        window_.setWindowIcon(QIcon(pm));
}

void PreviewPlayer::showTimeLabel(bool shown)
{
    window_.controls().timeLabel()->setVisible(shown);
}

void PreviewPlayer::setTimeLabelHint(const QString& hint)
{
    window_.controls().timeLabel()->setToolTip(hint);
}

void PreviewPlayer::setTimeLabel(const QString& text)
{
    window_.controls().timeLabel()->setText(text);
}

void PreviewPlayer::startClock()
{
    window_.timer1().start(1000);
}

void PreviewPlayer::stopClock()
{
    window_.timer1().stop();
}

void PreviewPlayer::repaintRow(int index)
{
    // Indexes outside the row store are ignored.
    if (index >= 0 && index < window_.rowStore().count())
        window_.listModel()->rowsChanged(index, index);
}

void PreviewPlayer::selectRowAlone(int index)
{
    window_.selectRows({index});
    // Scrolls so the selected row is visible.
    window_.listView()->scrollTo(window_.listModel()->index(index, 0));
}

void PreviewPlayer::showSelectedRowInEditors()
{
    window_.ShowSelectedRowInEditors();
}

void PreviewPlayer::playClickSound()
{
    if (!click_)
        return;
    // The GUI thread then blocks for 200 ms.
    click_->play();
    // The click is heard before the music starts.
    QThread::msleep(200);
}

bool PreviewPlayer::scrollChecked() const
{
    return window_.editPanels()->scrollSwitch()->isChecked();
}

bool PreviewPlayer::randomChecked() const
{
    QAction* a = window_.action(Cmd::RandomPlay);
    // False when the window has no action for RandomPlay.
    return a && a->isChecked();
}

bool PreviewPlayer::fetchProgressVisible() const
{
    return window_.progressBar2()->isVisible();
}

bool PreviewPlayer::closing() const
{
    return window_.closing();
}

void PreviewPlayer::waitBriefly()
{
    // Runs a nested event loop for 100 ms, so queued events, back end reports among them, are
    // handled before the caller goes on.
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
}

void PreviewPlayer::warnSeekFailed()
{
    window_.prompt().ShowMessage(kApplicationTitle, QStringLiteral("現在位置の設定に失敗しました。"),
                                 PromptIcon::Warning);
}

} // namespace quillory

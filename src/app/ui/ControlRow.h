#pragma once
// The control row of the main window (under the tag boxes).
#include <QFrame>
#include <QList>
#include <QString>

class QAbstractButton;
class QLabel;
class QSlider;
class QProgressBar;
class QPushButton;

namespace quillory {

class TDU3ZiruVozivDlg;
class TStatusBar;

// A push button of the window's panels: small, no default button, reached by Tab,
// with the short and long parts of its hint.
QPushButton* SmallButton(const QString& objectName, const QString& caption, const QString& hint, QWidget* parent);

class ControlRow : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 66;
    ControlRow(TDU3ZiruVozivDlg& window, QWidget* parent);

    // The write buttons by their Tag: 1 v1, 2 v2, 0 both.
    QPushButton* writeButton(int tag) const;
    const QList<QPushButton*>& writeButtons() const { return writeButtons_; }
    void enableWriteButtons(bool v1, bool v2, bool both);
    // The view switch ("Tag v1"/"Tag v2") and "戻す" stand in for the main tag box's
    // own when it is hidden.
    void showForMainTagBox(bool mainTagBoxShown);
    QPushButton* viewSwitchButton() const { return speedButton8_; }
    QAbstractButton* cancelSwitch() const;
    QProgressBar* progressBar1() const { return progress1_; }
    QProgressBar* progressBar2() const { return progress2_; }
    TStatusBar* statusBar() const { return status_; }
    // The preview player's play and stop buttons, position bar and time label.
    QPushButton* playButton() const { return playButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QSlider* trackBar() const { return trackBar_; }
    QLabel* timeLabel() const { return timeLabel_; }
    // The busy state: the write buttons give way to "中止".
    void showBusy(bool on);

private:
    QList<QPushButton*> writeButtons_;
    QPushButton* speedButton8_ = nullptr;
    QPushButton* speedButton7_ = nullptr;
    QPushButton* cancelSwBtn_ = nullptr;
    QProgressBar* progress1_ = nullptr;
    QProgressBar* progress2_ = nullptr;
    TStatusBar* status_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QSlider* trackBar_ = nullptr;
    QLabel* timeLabel_ = nullptr;
};

} // namespace quillory

#pragma once
// The version box ("バージョン情報"): title, version, maker link, the "Update" button
// that checks the maker's site and downloads a newer update file, with its progress
// bar and stop. TAboutDialog opens one box at a time.
#include "about/UpdateCheck.h"
#include "about/ui/UpdateClient.h"

#include <QDialog>
#include <QLabel>

class QProgressBar;
class QPushButton;
class QTimer;

namespace quillory {

class UserPrompt;

// The maker's home page, opened by the maker link.
inline const QString kMakerHomePage = QStringLiteral("https://www.morva.example/");

// The icon picture, gently moving (its animation is the box's own).
class VersionIcon : public QLabel {
public:
    VersionIcon(int jumpXY, int stretchMax, QWidget* parent);
    void animate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resizeBy(int delta);
    QPixmap picture_;
    int jumpXY_;
    int stretchMax_;
    int tick_ = 0;
    QPoint offset_;
    int stretch_ = 0;
};

class TVersionBox : public QDialog {
    Q_OBJECT
public:
    TVersionBox(const VersionBoxInfo& info, const QString& baseAddress, const QString& version, UserPrompt& prompt,
                UpdateClient::Hooks hooks, QWidget* parent = nullptr);

    // The "Update" button: the check, or while a download runs, the stop.
    void UpdateChkBtnClick();
    // The maker link.
    void Label4Click();

    QPushButton* updateButton() const { return updateButton_; }
    QPushButton* okButton() const { return okButton_; }
    QProgressBar* progressBar() const { return progress_; }
    UpdateOutcome lastOutcome() const { return lastOutcome_; }
    int lastPieceCount() const { return lastPieceCount_; }
    // Set while no download runs.
    bool busyFlag() const { return busyFlag_; }

protected:
    // Closing the box while a download runs stops the download first.
    void reject() override;

private:
    VersionBoxInfo info_;
    QString base_;
    QString version_;
    UserPrompt& prompt_;
    UpdateClient::Hooks hooks_;
    UpdateClient* client_ = nullptr;
    QPushButton* okButton_;
    QPushButton* updateButton_;
    QProgressBar* progress_;
    QTimer* timer_;
    UpdateOutcome lastOutcome_ = UpdateOutcome::NoAddress;
    int lastPieceCount_ = 0;
    bool busyFlag_ = true;
};

// The box's component on the main window: Execute opens one box, modally, at a time.
class TAboutDialog {
public:
    VersionBoxInfo info;
    QString baseAddress;
    QString version;

    void Execute(QWidget* owner, UserPrompt& prompt, UpdateClient::Hooks hooks);
    bool open() const { return open_; }

private:
    bool open_ = false;
};

} // namespace quillory

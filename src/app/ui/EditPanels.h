#pragma once
// The tag panels of the main window: the main tag box (the v2 and v1 panels, the
// tag copy buttons and the picture column), the comment box and the "その他" panel.
// Their edit boxes form one set addressed by EditBox: filling them from a row, their
// text colours, and their change and focus events turned into signals the tag
// editing hands to the core. The panels also keep the lists they offer (genres,
// artists, copyright and encoder) and lay themselves out for the tag view shown.
#include "app/EditorState.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quillory {

class TDU3ZiruVozivDlg;
struct DropDownLists;
struct TagViewLayout;

class EditPanels : public QObject {
    Q_OBJECT
public:
    static constexpr int kMainTagBoxHeight = 178;
    static constexpr int kCommentBoxHeight = 56;
    // Builds the main tag box and the comment box inside bottom.
    EditPanels(TDU3ZiruVozivDlg& window, QWidget* bottom);
    // Builds the "その他" panel (after the control row, for the focus order) and
    // finds the boxes by their object names inside the three containers.
    void addExtraPanel(QWidget* bottom);

    QWidget* widget(EditBox box) const { return widgets_[std::size_t(box)]; }
    // The box under a widget (the box itself or the line edit of a combo box), or -1.
    int boxOf(const QObject* w) const;
    QString text(EditBox box) const;
    // Sets the text without a change event.
    void setText(EditBox box, const QString& text);
    void setColour(EditBox box, TextColour colour);
    // Every box and label from ShowRowInEditors' result.
    void show(const EditorContents& contents);
    // Empties every box.
    void clearAll();
    // Background of the boxes of the shown tag.
    void setActiveBackground(bool v1Active, const QColor& panel);
    // The view boxes, the boxes' enabled state (not while busy) and "その他".
    void applyTagViewLayout(const TagViewLayout& layout, bool busy, const QColor& boxFieldColour);
    void showBusy(bool on);

    // The lists the boxes offer.
    // The first fill at the first show (the boxes take the first entry).
    void fillArtistLists(const QStringList& artists);
    void fillDropDowns(const DropDownLists& dropDowns);
    void refreshDropDowns(const DropDownLists& dropDowns);
    void refreshArtistLists(const QStringList& artists);
    QStringList v2GenreItems() const;
    void FillGenreLists();
    void SwitchButton2Click();
    // "その他": the extra panel over the main tag box.
    void SpeedButton12Click();
    // The version and text code combos keep a pair that fits.
    void ComboBox5Change();

    QWidget* mainTagBox() const { return mainBox_; }
    QWidget* commentTagBox() const { return commentBox_; }
    QWidget* extraPanel() const { return extraPanel_; }
    QComboBox* v1GenreBox() const { return comboBox1_; }
    QComboBox* v2GenreBox() const { return comboBox2_; }
    QComboBox* versionBox() const { return comboBox5_; }
    QComboBox* textCodeBox() const { return comboBox6_; }
    QCheckBox* tagViewBox(int tag) const { return tag == 1 ? idTagV1ChkBox_ : idTagV2ChkBox_; }
    QCheckBox* inputSwitch() const { return inputSwBox_; }
    QCheckBox* stampSwitch() const { return stampBox_; }
    QCheckBox* scrollSwitch() const { return scrollBox_; }
    QCheckBox* emptyOnlySwitch() const { return emptyBox_; }
    QPushButton* tagDeleteButton(int version) const;

Q_SIGNALS:
    // The text after the box's own limits (FilterBoxText) were applied.
    void changed(quillory::EditBox box, const QString& text);
    void focused(quillory::EditBox box);
    void left(quillory::EditBox box, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // "著作権∇": the part-of-set boxes (on) or the copyright box in their shared row.
    void showDiscRow(bool on);
    QWidget* buildMainTagBox(QWidget* bottom);
    QWidget* buildCommentBox(QWidget* bottom);
    QWidget* buildExtraPanel(QWidget* bottom);
    void onEdited(EditBox box);

    TDU3ZiruVozivDlg& window_;
    std::array<QWidget*, kEditBoxCount> widgets_{};
    bool setting_ = false;
    bool syncingCodes_ = false;
    QWidget* mainBox_ = nullptr;
    QWidget* commentBox_ = nullptr;
    QWidget* extraPanel_ = nullptr;
    QComboBox* comboBox1_ = nullptr; // ID3v1 genre box
    QComboBox* comboBox2_ = nullptr; // ID3v2 genre list
    QComboBox* comboBox3_ = nullptr; // ID3v1 artist
    QComboBox* v2Artist_ = nullptr;
    QComboBox* comboBox5_ = nullptr;
    QComboBox* comboBox6_ = nullptr;
    QComboBox* copyrightBox_ = nullptr;
    QPushButton* copyrightSwitch_ = nullptr; // "著作権∇": the copyright box or the part-of-set boxes
    QWidget* discRow_ = nullptr;
    bool v2PanelsEnabled_ = true;
    QComboBox* encoderBox_ = nullptr;
    QCheckBox* idTagV1ChkBox_ = nullptr;
    QCheckBox* idTagV2ChkBox_ = nullptr;
    QCheckBox* scrollBox_ = nullptr;
    QCheckBox* stampBox_ = nullptr;
    QCheckBox* emptyBox_ = nullptr;
    QCheckBox* inputSwBox_ = nullptr;
    QPushButton* otherButton_ = nullptr;
    QPushButton* tagDeleteV1_ = nullptr;
    QPushButton* tagDeleteV2_ = nullptr;
    QLabel* tagSizeLabel_ = nullptr;
    QLabel* codeLabel_ = nullptr;
    QLabel* pictureDescLabel_ = nullptr;
    QList<QWidget*> busyDisabled_;
};

} // namespace quillory

#pragma once
// The confirmation of a tag deletion: the question, the rebuild box with the tag
// creation settings it would use, and "設定" to change them for this run.
#include "model/TagOptions.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quillory {

struct TagDeleteRequest {
    QString question;
    bool rebuildShown = false;   // the v2 side
    bool rebuildEnabled = false; // a selected file is no ".wav"
    TagOptions settings;         // the creation settings of the moment
};
struct TagDeleteAnswer {
    bool rebuild = false;
    TagOptions settings; // as "設定" left them
};

class TTagDeleteMsgDlg : public QDialog {
    Q_OBJECT
public:
    TTagDeleteMsgDlg(QWidget* parent, const TagDeleteRequest& request);
    TagDeleteAnswer answer() const;

private:
    void showSettings();
    void Button1Click();

    TagOptions settings_;
    QLabel* label2_;
    QCheckBox* checkBox1_;
    QPushButton* button1_;
};

} // namespace quillory

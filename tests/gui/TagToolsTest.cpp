// Deleting and converting tags from the window: the "削除" buttons with their
// confirmation (with and without rebuild), "タグの変換" with its dialog and the
// unsynchronisation summary, and the two dialogs' own rules.
#include "GuiTestSupport.h"

#include "app/ui/CommandRouter.h"
#include "app/ui/EditPanels.h"
#include "support/Files.h"
#include "tags/TagDelete.h"
#include "tags/ui/TagChgDlg.h"
#include "tags/ui/TagDeleteDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quillory::test {
namespace {

// Fixture for the window-level tests: open() writes n tagged MP3 files into lib_, starts a real
// window on that folder and waits until the rows exist. The tests then answer the window's dialogs
// through the harness's scripted callbacks.
class TagTools : public ::testing::Test {
protected:
    // The files are named f0.mp3, f1.mp3, … with title 曲i and artist 歌手, plus a third text "v1-i".
    // paths_ keeps them in creation order, so file(i) and row i refer to the same file.
    void open(int n)
    {
        for (int i = 0; i < n; ++i) {
            const QString p = lib_.filePath(QStringLiteral("f%1.mp3").arg(i));
            writeMp3(p, QStringLiteral("曲%1").arg(i), QStringLiteral("歌手"), QStringLiteral("v1-%1").arg(i));
            paths_ << p;
        }
        h_ = std::make_unique<WindowHarness>(QStringList{lib_.path()});
        h_->showAndSettle();
        // Rows are counted only after exactly one gathering and its fetch have finished, so the
        // count check sees the full list.
        ASSERT_TRUE(waitUntil([&] { return win().gatheringsRun() == 1; }));
        ASSERT_TRUE(h_->waitForFetch());
        ASSERT_EQ(win().rowStore().count(), n);
    }
    TDU3ZiruVozivDlg& win() { return h_->window(); }
    // Reads the bytes from disk on every call, so the result reflects whatever the window has just
    // written.
    Bytes file(int i) { return readBytes(paths_[i]); }

    QTemporaryDir lib_;
    QStringList paths_;
    std::unique_ptr<WindowHarness> h_;
};

TEST_F(TagTools, TheDeleteButtonRemovesTheShownTagWithOrWithoutRebuild)
{
    open(2);
    win().selectRows({0});
    // Holds the request the window built, so the question text and rebuild flags can be checked
    // after the click.
    TagDeleteRequest asked;
    h_->dialogs().tagDelete = [&](const TagDeleteRequest& r) {
        asked = r;
        // The first answer declines the rebuild and hands back the settings it received,
        // unchanged.
        return std::optional<TagDeleteAnswer>(TagDeleteAnswer{false, r.settings});
    };
    // Index 2 is the v2 side; the expected question text names "ID3 Tag v2 or WMA".
    QPushButton* v2Delete = win().editPanels()->tagDeleteButton(2);
    // The button is enabled only once the window has refreshed its state for the new selection, so
    // the test waits up to 5000 ms before clicking.
    ASSERT_TRUE(waitUntil([&] { return v2Delete->isEnabled(); }, 5000)); // the UI-state update
    QTest::mouseClick(v2Delete, Qt::LeftButton);
    // The question says "1 File" because exactly one row is selected.
    EXPECT_EQ(asked.question, QStringLiteral("ID3 Tag v2 or WMA の曲情報を 1 File から削除します。"));
    EXPECT_TRUE(asked.rebuildShown);
    EXPECT_TRUE(asked.rebuildEnabled);
    Bytes out = file(0);
    // After a delete without rebuild the file no longer starts with an ID3v2 header. Its last 128
    // bytes still begin with "TAG", so the v1 tag survives.
    EXPECT_FALSE(startsWith(out, "ID3"));
    EXPECT_TRUE(startsWith(ByteView(out).subspan(out.size() - 128), "TAG"));
    // The stored row is cleared as well, not only the file.
    EXPECT_TRUE(win().rowStore().row(0).sub[std::size_t(FieldTitle)].isEmpty());

    // Rebuilt from the list in ID3v2.4 UTF-8, chosen with "設定".
    win().selectRows({1});
    // The second answer asks for the rebuild with versionIndex 3 and encodingIndex 2. The checks
    // below show this gives header version byte 4 and the text code "Utf8".
    h_->dialogs().tagDelete = [&](const TagDeleteRequest& r) {
        TagDeleteAnswer a{true, r.settings};
        a.settings.versionIndex = 3;
        a.settings.encodingIndex = 2;
        return std::optional<TagDeleteAnswer>(a);
    };
    ASSERT_TRUE(waitUntil([&] { return v2Delete->isEnabled(); }, 5000));
    QTest::mouseClick(v2Delete, Qt::LeftButton);
    out = file(1);
    ASSERT_TRUE(startsWith(out, "ID3"));
    // Byte 3 of an ID3v2 header holds the major version, so 4 means v2.4.
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(win().rowStore().row(1).sub[std::size_t(FieldTitle)], QStringLiteral("曲1"));
    EXPECT_EQ(win().rowStore().row(1).sub[ColTextCode], QStringLiteral("Utf8"));
    // The window's own creation settings are as they were.
    EXPECT_EQ(win().tagOptions().versionIndex, asked.settings.versionIndex);
}

TEST_F(TagTools, ConversionRunsFromTheDialogAndReportsUnsynchronisation)
{
    open(2);
    win().selectRows({0, 1});
    ConvertChoice preset;
    QString caption;
    // The scripted conversion dialog records the caption and the preset it was given, and answers
    // with format 3, code 2 and unsynchronisation on.
    h_->dialogs().conversion = [&](const QString& c, const QString&, const ConvertChoice& p) {
        caption = c;
        preset = p;
        ConvertChoice to;
        to.format = 3;
        to.code = 2;
        to.unsync = true;
        return std::optional<ConvertChoice>(to);
    };
    // canRun is checked first; run is expected to act only when the command is allowed for the
    // current selection.
    ASSERT_TRUE(win().router().canRun(Cmd::TagConvert));
    win().router().run(Cmd::TagConvert);
    EXPECT_EQ(caption, QStringLiteral("タグの変換"));
    EXPECT_EQ(preset.format, 2); // the row's v2.3
    EXPECT_EQ(preset.code, 1);   // its UTF-16
    // Both selected files are rewritten: each starts with an ID3 header at version byte 4, and
    // each row's tag-kind column reads "v2.4".
    for (int i = 0; i < 2; ++i) {
        const Bytes out = file(i);
        ASSERT_TRUE(startsWith(out, "ID3"));
        EXPECT_EQ(out[3], 4) << i;
        EXPECT_EQ(win().rowStore().row(i).sub[std::size_t(FieldTagKind)], QStringLiteral("v2.4")) << i;
    }
    ASSERT_FALSE(h_->prompt().messages.isEmpty());
    // Only the last message is checked, by substring. The expected total of 2 equals the number of
    // files converted here.
    EXPECT_TRUE(h_->prompt().messages.last().contains(QStringLiteral("非同期化処理の総数 2"))) << h_->prompt().messages.last().toStdString();
}

// The dialog is built directly, with preset format 3 and code 2, to check how its combos and boxes
// depend on each other.
TEST(TagToolDialogs, TheConversionDialogKeepsItsChoicesConsistent)
{
    ConvertChoice preset;
    preset.format = 3;
    preset.code = 2;
    TTagChgDlg dlg(nullptr, QStringLiteral("タグの変換"), ConvertExplanationText(false), preset);
    // Controls are found by object name; the ASSERT stops the test if any of the four names is
    // missing.
    auto* format = dlg.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* code = dlg.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* unsync = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    auto* order = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox2"));
    ASSERT_TRUE(format && code && unsync && order);
    EXPECT_EQ(code->currentIndex(), 2);
    // Changing the format forces the code combo to a value that format allows, here 2 becoming 1.
    format->setCurrentIndex(2); // ID3 ver2.3: UTF-8 becomes UTF-16
    EXPECT_EQ(code->currentIndex(), 1);
    format->setCurrentIndex(0); // RIFF MP3: Shift-JIS, no unsynchronisation
    EXPECT_EQ(code->currentIndex(), 0);
    EXPECT_FALSE(unsync->isEnabled());
    EXPECT_FALSE(order->isEnabled());
    // choice() follows the controls as they now stand, not the preset the dialog was given.
    EXPECT_EQ(dlg.choice().format, 0);
}

TEST(TagToolDialogs, TheDeleteConfirmationOffersTheRebuildOnlyWhereItCanRun)
{
    TagDeleteRequest r;
    r.question = DeleteQuestionText(DeleteSide::V2, 2);
    r.rebuildShown = true;
    // With rebuilding not possible, the check box is disabled and the answer reports no rebuild.
    r.rebuildEnabled = false; // only ".wav" files
    TTagDeleteMsgDlg wavOnly(nullptr, r);
    auto* box = wavOnly.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(wavOnly.answer().rebuild);

    r.rebuildEnabled = true;
    r.settings.versionIndex = 2;
    r.settings.encodingIndex = 1;
    TTagDeleteMsgDlg dlg(nullptr, r);
    // The dialog is shown so that isVisible, which needs the window itself to be visible, can tell
    // the hidden button from the visible one.
    dlg.show();
    auto* settings = dlg.findChild<QPushButton*>(QStringLiteral("Button1"));
    ASSERT_NE(settings, nullptr);
    // Button1 stays hidden until CheckBox1 is ticked.
    EXPECT_FALSE(settings->isVisible());
    dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    EXPECT_TRUE(settings->isVisible()); // the box enlarges the dialog with "設定"
    EXPECT_TRUE(dlg.answer().rebuild);
    // Label2 describes the request's settings; here versionIndex 2 and encodingIndex 1 appear as
    // v2.3, UTF16, little endian.
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("Label2"))->text(),
              QStringLiteral("[ ID3 ver 2.3 - UTF16 - リトルエンディアン ]"));
}

} // namespace
} // namespace quillory::test

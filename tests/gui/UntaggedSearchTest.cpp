// "タグが未設定のファイルだけを追加(&T)" from the window: the folder, the dialog's boxes, and
// the gathering that takes only the files whose ticked fields are empty.
#include "GuiTestSupport.h"

#include "app/ui/CommandRouter.h"
#include "gather/Untagged.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "support/RiffBuilder.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quillory::test {
namespace {

// Opens the file write-only, which in Qt truncates it, and writes every byte. A failed open fails
// the test with the path in the message.
void writeBytes(const QString& path, ByteView bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// Returns a with b appended. Used to put an ID3v2 tag in front of bare audio.
Bytes join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Fixture with a small library in lib_. There are tagged and untagged MP3 files, one in an
// upper-case name, an artist-only ID3v2 file, a subfolder with a tagged MP3 and a WAVE file, and
// one text file.
class UntaggedSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(lib_.path()).mkpath(QStringLiteral("sub"));
        // Four silent frames with default settings give an MP3 body that has no tag.
        const Bytes audio = silentStream(FrameSpec{}, 4);
        writeMp3(path("tagged.mp3"), QStringLiteral("曲"), QStringLiteral("歌手"));
        writeBytes(path("bare.mp3"), audio);
        writeBytes(path("LOUD.MP3"), audio); // the extension's case does not count
        // This file has an ID3v2.3 tag holding only TPE1, the artist, so it has no title.
        writeBytes(path("notitle.mp3"), join(Id3v2Builder(3).text("TPE1", 1, QStringLiteral("歌手")).build(), audio));
        writeMp3(path("sub/tagged2.mp3"), QStringLiteral("曲2"), QStringLiteral("歌手"));
        writeBytes(path("sub/plain.wav"), simpleWave(1, 8000, 8)); // no INFO: no title
        writeBytes(path("notes.txt"), Bytes{'x'});
        // The window starts with no folder, so every row comes from the command under test.
        h_ = std::make_unique<WindowHarness>();
        h_->showAndSettle();
        // The scripted folder chooser records each start folder it is offered and always answers
        // the library folder.
        h_->dialogs().folder = [this](const QString& start) {
            starts_ << start;
            return lib_.path();
        };
    }
    QString path(const char* name) const { return lib_.filePath(QString::fromUtf8(name)); }
    TDU3ZiruVozivDlg& win() { return h_->window(); }
    // Returns row paths relative to the library, sorted so gathering order does not matter. from
    // skips rows added earlier.
    QStringList rowPaths(int from = 0)
    {
        QStringList out;
        for (int i = from; i < win().rowStore().count(); ++i)
            out << QDir(lib_.path()).relativeFilePath(win().rowStore().row(i).path());
        out.sort();
        return out;
    }
    void run() { win().router().run(Cmd::AddUntagged); }

    QTemporaryDir lib_;
    QStringList starts_;
    std::unique_ptr<WindowHarness> h_;
};

TEST_F(UntaggedSearch, GathersExactlyTheFilesWhoseTickedFieldIsEmpty)
{
    ASSERT_TRUE(win().action(Cmd::AddUntagged)->isEnabled());
    bool shown = false;
    // First run: the dialog opens with every type ticked and no field ticked. The script ticks
    // field 2, "タイトル", unticks type 3 (*.wav), and presses OK.
    h_->dialogs().untagged = [&](TGetNotTagSetDlg& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("未設定ファイルの追加"));
        for (int i = 0; i < kUntaggedTypeCount; ++i)
            EXPECT_TRUE(d.typeBox(i)->isChecked()) << i;
        for (int t = 0; t < kUntaggedFieldCount; ++t)
            EXPECT_FALSE(d.fieldBox(t)->isChecked()) << t;
        EXPECT_EQ(d.fieldBox(2)->text(), QStringLiteral("タイトル"));
        d.fieldBox(2)->click();
        d.typeBox(3)->click(); // "*.wav" off
        d.okButton()->click();
    };
    run();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(waitUntil([&] { return win().gatheringsRun() == 1; }));
    // Only the three MP3 files without a title are gathered. The tagged files have titles,
    // notes.txt is not audio, and sub/plain.wav is excluded because *.wav is off.
    EXPECT_EQ(rowPaths(), (QStringList{"LOUD.MP3", "bare.mp3", "notitle.mp3"}));
    EXPECT_EQ(h_->prompt().messages, QStringList{});

    // The fields and types are offered again; キャンセル adds nothing and keeps them.
    shown = false;
    // Second run: the earlier choices come back ticked. The script ticks field 14 and then
    // cancels.
    h_->dialogs().untagged = [&](TGetNotTagSetDlg& d) {
        shown = true;
        EXPECT_TRUE(d.fieldBox(2)->isChecked());
        EXPECT_TRUE(d.typeBox(0)->isChecked());
        EXPECT_FALSE(d.typeBox(3)->isChecked());
        d.fieldBox(14)->click();
        d.cancelButton()->click();
    };
    run();
    ASSERT_TRUE(shown);
    // After a short wait there is still only one gathering. The chooser's second start folder is
    // the folder searched last.
    QTest::qWait(50);
    EXPECT_EQ(win().gatheringsRun(), 1);
    EXPECT_EQ(starts_.size(), 2);
    EXPECT_EQ(starts_.last(), lib_.path()) << "the last searched folder is the next start";

    // With the WAVE files and "タイトル" the file without an INFO list comes too.
    h_->dialogs().untagged = [&](TGetNotTagSetDlg& d) {
        EXPECT_FALSE(d.fieldBox(14)->isChecked()) << "キャンセル stored nothing";
        d.typeBox(3)->click();
        d.okButton()->click();
    };
    // Rows gathered now are appended after before. The same three MP3 files are added again,
    // together with the WAVE file from the subfolder.
    const int before = win().rowStore().count();
    run();
    ASSERT_TRUE(waitUntil([&] { return win().gatheringsRun() == 2; }));
    EXPECT_EQ(rowPaths(before), (QStringList{"LOUD.MP3", "bare.mp3", "notitle.mp3", "sub/plain.wav"}));
}

TEST_F(UntaggedSearch, NoFieldTickedAddsNothingAndSaysNothing)
{
    // OK with no field ticked starts no gathering, adds no row and shows no message.
    h_->dialogs().untagged = [&](TGetNotTagSetDlg& d) { d.okButton()->click(); };
    run();
    QTest::qWait(50);
    EXPECT_EQ(win().gatheringsRun(), 0);
    EXPECT_EQ(win().rowStore().count(), 0);
    EXPECT_TRUE(h_->prompt().messages.isEmpty());
    // A cancelled folder chooser ends the command before the dialog.
    h_->dialogs().folder = [](const QString&) { return QString(); };
    // When the folder chooser answers an empty string, the dialog is never shown.
    bool shown = false;
    h_->dialogs().untagged = [&](TGetNotTagSetDlg&) { shown = true; };
    run();
    EXPECT_FALSE(shown);
}

TEST(UntaggedDialog, FieldsAnInfoListCannotHoldFollowTheTypesClicked)
{
    // Field 4 starts ticked, to check that a disabled box keeps its mark. The colour passed in
    // becomes the dialog's window background.
    UntaggedChoice choice;
    choice.fields[4] = true; // "トラック"
    UntaggedDialogState state(choice, PrimarySide::V2);
    TGetNotTagSetDlg d(nullptr, state, QColor(Qt::yellow));
    EXPECT_EQ(d.palette().color(QPalette::Window), QColor(Qt::yellow));
    // These field indices are the ones that go grey when only *.wav is ticked.
    const std::vector<int> notInRiff = {4, 7, 8, 10, 13};
    auto expectEnabled = [&](bool riffOnly) {
        for (int t = 0; t < kUntaggedFieldCount; ++t) {
            const bool inList = std::find(notInRiff.begin(), notInRiff.end(), t) != notInRiff.end();
            EXPECT_EQ(d.fieldBox(t)->isEnabled(), !(riffOnly && inList)) << t;
        }
    };
    expectEnabled(false);
    // Only "*.wav": the track, composer, lyricist, part-of-set and URL boxes go grey.
    for (int i : {0, 1, 2})
        d.typeBox(i)->click();
    // Types 0, 1 and 2 are unticked, leaving only *.wav; exactly the listed fields are now
    // disabled.
    expectEnabled(true);
    EXPECT_TRUE(d.fieldBox(4)->isChecked()) << "the check mark stays";
    EXPECT_EQ(d.typeBox(1)->toolTip(), QStringLiteral("RIFF MP3"));
    // Ticking *.wma again enables every field. With no type ticked at all, every field is enabled
    // as well.
    d.typeBox(2)->click(); // "*.wma" back
    expectEnabled(false);
    d.typeBox(2)->click();
    d.typeBox(3)->click(); // nothing ticked
    expectEnabled(false);
    // Field 0 is ticked and types 1 and 3 are chosen. confirm() then writes types ".rmp.wav" and
    // keeps fields 0 and 4.
    d.fieldBox(0)->click();
    d.typeBox(1)->click();
    d.typeBox(3)->click();
    ASSERT_TRUE(state.confirm());
    EXPECT_EQ(choice.types, QStringLiteral(".rmp.wav"));
    EXPECT_TRUE(choice.fields[0]);
    EXPECT_TRUE(choice.fields[4]);
}

TEST(UntaggedDialog, TheId3v1ViewOffersOnlyItsOwnFields)
{
    UntaggedChoice choice;
    choice.fields[3] = choice.fields[9] = true;
    // In the V1 view only fields 0 to 6 are enabled. Field 9, outside that range, is unticked in
    // choice as soon as the dialog state is built, while field 3 stays ticked.
    UntaggedDialogState state(choice, PrimarySide::V1);
    TGetNotTagSetDlg d(nullptr, state, QColor());
    for (int t = 0; t < kUntaggedFieldCount; ++t) {
        EXPECT_EQ(d.fieldBox(t)->isEnabled(), t <= 6) << t;
        EXPECT_EQ(d.fieldBox(t)->isChecked(), t == 3) << t;
    }
    EXPECT_FALSE(choice.fields[9]);
}

} // namespace
} // namespace quillory::test

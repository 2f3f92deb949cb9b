/*
 * Tests the gate that turns WMA open and write failures into message boxes, using a scripted
 * prompt that records every box it shows and answers from a preset list. The gate keeps state for
 * one file: an error count, which ResetErrorCount clears, and the last path it showed. It also
 * keeps a skip flag across files, which Cancel sets and ClearSkipOpenErrors clears. Each test
 * drives the gate through OpenWmaEditor, the write calls and CommitWmaEditor, then checks which
 * boxes appeared. Files of filler bytes in a scratch folder make the opens fail.
 */
#include "media/wma/WmaErrorGate.h"

#include "model/UserPrompt.h"
#include "media/wma/WmaEditor.h"
#include "platform/FileAccess.h"
#include "support/AsfBuilder.h"
#include "support/Id3v2Builder.h"
#include "support/RiffBuilder.h"
#include "support/ScriptedPrompt.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quillory {
namespace {

using namespace quillory::test;

const QString kTail = QString::fromUtf16(wmamsg::kOpenFailedTail);

class WmaErrorGateTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    // Answers Ok to every box unless a test replaces the answers list.
    ScriptedPrompt prompt{Answer::Ok};
    WmaErrorGate gate{prompt};

    // Writes 300 bytes of 0x42, which never parse as ASF, so any open of the file fails; with
    // id3v1 set, the file also looks like one that carries an ID3v1 tag.
    QString garbage(const QString& name, bool id3v1 = false)
    {
        Bytes b(300, 0x42);
        if (id3v1) {
            // 300 - 128 = 172, so offsets 172, 173 and 174 start the last 128-byte block, where an
            // ID3v1 tag begins with "TAG".
            b[300 - 128] = 'T', b[301 - 128] = 'A', b[302 - 128] = 'G';
        }
        return folder.write(name, b);
    }
};

TEST_F(WmaErrorGateTest, ShowsOneMessagePerFile)
{
    gate.Report(QStringLiteral("first"));
    // The count is already raised by the first report, so this one adds to the count but shows
    // nothing.
    gate.Report(QStringLiteral("second"));
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("first"));
    EXPECT_EQ(prompt.shown[0].title, QStringLiteral("Quillory"));
    EXPECT_EQ(gate.wmaErrorCount, 2u);
    // Clearing the count is what lets the next file show its own box.
    gate.ResetErrorCount();
    gate.Report(QStringLiteral("next file"));
    EXPECT_EQ(prompt.shown.size(), 2u);
}

TEST_F(WmaErrorGateTest, OpenFailureAsksOkOrCancel)
{
    const QString path = garbage(QStringLiteral("bad.wma"));
    WmaOpenResult r = OpenWmaEditor(path, &gate);
    EXPECT_FALSE(r);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].title, QStringLiteral("Quillory"));
    EXPECT_EQ(prompt.shown[0].text, path + QStringLiteral("\nWMA ファイルの情報を取得するのに失敗しました。\n\n※キャンセルでスキップする"));
    // An open failure offers Cancel as well as Ok, because Cancel is how the user turns on
    // skipping.
    EXPECT_EQ(prompt.shown[0].buttons, (QList<Answer>{Answer::Ok, Answer::Cancel}));
    EXPECT_EQ(gate.lastReportedPath, path);
    EXPECT_FALSE(gate.skipWmaOpenErrors); // answered OK
}

struct SilentCase {
    const char* what;
    bool id3v1;
    bool samePathAsLast;
    bool skipping;
    bool countAlreadyRaised;
};

TEST_F(WmaErrorGateTest, OpenFailureStaysSilentWhenItShould)
{
    // Each case turns on exactly one of the silencing conditions and leaves the others off.
    const SilentCase cases[] = {
        {"an MPEG file with a WMA name (ends in TAG)", true, false, false, false},
        {"the path shown last", false, true, false, false},
        {"skipping after Cancel", false, false, true, false},
        {"this file already showed a failure", false, false, false, true},
    };
    int n = 0;
    for (const SilentCase& c : cases) {
        // A fresh prompt and gate for each case, so that no state carries from one case into the
        // next.
        ScriptedPrompt p{Answer::Ok};
        WmaErrorGate g(p);
        const QString path = garbage(QStringLiteral("s%1.wma").arg(n++), c.id3v1);
        if (c.samePathAsLast)
            g.lastReportedPath = path;
        g.skipWmaOpenErrors = c.skipping;
        // A count of 1 stands for a failure already reported for the current file.
        g.wmaErrorCount = c.countAlreadyRaised ? 1 : 0;
        EXPECT_FALSE(OpenWmaEditor(path, &g)) << c.what;
        EXPECT_TRUE(p.shown.empty()) << c.what;
    }
}

TEST_F(WmaErrorGateTest, TagLookUsesTheCallersHandle)
{
    const QString path = garbage(QStringLiteral("h.wma"), true);
    FileReader handle;
    ASSERT_TRUE(handle.open(path));
    // The tag check works either through a handle the caller already opened or by opening the path
    // itself; a missing file answers false rather than failing.
    EXPECT_TRUE(EndsWithId3v1(path, &handle));
    EXPECT_TRUE(EndsWithId3v1(path));
    EXPECT_FALSE(EndsWithId3v1(garbage(QStringLiteral("n.wma"))));
    EXPECT_FALSE(EndsWithId3v1(folder.path(QStringLiteral("missing.wma"))));
    // The open still fails, but the trailing TAG marks the file as MPEG under a WMA name, so no
    // box appears.
    EXPECT_FALSE(OpenWmaEditor(path, &gate, &handle));
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(WmaErrorGateTest, CancelSkipsUntilTheListIsReadAgain)
{
    const QString a = garbage(QStringLiteral("a.wma"));
    const QString b = garbage(QStringLiteral("b.wma"));
    const QString c = garbage(QStringLiteral("c.wma"));

    // Two unreadable files in a row each show their own box.
    gate.ResetErrorCount();
    // The count is reset before each open, just as it would be when moving on to a new file.
    OpenWmaEditor(a, &gate);
    gate.ResetErrorCount();
    OpenWmaEditor(b, &gate);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_TRUE(prompt.shown[1].text.startsWith(b));

    // Cancel on the next one silences the rest...
    prompt.answers = {Answer::Cancel};
    gate.ResetErrorCount();
    OpenWmaEditor(c, &gate);
    EXPECT_TRUE(gate.skipWmaOpenErrors);
    gate.ResetErrorCount();
    // With skipping on, this failure adds no box, so the total stays at the three from a, b and c.
    OpenWmaEditor(a, &gate);
    EXPECT_EQ(prompt.shown.size(), 3u);

    // ...until the rows are read again.
    gate.ClearSkipOpenErrors();
    gate.ResetErrorCount();
    OpenWmaEditor(a, &gate);
    EXPECT_EQ(prompt.shown.size(), 4u);
}

TEST_F(WmaErrorGateTest, WriteFailuresPassThroughTheGate)
{
    // A well-formed ASF file made read-only, so the open succeeds but the commit fails with
    // EACCES.
    const QString path = folder.write(QStringLiteral("ro.wma"), AsfFileBuilder::standard().build());
    ::chmod(QFile::encodeName(path).constData(), 0444);
    WmaOpenResult r = OpenWmaEditor(path, &gate);
    ASSERT_TRUE(r);
    // Bitrate cannot be written, and this refusal is the first failure reported for the file.
    EXPECT_FALSE(WriteWmaNumber(*r.editor, QStringLiteral("Bitrate"), 1)); // read-only value
    EXPECT_TRUE(WriteWmaText(*r.editor, QStringLiteral("Title"), QStringLiteral("x")));
    WmaStatus s = CommitWmaEditor(*r.editor);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.error, EACCES);
    // Two failures in one file, one message: the first.
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("ヘッダ・セクションへの設定に失敗"));
    // The refused write and the failed commit are both counted, but only the first showed a box.
    EXPECT_EQ(gate.wmaErrorCount, 2u);

    gate.ResetErrorCount();
    // After the reset, the commit failure is the first error for this file, so its own message
    // shows.
    WmaOpenResult again = OpenWmaEditor(path, &gate);
    EXPECT_TRUE(WriteWmaText(*again.editor, QStringLiteral("Title"), QStringLiteral("y")));
    CommitWmaEditor(*again.editor);
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown[1].text, QStringLiteral("ファイルへの書き出しに失敗"));
    // The file is as it was.
    EXPECT_EQ(ReadWmaAttribute(*OpenWmaEditor(path).editor, QStringLiteral("Title")).found, false);
}

} // namespace
} // namespace quillory

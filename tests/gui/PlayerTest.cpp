// The preview player: the real Qt Multimedia back end on short files made by ffmpeg,
// and the window's buttons, clock label and title with the scripted back end.
#include "GuiTestSupport.h"

#include "app/Playback.h"
#include "app/ui/ControlRow.h"
#include "app/ui/MainWindow.h"
#include "media/ui/PreviewPlayer.h"
#include "media/ui/QtPlayerBackend.h"
#include "support/FakePlayerBackend.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>

namespace quillory {
namespace {

using namespace quillory::test;

// Starts the program and waits up to 60 seconds. A timeout, a crash or a nonzero exit code returns
// false. On success the standard output goes to out when one is given.
bool runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// For each format, ffmpeg makes a 2-second 440 Hz tone with the listed encoder, and ffprobe
// measures it. The real Qt back end must then open the file, report about that length and advance
// while playing.
TEST(PlayerBackend, RealBackEndOpensAndPlaysMp3WaveAndWma)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QStringList codec;
    } kinds[] = {
        {"a.mp3", {QStringLiteral("-c:a"), QStringLiteral("libmp3lame")}},
        {"a.wav", {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}},
        {"a.wma", {QStringLiteral("-c:a"), QStringLiteral("wmav2")}},
    };
    for (const auto& k : kinds) {
        const QString path = dir.filePath(QString::fromLatin1(k.name));
        // The lavfi sine source feeds the per-format codec arguments. The container comes from the
        // output file's extension.
        ASSERT_TRUE(runTool(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                                 QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                                 QStringLiteral("-i"),
                                                                 QStringLiteral("sine=frequency=440:duration=2")} +
                                                          k.codec + QStringList{path}))
            << "ffmpeg could not make " << k.name;
        QByteArray probed;
        // csv=p=0 prints only the bare duration number, which is parsed below.
        ASSERT_TRUE(runTool(QStringLiteral("ffprobe"),
                            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                             QStringLiteral("format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                            &probed));
        const double seconds = probed.trimmed().toDouble();
        // Two seconds are asked for; anything not above 1.5 means ffmpeg produced a truncated
        // file.
        ASSERT_GT(seconds, 1.5) << k.name;

        QtPlayerBackend backend;
        TDx8Player player(backend);
        int outcome = 0;
        // The open answers asynchronously. outcome stays 0 until the callback sets 1 for success
        // or -1 for failure.
        player.setOpenFinished([&](bool ok) { outcome = ok ? 1 : -1; });
        ASSERT_TRUE(player.Open(path, true)) << k.name;
        // Never skipped: a back end that cannot open or play these files is a failure.
        ASSERT_TRUE(waitUntil([&] { return outcome != 0; }, 20000)) << k.name << ": no answer to the open";
        ASSERT_EQ(outcome, 1) << k.name << ": the back end cannot open it: "
                              << backend.errorText().toStdString() << " " << player.lastError().toStdString();
        // Length is in ticks. Dividing by kTicksPerSecond gives seconds, which may differ from the
        // probed duration by at most 0.15.
        EXPECT_NEAR(double(player.Length()) / double(kTicksPerSecond), seconds, 0.15) << k.name;
        ASSERT_TRUE(player.Play()) << k.name;
        // 3 * kTicksPerSecond / 10 is 0.3 seconds of progress, enough to show that audio really
        // runs.
        ASSERT_TRUE(waitUntil([&] { return player.GetPosition() >= 3 * kTicksPerSecond / 10; }, 20000))
            << k.name << ": the position does not move, nothing plays: " << backend.errorText().toStdString();
        // Closing must leave the player reporting that nothing is open.
        player.Dx8Close();
        EXPECT_FALSE(player.isOpen());
    }
}

// Uses the scripted back end, so the test, not real decoding, sets the length and position.
TEST(PlayerWindow, ButtonsClockLabelAndTitle)
{
    QTemporaryDir lib;
    const QString a = lib.filePath(QStringLiteral("a.mp3"));
    const QString b = lib.filePath(QStringLiteral("b.mp3"));
    writeMp3(a, QStringLiteral("一曲目"), QStringLiteral("歌手"));
    writeMp3(b, QStringLiteral("二曲目"), QStringLiteral("歌手"));
    WindowHarness h({a, b});
    h.showAndSettle();
    ASSERT_TRUE(h.waitForFetch());
    TDU3ZiruVozivDlg& w = h.window();
    auto owned = std::make_unique<FakePlayerBackend>();
    FakePlayerBackend& fake = *owned;
    // Opening a.mp3 on the fake succeeds with a length of 125,000, in the same unit as the track
    // bar.
    fake.script(a, {true, 125'000});
    w.previewPlayer().useBackend(std::move(owned));
    ControlRow& c = w.controls();
    EXPECT_EQ(c.playButton()->toolTip(), QStringLiteral("Play"));
    EXPECT_EQ(c.stopButton()->toolTip(), QStringLiteral("Stop"));
    EXPECT_FALSE(c.trackBar()->isEnabled());
    // Before anything plays, the bar is disabled and the clock label is hidden.
    EXPECT_FALSE(c.timeLabel()->isVisible());

    w.selectRows({0});
    c.playButton()->click();
    // The fake holds its answers until deliverAll, so the open result reaches the player only
    // here.
    fake.deliverAll();
    EXPECT_TRUE(c.playButton()->isChecked());
    EXPECT_TRUE(c.trackBar()->isEnabled());
    EXPECT_EQ(c.trackBar()->maximum(), 125'000) << "the bar counts milliseconds";
    EXPECT_TRUE(c.timeLabel()->isVisible());
    EXPECT_EQ(c.timeLabel()->toolTip(), QStringLiteral("再生タイム"));
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Play → 歌手 ／ "))) << w.windowTitle().toStdString();
    // Moves the fake to 63,000. The label is refreshed by the window's timer, not by this call,
    // hence the wait below.
    fake.advance(63'000);
    // The window's own clock ticks.
    ASSERT_TRUE(waitUntil([&] { return c.timeLabel()->text() != QStringLiteral("00"); }, 5000));
    // The label shows the length, then the position: 125,000 ms is 0:02:05 and 63,000 ms is
    // 0:01:03.
    EXPECT_EQ(c.timeLabel()->text(), QStringLiteral(" 0：02：05  0：01：03 "));
    EXPECT_EQ(c.trackBar()->value(), 63'000);
    // While playing, the row's image value is 9 or more; after Stop it must drop below 9.
    EXPECT_GE(w.rowStore().row(0).image, 9);

    // Stop closes the player and returns the buttons, bar, label and title to their idle state.
    c.stopButton()->click();
    EXPECT_FALSE(w.previewPlayer().player().isOpen());
    EXPECT_FALSE(c.playButton()->isChecked());
    EXPECT_FALSE(c.stopButton()->isChecked());
    EXPECT_FALSE(c.timeLabel()->isVisible());
    EXPECT_FALSE(c.trackBar()->isEnabled());
    EXPECT_EQ(w.windowTitle(), kApplicationTitle);
    EXPECT_LT(w.rowStore().row(0).image, 9);
}

// Writing a tag into the file being played closes the player around the write, then reopens it and
// resumes at the same position.
TEST(PlayerWindow, WritingThePlayingFileLetsGoAndPlaysOn)
{
    QTemporaryDir lib;
    const QString a = lib.filePath(QStringLiteral("a.mp3"));
    writeMp3(a, QStringLiteral("一曲目"), QStringLiteral("歌手"));
    WindowHarness h({a});
    h.showAndSettle();
    ASSERT_TRUE(h.waitForFetch());
    TDU3ZiruVozivDlg& w = h.window();
    auto owned = std::make_unique<FakePlayerBackend>();
    FakePlayerBackend& fake = *owned;
    fake.script(a, {true, 60'000});
    w.previewPlayer().useBackend(std::move(owned));
    w.selectRows({0});
    w.controls().playButton()->click();
    fake.deliverAll();
    fake.advance(7'000);
    // Counted before the write, so the reopen shows up as exactly one more load.
    const int loadsBefore = fake.loads.size();
    // Edit the title and write v2: the writer closes the player around the file.
    RowStore& s = w.rowStore();
    // A new title, marked as changed in the v2 changed column, gives the write a field to put into
    // this file.
    s.row(0).sub[ColTitle] = QStringLiteral("新しい題");
    s.row(0).sub[ColChangedV2] = MarkFieldChanged(s.row(0).sub[ColChangedV2], FieldTitle);
    w.WriteButtonClick(2);
    fake.deliverAll();
    EXPECT_EQ(fake.loads.size(), loadsBefore + 1) << "the file was let go and opened again";
    EXPECT_TRUE(fake.playing());
    // The 7,000 advanced before the write comes back as 7 * kTicksPerSecond, so the position
    // survives the reopen.
    EXPECT_EQ(w.previewPlayer().player().GetPosition(), 7 * kTicksPerSecond);
}

} // namespace
} // namespace quillory

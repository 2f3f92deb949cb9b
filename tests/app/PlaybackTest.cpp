// The preview playback over a scripted back end: the clock and its label, marks,
// continuation, random play, skipping rows that do not play, sorting while playing,
// and letting go of the file around a write.
#include "app/Playback.h"
#include "support/FakePlayerBackend.h"
#include "support/Files.h"
#include "support/MpegFrames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <deque>

namespace quillory {
namespace {

using test::FakePlayerBackend;

// Records each call the controller makes on the view so a test can read back the button, bar,
// title, label and clock state afterwards; the getters return fields a test sets beforehand to
// steer the controller.
class RecordingView : public PlaybackView {
public:
    bool playButtonEnabled() const override { return enabled; }
    void setPlayButtonDown(bool down) override { playDown = down; }
    // Counts releases as well as lifting the play button, so a test can check that a failed resume
    // released the buttons exactly once.
    void releaseButtons() override { playDown = false; ++released; }
    // Zero here differs from the -1 the bar fields start at, so a test can tell a reset bar from
    // one the controller never touched.
    void resetTrackBar() override { barMax = 0; barPos = 0; barEnabled = false; }
    void setTrackBarRange(std::int64_t m) override { barMax = m; barEnabled = true; }
    void setTrackBarPosition(std::int64_t p) override { barPos = p; }
    void setTitleText(const QString& t) override { title = t; }
    void setTitleIcon(int image) override { icon = image; }
    void showTimeLabel(bool shown) override { labelShown = shown; }
    void setTimeLabelHint(const QString& h) override { labelHint = h; }
    void setTimeLabel(const QString& t) override { label = t; }
    void startClock() override { clock = true; }
    void stopClock() override { clock = false; }
    void repaintRow(int) override {}
    // Keeps every selection in order; the continuation test reads the last one to see that the
    // next row was selected.
    void selectRowAlone(int index) override { selected.push_back(index); }
    void showSelectedRowInEditors() override { ++editorShows; }
    void playClickSound() override { ++clicks; }
    bool scrollChecked() const override { return scroll; }
    bool randomChecked() const override { return random; }
    bool fetchProgressVisible() const override { return false; }
    bool closing() const override { return false; }
    void waitBriefly() override {}
    void warnSeekFailed() override { ++seekWarnings; }

    // The play button starts enabled so the fixture's play() works unless a test turns it off.
    bool enabled = true, playDown = false, barEnabled = false, labelShown = false, clock = false;
    bool scroll = false, random = false;
    // The icon starts at -1 so a tick that sets no mark shows up as an unchanged value.
    int released = 0, icon = -1, editorShows = 0, clicks = 0, seekWarnings = 0;
    std::int64_t barMax = -1, barPos = -1;
    QString title, label, labelHint;
    std::vector<int> selected;
};

// Rows over real files (the player checks that they exist), each numbered by its
// insertion like the list does.
struct Fixture {
    // Members are built in declaration order: the player takes the back end and the controller
    // takes the store, the player and the view, so each must stay declared after what it uses.
    test::ScratchFolder folder;
    RowStore store;
    FakePlayerBackend backend;
    TDx8Player player{backend};
    RecordingView view;
    PlaybackController control{store, player, view};

    // Writes the file, adds its row and numbers it from the count after insertion, so the first
    // row gets caption and number "1" and the fifth "5"; the title becomes 曲 plus the file name,
    // which the mark test reads back as "曲a.mp3".
    QString addRow(const QString& name, const QString& artist = QStringLiteral("A"),
                   const QString& album = QStringLiteral("B"), const Bytes& bytes = Bytes(64, 1))
    {
        const QString path = folder.write(name, bytes);
        ListRow& r = store.AddPlaceholderRow(path, name, false);
        r.caption = QString::number(store.count());
        r.sub[ColNumber] = QString::number(store.count());
        r.sub[ColArtist] = artist;
        r.sub[ColAlbum] = album;
        r.sub[ColTitle] = QStringLiteral("曲") + name;
        return path;
    }
    // Leaves only the given row selected, presses button 0 (play; button 1 is stop in these tests)
    // and delivers the back end's pending answers, so the open has finished when this returns.
    void play(int index)
    {
        for (int i = 0; i < store.count(); ++i)
            store.row(i).selected = i == index;
        control.BitmapButton1Click(0);
        backend.deliverAll();
    }
    // The file ends and the clock notices.
    void endFile()
    {
        backend.end();
        // The tick is what makes the controller see the stopped back end; the delivery after it
        // completes the open of whatever row it moved on to.
        control.Timer1Tick();
        backend.deliverAll();
    }
};

// Ticks are 100-ns units, ten million a second, and the fraction is dropped: 187 s plus 9,999,999
// ticks still reads 0：03：07. Hours are not padded, so 39,599 s reads 10：59：59.
TEST(FormatPlayTime, HoursMinutesSeconds)
{
    const struct {
        std::int64_t t;
        const char* text;
    } cases[] = {
        {0, "0：00：00"},
        {187 * kTicksPerSecond + 9'999'999, "0：03：07"},
        {3600 * kTicksPerSecond, "1：00：00"},
        {(36000 + 59 * 60 + 59) * kTicksPerSecond, "10：59：59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPlayTime(c.t), QString::fromUtf8(c.text)) << c.t;
}

// The open is answered only when the back end delivers; until then the player reports opening with
// length zero, and the position and play asked for meanwhile take effect once the answer arrives.
TEST(Dx8Player, OpenIsAnsweredLaterAndCallsInBetweenAreKept)
{
    FakePlayerBackend backend;
    backend.script(QStringLiteral("/m/a.mp3"), {true, 5000});
    TDx8Player player(backend);
    int finished = 0;
    // A success adds 1 and a failure adds 100, so one count tells both how many answers came and
    // whether any failed.
    player.setOpenFinished([&](bool ok) { finished += ok ? 1 : 100; });
    ASSERT_TRUE(player.Open(QStringLiteral("/m/a.mp3"), true));
    EXPECT_TRUE(player.opening());
    EXPECT_EQ(player.Length(), 0);
    EXPECT_TRUE(player.SetPosition(20'000'000));
    EXPECT_TRUE(player.Play());
    EXPECT_EQ(player.GetMode(), TDx8Player::Running) << "starting counts as running";
    ASSERT_TRUE(backend.deliver());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.Length(), 50'000'000) << "milliseconds become 100-ns units once";
    EXPECT_EQ(player.GetPosition(), 20'000'000);
    EXPECT_TRUE(backend.playing());
    // Positions are clamped to the length.
    EXPECT_TRUE(player.SetPosition(99'000'000'000));
    // 99,000,000,000 ticks exceeds the 50,000,000-tick length, so the seek sent to the back end is
    // the length in milliseconds, 5000.
    EXPECT_EQ(backend.seeks.back(), 5000);
    player.Pause();
    EXPECT_EQ(player.GetMode(), TDx8Player::Paused);
    // A second pause resumes, so Pause toggles between paused and running.
    player.Pause();
    EXPECT_EQ(player.GetMode(), TDx8Player::Running);
    backend.end();
    EXPECT_EQ(player.GetMode(), TDx8Player::Stopped);
    player.Dx8Close();
    EXPECT_FALSE(player.isOpen());
    // An empty path reopens the file the player had; with none it is refused.
    EXPECT_TRUE(player.Open(QString(), true));
    EXPECT_EQ(backend.current(), QStringLiteral("/m/a.mp3"));
    // A new player has no earlier file, so an empty path is refused, and the error text is
    // expected exactly as written.
    TDx8Player fresh(backend);
    EXPECT_FALSE(fresh.Open(QString(), true));
    EXPECT_EQ(fresh.lastError(), QStringLiteral("not fale name"));
}

// The upper-case .WAV extension still takes the command path; its 2345 ms length becomes
// 23,450,000 ticks.
TEST(Dx8Player, WaveTakesTheCommandPathWithMilliseconds)
{
    FakePlayerBackend backend;
    backend.script(QStringLiteral("/m/a.WAV"), {true, 2345});
    TDx8Player player(backend);
    ASSERT_TRUE(player.Open(QStringLiteral("/m/a.WAV"), true));
    backend.deliver();
    EXPECT_TRUE(player.usesMci());
    EXPECT_EQ(player.Length(), 23'450'000);
    // Setting a position there plays from it; stopping goes back to the start.
    EXPECT_TRUE(player.SetPosition(10'000'000));
    EXPECT_TRUE(backend.playing());
    player.Stop();
    EXPECT_EQ(player.GetPosition(), 0);
    EXPECT_FALSE(backend.playing());
}

// The player is closed before the back end answers, so the late answer must neither call the
// callback nor leave the player open.
TEST(Dx8Player, AnswerForAClosedFileIsIgnored)
{
    FakePlayerBackend backend;
    TDx8Player player(backend);
    int finished = 0;
    player.setOpenFinished([&](bool) { ++finished; });
    ASSERT_TRUE(player.Open(QStringLiteral("/m/a.mp3"), true));
    player.Dx8Close();
    backend.deliver();
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(player.isOpen());
}

TEST(Playback, PlayButtonStartsMarksAndTitles)
{
    Fixture f;
    f.addRow(QStringLiteral("a.mp3"), QStringLiteral("歌手"), QString());
    f.store.row(0).sub[ColAlbumV1] = QStringLiteral("v1盤");
    f.play(0);
    EXPECT_TRUE(f.view.playDown);
    EXPECT_TRUE(f.view.clock);
    EXPECT_TRUE(f.view.labelShown);
    EXPECT_EQ(f.view.labelHint, QStringLiteral("再生タイム"));
    EXPECT_EQ(f.view.title, QStringLiteral("Play → 歌手 ／ v1盤")) << "an empty album falls back to the v1 one";
    // The file is unscripted, and its length is expected as 20,000,000 ticks, two seconds.
    EXPECT_EQ(f.view.barMax, 20'000'000);
    // Mark 9 is the first of the four play marks the ticks cycle through.
    EXPECT_EQ(f.store.row(0).image, 9);

    // The mark cycles 9..12 once per tick; after ten ticks the title shows the song.
    std::vector<int> marks;
    for (int i = 0; i < 10; ++i) {
        // The first tick shows 9, the mark play already set, so the cycle reaches 10 only on the
        // second tick.
        f.control.Timer1Tick();
        marks.push_back(f.view.icon);
    }
    EXPECT_EQ(marks, (std::vector<int>{9, 10, 11, 12, 9, 10, 11, 12, 9, 10}));
    EXPECT_EQ(f.view.title, QStringLiteral("曲a.mp3"));

    // Stop closes the player, stops the clock, hides the label, restores the other hint, empties
    // the title and clears the row's mark.
    f.control.BitmapButton1Click(1);
    EXPECT_FALSE(f.player.isOpen());
    EXPECT_FALSE(f.view.clock);
    EXPECT_FALSE(f.view.labelShown);
    EXPECT_EQ(f.view.labelHint, QStringLiteral("文字コード"));
    EXPECT_EQ(f.view.title, QString());
    EXPECT_EQ(f.store.row(0).image, kImageNone) << "the mark goes";
}

TEST(Playback, UnknownArtistAndAlbumAreNamed)
{
    Fixture f;
    // Artist and album are empty and the v1 artist is cleared below, so the title must fall back
    // to both placeholders.
    f.addRow(QStringLiteral("a.mp3"), QString(), QString());
    f.store.row(0).sub[ColArtistV1].clear();
    f.play(0);
    EXPECT_EQ(f.view.title, QStringLiteral("Play → アーティスト不明 ／ アルバム不明"));
}

TEST(Playback, ButtonOnFailingFileLeavesButtonUpAndNoMark)
{
    Fixture f;
    const QString path = f.addRow(QStringLiteral("bad.mp3"));
    f.backend.script(path, {false, 0});
    // Flagging the row as changed makes the edited mark the one expected after the open fails.
    f.store.row(0).sub[ColChangedV2] = QStringLiteral("1");
    f.play(0);
    EXPECT_FALSE(f.view.playDown);
    EXPECT_FALSE(f.player.isOpen());
    EXPECT_EQ(f.store.row(0).image, kImageEdited) << "an edited row keeps its edit mark";
}

TEST(Playback, VariableBitrateClockUsesTheFrameWalk)
{
    // 7693 frames counted at 32 kbps (104 bytes each): 800,072 bytes / 4000 = 200 s,
    // while the back end estimates 300 s.
    const auto spec = [](int index) {
        return test::frameSpec(test::MpegVersion::V1, 3, index, 0, test::ChannelMode::JointStereo);
    };
    // 3847 + 3846 frames give the 7693 frames the comment above counts.
    Bytes file = test::silentStream(spec(1), 3847);
    const Bytes more = test::silentStream(spec(2), 3846);
    file.insert(file.end(), more.begin(), more.end());
    Fixture f;
    const QString path = f.addRow(QStringLiteral("vbr.mp3"), QStringLiteral("A"), QStringLiteral("B"), file);
    f.backend.script(path, {true, 300'000});
    f.play(0);
    // 300 s from the back end over 200 s from the frame walk gives the factor 1.5.
    EXPECT_DOUBLE_EQ(f.control.lengthFactor(), 1.5);
    EXPECT_EQ(f.view.barMax, 200 * kTicksPerSecond);
    f.backend.advance(61'000);
    f.control.Timer1Tick();
    // The label shows the corrected length, 3:20, then the back end's position unscaled: 61,000 ms
    // shows as 1:01, not as 61 / 1.5 s.
    EXPECT_EQ(f.view.label, QStringLiteral(" 0：03：20  0：01：01 "));
    EXPECT_EQ(f.view.barPos, 61 * kTicksPerSecond);
    // With the corrected length the bar shows progress, but dragging it does not seek.
    f.control.TrackBarPressed();
    f.control.TrackBarChanged(10 * kTicksPerSecond);
    f.control.TrackBarReleased();
    EXPECT_TRUE(f.backend.seeks.isEmpty());
    // Releasing the bar leaves the file playing even though no seek was sent.
    EXPECT_TRUE(f.backend.playing());
}

TEST(Playback, VbriClockCountsOneSecondPerTick)
{
    const auto spec = test::frameSpec(test::MpegVersion::V1, 3, 9, 0, test::ChannelMode::JointStereo);
    Bytes file = test::vbriFrame(spec, 3'000'000, 3000);
    const Bytes rest = test::silentStream(spec, 3);
    file.insert(file.end(), rest.begin(), rest.end());
    Fixture f;
    const QString path = f.addRow(QStringLiteral("vbri.mp3"), QStringLiteral("A"), QStringLiteral("B"), file);
    f.backend.script(path, {true, 90'000});
    f.play(0);
    // 780,000,000 ticks is 78 s, which the labels show as 0：01：18.
    EXPECT_EQ(f.control.vbriDuration(), 780'000'000);
    f.backend.advance(40'000); // the back end's clock is not what is shown
    QStringList labels;
    // The count reads 0, 1 and 2 s on three ticks, one second per tick, whatever position the back
    // end reports.
    for (int i = 0; i < 3; ++i) {
        f.control.Timer1Tick();
        labels << f.view.label;
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral(" 0：01：18  0：00：00 "), QStringLiteral(" 0：01：18  0：00：01 "),
                                   QStringLiteral(" 0：01：18  0：00：02 ")}));
    // Dragging to half the length sets the count to half the VBRI duration.
    f.control.TrackBarPressed();
    EXPECT_FALSE(f.backend.playing()) << "pressed pauses";
    // The bar spans the back end's 90 s, so 45 s is half; half of the 78 s VBRI duration is 39 s,
    // which the next tick shows.
    f.control.TrackBarChanged(45 * kTicksPerSecond);
    f.control.TrackBarReleased();
    EXPECT_TRUE(f.backend.playing());
    f.control.Timer1Tick();
    EXPECT_EQ(f.view.label, QStringLiteral(" 0：01：18  0：00：39 "));
}

TEST(Playback, ContinuationGoesOnAndStopsAfterTheLastRow)
{
    Fixture f;
    const QString a = f.addRow(QStringLiteral("a.mp3"));
    const QString b = f.addRow(QStringLiteral("b.mp3"));
    // With Scroll checked the controller selects each row it moves on to.
    f.view.scroll = true;
    f.play(0);
    f.endFile();
    EXPECT_EQ(f.control.playingIndex(), 1);
    EXPECT_EQ(f.backend.current(), b);
    EXPECT_TRUE(f.backend.playing());
    EXPECT_EQ(f.store.row(0).image, kImageNone);
    EXPECT_EQ(f.store.row(1).image, 9);
    EXPECT_EQ(f.view.selected.back(), 1) << "with Scroll the new row is selected";
    f.endFile();
    EXPECT_FALSE(f.player.isOpen()) << "after the last row the stop button is pressed";
    EXPECT_FALSE(f.view.clock);
    EXPECT_EQ(f.store.row(1).image, kImageNone);
    // Each file is loaded exactly once, in list order, with no reload of the first.
    EXPECT_EQ(f.backend.loads, (QStringList{a, b}));
}

TEST(Playback, RowThatDoesNotPlayIsSkipped)
{
    const struct {
        const char* name;
        bool failLater;   // the back end refuses the file after accepting it
        bool removeFile;  // the file is gone: refused at once
    } cases[] = {{"RefusedByBackEnd", true, false}, {"FileGone", false, true}};
    // Both cases fail the middle row, one by the back end after accepting it and one because the
    // file is gone; continuation from row 0 must land on row 2 and leave the failed row without a
    // mark.
    for (const auto& c : cases) {
        Fixture f;
        f.addRow(QStringLiteral("a.mp3"));
        const QString bad = f.addRow(QStringLiteral("bad.mp3"));
        const QString next = f.addRow(QStringLiteral("c.mp3"));
        if (c.failLater)
            f.backend.script(bad, {false, 0});
        if (c.removeFile)
            QFile::remove(bad);
        f.play(0);
        f.endFile();
        EXPECT_EQ(f.control.playingIndex(), 2) << c.name;
        EXPECT_EQ(f.backend.current(), next) << c.name;
        EXPECT_TRUE(f.backend.playing()) << c.name;
        EXPECT_EQ(f.store.row(1).image, kImageNone) << c.name;
    }
}

TEST(Playback, RandomPlayDrawsAnyRowTheLastIncluded)
{
    Fixture f;
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        f.addRow(QString::fromLatin1(n));
    f.view.random = true;
    // The source hands out queued values in order; a single value is queued because a single draw
    // is expected.
    std::deque<int> draws{3};
    std::vector<int> ranges;
    // The source receives the number of rows to draw among and returns a row index, which becomes
    // the playing index.
    f.control.setRandom([&](int n) {
        ranges.push_back(n);
        const int d = draws.front();
        draws.pop_front();
        return d;
    });
    // Playing row 1 and then drawing 3 jumps over row 2 to the last row.
    f.play(1);
    f.endFile();
    EXPECT_EQ(ranges, std::vector<int>{4}) << "drawn among all rows";
    EXPECT_EQ(f.control.playingIndex(), 3);
    EXPECT_TRUE(f.backend.playing());
    // The last row ended: the list's end stops playback, random or not.
    f.endFile();
    EXPECT_FALSE(f.player.isOpen());
}

TEST(Playback, RandomPlayOverUnplayableRowsEndsAfterEachWasTriedOnce)
{
    Fixture f;
    // Row 0 plays, rows 1 to 5 and the last row, 6, are scripted to fail: seven rows in all.
    f.addRow(QStringLiteral("good.mp3"));
    for (int i = 0; i < 5; ++i)
        f.backend.script(f.addRow(QStringLiteral("bad%1.mp3").arg(i)), {false, 0});
    f.addRow(QStringLiteral("last.mp3"));
    f.backend.script(f.store.row(6).path(), {false, 0});
    f.view.random = true;
    // A source that would draw the same failed row forever: always the first candidate.
    int draws = 0;
    // Always returning 0 would keep drawing the same row, so the test shows that each row is tried
    // only once.
    f.control.setRandom([&](int) {
        ++draws;
        return 0;
    });
    f.play(0);
    // Deselects the played row so that no selected row is left once it fails as well.
    f.store.row(0).selected = false;
    // The played row is damaged meanwhile too: now nothing plays.
    f.backend.script(f.store.row(0).path(), {false, 0});
    f.endFile();
    EXPECT_FALSE(f.player.isOpen());
    EXPECT_FALSE(f.view.clock) << "the stop button was pressed";
    // With seven rows there are at most seven draws, and the loads are the first play plus each
    // row once: eight.
    EXPECT_LE(draws, f.store.count());
    EXPECT_EQ(f.backend.loads.size(), f.store.count() + 1) << "every row tried once after the first";
    for (int i = 0; i < f.store.count(); ++i)
        EXPECT_LE(f.store.row(i).image, kImageEdited) << "no mark left on row " << i;
}

TEST(Playback, MarkFollowsTheRowWhenTheListIsSorted)
{
    Fixture f;
    for (int i = 0; i < 8; ++i)
        f.addRow(QStringLiteral("%1.mp3").arg(i));
    f.play(4);
    // The fifth row, index 4, carries the number "5" that addRow gave it.
    ASSERT_EQ(f.control.playingNumber(), QStringLiteral("5"));
    // Reverse the list as a sort would; the numbers move with their rows.
    auto& rows = f.store.rows();
    // The reversal moves index 4 to 8 − 1 − 4 = 3, and the controller is expected to find the row
    // again by its number.
    std::reverse(rows.begin(), rows.end());
    f.control.RowsReordered();
    EXPECT_EQ(f.control.playingIndex(), 3);
    f.control.Timer1Tick();
    f.control.Timer1Tick();
    // Two ticks after play give mark 10, now on row 3.
    EXPECT_EQ(f.store.row(3).image, 10);
    EXPECT_EQ(f.store.row(4).image, kImageNone) << "the row now at the old place has no mark";
    f.control.BitmapButton1Click(1);
    EXPECT_EQ(f.store.row(3).image, kImageNone);
}

TEST(Playback, DeletingRowsStopsAtTheEndOfTheList)
{
    Fixture f;
    f.addRow(QStringLiteral("a.mp3"));
    f.addRow(QStringLiteral("b.mp3"));
    f.addRow(QStringLiteral("c.mp3"));
    f.play(0);
    f.store.removeAt(2);
    f.control.RowsDeleted();
    // Two rows remain and the playing index reads 2, one past the last; the next tick stops
    // playback instead of loading another file, so only the first load is counted.
    EXPECT_EQ(f.control.playingIndex(), 2);
    f.control.Timer1Tick();
    EXPECT_FALSE(f.player.isOpen());
    EXPECT_EQ(f.backend.loads.size(), 1);
}

TEST(Playback, SuspendAroundAWriteOfThePlayingFile)
{
    Fixture f;
    const QString a = f.addRow(QStringLiteral("a.mp3"));
    const QString b = f.addRow(QStringLiteral("b.mp3"));
    f.backend.script(a, {true, 180'000});
    f.play(0);
    f.backend.advance(42'000);
    // Suspending for a path other than the playing one returns false.
    EXPECT_FALSE(f.control.SuspendPlaybackFor(b)) << "another file leaves playback alone";
    EXPECT_TRUE(f.backend.playing());

    ASSERT_TRUE(f.control.SuspendPlaybackFor(a));
    EXPECT_FALSE(f.player.isOpen()) << "the file is let go while it is rewritten";
    EXPECT_FALSE(f.view.clock);
    // The write renames a new file over the old one.
    const QString tmp = f.folder.write(QStringLiteral("a.new"), Bytes(128, 2));
    // The old file is replaced by one with other contents, so resuming has to reopen it by path.
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::rename(tmp, a));
    // Resuming with true reopens the same path, returns to the 42 s reached before the suspend and
    // plays again.
    f.control.ResumePlayback(true);
    f.backend.deliverAll();
    EXPECT_TRUE(f.player.isOpen());
    EXPECT_EQ(f.backend.current(), a);
    EXPECT_EQ(f.player.GetPosition(), 42 * kTicksPerSecond);
    EXPECT_TRUE(f.backend.playing());
    EXPECT_TRUE(f.view.clock);

    // Nothing played: nothing to resume.
    f.control.BitmapButton1Click(1);
    // After stop there is nothing to suspend, and ResumePlayback(false) must not reopen anything.
    EXPECT_FALSE(f.control.SuspendPlayback());
    f.control.ResumePlayback(false);
    EXPECT_FALSE(f.player.isOpen());
}

TEST(Playback, ResumeOfAFileThatNoLongerPlaysStops)
{
    Fixture f;
    const QString a = f.addRow(QStringLiteral("a.mp3"));
    f.play(0);
    ASSERT_TRUE(f.control.SuspendPlayback());
    // The file is scripted to fail after the suspend, so the reopen fails; the controller then has
    // to stop the clock and release the buttons once.
    f.backend.script(a, {false, 0});
    f.control.ResumePlayback(true);
    f.backend.deliverAll();
    EXPECT_FALSE(f.player.isOpen());
    EXPECT_FALSE(f.view.clock);
    EXPECT_EQ(f.view.released, 1);
}

TEST(Playback, FailedSeekWarns)
{
    Fixture f;
    f.addRow(QStringLiteral("a.mp3"));
    f.play(0);
    // With seeks refused, one drag must produce exactly one warning.
    f.backend.refuseSeek = true;
    f.control.TrackBarPressed();
    f.control.TrackBarChanged(kTicksPerSecond);
    f.control.TrackBarReleased();
    EXPECT_EQ(f.view.seekWarnings, 1);
}

TEST(Playback, DisabledPlayButtonDoesNothing)
{
    Fixture f;
    f.addRow(QStringLiteral("a.mp3"));
    // With the play button reported disabled, the click must load nothing.
    f.view.enabled = false;
    f.play(0);
    EXPECT_TRUE(f.backend.loads.isEmpty());
}

} // namespace
} // namespace quillory

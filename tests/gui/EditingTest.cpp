// Editing in the real main window: the edit boxes over the selection, the
// confirmation across artists, the ID3v1/ID3v2 view switch, the write buttons' run
// (read-only files, "中止", "Stamp"), the tag copy between the two tags, the input
// box and the in-place editor, the current column, the multi-line editors and the
// artist list.
#include "GuiTestSupport.h"

#include "app/EditorState.h"
#include "app/FieldEditing.h"
#include "app/DataFiles.h"
#include "app/ui/CellEditor.h"
#include "app/ui/EditPanels.h"
#include "app/ui/ListView.h"
#include "app/ui/StatusBar.h"
#include "app/ui/TextDlg.h"
#include "app/ui/TextEditorLauncher.h"
#include "model/Genres.h"
#include "tags/TagCopy.h"
#include "tags/Loader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace quillory;
using namespace quillory::test;

namespace {

// The file's fields as a fresh load reads them (v2 side shown).
ListRow readBack(const QString& path)
{
    // Fresh store, options and genre table, so nothing from the window's state reaches what is
    // read back. The file goes in as a placeholder at index 0, and LoadRow is then told to fill
    // that same index. Only the row is returned; the store goes away with the function.
    RowStore s;
    TagOptions o;
    GenreTable g;
    TagLoader loader(o, &g);
    s.AddPlaceholderRow(path, QFileInfo(path).fileName(), false);
    loader.LoadRow(s, 0, path, false, true, true);
    return s.row(0);
}

// One file for open() to create, with its v2 title and artist. open() makes the v1 title from the
// file's index, so the two sides of a row always differ.
struct Song {
    QString title;
    QString artist;
};

// Writes files into a temporary folder, opens the real window on it and reaches into its store,
// edit panels and prompt. Every accessor dereferences h_, so each test calls open() before
// anything else.
class Editing : public ::testing::Test {
protected:
    // Writes one MP3 per song as f0.mp3, f1.mp3, and so on, with v1 title "v1title<i>". It then
    // waits for the gathering and the fetch and expects exactly one row per song. An ASSERT here
    // only leaves this helper, as gtest does in void helpers; the test body goes on after it.
    void open(const std::vector<Song>& songs)
    {
        for (std::size_t i = 0; i < songs.size(); ++i) {
            QString p = lib_.filePath(QStringLiteral("f%1.mp3").arg(i));
            writeMp3(p, songs[i].title, songs[i].artist, QStringLiteral("v1title%1").arg(i));
            // paths_ keeps creation order, so paths_[i] stays the file of song i even after the
            // list's rows move or are deleted.
            paths_ << p;
        }
        h_ = std::make_unique<WindowHarness>(QStringList{lib_.path()});
        h_->showAndSettle();
        // Waits until the window reports one gathering run and then for the fetch, so the rows
        // hold loaded fields and not the placeholders they start as.
        ASSERT_TRUE(waitUntil([&] { return win().gatheringsRun() == 1; }));
        ASSERT_TRUE(h_->waitForFetch());
        ASSERT_EQ(store().count(), int(songs.size()));
        // Several tests set focus and assert hasFocus, or rely on commits that happen when focus
        // is lost; Qt gives keyboard focus only inside the active window.
        win().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
    }

    // Accessors that are valid only after open(). box() returns the panel widget of an edit box,
    // which the helpers below treat as a line edit, a combo box or a plain text edit.
    TDU3ZiruVozivDlg& win() { return h_->window(); }
    RowStore& store() { return win().rowStore(); }
    RecordingPrompt& prompt() { return h_->prompt(); }
    QWidget* box(EditBox b) { return win().editPanels()->widget(b); }

    // Focus into the box, then the whole text replaced at once (as a paste).
    void paste(EditBox b, const QString& text)
    {
        QWidget* w = box(b);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled());
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->hasFocus());
        // Select-all followed by one insert replaces the whole text in a single edit, so the
        // window sees one change. A combo box is reached through its line edit.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->selectAll();
            e->insert(text);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->lineEdit()->selectAll();
            c->lineEdit()->insert(text);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            m->selectAll();
            m->insertPlainText(text);
        }
    }
    // Typing key by key into an empty box.
    void type(EditBox b, const QString& text)
    {
        QWidget* w = box(b);
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->hasFocus());
        QWidget* target = w;
        // A combo's typed text lives in its line edit, so the keys go there.
        if (auto* c = qobject_cast<QComboBox*>(w))
            target = c->lineEdit();
        // Only line edits are cleared; a plain text edit would take the keys on top of what it
        // already holds.
        if (auto* e = qobject_cast<QLineEdit*>(target))
            e->clear();
        // Key events carrying their text, so that letters outside ASCII are typed too.
        for (QChar ch : text) {
            // Key code 0 leaves the event's text as the only thing that decides what is inserted.
            // Press and release go as a pair, so release handlers also see each character.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &release);
        }
    }
    // Tests call this after a paste or a typing run and before selecting other rows or writing, so
    // the edit box has lost focus by then.
    void leaveBoxes() { win().listView()->setFocus(Qt::OtherFocusReason); }

    // The v2 change mark is a text sub-item. "0" means nothing is pending and any other value
    // means pending; the tab test reads it as a number of ChangeBit flags.
    bool v2Changed(int i) { return store().row(i).sub[ColChangedV2] != QLatin1String("0"); }
    // Store index of the row of a file, -1 when it left the list.
    int rowOf(const QString& path)
    {
        for (int i = 0; i < store().count(); ++i)
            if (store().row(i).path() == path)
                return i;
        return -1;
    }
    // Rows whose sub-item holds the text, by file.
    QStringList filesWith(int sub, const QString& text)
    {
        QStringList out;
        for (int i = 0; i < store().count(); ++i)
            if (store().row(i).sub[std::size_t(sub)] == text)
                out << store().row(i).path();
        return out;
    }
    // The in-place editor over the row's cell with the text typed in.
    void typeInCell(int row, int field, const QString& text)
    {
        win().setCurrentColumn(field);
        win().EditCellClick(row);
        CellEditor* ed = win().cellEditor();
        ASSERT_TRUE(ed->isOpen());
        ed->lineEdit()->selectAll();
        ed->lineEdit()->insert(text);
    }
    // Enter in the editor when it is still open.
    void enterIfOpen()
    {
        if (CellEditor* ed = win().cellEditor(); ed->isOpen())
            QTest::keyClick(ed->lineEdit(), Qt::Key_Return);
    }

    // Members are destroyed in reverse order, so h_ and the window it owns go before lib_ removes
    // the folder the window opened. h_ is reset whenever a test needs a fresh window.
    QTemporaryDir lib_;
    QStringList paths_;
    std::unique_ptr<WindowHarness> h_;
};

} // namespace

TEST_F(Editing, ArtistTypedWithThreeRowsSelectedChangesAllThreeAndEnablesTheV2Buttons)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")},
          {QStringLiteral("曲3"), QStringLiteral("歌手")}, {QStringLiteral("曲4"), QStringLiteral("歌手")}});
    // No edits yet, so the v2 write button starts disabled.
    EXPECT_FALSE(win().writeButton(2)->isEnabled());
    // Three of the four rows are selected; row 3 is the control that must stay untouched.
    win().selectRows({0, 1, 2});
    // Typed one character at a time into the combo's line edit, and the final word must still be
    // the whole text on every selected row.
    type(EditBox::V2Artist, QStringLiteral("Beyoncé"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store().row(i).sub[ColArtist], QStringLiteral("Beyoncé")) << i;
        // kImageEdited is the row icon for pending changes; it must follow the change mark on each
        // edited row.
        EXPECT_EQ(store().row(i).image, kImageEdited) << i;
        EXPECT_TRUE(v2Changed(i)) << i;
    }
    EXPECT_EQ(store().row(3).sub[ColArtist], QStringLiteral("歌手"));
    EXPECT_FALSE(v2Changed(3));
    EXPECT_TRUE(win().writeButton(2)->isEnabled());
    // Only the v2 side changed, so the v1 write button stays off.
    EXPECT_FALSE(win().writeButton(1)->isEnabled());
}

TEST_F(Editing, TitleTrackAndLyricsApplyOnlyWithExactlyOneRowSelected)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    // Each case pastes the same text twice. The first paste is over two rows, where these fields
    // must not apply; the second is over one row, where they must.
    struct Case {
        EditBox box;
        int column;
        QString text;
    } cases[] = {{EditBox::V2Title, ColTitle, QStringLiteral("新しい題")},
                 {EditBox::V2Track, ColTrack, QStringLiteral("7")},
                 {EditBox::Lyrics, ColLyrics, QStringLiteral("歌詞\r\n二行目")}};
    win().SpeedButton12Click(); // the lyrics box is on "その他"
    for (const Case& c : cases) {
        win().selectRows({0, 1});
        paste(c.box, c.text);
        // With two rows selected, the text lands in neither row.
        EXPECT_NE(store().row(0).sub[std::size_t(c.column)], c.text) << int(c.box);
        EXPECT_NE(store().row(1).sub[std::size_t(c.column)], c.text) << int(c.box);
        leaveBoxes();
        win().selectRows({1});
        paste(c.box, c.text);
        // CR is stripped from both sides before comparing, because the lyrics case pastes CRLF and
        // the stored text may keep or drop the CR.
        EXPECT_EQ(store().row(1).sub[std::size_t(c.column)].remove(QLatin1Char('\r')),
                  QString(c.text).remove(QLatin1Char('\r')))
            << int(c.box);
        EXPECT_NE(store().row(0).sub[std::size_t(c.column)], c.text) << int(c.box);
        leaveBoxes();
    }
}

TEST_F(Editing, TheV1BoxesKeepOnlyWhatTheirFieldsHold)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    // Switches the view to ID3v1; the side must be V1 before the v1 boxes take input.
    win().IDTagChkBoxMouseDown(1);
    ASSERT_EQ(store().side(), PrimarySide::V1);
    win().selectRows({0});
    // 999 does not fit the v1 track field, which is one byte in ID3v1. Both the box and the row
    // end up with 255.
    paste(EditBox::V1Track, QStringLiteral("999"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(box(EditBox::V1Track))->text(), QStringLiteral("255"));
    EXPECT_EQ(store().row(0).sub[ColTrack], QStringLiteral("255"));
    // 16 double-byte characters are 32 Shift-JIS bytes: the box keeps 15.
    paste(EditBox::V1Album, QString(16, QChar(0x3042)));
    // The v1 album field is 30 bytes, so 15 two-byte characters are the most that fit.
    EXPECT_EQ(store().row(0).sub[ColAlbum], QString(15, QChar(0x3042)));
}

TEST_F(Editing, ConfirmationAcrossArtistsFollowsEachAnswer)
{
    // Answers are used in order: the case's answer goes to the first question, and Answer::No is
    // queued for any second question.
    struct Case {
        Answer answer;
        bool secondChanged;
        bool thirdChanged;
    } cases[] = {
        {Answer::Yes, true, false},  // the third row has yet another artist: asked again, refused by default
        {Answer::All, true, true},
        {Answer::No, false, false},  // then the third row is asked and refused too
        {Answer::Cancel, false, false},
    };
    open({{QStringLiteral("曲1"), QStringLiteral("歌手A")}, {QStringLiteral("曲2"), QStringLiteral("歌手B")},
          {QStringLiteral("曲3"), QStringLiteral("歌手C")}});
    // listCheck turns on the question asked when the selected rows have different artists.
    win().settings().listCheck = true;
    int n = 0;
    for (const Case& c : cases) {
        // A new album text per case, so a row changed by an earlier case is not taken for one
        // changed by this case.
        const QString album = QStringLiteral("アルバム%1").arg(++n);
        prompt().questions.clear();
        prompt().answers = {c.answer, Answer::No};
        win().selectRows({0, 1, 2});
        paste(EditBox::V2Album, album);
        ASSERT_FALSE(prompt().questions.isEmpty());
        EXPECT_EQ(prompt().questions.front().title, kConfirmTitle);
        EXPECT_TRUE(prompt().questions.front().text.contains(QStringLiteral("他のアーティストも変更の対象になっています。")));
        // Row 0 changes in every case, Cancel included; the answers only decide the rows with
        // other artists.
        EXPECT_EQ(store().row(0).sub[ColAlbum], album);
        EXPECT_EQ(store().row(1).sub[ColAlbum] == album, c.secondChanged) << int(c.answer);
        EXPECT_EQ(store().row(2).sub[ColAlbum] == album, c.thirdChanged) << int(c.answer);
        if (c.answer == Answer::Cancel) {
            // The boxes show the first row again.
            EXPECT_EQ(qobject_cast<QLineEdit*>(box(EditBox::V2Album))->text(), store().row(0).sub[ColAlbum]);
        }
        leaveBoxes();
    }
}

TEST_F(Editing, TheV1ViewSwitchPressedTwiceSwapsOnce)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    const QString v2Title = store().row(0).sub[ColTitle];
    QCheckBox* v1 = win().tagViewBox(1);
    QCheckBox* v2 = win().tagViewBox(2);
    // A real press and release on the v1 box, so the check box's own mouse handling is covered,
    // not only the handler call.
    QTest::mousePress(v1, Qt::LeftButton);
    QTest::mouseRelease(v1, Qt::LeftButton);
    EXPECT_EQ(store().side(), PrimarySide::V1);
    // The columns swap. The primary title column now holds the v1 title, and the v1 column holds
    // the former v2 title.
    EXPECT_EQ(store().row(0).sub[ColTitle], QStringLiteral("v1title0"));
    EXPECT_EQ(store().row(0).sub[ColTitleV1], v2Title);
    EXPECT_TRUE(v1->isChecked());
    EXPECT_FALSE(v2->isChecked());
    // A press on the checked box changes nothing.
    QTest::mousePress(v1, Qt::LeftButton);
    QTest::mouseRelease(v1, Qt::LeftButton);
    EXPECT_EQ(store().side(), PrimarySide::V1);
    EXPECT_EQ(store().row(0).sub[ColTitle], QStringLiteral("v1title0"));
    EXPECT_TRUE(v1->isChecked());
    EXPECT_TRUE(box(EditBox::V1Title)->isEnabled());
    EXPECT_FALSE(box(EditBox::V2Title)->isEnabled());
    // Back through the compact layout's button.
    win().SpeedButton8Click();
    EXPECT_EQ(store().side(), PrimarySide::V2);
    EXPECT_EQ(store().row(0).sub[ColTitle], v2Title);
}

TEST_F(Editing, TheV2WriteButtonWritesTheChangedRowsAndClearsTheirMarks)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")},
          {QStringLiteral("曲3"), QStringLiteral("歌手")}});
    // The third file's bytes before the write, so the test can show the write leaves an
    // unselected, unchanged file exactly as it was.
    const QByteArray untouched = [&] {
        QFile f(paths_[2]);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    win().selectRows({0, 1});
    // The emoji lies outside the BMP, so the trip through the file also covers surrogate pairs.
    paste(EditBox::V2Artist, QStringLiteral("Beyoncé 🎤"));
    leaveBoxes();
    // A mouse click, not WriteButtonClick(2), so the button's own connection is covered.
    QTest::mouseClick(win().writeButton(2), Qt::LeftButton);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(v2Changed(i)) << i;
        EXPECT_NE(store().row(i).image, kImageEdited) << i;
        // Read back with a fresh loader: the file, not the store, must hold the new artist.
        EXPECT_EQ(readBack(paths_[i]).sub[ColArtist], QStringLiteral("Beyoncé 🎤")) << i;
    }
    QFile f(paths_[2]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), untouched);
    EXPECT_FALSE(win().writeButton(2)->isEnabled());
    // The cancel switch is shown during a write run (the mid-run test sees it) and is hidden again
    // once the run ends.
    EXPECT_FALSE(win().cancelSwitch()->isVisible());
}

TEST_F(Editing, AReadOnlyFileFollowsTheAnswerToTheWriteQuestion)
{
    // check tells whether the prompt ticks the read-only box. readOnlyWritten and laterRowWritten
    // are the expected results for file 0 and file 1.
    struct Case {
        Answer answer;
        bool check;
        bool readOnlyWritten;
        bool laterRowWritten;
    } cases[] = {
        {Answer::Yes, true, true, true},
        {Answer::Yes, false, false, true},
        {Answer::No, false, false, true},
        {Answer::Cancel, false, false, false},
    };
    for (const Case& c : cases) {
        // answer*10 + check gives each case its own trace number.
        SCOPED_TRACE(int(c.answer) * 10 + c.check);
        // Each case starts over. The folder is emptied and made again at the same path, and the
        // old window is destroyed before open() writes new files.
        lib_.remove();
        ASSERT_TRUE(QDir().mkpath(lib_.path()));
        paths_.clear();
        h_.reset();
        open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
        ::chmod(QFile::encodeName(paths_[0]).constData(), 0444);
        win().selectRows({0, 1});
        paste(EditBox::V2Album, QStringLiteral("盤"));
        leaveBoxes();
        // The prompt ticks "読み取り専用も処理する" when the case says so.
        struct TickingPrompt : RecordingPrompt {
            bool tick = false;
            Answer Ask(Question& q) override
            {
                q.checkBoxChecked = tick;
                return RecordingPrompt::Ask(q);
            }
        } p;
        p.tick = c.check;
        p.answers = {c.answer};
        // The local prompt is swapped in only for the write and the fixture's prompt is put back
        // right after, since p goes out of scope at the end of the iteration.
        win().setPrompt(&p);
        win().WriteButtonClick(2);
        win().setPrompt(&prompt());
        // One question for two rows: only the read-only file asks.
        ASSERT_EQ(p.questions.size(), 1);
        EXPECT_EQ(p.questions[0].title, QStringLiteral("ファイルの書き出し"));
        EXPECT_EQ(readBack(paths_[0]).sub[ColAlbum] == QStringLiteral("盤"), c.readOnlyWritten);
        EXPECT_EQ(readBack(paths_[1]).sub[ColAlbum] == QStringLiteral("盤"), c.laterRowWritten);
        // A file that was not written keeps its change mark; a written one loses it.
        EXPECT_EQ(v2Changed(0), !c.readOnlyWritten);
        // A lifted permission is put back.
        EXPECT_FALSE(QFile::permissions(paths_[0]) & QFileDevice::WriteOwner);
        ::chmod(QFile::encodeName(paths_[0]).constData(), 0644);
        prompt().answers = {Answer::Yes};
    }
}

TEST_F(Editing, CancelInTheMiddleOfAWriteRunLeavesTheRestPending)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")},
          {QStringLiteral("曲3"), QStringLiteral("歌手")}});
    win().selectRows({0, 1, 2});
    paste(EditBox::V2Album, QStringLiteral("盤"));
    leaveBoxes();
    int seen = 0;
    // written is called after each file is written. On the first call the test clicks the cancel
    // switch. File 0 is then expected written and file 2 not; file 1 is not asserted.
    h_->dialogs().written = [&](int) {
        if (++seen == 1) {
            EXPECT_TRUE(win().cancelSwitch()->isVisible());
            QTest::mouseClick(win().cancelSwitch(), Qt::LeftButton);
        }
    };
    win().WriteButtonClick(2);
    // Cleared so no later call reaches this lambda, whose captured locals end with the test.
    h_->dialogs().written = nullptr;
    EXPECT_EQ(readBack(paths_[0]).sub[ColAlbum], QStringLiteral("盤"));
    EXPECT_NE(readBack(paths_[2]).sub[ColAlbum], QStringLiteral("盤"));
    EXPECT_FALSE(v2Changed(0));
    EXPECT_TRUE(v2Changed(2));
    // Rows left pending keep the write button on, and the cancel switch is unchecked again for the
    // next run.
    EXPECT_TRUE(win().writeButton(2)->isEnabled());
    EXPECT_FALSE(win().cancelSwitch()->isChecked());
}

TEST_F(Editing, StampDecidesWhetherTheFileKeepsItsTime)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    // A time far in the past, so the two outcomes cannot be confused: the old seconds kept
    // exactly, or a time more than ten years later.
    const QDateTime old = QDateTime::fromString(QStringLiteral("2001-02-03T04:05:06"), Qt::ISODate);
    for (const QString& p : paths_) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Found by object name; the test reaches the Stamp check box only through that name.
    auto* stamp = win().findChild<QCheckBox*>(QStringLiteral("TimeStampChkBox"));
    ASSERT_NE(stamp, nullptr);
    // Stamp off writes row 0 and Stamp on writes row 1, so each file is written once under one
    // setting.
    for (bool on : {false, true}) {
        const int row = on ? 1 : 0;
        stamp->setChecked(on);
        win().selectRows({row});
        paste(EditBox::V2Year, QStringLiteral("1999"));
        leaveBoxes();
        win().WriteButtonClick(2);
        EXPECT_EQ(readBack(paths_[row]).sub[ColYear], QStringLiteral("1999"));
        const QDateTime t = QFileInfo(paths_[row]).lastModified();
        // With Stamp on the file gets a new time; with it off the old seconds stay.
        if (on)
            EXPECT_GT(t.toSecsSinceEpoch(), old.addYears(10).toSecsSinceEpoch());
        else
            EXPECT_EQ(t.toSecsSinceEpoch(), old.toSecsSinceEpoch());
    }
}

TEST_F(Editing, TagCopyFillsTheOtherTagWithMarkersAndCutWidths)
{
    const QString longTitle = QString(20, QChar(0x3042)); // 40 Shift-JIS bytes
    open({{longTitle, QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    auto* empty = win().findChild<QCheckBox*>(QStringLiteral("EmptyChkBox"));
    ASSERT_NE(empty, nullptr);
    win().selectRows({0, 1});
    // "Empty" on: the v1 titles are filled already, the v1 artists are empty.
    empty->setChecked(true);
    // ID3TagCopySpBtnClick(1) copies into the v1 side over both selected rows.
    win().ID3TagCopySpBtnClick(1);
    EXPECT_EQ(store().row(0).sub[ColTitleV1], QStringLiteral("v1title0"));
    EXPECT_EQ(store().row(0).sub[ColArtistV1], QStringLiteral("歌手"));
    // The last three characters of the v1 tag kind carry the marker that the fields came from v2.
    EXPECT_EQ(store().row(0).sub[ColTagKindV1].right(3), kCopiedFromV2);
    // The copy counts as a v1 edit, so the v1 mark is set and the v1 write button turns on.
    EXPECT_NE(store().row(0).sub[ColChangedV1], QStringLiteral("0"));
    EXPECT_TRUE(win().writeButton(1)->isEnabled());
    // "Empty" off: the titles too, cut to 30 bytes.
    empty->setChecked(false);
    win().ID3TagCopySpBtnClick(1);
    // Worked: 20 two-byte characters make 40 bytes, and a 30-byte field leaves 15 characters.
    EXPECT_EQ(store().row(0).sub[ColTitleV1], QString(15, QChar(0x3042)));
    // Row 1's short title fits, so it is copied whole.
    EXPECT_EQ(store().row(1).sub[ColTitleV1], QStringLiteral("曲2"));
    // And back: v1 -> v2 marks the v2 side.
    win().selectRows({1});
    // Now v1 to v2 for row 1 alone. The v2 kind ends with the from-v1 marker, and the title, the
    // same on both sides, stays.
    win().ID3TagCopySpBtnClick(2);
    EXPECT_TRUE(store().row(1).sub[ColTagKind].endsWith(kCopiedFromV1));
    EXPECT_EQ(store().row(1).sub[ColTitle], QStringLiteral("曲2"));
}

TEST_F(Editing, ClosingWithUnsavedEditsAsksAndNoKeepsTheWindow)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    win().selectRows({0});
    paste(EditBox::V2Album, QStringLiteral("盤"));
    leaveBoxes();
    prompt().questions.clear();
    // No to the unsaved-edits question, so close() returns false and the window stays up.
    prompt().answers = {Answer::No};
    EXPECT_FALSE(h_->close());
    EXPECT_TRUE(win().isVisible());
    // Exactly one question, so closing does not ask twice.
    ASSERT_EQ(prompt().questions.size(), 1);
}

// Driven by tests/interop/test_edit_window.py: edits the files of QUILLORY_EDIT_DIR
// through the window and writes them, for mutagen to read back.
TEST(EditWindowEndToEnd, EditsTheFolderThroughTheWindowAndWrites)
{
    const QString dir = qEnvironmentVariable("QUILLORY_EDIT_DIR");
    // Skipped unless the environment names a folder. The test edits and writes the files there in
    // place.
    if (dir.isEmpty())
        GTEST_SKIP() << "run by tests/interop/test_edit_window.py";
    WindowHarness h({dir});
    h.showAndSettle();
    TDU3ZiruVozivDlg& w = h.window();
    ASSERT_TRUE(waitUntil([&] { return w.gatheringsRun() == 1; }));
    ASSERT_TRUE(h.waitForFetch());
    // At least two files, so selecting all is different from selecting row 0.
    ASSERT_GE(w.rowStore().count(), 2);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Handles only line edits and combos, unlike the fixture's paste, and moves focus to the list
    // itself at the end, which finishes the edit.
    auto pasteInto = [&](EditBox b, const QString& text) {
        QWidget* box = w.editPanels()->widget(b);
        box->setFocus(Qt::OtherFocusReason);
        QLineEdit* e = qobject_cast<QLineEdit*>(box);
        if (auto* c = qobject_cast<QComboBox*>(box))
            e = c->lineEdit();
        ASSERT_NE(e, nullptr);
        e->selectAll();
        e->insert(text);
        w.listView()->setFocus(Qt::OtherFocusReason);
    };
    std::vector<int> all;
    for (int i = 0; i < w.rowStore().count(); ++i)
        all.push_back(i);
    // Artist and album go over all rows, then the title over row 0 alone, since the title applies
    // only with one row selected.
    w.selectRows(all);
    pasteInto(EditBox::V2Artist, QStringLiteral("Beyoncé 🎤"));
    pasteInto(EditBox::V2Album, QStringLiteral("窓から"));
    w.selectRows({0});
    pasteInto(EditBox::V2Title, QStringLiteral("新しい題"));
    ASSERT_TRUE(w.writeButton(2)->isEnabled());
    QTest::mouseClick(w.writeButton(2), Qt::LeftButton);
    // The write clears every v2 mark, so the button goes off.
    EXPECT_FALSE(w.writeButton(2)->isEnabled());
    // Then the v2 fields over to ID3v1 and that tag written too.
    w.selectRows(all);
    // Empty off, so every v2 field goes into v1, filled ones included.
    w.findChild<QCheckBox*>(QStringLiteral("EmptyChkBox"))->setChecked(false);
    w.ID3TagCopySpBtnClick(1);
    ASSERT_TRUE(w.writeButton(1)->isEnabled());
    QTest::mouseClick(w.writeButton(1), Qt::LeftButton);
    // Both sides have been written, so no row is left edited.
    for (int i = 0; i < w.rowStore().count(); ++i)
        EXPECT_FALSE(w.rowStore().row(i).isEdited()) << i;
}

TEST_F(Editing, TheInputBoxCommitsOverTheSelectionAndCancelChangesNothing)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    win().selectRows({0, 1});
    // Set straight on the editor state; OpenInputBox then asks for that column.
    win().editorState().currentColumn = ColAlbum;
    std::optional<QString> reply;
    QString shown;
    // dialogs().input takes the place of the input box. It gets the field and the text shown and
    // returns the reply; nullopt stands for Cancel.
    h_->dialogs().input = [&](int field, const QString& text) {
        EXPECT_EQ(field, int(ColAlbum));
        shown = text;
        return reply;
    };
    const QString before = store().row(0).sub[ColAlbum];
    reply.reset(); // Cancel
    // The box shows row 0's album. Cancel leaves every mark and the write button as they were.
    win().OpenInputBox(0);
    EXPECT_EQ(shown, before);
    EXPECT_FALSE(v2Changed(0));
    EXPECT_FALSE(win().writeButton(2)->isEnabled());
    reply = QStringLiteral("入力の盤");
    // The reply goes to both selected rows, not only to row 0, the row passed in.
    win().OpenInputBox(0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(store().row(i).sub[ColAlbum], QStringLiteral("入力の盤")) << i;
        EXPECT_TRUE(v2Changed(i)) << i;
    }
    EXPECT_TRUE(win().writeButton(2)->isEnabled());
    // Cleared because the lambda captures locals of this test.
    h_->dialogs().input = nullptr;
}

TEST_F(Editing, TheInPlaceEditorCommitsOnEnterAndOnFocusLossAndCancelsOnEscape)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")},
          {QStringLiteral("曲3"), QStringLiteral("歌手")}});
    // With directEdit on, EditCellClick opens the in-place editor instead of the input box; the
    // combo test checks both ways.
    win().settings().directEdit = true;
    win().selectRows({0, 1});
    win().setCurrentColumn(ColAlbum);
    CellEditor* ed = win().cellEditor();
    const QString before = store().row(0).sub[ColAlbum];

    // Escape: nothing applied, the control gone.
    win().EditCellClick(0);
    ASSERT_TRUE(ed->isOpen());
    ASSERT_NE(ed->lineEdit(), nullptr);
    EXPECT_EQ(ed->lineEdit()->text(), before);
    // The editor opens with its whole text selected, so the insert below replaces it.
    EXPECT_EQ(ed->lineEdit()->selectedText(), before);
    EXPECT_TRUE(ed->control()->hasFocus());
    ed->lineEdit()->insert(QStringLiteral("取り消す盤"));
    QTest::keyClick(ed->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(ed->isOpen());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store().row(i).sub[ColAlbum], before) << i;
        EXPECT_FALSE(v2Changed(i)) << i;
    }
    // captured holds the rows the editor was opened over; after Escape it is empty again.
    EXPECT_TRUE(win().editorState().captured.empty());

    // Enter: the captured rows change, the others do not.
    win().EditCellClick(0);
    ASSERT_TRUE(ed->isOpen());
    // Width before typing, to check that the editor grows with a long text and still stays inside
    // the list's viewport.
    const int narrow = ed->control()->width();
    ed->lineEdit()->insert(QStringLiteral("とても長い名前の新しいアルバム"));
    EXPECT_GT(ed->control()->width(), narrow); // widens to its text
    EXPECT_LE(ed->control()->geometry().right(), win().listView()->viewport()->width());
    ed->lineEdit()->selectAll();
    ed->lineEdit()->insert(QStringLiteral("新しい盤"));
    QTest::keyClick(ed->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(ed->isOpen());
    // Only rows 0 and 1 were selected when the editor opened; row 2 stays as it was.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(store().row(i).sub[ColAlbum], QStringLiteral("新しい盤")) << i;
        EXPECT_TRUE(v2Changed(i)) << i;
    }
    EXPECT_EQ(store().row(2).sub[ColAlbum], before);
    EXPECT_FALSE(v2Changed(2));
    EXPECT_TRUE(win().writeButton(2)->isEnabled());
    // The edit box shows the committed text too, in step with the cell.
    EXPECT_EQ(win().editPanels()->text(EditBox::V2Album), QStringLiteral("新しい盤"));
}

TEST_F(Editing, TheInPlaceEditorEndsAfterTheFocusLeftAndKeepsToItsOwnCell)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    win().settings().directEdit = true;
    win().selectRows({0});
    win().setCurrentColumn(ColAlbum);
    CellEditor* ed = win().cellEditor();
    win().EditCellClick(0);
    ASSERT_TRUE(ed->isOpen());
    ed->lineEdit()->insert(QStringLiteral("離れた盤"));
    // The title box takes the focus and makes the title current; the text still
    // belongs to the album cell.
    box(EditBox::V2Title)->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(ed->isOpen()); // Timer3 has not run yet
    // The editor closes from a timer after focus leaves, so the test waits up to 2000 ms for it.
    ASSERT_TRUE(waitUntil([&] { return !ed->isOpen(); }, 2000));
    // The text goes to the album cell it was typed over, though the title became current before
    // the commit.
    EXPECT_EQ(store().row(0).sub[ColAlbum], QStringLiteral("離れた盤"));
    EXPECT_EQ(store().row(0).sub[ColTitle], QStringLiteral("曲1"));
    // Row 1 was never selected and still matches its file.
    EXPECT_EQ(store().row(1).sub[ColAlbum], readBack(paths_[1]).sub[ColAlbum]);
}

TEST_F(Editing, TheInPlaceEditorUsesAComboForArtistsAndTheInputBoxWithoutDirectEdit)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    win().selectRows({0});
    win().setCurrentColumn(ColArtist);
    int inputBoxes = 0;
    // Counts input boxes and cancels each one.
    h_->dialogs().input = [&](int, const QString&) -> std::optional<QString> {
        ++inputBoxes;
        return std::nullopt;
    };
    // Without directEdit, a click on the cell opens the input box and no editor.
    win().EditCellClick(0);
    EXPECT_EQ(inputBoxes, 1);
    EXPECT_FALSE(win().cellEditor()->isOpen());

    win().settings().directEdit = true;
    win().EditCellClick(0);
    EXPECT_EQ(inputBoxes, 1);
    ASSERT_TRUE(win().cellEditor()->isOpen());
    // The artist cell gets a combo, starting on the row's artist.
    ASSERT_NE(win().cellEditor()->comboBox(), nullptr);
    EXPECT_EQ(win().cellEditor()->comboBox()->currentText(), QStringLiteral("歌手"));
    // The picture column and no column at all open nothing.
    QTest::keyClick(win().cellEditor()->lineEdit(), Qt::Key_Escape);
    // -1 means no current column; neither that nor the picture column opens the editor.
    for (int field : {-1, int(ColPicture)}) {
        win().setCurrentColumn(field);
        win().EditCellClick(0);
        EXPECT_FALSE(win().cellEditor()->isOpen()) << field;
    }
    h_->dialogs().input = nullptr;
}

TEST_F(Editing, ThePressedColumnAndTheArrowKeysSetTheCurrentColumn)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    TMyListView* list = win().listView();
    // Each view column and the field a click there makes current; column 0 gives -1, no current
    // field.
    const struct {
        int column;
        int field;
    } presses[] = {{1, ColTitle}, {3, ColAlbum}, {6, ColYear}, {0, -1}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.column);
        // Row 1's cells are clicked at their centres, so the clicks also select row 1.
        const QRect cell = list->visualRect(list->model()->index(1, p.column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(win().editorState().currentColumn, p.field);
        EXPECT_EQ(list->currentColumn(), p.field);
    }
    EXPECT_TRUE(store().row(1).selected);

    // A click on row 0's album cell selects row 0 and makes the album current before the keys.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 3)).center());
    list->setFocus(Qt::OtherFocusReason);
    // From the album, Right gives the genre.
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(win().editorState().currentColumn, int(ColGenre));
    // Three Lefts from the genre end at the title; one more stays there.
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(win().editorState().currentColumn, int(ColTitle));
    QTest::keyClick(list, Qt::Key_Left); // nothing before the title
    EXPECT_EQ(win().editorState().currentColumn, int(ColTitle));
    EXPECT_EQ(list->currentColumn(), int(ColTitle));
    // The arrows moved the column, not the selection.
    EXPECT_TRUE(store().row(0).selected);
    EXPECT_FALSE(store().row(1).selected);
    // Enter opens the input box on the current column.
    int asked = -2;
    h_->dialogs().input = [&](int field, const QString&) -> std::optional<QString> {
        asked = field;
        return std::nullopt;
    };
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(asked, int(ColTitle));
    h_->dialogs().input = nullptr;
}

TEST_F(Editing, TheEditEntryOfThePopupFollowsTheColumnAndTheSelection)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    const struct {
        std::vector<int> selected;
        int column;
        bool visible;
        bool enabled;
    } cases[] = {
        {{0, 1}, ColAlbum, true, true},  {{0, 1}, ColTitle, true, false}, {{0}, ColTitle, true, true},
        {{0, 1}, ColTrack, true, false}, {{0}, -1, false, true},          {{}, ColAlbum, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        win().selectRows(c.selected);
        win().setCurrentColumn(c.column);
        // Called without showing the menu; it sets the entries as for a popup about to open.
        win().PopupMenu1Popup();
        QAction* edit = win().action(Cmd::EditCell);
        EXPECT_EQ(edit->isVisible(), c.visible);
        if (c.visible) {
            EXPECT_EQ(edit->isEnabled(), c.enabled);
        }
    }
}

TEST_F(Editing, ADoubleClickOnTheLyricsOpensTheTextDialogAndOkAppliesTheText)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    win().selectRows({0});
    auto* memo = qobject_cast<QPlainTextEdit*>(box(EditBox::Lyrics));
    ASSERT_NE(memo, nullptr);
    // The memo sits on the "その他" panel.
    win().SpeedButton12Click();
    ASSERT_TRUE(memo->isVisible());
    // This local type hides the prompt's Answer inside this test.
    struct Answer {
        QString typed;
        bool ok;
    };
    const Answer answers[] = {{QStringLiteral("取り消す歌詞"), false}, {QStringLiteral("一行目\n二行目"), true}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.ok);
        QString caption;
        // The text dialog is modal, so the double click below does not return until it closes. The
        // zero-delay timer runs inside the dialog's loop, fills the editor and then accepts or
        // rejects.
        QTimer::singleShot(0, &win(), [&] {
            auto* d = qobject_cast<TTextDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            caption = d->windowTitle();
            d->editor()->selectAll();
            d->editor()->insertPlainText(a.typed);
            if (a.ok)
                d->okButton()->click();
            else
                d->reject();
        });
        // A double click at (5,5) in the memo's viewport opens the text dialog.
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_TRUE(caption.contains(QStringLiteral("歌詞")));
        if (a.ok) {
            EXPECT_EQ(memo->toPlainText(), a.typed);
            EXPECT_EQ(store().row(0).sub[ColLyrics], a.typed);
            EXPECT_TRUE(v2Changed(0));
        } else {
            // After the dialog is rejected the memo stays as it was, empty here.
            EXPECT_TRUE(memo->toPlainText().isEmpty());
            EXPECT_FALSE(v2Changed(0));
        }
    }
    // Row 1 was never selected, so it is never marked.
    EXPECT_FALSE(v2Changed(1));
}

TEST_F(Editing, TheUsersEditorEditsTheCommentWhenItChangesTheFile)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    win().selectRows({0});
    win().settings().notepadEdit = true;
    QTemporaryDir bin;
    const QString script = bin.filePath(QStringLiteral("ed.sh"));
    // Three editors: one that exits without touching the file, one that cannot start, and one that
    // writes a fixed byte string into the file it is given as $1.
    const struct {
        QByteArray body;    // the editor; empty: one that cannot start
        QString expected;   // the comment afterwards
        bool changed;
    } cases[] = {
        {"#!/bin/sh\nexit 0\n", QString(), false},
        {{}, QString(), false},
        {"#!/bin/sh\nprintf 'Beyonc\\303\\251 \\360\\237\\216\\265\\n' > \"$1\"\n", QStringLiteral("Beyoncé 🎵"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        if (c.body.isEmpty()) {
            // VISUAL names a program that does not exist in the folder.
            qputenv("VISUAL", bin.filePath(QStringLiteral("missing-editor")).toLocal8Bit());
        } else {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.body);
            f.close();
            // Owner execute permission, so the script can run as the editor.
            ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            qputenv("VISUAL", script.toLocal8Bit());
        }
        // Returns after the editor ends and tells whether the comment changed. The box, the row
        // and the mark must agree with that result.
        EXPECT_EQ(win().EditMultiLineBox(EditBox::V2Comment), c.changed);
        EXPECT_EQ(win().editPanels()->text(EditBox::V2Comment), c.expected);
        EXPECT_EQ(store().row(0).sub[ColComment], c.expected);
        EXPECT_EQ(v2Changed(0), c.changed);
    }
    qunsetenv("VISUAL");
    // The file in the work folder is gone again.
    EXPECT_TRUE(QDir(win().folders().work).entryList({QStringLiteral("*.txt")}, QDir::Files).isEmpty());
}

// The in-place editor open while the view switches: its text goes into the tag it was
// typed over, not into the other tag's field that takes the cell's place.
TEST_F(Editing, TheInPlaceEditorKeepsItsTextInItsOwnTagWhenTheViewSwitches)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    win().settings().directEdit = true;
    win().selectRows({0});
    const QString v2Title = QStringLiteral("新しい題");
    const QString v1Title = QStringLiteral("v1新題");
    const struct {
        // typed goes into the title cell. After the switch, each side's title and mark are read
        // where that side sits for the view in effect, through v2Base and v1Base.
        const char* how;
        QString typed;
        std::function<void()> switchView;
        PrimarySide after;
        QString v2Expected, v1Expected;
        bool v1Pending, v2Pending;
    } cases[] = {
        {"press on ID3 Tag v1", v2Title,
         [&] {
             QTest::mousePress(win().tagViewBox(1), Qt::LeftButton);
             QTest::mouseRelease(win().tagViewBox(1), Qt::LeftButton);
         },
         PrimarySide::V1, v2Title, QStringLiteral("v1title0"), false, true},
        {"the compact layout's switch button", v1Title, [&] { win().SpeedButton8Click(); }, PrimarySide::V2,
         v2Title, v1Title, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        typeInCell(0, ColTitle, c.typed);
        c.switchView();
        // The switch closes the editor itself, so enterIfOpen finds nothing to do when this holds.
        EXPECT_FALSE(win().cellEditor()->isOpen());
        enterIfOpen();
        ASSERT_EQ(store().side(), c.after);
        const ListRow& r = store().row(0);
        EXPECT_EQ(r.sub[std::size_t(v2Base(c.after) + FieldTitle)], c.v2Expected);
        EXPECT_EQ(r.sub[std::size_t(v1Base(c.after) + FieldTitle)], c.v1Expected);
        EXPECT_EQ(r.sub[std::size_t(v1Base(c.after) + FieldChanged)] != QLatin1String("0"), c.v1Pending);
        EXPECT_EQ(r.sub[std::size_t(v2Base(c.after) + FieldChanged)] != QLatin1String("0"), c.v2Pending);
        EXPECT_EQ(win().writeButton(1)->isEnabled(), c.v1Pending);
        EXPECT_EQ(win().writeButton(2)->isEnabled(), c.v2Pending);
    }
}

// Rows moved or deleted while the in-place editor is open: the text goes to the row it
// was typed over, wherever that row went, and never to the row now at its index; the
// boxes never go on showing a deleted row.
TEST_F(Editing, TheInPlaceEditorFollowsItsRowThroughMovesAndDeletes)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")},
          {QStringLiteral("曲3"), QStringLiteral("歌手")}, {QStringLiteral("曲4"), QStringLiteral("歌手")},
          {QStringLiteral("曲5"), QStringLiteral("歌手")}});
    win().settings().directEdit = true;
    // All albums start empty, so filesWith finds only what the cases typed.
    for (int i = 0; i < store().count(); ++i)
        ASSERT_TRUE(store().row(i).sub[ColAlbum].isEmpty());

    // Moved down one place.
    win().selectRows({1});
    typeInCell(1, ColAlbum, QStringLiteral("動いた盤"));
    // Moves the selected row one place down while the editor is still open.
    win().MoveSelectedRowsOnce(1);
    enterIfOpen();
    EXPECT_EQ(rowOf(paths_[1]), 2);
    // Only the moved file holds the text; the file that took index 1 does not.
    EXPECT_EQ(filesWith(ColAlbum, QStringLiteral("動いた盤")), QStringList{paths_[1]});

    // Another row deleted (a command moved the selection while the editor stayed open).
    const int fourth = rowOf(paths_[3]);
    win().selectRows({fourth});
    typeInCell(fourth, ColAlbum, QStringLiteral("残る盤"));
    // The selection goes to row 0, away from the edited row, and row 0 is deleted with the editor
    // still open.
    win().selectRows({0});
    win().Delete1Click();
    enterIfOpen();
    EXPECT_EQ(rowOf(paths_[0]), -1);
    EXPECT_EQ(filesWith(ColAlbum, QStringLiteral("残る盤")), QStringList{paths_[3]});

    // The edited row itself deleted.
    const int third = rowOf(paths_[2]);
    // Worked: the move gave files 0,2,1,3,4 and deleting file 0 left 2,1,3,4, so file 2 is first.
    ASSERT_EQ(third, 0);
    win().selectRows({third});
    typeInCell(third, ColAlbum, QStringLiteral("消える盤"));
    ASSERT_EQ(win().editPanels()->text(EditBox::V2Title), QStringLiteral("曲3"));
    // Deletes the very row under the editor; its text must go nowhere.
    win().Delete1Click();
    enterIfOpen();
    // Five files less two deleted leaves three: files 1, 3 and 4.
    EXPECT_EQ(store().count(), 3);
    EXPECT_EQ(rowOf(paths_[2]), -1);
    EXPECT_TRUE(filesWith(ColAlbum, QStringLiteral("消える盤")).isEmpty());
    EXPECT_EQ(filesWith(ColAlbum, QStringLiteral("動いた盤")), QStringList{paths_[1]});
    EXPECT_EQ(filesWith(ColAlbum, QStringLiteral("残る盤")), QStringList{paths_[3]});
    // The selection and the boxes are cleared along with the deleted row.
    EXPECT_EQ(store().selectedCount(), 0);
    for (EditBox b : {EditBox::V2Title, EditBox::V2Artist, EditBox::V2Album})
        EXPECT_TRUE(win().editPanels()->text(b).isEmpty()) << int(b);

    // A row deleted with no editor open: the boxes let go of it too.
    win().selectRows({rowOf(paths_[1])});
    ASSERT_EQ(win().editPanels()->text(EditBox::V2Title), QStringLiteral("曲2"));
    win().Delete1Click();
    EXPECT_EQ(store().count(), 2);
    for (EditBox b : {EditBox::V2Title, EditBox::V2Artist, EditBox::V2Album})
        EXPECT_TRUE(win().editPanels()->text(b).isEmpty()) << int(b);
}

// The user's editor runs while the window keeps working; what it gives back goes to the
// row and the tag the comment box showed when it opened, whatever happened meanwhile.
TEST_F(Editing, TheUsersEditorGivesItsTextToTheRowItWasOpenedOn)
{
    QTemporaryDir bin;
    const QString go = bin.filePath(QStringLiteral("go"));
    const QString script = bin.filePath(QStringLiteral("ed.sh"));
    const QString text = QStringLiteral("外で書いた注釈");
    {
        // Waits for the test's signal (a file), then writes the comment.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script checks for the go file every 0.05 s, up to 600 times (about 30 s), then
        // writes the comment into the file it was given.
        f.write("#!/bin/sh\ni=0\nwhile [ ! -e '" + go.toUtf8() +
                "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\nprintf '%s' '" + text.toUtf8() +
                "' > \"$1\"\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray oldVisual = qgetenv("VISUAL");
    qputenv("VISUAL", script.toLocal8Bit());
    // Status text expected when the edited row is gone.
    const QString dropped = QStringLiteral("編集していた行が一覧にないため、変更を破棄しました");
    const struct {
        const char* what;
        std::function<void()> meanwhile;
        bool applied;
        int v2CommentAt; // sub-item of the v2 comment afterwards
    } cases[] = {
        {"another row selected", [&] { win().selectRows({1}); }, true, ColComment},
        {"the row moved down and the selection went to another row",
         [&] {
             win().MoveSelectedRowsOnce(1);
             win().selectRows({0});
         },
         true, ColComment},
        {"the view switched to ID3v1",
         [&] {
             QTest::mousePress(win().tagViewBox(1), Qt::LeftButton);
             QTest::mouseRelease(win().tagViewBox(1), Qt::LeftButton);
         },
         true, ColCommentV1},
        {"the row deleted", [&] { win().Delete1Click(); }, false, ColComment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(go);
        // A fresh window for each case, over the same file names that open() writes again.
        h_.reset();
        paths_.clear();
        open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")},
              {QStringLiteral("曲3"), QStringLiteral("歌手")}});
        win().settings().notepadEdit = true;
        win().selectRows({0});
        // Runs once EditMultiLineBox is waiting. The case's action happens while the editor runs,
        // and only then is the go file created.
        QTimer::singleShot(0, &win(), [&] {
            c.meanwhile();
            QFile g(go);
            g.open(QIODevice::WriteOnly);
        });
        EXPECT_EQ(win().EditMultiLineBox(EditBox::V2Comment), c.applied);
        EXPECT_TRUE(QFile::exists(go)); // the editor ended on the signal, not on its own
        const int at = rowOf(paths_[0]);
        // The text is on file 0's row, wherever that row went, under the sub-item the v2 comment
        // now has; in the ID3v1 view that is ColCommentV1.
        EXPECT_EQ(filesWith(c.v2CommentAt, text), c.applied ? QStringList{paths_[0]} : QStringList{});
        // It is never in the other tag's comment sub-item.
        EXPECT_EQ(filesWith(c.v2CommentAt == ColComment ? ColCommentV1 : ColComment, text), QStringList{});
        if (c.applied) {
            ASSERT_GE(at, 0);
            // The sub-item right after the comment is checked as that side's change mark.
            EXPECT_NE(store().row(at).sub[std::size_t(c.v2CommentAt + 1)], QLatin1String("0"));
        } else {
            EXPECT_EQ(at, -1);
            EXPECT_EQ(win().statusPanels()->panel1(), dropped);
        }
        // The boxes show the selection of now, not the text that went elsewhere.
        const int shown = store().selectedIndexes().empty() ? -1 : store().selectedIndexes().front();
        const QString expectedBox = shown >= 0 && store().side() == PrimarySide::V2
                                        ? store().row(shown).sub[ColComment] : QString();
        if (store().side() == PrimarySide::V2) {
            EXPECT_EQ(win().editPanels()->text(EditBox::V2Comment), expectedBox);
        }
        for (int i = 0; i < store().count(); ++i) {
            // Every row other than file 0's stays unedited.
            if (store().row(i).path() != paths_[0]) {
                EXPECT_FALSE(store().row(i).isEdited()) << store().row(i).path().toStdString();
            }
        }
    }
    qputenv("VISUAL", oldVisual);
}

TEST_F(Editing, TypedArtistsStayOutOfTheArtistList)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    // The artist list before any edit.
    const QStringList before = win().artistList();
    win().selectRows({0});
    // One artist is typed in the box and another in the in-place combo; neither may join the list.
    type(EditBox::V2Artist, QStringLiteral("新人"));
    leaveBoxes();
    win().settings().directEdit = true;
    win().selectRows({1});
    typeInCell(1, ColArtist, QStringLiteral("別の新人"));
    enterIfOpen();
    ASSERT_EQ(store().row(1).sub[ColArtist], QStringLiteral("別の新人"));
    EXPECT_EQ(win().artistList(), before);
    auto* v2 = qobject_cast<QComboBox*>(box(EditBox::V2Artist));
    ASSERT_NE(v2, nullptr);
    // A negative findText result: the typed artist is not among the combo's entries.
    EXPECT_LT(v2->findText(QStringLiteral("新人")), 0);

    // The artist file in the user data folder, read after the window closes.
    const QString file = h_->folders().userData + QLatin1Char('/') + kArtistFileName;
    // Yes to the unsaved-edits question, so close() succeeds.
    prompt().answers = {Answer::Yes};
    ASSERT_TRUE(h_->close());
    EXPECT_FALSE(ReadArtistFile(file).contains(QStringLiteral("新人")));
}

TEST_F(Editing, TheCurrentColumnIsPaintedInTheColumnOfItsField)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    TMyListView* list = win().listView();
    // The background expected on the current column's cells.
    const QColor current(0xFF, 0xF0, 0xB0);
    for (int field : {int(ColTitle), int(ColArtist), int(ColAlbum), int(ColYear)}) {
        SCOPED_TRACE(field);
        const QRect cell = list->visualRect(list->model()->index(1, columnOfSubItem(field)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(win().editorState().currentColumn, field);
        const QImage image = list->viewport()->grab().toImage();
        auto background = [&](int column) {
            const QRect r = list->visualRect(list->model()->index(1, column));
            // One pixel in from the left and two down from the top, inside the cell.
            return QColor(image.pixel(r.left() + 1, r.top() + 2));
        };
        // Columns 1 through the year's column: each has that background exactly when it is the
        // current field's column.
        for (int column = 1; column <= columnOfSubItem(ColYear); ++column)
            EXPECT_EQ(background(column) == current, column == columnOfSubItem(field)) << "column " << column;
    }
}

TEST_F(Editing, SwitchingTheViewLaysOutTheListForTheShownTag)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}, {QStringLiteral("曲2"), QStringLiteral("歌手")}});
    TMyListView* list = win().listView();
    const int pic = columnOfSubItem(ColPicture);
    // The picture column shown (its mask bit), at a width the user chose.
    win().settings().tagAdd = 1 << ColumnMaskBit(ColPicture);
    win().SetVisibleColumns();
    list->horizontalHeader()->resizeSection(pic, 120);
    // FitToWindow is off, so column 1's width of 250 sticks and can be compared after the round
    // trip.
    win().action(Cmd::FitToWindow)->setChecked(false);
    list->horizontalHeader()->resizeSection(1, 250);
    const QColor v2Base = list->palette().base().color();
    const int before = list->columnWidth(1);

    win().IDTagChkBoxMouseDown(1);
    ASSERT_EQ(store().side(), PrimarySide::V1);
    // Hidden or zero width both count as the column being gone.
    EXPECT_TRUE(list->isColumnHidden(pic) || list->columnWidth(pic) == 0) << "ID3v1 holds no picture";
    EXPECT_NE(list->palette().base().color(), v2Base);
    int shown = 0;
    for (int c = 0; c < kListColumnCount; ++c)
        shown += list->isColumnHidden(c) ? 0 : list->columnWidth(c);
    // The shown widths add up to the viewport width within 3 pixels.
    EXPECT_LE(std::abs(shown - list->viewport()->width()), 3) << "the text columns fill the view";

    win().IDTagChkBoxMouseDown(2);
    ASSERT_EQ(store().side(), PrimarySide::V2);
    EXPECT_FALSE(list->isColumnHidden(pic));
    // Back in v2, the user's widths return: 120 for the picture column, and column 1's width from
    // before.
    EXPECT_EQ(list->columnWidth(pic), 120);
    EXPECT_EQ(list->columnWidth(1), before);
    EXPECT_EQ(list->palette().base().color(), v2Base);
}

TEST_F(Editing, DeletedRowsLeaveTheBoxes)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手1")}, {QStringLiteral("曲2"), QStringLiteral("歌手2")},
          {QStringLiteral("曲3"), QStringLiteral("歌手3")}});
    const struct {
        const char* name;
        std::vector<int> rows;
    } cases[] = {{"the middle of three", {1}}, {"the first of two", {0}}, {"the last row", {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win().selectRows(c.rows);
        // The title the boxes show for the selection before the delete.
        const QString shown = win().editPanels()->text(EditBox::V2Title);
        ASSERT_FALSE(shown.isEmpty());
        QWidget* list = win().listView();
        list->setFocus(Qt::OtherFocusReason);
        win().Delete1Click();
        for (int i = 0; i < store().count(); ++i)
            ASSERT_NE(store().row(i).sub[ColTitle], shown);
        for (EditBox b : {EditBox::V2Title, EditBox::V2Artist, EditBox::V1Title})
            EXPECT_EQ(win().editPanels()->text(b), QString()) << int(b);
        // Checked again after pending events, so a queued refresh does not bring the deleted row
        // back into the box.
        QApplication::processEvents();
        EXPECT_EQ(win().editPanels()->text(EditBox::V2Title), QString());
    }
}

TEST_F(Editing, TheCopyrightSwitchShowsTheCopyrightOrThePartOfSetBoxes)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    win().selectRows({0});
    win().SpeedButton12Click();
    auto* sw = win().findChild<QPushButton*>(QStringLiteral("CopyrightSwitch"));
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->text(), QStringLiteral("著作権∇"));
    EXPECT_TRUE(box(EditBox::Copyright)->isVisible());
    EXPECT_FALSE(box(EditBox::DiscNumber)->isVisible());
    EXPECT_FALSE(box(EditBox::DiscNumber)->isEnabled());
    sw->click();
    EXPECT_EQ(sw->text(), QStringLiteral("何枚組"));
    EXPECT_FALSE(box(EditBox::Copyright)->isVisible());
    EXPECT_TRUE(box(EditBox::DiscNumber)->isVisible());
    EXPECT_TRUE(box(EditBox::DiscCount)->isEnabled());
    paste(EditBox::DiscNumber, QStringLiteral("2"));
    paste(EditBox::DiscCount, QStringLiteral("3"));
    // Disc number and count share one sub-item as n/m: 2 and 3 give 2/3.
    EXPECT_EQ(store().row(0).sub[ColDiscSet], QStringLiteral("2/3"));
    sw->click();
    EXPECT_TRUE(box(EditBox::Copyright)->isVisible());
    EXPECT_FALSE(box(EditBox::DiscCount)->isEnabled());
}

TEST_F(Editing, ACommentTypedWithATabIsMarkedBeforeAWriteTakesIt)
{
    open({{QStringLiteral("曲1"), QStringLiteral("歌手")}});
    // Shows the v2 comment box in the panel.
    win().action(Cmd::ShowCommentTagBox)->trigger();
    win().selectRows({0});
    auto* memo = qobject_cast<QPlainTextEdit*>(box(EditBox::V2Comment));
    ASSERT_NE(memo, nullptr);
    memo->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(memo->hasFocus());
    QTest::keyClicks(memo, QStringLiteral("ab"));
    // Tab goes into the memo as text instead of moving focus.
    QTest::keyClick(memo, Qt::Key_Tab);
    QTest::keyClicks(memo, QStringLiteral("c"));
    ASSERT_TRUE(memo->hasFocus()) << "Tab stays in the comment";
    const QString typed = memo->toPlainText();
    const ListRow& row = store().row(0);
    // Whatever of the typing reached the row carries the comment's mark.
    const bool marked = (row.sub[ColChangedV2].toUInt() & ChangeBit(FieldComment)) != 0;
    // A non-empty comment on the row must come with its mark, and an empty one without it.
    EXPECT_EQ(row.sub[ColComment] != QString(), marked) << row.sub[ColComment].toStdString();
    EXPECT_EQ(row.sub[ColComment], typed);
    leaveBoxes();
    // Another field's write puts exactly the marked comment into the file.
    paste(EditBox::V2Title, QStringLiteral("新しい題"));
    leaveBoxes();
    // A write made for a title change: the file gets the comment only if it was marked.
    win().WriteButtonClick(2);
    const ListRow back = readBack(paths_[0]);
    EXPECT_EQ(back.sub[ColTitle], QStringLiteral("新しい題"));
    EXPECT_EQ(back.sub[ColComment], marked ? typed : QString());
}

TEST(TextEditorLauncher, VisualComesBeforeEditorAndXdgOpenIsTheLastResort)
{
    const struct {
        const char* visual;
        const char* editor;
        QStringList expected;
    } cases[] = {
        {"gvim -f", "nano", {QStringLiteral("gvim"), QStringLiteral("-f"), QStringLiteral("/w/歌詞.txt")}},
        {"", "'my editor' --wait", {QStringLiteral("my editor"), QStringLiteral("--wait"), QStringLiteral("/w/歌詞.txt")}},
        {"\"ed \\\"x\\\"\" my\\ ed", "", {QStringLiteral("ed \"x\""), QStringLiteral("my ed"), QStringLiteral("/w/歌詞.txt")}},
        {"   ", "kate", {QStringLiteral("kate"), QStringLiteral("/w/歌詞.txt")}},
        {"", "", {QStringLiteral("xdg-open"), QStringLiteral("/w/歌詞.txt")}},
    };
    // Saved so the variables can be put back after the cases.
    const QByteArray oldVisual = qgetenv("VISUAL"), oldEditor = qgetenv("EDITOR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visual);
        qputenv("VISUAL", c.visual);
        qputenv("EDITOR", c.editor);
        EXPECT_EQ(TextEditorLauncher::CommandFor(QStringLiteral("/w/歌詞.txt")), c.expected);
    }
    qputenv("VISUAL", oldVisual);
    qputenv("EDITOR", oldEditor);
    // A title never leaves the work folder.
    EXPECT_EQ(TextEditorLauncher(QStringLiteral("/w")).FileFor(QStringLiteral("../a/b")),
              QStringLiteral("/w/.._a_b.txt"));
}

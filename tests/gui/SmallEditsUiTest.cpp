// The small batch edits from the window: trimming blanks with its counters and bytes,
// numbering tracks, one value for the selection, adding artists to the artist list and
// copying titles. Each edits the rows in memory only; the files stay as they were.
#include "GuiTestSupport.h"

#include "app/DataFiles.h"
#include "app/EditorState.h"
#include "app/ui/EditPanels.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListView.h"
#include "app/ui/TagEditing.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace quillory::test {
namespace {

// One file's tag texts. An empty field gives no frame in the tag.
struct Song {
    QString title;
    QString artist;
    QString album;
    QString track;
};

class SmallEdits : public ::testing::Test {
protected:
    // Writes one file per song into lib_, named f0.mp3, f1.mp3 and so on. Each file is a version-3
    // tag with UTF-16 text frames and 32 bytes of padding, followed by silentStream(FrameSpec{},
    // 4). open() keeps each file's bytes, then starts the window on the folder and waits for one
    // gathering and the fetch.
    void open(const std::vector<Song>& songs, const QStringList& artistList = {})
    {
        for (std::size_t i = 0; i < songs.size(); ++i) {
            const Song& s = songs[i];
            Id3v2Builder tag(3);
            for (auto [id, text] : {std::pair{"TIT2", s.title}, {"TPE1", s.artist}, {"TALB", s.album},
                                    {"TRCK", s.track}})
                if (!text.isEmpty())
                    tag.text(id, 1, text); // UTF-16
            Bytes bytes = tag.padding(32).build();
            const Bytes audio = silentStream(FrameSpec{}, 4);
            bytes.insert(bytes.end(), audio.begin(), audio.end());
            const QString p = lib_.filePath(QStringLiteral("f%1.mp3").arg(i));
            QFile f(p);
            // A fatal assertion in this helper returns from open() only; the TEST body keeps
            // running.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            f.close();
            paths_ << p;
            // The bytes read back here are what expectFilesUnchanged() compares against later.
            before_.push_back(readBytes(p));
        }
        h_ = std::make_unique<WindowHarness>(QStringList{lib_.path()});
        // The artist file is written into the harness's userData folder before showAndSettle(), so
        // it is already there when the window is shown.
        if (!artistList.isEmpty()) {
            QDir().mkpath(h_->folders().userData);
            ASSERT_TRUE(WriteArtistFile(h_->folders().userData + QStringLiteral("/artist.txt"), artistList));
        }
        h_->showAndSettle();
        // The first gathering and the fetch must both finish before the rows are counted; each
        // song must give exactly one row.
        ASSERT_TRUE(waitUntil([&] { return win().gatheringsRun() == 1; }));
        ASSERT_TRUE(h_->waitForFetch());
        ASSERT_EQ(win().rowStore().count(), int(songs.size()));
    }
    TDU3ZiruVozivDlg& win() { return h_->window(); }
    const ListRow& row(int i) { return win().rowStore().row(i); }
    // Selects indexes 0 to count-1 in order.
    void selectAll()
    {
        std::vector<int> all;
        for (int i = 0; i < win().rowStore().count(); ++i)
            all.push_back(i);
        win().selectRows(all);
    }
    // Compares each file byte for byte with its copy taken in open(). Any write of an edited row
    // to disk shows up here.
    void expectFilesUnchanged()
    {
        for (int i = 0; i < paths_.size(); ++i)
            EXPECT_EQ(readBytes(paths_[i]), before_[std::size_t(i)]) << paths_[i].toStdString();
    }

    QTemporaryDir lib_;
    QStringList paths_;
    std::vector<Bytes> before_;
    std::unique_ptr<WindowHarness> h_;
};

// Row 0 loses two blanks from its title and an ideographic space from its artist, row 1 loses a
// tab from its album, and row 2 is clean. That makes one hit each in title, artist and album,
// spread over 2 of the 3 files: 4 characters at 2 bytes each, so 8 bytes.
TEST_F(SmallEdits, TrimCountsEachFieldAndTheBytesOfTheTagsEncoding)
{
    open({{QStringLiteral(" 曲0 "), QStringLiteral("歌手\u3000"), QStringLiteral("盤"), {}},
          {QStringLiteral("曲1"), QStringLiteral("歌手"), QStringLiteral("\t盤"), {}},
          {QStringLiteral("曲2"), QStringLiteral("歌手"), QStringLiteral("盤"), {}}});
    selectAll();
    ASSERT_TRUE(win().router().canRun(Cmd::TrimSpaces));
    win().router().run(Cmd::TrimSpaces);
    // Each trim run must give exactly one message.
    ASSERT_EQ(h_->prompt().messages.size(), 1);
    // UTF-16 frames: every removed character is 2 bytes (two blanks, an ideographic
    // space, a tab).
    EXPECT_EQ(h_->prompt().messages[0],
              QStringLiteral("Quillory: [空白数]\n[1] タイトル\n[1] アーティスト\n[1] アルバム\n[0] ジャンル\n[0] トラック\n"
                             "[0] 年\n[0] コメント\n[0] 作曲者\n[0] 作詞者\n[0] レーベル\n[0] URL\n[0] 著作権\n"
                             "[0] エンコーダ\n[0] 歌詞\n\n3 ファイル中の 2個から空白を 8 バイト削除しました。"));
    EXPECT_EQ(row(0).sub[ColTitle], QStringLiteral("曲0"));
    EXPECT_EQ(row(0).sub[ColArtist], QStringLiteral("歌手"));
    EXPECT_EQ(row(1).sub[ColAlbum], QStringLiteral("盤"));
    EXPECT_NE(row(0).sub[ColChangedV2], QStringLiteral("0"));
    // The clean row is not marked as changed.
    EXPECT_EQ(row(2).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_TRUE(win().writeButton(2)->isEnabled()) << "the edits wait for the write button";
    expectFilesUnchanged();

    // Nothing left to trim.
    win().router().run(Cmd::TrimSpaces);
    // The second run finds nothing, so the message reports all three files as clean with zero
    // counts.
    ASSERT_EQ(h_->prompt().messages.size(), 2);
    EXPECT_TRUE(h_->prompt().messages[1].endsWith(QStringLiteral("\n\n3 個のファイルに空白はありません。")));
    EXPECT_TRUE(h_->prompt().messages[1].contains(QStringLiteral("[0] タイトル\n")));
}

TEST_F(SmallEdits, TrackNumbersFromTheStartGivenOnlyWhereTheyDiffer)
{
    // The track numbers are 5, 9 and none.
    open({{QStringLiteral("a"), {}, {}, QStringLiteral("5")},
          {QStringLiteral("b"), {}, {}, QStringLiteral("9")},
          {QStringLiteral("c"), {}, {}, {}}});
    selectAll();
    int asked = 0;
    // Answering with an empty optional declines the start-number question, so nothing is numbered.
    h_->dialogs().trackStart = [&] {
        ++asked;
        return std::optional<QString>();
    };
    win().router().run(Cmd::TrackNumbers);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(row(1).sub[ColTrack], QStringLiteral("9")) << "いいえ changes nothing";

    // Starting at 5 gives 5, 6 and 7 in list order, so only rows 1 and 2 end up with new values.
    h_->dialogs().trackStart = [] { return std::optional<QString>(QStringLiteral("5")); };
    win().router().run(Cmd::TrackNumbers);
    EXPECT_EQ(row(0).sub[ColTrack], QStringLiteral("5"));
    EXPECT_EQ(row(1).sub[ColTrack], QStringLiteral("6"));
    EXPECT_EQ(row(2).sub[ColTrack], QStringLiteral("7"));
    EXPECT_EQ(row(0).sub[ColChangedV2], QStringLiteral("0")) << "a row holding its number is left alone";
    EXPECT_NE(row(1).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_NE(row(2).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_TRUE(win().writeButton(2)->isEnabled());
    // Numbering shows no message.
    EXPECT_TRUE(h_->prompt().messages.isEmpty());
    expectFilesUnchanged();
}

TEST_F(SmallEdits, SameContentTakesTheClickedRowsValueAfterTheQuestion)
{
    open({{QStringLiteral("a"), QStringLiteral("歌手"), QStringLiteral("盤0"), {}},
          {QStringLiteral("b"), QStringLiteral("歌手"), QStringLiteral("夏 🌻"), {}},
          {QStringLiteral("c"), QStringLiteral("歌手"), QStringLiteral("盤2"), {}}});
    selectAll();
    // The current column decides which field the value is copied in.
    win().setCurrentColumn(ColAlbum);
    // The click on the second row's album cell.
    TMyListView* list = win().listView();
    // NoUpdate moves the current index to row 1's album cell and leaves the three-row selection as
    // it is.
    list->selectionModel()->setCurrentIndex(list->model()->index(1, columnOfSubItem(ColAlbum)),
                                            QItemSelectionModel::NoUpdate);
    ASSERT_TRUE(win().router().canRun(Cmd::MakeEqual));

    // The prompt replies No to the confirmation, so the albums must stay as they were.
    h_->prompt().answers = {Answer::No};
    win().router().run(Cmd::MakeEqual);
    ASSERT_EQ(h_->prompt().questions.size(), 1);
    EXPECT_EQ(h_->prompt().questions[0].title, QStringLiteral("アルバム項目の編集"));
    EXPECT_EQ(h_->prompt().questions[0].text,
              QStringLiteral("選択したリストの内容を '夏 🌻' で置き換えます。\nよろしいですか？"));
    EXPECT_EQ(row(0).sub[ColAlbum], QStringLiteral("盤0"));

    h_->prompt().answers = {Answer::Yes};
    win().router().run(Cmd::MakeEqual);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(i).sub[ColAlbum], QStringLiteral("夏 🌻")) << i;
    EXPECT_NE(row(0).sub[ColChangedV2], QStringLiteral("0"));
    EXPECT_EQ(row(1).sub[ColChangedV2], QStringLiteral("0")) << "the clicked row holds the value already";
    expectFilesUnchanged();
}

TEST_F(SmallEdits, ArtistsGoToTheListOnceIgnoringCaseAndAreSaved)
{
    // The artists A, A, a and B are checked against a list holding b. A is new and is added once,
    // a matches A ignoring case, and B matches b. The list becomes b, A.
    open({{QStringLiteral("t0"), QStringLiteral("A"), {}, {}},
          {QStringLiteral("t1"), QStringLiteral("A"), {}, {}},
          {QStringLiteral("t2"), QStringLiteral("a"), {}, {}},
          {QStringLiteral("t3"), QStringLiteral("B"), {}, {}}},
         {QStringLiteral("b")});
    ASSERT_EQ(win().artistList(), QStringList{QStringLiteral("b")});
    selectAll();
    // Declining adds nothing and shows no message.
    h_->prompt().answers = {Answer::No};
    win().router().run(Cmd::AddToArtistList);
    ASSERT_EQ(h_->prompt().questions.size(), 1);
    EXPECT_EQ(h_->prompt().questions[0].title, QStringLiteral("アーティストリストへの追加確認"));
    EXPECT_EQ(h_->prompt().questions[0].text,
              QStringLiteral("選択リストのアーティスト名をアーティストリストに追加しますか？"));
    EXPECT_TRUE(h_->prompt().messages.isEmpty());

    h_->prompt().answers = {Answer::Yes};
    win().router().run(Cmd::AddToArtistList);
    EXPECT_EQ(h_->prompt().messages, QStringList{QStringLiteral("Quillory: アーティストリストに 1 名、追加しました。")});
    EXPECT_EQ(win().artistList(), (QStringList{QStringLiteral("b"), QStringLiteral("A")}));
    auto* artistBox = qobject_cast<QComboBox*>(win().editPanels()->widget(EditBox::V2Artist));
    ASSERT_NE(artistBox, nullptr);
    EXPECT_GE(artistBox->findText(QStringLiteral("A")), 0) << "the drop-down offers the new name";

    // One row: its name in the question; nothing new, and still the message.
    win().selectRows({3});
    h_->prompt().answers = {Answer::Yes};
    win().router().run(Cmd::AddToArtistList);
    EXPECT_EQ(h_->prompt().questions.last().text, QStringLiteral("『B』 をアーティストリストに追加しますか？"));
    EXPECT_EQ(h_->prompt().messages.last(), QStringLiteral("Quillory: アーティストリストに 0 名、追加しました。"));

    const QString file = h_->folders().userData + QStringLiteral("/artist.txt");
    // close() must succeed; the file is then read back and must hold the same two names.
    ASSERT_TRUE(h_->close());
    EXPECT_EQ(ReadArtistFile(file), (QStringList{QStringLiteral("b"), QStringLiteral("A")}));
    expectFilesUnchanged();
}

TEST_F(SmallEdits, TitleCopyPutsTheExactTitlesOnTheClipboard)
{
    // Rows 0 and 2 have no title, and row 4 stays out of the selection.
    open({{{}, {}, {}, {}},
          {QStringLiteral("X"), {}, {}, {}},
          {{}, {}, {}, {}},
          {QStringLiteral("春の歌 🌸 Ωμέγα"), {}, {}, {}},
          {QStringLiteral("not selected"), {}, {}, {}}});
    win().selectRows({0, 1, 2, 3});
    // The clipboard is first given other text, so the check shows that it was replaced.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    win().router().run(Cmd::TitleCopy);
    // The titles of rows 0 to 3 are joined by CRLF, with an empty title giving an empty line and
    // no CRLF at the end; row 4 is left out.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("X\r\n\r\n春の歌 🌸 Ωμέγα"));
    expectFilesUnchanged();
}

} // namespace
} // namespace quillory::test

// The file-renaming page from the main window, on real files in a temporary folder:
// the switches make the names the list shows, OK asks and renames (or not), the
// files' bytes follow their names, a name typed in the list renames at once, unsafe
// separators are cleaned as typed, the list sorts and drops rows, and F1 opens the
// page's help.
#include "GuiTestSupport.h"

#include "about/ui/HelpWindow.h"
#include "app/ui/CommandRouter.h"
#include "support/Files.h"
#include "support/Id3v2Builder.h"
#include "support/MpegFrames.h"
#include "tools/FileNames.h"
#include "tools/ui/RenamePage.h"
#include "tools/ui/StringMoveDlg.h"

#include <QAbstractItemView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

namespace quillory::test {
namespace {

// Tag texts for one test file. An empty field is left out of the tag entirely.
struct Tags {
    QString title;
    QString artist;
    QString album;
    QString track;
};

// Writes an ID3v2.3 tag with 64 bytes of padding, then four silent MPEG frames. Text frames use
// encoding byte 1, except the track number, which uses 0.
void writeTagged(const QString& path, const Tags& t)
{
    Id3v2Builder b(3);
    if (!t.title.isEmpty())
        b.text("TIT2", 1, t.title);
    if (!t.artist.isEmpty())
        b.text("TPE1", 1, t.artist);
    if (!t.album.isEmpty())
        b.text("TALB", 1, t.album);
    if (!t.track.isEmpty())
        b.text("TRCK", 0, t.track);
    const Bytes tag = b.padding(64).build();
    const Bytes audio = silentStream(FrameSpec{}, 4);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(reinterpret_cast<const char*>(tag.data()), qint64(tag.size()));
    f.write(reinterpret_cast<const char*>(audio.data()), qint64(audio.size()));
}

// SHA-256 of the whole file. It shows that a renamed file kept its bytes and finds which row now
// holds it.
QByteArray hashOf(const QString& path)
{
    return QCryptographicHash::hash(readData(path), QCryptographicHash::Sha256);
}

// Regular files, hidden ones included, sorted by name so expected listings compare in order.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Copies the built help pages into the harness's program folder. Returns false when none are
// found, the folder cannot be made, or any copy fails.
bool copyHelpPages(const QString& programFolder)
{
    const QDir built(QFileInfo(QStringLiteral(QUILLORY_GUI_BIN)).absolutePath() + QStringLiteral("/help"));
    const QStringList pages = built.entryList({QStringLiteral("*.html")}, QDir::Files);
    if (pages.isEmpty() || !QDir().mkpath(programFolder + QStringLiteral("/help")))
        return false;
    for (const QString& p : pages)
        if (!QFile::copy(built.filePath(p), programFolder + QStringLiteral("/help/") + p))
            return false;
    return true;
}

// A window over one folder of tagged files; the rows found by file name.
class RenameWindow {
public:
    // A file to create: its name in the folder and its tags.
    struct File {
        QString name;
        Tags tags;
    };
    // Writes the files, opens a window on the folder, and waits for exactly one gathering and the
    // tag fetch. Every file must become a row.
    explicit RenameWindow(const std::vector<File>& files)
    {
        for (const File& f : files)
            writeTagged(lib_.filePath(f.name), f.tags);
        h_ = std::make_unique<WindowHarness>(QStringList{lib_.path()});
        h_->showAndSettle();
        EXPECT_TRUE(waitUntil([&] { return h_->window().gatheringsRun() == 1; }));
        EXPECT_TRUE(h_->waitForFetch());
        EXPECT_EQ(h_->window().rowStore().count(), int(files.size()));
    }

    WindowHarness& harness() { return *h_; }
    TDU3ZiruVozivDlg& window() { return h_->window(); }
    QString dir() const { return lib_.path(); }
    QString path(const QString& name) const { return lib_.filePath(name); }
    // Finds a row by file name. An unknown name records a test failure and returns -1.
    int row(const QString& name)
    {
        const RowStore& store = window().rowStore();
        for (int i = 0; i < store.count(); ++i)
            if (FileNameOf(store.row(i).path()) == name)
                return i;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    void select(const QStringList& names)
    {
        std::vector<int> rows;
        for (const QString& n : names)
            rows.push_back(row(n));
        window().selectRows(rows);
    }
    // Runs the command; script gets the dialog open on its renaming page.
    void run(const std::function<void(TStringMoveDlg&, RenamePage&)>& script)
    {
        bool ran = false;
        // The harness calls this hook when the command shows a dialog. The hook checks that it is
        // the renaming dialog, runs the script, and reports accepted only if the script left it
        // accepted.
        h_->dialogs().dialog = [&](QDialog& d) {
            auto& dlg = dynamic_cast<TStringMoveDlg&>(d);
            ran = true;
            EXPECT_TRUE(dlg.renaming());
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ファイル名の変更"));
            script(dlg, *dlg.renamePage());
            return dlg.result() == QDialog::Accepted;
        };
        // The command must be runnable with the current selection; otherwise the test stops before
        // running it.
        ASSERT_TRUE(window().router().canRun(Cmd::FileRename));
        window().router().run(Cmd::FileRename);
        EXPECT_TRUE(ran);
    }

private:
    QTemporaryDir lib_;
    std::unique_ptr<WindowHarness> h_;
};

// Column 1 of the page's list model holds the proposed new name.
QString shownNewName(RenamePage& page, int row)
{
    return page.list()->model()->index(row, 1).data().toString();
}

// Clicks each switch whose key character appears in switches, in this table's order rather than
// the string's. A key repeated in the string still clicks only once.
void press(RenamePage& page, const QString& switches)
{
    const struct {
        QChar key;
        RenameSwitch which;
    } keys[] = {{u'+', RenameSwitch::AddTrack},
                {u'-', RenameSwitch::RemoveTrack},
                {u'1', RenameSwitch::FirstField},
                {u'2', RenameSwitch::SecondField},
                {u'T', RenameSwitch::Title}};
    for (const auto& k : keys)
        if (switches.contains(k.key))
            page.switchButton(k.which)->click();
}

// One batch of a single selected file: the files to create, which one is renamed, the switches
// pressed, the new-name cell expected, the changed count in the counter "1/changed", and the
// folder listing after OK and Yes.
struct EdgeCase {
    const char* what;
    std::vector<RenameWindow::File> files;
    QString renamed;  // the file of the batch
    QString switches; // + -00+, - -00, 1 first field, 2 second field, T title
    QString shown;    // the list's new-name cell
    int changed;      // the counter's changed number
    QStringList after; // the folder after OK and Yes
};

TEST(RenamePage, EdgeCasesFromTheWindow)
{
    // A refused name shows its refusal text in full-width parentheses in the new-name cell.
    const QString emptyReason = QStringLiteral("（") + kEmptyNameRefusal + QStringLiteral("）");
    // Examples: "+" on track 3 gives "03-"; an existing "03-" prefix changes nothing. "-" strips
    // "07-" but not the single digit in "7-". For the next free number, the cell shows Song.mp3,
    // but on OK Song.mp3 and Song(01).mp3 are taken, so the file lands as Song(02).mp3. Slashes
    // from tags become full-width "／", and the dots of a "../.." track become full-width, so the
    // name stays in the folder.
    const EdgeCase cases[] = {
        {"+00 prefixes the track", {{"Song.mp3", {"t", "", "", "3"}}}, "Song.mp3", "+", "03-Song.mp3", 1,
         {"03-Song.mp3"}},
        {"+00 keeps a prefix there", {{"03-Song.mp3", {"t", "", "", "3"}}}, "03-Song.mp3", "+", "03-Song.mp3", 0,
         {"03-Song.mp3"}},
        {"-00 drops a prefix", {{"07-Intro.mp3", {"t", "", "", ""}}}, "07-Intro.mp3", "-", "Intro.mp3", 1,
         {"Intro.mp3"}},
        {"-00 leaves one digit", {{"7-Intro.mp3", {"t", "", "", ""}}}, "7-Intro.mp3", "-", "7-Intro.mp3", 0,
         {"7-Intro.mp3"}},
        {"A/B with the title", {{"x.mp3", {"X", "A/B", "", ""}}}, "x.mp3", "1T", "A／B／X.mp3", 1, {"A／B／X.mp3"}},
        {"letter case only", {{"song.mp3", {"Song", "", "", ""}}}, "song.mp3", "T", "Song.mp3", 1, {"Song.mp3"}},
        {"the next free number",
         {{"Song.mp3", {"a", "", "", ""}}, {"Song(01).mp3", {"b", "", "", ""}}, {"x.mp3", {"Song", "", "", ""}}},
         "x.mp3",
         "T",
         "Song.mp3",
         1,
         {"Song(01).mp3", "Song(02).mp3", "Song.mp3"}},
        {"an empty title is refused", {{"Keep.mp3", {"", "art", "", ""}}}, "Keep.mp3", "T", emptyReason, 0,
         {"Keep.mp3"}},
        {"a track never leaves the folder", {{"s.mp3", {"t", "", "", "../.."}}}, "s.mp3", "+", "．．／．．-s.mp3",
         1, {"．．／．．-s.mp3"}},
    };
    // Each case gets its own folder and window. Hashes are taken first, so the renamed file can be
    // followed by its content.
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        RenameWindow w(c.files);
        std::map<QString, QByteArray> before;
        for (const auto& f : c.files)
            before[f.name] = hashOf(w.path(f.name));
        w.select({c.renamed});
        // Yes is queued for the confirmation. Cases with zero changes must not ask at all.
        w.harness().prompt().answers = {Answer::Yes};
        w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
            ASSERT_EQ(page.entries().size(), 1u);
            EXPECT_EQ(page.entries()[0].currentName, c.renamed);
            press(page, c.switches);
            EXPECT_EQ(shownNewName(page, 0), c.shown);
            EXPECT_EQ(page.counter()->text(), QStringLiteral("1/%1").arg(c.changed));
            dlg.okButton()->click();
        });
        // The question comes only when a file is to change.
        EXPECT_EQ(int(w.harness().prompt().questions.size()), c.changed) << c.what;
        EXPECT_TRUE(w.harness().prompt().messages.isEmpty()) << w.harness().prompt().messages.join(u'|').toStdString();
        EXPECT_EQ(filesIn(w.dir()), c.after);
        // The renamed file is the same file, and the row follows it.
        for (const auto& f : c.files) {
            if (f.name != c.renamed)
                EXPECT_EQ(hashOf(w.path(f.name)), before[f.name]) << f.name.toStdString();
        }
        const RowStore& store = w.window().rowStore();
        bool found = false;
        for (int i = 0; i < store.count(); ++i) {
            const QString p = store.row(i).path();
            // Finds the row whose path holds the renamed file's original bytes. Its name must
            // appear in the expected listing.
            if (!c.files.empty() && QFileInfo::exists(p) && hashOf(p) == before[c.renamed]) {
                found = true;
                EXPECT_TRUE(c.after.contains(FileNameOf(p))) << p.toStdString();
            }
        }
        EXPECT_TRUE(found) << "the renamed file's row lost its file";
    }
}

// The first run answers No, so both names stay. A second opening with Yes renames both.
TEST(RenamePage, OkAsksAndNoRenamesNothing)
{
    RenameWindow w({{"a.mp3", {"Alpha", "", "", "1"}}, {"b.mp3", {"Beta", "", "", "2"}}});
    const QByteArray a = hashOf(w.path(QStringLiteral("a.mp3")));
    const QByteArray b = hashOf(w.path(QStringLiteral("b.mp3")));
    w.select({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    w.harness().prompt().answers = {Answer::No};
    w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
        press(page, QStringLiteral("+T"));
        // The counter reads selected files, then files that would change.
        EXPECT_EQ(page.counter()->text(), QStringLiteral("2/2"));
        dlg.okButton()->click();
        EXPECT_FALSE(dlg.isVisible()); // closed in both cases
    });
    ASSERT_EQ(w.harness().prompt().questions.size(), 1);
    const Question& q = w.harness().prompt().questions[0];
    EXPECT_EQ(q.title, QStringLiteral("ファイル名の変更確認"));
    EXPECT_EQ(q.text, QStringLiteral("2個のファイル名が変更されます。\n\nファイル名を変更してもよろしいですか？"));
    EXPECT_EQ(q.buttons, (QList<Answer>{Answer::Yes, Answer::No}));
    EXPECT_EQ(filesIn(w.dir()), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));

    // Yes: both files, bytes unchanged, the rows on their new paths.
    w.harness().prompt().answers = {Answer::Yes};
    w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
        // The switches are released at every opening.
        for (RenameSwitch s : {RenameSwitch::AddTrack, RenameSwitch::Title})
            EXPECT_FALSE(page.switchButton(s)->isChecked());
        press(page, QStringLiteral("+T"));
        dlg.okButton()->click();
    });
    // "+" adds "01-" and "02-" from the track numbers, and "T" replaces each base with its title.
    EXPECT_EQ(filesIn(w.dir()), (QStringList{QStringLiteral("01-Alpha.mp3"), QStringLiteral("02-Beta.mp3")}));
    EXPECT_EQ(hashOf(w.path(QStringLiteral("01-Alpha.mp3"))), a);
    EXPECT_EQ(hashOf(w.path(QStringLiteral("02-Beta.mp3"))), b);
    // The rows have moved to the new paths, so looking them up by the new names succeeds.
    EXPECT_GE(w.row(QStringLiteral("01-Alpha.mp3")), 0);
    EXPECT_GE(w.row(QStringLiteral("02-Beta.mp3")), 0);
}

TEST(RenamePage, SeparatorsAreCleanedAsTypedAndKept)
{
    RenameWindow w({{"s.mp3", {"T", "Art", "Alb", "5"}}});
    w.select({QStringLiteral("s.mp3")});
    w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
        QLineEdit* track = page.separatorEdit(SeparatorKind::Track);
        QLineEdit* first = page.separatorEdit(SeparatorKind::First);
        EXPECT_EQ(track->text(), QStringLiteral("-"));
        EXPECT_EQ(track->toolTip(), QStringLiteral("区切り文字"));
        // Typing "/" into the track separator leaves it empty: the slash is dropped as typed.
        track->selectAll();
        QTest::keyClicks(track, QStringLiteral("/"));
        EXPECT_EQ(track->text(), QString());
        first->selectAll();
        // From "a:b", "a" is kept, the colon becomes full-width, and "b" is dropped at the
        // two-character limit.
        QTest::keyClicks(first, QStringLiteral("a:b")); // at most two characters
        EXPECT_EQ(first->text(), QStringLiteral("a："));
        press(page, QStringLiteral("+12"));
        // Built as track 5 padded to "05", the emptied track separator, "Art", "a：", "Alb", the
        // "／" separator, then the old name "s.mp3".
        EXPECT_EQ(shownNewName(page, 0), QStringLiteral("05Arta：Alb／s.mp3"));
        // "↑" puts the album first.
        page.orderList()->setCurrentRow(1);
        page.upButton()->click();
        EXPECT_EQ(page.switchButton(RenameSwitch::FirstField)->text(), QStringLiteral("アルバム"));
        EXPECT_EQ(shownNewName(page, 0), QStringLiteral("05Alba：Art／s.mp3"));
        // Cancel renames nothing, yet the separators and field order are still saved to the
        // settings.
        dlg.reject();
    });
    EXPECT_EQ(filesIn(w.dir()), QStringList{QStringLiteral("s.mp3")});
    const Settings& s = w.window().settings();
    // str0 holds the emptied track separator and str1 the first separator. itemStr lists the order
    // as name=column lines joined by CRLF.
    EXPECT_EQ(s.str0, QString());
    EXPECT_EQ(s.str1, QStringLiteral("a："));
    EXPECT_EQ(s.itemStr, QStringLiteral("アルバム=%1\r\nアーティスト=%2\r\n").arg(ColAlbum).arg(ColArtist));
    // The next opening shows them again.
    w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
        EXPECT_EQ(page.separatorEdit(SeparatorKind::First)->text(), QStringLiteral("a："));
        EXPECT_EQ(page.switchButton(RenameSwitch::FirstField)->text(), QStringLiteral("アルバム"));
        dlg.reject();
    });
}

TEST(RenamePage, ANameEditedInPlaceRenamesAtOnce)
{
    RenameWindow w({{"a.mp3", {"Alpha", "", "", ""}}, {"b.mp3", {"Beta", "", "", ""}}});
    const QByteArray a = hashOf(w.path(QStringLiteral("a.mp3")));
    w.select({QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
    w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
        dlg.activateWindow();
        // The batch order need not follow the selection, so the row holding a.mp3 is looked up.
        int row = page.entries()[0].currentName == QStringLiteral("a.mp3") ? 0 : 1;
        auto type = [&](const QString& text) {
            // Selects the row, then builds the context menu so the edit action's visibility is
            // current before it is triggered.
            page.list()->selectionModel()->select(page.list()->model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            page.prepareMenu();
            ASSERT_TRUE(page.editAction()->isVisible());
            page.editAction()->trigger();
            QLineEdit* editor = nullptr; // a closed editor lingers until deleted
            for (QLineEdit* e : page.list()->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            ASSERT_NE(editor, nullptr);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            // The delegate commits and closes its editor from the event loop.
            EXPECT_TRUE(waitUntil(
                [&] {
                    const auto editors = page.list()->viewport()->findChildren<QLineEdit*>();
                    return std::none_of(editors.begin(), editors.end(), [](QLineEdit* e) { return e->isVisible(); });
                },
                5000));
        };
        // Another file's name: refused with the message; nothing changes.
        type(QStringLiteral("b.mp3"));
        // A name already taken by another file brings this message and leaves the folder
        // untouched.
        EXPECT_EQ(w.harness().prompt().messages,
                  QStringList{QStringLiteral("Quillory: [b.mp3]\n\nこのファイル名は既に存在します。")});
        EXPECT_EQ(filesIn(w.dir()), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
        // An empty base: refused.
        type(QStringLiteral(".mp3"));
        // ".mp3" has an empty base name and is refused with a second message.
        EXPECT_EQ(w.harness().prompt().messages.size(), 2);
        EXPECT_EQ(w.harness().prompt().messages.value(1), QStringLiteral("Quillory: ファイル名を入力して下さい"));
        // A new name: the file has it at once, the dialog still open.
        type(QStringLiteral("夜の歌.mp3"));
        // The renamed entry now matches its new name, so the counter drops to "2/0".
        EXPECT_EQ(filesIn(w.dir()), (QStringList{QStringLiteral("b.mp3"), QStringLiteral("夜の歌.mp3")}));
        EXPECT_EQ(page.entries()[std::size_t(row)].currentName, QStringLiteral("夜の歌.mp3"));
        EXPECT_EQ(page.counter()->text(), QStringLiteral("2/0"));
        EXPECT_TRUE(dlg.isVisible());
        dlg.reject();
    });
    // Cancel does not undo it; the row is on the new path.
    EXPECT_EQ(hashOf(w.path(QStringLiteral("夜の歌.mp3"))), a);
    // The main list's row follows the file to its new path.
    EXPECT_GE(w.row(QStringLiteral("夜の歌.mp3")), 0);
    // In-place edits rename without the confirmation question.
    EXPECT_EQ(w.harness().prompt().questions.size(), 0);
}

TEST(RenamePage, TheListSortsSelectsAndDropsRows)
{
    RenameWindow w({{"b.mp3", {"B", "", "", "2"}}, {"a.mp3", {"A", "", "", "10"}}, {"C.mp3", {"C", "", "", ""}}});
    w.select({QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("C.mp3")});
    w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
        auto names = [&] {
            QStringList n;
            for (const RenameEntry& e : page.entries())
                n << e.currentName;
            return n.join(u' ');
        };
        QHeaderView* header = page.list()->horizontalHeader();
        // The first click on a column sorts descending, the next ascending.
        page.sortBy(0);
        EXPECT_EQ(names(), QStringLiteral("C.mp3 b.mp3 a.mp3"));
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        page.sortBy(0);
        EXPECT_EQ(names(), QStringLiteral("a.mp3 b.mp3 C.mp3"));
        // A new column starts descending. Tracks compare as numbers, 10 before 2, and C with no
        // track counts as 0; a text sort would put "2" first.
        page.sortBy(2);
        EXPECT_EQ(names(), QStringLiteral("a.mp3 b.mp3 C.mp3")); // 10, 2, none as 0
        EXPECT_EQ(header->sortIndicatorSection(), 2);

        // Only "b" changes: "名前が変更されるファイル" selects it alone.
        page.separatorEdit(SeparatorKind::Track)->setText(QStringLiteral("_"));
        press(page, QStringLiteral("+"));
        EXPECT_EQ(page.counter()->text(), QStringLiteral("3/2"));
        page.selectChangedAction()->trigger();
        EXPECT_EQ(page.selectedRows(), (std::vector<int>{0, 1}));
        // Inverting leaves only C selected, and the status line shows that entry's full path.
        page.invertSelectionAction()->trigger();
        EXPECT_EQ(page.selectedRows(), (std::vector<int>{2}));
        EXPECT_EQ(page.statusLine()->text(), w.path(QStringLiteral("C.mp3")));
        // For the unchanged row C, the menu offers apply but hides revert.
        page.prepareMenu();
        EXPECT_TRUE(page.applyAction()->isVisible());
        EXPECT_FALSE(page.revertAction()->isVisible());
        // "削除(&D)" drops the row from the batch and the main list's selection.
        page.deleteAction()->trigger();
        // Deleting drops C from the batch, so both remaining entries change, and C is deselected
        // in the main window.
        EXPECT_EQ(page.entries().size(), 2u);
        EXPECT_FALSE(w.window().rowStore().row(w.row(QStringLiteral("C.mp3"))).selected);
        EXPECT_EQ(page.counter()->text(), QStringLiteral("2/2"));
        dlg.reject();
    });
}

TEST(RenamePage, F1OpensItsHelp)
{
    // Closes any help window left from an earlier test, so the check reads only one opened here.
    CloseHelpWindow();
    RenameWindow w({{"a.mp3", {"A", "", "", ""}}});
    // The help pages are looked up in the program folder, so they are copied in before F1.
    ASSERT_TRUE(copyHelpPages(w.harness().folders().program));
    w.select({QStringLiteral("a.mp3")});
    QUrl shown;
    w.run([&](TStringMoveDlg& dlg, RenamePage& page) {
        dlg.activateWindow();
        // F1 goes to the active window, so the dialog must be active before the key is sent.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg, 5000));
        QTest::keyClick(page.list(), Qt::Key_F1);
        // The source is read while the dialog is still open; if no help window exists, shown stays
        // empty and the checks below fail.
        if (HelpWindow* help = ExistingHelpWindow())
            shown = help->browser()->source();
        dlg.reject();
    });
    EXPECT_EQ(QFileInfo(shown.toLocalFile()).fileName(), QStringLiteral("Quillory-Sub.html"));
    // The fragment points at the renaming tool's section of the sub page.
    EXPECT_EQ(shown.fragment(), QStringLiteral("filenamechgtool"));
    CloseHelpWindow();
}

} // namespace
} // namespace quillory::test

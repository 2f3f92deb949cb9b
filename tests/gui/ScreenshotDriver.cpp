// Shows the main window on a folder and each small dialog on the display it is given
// (scripts/screenshot runs it under Xvfb) and saves a PNG of each.
//
// usage: quillory_screens OUTPUT_DIR MUSIC_DIR
#include "about/ui/VersionBox.h"
#include "app/CloseQuery.h"
#include "app/HandOver.h"
#include "app/ui/InputDlg.h"
#include "app/ui/ListView.h"
#include "app/ui/MainWindow.h"
#include "app/EditorState.h"
#include "app/FieldEditing.h"
#include "app/ui/EditPanels.h"
#include "app/ui/FindDlg.h"
#include "app/ui/GuiPrompt.h"
#include "app/ui/MessageDlg.h"
#include "app/ui/MsgCancelDlg.h"
#include "app/ui/MsgYesNoDlg.h"
#include "app/ui/TextDlg.h"
#include "tags/TagDelete.h"
#include "tags/ui/TagChgDlg.h"
#include "tools/ui/StringMoveDlg.h"
#include "tags/ui/TagDeleteDlg.h"
#include "gather/AddSources.h"
#include "gather/Untagged.h"
#include "gather/ui/GetNotTagSetDlg.h"
#include "tools/SmallEdits.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace quillory;

namespace {

// Output folder for every PNG. main sets it once from the first argument, before any call to
// save().
QString g_out;

// Runs the event loop for about ms milliseconds so that layouts, paints and pending timers take
// effect before a widget is grabbed.
void settle(int ms = 300)
{
    QElapsedTimer t;
    t.start();
    // Each pass runs a fresh local loop that a 10 ms single-shot timer quits, so the elapsed time
    // is checked roughly every 10 ms. The total can run past ms by up to one pass.
    while (t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Xvfb has no window manager to draw title bars: the caption is drawn above the
// window's picture so that it can be read too.
QImage withTitleBar(const QImage& body, const QString& title)
{
    // An empty caption adds no bar, and the picture comes back unchanged.
    if (title.isEmpty())
        return body;
    QFont f = QApplication::font();
    f.setBold(true);
    QFontMetrics fm(f);
    // The bar is the bold font's line height plus 10 pixels of room.
    const int bar = fm.height() + 10;
    // The width is the larger of the body's width and the caption's width plus 10 pixels on each
    // side. For example, a 300-wide dialog with a 350-pixel caption gives a 370-wide image, and
    // the strip right of the body keeps the fill colour.
    QImage out(std::max(body.width(), fm.horizontalAdvance(title) + 20), body.height() + bar, QImage::Format_RGB32);
    // This single fill colours the bar and any strip beside a body narrower than the caption.
    out.fill(QColor(0x3C, 0x4A, 0x6A));
    QPainter p(&out);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(10, 0, out.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft, title);
    // The body is drawn under the bar, flush left.
    p.drawImage(0, bar, body);
    return out;
}

// Shows, raises and settles the widget, then writes OUTPUT_DIR/name.png and prints its path. If
// the save fails it prints an error to stderr instead, and the run goes on.
void save(QWidget* w, const QString& name)
{
    w->show();
    w->raise();
    settle();
    QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    QImage shot = w->grab().toImage();
    // Only top-level windows get a drawn caption. Menus and tool tips are windows too, but they
    // carry no title bar.
    if (w->isWindow() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::ToolTip)
        shot = withTitleBar(shot, w->windowTitle());
    if (!shot.save(path))
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// A menu is a window of its own: grab it where it pops up.
void saveMenu(QMenu* m, const QPoint& at, const QString& name)
{
    // popup() places the menu at the global point. save() then shows and settles it once more
    // before the grab.
    m->popup(at);
    settle();
    save(m, name);
    // The menu is hidden afterwards so that it does not cover the next menu or dialog.
    m->hide();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication is built before the check, so Qt has already taken its own options out of argc
    // and argv when they are counted.
    if (argc < 3) {
        std::fprintf(stderr, "usage: quillory_screens OUTPUT_DIR MUSIC_DIR\n");
        // Exit code 2 means a wrong call.
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // mkpath also makes any missing parents. If it fails, that only shows later as failed saves.
    QDir().mkpath(g_out);
    const QString music = QString::fromLocal8Bit(argv[2]);

    // A temporary home, removed when main returns, holds the settings file and the folders the
    // window starts with.
    QTemporaryDir home;
    TDU3ZiruVozivDlg::StartOptions o;
    o.settingsPath = home.filePath(QStringLiteral("Quillory.ini"));
    o.folders = ComputeFolders(home.filePath(QStringLiteral("bin")), home.filePath(QStringLiteral("data")),
                               QStringLiteral("demo"));
    TDU3ZiruVozivDlg w(o);
    w.show();
    settle(500);

    // The busy dialog as it shows while files are added.
    {
        bool cancel = false;
        // Grabbed with a fixed progress of 40 out of 100; no files are being added while it shows.
        TMsgCancelDlg busy(&w, &cancel);
        busy.setWindowTitle(kAddFilesTitle);
        busy.setMessage(kGatherMessage);
        busy.progressBar()->setRange(0, 100);
        busy.progressBar()->setValue(40);
        save(&busy, QStringLiteral("dialog-busy-add-files"));
    }

    bool fetched = false;
    // fetchFinished sets the flag that the wait loop below polls.
    QObject::connect(&w, &TDU3ZiruVozivDlg::fetchFinished, &w, [&] { fetched = true; });
    w.GatherPaths(music);
    QElapsedTimer t;
    t.start();
    // Waits at most 30 seconds in 50 ms steps. On a timeout the shots go on with whatever rows
    // have been read by then.
    while (!fetched && t.elapsed() < 30000)
        settle(50);
    // Selecting the first row lets the edit panels show its values.
    w.selectRows({0});
    settle(600);
    save(&w, QStringLiteral("main-window"));

    // With the tool bar and the comment box, and rows edited.
    w.action(Cmd::ShowToolBar)->trigger();
    w.action(Cmd::ShowCommentTagBox)->trigger();
    // Row 1 is marked as edited only when the store has more than two rows; a smaller folder shows
    // the list as read.
    if (w.rowStore().count() > 2) {
        w.rowStore().row(1).sub[ColChangedV2] = QStringLiteral("16384");
        w.rowStore().row(1).image = kImageEdited;
    }
    // The row data was changed directly in the store, so the viewport is asked to repaint it.
    w.listView()->viewport()->update();
    save(&w, QStringLiteral("main-window-toolbar-comment"));

    // Rows edited through the artist box: three rows marked, the v2 write button on.
    if (w.rowStore().count() > 3) {
        // Rows 0 to 2 are used only when the store has more than three rows.
        w.selectRows({0, 1, 2});
        settle(100);
        QWidget* artist = w.editPanels()->widget(EditBox::V2Artist);
        artist->setFocus(Qt::OtherFocusReason);
        // hasFocus() is false while the window is not active, so a FocusIn event is sent by hand
        // to make the box behave as if it had focus.
        if (!artist->hasFocus()) {
            QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
            QApplication::sendEvent(artist, &in);
        }
        if (auto* c = qobject_cast<QComboBox*>(artist)) {
            // Selecting all of the text and then inserting replaces it the way typing would.
            c->lineEdit()->selectAll();
            c->lineEdit()->insert(QStringLiteral("Beyoncé"));
        }
        // Moving focus to the list gives the artist box its focus-out before the shot.
        w.listView()->setFocus(Qt::OtherFocusReason);
        settle(200);
        save(&w, QStringLiteral("main-window-edited-rows"));
    }
    // The "その他" panel over the main tag box.
    w.SpeedButton12Click();
    settle(100);
    save(&w, QStringLiteral("main-window-extra-panel"));
    w.SpeedButton12Click();
    // The confirmation of an edit that spreads over other artists, as the window asks it.
    {
        GuiPrompt gp(&w);
        Question q;
        q.title = kConfirmTitle;
        q.text = ConfirmQuestionText(true, QStringLiteral("2"), QStringLiteral("スピッツ"),
                                     QStringLiteral("森山直太朗"),
                                     ConfirmQuestionTail(ColAlbum, QStringLiteral("ベスト")));
        q.buttons = {Answer::All, Answer::Yes, Answer::No, Answer::Cancel};
        // Ask() blocks in its own modal loop, so the shot comes from a timer set beforehand. After
        // 400 ms the timer grabs the active modal widget and closes it, which lets Ask() return.
        // If no modal widget is up by then, nothing is saved.
        QTimer::singleShot(400, &w, [] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                save(m, QStringLiteral("dialog-edit-confirmation"));
                m->close();
            }
        });
        // Its answer is not used.
        gp.Ask(q);
    }

    // Runs the window's own handler for the list menu before the menu is popped up.
    w.PopupMenu1Popup();
    saveMenu(w.popupMenu(), w.mapToGlobal(QPoint(200, 150)), QStringLiteral("menu-list-popup"));
    // Each menu-bar menu is saved as menu-N, where N is its position among the bar's actions.
    // Actions without a menu are skipped but still count, so the numbers can have gaps.
    for (QAction* a : w.menuBar()->actions()) {
        if (QMenu* m = a->menu())
            saveMenu(m, w.mapToGlobal(QPoint(10, 30)), QStringLiteral("menu-") + QString::number(w.menuBar()->actions().indexOf(a)));
    }

    {
        TMyMessageDlg d(&w, QString(), QStringLiteral("「桜.mp3」は読み取り専用です。\n上書きしますか？"),
                        QStringLiteral("変更確認"));
        d.showCheckBox(false);
        save(&d, QStringLiteral("dialog-message"));
    }
    {
        TInputDlg d(&w, QStringLiteral("スピッツ"), 1, QStringLiteral("アーティスト"));
        d.setChoices(QStringLiteral("スピッツ\n森山直太朗\n美空ひばり\nドビュッシー"));
        save(&d, QStringLiteral("dialog-input"));
    }
    {
        std::unique_ptr<TInputBoxWidDlg> d(TInputBoxWidDlg::question(
            &w, kApplicationTitle,
            QStringLiteral("管理者として実行して下さい。\nこのまま実行した場合、環境設定やファイル等の操作を\n正しく行うことが出来ない場合が有ります。")));
        save(d.get(), QStringLiteral("dialog-inputbox-question"));
    }
    {
        std::unique_ptr<TInputBoxWidDlg> d(TInputBoxWidDlg::input(&w, QStringLiteral("入力"),
                                                                  QStringLiteral("フォルダ名を入力して下さい"),
                                                                  QStringLiteral("新しいフォルダ")));
        save(d.get(), QStringLiteral("dialog-inputbox-input"));
    }
    {
        bool cancel = false;
        TMsgCancelDlg d(&w, &cancel);
        d.setMessage(QStringLiteral("ファイルをコピーしています。"));
        // Only the value is set; the progress range stays as the dialog has it.
        d.progressBar()->setValue(60);
        save(&d, QStringLiteral("dialog-progress-cancel"));
    }
    {
        TMsgYesNoDlg d(&w, kApplicationTitle, TMsgYesNoDlg::TrackQuestion(QStringLiteral("1")));
        save(&d, QStringLiteral("dialog-yes-no-number"));
    }
    {
        TMsgYesNoDlg d(&w, kTrackNumberingTitle, kTrackNumberingQuestion);
        save(&d, QStringLiteral("dialog-track-numbering"));
    }
    {
        // The untagged search with two fields ticked and only the RIFF kinds: the
        // fields an INFO list cannot hold are grey.
        UntaggedChoice choice;
        choice.fields[2] = choice.fields[14] = true;
        UntaggedDialogState state(choice, PrimarySide::V2);
        TGetNotTagSetDlg d(&w, state, w.bottomPanel()->palette().color(QPalette::Window));
        d.typeBox(0)->click();
        d.typeBox(2)->click();
        save(&d, QStringLiteral("dialog-untagged-search"));
    }
    {
        TrimTally tally(TagSide::V2);
        tally.addRow({{FieldTitle, QStringLiteral(" 曲 "), QStringLiteral("曲"), 4}, {ColLyrics, {}, {}, 2}});
        // As the window's prompt shows a message.
        QMessageBox box(QMessageBox::Information, kApplicationTitle, tally.message(3), QMessageBox::Ok, &w);
        save(&box, QStringLiteral("dialog-trim-report"));
    }
    {
        TTextDlg d(&w, QStringLiteral("Tag v2 ジャンルリストの編集"));
        d.setText(QStringLiteral("アニソン\nボカロ\nJ-POP\n演歌（日本）"));
        d.showButtons(true);
        save(&d, QStringLiteral("dialog-text-genre-list"));
    }
    {
        QMessageBox box(QMessageBox::Question, CloseQueryCaption(kApplicationTitle), CloseQueryText(3),
                        QMessageBox::Yes | QMessageBox::No, &w);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
        save(&box, QStringLiteral("dialog-close-query"));
    }
    {
        QMessageBox box(QMessageBox::Information, kApplicationTitle, AlreadyRunningMessage(kApplicationTitle),
                        QMessageBox::Ok, &w);
        save(&box, QStringLiteral("dialog-already-running"));
    }
    {
        TagDeleteRequest r;
        r.question = DeleteQuestionText(DeleteSide::V2, 3);
        r.rebuildShown = true;
        r.rebuildEnabled = true;
        r.settings = w.tagOptions();
        TTagDeleteMsgDlg d(&w, r);
        d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
        save(&d, QStringLiteral("dialog-tag-delete"));
    }
    {
        ConvertChoice c;
        c.format = 3;
        c.code = 2;
        c.unsync = true;
        TTagChgDlg d(&w, QStringLiteral("タグの変換"), ConvertExplanationText(false), c);
        save(&d, QStringLiteral("dialog-tag-convert"));
    }
    {
        TFindDlg d(&w, SearchSpec{QStringLiteral("さくら"), FindTitle | FindArtist}, QStringLiteral("桜の歌"));
        save(&d, QStringLiteral("dialog-find"));
    }
    {
        // The string conversion dialog over the list's rows, on both pages.
        std::vector<int> rows;
        // Only the rows reporting isRead() are handed to the dialog, and they stay in list order.
        for (int i = 0; i < w.rowStore().count(); ++i)
            if (w.rowStore().row(i).isRead())
                rows.push_back(i);
        TStringMoveDlg d(&w);
        StringMoveHost host;
        host.store = &w.rowStore();
        QString exceptions;
        // The host points at the store and at the local exceptions string. Both outlive the
        // dialog's use, which ends with finish().
        host.capitalExceptions = &exceptions;
        d.start(host, rows, FieldAlbum);
        d.optionButton(ConvertOption::HiraganaToKatakana)->click();
        save(&d, QStringLiteral("dialog-string-convert"));
        d.pages()->setCurrentIndex(1);
        d.operationButton(TargetEditOp::Insert)->click();
        d.fieldBox(1)->setCurrentIndex(d.fieldBox(1)->findData(int(FieldTitle)));
        d.sideBox()->setCurrentIndex(1);
        d.targetEdit()->setText(QStringLiteral("の"));
        d.textEdit()->setText(QStringLiteral("・"));
        save(&d, QStringLiteral("dialog-string-insert"));
        // finish() ends the conversion run before the same dialog starts again on its rename page.
        d.finish();

        // The same dialog on its file-renaming page: track numbers and titles.
        SilentPrompt quiet;
        RenameHost renameHost;
        renameHost.store = &w.rowStore();
        renameHost.prompt = &quiet;
        // The third argument is an empty QString.
        d.startRename(renameHost, rows, QString());
        d.resize(760, 520);
        d.renamePage()->switchButton(RenameSwitch::AddTrack)->click();
        d.renamePage()->switchButton(RenameSwitch::Title)->click();
        // The rename list holds the chosen rows, so its first line is selected only when there is
        // one.
        if (!rows.empty())
            d.renamePage()->list()->selectRow(0);
        save(&d, QStringLiteral("dialog-file-rename"));
        d.finish();
    }
    {
        // The hint is shown over a 10 by 10 rectangle at window point (100, 100), using the list's
        // font.
        CellHint hint(&w);
        hint.showOver(QRect(w.mapToGlobal(QPoint(100, 100)), QSize(10, 10)),
                      QStringLiteral("とても長いタイトルが列に入りきらないときの全文表示"), w.listView()->font());
        save(&hint, QStringLiteral("cell-hint"));
    }
    {
        // UpdateClient::Hooks are left default-built.
        TVersionBox box(ProgramVersionBox(QStringLiteral("0.1.0")), QString(), QStringLiteral("0.1.0"), w.prompt(),
                        UpdateClient::Hooks{}, &w);
        save(&box, QStringLiteral("dialog-version"));
        // As it shows while a download runs.
        box.progressBar()->setRange(0, 3);
        box.progressBar()->setValue(2);
        box.progressBar()->show();
        box.okButton()->hide();
        box.updateButton()->setText(kStopCaption);
        save(&box, QStringLiteral("dialog-version-download"));
    }
    // Every top-level widget other than the main window is hidden before the close.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &w)
            top->hide();
    // Nothing is to be written: the close must not ask.
    for (int i = 0; i < w.rowStore().count(); ++i) {
        w.rowStore().row(i).sub[ColChangedV2] = QStringLiteral("0");
        w.rowStore().row(i).sub[ColChangedV1] = QStringLiteral("0");
    }
    // main returns 0 even when some saves failed; those failures show only on stderr.
    w.close();
    return 0;
}

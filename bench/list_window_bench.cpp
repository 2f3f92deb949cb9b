// The main window at a large list (100,000 rows by default, hard links of a corpus):
// gathering and reading every row, with a timer probe that records the longest stall
// of the event loop while the rows are read; the window's peak memory per row; the
// header sorts of title and artist and the path sort of "表示(&V)"; a find whose only
// hit is near the end; select all; the album set on every selected row through the
// album box; and undo of the album from the files. Each step is run once, through the
// window's own commands, as a user would.
//
// usage: list_window_bench CORPUS_DIR
#include "app/ListSort.h"
#include "BenchSupport.h"
#include "app/ui/EditPanels.h"
#include "app/ui/ListSorting.h"
#include "app/ui/ListView.h"
#include "app/ui/MainWindow.h"
#include "app/ui/SelectionCommands.h"
#include "app/ui/UndoCommands.h"
#include "app/ui/WindowDialogs.h"
#include "model/Fields.h"
#include "model/UserPrompt.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>

using namespace quillory;
using quillory::bench::runUntil;

namespace {

// kB from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray want = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').front().toLong();
    return -1;
}

// Answers every question with its first yes and shows nothing.
class YesPrompt : public UserPrompt {
public:
    void ShowMessage(const QString&, const QString& text, PromptIcon) override { last = text; }
    Answer Ask(Question& q) override
    {
        for (Answer a : {Answer::All, Answer::Yes, Answer::Ok})
            if (q.buttons.contains(a))
                return a;
        return q.buttons.isEmpty() ? Answer::Ok : q.buttons.front();
    }
    QString last;
};

class BenchDialogs : public QtWindowDialogs {
public:
    SearchSpec search;
    std::optional<SearchSpec> chooseSearch(QWidget*, const SearchSpec&, const std::optional<QString>&) override
    {
        return search;
    }
};

// The longest gap between the ticks of a 10 ms timer: how long the event loop was
// kept from running.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            worst = std::max(worst, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        clock_.start();
        last_ = 0;
        worst = 0;
        timer_.start();
    }
    void stop() { timer_.stop(); }
    qint64 worst = 0;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// Bytes the rows' texts take (UTF-16), which the memory aim does not count.
qint64 textBytes(const RowStore& store)
{
    qint64 n = 0;
    for (int i = 0; i < store.count(); ++i) {
        const ListRow& r = store.row(i);
        n += r.caption.size() * 2;
        for (const QString& s : r.sub)
            n += s.size() * 2;
    }
    return n;
}

// Wall time of a step, and the CPU time of this thread, which other programs on a
// busy machine do not inflate.
struct Took {
    qint64 wall = -1;
    qint64 cpu = -1;
};

qint64 threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

template <typename F>
Took timed(F&& f)
{
    QElapsedTimer t;
    const qint64 cpu = threadCpuMs();
    t.start();
    f();
    return {t.elapsed(), threadCpuMs() - cpu};
}

QByteArray ms(const Took& t)
{
    return QByteArray::number(t.wall) + " ms (cpu " + QByteArray::number(t.cpu) + " ms)";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: list_window_bench CORPUS_DIR\n");
        return 2;
    }
    const QString corpus = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

    TDU3ZiruVozivDlg::StartOptions o;
    o.settingsPath = home.filePath(QStringLiteral("Quillory.ini"));
    o.folders = ComputeFolders(home.filePath(QStringLiteral("bin")), home.filePath(QStringLiteral("data")),
                               QStringLiteral("bench"));
    YesPrompt prompt;
    BenchDialogs dialogs;
    TDU3ZiruVozivDlg w(o);
    w.setPrompt(&prompt);
    w.setDialogs(&dialogs);
    w.settings().listCheck = false; // no question for albums across artists
    w.show();
    runUntil([&] { return w.listView()->isVisible(); }, 5000);
    const long rssBefore = statusKb("VmRSS");

    bool finished = false;
    QObject::connect(&w, &TDU3ZiruVozivDlg::fetchFinished, &w, [&] { finished = true; });
    StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    w.GatherPaths(corpus);
    const qint64 gathered = clock.elapsed();
    runUntil([&] { return finished; }, 3600 * 1000);
    const qint64 allRead = clock.elapsed();
    probe.stop();
    RowStore& store = w.rowStore();
    const int rows = store.count();
    if (rows == 0) {
        std::fprintf(stderr, "list_window_bench: no rows in %s\n", qPrintable(corpus));
        return 1;
    }
    const long hwm = statusKb("VmHWM");
    const qint64 texts = textBytes(store);
    const double perRow = double(hwm - rssBefore) * 1024.0 / rows;
    const double perRowBeyondTexts = (double(hwm - rssBefore) * 1024.0 - double(texts)) / rows;

    ListSorting& sorting = w.sorting();
    const Took sortTitle = timed([&] { sorting.ListView1ColumnClick(1 + ColTitle); });
    const Took sortArtist = timed([&] { sorting.ListView1ColumnClick(1 + ColArtist); });
    const Took sortPath = timed([&] { sorting.N46Click(ListSortKey::FullPath); });

    // The text of one row near the end, searched from the top.
    const int target = rows - 2;
    const QString path = store.row(target).path();
    dialogs.search.text = QFileInfo(path).fileName();
    dialogs.search.fields = FindAll;
    const Took find = timed([&] { sorting.Find2Click(false); });
    const bool found = store.row(target).selected;

    const Took selectAll = timed([&] {
        w.selection().AllSelectMenuClick(100);
        QApplication::processEvents();
    });

    QWidget* albumBox = w.editPanels()->widget(EditBox::V2Album);
    QLineEdit* album = qobject_cast<QLineEdit*>(albumBox);
    if (auto* combo = qobject_cast<QComboBox*>(albumBox))
        album = combo->lineEdit();
    Took setAlbum;
    if (album) {
        w.activateWindow();
        albumBox->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        if (!albumBox->hasFocus())
            std::fprintf(stderr, "list_window_bench: the album box has no focus\n");
        setAlbum = timed([&] {
            album->selectAll();
            album->insert(QStringLiteral("ベンチマークの盤"));
            QApplication::processEvents();
        });
    }
    int changed = 0;
    for (int i = 0; i < rows; ++i)
        changed += store.row(i).sub[ColAlbum] == QStringLiteral("ベンチマークの盤");
    w.listView()->setFocus(Qt::OtherFocusReason);
    w.setCurrentColumn(ColAlbum);
    const Took undo = timed([&] {
        w.undo().Undo1Click(0);
        QApplication::processEvents();
    });
    int stillChanged = 0;
    for (int i = 0; i < rows; ++i)
        stillChanged += store.row(i).sub[ColAlbum] == QStringLiteral("ベンチマークの盤");

    std::printf("rows %d\n", rows);
    std::printf("gather %lld ms, every row read %lld ms, longest event-loop stall while reading %lld ms\n",
                static_cast<long long>(gathered), static_cast<long long>(allRead), static_cast<long long>(probe.worst));
    std::printf("peak memory: %.0f bytes per row, %.0f beyond the texts (%.0f bytes of text per row)\n", perRow,
                perRowBeyondTexts, double(texts) / rows);
    std::printf("sort by title %s, by artist %s, by full path %s\n", ms(sortTitle).constData(),
                ms(sortArtist).constData(), ms(sortPath).constData());
    std::printf("find near the end %s (%s)\n", ms(find).constData(), found ? "found" : "NOT FOUND");
    std::printf("select all %s\n", ms(selectAll).constData());
    std::printf("set the album of %d selected rows %s\n", changed, ms(setAlbum).constData());
    std::printf("undo the album %s (%d rows still changed)\n", ms(undo).constData(), stillChanged);
    prompt.last.clear();
    w.close();
    return found && changed == rows && stillChanged == 0 ? 0 : 1;
}

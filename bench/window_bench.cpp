// Headless measurement of the main window on a corpus: the time from GatherPaths to
// the first painted rows, and to the last row read by the background fetcher,
// against `quillory-cli list` on the same files (whole process, best of the runs).
//
// usage: window_bench CORPUS_DIR QUILLORY_CLI [RUNS]
#include "BenchSupport.h"
#include "app/ui/ListModel.h"
#include "app/ui/ListView.h"
#include "app/ui/MainWindow.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include <algorithm>
#include <cstdio>

using namespace quillory;
using quillory::bench::runUntil;

namespace {

// Event filter on the list's viewport that records the clock's reading at the first paint seen
// while the model has rows, so paints of the still empty list do not count. clock must be set
// before any event arrives; with model null nothing is ever recorded.
class PaintWatch : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    qint64 firstPaint = -1;
    const ListModel* model = nullptr;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && firstPaint < 0 && model && model->rowCount() > 0)
            firstPaint = clock->elapsed();
        // The base result is returned, so the paint still reaches the viewport.
        return QObject::eventFilter(o, e);
    }
};

// Milliseconds counted from just before GatherPaths, and the row count at the end of the run.
struct WindowRun {
    qint64 gathered = 0;
    qint64 firstPaint = 0;
    qint64 allRead = 0;
    int rows = 0;
};

// Builds a new window on its own temporary settings, so no run inherits the list or the settings
// of an earlier one.
WindowRun runWindow(const QString& corpus)
{
    QTemporaryDir home;
    TDU3ZiruVozivDlg::StartOptions o;
    o.settingsPath = home.filePath(QStringLiteral("Quillory.ini"));
    {
        // Every optional column shown: the window reads the audio format too, as the
        // CLI always does.
        SettingsStore store(o.settingsPath);
        // The store lives only in this block, so it has written the file and is gone before the
        // window reads the same path.
        store.writeInt(QStringLiteral("tagadd"), 0x7FF);
        if (!store.sync())
            std::fprintf(stderr, "window_bench: cannot write %s\n", qPrintable(o.settingsPath));
    }
    o.folders = ComputeFolders(home.filePath(QStringLiteral("bin")), home.filePath(QStringLiteral("data")),
                               QStringLiteral("bench"));
    TDU3ZiruVozivDlg w(o);
    w.show();
    // The result is ignored: after 5 s the run goes on even if the list is not yet visible.
    runUntil([&] { return w.listView()->isVisible(); }, 5000);
    bool finished = false;
    QObject::connect(&w, &TDU3ZiruVozivDlg::fetchFinished, &w, [&] { finished = true; });
    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    watch.model = w.listModel();
    // The filter is installed before the clock starts, so the first paint after GatherPaths cannot
    // be missed.
    w.listView()->viewport()->installEventFilter(&watch);
    clock.start();
    w.GatherPaths(corpus);
    WindowRun r;
    r.gathered = clock.elapsed();
    // On timeout firstPaint stays -1 and is reported as such; likewise, after 600 s allRead is
    // just the time elapsed so far.
    runUntil([&] { return watch.firstPaint >= 0; }, 60000);
    r.firstPaint = watch.firstPaint;
    runUntil([&] { return finished; }, 600000);
    r.allRead = clock.elapsed();
    r.rows = w.rowStore().count();
    // Removed before watch goes out of scope, so the viewport keeps no filter pointing at a
    // destroyed object.
    w.listView()->viewport()->removeEventFilter(&watch);
    w.close();
    return r;
}

// Times the whole CLI process, from start to exit, with its output discarded and its settings read
// from `config`; waitForFinished(-1) waits with no limit.
qint64 runCli(const QString& cli, const QString& corpus, const QString& config)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(cli, {QStringLiteral("list"), QStringLiteral("--tsv"), corpus});
    p.waitForFinished(-1);
    return clock.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    // offscreen lets the window run without a display, unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // Set before QApplication exists, so the window's settings and data stay out of the user's
    // folders.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_bench CORPUS_DIR QUILLORY_CLI [RUNS]\n");
        return 2;
    }
    const QString corpus = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString cli = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    // An untimed first run, so the timed runs do not pay for reading the files from disk.
    runCli(cli, corpus, home.filePath(QStringLiteral("config"))); // warm the page cache
    qint64 cliBest = -1;
    WindowRun best;
    best.allRead = -1;
    // Each round times the CLI and then the window, so both see a similar cache.
    for (int i = 0; i < runs; ++i) {
        qint64 c = runCli(cli, corpus, home.filePath(QStringLiteral("config")));
        cliBest = cliBest < 0 ? c : std::min(cliBest, c);
        WindowRun w = runWindow(corpus);
        // The best window run is picked by allRead, and its fields are all kept from that same
        // run.
        if (best.allRead < 0 || w.allRead < best.allRead)
            best = w;
    }
    std::printf("rows %d\n", best.rows);
    std::printf("window: gathered %lld ms, first painted rows %lld ms, last row read %lld ms\n",
                static_cast<long long>(best.gathered), static_cast<long long>(best.firstPaint),
                static_cast<long long>(best.allRead));
    std::printf("quillory-cli list: %lld ms\n", static_cast<long long>(cliBest));
    // The max avoids dividing by zero when the CLI takes under 1 ms; for example, 1500 ms against
    // 600 ms prints 2.50.
    std::printf("ratio window/cli (everything read): %.2f\n", double(best.allRead) / double(std::max<qint64>(1, cliBest)));
    return 0;
}

// Sorting and finding over a large list held in memory: the column sorts of title,
// artist and path, the path sorts of the view menu, the sort of a selection, and a
// find whose only hit is near the end. Rows are generated, no files are read.
//
// usage: sort_bench [ROWS] [RUNS]
#include "app/ListSort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quillory;

namespace {

// A small vocabulary that mixes kana scripts, full- and half-width forms, upper and lower case and
// a character outside the BMP, so the sorts and finds work on varied text; with only 19 words,
// many rows share values and the sorts meet ties.
const char16_t* const kWords[] = {u"桜", u"さくら", u"サクラ", u"Love", u"love", u"夜", u"Night", u"の", u"歌",
                                  u"ﾒﾛﾃﾞｨ", u"Ｓｏｎｇ", u"海", u"空", u"Blue", u"青", u"🌸", u"星", u"風", u"Dream"};

// Joins `words` picks from kWords, with repeats allowed, by single spaces; 0 words gives an empty
// string, and 2 might give "海 Blue".
QString phrase(QRandomGenerator& random, int words)
{
    QString s;
    for (int i = 0; i < words; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += QString::fromUtf16(kWords[random.bounded(int(std::size(kWords)))]);
    }
    return s;
}

// Adds n rows from a fixed seed, so every invocation builds the same list and the timings compare
// across runs.
void fill(RowStore& store, int n)
{
    QRandomGenerator random(42);
    store.reserveMore(n);
    for (int i = 0; i < n; ++i) {
        // One word and a number below 500 give a few thousand distinct folders, such as
        // "/music/夜/123", so the directory sort meets many equal keys.
        const QString folder = QStringLiteral("/music/%1/%2").arg(phrase(random, 1)).arg(random.bounded(500));
        // The row index leads the file name, as in "/music/夜/123/7 海 Blue.mp3", so no two paths
        // are equal even when the words repeat.
        ListRow& r = store.AddPlaceholderRow(folder + QStringLiteral("/%1 %2.mp3").arg(i).arg(phrase(random, 2)), {}, false);
        r.caption = QString::number(i + 1);
        r.sub[ColTitle] = phrase(random, 3);
        r.sub[ColArtist] = phrase(random, 2);
        r.sub[ColAlbum] = phrase(random, 2);
        // The upper bound of bounded() is exclusive: tracks run 1..29, years 1960..2024 and
        // bitrates (8..39)*8, that is 64..312 kbps.
        r.sub[ColTrack] = QString::number(random.bounded(1, 30));
        r.sub[ColYear] = QString::number(random.bounded(1960, 2025));
        r.sub[ColAudioFormat] = QStringLiteral("MPEG1 Layer3 %1kbps 44100Hz Joint Stereo").arg(random.bounded(8, 40) * 8);
        // About one row in four is selected here; main replaces this selection before the
        // selection sorts.
        r.selected = random.bounded(4) == 0;
    }
}

// Runs step `runs` times on the same store and returns the fastest run in milliseconds. Each run
// starts from the order the previous run left, not from the generated order. main passes at least
// 1 for runs, so best is always set.
double bestOf(int runs, RowStore& store, const std::function<void(RowStore&)>& step)
{
    qint64 best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step(store);
        const qint64 ns = t.nsecsElapsed();
        // The first run sets best; later runs keep the minimum. For example, 12,345,678 ns becomes
        // 12.3 ms.
        best = best < 0 ? ns : std::min(best, ns);
    }
    return double(best) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Rows are kept at 10 or more because the find step writes to row count()-5; a non-numeric
    // argument reads as 0 and so gives 10 rows, or 1 run.
    const int rows = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    RowStore store;
    fill(store, rows);
    std::printf("rows: %d, best of %d runs\n", rows, runs);
    // The steps run in table order on one store, so each step sorts the list as the step before
    // left it.
    const struct {
        const char* name;
        std::function<void(RowStore&)> step;
    } steps[] = {
        {"column title", [](RowStore& s) { SortByColumn(s, columnOfSubItem(ColTitle), true); }},
        {"column artist", [](RowStore& s) { SortByColumn(s, columnOfSubItem(ColArtist), false); }},
        {"column album (album, track)", [](RowStore& s) { SortByColumn(s, columnOfSubItem(ColAlbum), true); }},
        {"column track", [](RowStore& s) { SortByColumn(s, columnOfSubItem(ColTrack), true); }},
        {"column audio format (bytes)", [](RowStore& s) { SortByColumn(s, columnOfSubItem(ColAudioFormat), true); }},
        {"full path (collation)", [](RowStore& s) { SortWholeList(s, ListSortKey::FullPath, {}, false); }},
        {"directory (code units)", [](RowStore& s) { SortWholeList(s, ListSortKey::Directory, {}, false); }},
        {"file type", [](RowStore& s) { SortWholeList(s, ListSortKey::FileType, {}, false); }},
        {"click with renumbering", [](RowStore& s) {
             // A fresh state on every call makes each run a first click on the title column.
             ColumnSortState state;
             SortByColumnClick(s, state, columnOfSubItem(ColTitle));
         }},
    };
    for (const auto& s : steps)
        std::printf("%-32s %8.1f ms\n", s.name, bestOf(runs, store, s.step));

    // Selected rows (a quarter of the list), by title bytes and by year.
    for (int i = 0; i < store.count(); ++i)
        store.row(i).selected = i % 4 == 0;
    // Every fourth row is selected (rows 0, 4, 8, ...), which replaces the random selection from
    // fill.
    std::printf("%-32s %8.1f ms\n", "selected title (bytes)",
                bestOf(runs, store, [](RowStore& s) { SortSelectedRows(s, SelectedSortKey::Title, {}); }));
    std::printf("%-32s %8.1f ms\n", "selected year (collation)",
                bestOf(runs, store, [](RowStore& s) { SortSelectedRows(s, SelectedSortKey::Year, {}); }));

    // The added word is not in kWords, so this row is the only one that can match; count()-5 is
    // valid because rows is at least 10.
    store.row(store.count() - 5).sub[ColTitle] += QStringLiteral(" 見つける"); // the only hit, near the end
    int hitRow = -1;
    const SearchSpec title{QStringLiteral("見つける"), FindTitle};
    std::printf("%-32s %8.1f ms\n", "find title near the end", bestOf(runs, store, [&](RowStore& s) {
                    // The search starts at row 0, so it passes almost every row before it reaches
                    // the hit.
                    hitRow = FindRow(s, title, 0).row;
                }));
    const SearchSpec all{QStringLiteral("見つける"), FindAll};
    std::printf("%-32s %8.1f ms\n", "find in all fields", bestOf(runs, store, [&](RowStore& s) {
                    hitRow = FindRow(s, all, 0).row;
                }));
    // The row is printed one-based.
    std::printf("hit at row %d of %d\n", hitRow + 1, store.count());
    return 0;
}

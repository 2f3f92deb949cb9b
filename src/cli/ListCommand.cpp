// quillory-cli list: gathers the paths as the window does, reads every row and
// prints it as JSON Lines, TSV or an aligned table.
#include "cli/Commands.h"

#include "app/ListSort.h"
#include "cli/CliCommon.h"
#include "gather/Gather.h"
#include "gather/Untagged.h"
#include "model/Fields.h"
#include "model/Genres.h"
#include "media/wma/WmaErrorGate.h"
#include "tags/Loader.h"

#include <QLocale>
#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quillory::cli {

namespace {

enum class Format { Table, Json, Tsv };

// A column of the output: -1 is the caption ("No").
using Column = int;
// Any value below 0 can never be a sub-item index, so cell() and columnLabel() check for this
// value before they index the row's sub-items.
constexpr Column kCaption = -1;

// Holds the table's columns and the TSV columns when --columns is not given. printTable's
// shrinkable array refers to positions in this vector (1 title, 2 artist, 3 album, 4 genre, 10
// audio format), so reordering it means changing that array too.
const std::vector<Column>& tableColumns()
{
    static const std::vector<Column> cols = {kCaption, ColTitle, ColArtist, ColAlbum, ColGenre,
                                             ColTrack, ColYear, ColTagKind, ColTextCode, ColTagSize,
                                             ColAudioFormat};
    return cols;
}

// Gives the table's header texts. A column without its own label falls back to its name from
// columnNames().
QString columnLabel(Column c)
{
    switch (c) {
    case kCaption: return QStringLiteral("No");
    case ColTitle: return QStringLiteral("タイトル");
    case ColArtist: return QStringLiteral("アーティスト");
    case ColAlbum: return QStringLiteral("アルバム");
    case ColGenre: return QStringLiteral("ジャンル");
    case ColTrack: return QStringLiteral("Track");
    case ColYear: return QStringLiteral("年");
    case ColTagKind: return QStringLiteral("Tag");
    case ColTextCode: return QStringLiteral("コード");
    case ColTagSize: return QStringLiteral("タグサイズ");
    case ColAudioFormat: return QStringLiteral("音声形式");
    default: return QString::fromLatin1(columnNames()[std::size_t(c)].data());
    }
}

// Returns the raw text. Size formatting and replacing control characters are left to each printer.
QString cell(const ListRow& r, Column c)
{
    return c == kCaption ? r.caption : r.sub[std::size_t(c)];
}

// Tag size with thousands separators and nothing for zero, as the list shows it.
QString sizeText(const QString& s)
{
    // toLongLong gives 0 for empty or non-numeric text, so such a size prints as an empty cell.
    // The English locale keeps the separator a comma whatever the system locale is: "1234567"
    // becomes "1,234,567".
    qlonglong n = s.toLongLong();
    return n == 0 ? QString() : QLocale(QLocale::English).toString(n);
}

// Pads to the width in terminal cells, or cuts the text and ends it with "~". For example, "あいう"
// (6 cells) at width 5 keeps あ and い (4 cells), stops before う, and gives "あい~". At width 4 it
// gives "あ~" plus one space of padding.
QString fitToWidth(const QString& s, int width)
{
    if (DisplayWidth(s) <= width)
        return s + QString(width - DisplayWidth(s), QLatin1Char(' '));
    QString out;
    int w = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A surrogate pair is measured as one character, and the extra index is skipped below, so
        // no emoji or rare kanji is split in half.
        QString ch = s.mid(i, s[i].isHighSurrogate() ? 2 : 1);
        int cw = DisplayWidth(ch);
        // width - 1 keeps the last cell free for the "~" added after the loop.
        if (w + cw > width - 1)
            break;
        out += ch;
        w += cw;
        if (ch.size() == 2)
            ++i;
    }
    out += QLatin1Char('~'); // "…" is two cells wide in many Japanese terminals, one in others
    w += 1;
    return out + QString(std::max(0, width - w), QLatin1Char(' '));
}

// Uses the terminal's width only when stdout is a terminal. Piped output falls back to COLUMNS,
// then to 160. Any width of 20 or less is ignored as implausible.
int terminalWidth()
{
    struct winsize ws{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20)
        return ws.ws_col;
    bool ok = false;
    int cols = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && cols > 20 ? cols : 160;
}

// Builds every cell, including the header row, in memory so that the column widths can be measured
// before anything is written. The whole table then goes out in one write.
void printTable(const RowStore& store)
{
    const auto& cols = tableColumns();
    std::vector<std::vector<QString>> cells;
    cells.reserve(std::size_t(store.count()) + 1);
    std::vector<QString> header;
    for (Column c : cols)
        header.push_back(columnLabel(c));
    cells.push_back(header);
    for (int i = 0; i < store.count(); ++i) {
        std::vector<QString> line;
        for (Column c : cols) {
            QString t = cell(store.row(i), c);
            if (c == ColTagSize)
                t = sizeText(t);
            for (QChar& ch : t)
                if (ch.unicode() < 0x20)
                    ch = QLatin1Char(' '); // a tab or line break would break the columns
            line.push_back(t);
        }
        cells.push_back(line);
    }
    // Each width starts as the widest cell in its column, with the header counted, so no header is
    // ever cut unless its column is shrunk.
    std::vector<int> widths(cols.size(), 0);
    for (const auto& line : cells)
        for (std::size_t k = 0; k < cols.size(); ++k)
            widths[k] = std::max(widths[k], DisplayWidth(line[k]));
    // Shrink the free-text columns (title, artist, album, audio format) until the
    // table fits the terminal.
    const int sep = 2;
    auto total = [&] {
        int t = 0;
        for (int w : widths)
            t += w + sep;
        return t;
    };
    // Each pass takes one cell off the widest shrinkable column that is still above its floor.
    // floor[s] belongs to shrinkable[s], and on a tie the column listed first wins. If every
    // column reaches its floor the loop stops, and the table is printed wider than the terminal.
    const std::size_t shrinkable[] = {1, 2, 3, 10, 4};
    const int floor[] = {6, 4, 4, 4, 4};
    int budget = terminalWidth();
    while (total() > budget) {
        std::size_t widest = SIZE_MAX;
        for (std::size_t s = 0; s < std::size(shrinkable); ++s) {
            std::size_t k = shrinkable[s];
            if (widths[k] > floor[s] && (widest == SIZE_MAX || widths[k] > widths[widest]))
                widest = k;
        }
        if (widest == SIZE_MAX)
            break;
        --widths[widest];
    }
    std::string out;
    for (const auto& line : cells) {
        QString text;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            // No, Track and the tag size are right-aligned by padding on the left. None of them is
            // in the shrinkable list, so they always fit their widths.
            bool right = cols[k] == kCaption || cols[k] == ColTrack || cols[k] == ColTagSize;
            QString v = line[k];
            if (right && DisplayWidth(v) <= widths[k])
                text += QString(widths[k] - DisplayWidth(v), QLatin1Char(' ')) + v;
            else
                text += fitToWidth(v, widths[k]);
            if (k + 1 < cols.size())
                text += QString(sep, QLatin1Char(' '));
        }
        // Padding of the last column or of empty cells at the end would otherwise leave trailing
        // blanks on each line.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out += text.toStdString();
        out += '\n';
    }
    WriteStdout(out);
}

// Writes one object per row with "No" and then every sub-item under its columnNames() name.
// --columns does not apply here. The buffer is flushed whenever it passes 1 MiB, so large lists do
// not build one huge string.
void printJson(const RowStore& store)
{
    const auto& names = columnNames();
    std::string out;
    for (int i = 0; i < store.count(); ++i) {
        const ListRow& r = store.row(i);
        out += "{\"No\":";
        out += JsonEscape(r.caption);
        for (int c = 0; c < kSubItemCount; ++c) {
            out += ",\"";
            out += names[std::size_t(c)];
            out += "\":";
            out += JsonEscape(r.sub[std::size_t(c)]);
        }
        out += "}\n";
        if (out.size() > (1 << 20)) {
            WriteStdout(out);
            out.clear();
        }
    }
    WriteStdout(out);
}

// Writes only the chosen columns, tab separated, with no header line. Every cell goes through
// TsvEscape so a tab or newline in a tag cannot shift the columns. Output is flushed every 1 MiB,
// as in printJson.
void printTsv(const RowStore& store, const std::vector<Column>& cols)
{
    std::string out;
    for (int i = 0; i < store.count(); ++i) {
        const ListRow& r = store.row(i);
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (k)
                out += '\t';
            out += TsvEscape(cell(r, cols[k]));
        }
        out += '\n';
        if (out.size() > (1 << 20)) {
            WriteStdout(out);
            out.clear();
        }
    }
    WriteStdout(out);
}

// One --sort: a list column as its header click sorts it, or a sort of the view menu.
struct SortOption {
    int column = -1;                // a list column, or -1 for a view-menu sort
    ListSortKey menu = ListSortKey::FullPath;
    // Only ":asc" sets this to true. Both ":desc" and no suffix sort descending.
    bool ascending = false;         // a header's first click sorts descending
};

// "title", "ColTitle" (a sub-item's name) or a view-menu sort's name, with ":asc" or
// ":desc" after a column. false: not a sort (reported on stderr).
bool parseSort(const QString& arg, SortOption& out)
{
    QString name = arg;
    int direction = 0; // 0: as the first click
    if (name.endsWith(QLatin1String(":asc"))) {
        direction = 1;
        name.chop(4);
    } else if (name.endsWith(QLatin1String(":desc"))) {
        direction = -1;
        name.chop(5);
    }
    // Sorts from the view menu have no direction, so they are matched before the suffix would
    // matter, and a suffix on them is refused.
    static const std::pair<const char*, ListSortKey> kMenuSorts[] = {
        {"edited", ListSortKey::Edited},       {"filetype", ListSortKey::FileType},
        {"directory", ListSortKey::Directory}, {"fullpath", ListSortKey::FullPath},
        {"search", ListSortKey::Search},
    };
    for (const auto& [menuName, key] : kMenuSorts) {
        if (name != QLatin1String(menuName))
            continue;
        if (direction != 0) {
            PrintErr(QStringLiteral("この整列には向きを指定できません: ") + arg);
            return false;
        }
        out.menu = key;
        return true;
    }
    int sub = -1;
    // A field's command-line name is tried first, then a sub-item's column name. Either way the
    // result is turned into a list column, and the column is refused if it has no sort rule.
    if (const FieldSpec* f = FieldByCliName(name.toStdString()))
        sub = f->field; // block fields stand in the shown block, per-row ones at their sub-item
    else
        sub = columnByName(name.toStdString());
    out.column = sub < 0 ? -1 : columnOfSubItem(sub);
    if (out.column < 0 || RuleOfColumn(out.column) == ColumnRule::None) {
        PrintErr(QStringLiteral("この列では整列できません: ") + arg);
        return false;
    }
    out.ascending = direction > 0;
    return true;
}

// The fields --column names for --find (the find dialog's check boxes).
bool parseFindField(const QString& name, unsigned& fields)
{
    // Each --column adds its bit. Repeating the option therefore widens the search, and "all" sets
    // FindAll.
    static const std::pair<const char*, unsigned> kNames[] = {
        {"title", FindTitle}, {"artist", FindArtist},     {"album", FindAlbum}, {"genre", FindGenre},
        {"composer", FindComposer}, {"lyricist", FindLyricist}, {"all", FindAll},
    };
    for (const auto& [n, bit] : kNames) {
        if (name == QLatin1String(n)) {
            fields |= bit;
            return true;
        }
    }
    PrintErr(QStringLiteral("検索できない項目です: ") + name);
    return false;
}

// The sorts in the order given, the first the main key: applied last first, each
// stable, so that every later key only orders rows the earlier ones leave equal.
void sortRows(RowStore& store, const std::vector<SortOption>& sorts, const SearchSpec& search)
{
    // With "--sort artist --sort year", the rows are ordered by year first and then by artist.
    // Rows by the same artist keep their year order.
    for (auto it = sorts.rbegin(); it != sorts.rend(); ++it) {
        if (it->column >= 0)
            SortByColumn(store, it->column, it->ascending);
        else
            SortWholeList(store, it->menu, search, false);
    }
    store.RenumberRows(false);
}

// Keeps the rows the find command stops at, one after the other from the top.
void keepFoundRows(RowStore& store, const SearchSpec& search)
{
    // Each search starts just after the last hit, so every row is visited at most once and the
    // loop ends at the first miss. Rows are removed from the bottom up so that the indexes still
    // to be removed stay valid.
    std::vector<bool> keep(std::size_t(store.count()), false);
    for (FindHit hit = FindRow(store, search, 0); hit.found(); hit = FindRow(store, search, hit.row + 1))
        keep[std::size_t(hit.row)] = true;
    for (int i = store.count() - 1; i >= 0; --i)
        if (!keep[std::size_t(i)])
            store.removeAt(i);
}

// --untagged FIELD[,FIELD...]: the boxes of the untagged search, by a field's command
// line name or a column name. false: reported on stderr.
bool parseUntaggedFields(const QString& arg, PrimarySide view, UntaggedFlags& flags)
{
    bool any = false;
    for (const QString& part : arg.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        const std::string n = name.toStdString();
        const FieldSpec* f = FieldByCliName(n);
        if (!f) {
            int sub = columnByName(n);
            // A column of the other tag block names the same field, so its index is moved back by
            // kOtherBase into the range FindField expects.
            if (sub >= kOtherBase && sub < kOtherBase + kBlockFieldCount)
                sub -= kOtherBase; // the other block's column names the same field
            f = sub >= 0 ? FindField(sub) : nullptr;
        }
        // A negative tag means the untagged search has no check box for this field.
        const int tag = f ? UntaggedTagOfFrame(f->id23) : -1;
        if (tag < 0) {
            PrintErr(QStringLiteral("未設定を調べられない項目です: ") + name);
            return false;
        }
        // In the V1 view only ID3v1 fields can be checked, because that is the block the rows
        // show.
        if (view == PrimarySide::V1 && !f->inV1()) {
            PrintErr(QStringLiteral("ID3v1 にない項目です: ") + name);
            return false;
        }
        flags[std::size_t(tag)] = true;
        any = true;
    }
    // An argument made only of commas, such as ",", names no field and is refused.
    if (!any)
        PrintErr(QStringLiteral("調べる項目を --untagged で指定して下さい"));
    return any;
}

// --types .mp3,.rmp,...: the extension text of the type boxes, in box order.
bool parseUntaggedTypes(const QString& arg, QString& types)
{
    // Each part is normalised, so "MP3", "*.mp3" and ".mp3" all become ".mp3". The result lists
    // the chosen extensions in box order, not argument order, and a repeated extension appears
    // only once.
    std::array<bool, kUntaggedTypeCount> on{};
    for (const QString& part : arg.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString ext = part.trimmed().toLower();
        if (ext.startsWith(QLatin1Char('*')))
            ext.remove(0, 1);
        if (!ext.startsWith(QLatin1Char('.')))
            ext.prepend(QLatin1Char('.'));
        bool known = false;
        for (int i = 0; i < kUntaggedTypeCount; ++i) {
            if (UntaggedTypeBoxes()[std::size_t(i)].extension() == ext) {
                on[std::size_t(i)] = known = true;
                break;
            }
        }
        if (!known) {
            PrintErr(QStringLiteral("対象にできないファイルの種類です: ") + part.trimmed());
            return false;
        }
    }
    types.clear();
    for (int i = 0; i < kUntaggedTypeCount; ++i)
        if (on[std::size_t(i)])
            types += UntaggedTypeBoxes()[std::size_t(i)].extension();
    return true;
}

} // namespace

const char* ListUsage()
{
    return "使い方: quillory-cli list [--json | --tsv [--columns LIST]] [--v1-view] [-o NAME=VALUE]...\n"
           "                         [--sort COLUMN[:asc|:desc]]... [--find TEXT [--column FIELD]...]\n"
           "                         [--untagged FIELD[,FIELD...] [--types LIST]] PATH...\n"
           "  --sort: 列見出しのクリックと同じ順に並べます (省略時は最初のクリックと同じ降順)。\n"
           "          COLUMN: title artist album genre track year composer ... または列名 (ColTagSize, ...)、\n"
           "          表示メニューの整列 edited filetype directory fullpath search。最初の --sort が第一キー\n"
           "  --find: 検索で止まる行だけを表示します (--sort search のときは一致する行を前に移動します)。\n"
           "          FIELD: title artist album genre composer lyricist all (省略時は title)\n"
           "  --untagged FIELD[,FIELD...] [--types .mp3,.rmp,.wma,.wav]:\n"
           "          選択した項目のどれかが未設定のファイルだけを表示します (未設定ファイルの追加と同じ判定)。\n"
           "          FIELD: artist album title genre track year comment composer lyricist label discset\n"
           "          copyright encoder url lyrics または列名。--v1-view では ID3v1 の項目を調べます\n"
           "  --types: 対象とするファイルの種類 (省略時は全て)\n";
}

// Parses every option first, then checks how they combine, and only then reads the files. A usage
// error therefore never gathers paths.
int RunList(const QStringList& args)
{
    Format format = Format::Table;
    bool v1View = false;
    QStringList overrides;
    QStringList paths;
    QString columnsArg;
    bool columnsGiven = false;
    std::vector<SortOption> sorts;
    SearchSpec search;
    // Starting from 0 shows whether any --column was given. When none was, the title becomes the
    // default below.
    search.fields = 0;
    bool findGiven = false;
    QString untaggedArg;
    bool untaggedGiven = false;
    QString typesArg;
    bool typesGiven = false;
    // An option that needs a value is matched only when a value follows it. A trailing "--sort"
    // falls through to the unknown-option error, while a lone "-" is taken as a path.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--json")) {
            format = Format::Json;
        } else if (a == QLatin1String("--tsv")) {
            format = Format::Tsv;
        } else if (a == QLatin1String("--columns") && i + 1 < args.size()) {
            columnsArg = args[++i];
            columnsGiven = true;
        } else if (a.startsWith(QLatin1String("--columns="))) {
            columnsArg = a.mid(10);
            columnsGiven = true;
        } else if (a == QLatin1String("--sort") && i + 1 < args.size()) {
            SortOption sort;
            if (!parseSort(args[++i], sort)) {
                std::fputs(ListUsage(), stderr);
                return kExitUsage;
            }
            sorts.push_back(sort);
        } else if (a == QLatin1String("--find") && i + 1 < args.size()) {
            search.text = args[++i];
            findGiven = true;
        } else if (a == QLatin1String("--column") && i + 1 < args.size()) {
            if (!parseFindField(args[++i], search.fields)) {
                std::fputs(ListUsage(), stderr);
                return kExitUsage;
            }
        } else if (a == QLatin1String("--untagged") && i + 1 < args.size()) {
            untaggedArg = args[++i];
            untaggedGiven = true;
        } else if (a == QLatin1String("--types") && i + 1 < args.size()) {
            typesArg = args[++i];
            typesGiven = true;
        } else if (a == QLatin1String("--v1-view")) {
            v1View = true;
        } else if (a == QLatin1String("-o") && i + 1 < args.size()) {
            overrides << args[++i];
        } else if (a == QLatin1String("--")) {
            paths << args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            PrintErr(QStringLiteral("不明なオプションです: ") + a);
            std::fputs(ListUsage(), stderr);
            return kExitUsage;
        } else {
            paths << a;
        }
    }
    const bool findFieldsGiven = search.fields != 0;
    if (!findFieldsGiven)
        search.fields = FindTitle;
    const bool searchSort = std::any_of(sorts.begin(), sorts.end(), [](const SortOption& o) {
        return o.column < 0 && o.menu == ListSortKey::Search;
    });
    // Three cases are refused: --find with empty text, and --sort search or --column without
    // --find, because neither has anything to search for.
    if ((findGiven && search.text.isEmpty()) || ((searchSort || findFieldsGiven) && !findGiven)) {
        PrintErr(QStringLiteral("検索する文字を --find で指定して下さい"));
        std::fputs(ListUsage(), stderr);
        return kExitUsage;
    }
    // --columns only affects TSV output, so it is refused with the table or JSON.
    if (paths.isEmpty() || (columnsGiven && format != Format::Tsv)) {
        std::fputs(ListUsage(), stderr);
        return kExitUsage;
    }
    std::vector<Column> tsvColumns = tableColumns();
    if (columnsGiven) {
        tsvColumns.clear();
        for (const QString& name : columnsArg.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            QString n = name.trimmed();
            // "No" picks the caption. Any other name must be a known column, and a list such as
            // "," with no names is refused below.
            int c = n == QLatin1String("No") ? kCaption : columnByName(n.toStdString());
            if (c == -1 && n != QLatin1String("No")) {
                PrintErr(QStringLiteral("不明な列名です: ") + n);
                std::fputs(ListUsage(), stderr);
                return kExitUsage;
            }
            tsvColumns.push_back(c);
        }
        if (tsvColumns.empty()) {
            std::fputs(ListUsage(), stderr);
            return kExitUsage;
        }
    }

    UntaggedChoice untagged;
    untagged.types = UntaggedAllTypes();
    if (typesGiven && !untaggedGiven) {
        PrintErr(QStringLiteral("--types は --untagged と共に指定して下さい"));
        std::fputs(ListUsage(), stderr);
        return kExitUsage;
    }
    // Fields are checked against the V1 view when --v1-view is given, so a V2-only field fails
    // here instead of matching nothing.
    if (untaggedGiven && (!parseUntaggedFields(untaggedArg, v1View ? PrimarySide::V1 : PrimarySide::V2,
                                               untagged.fields) ||
                          (typesGiven && !parseUntaggedTypes(typesArg, untagged.types)))) {
        std::fputs(ListUsage(), stderr);
        return kExitUsage;
    }

    CliSettings cs;
    TagOptions options;
    int status = kExitOk;
    if (!PrepareCliRun(overrides, paths, cs, options, status))
        return kExitUsage;
    // This is set after PrepareCliRun has filled the options, so no -o override can turn it off.
    options.forceAudioFormat = true;
    GenreTable genres(GenreLanguageOf(options));

    RowStore store;
    // The blocks are swapped before the filter and the gathering, so the untagged filter built
    // from store.side() checks the side the rows will show.
    if (v1View)
        store.SwapTagBlocks(PrimarySide::V1);
    // Damaged WMA files are reported once on stderr; the first "Cancel" skips the rest.
    StderrPrompt prompt;
    WmaErrorGate gate(prompt);
    std::function<bool(const QString&)> keep;
    if (untaggedGiven)
        keep = UntaggedFilter(untagged, store.side(), FileUntaggedReader(options, genres));
    // Paths that failed to gather set the exit status to 1, but the rows that were read are still
    // sorted and printed.
    if (!GatherAndLoad(paths, cs, options, genres, gate, store, keep).complete)
        status = kExitFailure;
    if (!sorts.empty())
        sortRows(store, sorts, search);
    // With --sort search, the search sort moves matching rows to the front and every row stays.
    // Only without it does --find drop the rows that do not match.
    if (findGiven && !searchSort)
        keepFoundRows(store, search);

    switch (format) {
    case Format::Json: printJson(store); break;
    case Format::Tsv: printTsv(store, tsvColumns); break;
    case Format::Table: printTable(store); break;
    }
    std::fflush(stdout);
    return status;
}

} // namespace quillory::cli

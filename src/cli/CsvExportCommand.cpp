// quillory-cli csv-export: writes chosen fields of the rows to a CSV file, as
// "CSVファイル" - "書き出し" does for the selected rows.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "model/RowEdit.h"
#include "tools/Csv.h"

#include <cstdio>
#include <string>

namespace quillory::cli {

namespace {

// Shared by the --items default and the usage text, so help and behaviour list the same items. It
// has "name" but not "path", which matters because chosenItems accepts only one of the two.
const char* const kDefaultItems = "title,artist,album,genre,track,year,comment,composer,lyricist,label,url,name";

// The parsed command line. items keeps the raw comma list; chosenItems checks it only after parse
// succeeds.
struct ExportArgs {
    WriteArgs common; // only -o NAME=VALUE and --v1/--v2 are used
    QString output;
    QString items = QString::fromLatin1(kDefaultItems);
    CsvExportOptions csv;
    bool encodingGiven = false;
    QStringList paths;
};

// Prints the message and then the usage, and returns false, so a bool function can end with
// `return bad(...)`.
bool bad(const QString& message)
{
    PrintErr(message);
    std::fputs(CsvExportUsage(), stderr);
    return false;
}

// Reads the arguments left to right. An option that takes a value consumes the next argument only
// when one exists. A trailing "--output" with nothing after it falls through to the '-' test and
// is reported as an unknown option.
bool parse(const QStringList& args, ExportArgs& out)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // "--" ends option parsing: every later argument is a path, even one that starts with '-'.
        if (a == QLatin1String("--")) {
            out.paths << args.mid(i + 1);
            break;
        }
        if (a == QLatin1String("--output") && hasValue) {
            out.output = args[++i];
        } else if (a == QLatin1String("--items") && hasValue) {
            out.items = args[++i];
        } else if (a == QLatin1String("--quote")) {
            out.csv.quoteAll = true;
        } else if (a == QLatin1String("--bom")) {
            out.csv.byteOrderMark = true;
        } else if (a == QLatin1String("--encoding") && hasValue) {
            // Only these three encoding names are accepted; any other word stops parsing with an
            // error.
            const QString e = args[++i];
            if (e == QLatin1String("sjis"))
                out.csv.encoding = CsvEncoding::ShiftJis;
            else if (e == QLatin1String("utf16"))
                out.csv.encoding = CsvEncoding::Utf16Le;
            else if (e == QLatin1String("utf8"))
                out.csv.encoding = CsvEncoding::Utf8;
            else
                return bad(QStringLiteral("不明な文字コードです: ") + e);
        } else if (a == QLatin1String("--v1")) {
            // --v1 and --v2 may both appear; the later one wins.
            out.common.which = WriteWhich::V1;
        } else if (a == QLatin1String("--v2")) {
            out.common.which = WriteWhich::V2;
        } else if (a == QLatin1String("-o") && hasValue) {
            out.common.overrides << args[++i];
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return bad(QStringLiteral("不明なオプションです: ") + a);
        } else {
            out.paths << a;
        }
    }
    // These checks run after the loop, so option order does not matter. For example, "--bom
    // --encoding sjis" is rejected just as "--encoding sjis --bom" is.
    if (out.output.isEmpty())
        return bad(QStringLiteral("--output で書き出すファイルを指定して下さい"));
    // With no paths, only the usage is printed, with no message.
    if (out.paths.isEmpty()) {
        std::fputs(CsvExportUsage(), stderr);
        return false;
    }
    if (out.csv.byteOrderMark && out.csv.encoding == CsvEncoding::ShiftJis)
        return bad(QStringLiteral("--bom は --encoding utf16 か utf8 と共に指定して下さい"));
    return true;
}

// The chosen items in the order given.
bool chosenItems(const QString& names, std::vector<CsvItem>& out)
{
    // Each name is trimmed and looked up by its CLI name in the default item list. Because of
    // SkipEmptyParts, "title,,artist" yields two items, while ",," yields none and fails the check
    // at the end.
    const CsvItemList list = CsvItemList::Defaults();
    bool nameOrPath = false;
    for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int index = list.indexOfCliName(name.trimmed());
        if (index < 0)
            return bad(QStringLiteral("不明な項目です: ") + name);
        const CsvItem& item = list.items()[std::size_t(index)];
        // Duplicates are compared by caption, not by the text typed, so " title" after "title" is
        // still a duplicate.
        for (const CsvItem& taken : out)
            if (taken.caption == item.caption)
                return bad(QStringLiteral("項目が重複しています: ") + name);
        // Only name and path have a kind other than Field.
        if (item.kind != CsvItem::Kind::Field) {
            // One column names the file: its name or its whole path.
            if (nameOrPath)
                return bad(QStringLiteral("name と path は同時に指定できません"));
            nameOrPath = true;
        }
        out.push_back(item);
    }
    // Reached when --items held only commas or spaces.
    if (out.empty())
        return bad(QStringLiteral("--items に項目を指定して下さい"));
    return true;
}

} // namespace

const char* CsvExportUsage()
{
    // Built once as a static, so the returned c_str() pointer stays valid for every later call.
    static const std::string usage = std::string(
        "使い方: quillory-cli csv-export --output FILE [--items ITEM,...] [--quote] [--encoding sjis|utf16|utf8]\n"
        "                               [--bom] [--v1|--v2] [-o NAME=VALUE]... PATH...\n"
        "  ITEM: title artist album genre track year comment composer lyricist label url\n"
        "        name (ファイル名) path (パス) のいずれか。省略時は ") + kDefaultItems + "\n"
        "  FILE が - のときは標準出力に書き出します。文字コードの省略時は sjis です\n"
        "  Shift-JIS で表せない文字がある項目は標準エラーに示し、書き出しません (終了コード 1)\n";
    return usage.c_str();
}

int RunCsvExport(const QStringList& args)
{
    // Both argument checks run before any file is gathered, so usage errors exit with kExitUsage
    // without reading a file.
    ExportArgs a;
    if (!parse(args, a))
        return kExitUsage;
    std::vector<CsvItem> items;
    if (!chosenItems(a.items, items))
        return kExitUsage;

    RowRun run(a.common);
    if (!StartRowRun(a.paths, a.common, run))
        return kExitUsage;
    // Starts from the status StartRowRun left, so problems found while gathering still reach the
    // exit code.
    int status = run.status;
    // Any choice other than --v1 exports the v2 side; base is that side's column offset within a
    // row.
    const TagSide side = a.common.which == WriteWhich::V1 ? TagSide::V1 : TagSide::V2;
    const int base = BaseOfSide(side, run.store.side());
    // A file that could not be read would be written with empty fields, which an
    // import of the list would then put into its tags.
    std::vector<const ListRow*> rows;
    // rows holds pointers into run.store, so it is valid only while run lives. Its indices skip
    // unreadable files, so they need not match store indices.
    for (int i = 0; i < run.store.count(); ++i)
        if (!run.gathered.unreadable[std::size_t(i)])
            rows.push_back(&run.store.row(i));

    // Every lossy field of every row is printed first, then nothing at all is written: no partial
    // file and no stdout output.
    if (a.csv.encoding == CsvEncoding::ShiftJis) {
        const std::vector<CsvLoss> losses = CsvShiftJisLosses(rows, items, base);
        for (const CsvLoss& loss : losses)
            PrintErr(rows[std::size_t(loss.row)]->path() + QStringLiteral(": ") +
                     items[std::size_t(loss.item)].caption +
                     QStringLiteral(": Shift-JIS で表せない文字があります: ") + loss.text);
        if (!losses.empty()) {
            PrintErr(QStringLiteral("文字が失われるため書き出しませんでした。--encoding utf16 か utf8 を指定して下さい"));
            return kExitFailure;
        }
    }

    // The whole text is built and encoded in memory before any output.
    const Bytes bytes = CsvEncode(CsvExportText(rows, items, a.csv, base), a.csv);
    // Raw encoded bytes, with the BOM if one was asked for, go straight to stdout.
    if (a.output == QLatin1String("-")) {
        WriteStdout(std::string(bytes.begin(), bytes.end()));
        return status;
    }
    // An empty string from CsvWriteFile means success.
    const QString error = CsvWriteFile(a.output, bytes);
    if (!error.isEmpty()) {
        PrintErr(kCsvWriteFailedText + QStringLiteral(": ") + a.output + QStringLiteral(": ") + error);
        return kExitFailure;
    }
    return status;
}

} // namespace quillory::cli

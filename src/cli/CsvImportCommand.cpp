// quillory-cli csv-import: sets the fields of the rows a CSV file names, as
// "CSVファイル" - "読み取り" does, and writes the chosen side.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "cli/EditBatch.h"
#include "model/Fields.h"
#include "tools/Csv.h"

#include <cstdio>
#include <set>
#include <string>

namespace quillory::cli {

const char* CsvImportUsage()
{
    // Static, so the returned pointer outlives the call.
    static const std::string usage = std::string("使い方: quillory-cli csv-import CSVFILE [--by-order] ") +
        kWriteOptionsUsage +
        " PATH...\n"
        "  CSV の「ファイル名」の列と同じ名前のファイルに各項目を設定します (「/」で始まるときは完全パスで比較)\n"
        "  --by-order: 「ファイル名」の列がない CSV を一覧の順に 1 行ずつ設定します\n";
    return usage.c_str();
}

int RunCsvImport(const QStringList& args)
{
    WriteArgs opts;
    QStringList paths;
    bool byOrder = false;
    // The shared write options are parsed by ParseWriteCommand. This lambda claims only
    // --by-order, which takes no value, so the index is left as it is.
    const bool parsed = ParseWriteCommand(args, CsvImportUsage(), opts, paths, [&](const QString& a, qsizetype&) {
        if (a != QLatin1String("--by-order"))
            return OwnOption::NotMine;
        byOrder = true;
        return OwnOption::Taken;
    });
    if (!parsed)
        return kExitUsage;
    // At least two positionals are needed: the CSV itself, then one or more files to edit.
    if (paths.size() < 2) {
        std::fputs(CsvImportUsage(), stderr);
        return kExitUsage;
    }
    const QString csvPath = paths.takeFirst();

    Bytes bytes;
    // An empty error string means the bytes were read.
    const QString error = CsvReadFile(csvPath, bytes);
    if (!error.isEmpty()) {
        PrintErr(csvPath + QStringLiteral(": ") + error);
        return kExitFailure;
    }
    const CsvImportTable table = CsvParseImport(CsvDecode(bytes));
    // Without a file-name column, rows cannot be matched by name, so the import is refused unless
    // --by-order is given. A CSV with no lines passes, since there is nothing to misapply.
    if (table.fileNameField < 0 && !table.lines.empty() && !byOrder) {
        PrintErr(kCsvNoFileNameTitle + QStringLiteral(": ") + kCsvNoFileNameQuestion +
                 QStringLiteral("\n→ --by-order の指定がないため、読み取りません。"));
        return kExitFailure;
    }

    // used collects every CSV line that met a file, including lines of unreadable files, so those
    // lines are not reported as unmatched afterwards.
    CsvRowMatcher matcher(table);
    std::set<int> used;
    const WriteWhich which = opts.which;
    int status = RunEditBatch(
        paths, opts,
        [&](const ListRow& row, PrimarySide view, const EditField& edit) {
            const int line = matcher.lineForRow(row.path());
            used.insert(line);
            for (const CsvFieldValue& v : CsvLineValues(table, line)) {
                // Fields below kBlockFieldCount exist on both sides. Higher columns are per row
                // and are set only through the v2 call.
                const bool block = v.column < kBlockFieldCount;
                // A field that holds the text already is left alone (and unmarked).
                const auto set = [&](TagSide side) {
                    // The comparison reads the side being edited, so a v1 field equal to the CSV
                    // is skipped even when v2 differs.
                    if (SideFieldText(row, v.column, side, view) != v.text)
                        edit(side, v.column, v.text);
                };
                // Both covers V2 and V1. --v1 skips V2, and --v2 skips V1.
                if (which != WriteWhich::V1)
                    set(TagSide::V2);
                if (block && which != WriteWhich::V2)
                    set(TagSide::V1);
            }
        },
        [&](const ListRow& row) { used.insert(matcher.lineForRow(row.path())); });
    // On a usage error no rows were gathered, so the unmatched-line report would be meaningless.
    if (status == kExitUsage)
        return status;
    // Not a failure (the window skips them too), but not silent either.
    for (int i = 0; i < int(table.lines.size()); ++i)
        if (!used.count(i))
            PrintErr(csvPath + QStringLiteral(": ") + QString::number(i + 1) +
                     QStringLiteral(" 件目の行に当たるファイルがありません: ") +
                     CsvFieldAt(table.lines[std::size_t(i)], table.fileNameField).value_or(QString()));
    return status;
}

} // namespace quillory::cli

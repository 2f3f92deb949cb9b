// quillory-cli: the core of Quillory driven from the command line.
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QStringList>
#include <clocale>
#include <cstdio>

namespace {

// The first argument is matched exactly against name; usage prints the command's own help and run
// gets the remaining arguments.
struct Command {
    const char* name;
    const char* summary;
    const char* (*usage)();
    int (*run)(const QStringList& args);
};

// The order here is the order of the help listing.
const Command kCommands[] = {
    {"list", "ファイル・フォルダ・プレイリストのタグを一覧表示します", quillory::cli::ListUsage, quillory::cli::RunList},
    {"set", "タグの項目を設定してファイルに書き出します", quillory::cli::SetUsage, quillory::cli::RunSet},
    {"delete", "タグを削除します (v2 側は一覧の内容で作り直すこともできます)", quillory::cli::DeleteUsage,
     quillory::cli::RunDelete},
    {"convert", "v2 側のタグの版・文字コードを変換します (ID3v2 と RIFF MP3 の間も)", quillory::cli::ConvertUsage,
     quillory::cli::RunConvert},
    {"text", "項目の文字列を変換・挿入・置換してファイルに書き出します", quillory::cli::TextUsage, quillory::cli::RunText},
    {"rename", "タグからファイル名を付け直します", quillory::cli::RenameUsage, quillory::cli::RunRename},
    {"fix-names", "Shift-JIS のファイル名・フォルダ名を UTF-8 にします", quillory::cli::FixNamesUsage, quillory::cli::RunFixNames},
    {"trim", "タグの項目の前後の空白を取除いてファイルに書き出します", quillory::cli::TrimUsage, quillory::cli::RunTrim},
    {"number", "一覧の順にトラック番号を設定してファイルに書き出します", quillory::cli::NumberUsage, quillory::cli::RunNumber},
    {"csv-export", "選んだ項目を CSV ファイルに書き出します", quillory::cli::CsvExportUsage, quillory::cli::RunCsvExport},
    {"csv-import", "CSV ファイルの内容を各項目に設定してファイルに書き出します", quillory::cli::CsvImportUsage,
     quillory::cli::RunCsvImport},
    {"demo", "デモ用のフォルダを作成します", quillory::cli::DemoUsage, quillory::cli::RunDemo},
};

// Prints the one-line summaries first, then every command's full usage text.
void usage(std::FILE* to)
{
    std::fputs("使い方: quillory-cli COMMAND [OPTIONS] PATH...\n\nCOMMAND:\n", to);
    for (const Command& c : kCommands)
        std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
    std::fputs("\n", to);
    for (const Command& c : kCommands)
        std::fputs(c.usage(), to);
}

} // namespace

// One start-up for every command: the locale, the application names the settings are
// found by, the arguments with their bytes kept, and "COMMAND --help".
int main(int argc, char** argv)
{
    // Takes the locale from the environment, so text conversions in the C library follow the
    // user's settings.
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    // These names decide where QSettings looks, so the command line shares the window's settings.
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Morva"));
    // Not QCoreApplication::arguments(): a file name that is not UTF-8 must keep its bytes.
    QStringList args = quillory::cli::CliArguments(argc, argv);
    // With no arguments the help goes to stderr and the exit status reports a usage error; an
    // explicit --help goes to stdout and succeeds.
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? quillory::cli::kExitUsage : quillory::cli::kExitOk;
    }
    // The command name is removed, so each run function sees only its own arguments.
    const QString name = args.takeFirst();
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        if (quillory::cli::WantsHelp(args)) {
            std::fputs(c.usage(), stdout);
            return quillory::cli::kExitOk;
        }
        return c.run(args);
    }
    // A name that matches no command falls through to the full help on stderr.
    usage(stderr);
    return quillory::cli::kExitUsage;
}

// quillory-cli: the core of Quillory driven from the command line.
#include "cli/CliCommon.h"
#include "cli/Commands.h"

#include <QCoreApplication>
#include <QStringList>
#include <clocale>
#include <cstdio>

namespace {

void usage(std::FILE* to)
{
    std::fputs("使い方: quillory-cli COMMAND [OPTIONS] PATH...\n"
               "\n"
               "COMMAND:\n"
               "  list   ファイル・フォルダ・プレイリストのタグを一覧表示します\n"
               "  set    タグの項目を設定してファイルに書き出します\n"
               "  demo   デモ用のフォルダを作成します\n"
               "\n",
               to);
    std::fputs(quillory::cli::ListUsage(), to);
    std::fputs(quillory::cli::SetUsage(), to);
    std::fputs(quillory::cli::DemoUsage(), to);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Morva"));
    // Not QCoreApplication::arguments(): a file name that is not UTF-8 must keep its bytes.
    QStringList args = quillory::cli::CliArguments(argc, argv);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? quillory::cli::kExitUsage : quillory::cli::kExitOk;
    }
    QString command = args.takeFirst();
    if (command == QLatin1String("list"))
        return quillory::cli::RunList(args);
    if (command == QLatin1String("set"))
        return quillory::cli::RunSet(args);
    if (command == QLatin1String("demo"))
        return quillory::cli::RunDemo(args);
    usage(stderr);
    return quillory::cli::kExitUsage;
}

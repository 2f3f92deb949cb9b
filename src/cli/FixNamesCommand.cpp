// quillory-cli fix-names: file and folder names unpacked from Windows archives in
// Shift-JIS get their UTF-8 names, so that the other commands can take them.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "platform/FileAccess.h"
#include "tools/FixNames.h"

#include <QFile>
#include <cstdio>
#include <vector>

namespace quillory::cli {

const char* FixNamesUsage()
{
    return "使い方: quillory-cli fix-names [--dry-run] PATH...\n"
           "  Shift-JIS のファイル名・フォルダ名を UTF-8 に変更します (フォルダは中も全て)\n"
           "  既にある名前は置き換えません。--dry-run: 変更後の名前を表示するだけで、名前は変更しません\n";
}

int RunFixNames(const QStringList& args)
{
    bool dryRun = false;
    std::vector<QByteArray> paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const QByteArray raw = UndecodableArgument(a);
        if (!raw.isEmpty()) {
            paths.push_back(raw);
        } else if (a == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (a == QLatin1String("--")) {
            for (const QString& p : args.mid(i + 1)) {
                const QByteArray bytes = UndecodableArgument(p);
                paths.push_back(bytes.isEmpty() ? QFile::encodeName(p) : bytes);
            }
            break;
        } else if (a.startsWith(QLatin1Char('-'))) {
            PrintErr(QStringLiteral("不明なオプションです: ") + a);
            std::fputs(FixNamesUsage(), stderr);
            return kExitUsage;
        } else {
            paths.push_back(QFile::encodeName(a));
        }
    }
    if (paths.empty()) {
        std::fputs(FixNamesUsage(), stderr);
        return kExitUsage;
    }

    std::vector<NameFix> fixes = FindNameFixes(paths);
    ApplyNameFixes(fixes, dryRun);
    int status = kExitOk;
    for (const NameFix& f : fixes) {
        const bool done = f.state == NameFix::State::Renamed || (dryRun && f.state == NameFix::State::Proposed);
        if (done) {
            // Control characters and undecodable bytes are shown as "\xHH": no tab or
            // line break of a name can break the line.
            WriteStdout((DisplayNativePath(f.path) + QLatin1Char('\t') + DisplayNativePath(f.newPath) +
                         QLatin1Char('\n')).toUtf8().toStdString());
        } else {
            PrintErr(DisplayNativePath(f.path) + QStringLiteral(": ") + f.reason);
            status = kExitFailure;
        }
    }
    return status;
}

} // namespace quillory::cli

// quillory-cli number: gives the tracks numbers in list order, as
// "リスト順にトラック番号を設定" does for the selected rows, and writes the chosen side.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "cli/EditBatch.h"
#include "tools/SmallEdits.h"

#include <cstdio>
#include <string>

namespace quillory::cli {

namespace {

// The start box takes digits only.
bool parseStart(const QString& text, qint64& out)
{
    if (text.isEmpty() || text.size() > 15)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    out = text.toLongLong();
    return true;
}

} // namespace

const char* NumberUsage()
{
    static const std::string usage = std::string("使い方: quillory-cli number [--start N] ") + kWriteOptionsUsage +
        " PATH...\n"
        "  一覧の順にトラック番号を N (省略時は 1) から設定します\n";
    return usage.c_str();
}

int RunNumber(const QStringList& args)
{
    WriteArgs opts;
    QStringList paths;
    qint64 start = kTrackNumberingDefaultStart;
    const bool parsed = ParseWriteCommand(args, NumberUsage(), opts, paths, [&](const QString& a, qsizetype& i) {
        if (a != QLatin1String("--start") || i + 1 >= args.size())
            return OwnOption::NotMine;
        if (!parseStart(args[++i], start)) {
            PrintErr(QStringLiteral("開始番号は数字で指定して下さい: ") + args[i]);
            return OwnOption::Bad;
        }
        return OwnOption::Taken;
    });
    if (!parsed)
        return kExitUsage;
    if (paths.isEmpty()) {
        std::fputs(NumberUsage(), stderr);
        return kExitUsage;
    }

    TrackNumbering numbers(start);
    const WriteWhich which = opts.which;
    return RunEditBatch(paths, opts, [&](const ListRow&, PrimarySide, const EditField& edit) {
        const QString number = numbers.next();
        // A side that holds the number already is left alone by the row edit.
        if (which != WriteWhich::V1)
            edit(TagSide::V2, FieldTrack, number);
        if (which != WriteWhich::V2)
            edit(TagSide::V1, FieldTrack, number);
    });
}

} // namespace quillory::cli

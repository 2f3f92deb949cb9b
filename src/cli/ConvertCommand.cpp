// quillory-cli convert: converts the v2 side of every gathered file to another ID3v2
// version, text code, byte order or unsynchronisation, or between ID3v2 and RIFF MP3,
// as the conversion dialog does.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "tags/Loader.h"
#include "tags/TagConvert.h"

#include <cstdio>

namespace quillory::cli {

namespace {

// Describes the row's v2 side: the tag kind, followed by the text code when there is one, or
// "(なし)" when the kind is empty; comparing this text before and after the run shows whether the
// row changed.
QString formText(const ListRow& row, int v2b)
{
    const QString& kind = row.sub[std::size_t(v2b + FieldTagKind)];
    const QString& code = row.sub[ColTextCode];
    if (kind.isEmpty())
        return QStringLiteral("(なし)");
    return code.isEmpty() ? kind : kind + QLatin1Char(' ') + code;
}

} // namespace

const char* ConvertUsage()
{
    return "使い方: quillory-cli convert [--to 2.2|2.3|2.4|riff|mp3] [--encoding sjis|utf16|utf16be|utf8]\n"
           "                            [--unsync|--no-unsync] [--stamp] [--yes-all] [--readonly] [--dry-run]\n"
           "                            [-o NAME=VALUE]... PATH...\n"
           "  v2 側のタグを変換します。指定のない項目はタグの作成設定 (\"ver id\" \"lng id\" \"be-le\" \"Asyn\") に従います\n"
           "  --to mp3: RIFF MP3 を ID3v2 の MP3 にします (版は作成設定、RIFF MP3 なら 2.3)\n"
           "  --yes-all: 確認 (画像が削除される RIFF MP3 への変換など) にすべて「はい」で答えます\n"
           "  --dry-run: 変換の内容を表示するだけで、ファイルには書き込みません\n"
           "  出力: パス<TAB>v2<TAB>変換前<TAB>変換後 (名前の変更は path の行)\n";
}

int RunConvert(const QStringList& args)
{
    WriteArgs opts;
    QString to, encoding;
    // -1 means neither --unsync nor --no-unsync was given, so the tag creation setting decides.
    int unsync = -1;
    QStringList paths;
    // --to and --encoding each need a value, taking the next argument and advancing i.
    const bool parsed = ParseWriteCommand(args, ConvertUsage(), opts, paths, [&](const QString& a, qsizetype& i) {
        if ((a == QLatin1String("--to") || a == QLatin1String("--encoding")) && i + 1 < args.size()) {
            (a == QLatin1String("--to") ? to : encoding) = args[++i];
            return OwnOption::Taken;
        }
        if (a == QLatin1String("--unsync") || a == QLatin1String("--no-unsync")) {
            unsync = a == QLatin1String("--unsync") ? 1 : 0;
            return OwnOption::Taken;
        }
        // The side choices are shared write options, but convert works only on v2, so they are
        // refused here before TakeWriteOption can accept them.
        if (a == QLatin1String("--v1") || a == QLatin1String("--v2") || a == QLatin1String("--both")) {
            PrintErr(QStringLiteral("convert は v2 側だけを変換します: ") + a);
            return OwnOption::Bad;
        }
        return OwnOption::NotMine;
    });
    if (!parsed)
        return kExitUsage;
    static const QStringList kTargets = {QStringLiteral("riff"), QStringLiteral("2.2"), QStringLiteral("2.3"),
                                         QStringLiteral("2.4"), QStringLiteral("mp3")};
    static const QStringList kCodes = {QStringLiteral("sjis"), QStringLiteral("utf16"), QStringLiteral("utf8"),
                                       QStringLiteral("utf16be")};
    // The values of --to and --encoding are checked only after parsing; an unknown value, or no
    // path at all, prints the usage and exits with 2.
    if (paths.isEmpty() || (!to.isEmpty() && !kTargets.contains(to)) ||
        (!encoding.isEmpty() && !kCodes.contains(encoding))) {
        std::fputs(ConvertUsage(), stderr);
        return kExitUsage;
    }

    RowRun run(opts);
    if (!StartRowRun(paths, opts, run))
        return kExitUsage;
    const TagOptions& options = run.options;
    RowStore& store = run.store;
    BatchPrompt& prompt = run.prompt;
    int status = run.status;
    // The choice starts from the tag creation settings and is changed only by the options that
    // were given.
    ConvertChoice choice;
    choice.format = options.versionIndex;
    choice.code = options.encodingIndex;
    choice.bigEndian = !options.littleEndian;
    choice.unsync = options.unsynchronise;
    // --to mp3 keeps the configured version unless it is 0, the riff position in kTargets, which
    // becomes 2 (2.3), as the usage text says.
    if (to == QLatin1String("mp3"))
        choice.format = choice.format == 0 ? 2 : choice.format;
    else if (!to.isEmpty())
        choice.format = int(kTargets.indexOf(to));
    if (!encoding.isEmpty()) {
        const int code = int(kCodes.indexOf(encoding));
        // utf16be becomes code 1 with big endian, and any other given encoding sets little endian,
        // so --encoding utf16 gives little-endian UTF-16 even when the settings say big endian.
        choice.code = code == 3 ? 1 : code;
        choice.bigEndian = code == 3;
    }
    if (unsync >= 0)
        choice.unsync = unsync == 1;
    // The rules may refuse the code for the chosen format; the message names the code used
    // instead.
    const ConvertChoice ruled = ApplyConvertRules(choice);
    if (ruled.code != choice.code)
        PrintErr(QStringLiteral("この形式では指定の文字コードを使えないため、") +
                 (ruled.code == 0 ? QStringLiteral("Shift-JIS") : QStringLiteral("UTF-16")) +
                 QStringLiteral(" で変換します"));

    const int v2b = v2Base(store.side());
    std::vector<QString> beforePath, beforeForm;
    for (int i = 0; i < store.count(); ++i) {
        ListRow& row = store.row(i);
        // Rows whose file could not be opened stay unselected, so neither the dry run nor the
        // conversion touches them.
        row.selected = !run.gathered.unreadable[std::size_t(i)];
        // Path and form are saved before the run because conversion can rename a file; the saved
        // path keys every output line.
        beforePath.push_back(row.path());
        beforeForm.push_back(formText(row, v2b));
    }
    // A dry run prints, for each selected row, the creation settings the choice would give as the
    // new value, and returns the status so far without writing.
    if (opts.dryRun) {
        TagOptions target = options;
        ApplyChoiceToOptions(ruled, target);
        const QString wanted = TagCreationSettingsText(target);
        for (int i = 0; i < store.count(); ++i)
            if (store.row(i).selected)
                PrintChange(beforePath[std::size_t(i)], QStringLiteral("v2"), beforeForm[std::size_t(i)], wanted);
        return status;
    }

    TagLoader loader(run.options, &run.genres);
    loader.setWmaGate(&run.gate);
    WriterContext context = run.writerContext();
    const ConvertSummary summary = ConvertSelectedRows(store, ruled, context, loader);
    // Any failure, skip or cancellation makes the exit status 1.
    if (summary.failed > 0 || summary.skipped > 0 || summary.cancelled)
        status = kExitFailure;
    for (int i = 0; i < store.count(); ++i) {
        ListRow& row = store.row(i);
        if (!row.selected)
            continue;
        const QString& path = beforePath[std::size_t(i)];
        // A row the prompt spoke about, through a message or a refused question, is reported as
        // not converted and fails the run; its change lines are still printed if its form differs.
        if (prompt.spokeAbout(i)) {
            PrintErr(path + QStringLiteral(": 変換しませんでした"));
            status = kExitFailure;
        }
        const QString now = formText(row, v2b);
        if (now != beforeForm[std::size_t(i)])
            PrintChange(path, QStringLiteral("v2"), beforeForm[std::size_t(i)], now);
        // A changed path gets its own "path" line, keyed by the old path.
        if (row.path() != path)
            PrintChange(path, QStringLiteral("path"), path, row.path());
    }
    if (summary.counters.dropped > 0)
        PrintErr(QStringLiteral("変換先の版に対応するものがないフレームを ") + QString::number(summary.counters.dropped) +
                 QStringLiteral(" 個削除しました"));
    // The unsynchronisation summary is printed only when unsync is on and the format is not 0
    // (riff).
    if (ruled.unsync && ruled.format != 0)
        PrintErr(UnsyncSummaryText(int(store.selectedCount()), summary.counters.unsynchronised,
                                   summary.counters.notNeeded));
    return status;
}

} // namespace quillory::cli

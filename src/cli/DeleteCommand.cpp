// quillory-cli delete: removes the ID3v1 block or the v2 side (ID3v2 tag, RIFF MP3
// wrapper, WAVE INFO list, WMA attributes) of every gathered file, as the delete
// buttons do, optionally rebuilding the v2 side from the row.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "tags/Loader.h"
#include "tags/TagDelete.h"

#include <cstdio>
#include <string>

namespace quillory::cli {

namespace {

// Gives an empty tag kind a placeholder, so no column of the change output is blank.
QString kindText(const QString& kind) { return kind.isEmpty() ? QStringLiteral("(なし)") : kind; }

} // namespace

const char* DeleteUsage()
{
    return "使い方: quillory-cli delete (--v1|--v2|--both) [--rebuild] [--stamp] [--yes-all] [--readonly]\n"
           "                           [--dry-run] [-o NAME=VALUE]... PATH...\n"
           "  --v1: ID3v1 タグを削除します\n"
           "  --v2: ID3v2 タグ・RIFF の INFO・WMA の属性を削除します\n"
           "  --both: 両方を削除します\n"
           "  --rebuild: v2 側を一覧の内容で作り直します (タグの作成設定 \"ver id\" \"lng id\" \"be-le\" \"Asyn\" は -o で変更可)\n"
           "  --yes-all: 確認にすべて「はい」で答えます (なければ確認の必要なファイルは処理しません)\n"
           "  --dry-run: 処理内容を表示するだけで、ファイルには書き込みません\n"
           "  出力: パス<TAB>項目<TAB>変更前<TAB>変更後 (1 ファイル 1 行、名前の変更は path の行)\n";
}

int RunDelete(const QStringList& args)
{
    WriteArgs opts;
    // Both is only a default. sideGiven still demands that one of --v1, --v2 or --both be written
    // out.
    opts.which = WriteWhich::Both;
    bool sideGiven = false;
    bool rebuild = false;
    QStringList paths;
    // The side options are noticed here but returned as NotMine, so ParseWriteCommand still parses
    // them and sets opts.which.
    const bool parsed = ParseWriteCommand(args, DeleteUsage(), opts, paths, [&](const QString& a, qsizetype&) {
        if (a == QLatin1String("--rebuild")) {
            rebuild = true;
            return OwnOption::Taken;
        }
        if (a == QLatin1String("--v1") || a == QLatin1String("--v2") || a == QLatin1String("--both"))
            sideGiven = true; // and the write options take it
        return OwnOption::NotMine;
    });
    if (!parsed)
        return kExitUsage;
    // Needs an explicit side and at least one path. --rebuild is refused with --v1 alone, since it
    // applies only to the v2 side.
    if (!sideGiven || paths.isEmpty() || (rebuild && opts.which == WriteWhich::V1)) {
        if (rebuild && opts.which == WriteWhich::V1)
            PrintErr(QStringLiteral("--rebuild は v2 側にだけ使えます"));
        std::fputs(DeleteUsage(), stderr);
        return kExitUsage;
    }

    RowRun run(opts);
    if (!StartRowRun(paths, opts, run))
        return kExitUsage;
    RowStore& store = run.store;
    BatchPrompt& prompt = run.prompt;
    const GatherOutcome& gathered = run.gathered;
    int status = run.status;
    // Column bases depend on which side the store shows first, so they are read from the store,
    // not fixed.
    const int v1b = v1Base(store.side());
    const int v2b = v2Base(store.side());

    struct Before {
        QString path, v1, v2;
    };
    std::vector<Before> before;
    // DeleteSelectedTags works on selected rows, so every readable row is selected. The path and
    // both tag kinds are saved first, so the report can compare them afterwards.
    for (int i = 0; i < store.count(); ++i) {
        ListRow& row = store.row(i);
        row.selected = !gathered.unreadable[std::size_t(i)];
        before.push_back({row.path(), row.sub[std::size_t(v1b + FieldTagKind)], row.sub[std::size_t(v2b + FieldTagKind)]});
    }

    // The v2 side first, so that a rebuilt RIFF MP3 still finds its ID3v1 block.
    std::vector<DeleteSide> sides;
    if (opts.which != WriteWhich::V1)
        sides.push_back(DeleteSide::V2);
    if (opts.which != WriteWhich::V2)
        sides.push_back(DeleteSide::V1);

    // Dry run predicts from the saved kinds without touching files. A rebuild on a non-.wav file
    // is always shown. A side with nothing to remove prints nothing. A .wav with --rebuild is
    // reported as a plain removal.
    if (opts.dryRun) {
        for (int i = 0; i < store.count(); ++i) {
            if (!store.row(i).selected)
                continue;
            const Before& b = before[std::size_t(i)];
            for (DeleteSide side : sides) {
                const QString& kind = side == DeleteSide::V1 ? b.v1 : b.v2;
                const bool wave = LowerExtension(b.path) == QLatin1String(".wav");
                if (side == DeleteSide::V2 && rebuild && !wave)
                    PrintChange(b.path, QStringLiteral("v2"), kindText(kind), QStringLiteral("(再構築)"));
                else if (!kind.isEmpty())
                    PrintChange(b.path, side == DeleteSide::V1 ? QStringLiteral("v1") : QStringLiteral("v2"), kind,
                                kindText(QString()));
            }
        }
        return status;
    }

    // The loader and context come from run, so deletion shares its options, genre table, WMA gate
    // and prompt.
    TagLoader loader(run.options, &run.genres);
    loader.setWmaGate(&run.gate);
    WriterContext context = run.writerContext();
    // askAboutLastTag is passed as true only when a single side is deleted. One side failing does
    // not stop the other from being tried.
    for (DeleteSide side : sides) {
        const DeleteSummary summary = DeleteSelectedTags(store, side, rebuild && side == DeleteSide::V2, context, loader,
                                                         /*askAboutLastTag=*/sides.size() == 1, /*bothSides=*/true);
        if (summary.failed > 0 || summary.skipped > 0 || summary.cancelled)
            status = kExitFailure;
    }
    for (int i = 0; i < store.count(); ++i) {
        ListRow& row = store.row(i);
        if (!row.selected)
            continue;
        const Before& b = before[std::size_t(i)];
        // A row the prompt spoke about counts as not processed, yet any changes it did get are
        // still printed below.
        if (prompt.spokeAbout(i)) {
            PrintErr(b.path + QStringLiteral(": 処理しませんでした"));
            status = kExitFailure;
        }
        const QString v1 = row.sub[std::size_t(v1b + FieldTagKind)];
        const QString v2 = row.sub[std::size_t(v2b + FieldTagKind)];
        // A rebuild can leave the kind unchanged (ID3v2 before and after), so with --rebuild the
        // v2 line is printed even then, unless the prompt spoke about the row.
        if (v2 != b.v2 || (rebuild && opts.which != WriteWhich::V1 && !prompt.spokeAbout(i)))
            PrintChange(b.path, QStringLiteral("v2"), kindText(b.v2), kindText(v2));
        if (v1 != b.v1)
            PrintChange(b.path, QStringLiteral("v1"), kindText(b.v1), kindText(v1));
        // The delete can change a file's path. That change is shown as its own path line with the
        // old and new paths.
        if (row.path() != b.path)
            PrintChange(b.path, QStringLiteral("path"), b.path, row.path());
    }
    return status;
}

} // namespace quillory::cli

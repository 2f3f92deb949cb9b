#include "cli/EditBatch.h"

#include "model/Fields.h"
#include "model/Genres.h"
#include "tags/Writer.h"

#include <set>

namespace quillory::cli {

namespace {

QString columnName(int column) { return QString::fromLatin1(columnNames()[std::size_t(column)].data()); }

// One line per field changed: "path<TAB>column<TAB>old<TAB>new".
void printChanges(const ListRow& before, const ListRow& after, int block, unsigned mask)
{
    for (const FieldSpec& f : kFields) {
        if (!(mask & f.changeBit))
            continue;
        const int column = f.perRow() ? f.field : block + f.field;
        PrintChange(after.path(), columnName(column), before.sub[std::size_t(column)], after.sub[std::size_t(column)]);
    }
}

// The block-field bits of a mask: the ID3v1 side has no others.
unsigned v1Bits(unsigned mask)
{
    unsigned bits = 0;
    for (const FieldSpec& f : kFields)
        if (f.inV1())
            bits |= f.changeBit;
    return mask & bits;
}

} // namespace

QString SideFieldText(const ListRow& row, int field, TagSide side, PrimarySide view)
{
    const int column = field >= kBlockFieldCount ? field : BaseOfSide(side, view) + field;
    return row.sub[std::size_t(column)];
}

int RunEditBatch(QStringList paths, const WriteArgs& opts, const ProposeEdits& propose,
                 const std::function<void(const ListRow& row)>& unreadable)
{
    RowRun run(opts);
    if (!StartRowRun(paths, opts, run))
        return kExitUsage;
    RowStore& store = run.store;
    BatchPrompt& prompt = run.prompt;
    const GatherOutcome& gathered = run.gathered;
    int status = run.status;
    const PrimarySide side = store.side();
    const int v1b = v1Base(side);
    const int v2b = v2Base(side);
    const WriteWhich which = opts.which;
    RowEditOptions editOptions;
    editOptions.view = side;
    editOptions.genres = &run.genres;

    // Per row: why something asked for was not set (a field the file cannot hold, an
    // ID3v1 genre outside the list), each said once.
    std::vector<QStringList> notSet(std::size_t(store.count()));
    std::vector<unsigned> pending1(std::size_t(store.count()), 0), pending2(std::size_t(store.count()), 0);
    std::vector<ListRow> before;
    before.reserve(std::size_t(store.count()));
    for (int i = 0; i < store.count(); ++i) {
        ListRow& row = store.row(i);
        before.push_back(row);
        if (gathered.unreadable[std::size_t(i)]) {
            if (unreadable)
                unreadable(row);
            continue; // already named with its reason; nothing to edit
        }
        const EditField edit = [&](TagSide tag, int field, const QString& text) {
            const RowEditResult r = EditRowField(row, field, text, tag, editOptions);
            if (r.refused() && !notSet[std::size_t(i)].contains(r.reason))
                notSet[std::size_t(i)] << r.reason;
        };
        propose(row, side, edit);
        pending1[std::size_t(i)] = row.sub[std::size_t(v1b + FieldChanged)].toUInt();
        pending2[std::size_t(i)] = row.sub[std::size_t(v2b + FieldChanged)].toUInt();
    }

    WriteSummary summary;
    if (!opts.dryRun) {
        WriterContext context = run.writerContext();
        summary = WriteButtonClick(store, which, context);
    }

    for (int i = 0; i < store.count(); ++i) {
        const ListRow& row = store.row(i);
        if (gathered.unreadable[std::size_t(i)])
            continue;
        // What was written (with --dry-run: what would be): the pending changes of each
        // side whose mask is now clear.
        const bool v2Done = opts.dryRun || row.sub[std::size_t(v2b + FieldChanged)] == QLatin1String("0");
        const bool v1Done = opts.dryRun || row.sub[std::size_t(v1b + FieldChanged)] == QLatin1String("0");
        if (pending2[std::size_t(i)] && v2Done)
            printChanges(before[std::size_t(i)], row, v2b, pending2[std::size_t(i)]);
        if (pending1[std::size_t(i)] && v1Done)
            printChanges(before[std::size_t(i)], row, v1b, v1Bits(pending1[std::size_t(i)]));
        // Rows whose chosen side still has changes were not written.
        const bool v1Left = which != WriteWhich::V2 && !v1Done;
        const bool v2Left = which != WriteWhich::V1 && !v2Done;
        if (v1Left || v2Left) {
            PrintErr(row.path() + QStringLiteral(": 書き込みませんでした (") + row.sub[std::size_t(v2b + FieldTagKind)] +
                     QLatin1Char(')'));
            status = kExitFailure;
        } else if (prompt.spokeAbout(i)) {
            // The writer reported a failure or refused the file, whatever the masks say.
            PrintErr(row.path() + QStringLiteral(": 書き込みませんでした"));
            status = kExitFailure;
        }
        for (const QString& reason : notSet[std::size_t(i)]) {
            PrintErr(row.path() + QStringLiteral(": ") + reason);
            status = kExitFailure;
        }
    }
    if (summary.failed > 0 || summary.skipped > 0 || summary.cancelled)
        status = kExitFailure;
    return status;
}

} // namespace quillory::cli

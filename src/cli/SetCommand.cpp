// quillory-cli set: gathers the paths as the window does, edits every row as the
// edit boxes would, and writes the chosen side back with the writer.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "gather/Gather.h"
#include "model/Genres.h"
#include "media/wma/WmaErrorGate.h"
#include "tags/Loader.h"
#include "tags/Writer.h"

#include "platform/FileAccess.h"

#include <QFileInfo>
#include <cstdio>
#include <set>

namespace quillory::cli {

namespace {

struct Assignment {
    QString name;
    int field = -1;      // block field 0-7, or a fixed column (18 and up)
    int onlyBlock = -1;  // a column name fixes the block: kShownBase or kOtherBase
    QString value;
};

// The short field names of the command line.
int fieldOfName(const QString& name)
{
    static const struct {
        const char* name;
        int field;
    } kNames[] = {
        {"title", FieldTitle},      {"artist", FieldArtist},     {"album", FieldAlbum},
        {"genre", FieldGenre},      {"track", FieldTrack},       {"year", FieldYear},
        {"comment", FieldComment},  {"composer", ColComposer},   {"lyricist", ColLyricist},
        {"label", ColLabel},        {"discset", ColDiscSet},     {"lyrics", ColLyrics},
        {"copyright", ColCopyright}, {"encoder", ColEncoder},    {"url", ColUrl},
        {"picture", ColPicture},
    };
    for (const auto& n : kNames)
        if (name == QLatin1String(n.name))
            return n.field;
    return -1;
}

bool parseAssignment(const QString& arg, Assignment& out)
{
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    out.name = arg.left(eq);
    out.value = arg.mid(eq + 1);
    const int named = fieldOfName(out.name);
    if (named >= 0) {
        out.field = named;
        return true;
    }
    const int column = columnByName(out.name.toStdString());
    if (column >= ColTitle && column <= ColComment && column != ColTagKind) {
        out.field = column;
        out.onlyBlock = kShownBase;
    } else if (column >= ColTitleV1 && column <= ColCommentV1 && column != ColTagKindV1) {
        out.field = column - kOtherBase;
        out.onlyBlock = kOtherBase;
    } else if ((column >= ColComposer && column <= ColLyrics) || (column >= ColCopyright && column <= ColPicture)) {
        out.field = column;
    } else {
        return false;
    }
    return true;
}

// Answers what the options allow; everything else is refused and the row skipped.
// Every message and refusal is kept against the row being written, so that no row
// the writer spoke about counts as written.
class SetPrompt : public StderrPrompt, public WriterView {
public:
    SetPrompt(bool yesAll, bool readOnly) : yesAll_(yesAll), readOnly_(readOnly) {}

    void ScrollToRow(int index) override { current_ = index; }
    // The row the writer reported on (a failure, a warning or a refusal).
    bool spokeAbout(int index) const { return spoken_.count(index) != 0; }

    void ShowMessage(const QString& title, const QString& text, PromptIcon icon) override
    {
        StderrPrompt::ShowMessage(title, text, icon);
        spoken_.insert(current_);
    }

    Answer Ask(Question& q) override
    {
        const bool readOnlyQuestion = !q.checkBoxText.isEmpty();
        if (yesAll_ && q.buttons.contains(Answer::All)) {
            q.checkBoxChecked = readOnlyQuestion && readOnly_;
            if (!readOnlyQuestion || readOnly_)
                return Answer::All;
        }
        if (readOnlyQuestion && readOnly_) {
            q.checkBoxChecked = true;
            return Answer::Yes;
        }
        PrintErr(q.title + QStringLiteral(": ") + q.text + QStringLiteral("\n→ 応答がないため、このファイルは書き込みません。"));
        spoken_.insert(current_);
        return Answer::Abort;
    }

private:
    bool yesAll_;
    bool readOnly_;
    int current_ = -1;
    std::set<int> spoken_;
};

bool isWave(const ListRow& row) { return LowerExtension(row.path()) == QLatin1String(".wav"); }

enum class EditResult { Applied, Same, NotApplicable, Refused };

// One edit, as an edit box applies it to a row (the rules of the field editing).
EditResult applyEdit(ListRow& row, int block, int field, const QString& value, PrimarySide side,
                     const GenreTable& genres)
{
    const bool v2Block = block == v2Base(side);
    const QString kind = row.sub[std::size_t(v2Base(side) + FieldTagKind)];
    if (!v2Block && isWave(row))
        return EditResult::NotApplicable;
    if (v2Block && kind == QLatin1String("riff") &&
        (field == FieldTrack || field == ColComposer || field == ColLyricist || field == ColDiscSet || field == ColUrl))
        return EditResult::NotApplicable; // RIFF INFO has no such entries
    QString text = value;
    if (field == ColPicture) {
        if (isWave(row) || kind == QLatin1String("riff") || text.isEmpty())
            return EditResult::NotApplicable;
        if (text == kPictureDelete) {
            if (row.sub[ColPicture] != kPicturePresent)
                return EditResult::Same; // nothing to remove
            row.sub[ColPictureDescription].clear();
        } else if (text != kPictureInfo) {
            text = QFileInfo(text).absoluteFilePath();
        }
    }
    const int base = field >= kBlockFieldCount ? 0 : block;
    if (GetRowField(row, base, field) == text)
        return EditResult::Same;
    SetRowField(row, base, field, text, side, &genres);
    if (GetRowField(row, base, field) != text)
        return EditResult::Refused; // an ID3v1 genre that is not in the list
    QString& mask = row.sub[std::size_t(block + FieldChanged)];
    mask = MarkFieldChanged(mask, field);
    return EditResult::Applied;
}

// The picture file must be there to be read before anything is written.
bool checkPictureFile(const QString& value)
{
    if (value.isEmpty() || value == kPictureDelete || value == kPictureInfo)
        return true;
    FileReader file;
    if (file.open(value))
        return true;
    PrintErr(QStringLiteral("picture=") + value + QStringLiteral(": ") + systemErrorText(file.error()));
    return false;
}

QString columnName(int column) { return QString::fromLatin1(columnNames()[std::size_t(column)].data()); }

// One line per field written: "path<TAB>column<TAB>old<TAB>new".
void printWritten(const ListRow& before, const ListRow& after, int block, unsigned mask)
{
    std::string out;
    for (int field = 0; field < kSubItemCount; ++field) {
        if (field == FieldChanged || field == FieldTagKind || !(mask & ChangeBit(field)))
            continue;
        const int column = field < kBlockFieldCount ? block + field : field;
        if (field >= kBlockFieldCount && field < ColComposer)
            continue;
        out += TsvEscape(after.path()) + '\t' + columnName(column).toStdString() + '\t' +
               TsvEscape(before.sub[std::size_t(column)]) + '\t' + TsvEscape(after.sub[std::size_t(column)]) + '\n';
    }
    WriteStdout(out);
}


} // namespace

const char* SetUsage()
{
    return "使い方: quillory-cli set [--v1|--v2|--both] [--stamp] [--yes-all] [--readonly] [-o NAME=VALUE]...\n"
           "                        FIELD=VALUE... -- PATH...\n"
           "  FIELD: title artist album genre track year comment composer lyricist label discset\n"
           "         lyrics copyright encoder url picture、または列名 (ColTitle, ColTitleV1, ...)\n"
           "  picture=画像ファイル / picture=削除\n";
}

int RunSet(const QStringList& args)
{
    if (WantsHelp(args)) {
        std::fputs(SetUsage(), stdout);
        return kExitOk;
    }
    WriteWhich which = WriteWhich::Both;
    bool stamp = false;
    bool yesAll = false;
    bool readOnly = false;
    QStringList overrides;
    std::vector<Assignment> edits;
    QStringList paths;
    bool sawSeparator = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--")) {
            paths = args.mid(i + 1);
            sawSeparator = true;
            break;
        }
        if (a == QLatin1String("--v1")) {
            which = WriteWhich::V1;
        } else if (a == QLatin1String("--v2")) {
            which = WriteWhich::V2;
        } else if (a == QLatin1String("--both")) {
            which = WriteWhich::Both;
        } else if (a == QLatin1String("--stamp")) {
            stamp = true;
        } else if (a == QLatin1String("--yes-all")) {
            yesAll = true;
        } else if (a == QLatin1String("--readonly")) {
            readOnly = true;
        } else if (a == QLatin1String("-o") && i + 1 < args.size()) {
            overrides << args[++i];
        } else if (a.startsWith(QLatin1Char('-'))) {
            PrintErr(QStringLiteral("不明なオプションです: ") + a);
            std::fputs(SetUsage(), stderr);
            return kExitUsage;
        } else {
            Assignment e;
            if (!parseAssignment(a, e)) {
                PrintErr(QStringLiteral("不明な項目です: ") + a);
                std::fputs(SetUsage(), stderr);
                return kExitUsage;
            }
            edits.push_back(e);
        }
    }
    if (!sawSeparator || paths.isEmpty() || edits.empty()) {
        std::fputs(SetUsage(), stderr);
        return kExitUsage;
    }
    bool picturesOk = true;
    for (const Assignment& e : edits)
        if (e.field == ColPicture && !checkPictureFile(e.value))
            picturesOk = false;
    if (!picturesOk)
        return kExitFailure; // nothing is written when the picture cannot be read

    CliSettings cs;
    TagOptions options;
    int status = kExitOk;
    if (!PrepareCliRun(overrides, paths, cs, options, status))
        return kExitUsage;
    options.stamp = stamp;
    GenreTable genres(GenreLanguageOf(options));

    RowStore store;
    SetPrompt prompt(yesAll, readOnly);
    WmaErrorGate gate(prompt);
    const GatherOutcome gathered = GatherAndLoad(paths, cs, options, genres, gate, store);
    if (!gathered.complete)
        status = kExitFailure;
    const PrimarySide side = store.side();
    const int v1b = v1Base(side);
    const int v2b = v2Base(side);

    // Per row: what could not be set, and whether anything asked for applies at all.
    std::vector<QStringList> notSet(std::size_t(store.count()));
    std::vector<bool> anyApplies(std::size_t(store.count()), false);
    std::vector<unsigned> pending1(std::size_t(store.count()), 0), pending2(std::size_t(store.count()), 0);
    std::vector<ListRow> before;
    before.reserve(std::size_t(store.count()));
    for (int i = 0; i < store.count(); ++i) {
        ListRow& row = store.row(i);
        before.push_back(row);
        if (gathered.unreadable[std::size_t(i)])
            continue; // already named with its reason; nothing to edit
        bool wavV1Said = false;
        auto edit = [&](int block, const Assignment& e) {
            const EditResult r = applyEdit(row, block, e.field, e.value, side, genres);
            if (r != EditResult::NotApplicable)
                anyApplies[std::size_t(i)] = true;
            // A file named ".wav" keeps the ID3v1 block it carries; say so when there is one.
            if (r == EditResult::NotApplicable && block == v1b && isWave(row) &&
                row.sub[std::size_t(v1b + FieldTagKind)].startsWith(QLatin1String("v1")) && !wavV1Said) {
                notSet[std::size_t(i)] << QStringLiteral("拡張子が .wav のため、ID3v1 は書き込みませんでした");
                wavV1Said = true;
            }
            if (r == EditResult::Refused && e.field == FieldGenre)
                notSet[std::size_t(i)] << QStringLiteral("ID3v1 のジャンル一覧に「%1」がないため、ID3v1 のジャンルは書き込みませんでした")
                                              .arg(e.value);
        };
        for (const Assignment& e : edits) {
            const bool fixed = e.field >= kBlockFieldCount;
            if (e.onlyBlock >= 0) {
                edit(e.onlyBlock, e);
                continue;
            }
            if (which != WriteWhich::V1)
                edit(v2b, e);
            if (which != WriteWhich::V2 && !fixed)
                edit(v1b, e);
        }
        pending1[std::size_t(i)] = row.sub[std::size_t(v1b + FieldChanged)].toUInt();
        pending2[std::size_t(i)] = row.sub[std::size_t(v2b + FieldChanged)].toUInt();
    }

    WriterContext context(options, &genres, prompt);
    context.wmaGate = &gate;
    context.view = &prompt;
    const WriteSummary summary = WriteButtonClick(store, which, context);

    for (int i = 0; i < store.count(); ++i) {
        const ListRow& row = store.row(i);
        if (gathered.unreadable[std::size_t(i)])
            continue;
        // What was written: the pending changes of each side whose mask is now clear.
        if (pending2[std::size_t(i)] && row.sub[std::size_t(v2b + FieldChanged)] == QLatin1String("0"))
            printWritten(before[std::size_t(i)], row, v2b, pending2[std::size_t(i)]);
        if (pending1[std::size_t(i)] && row.sub[std::size_t(v1b + FieldChanged)] == QLatin1String("0"))
            printWritten(before[std::size_t(i)], row, v1b, pending1[std::size_t(i)] & 0xFE00u); // block fields only
        // Rows whose chosen side still has changes were not written.
        const bool v1Left = which != WriteWhich::V2 && row.sub[std::size_t(v1b + FieldChanged)] != QLatin1String("0");
        const bool v2Left = which != WriteWhich::V1 && row.sub[std::size_t(v2b + FieldChanged)] != QLatin1String("0");
        if (v1Left || v2Left) {
            PrintErr(row.path() + QStringLiteral(": 書き込みませんでした (") + row.sub[std::size_t(v2b + FieldTagKind)] +
                     QLatin1Char(')'));
            status = kExitFailure;
        } else if (prompt.spokeAbout(i)) {
            // The writer reported a failure or refused the file, whatever the masks say.
            PrintErr(row.path() + QStringLiteral(": 書き込みませんでした"));
            status = kExitFailure;
        } else if (!anyApplies[std::size_t(i)] && notSet[std::size_t(i)].isEmpty()) {
            PrintErr(row.path() + QStringLiteral(": このファイルには指定の項目を書き込めません"));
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

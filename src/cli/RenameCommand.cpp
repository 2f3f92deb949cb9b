// quillory-cli rename: new file names from the tags, as the renaming page builds
// them; every rename is a move that never replaces an existing file.
#include "cli/Commands.h"

#include "cli/CliCommon.h"
#include "model/Genres.h"
#include "media/wma/WmaErrorGate.h"
#include "tools/FileNames.h"
#include "tools/Rename.h"

#include <QSet>
#include <cstdio>
#include <string>

namespace quillory::cli {

namespace {

// Returns kExitUsage so that callers can write "return usageError(...)". An empty message prints
// only the usage text.
int usageError(const QString& message)
{
    if (!message.isEmpty())
        PrintErr(message);
    std::fputs(RenameUsage(), stderr);
    return kExitUsage;
}

// "artist,album,title" in the order the parts come; the title, when named, is last.
bool parseOrder(const QString& text, RenameSettings& s, QString* error)
{
    // Each part must be artist, album or title, may appear only once, and title must come last. An
    // empty text splits into one empty part and is refused. For example, "album,artist" gives the
    // first field ColAlbum and the second ColArtist. "title" alone leaves both fields off.
    QStringList seen;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString part = raw.trimmed();
        if (part != QLatin1String("artist") && part != QLatin1String("album") && part != QLatin1String("title")) {
            *error = QStringLiteral("--order に指定できるのは artist, album, title です: ") + part;
            return false;
        }
        if (seen.contains(part)) {
            *error = QStringLiteral("--order に同じ項目が二度あります: ") + part;
            return false;
        }
        // The title is checked before the current part is added, so any part that follows title is
        // refused, while title itself is accepted as the last part.
        if (seen.contains(QLatin1String("title"))) {
            *error = QStringLiteral("--order の title は最後に指定して下さい");
            return false;
        }
        seen << part;
    }
    QList<int> fields;
    for (const QString& part : seen)
        if (part != QLatin1String("title"))
            fields << (part == QLatin1String("artist") ? ColArtist : ColAlbum);
    s.firstField = !fields.isEmpty();
    s.secondField = fields.size() > 1;
    s.firstColumn = fields.isEmpty() ? ColArtist : fields[0];
    // The second column is always the other of artist and album, even when only one field was
    // named. secondField decides whether it is used.
    s.secondColumn = s.firstColumn == ColArtist ? ColAlbum : ColArtist;
    s.title = seen.contains(QLatin1String("title"));
    return true;
}

} // namespace

const char* RenameUsage()
{
    return "使い方: quillory-cli rename [--order FIELD,FIELD,...] [--sep TEXT]... [--track-prefix|--no-track]\n"
           "                           [--dry-run] [--yes-all] [-o NAME=VALUE]... PATH...\n"
           "  --order: 新しい名前に入れる項目を順に (artist, album, title)。title がなければ現在の名前を使います\n"
           "  --sep: 1つ目・2つ目の項目の後の区切り文字 (2文字まで、既定は設定 str1/str2 の「／」)\n"
           "  --track-prefix: 先頭にトラック番号と区切り文字 (設定 str0、既定 \"-\") を付けます\n"
           "  --no-track: 現在の名前の先頭の \"00-\" を取り除きます\n"
           "  --yes-all: 確認に「はい」と答えて名前を変更します (ないときは変更しません)\n"
           "  --dry-run: 変更後の名前を表示するだけで、名前は変更しません\n"
           "  ファイル名に使えない文字 (. / \" : ; * < > ? \\ |) は全角にします\n";
}

int RunRename(const QStringList& args)
{
    RenameSettings s;
    QStringList separators;
    bool prefix = false, noTrack = false, dryRun = false, yesAll = false;
    QStringList overrides, paths;
    QString orderText;
    bool orderGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--order") && hasValue) {
            orderText = args[++i];
            orderGiven = true;
        } else if (a == QLatin1String("--sep") && hasValue) {
            separators << args[++i];
        } else if (a == QLatin1String("--track-prefix")) {
            prefix = true;
        } else if (a == QLatin1String("--no-track")) {
            noTrack = true;
        } else if (a == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (a == QLatin1String("--yes-all")) {
            yesAll = true;
        } else if (a == QLatin1String("-o") && hasValue) {
            overrides << args[++i];
        } else if (a == QLatin1String("--")) {
            paths << args.mid(i + 1);
            break;
        } else if (a.startsWith(QLatin1Char('-'))) {
            return usageError(QStringLiteral("不明なオプションです: ") + a);
        } else {
            paths << a;
        }
    }
    if (paths.isEmpty())
        return usageError({});
    // Adding a track prefix and removing one are opposite edits, so both flags together are
    // refused.
    if (prefix && noTrack)
        return usageError(QStringLiteral("--track-prefix と --no-track は同時に指定できません"));
    if (separators.size() > 2)
        return usageError(QStringLiteral("--sep は2つまでです"));
    QString error;
    if (orderGiven && !parseOrder(orderText, s, &error))
        return usageError(error);

    CliSettings cs;
    TagOptions options;
    int status = kExitOk;
    if (!PrepareCliRun(overrides, paths, cs, options, status))
        return kExitUsage;
    const SeparatorKind kinds[] = {SeparatorKind::First, SeparatorKind::Second};
    QString stored[] = {cs.settings.str1, cs.settings.str2};
    // The first --sep sets the first separator and the second sets the second one. A missing one
    // uses the stored str1 or str2. Length is checked before CleanSeparator, so an overlong stored
    // value is refused, not cut.
    for (qsizetype k = 0; k < 2; ++k) {
        const QString text = k < separators.size() ? separators[k] : stored[k];
        if (text.size() > SeparatorMaxLength(kinds[k]))
            return usageError(QStringLiteral("区切り文字は2文字までです: ") + text);
        (k == 0 ? s.firstSeparator : s.secondSeparator) = CleanSeparator(text, kinds[k]);
    }
    if (cs.settings.str0.size() > SeparatorMaxLength(SeparatorKind::Track))
        return usageError(QStringLiteral("トラック番号の区切り文字 (str0) は1文字までです: ") + cs.settings.str0);
    s.trackSeparator = CleanSeparator(cs.settings.str0, SeparatorKind::Track);
    s.addTrack = prefix;
    s.removeTrack = noTrack;

    GenreTable genres(GenreLanguageOf(options));
    RowStore store;
    StderrPrompt prompt;
    WmaErrorGate gate(prompt);
    const GatherOutcome gathered = GatherAndLoad(paths, cs, options, genres, gate, store);
    if (!gathered.complete)
        status = kExitFailure;

    std::vector<RenameEntry> entries;
    for (int i = 0; i < store.count(); ++i)
        if (!gathered.unreadable[std::size_t(i)]) // named already; its tags are unknown
            entries.push_back(MakeRenameEntry(store, i));
    // Notes are printed for every entry, but only refused entries make the exit status 1.
    RecomputeNewNames(entries, store, s);
    for (const RenameEntry& e : entries) {
        if (e.note.isEmpty())
            continue;
        PrintErr(e.path + QStringLiteral(": ") + e.note);
        if (e.refused)
            status = kExitFailure;
    }

    const int changed = ChangedCount(entries);
    if (changed == 0)
        return status;
    // Without --yes-all or --dry-run, the confirmation counts as answered "no": nothing is renamed
    // and the exit status is 1.
    if (!dryRun && !yesAll) {
        PrintErr(QStringLiteral("ファイル名の変更確認: ") + QString::number(changed) +
                 QStringLiteral("個のファイル名が変更されます。\n\nファイル名を変更してもよろしいですか？\n"
                                "→ --yes-all がないため、変更しません (--dry-run で変更後の名前を確認できます)。"));
        return kExitFailure;
    }
    // A dry run moves no files, so earlier planned targets are passed to PlanRenameTarget. This
    // keeps two entries from being shown the same new name.
    QSet<QString> handedOut; // names a dry run would have given already
    for (RenameEntry& e : entries) {
        if (!WillRename(e))
            continue;
        const QString oldPath = e.path;
        if (dryRun) {
            bool inPlace = false;
            const QString target = PlanRenameTarget(e, &inPlace, handedOut);
            // An empty target means no free numbered name was found for this file.
            if (target.isEmpty()) {
                PrintErr(oldPath + QStringLiteral(": ") + kNoFreeNumberReason);
                status = kExitFailure;
                continue;
            }
            handedOut.insert(target);
            WriteStdout(TsvEscape(oldPath) + '\t' + TsvEscape(target) + '\n');
            continue;
        }
        // A Nothing outcome is skipped without output. Any other outcome that is not a rename is
        // reported and sets the exit status to 1.
        const RenameOutcome r = RenameRowFile(e, false, store, prompt);
        if (r.kind == RenameOutcome::Kind::Renamed) {
            WriteStdout(TsvEscape(oldPath) + '\t' + TsvEscape(r.path) + '\n');
        } else if (r.kind != RenameOutcome::Kind::Nothing) {
            PrintErr(oldPath + QStringLiteral(": ") + r.reason);
            status = kExitFailure;
        }
    }
    return status;
}

} // namespace quillory::cli

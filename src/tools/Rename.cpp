/*
 * Builds a new file name for each row from its tag fields and renames the files. Settings come
 * from the stored separators and order text; BuildNewName joins the switched-on fields, then the
 * title or the old stem, makes the result safe, puts the track in front and fits the length.
 * RecomputeNewNames must run before renaming, because RenameRowFile reads each entry's newName and
 * refused. PlanRenameTarget and UniqueTargetPath pick a free target. On success RenameRowFile
 * moves the row's path and the entry's path to it, and EditEntryName runs check, recompute and
 * rename in that order.
 */
#include "tools/Rename.h"

#include "app/Settings.h"
#include "model/RowStore.h"
#include "model/UserPrompt.h"
#include "platform/FileAccess.h"
#include "tools/FileNames.h"
#include "tools/StringConvert.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

namespace {

// Only RenameOrderText writes these captions; ApplyRenameOrderText ignores the caption and reads
// just the number after the last '='.
const QString kArtistCaption = QStringLiteral("アーティスト");
const QString kAlbumCaption = QStringLiteral("アルバム");

// The first two characters read as a number ("07", "+7", " 7"), as a track prefix.
bool startsWithNumber(const QString& s)
{
    // Fewer than two characters can't hold a prefix, so a name such as "7" is never taken for one.
    if (s.size() < 2)
        return false;
    bool ok = false;
    s.left(2).toInt(&ok, 10);
    return ok;
}

// "NN" + separator at the start of the name (an empty separator never matches).
bool hasTrackPrefix(const QString& name, const QString& separator)
{
    // The prefix is always three characters, "NN" plus one separator character; a longer separator
    // can't equal mid(2, 1), which is why the track separator is capped at one character.
    return !separator.isEmpty() && name.size() >= 3 && name.mid(2, 1) == separator && startsWithNumber(name);
}

// lstat does not follow links, so a symbolic link of that name counts as taken even when its
// target is gone; a folder counts too.
bool nameTaken(const QString& path)
{
    struct stat st{};
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

} // namespace

RenameSettings RenameSettingsFrom(const Settings& settings)
{
    // An empty itemStr leaves every field at its default, separators included. When the order text
    // is malformed, the default order stays but the separators read above are kept.
    RenameSettings s;
    if (settings.itemStr.isEmpty())
        return s;
    s.trackSeparator = CleanSeparator(settings.str0, SeparatorKind::Track);
    s.firstSeparator = CleanSeparator(settings.str1, SeparatorKind::First);
    s.secondSeparator = CleanSeparator(settings.str2, SeparatorKind::Second);
    ApplyRenameOrderText(settings.itemStr, s);
    return s;
}

QString RenameOrderText(const RenameSettings& settings)
{
    auto line = [](int column) {
        return (column == ColAlbum ? kAlbumCaption : kArtistCaption) + QLatin1Char('=') + QString::number(column) +
               QStringLiteral("\r\n");
    };
    return line(settings.firstColumn) + line(settings.secondColumn);
}

bool ApplyRenameOrderText(const QString& text, RenameSettings& settings)
{
    QList<int> columns;
    // Lines are split on any run of CR/LF. A line without '=' is parsed whole, so a bare number
    // counts, and lines that don't parse are skipped. "アーティスト=1\r\nアルバム=2" gives the columns 1 and
    // 2 in text order.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int column = line.section(QLatin1Char('='), -1).trimmed().toInt(&ok);
        if (ok)
            columns << column;
    }
    // Both columns must be present exactly once between them: a text naming one column twice, or
    // three valid lines, is rejected and leaves settings untouched.
    if (columns.size() != 2 || !columns.contains(ColArtist) || !columns.contains(ColAlbum))
        return false;
    settings.firstColumn = columns[0];
    settings.secondColumn = columns[1];
    return true;
}

int SeparatorMaxLength(SeparatorKind kind)
{
    return kind == SeparatorKind::Track ? 1 : 2;
}

QString CleanSeparator(const QString& text, SeparatorKind kind)
{
    if (!HasUnsafeFileNameChar(text))
        return text;
    // A track separator with any unsafe character becomes empty, which turns off hasTrackPrefix
    // and makes addTrack glue the track straight onto the stem.
    return kind == SeparatorKind::Track ? QString() : MakeSafeFileName(text);
}

std::vector<int> GatherRenameBatch(RowStore& store, const std::function<void(int index)>& loadRow,
                                   UserPrompt& prompt)
{
    return GatherRowBatch(store, loadRow, prompt);
}

RenameEntry MakeRenameEntry(const RowStore& store, int index)
{
    const ListRow& row = store.row(index);
    RenameEntry e;
    e.path = row.path();
    e.currentName = FileNameOf(e.path);
    // newName starts equal to currentName, so WillRename is false until RecomputeNewNames runs.
    e.newName = e.currentName;
    e.track = row.sub[ColTrack];
    e.rowIndex = index;
    return e;
}

NewName BuildNewName(const RenameEntry& entry, const RowStore& store, const RenameSettings& s)
{
    static const ListRow kNoRow;
    // A row index outside the store reads every field from an empty row, so only the old stem can
    // build the name.
    const ListRow& row =
        entry.rowIndex >= 0 && entry.rowIndex < store.count() ? store.row(entry.rowIndex) : kNoRow;
    const QString ext = FileExtension(entry.currentName);
    QString name;
    // A separator is appended only with a non-empty field. With artist "A", an empty album, both
    // fields on and title "T", the name is "A／T".
    auto appendField = [&](bool down, int column, const QString& separator) {
        const QString field = GetRowField(row, kShownBase, column);
        if (down && !field.isEmpty())
            name += field + separator;
    };
    appendField(s.firstField, s.firstColumn, s.firstSeparator);
    appendField(s.secondField, s.secondColumn, s.secondSeparator);
    if (s.title) {
        name += GetRowField(row, kShownBase, ColTitle);
    } else {
        QString base = FileStem(entry.currentName);
        if (s.removeTrack && hasTrackPrefix(base, s.trackSeparator))
            base = base.mid(3);
        name += base;
    }
    // The track goes through the same replacement as every other part: a track such
    // as "3/12" or "../.." must never move the file into another folder.
    QString stem = MakeSafeFileName(name);
    QString track = MakeSafeFileName(entry.track);
    // "3" becomes "03"; longer tracks, and what "3/12" turns into, are left as they are.
    if (track.size() == 1)
        track.prepend(QLatin1Char('0'));
    // This check keeps a stem that already starts with a prefix (a title "03-Song") from getting a
    // second one. Track "3", separator "-" and stem "Song" give "03-Song".
    if (!track.isEmpty() && s.addTrack && !hasTrackPrefix(stem + ext, s.trackSeparator))
        stem = track + s.trackSeparator + stem;

    // Nothing of the name itself (a track number alone is no name either): refused
    // like an empty stem.
    const FittedName fitted = name.isEmpty() ? FitFileName(QString(), ext) : FitFileName(stem, ext);
    NewName out;
    out.note = fitted.note;
    out.cut = fitted.cut;
    out.refused = !fitted.ok();
    // A refused entry keeps its current name, so WillRename and ChangedCount skip it.
    out.name = out.refused ? entry.currentName : fitted.name;
    return out;
}

void RecomputeNewNames(std::vector<RenameEntry>& entries, const RowStore& store, const RenameSettings& settings)
{
    // The cut flag is not copied; a cut shows only through the note.
    for (RenameEntry& e : entries) {
        const NewName n = BuildNewName(e, store, settings);
        e.newName = n.name;
        e.note = n.note;
        e.refused = n.refused;
    }
}

int ChangedCount(const std::vector<RenameEntry>& entries)
{
    int n = 0;
    for (const RenameEntry& e : entries)
        n += WillRename(e) ? 1 : 0;
    return n;
}

QString UniqueTargetPath(const QString& target, const QSet<QString>& alsoTaken)
{
    auto taken = [&](const QString& path) { return alsoTaken.contains(path) || nameTaken(path); };
    // alsoTaken is checked before the disk, so names a dry run has handed out are avoided too.
    if (!taken(target))
        return target;
    const QString folder = FolderOf(target);
    const QString name = FileNameOf(target);
    const QString ext = FileExtension(name);
    const QString stem = FileStem(name);
    for (int n = 1; n <= 99; ++n) {
        const QString number = QStringLiteral("(%1)").arg(n, 2, 10, QLatin1Char('0'));
        // FitFileName may shorten the stem to make room for the number: a taken "Song.mp3" gives
        // "Song(01).mp3", then "Song(02).mp3". If the stem can't be fitted, no later number would
        // fit either, so the search ends with "".
        const FittedName fitted = FitFileName(stem, number + ext);
        if (!fitted.ok())
            return {};
        const QString candidate = folder + fitted.name;
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

namespace {

bool sameFile(const QString& a, const QString& b, FileOps& ops)
{
    struct stat sa{}, sb{};
    // Same device and inode means two names reach one file, as on a file system that ignores case.
    // If either stat fails, they don't count as the same.
    return ops.stat(nativePath(a).constData(), &sa) == 0 && ops.stat(nativePath(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A change of letter case on a file system that ignores case: the new name already
// finds the file itself, so the file goes through a free temporary name.
bool renameCaseOnly(const QString& from, const QString& to, int* error, FileOps& ops)
{
    const QString folder = FolderOf(from);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary name sits in the same folder, so the rename never crosses file systems.
        // The process id and the attempt keep it from clashing, and EEXIST just tries the next
        // attempt.
        const QString temporary =
            folder + QStringLiteral(".quillory-rename-%1-%2").arg(::getpid()).arg(attempt);
        int stepError = 0;
        if (!RenameFile(from, temporary, &stepError, ops)) {
            if (stepError == EEXIST)
                continue;
            *error = stepError;
            return false;
        }
        if (RenameFile(temporary, to, error, ops))
            return true;
        int ignored = 0;
        (void)RenameFile(temporary, from, &ignored, ops);
        return false;
    }
    *error = EEXIST;
    return false;
}

} // namespace

QString PlanRenameTarget(const RenameEntry& entry, bool* inPlace, const QSet<QString>& alsoTaken, FileOps& ops)
{
    // Renaming in place needs all three: the names differ, they match without case, and the new
    // name already opens this file.
    const QString wanted = FolderOf(entry.path) + entry.newName;
    const QString actual = FileNameOf(entry.path);
    *inPlace = entry.newName != actual && entry.newName.compare(actual, Qt::CaseInsensitive) == 0 &&
               sameFile(entry.path, wanted, ops);
    // Where letter case keeps names apart, another file may have the new name.
    return *inPlace ? wanted : UniqueTargetPath(wanted, alsoTaken);
}

RenameOutcome RenameRowFile(RenameEntry& entry, bool fromEdit, RowStore& store, UserPrompt& prompt, FileOps& ops)
{
    RenameOutcome out;
    out.path = entry.path;
    const QString actual = FileNameOf(entry.path);
    if (entry.refused) {
        out.kind = RenameOutcome::Kind::Refused;
        out.reason = entry.note;
        return out;
    }
    // From an edit, currentName has just been set to the typed text; if that is already the file's
    // name, there is nothing to rename.
    if (fromEdit ? entry.currentName == actual : entry.newName == entry.currentName)
        return out;
    if (entry.newName == actual)
        return out;

    const QString wanted = FolderOf(entry.path) + entry.newName;
    bool inPlace = false;
    const QString target = PlanRenameTarget(entry, &inPlace, {}, ops);
    int error = 0;
    bool done = false;
    // With no free number the reason is set here, and error stays 0, so the system error text
    // below does not replace it.
    if (target.isEmpty())
        out.reason = kNoFreeNumberReason;
    else if (inPlace)
        done = renameCaseOnly(entry.path, target, &error, ops);
    else
        done = RenameFile(entry.path, target, &error, ops);
    if (!done) {
        if (out.reason.isEmpty())
            out.reason = systemErrorText(error);
        prompt.ShowMessage(kApplicationTitle,
                           entry.path + QLatin1Char('\n') + (target.isEmpty() ? wanted : target) +
                               QLatin1Char('\n') + kRenameFailedText,
                           PromptIcon::Error);
        out.kind = RenameOutcome::Kind::Failed;
        return out;
    }
    // The entry's path always follows the file; the row's path does so only when the index is
    // inside the store.
    if (entry.rowIndex >= 0 && entry.rowIndex < store.count())
        store.row(entry.rowIndex).sub[ColPath] = target;
    entry.path = target;
    out.kind = RenameOutcome::Kind::Renamed;
    out.path = target;
    return out;
}

QString CheckTypedName(const RenameEntry& entry, const QString& typed, FileOps& ops)
{
    // A name whose stem is empty is refused like an empty text.
    if (typed.isEmpty() || FileStem(typed).isEmpty())
        return kEnterNameText;
    if (typed.contains(QLatin1Char('/')) || typed.contains(QChar(0)))
        return kBadCharRefusal;
    if (typed == QLatin1String(".") || typed == QLatin1String(".."))
        return kDotNameRefusal;
    const QString target = FolderOf(entry.path) + typed;
    // On a file system that ignores case, the file's own name in other letter case passes through
    // sameFile, so it is not reported as taken.
    if (typed != FileNameOf(entry.path) && nameTaken(target) && !sameFile(entry.path, target, ops))
        return kNameExistsText.arg(typed);
    return {};
}

RenameOutcome EditEntryName(std::vector<RenameEntry>& entries, std::size_t at, const QString& typed,
                            RowStore& store, const RenameSettings& settings, UserPrompt& prompt, FileOps& ops)
{
    RenameOutcome out;
    if (at >= entries.size())
        return out;
    out.path = entries[at].path;
    const QString refusal = CheckTypedName(entries[at], typed, ops);
    if (!refusal.isEmpty()) {
        prompt.ShowMessage(kApplicationTitle, refusal, PromptIcon::Warning);
        out.kind = RenameOutcome::Kind::Refused;
        out.reason = refusal;
        return out;
    }
    // currentName must change before the recompute, since BuildNewName takes the stem and the
    // extension from it.
    entries[at].currentName = typed;
    RecomputeNewNames(entries, store, settings);
    out = RenameRowFile(entries[at], true, store, prompt, ops);
    // A refused new name (the switches left nothing of it) is said here: nothing
    // else tells the user why the typed name did not take.
    if (out.kind == RenameOutcome::Kind::Refused)
        prompt.ShowMessage(kApplicationTitle, out.reason, PromptIcon::Warning);
    return out;
}

RenameOutcome RenameEntryNow(RenameEntry& entry, RowStore& store, UserPrompt& prompt, FileOps& ops)
{
    RenameOutcome out = RenameRowFile(entry, false, store, prompt, ops);
    if (out.kind == RenameOutcome::Kind::Renamed)
        entry.currentName = FileNameOf(out.path);
    return out;
}

bool NeedsRename(const RenameEntry& e)
{
    // After a numbered rename, newName still differs from the name on disk, so the row still
    // counts as needing a rename.
    return WillRename(e) && e.newName != FileNameOf(e.path);
}

void SortRenameEntries(std::vector<RenameEntry>& entries, RenameSortColumn column, bool descending)
{
    auto byName = [](const QString& a, const QString& b) {
        // Both names are case-folded first, so letter case never decides the order.
        return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
    };
    auto compare = [&](const RenameEntry& a, const RenameEntry& b) {
        switch (column) {
        case RenameSortColumn::CurrentName: return byName(a.currentName, b.currentName);
        case RenameSortColumn::NewName: return byName(a.newName, b.newName);
        case RenameSortColumn::Track: break;
        }
        const int ta = a.track.toInt(), tb = b.track.toInt(); // text that is no number counts as 0
        return ta != tb ? (ta < tb ? -1 : 1) : byName(a.newName, b.newName);
    };
    // The sort is stable and descending only flips the comparison, so equal entries keep the order
    // they had.
    std::stable_sort(entries.begin(), entries.end(), [&](const RenameEntry& a, const RenameEntry& b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    });
}

} // namespace quillory

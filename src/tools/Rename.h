#pragma once
// Renaming files from their tags: a new name per row from artist, album, title and
// track, shown side by side with the current name before anything is renamed. A
// name that cannot be given (an empty base, which would leave a hidden ".mp3") is
// refused with its reason; a name too long for the file system is cut before its
// extension, and the preview says so. Renaming never replaces an existing file.
#include "model/ListRow.h"
#include "platform/FileWriter.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace quillory {

class RowStore;
class UserPrompt;
struct Settings;

// One row of the batch.
struct RenameEntry {
    QString currentName; // the file-name part of the path (editable)
    QString newName;     // what the row would be renamed to; the current name when refused
    QString path;        // full path of the file
    QString track;       // the row's track text as it stands
    int rowIndex = -1;   // the row in the RowStore
    QString note;        // for the preview: why the row is refused, or that its name was cut
    bool refused = false;
};

// The switches, separators and order of the page.
struct RenameSettings {
    bool addTrack = false;    // "+00": put the track number in front
    bool removeTrack = false; // "-00": take a track-number prefix off the current name
    bool firstField = false;  // put the first field of the order in front
    bool secondField = false; // then the second
    bool title = false;       // "タイトル": the title instead of the current name
    int firstColumn = ColArtist;
    int secondColumn = ColAlbum;
    QString firstSeparator = QStringLiteral("／");
    QString secondSeparator = QStringLiteral("／");
    QString trackSeparator = QStringLiteral("-");
};

// The stored separators ("str0" to "str2") and, when "itemstr" is not empty, the order.
RenameSettings RenameSettingsFrom(const Settings& settings);
// The order list as "itemstr" keeps it: "アーティスト=1\r\nアルバム=2\r\n" (caption = column).
QString RenameOrderText(const RenameSettings& settings);
// Takes the order from such a text; false (nothing changed) when it does not name
// the artist and album columns once each.
bool ApplyRenameOrderText(const QString& text, RenameSettings& settings);

enum class SeparatorKind { First, Second, Track };
// At most this many characters in each separator.
int SeparatorMaxLength(SeparatorKind kind);
// A separator as typed, made fit for a file name: the first and second lose their
// unsafe characters to full-width forms, the track separator with any becomes empty.
QString CleanSeparator(const QString& text, SeparatorKind kind);

// The batch of the renaming: every selected row, in list order, read first when it
// was not yet (the tags make the names). A cancel deselects the rows not reached.
std::vector<int> GatherRenameBatch(RowStore& store, const std::function<void(int index)>& loadRow,
                                   UserPrompt& prompt);

// The entry of row index: its path, name and track.
RenameEntry MakeRenameEntry(const RowStore& store, int index);

struct NewName {
    QString name;    // the new name (the current name when refused)
    QString note;    // refusal or cut, for the preview
    bool refused = false;
    bool cut = false;
};
// The new file name of an entry under these settings (fields read from its row).
NewName BuildNewName(const RenameEntry& entry, const RowStore& store, const RenameSettings& settings);
// Sets newName, note and refused of every entry.
void RecomputeNewNames(std::vector<RenameEntry>& entries, const RowStore& store, const RenameSettings& settings);
// The entry would be renamed: not refused and its new name differs from the current one.
inline bool WillRename(const RenameEntry& e) { return !e.refused && e.newName != e.currentName; }
int ChangedCount(const std::vector<RenameEntry>& entries);

// The target itself when no file of that name exists, else the first free
// "stem(NN)ext" for NN = 01..99 (the stem cut so that the name stays within 255
// bytes); "" when all 99 are taken. alsoTaken: paths to count as taken although
// nothing is there yet (what a dry run has handed out).
QString UniqueTargetPath(const QString& target, const QSet<QString>& alsoTaken = {});

// Where the entry's file would go: its folder plus the new name, or the numbered
// name UniqueTargetPath gives when another file has it; "" when all numbers are
// taken. *inPlace: the new name differs only in letter case and already finds the
// file itself (a file system that ignores case).
QString PlanRenameTarget(const RenameEntry& entry, bool* inPlace, const QSet<QString>& alsoTaken = {},
                         FileOps& ops = FileOps::system());

struct RenameOutcome {
    enum class Kind { Nothing, Renamed, Refused, Failed };
    Kind kind = Kind::Nothing;
    QString path;   // where the file is now (the old path unless renamed)
    QString reason; // Refused / Failed: why
};

inline const QString kRenameFailedText = QStringLiteral("ファイル名の変更に失敗しました。");
inline const QString kNoFreeNumberReason = QStringLiteral("番号付きの名前 (01〜99) が全て使われています");

// Renames the entry's file to its new name (fromEdit: the current name was typed
// by hand). A name differing from the file's only in letter case is renamed in
// place; any other name that is taken gets a number. On success the row's path and
// the entry's path follow the file; on failure the message box says so (captioned
// with the application title). A refused entry is not renamed and shows nothing:
// its reason is in the preview and in the outcome.
RenameOutcome RenameRowFile(RenameEntry& entry, bool fromEdit, RowStore& store, UserPrompt& prompt,
                            FileOps& ops = FileOps::system());

// The name typed for one row, checked before it becomes the row's current name: an
// empty text or an empty base, a text that no file name can be, or the name of
// another file in the same folder is refused with the message the window shows
// (captioned with the application title); "" accepts it. The file's own name in
// other letter case is no clash: the file keeps its place.
QString CheckTypedName(const RenameEntry& entry, const QString& typed, FileOps& ops = FileOps::system());
inline const QString kEnterNameText = QStringLiteral("ファイル名を入力して下さい");
inline const QString kNameExistsText = QStringLiteral("[%1]\n\nこのファイル名は既に存在します。");

// A typed name as the row's current name: checked, then every new name recomputed
// and that row's file renamed at once (RenameRowFile from an edit). The outcome is
// Refused with the message when the check fails (nothing changes then).
RenameOutcome EditEntryName(std::vector<RenameEntry>& entries, std::size_t at, const QString& typed,
                            RowStore& store, const RenameSettings& settings, UserPrompt& prompt,
                            FileOps& ops = FileOps::system());

// Renames one row now (not from an edit); on success its current name becomes the
// name the file was given, so that the row shows what is on disk.
RenameOutcome RenameEntryNow(RenameEntry& entry, RowStore& store, UserPrompt& prompt,
                             FileOps& ops = FileOps::system());

// The row's file still has to be renamed to reach the new name.
bool NeedsRename(const RenameEntry& e);

// Sorting the list by a column: the current or the new name (letter case ignored,
// locale order) or the track (as a number, text that is none as 0, ties by new name).
enum class RenameSortColumn { CurrentName, NewName, Track };
void SortRenameEntries(std::vector<RenameEntry>& entries, RenameSortColumn column, bool descending);

} // namespace quillory

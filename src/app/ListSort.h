#pragma once
// Reordering the list and finding rows in it: the column-header sort with its
// per-column direction, the whole-list sorts of the view menu, the sort of the
// selected rows only, and the find command with its resume point.
//
// Every sort is stable and works on keys built once per row (collation keys,
// Shift-JIS bytes, numbers), so that a list of 100,000 rows sorts at once and rows
// that compare equal keep their order.
#include "model/ListColumns.h"
#include "model/RowStore.h"

#include <QString>
#include <array>
#include <functional>

namespace quillory {

class UserPrompt;

// ---- Column header sort ------------------------------------------------------------

// How a list column (0 = "No", k = sub-item k-1) compares its rows.
enum class ColumnRule {
    None,        // "No" and the hidden columns do not sort
    FieldText,   // the field's text by the Japanese collation, ignoring case
    AlbumTrack,  // album text, then the track as a number
    Numeric,     // the field read as a number
    AudioFormat, // the audio format text as Shift-JIS bytes
};
ColumnRule RuleOfColumn(int column);

// The direction of each column's next sort and the header that shows the sort mark.
struct ColumnSortState {
    // false: the next click on the column sorts descending. Flipped after each sort.
    std::array<bool, kListColumnCount> nextAscending{};
    int markColumn = -1;       // the header that shows the mark, -1 for none
    bool markAscending = false; // the direction the mark shows
};

struct ColumnSortOutcome {
    bool sorted = false;         // false: the column does not sort, nothing changed
    bool ascending = false;      // the direction used
    int previousMarkColumn = -1; // the header the mark left (it gets its own icon back)
    int currentColumn = -1;      // the field that becomes the current column, or -1 when it stays
};

// A click on a column header: sorts the store by the column in the column's current
// direction, flips that direction, moves the mark and renumbers the captions. The
// selection stays with its rows. The caller refuses the click while the tag-fetch
// worker runs.
ColumnSortOutcome SortByColumnClick(RowStore& store, ColumnSortState& state, int column);

// The sort of one column in the given direction, nothing else (no renumbering).
// Returns false when the column does not sort.
bool SortByColumn(RowStore& store, int column, bool ascending);

// ---- Find --------------------------------------------------------------------------

// The fields a search looks in (the check boxes of the find dialog).
enum FindField : unsigned {
    FindTitle = 0x01,
    FindArtist = 0x02,
    FindAlbum = 0x04,
    FindGenre = 0x08,
    FindComposer = 0x10,
    FindLyricist = 0x20,
    FindAll = 0x40, // every sub-item of the row
};

struct SearchSpec {
    QString text;
    unsigned fields = FindTitle;
};

// Whether the row holds the text (ignoring case) in one of the fields. hitField gets
// the sub-item of the first field that holds it (-1 with FindAll, whose hit has no
// single cell).
bool RowMatches(const ListRow& row, const SearchSpec& spec, int* hitField = nullptr);

struct FindHit {
    int row = -1;   // -1: no row from the start to the end matches
    int field = -1; // the cell to highlight, -1 for none
    bool found() const { return row >= 0; }
};
// The first row from start onward that matches. An empty text matches nothing.
FindHit FindRow(const RowStore& store, const SearchSpec& spec, int start);

// What the find commands keep between calls, until the program ends.
struct FindState {
    SearchSpec spec;
    int resume = 0;    // where "次を検索(&F)" starts: after the last hit, or the pressed row
    int hitField = -1; // the highlighted cell of the last hit
};

struct FindStep {
    FindHit hit;
    QString endMessage; // set when nothing matched up to the end
};
// "検索" (from 0 after the dialog's OK) and "次を検索(&F)" (from state.resume). A hit is
// selected alone and the resume index goes after it; when nothing matches up to the
// end the selection and the resume index stay and the end message is returned: the
// search does not start again from the top by itself.
FindStep FindAndSelect(RowStore& store, FindState& state, int start);
QString EndOfListMessage(const QString& searchText);

// The find dialog's check boxes: checking "全ての項目" clears the others, clearing it
// checks them all.
unsigned ToggleFindAll(unsigned fields, bool allChecked);
bool FindOkEnabled(const QString& text, unsigned fields);

// ---- Whole-list sorts of the view menu ----------------------------------------------

enum class ListSortKey {
    Edited,    // "編集の有無で整列": edited rows first
    FileType,  // "ファイルの種類で整列": extension, then folder
    Directory, // "ディレクトリ名で整列": the full path by code units
    Search,    // "検索文字列で整列": rows matching the search first
    FullPath,  // "フルパス名で整列": the full path by the collation
};

// Sorts the whole store. The selection is cleared; the captions are renumbered unless
// the tag-fetch worker runs (it renumbers when it finishes).
void SortWholeList(RowStore& store, ListSortKey key, const SearchSpec& search, bool renumber = true);

// Which entries of the view menu are usable.
struct ViewMenuState {
    bool sortsVisible = false;        // the whole-list sorts and "選択したリストの整列"
    bool selectedSortEnabled = false; // more than one row selected
    bool searchSortEnabled = false;   // a search text is set
};
ViewMenuState ViewMenuStateFor(int rowCount, int selectedCount, const QString& searchText);

// ---- Sort of the selected rows --------------------------------------------------------

// The Tag of the entries of "選択したリストの整列".
enum class SelectedSortKey : int {
    Title = 0,
    Artist = 1,
    Album = 2,
    Track = 4,
    Year = 5,
    PathName = 23,  // the full path, then the track
    FolderName = 24, // the folder part of the path, then the track
};

// Sorts the selected rows among themselves: their sorted order is put back into the
// positions the selection held, every other row stays where it is. Before, each
// selected row is handed to prepareRow in list order (to read a row not yet read,
// step the progress bar); when prepareRow returns false (cancelled) the rows not yet
// handed over leave the selection and the sort. The selection stays with its rows and
// every caption is renumbered. Returns the number of rows sorted.
int SortSelectedRows(RowStore& store, SelectedSortKey key, const std::function<bool(int index)>& prepareRow);

// ---- Helpers the rules share -----------------------------------------------------------

// A field "read as an integer": the number its text begins with (after blanks, with
// an optional sign), 0 when it does not begin with one ("3/12" reads 3).
qint64 LeadingInteger(QStringView text);

} // namespace quillory

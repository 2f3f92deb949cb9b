#pragma once
// "元に戻す": one field of the selected rows back to what their files hold. Edits live
// only in the rows until they are written, so the files are the only history: the
// field is read again from each file, put into the row, and its change bit cleared.
#include "model/RowStore.h"
#include "model/TagOptions.h"

#include <QString>
#include <functional>
#include <string_view>

namespace quillory {

class GenreTable;
class UserPrompt;

// The ID3v2.3 frame the field is read from, or "" for a field that has no frame
// (tag kind, tag size, picture, ...): undo does nothing there.
std::string_view UndoFrameOf(int field);

// More selected rows than this: the window keeps itself responsive while it works.
inline constexpr int kUndoLargeSelection = 500;

struct UndoRun {
    UndoRun(RowStore& s, const TagOptions& o, const GenreTable* g) : store(s), options(o), genres(g) {}

    RowStore& store;
    const TagOptions& options;
    const GenreTable* genres;
    UserPrompt* prompt = nullptr;       // the progress bar over the selected rows and "中止"
    int playingIndex = -1;              // row whose playback mark stays
    std::function<void(int index)> rowDone; // the row is repainted
    // Whether to let the window process its events after this row (large selections:
    // the rows outside the visible range); empty: never.
    std::function<bool(int index)> pumpAfter;
};

struct UndoResult {
    bool ran = false;       // the field has a frame and something was selected
    int rowsUndone = 0;     // rows whose field was set from the file
    int rowsUnreadable = 0; // rows whose file could not be read: text and change bit kept
    bool cancelled = false;
};

// Undo1Click's loop over the selected rows, first to last. The field is a block field
// (0-7, read from the tag of the view shown) or a per-row field (18 and up, always
// the ID3v2/WMA/RIFF side, whose change mask holds its bit). For each row: its file's
// value (a row not yet read gets ""; a v2 genre in its display form) is put into the
// field and the field's change bit cleared. A file that cannot be read keeps the
// row's text and bit. A field the file's format cannot hold (a RIFF track) or a value
// the field refuses (an ID3v1 genre outside the list) keeps the text; the bit then
// goes only when the text already equals the file's. When the mask becomes "0" the
// row's mark goes, and a tag kind that only said the fields came from elsewhere
// ("file", "csv") is read from the file again.
UndoResult UndoFieldOfSelection(UndoRun& run, int field);

// The tag kind of the file as the list shows it: on the v2 side "wma" for a ".wma"
// file, "v2." + the major version for a file beginning with "ID3", "riff" for a RIFF
// file of form "RMP3" or "WAVE", else "not"; on the v1 side "v1.1" or "v1.0" for an
// ID3v1 block with or without a track number, else "not".
QString TagKindFromFile(const QString& path, PrimarySide side);

} // namespace quillory

#pragma once
// One edit of one field of one row, as every editing path applies it (the edit boxes,
// the in-place editor, the input box, the command line): what a file of the row's kind
// can hold, the ID3v1 genre list, the picture states, and the change mark.
#include "model/Fields.h"
#include "model/RowStore.h"

#include <QString>
#include <functional>

namespace quillory {

class GenreTable;

// The tag an edit goes into. Per-row fields (composer and on) belong to the v2 side.
enum class TagSide { V1, V2 };

struct RowEditOptions {
    PrimarySide view = PrimarySide::V2;   // which block the row shows in sub-items 0-8
    const GenreTable* genres = nullptr;   // for the ID3v1 genre names; none: every v1 genre is refused
    // Whether the file holds a readable picture (asked before "削除"); empty: the row's
    // own picture state answers.
    std::function<bool(const QString& path)> pictureProbe;
    QString pictureDescription;           // the description a new picture gets
};

struct RowEditResult {
    enum class Status { Applied, Unchanged, Refused };
    Status status = Status::Unchanged;
    bool cleared = false; // a pending picture change was taken back: its mark went, none was set
    QString reason;       // with Refused: why, in words for the user

    bool applied() const { return status == Status::Applied; }
    bool refused() const { return status == Status::Refused; }
};

// Why the field cannot be edited on this row and side at all, or "" when it can.
QString EditRefusal(const ListRow& row, int field, TagSide side);

// The text into the field of the row's side, marked in that side's change mask.
// Unchanged: the field holds the text already (or a picture to remove is not there).
RowEditResult EditRowField(ListRow& row, int field, const QString& text, TagSide side, const RowEditOptions& options);

// The side whose block stands at base in the given view.
inline TagSide SideOfBase(int base, PrimarySide view) { return base == v1Base(view) ? TagSide::V1 : TagSide::V2; }
inline int BaseOfSide(TagSide side, PrimarySide view) { return side == TagSide::V1 ? v1Base(view) : v2Base(view); }

} // namespace quillory

#pragma once
// The run every command that edits fields shares (set, and the batch tools): gather
// the paths as the window does, let the command ask for its edits row by row, apply
// them through the row edit, write the chosen side with the writer, and report one
// line per field written and every row that was not.
#include "cli/CliCommon.h"
#include "model/RowEdit.h"

#include <functional>

namespace quillory::cli {

// Asks for one field of one side to hold the text (refusals are reported per row).
using EditField = std::function<void(TagSide side, int field, const QString& text)>;
// Called once for each row whose file could be read, in list order; the row is the
// live one, so it shows the edits already asked for.
using ProposeEdits = std::function<void(const ListRow& row, PrimarySide view, const EditField& edit)>;

// Exit status: 0 when every row asked for was written (or, with --dry-run, could be
// edited), 1 when any path, file or field failed, 2 on bad settings overrides.
// unreadable (when set) hears of each row whose file could not be read, in its place
// in list order, for commands that pair rows with something by position.
int RunEditBatch(QStringList paths, const WriteArgs& opts, const ProposeEdits& propose,
                 const std::function<void(const ListRow& row)>& unreadable = {});

// The text of a field on a side of the row (per-row fields have one text for both).
QString SideFieldText(const ListRow& row, int field, TagSide side, PrimarySide view);

} // namespace quillory::cli

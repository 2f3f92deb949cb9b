#pragma once
// Removing a tag from files: the ID3v1 block, or the v2 side (an ID3v2 tag, a RIFF
// MP3's wrapper with its INFO list, a WAVE file's INFO list, the WMA attributes), and
// rebuilding the v2 side from the row in the creation settings' version and code.
// Every change goes through the writer's new-file-and-rename path.
#include "model/RowStore.h"
#include "tags/Writer.h"

#include <QString>
#include <vector>

namespace quillory {

class TagLoader;

enum class DeleteSide { V1 = 1, V2 = 2 };

// "ID3 Tag v1 の曲情報を 3 File から削除します。"
QString DeleteQuestionText(DeleteSide side, int count);
// The rebuild box is offered for the v2 side, and enabled when a file is no ".wav".
bool RebuildPossible(const RowStore& store, const std::vector<int>& rows);

// The message when no MPEG frame follows an ID3v2 tag that is to go.
QString NoAudioAfterTagText(const QString& bytesAround);

// Removes one side of one file (rebuild: the v2 side is written anew from the row).
// The row's change mark of the side becomes "0" when the file was changed.
RowOutcome DeleteTag(RowStore& store, int index, DeleteSide side, bool rebuild, WriterContext& context);

struct DeleteSummary {
    int processed = 0; // files changed (or found with nothing to remove)
    int failed = 0;
    int skipped = 0;
    bool cancelled = false;
};
// The run of the delete buttons over the selected rows in list order: the question
// when the other side holds no tag either, each file, and the selected rows read
// again afterwards (the shown side, or both with bothSides; change marks kept).
// askAboutLastTag false: both sides are being removed on purpose, so the question is
// not asked.
DeleteSummary DeleteSelectedTags(RowStore& store, DeleteSide side, bool rebuild, WriterContext& context,
                                 TagLoader& loader, bool askAboutLastTag = true, bool bothSides = false);

} // namespace quillory

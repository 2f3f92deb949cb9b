#pragma once
// Converting the v2 side of files to another ID3v2 version, text code, UTF-16 byte
// order or unsynchronisation, or between ID3v2 and RIFF MP3; the choices of the
// conversion dialog and the texts that describe the tag creation settings.
#include "model/RowStore.h"
#include "model/TagOptions.h"
#include "tags/Id3v2Writer.h"
#include "tags/Writer.h"

#include <QString>
#include <optional>

namespace quillory {

class TagLoader;

// The dialog's choices: format 0 "RIFF MP3", 1-3 "ID3 ver2.2" to "ID3 ver2.4"; code
// 0 Shift-JIS, 1 UTF-16, 2 UTF-8.
struct ConvertChoice {
    int format = 2;
    int code = 0;
    bool unsync = false;
    bool bigEndian = false;
    // Set by the combination rules.
    bool unsyncEnabled = true;
    bool bigEndianEnabled = true;
};
// The combination rules, run on every change and when the dialog is shown: RIFF MP3
// is Shift-JIS only, UTF-8 only in 2.4 (else UTF-16), no unsynchronisation for RIFF
// MP3, no byte order for Shift-JIS.
ConvertChoice ApplyConvertRules(ConvertChoice choice);
// The dialog preset from the selected row: its tag kind, its text code, its
// unsynchronisation (when the v2 side is shown) or the option.
ConvertChoice ConvertChoiceForRow(const ListRow& row, PrimarySide view, bool v2Shown, bool unsyncOption);
// The choices as the creation settings ("ver id", "lng id", "be-le", "Asyn").
void ApplyChoiceToOptions(const ConvertChoice& choice, TagOptions& options);

// "選択したファイルのタグを、上記のバージョンと\n文字コードに変換します。"
QString ConvertExplanationText(bool riffCombo);
// The creation settings as the deletion confirmation shows them, e.g.
// "[ ID3 ver 2.3 - UTF16 - リトルエンディアン ]".
QString TagCreationSettingsText(const TagOptions& options);
// The summary after a run with unsynchronisation.
QString UnsyncSummaryText(int total, int done, int notNeeded);

namespace id3v2 {

struct VersionConversion {
    EditableTag tag;
    int dropped = 0; // frames without an id in the target version (or unreadable ones)
};
// Every frame of the tag re-encoded for the target version: ids by the 2.2 table and
// TYER/TDAT/TIME <-> TDRC, header form and sizes, status flags moved to their place,
// per-frame unsynchronisation, compression and grouping undone; each body kept byte for
// byte where the target allows it (text in UTF-8 or UTF-16 BE goes to UTF-16 below 2.4,
// a 2.2 picture format becomes a MIME type and back). The extended header goes.
VersionConversion ConvertTagVersion(const EditableTag& from, int version);

} // namespace id3v2

struct ConvertCounters {
    int unsynchronised = 0; // tags that needed and got unsynchronisation
    int notNeeded = 0;      // tags that did not need it
    int dropped = 0;        // frames dropped for having no id in the target version
};

// Converts one file's v2 side to the creation settings now in context.options
// (version, code, byte order, unsynchronisation). A change between ID3v2 and RIFF MP3
// is a deletion with rebuild; WMA and WAVE files are left as they are.
RowOutcome ConvertRow(RowStore& store, int index, WriterContext& context, ConvertCounters& counters);

struct ConvertSummary {
    int converted = 0;
    int failed = 0;
    int skipped = 0;
    bool cancelled = false;
    ConvertCounters counters;
};
// The run over the selected rows with the choice applied to the creation settings for
// its duration (restored afterwards): the picture question before a tag with a
// picture becomes RIFF MP3, each row, and the selected rows read again.
ConvertSummary ConvertSelectedRows(RowStore& store, const ConvertChoice& choice, WriterContext& context,
                                   TagLoader& loader);

} // namespace quillory

#pragma once
// The pieces of the writer that the other whole-file operations (tag deletion,
// rebuilding and conversion) share with it: one row's job with its messages, the
// access check with the read-only question, the commit through a new file, the
// renames, and setting the row's fields into a tag or a RIFF INFO list.
#include "media/Picture.h"
#include "model/Fields.h"
#include "model/ListColumns.h"
#include "model/UserPrompt.h"
#include "platform/FileAccess.h"
#include "platform/FileWriter.h"
#include "tags/Id3v1.h"
#include "tags/Id3v2Writer.h"
#include "tags/RiffWriter.h"
#include "tags/Writer.h"

#include <functional>
#include <optional>

namespace quillory::writing {

inline constexpr std::size_t kV1Bytes = 128;

// A trailing "TAG" block inside the WMA data object as its size states it is audio
// as much as a tag: neither rewritten nor cut.
inline const QString kV1InAsfDataText =
    QStringLiteral("\n\nファイル末尾の ID3v1 タグが WMA のデータ部分と重なっているため、ID3v1 タグを変更しませんでした。");

struct RowJob {
    RowStore& store;
    int index;
    ListRow& row;
    WriterContext& ctx;
    FileOps& ops;
    QString path;
    QString ext;
    int v1b = 0; // base of the v1 block
    int v2b = 0; // base of the v2 block
    FileStamp stamp;
    mode_t originalMode = 0; // as found, before a read-only permission was lifted

    bool refused = false; // one side could not be written; the other may have been
    std::vector<TextLoss> losses;
    bool newTag = false;  // a tag built anew (rebuild, conversion): the creation settings' code

    // A Shift-JIS-only tag may not hold the text as typed: the row then shows what
    // the file holds, and the run tells the user.
    void noteStored(int column, const QString& typed, const QString& stored)
    {
        if (stored == typed)
            return;
        const bool v1 = column >= v1b && column < v1b + kBlockFieldCount;
        const QString field = ListColumnDefs()[std::size_t(columnOfSubItem(column))].caption +
                              (v1 ? QStringLiteral(" (ID3v1)") : QStringLiteral(" (RIFF INFO)"));
        losses.push_back({path, field, typed, stored, typed.startsWith(stored)});
        row.sub[std::size_t(column)] = stored;
    }

    void showWarning(const QString& why) const
    {
        ctx.prompt.ShowMessage(kApplicationTitle, path + why, PromptIcon::Warning);
    }
    // Reports why a side is left as it is; its change mark stays.
    void refuse(const QString& why)
    {
        refused = true;
        showWarning(why);
    }

    void showError(const QString& path, int error) const
    {
        ctx.prompt.ShowMessage(kApplicationTitle, path + QLatin1Char('\n') + systemErrorText(error),
                               PromptIcon::Error);
    }
};

enum class Access { Ok, Skip, Refused, Cancel, Failed };

// Stats the file and makes sure it may be written: the read-only question (lifting the
// owner's write permission when the answers allow), "file in use", system errors.
Access checkAccess(RowJob& job, bool& lifted);

unsigned maskOf(const QString& text);
int comboEncoding(const TagOptions& o);
// The ID3v2 version of the creation combo's index (0: RIFF MP3).
int versionOfIndex(int index);
// The text code new frames of the row get.
int targetTextCode(const RowJob& job);
// The text the v2 side writes for the field (the genre as a reference when asked).
QString v2Text(const RowJob& job, const FieldSpec& f);

struct PictureResult {
    bool requested = false;
    PreparedPicture prepared;
};

void finishPicture(RowJob& job, const PictureResult& pic, bool stillHasPicture);
// Sets every field of the mask into the tag in the writer's order; false when a new
// frame found no place (already reported).
bool applyV2ToTag(RowJob& job, unsigned mask, id3v2::EditableTag& tag, const PictureResult& pic);
void applyV2ToRiff(RowJob& job, unsigned mask, riff::RiffImage& image);
void finishV2(RowJob& job, const QString& kind);

enum class Written { Nothing, Ok, Failed };

// Renames the file after it changed form; an existing file of the new name is never
// replaced. The row follows the file.
void renameTo(RowJob& job, const char* ext);
Written commit(RowJob& job, const FilePlan& plan);
// Writes a RIFF image, or names the file and the reason it is refused.
Written commitRiff(RowJob& job, const riff::RiffImage& image);
// Reads the trailing ID3v1 block when it lies at or after `notBefore`.
std::optional<V1Block> readTrailingV1(FileReader& file, std::uint64_t notBefore);

enum class WmaResult { Nothing, Ok, Failed, Skipped, Cancelled };
// The WMA side: each changed field to its attribute, then commit. clearFirst: every
// attribute the program knows (the picture aside) is removed first, in the same commit.
WmaResult writeWmaSide(RowJob& job, bool clearFirst);

// The ID3v2 tag at the head of a file that is to be rewritten around it (deleted,
// rebuilt, converted). nullopt with `w` set when there is none (Nothing), it cannot be
// read (Failed, said), its size does not tell where it ends (refused with
// brokenText: cutting it could cut the audio), or it is a 2.4 tag with a SEEK frame
// or a footer, which is left alone (its kind column says so; refused with
// unchangeableText).
struct HeadTagToChange {
    id3v2::HeadTag head;
    std::optional<id3v2::EditableTag> tag; // nullopt: a version this program does not edit
};
std::optional<HeadTagToChange> OpenHeadTagToChange(RowJob& job, FileReader& file, const QString& brokenText,
                                                   const QString& unchangeableText, Written& w);

// The file batch of a run over many rows: the context writes into it while it lives;
// it is flushed and put in place whenever full and at the end, and every file that
// could not be put in place is said (its original stays as it was).
class RunBatch {
public:
    explicit RunBatch(WriterContext& context);
    ~RunBatch();
    RunBatch(const RunBatch&) = delete;
    RunBatch& operator=(const RunBatch&) = delete;
    // After each row: finishes the batch when it is full. Returns the files that failed.
    int afterRow();
    // Finishes what is pending. Returns the files that failed.
    int finish();

private:
    WriterContext& context_;
    FileBatch batch_;
};

// What the first bytes of a file say it is.
struct FileHead {
    ByteView bytes; // up to the first 20
    riff::Form form = riff::Form::None;
    bool id3 = false; // an ID3v2 header (and no RIFF)
    bool asf = false; // an ASF header object
};
// The work on one opened file; outcome may be set to Skipped (a question answered so).
using RowBody = std::function<Written(RowJob& job, FileReader& file, const FileHead& head, RowOutcome& outcome)>;
// One row's run around its body, as every whole-file operation does it: scroll to the
// row, stop the preview player on it, check the access (the read-only question), mark
// it as being written, open the file, and afterwards put back a lifted read-only
// permission, restore the row when the body failed, and repaint it.
RowOutcome RunRowJob(RowStore& store, int index, WriterContext& context, const RowBody& body);

} // namespace quillory::writing

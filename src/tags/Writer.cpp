/*
 * Writes a row's edited tag fields back to its file. WriteButtonClick walks the read rows and
 * calls WriteRow, which chooses a path from the file's first bytes and its extension: the WMA
 * attribute editor, a RIFF image, an existing ID3v2 tag, or a plain file that gets a new tag or a
 * RIFF MP3 wrapper. RunRowJob wraps each of these writes: it checks access (asking about read-only
 * files), keeps a copy of the row to restore on failure, and puts back a lifted file mode
 * afterwards. The non-WMA paths build a FilePlan of new bytes and source ranges and hand it to
 * commit, which skips plans that change nothing. A successful write sets the side's change mark to
 * "0" and updates the row's kind, text code and size columns.
 */
#include "tags/Writer.h"
#include "tags/WriterParts.h"

#include "model/Fields.h"
#include "model/ListColumns.h"
#include "model/UserPrompt.h"
#include "model/Genres.h"
#include "media/Picture.h"
#include "tags/PictureFrame.h"
#include "media/wma/AsfGuid.h"
#include "media/wma/AsfHeader.h"
#include "media/wma/WmaEditor.h"
#include "media/wma/WmaErrorGate.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/FileWriter.h"
#include "platform/Limits.h"
#include "tags/Id3v1.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "tags/Loader.h"
#include "tags/Riff.h"
#include "tags/RiffWriter.h"
#include "tags/TextEncoding.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace quillory {

namespace writing {

// Bytes read from the start of the file to tell RIFF, ID3v2 and ASF files apart; a shorter file
// gives a shorter view.
constexpr std::size_t kHeadBytes = 20;
// Image index the row shows while its file is being written; UpdateRowImage sets the image again
// afterwards.
constexpr int kImageWriting = 7;

const QString kReadOnlyTitle = QStringLiteral("ファイルの書き出し");
const QString kReadOnlyText =
    QStringLiteral("\n\nこのファイルは、読み取り専用なので内容の変更はできません！\n処理を続けますか？");
const QString kReadOnlyCheck = QStringLiteral("読み取り専用も処理する");
const QString kInUseTitle = QStringLiteral("使用中のフォルダ");
const QString kInUseText = QStringLiteral("\n他のプログラムがこのフォルダ、ファイルを開いているので操作を完了できません。"
                                          "\n\nフォルダ、ファイルを閉じてから再実行して下さい。");
const QString kNoPositionText = QStringLiteral("新規項目の入力位置、取得失敗");
const QString kTagSizeText = QStringLiteral("\n\nID3v2 タグのサイズ欄が壊れているか、ファイルの大きさを超えています。"
                                            "\nタグを書き込むと音声が再生できなくなるおそれがあるため、書き込みませんでした。");
const QString kAsfContentText = QStringLiteral("\n\nこのファイルの中身は WMA (ASF) 形式です。拡張子が違うため書き込みませんでした。"
                                               "\n拡張子を .wma に変えてから書き込んで下さい。");
const QString kNotWaveText = QStringLiteral("\n\nこのファイルは拡張子が .wav ですが WAVE (RIFF) 形式ではないため、書き込みませんでした。");
const QString kNoWaveDataText = QStringLiteral("\n\nこの WAVE ファイルには音声 (data チャンク) が見つからないため、書き込みませんでした。");
const QString kNoRiffMp3DataText =
    QStringLiteral("\n\nこの RIFF MP3 ファイルには音声 (data チャンク) が見つからないため、書き込みませんでした。");
const QString kAsfDataText = QStringLiteral("\n\nWMA のデータ部分の大きさがファイルの終わりを越えているため、ID3v1 タグを付け加えませんでした。");
const QString kUnknownVersionText = QStringLiteral("\n\nこの版の ID3v2 タグには書き込めません。");
const QString kSeekTagText = QStringLiteral("\n\nこの ID3v2.4 タグは SEEK フレームを持つため、変更できません。");
const QString kWmaTrackTitle = QStringLiteral("WMAファイルの") + QStringLiteral(" WM/Track属性") +
                               QStringLiteral("の書込み確認");
const QString kWmaTrackText =
    QStringLiteral("トラック番号の書込み設定が") + QStringLiteral(" WM/Track属性") +
    QStringLiteral("ですが\nこのまま処理を続けてよろしいですか？\n\nいいえなら WM/TrackNumber属性に設定を変更して"
                   "処理を続けます。\nキャンセルなら処理を中止します。");

// Parses a change mark as a decimal bit set of changed fields. Text that is not a number gives 0,
// so nothing is written for that side. Only the low 16 bits count: "65540" gives 4.
unsigned maskOf(const QString& text)
{
    bool ok = false;
    const unsigned v = text.toUInt(&ok);
    return ok ? (v & 0xFFFF) : 0;
}

// Fields below kBlockFieldCount exist once per side and sit at the side's base plus the field
// number; higher numbers are shared columns and are used directly as indexes.
const QString& columnText(const ListRow& row, int base, int field)
{
    return row.sub[std::size_t(field < kBlockFieldCount ? base + field : field)];
}

// Maps the options' encoding combo to an ID3v2 encoding byte: index 2 gives 3, index 1 gives 1,
// and anything else gives 0.
int comboEncoding(const TagOptions& o) { return o.encodingIndex == 2 ? 3 : (o.encodingIndex == 1 ? 1 : 0); }
// A version index of 0 or less gives 0, which writePlainFile takes to mean the RIFF wrapper;
// otherwise index 1 gives 2 and index 2 gives 3.
int versionOfIndex(int index) { return index <= 0 ? 0 : index + 1; }

bool isWaveExtension(const QString& ext) { return ext == QLatin1String(".wav"); }

// A path with its extension (".mp3", ".rmp") replaced.
QString withExtension(const QString& path, const char* ext)
{
    // A dot before the last slash belongs to a directory name, so the extension is appended:
    // "/a.b/song" with ".mp3" becomes "/a.b/song.mp3".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (dot < 0 || dot < slash)
        return path + QLatin1String(ext);
    return path.left(dot) + QLatin1String(ext);
}

// Stats the file and makes sure it may be written: the read-only question (lifting the
// owner's write permission when the answers allow), "file in use", system errors.
Access checkAccess(RowJob& job, bool& lifted)
{
    lifted = false;
    int error = 0;
    // The stamp read here is also the size that commit compares against and the stamp passed on to
    // CommitFilePlan.
    if (!ReadFileStamp(job.path, job.stamp, &error, job.ops)) {
        job.showError(job.path, error);
        return Access::Failed;
    }
    // Kept so that RunRowJob can restore the mode after the write bit was lifted.
    job.originalMode = job.stamp.mode;
    // A file that cannot be read cannot be written either, whatever its write bit
    // says; its true reason comes before any read-only question.
    const int readable = job.ops.open(nativePath(job.path).constData(), O_RDONLY | O_CLOEXEC);
    if (readable < 0) {
        error = errno;
        job.showError(job.path, error);
        return Access::Failed;
    }
    job.ops.close(readable);
    if (IsReadOnly(job.stamp)) {
        WriterContext& ctx = job.ctx;
        bool lift = false;
        // After an "All" answer, the stored checkbox choice decides every later read-only file
        // without asking again.
        if (ctx.answeredAll) {
            if (!ctx.processReadOnly)
                return Access::Skip;
            lift = true;
        } else {
            Question q;
            q.title = ctx.readOnlyTitle.isEmpty() ? kReadOnlyTitle : ctx.readOnlyTitle;
            q.text = job.path + (ctx.readOnlyText.isEmpty() ? kReadOnlyText : ctx.readOnlyText);
            q.buttons = {Answer::All, Answer::Yes, Answer::No, Answer::Cancel};
            q.checkBoxText = kReadOnlyCheck;
            q.checkBoxChecked = ctx.processReadOnly;
            q.icon = PromptIcon::Warning;
            const Answer a = ctx.prompt.Ask(q);
            // Abort refuses this file only; Cancel also stops the whole run through ctx.cancelled.
            if (a == Answer::Abort)
                return Access::Refused;
            if (a == Answer::Cancel) {
                ctx.cancelled = true;
                return Access::Cancel;
            }
            if (a == Answer::All || a == Answer::Yes)
                ctx.processReadOnly = q.checkBoxChecked;
            if (a == Answer::All)
                ctx.answeredAll = true;
            // Yes or All proceed only when the checkbox is ticked; No, or an unticked box, skips
            // the file.
            if (!((a == Answer::All || a == Answer::Yes) && q.checkBoxChecked))
                return Access::Skip;
            lift = true;
        }
        if (lift) {
            // Only the owner's write bit is added. The lifted flag tells RunRowJob to put the
            // original mode back.
            if (!SetFileMode(job.path, job.stamp.mode | S_IWUSR, &error, job.ops)) {
                job.showError(job.path, error);
                return Access::Failed;
            }
            lifted = true;
        }
    }
    // Opening for writing and closing again detects a file held by another process before any new
    // file is built.
    const int fd = job.ops.open(nativePath(job.path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        if (error == ETXTBSY || error == EBUSY)
            job.ctx.prompt.ShowMessage(kInUseTitle, job.path + kInUseText, PromptIcon::Information);
        else
            job.showError(job.path, error);
        return Access::Failed;
    }
    job.ops.close(fd);
    return Access::Ok;
}

// The v1 side: fields in the order title, artist, album, genre, track, year, comment.
void applyV1Fields(RowJob& job, unsigned mask, V1Block& block)
{
    // kFields sets the order; fields ID3v1 does not hold, and fields without a change bit, are
    // passed over.
    for (const FieldSpec& f : kFields) {
        if (!f.inV1() || !(mask & f.changeBit))
            continue;
        QString text = columnText(job.row, job.v1b, f.field);
        const bool plainText = f.field != FieldGenre && f.field != FieldTrack;
        // The genre column holds a name, while the block stores its number.
        if (f.field == FieldGenre)
            text = QString::number(V1GenreNumber(text, job.ctx.genres));
        SetV1Field(block, f.id23, text);
        // The typed text and the text the block reads back go to noteStored; genre and track are
        // converted first, so they are left out.
        if (plainText)
            job.noteStored(job.v1b + f.field, text, V1FieldText(ByteView(block), f.id23, job.ctx.genres));
    }
}

void finishV1(RowJob& job, const V1Block& block)
{
    // The whole v1 side has been written, so its mark is cleared outright rather than bit by bit.
    job.row.sub[std::size_t(job.v1b + FieldChanged)] = QStringLiteral("0");
    // The kind the loader will show for this block.
    job.row.sub[std::size_t(job.v1b + FieldTagKind)] =
        block[126] != 0 ? QStringLiteral("v1.1") : QStringLiteral("v1.0");
}

int targetTextCode(const RowJob& job)
{
    // A new tag takes its encoding from the options.
    if (job.newTag)
        return comboEncoding(job.ctx.options);
    // An unknown name gives -1. A row already showing a v2 tag then falls back to the options'
    // encoding; any other row keeps -1.
    int code = TextCodeFromName(job.row.sub[ColTextCode]);
    if (code < 0 && job.row.sub[std::size_t(job.v2b + FieldTagKind)].contains(QLatin1String("v2.")))
        code = comboEncoding(job.ctx.options);
    return code;
}

QString v2Text(const RowJob& job, const FieldSpec& f)
{
    QString text = columnText(job.row, job.v2b, f.field);
    if (f.field == FieldGenre && job.ctx.options.genreAsReference)
        text = id3v2::GenreAsReference(text, job.ctx.genres);
    return text;
}

// What the picture field asks for; existing: the file's present picture, read only
// for "info".
template <typename ReadExisting>
PictureResult preparePicture(const RowJob& job, unsigned mask, ReadExisting readExisting)
{
    PictureResult r;
    if (!(mask & ChangeBit(ColPicture)))
        return r;
    r.requested = true;
    const QString& state = job.row.sub[ColPicture];
    std::optional<Bytes> existing;
    // Only the "info" state reads the picture already in the file; the other states do not need
    // it, so the file is not read for nothing.
    if (state == kPictureInfo)
        existing = readExisting();
    r.prepared = PreparePictureData(state, existing);
    return r;
}

void finishPicture(RowJob& job, const PictureResult& pic, bool stillHasPicture)
{
    if (!pic.requested)
        return;
    // The state before it is overwritten; the thumbnail is built from it.
    const QString state = job.row.sub[ColPicture];
    switch (pic.prepared.action) {
    case PreparedPicture::Action::Write:
        job.row.sub[ColPicture] = kPicturePresent;
        // A thumbnail is made only when the list shows pictures and the state names a picture
        // source rather than "info".
        if (job.ctx.options.listPictures && state != kPictureInfo)
            job.row.thumbnail = MakeListThumbnail(state);
        break;
    case PreparedPicture::Action::Remove:
        job.row.sub[ColPicture] = QString();
        job.row.sub[ColPictureDescription] = QString();
        job.row.thumbnail.clear();
        break;
    case PreparedPicture::Action::Nothing:
        // A picture file that vanished: the row shows what the file holds.
        job.row.sub[ColPicture] = stillHasPicture ? kPicturePresent : QString();
        break;
    }
}

// The ID3v2 side of a tag being edited: every changed field, then the picture, then
// the URL, in the writer's order.
bool applyV2ToTag(RowJob& job, unsigned mask, id3v2::EditableTag& tag, const PictureResult& pic)
{
    id3v2::EncodingChoice choice;
    // One encoding choice for every text frame: the options' encoding and byte order, plus the
    // code the row already uses.
    choice.comboEncoding = comboEncoding(job.ctx.options);
    choice.littleEndian = job.ctx.options.littleEndian;
    choice.rowTextCode = targetTextCode(job);
    for (const FieldSpec* spec : FieldsInV2WriteOrder()) {
        const FieldSpec& f = *spec;
        if (!(mask & f.changeBit))
            continue;
        if (f.field == ColPicture) {
            if (pic.prepared.action == PreparedPicture::Action::Remove) {
                (void)id3v2::SetPictureFrame(tag, std::nullopt); // the written file is checked for it
            } else if (pic.prepared.action == PreparedPicture::Action::Write) {
                std::optional<Bytes> content = PictureFrameContent(pic.prepared.kind, pic.prepared.data,
                                                                   job.row.sub[ColPictureDescription], tag.version);
                if (content)
                    (void)id3v2::SetPictureFrame(tag, content); // the written file is checked for it
            }
            continue;
        }
        // NoPosition ends the whole row: returning false makes the caller fail it, and RunRowJob
        // then restores the row.
        if (id3v2::SetFrameText(tag, f.id23, v2Text(job, f), choice) == id3v2::FrameChange::NoPosition) {
            job.ctx.prompt.ShowMessage(kApplicationTitle, kNoPositionText, PromptIcon::Warning);
            return false;
        }
    }
    return true;
}

void applyV2ToRiff(RowJob& job, unsigned mask, riff::RiffImage& image)
{
    for (const FieldSpec* spec : FieldsInV2WriteOrder()) {
        const FieldSpec& f = *spec;
        // The track lives in the ID3v1 block and INFO holds no picture.
        if (!(mask & f.changeBit) || !f.riffInfo)
            continue;
        const QString text = v2Text(job, f);
        // The INFO chunk id that corresponds to the ID3v2 frame id.
        const std::string_view id = riff::InfoIdFor(f.id23);
        riff::SetInfoText(image, id, text);
        // Genre is passed over here, since v2Text may have rewritten it as a reference.
        if (f.field != FieldGenre)
            job.noteStored(f.field < kBlockFieldCount ? job.v2b + f.field : f.field, text,
                           riff::GetInfoText(image.list, id));
    }
}

void finishV2(RowJob& job, const QString& kind)
{
    job.row.sub[std::size_t(job.v2b + FieldChanged)] = QStringLiteral("0");
    job.row.sub[std::size_t(job.v2b + FieldTagKind)] = kind;
}

// Renames the file after it changed form; an existing file of the new name is never
// replaced. The row follows the file.
void renameTo(RowJob& job, const char* ext)
{
    const QString newPath = withExtension(job.path, ext);
    // The extension is already the target one, so there is nothing to rename.
    if (newPath == job.path)
        return;
    int error = 0;
    // On failure the file keeps its name and the row keeps its path; the write itself has already
    // happened.
    if (!RenameFile(job.path, newPath, &error, job.ops)) {
        job.showError(newPath, error);
        return;
    }
    job.path = newPath;
    job.row.sub[ColPath] = newPath;
}

Written commit(RowJob& job, const FilePlan& plan)
{
    // Nothing is written when the plan rebuilds the file at its present size from original pieces
    // only, such as an untouched tag, the audio and the old v1 block.
    bool anything = PlanSize(plan) != job.stamp.size;
    for (const Piece& p : plan)
        anything = anything || !p.original;
    if (!anything)
        return Written::Nothing;
    CommitOptions options;
    options.stamp = job.ctx.options.stamp;
    // A file that may be renamed after its write must be in place first.
    const bool mayRename = job.ext == QLatin1String(".rmp") ||
                           (job.ext == QLatin1String(".mp3") && job.ctx.options.renameToRmp);
    if (!mayRename)
        options.batch = job.ctx.fileBatch;
    const WriteStatus s = CommitFilePlan(job.path, plan, job.stamp, options, job.ops);
    if (!s.ok) {
        job.showError(job.path, s.error);
        return Written::Failed;
    }
    return Written::Ok;
}

void appendV1Piece(FilePlan& plan, const std::optional<V1Block>& block, bool changed, std::uint64_t v1At,
                   bool hadV1)
{
    // A changed block is written from memory; otherwise an existing block is copied from v1At;
    // with neither, no v1 piece is added.
    if (changed && block)
        plan.push_back(Piece::memory(Bytes(block->begin(), block->end())));
    else if (hadV1)
        plan.push_back(Piece::source(v1At, kV1Bytes));
}

// Reads the trailing ID3v1 block when it lies at or after `notBefore`.
std::optional<V1Block> readTrailingV1(FileReader& file, std::uint64_t notBefore)
{
    const std::uint64_t size = file.size();
    // Checking the size first avoids unsigned wrap-around: a 100-byte file is smaller than a block
    // and gives none. notBefore keeps the last 128 bytes from being taken out of a tag or ASF
    // header that reaches that far.
    if (size < kV1Bytes || size - kV1Bytes < notBefore)
        return std::nullopt;
    V1Block block{};
    if (file.readAt(size - kV1Bytes, block.data(), kV1Bytes) != kV1Bytes || !IsV1Block(ByteView(block)))
        return std::nullopt;
    return block;
}

// Registers the batch in the context so that commit can add writes to it until the batch is
// finished.
RunBatch::RunBatch(WriterContext& context)
    : context_(context), batch_(context.fileOps ? *context.fileOps : FileOps::system())
{
    context_.fileBatch = &batch_;
}

// Finishes pending writes, with their failure messages, before the context forgets the batch.
RunBatch::~RunBatch()
{
    finish();
    context_.fileBatch = nullptr;
}

// Flushes only when the batch is full, and returns the number of files that failed.
int RunBatch::afterRow() { return batch_.full() ? finish() : 0; }

int RunBatch::finish()
{
    // Each failed file gets its own message box.
    const std::vector<FileBatch::Failure> failures = batch_.Finish();
    for (const FileBatch::Failure& f : failures)
        context_.prompt.ShowMessage(kApplicationTitle, f.path + QLatin1Char('\n') + systemErrorText(f.error),
                                    PromptIcon::Error);
    return int(failures.size());
}

std::optional<HeadTagToChange> OpenHeadTagToChange(RowJob& job, FileReader& file, const QString& brokenText,
                                                   const QString& unchangeableText, Written& w)
{
    HeadTagToChange out;
    out.head = id3v2::ReadHeadTag(file);
    // w is set before any return, so the caller always reads a defined result.
    w = Written::Nothing;
    switch (out.head.status) {
    case id3v2::HeadTag::Status::None:
        return std::nullopt;
    case id3v2::HeadTag::Status::ReadError:
        job.showError(job.path, out.head.error);
        w = Written::Failed;
        return std::nullopt;
    case id3v2::HeadTag::Status::Ok:
        break;
    // Any other status (a size past the end, too large, or malformed) refuses the file with the
    // caller's text.
    default:
        job.refuse(brokenText);
        return std::nullopt;
    }
    out.tag = id3v2::OpenTag(out.head.bytes);
    // A tag of version 4 or higher with an unchangeable kind, or with a footer ("3DI"), is
    // refused, and the kind is shown in the row.
    if (out.head.header.version >= 4) {
        QString kind = out.tag ? id3v2::UnchangeableTagKind(*out.tag) : QString();
        if (kind.isEmpty() && (out.head.header.flags & id3v2::kFlagFooter))
            kind = QStringLiteral("3DI");
        if (!kind.isEmpty()) {
            job.row.sub[std::size_t(job.v2b + FieldTagKind)] = kind;
            job.refuse(unchangeableText);
            return std::nullopt;
        }
    }
    return out;
}

// A file with an ID3v2 tag.
Written writeId3v2File(RowJob& job, FileReader& file, bool doV1, bool doV2)
{
    WriterContext& ctx = job.ctx;
    // The tag is read again here; the head bytes only showed that the file starts with "ID3".
    const id3v2::HeadTag head = id3v2::ReadHeadTag(file);
    switch (head.status) {
    case id3v2::HeadTag::Status::Ok:
        break;
    case id3v2::HeadTag::Status::None:
        return Written::Nothing;
    case id3v2::HeadTag::Status::ReadError:
        job.showError(job.path, head.error);
        return Written::Failed;
    case id3v2::HeadTag::Status::PastEnd:
    case id3v2::HeadTag::Status::TooLarge:
    case id3v2::HeadTag::Status::BadSize:
        // Writing would either cut the tag or hide the audio behind it.
        job.ctx.prompt.ShowMessage(kApplicationTitle, job.path + kTagSizeText, PromptIcon::Error);
        return Written::Failed;
    }
    const std::uint64_t size = file.size();
    const std::uint64_t tagLength = head.length;
    const Bytes& tagBytes = head.bytes;
    // A v1 block is searched for only after the end of the tag.
    std::optional<V1Block> v1 = readTrailingV1(file, tagLength);
    const bool hadV1 = v1.has_value();
    // Without a block, the audio runs to the end of the file, and a new block would be appended
    // there.
    const std::uint64_t v1At = hadV1 ? size - kV1Bytes : size;

    const unsigned mask1 = maskOf(job.row.sub[std::size_t(job.v1b + FieldChanged)]);
    const unsigned mask2 = maskOf(job.row.sub[std::size_t(job.v2b + FieldChanged)]);
    bool v1Changed = false;
    // A missing block is created, so writing the v1 side adds one to the file.
    if (doV1) {
        if (!v1)
            v1 = NewV1Block();
        applyV1Fields(job, mask1, *v1);
        finishV1(job, *v1);
        v1Changed = true;
    }

    std::optional<Bytes> rendered;
    bool inPlaceTag = false;
    PictureResult pic;
    std::optional<id3v2::EditableTag> tag;
    if (doV2) {
        tag = id3v2::OpenTag(tagBytes);
        const QString unchangeable = tag ? id3v2::UnchangeableTagKind(*tag) : QString();
        if (!tag) {
            // A version this program does not write: the tag stays, the change stays pending.
            job.refuse(kUnknownVersionText);
        } else if (!unchangeable.isEmpty()) {
            job.row.sub[std::size_t(job.v2b + FieldTagKind)] = unchangeable;
            job.refuse(kSeekTagText);
        } else {
            id3v2::EstimatedTexts texts;
            // The texts of the fields that EstimateGrowth weighs, taken from this side of the row.
            for (std::size_t i = 0; i < texts.size(); ++i)
                texts[i] = columnText(job.row, job.v2b, id3v2::kEstimatedFields[i]->field);
            // The last argument is true when the row's target code is kCodeUtf16Be.
            const long estimate =
                id3v2::EstimateGrowth(tag->tag, tag->version, texts, targetTextCode(job) == kCodeUtf16Be);
            const long padding = id3v2::PaddingSize(tag->tag);
            const int version = tag->version;
            // The existing picture is read from the tag before any frame is changed.
            pic = preparePicture(job, mask2, [&] { return FirstPictureData(tag->tag, version); });
            const bool pictureChange = pic.requested && pic.prepared.action != PreparedPicture::Action::Nothing;
            // The mode depends on the tag's flags, its present padding, the estimate, the padding
            // option, and whether a picture changes.
            const id3v2::WriteMode mode =
                id3v2::ChooseWriteMode(tag->flags(), padding, estimate, ctx.options.padding, pictureChange);
            if (!applyV2ToTag(job, mask2, *tag, pic))
                return Written::Failed;
            const int p = ctx.options.padding;
            // Extra padding is added only when no picture changes, the option exceeds 128, and the
            // estimate is below the option: an option of 512 with an estimate of 100 adds 512
            // bytes, while an estimate of 600 adds none.
            const std::uint32_t addPadding =
                (!pictureChange && p > 128 && estimate < p) ? std::uint32_t(p) : 0;
            // The in-place rendering is tried first; inPlaceTag records whether it fitted.
            if (mode == id3v2::WriteMode::InPlace)
                rendered = id3v2::RenderTag(*tag, true);
            inPlaceTag = rendered.has_value();
            if (!rendered) // also when the frames as built outgrow the padding
                rendered = id3v2::RenderTag(*tag, false, addPadding);
            if (!rendered) {
                // No rendering fits, and this is reported as a file too large.
                job.showError(job.path, EFBIG);
                return Written::Failed;
            }
        }
    }

    FilePlan plan;
    // The plan is the tag (new or original bytes), then the audio between the tag and the v1
    // block, then the v1 block.
    if (rendered)
        plan.push_back(Piece::memory(*rendered));
    else
        plan.push_back(Piece::source(0, tagLength));
    if (v1At > tagLength)
        plan.push_back(Piece::source(tagLength, v1At - tagLength));
    appendV1Piece(plan, v1, v1Changed, v1At, hadV1);

    const Written w = commit(job, plan);
    if (w != Written::Ok)
        return w;
    if (rendered) {
        // The written tag is parsed back so that the text code and picture the row shows match
        // what was stored.
        const std::optional<id3v2::EditableTag> written = id3v2::OpenTag(*rendered);
        finishV2(job, QStringLiteral("v2.") + QString::number(tag->version));
        if (written)
            job.row.sub[ColTextCode] = TextCodeName(id3v2::CombinedTextCode(*written));
        // An in-place tag keeps its size; otherwise the size column becomes the tag length minus
        // its 10-byte header.
        if (!inPlaceTag)
            job.row.sub[ColTagSize] = QString::number(rendered->size() - 10);
        // Byte 5 is the flag byte of the tag header.
        job.row.sub[ColUnsync] = ((*rendered)[5] & id3v2::kFlagUnsync) ? kPicturePresent : QString();
        finishPicture(job, pic, written && FirstPictureData(written->tag, written->version).has_value());
    }
    // A .rmp file gets the .mp3 name after any successful write on this path, since it now holds
    // an ID3v2 tag.
    if (job.ext == QLatin1String(".rmp"))
        renameTo(job, ".mp3");
    return Written::Ok;
}

// Writes a RIFF image, or names the file and the reason it is refused.
Written commitRiff(RowJob& job, const riff::RiffImage& image)
{
    const riff::RiffPlan rendered = riff::RenderRiff(image);
    if (rendered.refusal != riff::RiffRefusal::None) {
        job.ctx.prompt.ShowMessage(kApplicationTitle, job.path + QLatin1Char('\n') + riff::RefusalText(rendered.refusal),
                                   PromptIcon::Error);
        return Written::Failed;
    }
    return commit(job, rendered.plan);
}

Written writeRiffFile(RowJob& job, FileReader& file, bool doV1, bool doV2, bool wave)
{
    WriterContext& ctx = job.ctx;
    const riff::ChunkOffsets chunks = riff::FindRiffChunks(file, riff::Find::Both);
    if (wave) {
        // WAVE files carry no ID3v1 block; one without audio data is not written at all.
        if (doV1)
            job.row.sub[std::size_t(job.v1b + FieldChanged)] = QStringLiteral("0");
        // From here on the v1 side is out of play; its mark was cleared above, so the row no
        // longer shows a change that cannot be written.
        doV1 = false;
        if (chunks.data < 0) {
            if (doV2)
                job.refuse(kNoWaveDataText);
            return Written::Nothing;
        }
    }
    if (!wave && chunks.data < 0) {
        // Without a data chunk nothing tells where the audio lies: a LIST or ID3v1 block
        // could land inside it.
        job.refuse(kNoRiffMp3DataText);
        return Written::Nothing;
    }
    // A failure to open the RIFF image is reported as a file too large.
    std::optional<riff::RiffImage> image = riff::OpenRiff(file, chunks);
    if (!image) {
        job.showError(job.path, EFBIG);
        return Written::Failed;
    }
    const unsigned mask1 = maskOf(job.row.sub[std::size_t(job.v1b + FieldChanged)]);
    const unsigned mask2 = maskOf(job.row.sub[std::size_t(job.v2b + FieldChanged)]);
    if (doV1) {
        // An existing block inside the image is edited, or a fresh one is made; v1InsideRiff tells
        // PutV1Block where to place it.
        V1Block block = riff::GetV1Block(*image).value_or(NewV1Block());
        applyV1Fields(job, mask1, block);
        riff::PutV1Block(*image, block, ctx.options.v1InsideRiff);
        finishV1(job, block);
    }
    if (doV2)
        applyV2ToRiff(job, mask2, *image);

    // Both sides go into one image and one commit.
    const Written w = commitRiff(job, *image);
    if (w != Written::Ok)
        return w;
    if (doV2) {
        finishV2(job, QStringLiteral("riff"));
        job.row.sub[ColTextCode] = QString();
        // The size column is the LIST size plus 8 for .wav and plus 20 otherwise.
        job.row.sub[ColTagSize] = QString::number(riff::ListSize(*image) + (job.ext == QLatin1String(".wav") ? 8 : 20));
        // Only an .mp3 that is a RIFF MP3 is renamed to .rmp, and only with the option set.
        if (job.ext == QLatin1String(".mp3") && image->form == riff::Form::Rmp3 && ctx.options.renameToRmp)
            renameTo(job, ".rmp");
    }
    return Written::Ok;
}

// A file with neither an ID3v2 tag nor a RIFF header: a plain MP3 (or a file of
// another kind carrying only an ID3v1 block).
Written writePlainFile(RowJob& job, FileReader& file, bool doV1, bool doV2)
{
    WriterContext& ctx = job.ctx;
    if (isWaveExtension(job.ext)) {
        // A WAVE file that is not RIFF has no chunks to write into.
        if (doV1)
            job.row.sub[std::size_t(job.v1b + FieldChanged)] = QStringLiteral("0");
        // Both marks are cleared, since nothing can be written to such a file.
        if (doV2)
            job.row.sub[std::size_t(job.v2b + FieldChanged)] = QStringLiteral("0");
        return Written::Nothing;
    }
    const std::uint64_t size = file.size();
    // The ASF extent keeps the v1 search past the ASF header and is used to guard the data object
    // below.
    const asf::AsfExtent asfExtent = asf::ReadAsfExtent(file);
    std::optional<V1Block> v1 = readTrailingV1(file, asfExtent.headerEnd);
    const bool hadV1 = v1.has_value();
    const std::uint64_t v1At = hadV1 ? size - kV1Bytes : size;
    const unsigned mask1 = maskOf(job.row.sub[std::size_t(job.v1b + FieldChanged)]);
    const unsigned mask2 = maskOf(job.row.sub[std::size_t(job.v2b + FieldChanged)]);
    const bool isWma = job.ext == QLatin1String(".wma");
    if (doV1 && hadV1 && asfExtent.dataEnd > v1At) {
        // The block's bytes are also the data object's: rewriting it changes the audio.
        job.refuse(kV1InAsfDataText);
        // The v1 side is dropped, but the v2 side still goes ahead when it was asked for.
        doV1 = false;
        if (!doV2)
            return Written::Nothing;
    }
    if (doV1 && !hadV1 && !asfExtent.dataEndsInFile) {
        // A block appended after a data object that claims more than the file holds
        // would be played as audio.
        job.refuse(kAsfDataText);
        doV1 = false;
        if (!doV2)
            return Written::Nothing;
    }

    bool v1Changed = false;
    if (doV1) {
        if (!v1)
            v1 = NewV1Block();
        applyV1Fields(job, mask1, *v1);
        finishV1(job, *v1);
        v1Changed = true;
    }

    // Version 0 (an index of 0 or less) puts the v2 side into a RIFF MP3 wrapper instead of an
    // ID3v2 tag.
    const int version = versionOfIndex(ctx.options.versionIndex);
    if (doV2 && mask2 != 0 && !isWma && version == 0) {
        // Wraps bytes 0 to v1At, which is the body without its trailing block; the block itself is
        // placed as v1InsideRiff says.
        riff::RiffImage image = riff::WrapAsRiffMp3(0, v1At, v1, ctx.options.v1InsideRiff);
        applyV2ToRiff(job, mask2, image);
        const Written w = commitRiff(job, image);
        if (w != Written::Ok)
            return w;
        finishV2(job, QStringLiteral("riff"));
        job.row.sub[ColTextCode] = QString();
        // LIST size plus 20, the same as for RIFF MP3 files in writeRiffFile.
        job.row.sub[ColTagSize] = QString::number(riff::ListSize(image) + 20);
        if (job.ext == QLatin1String(".mp3") && ctx.options.renameToRmp)
            renameTo(job, ".rmp");
        return Written::Ok;
    }

    std::optional<Bytes> rendered;
    PictureResult pic;
    std::optional<id3v2::EditableTag> tag;
    if (doV2 && mask2 != 0 && !isWma) {
        // A fresh tag of the chosen version; there is no existing picture to read.
        tag = id3v2::NewTag(version, ctx.options.unsynchronise);
        pic = preparePicture(job, mask2, [] { return std::optional<Bytes>(); });
        if (!applyV2ToTag(job, mask2, *tag, pic))
            return Written::Failed;
        if (tag->tag.size() > 10) { // a tag without frames is not worth adding
            rendered = id3v2::RenderTag(*tag, false);
            if (!rendered) {
                job.showError(job.path, EFBIG);
                return Written::Failed;
            }
        }
    }

    FilePlan plan;
    if (rendered)
        plan.push_back(Piece::memory(*rendered));
    // The plan is the new tag if there is one, then the body up to the old block, then the block;
    // an empty body gives no source piece.
    if (v1At > 0)
        plan.push_back(Piece::source(0, v1At));
    appendV1Piece(plan, v1, v1Changed, v1At, hadV1);
    const Written w = commit(job, plan);
    if (w != Written::Ok)
        return w;
    if (rendered) {
        finishV2(job, QStringLiteral("v2.") + QString::number(version));
        // The text code and tag size come from the tag just built.
        job.row.sub[ColTextCode] = TextCodeName(id3v2::CombinedTextCode(*tag));
        job.row.sub[ColTagSize] = QString::number(rendered->size() - 10);
        job.row.sub[ColUnsync] = ((*rendered)[5] & id3v2::kFlagUnsync) ? kPicturePresent : QString();
        // A new tag held no picture before, so a vanished picture file leaves the column empty.
        finishPicture(job, pic, false);
        // A .rmp file that now starts with an ID3v2 tag goes back to the .mp3 name.
        if (job.ext == QLatin1String(".rmp"))
            renameTo(job, ".mp3");
    }
    return Written::Ok;
}

// The WMA side: each changed field to its attribute, then commit. Any failure names
// the file and its cause and leaves the file as it was, so that the row keeps its
// changes: the file is opened without the WMA gate, whose open-failure box stays
// silent for MPEG data under a .wma name and shows no cause.
WmaResult writeWmaSide(RowJob& job, bool clearFirst)
{
    WriterContext& ctx = job.ctx;
    const unsigned mask = maskOf(job.row.sub[std::size_t(job.v2b + FieldChanged)]);
    auto fail = [&](const QString& cause) {
        ctx.prompt.ShowMessage(kApplicationTitle, job.path + QLatin1Char('\n') + cause, PromptIcon::Error);
        return WmaResult::Failed;
    };
    // The gate's error count is reset, since the file is opened here without the gate.
    if (ctx.wmaGate)
        ctx.wmaGate->ResetErrorCount();
    WmaOpenResult opened = OpenWmaEditor(job.path);
    if (!opened)
        return fail(WmaOpenFailureText(opened));
    WmaEditor& editor = *opened.editor;
    // clearFirst drops the known attributes before the marked fields are written.
    if (clearFirst)
        DeleteKnownWmaAttributes(editor, true);
    const PictureResult pic = preparePicture(job, mask, [&]() -> std::optional<Bytes> {
        WmaPicture p = ReadWmaPicture(editor);
        if (!p.found)
            return std::nullopt;
        return p.data;
    });
    // The first attribute the header could not take; nothing is committed then.
    QString refused;
    // Keeps only the first failing attribute name; later writes still run but do not replace it.
    auto check = [&](bool ok, const QString& name) {
        if (!ok && refused.isEmpty())
            refused = name;
    };
    for (const FieldSpec* spec : FieldsInV2WriteOrder()) {
        const FieldSpec& f = *spec;
        if (!(mask & f.changeBit))
            continue;
        const QString text = v2Text(job, f);
        if (f.field == FieldTrack) {
            // The WM/Track question is asked unless All was answered. No switches the option to
            // WM/TrackNumber for the rest of the run.
            if (WmaAttributeFor(u"TRCK", true, ctx.options) == QLatin1String("WM/Track") && !ctx.answeredAll) {
                Question q;
                q.title = kWmaTrackTitle;
                q.text = kWmaTrackText;
                q.buttons = {Answer::All, Answer::Yes, Answer::No, Answer::Cancel};
                const Answer a = ctx.prompt.Ask(q);
                if (a == Answer::Abort) {
                    (void)CloseWmaEditor(editor); // nothing written yet
                    return WmaResult::Skipped;
                }
                if (a == Answer::Cancel) {
                    ctx.cancelled = true;
                    (void)CloseWmaEditor(editor); // nothing written yet
                    return WmaResult::Cancelled;
                }
                if (a == Answer::All)
                    ctx.answeredAll = true;
                else if (a == Answer::No)
                    ctx.options.wmaTrackNumberAttr = true;
            }
            // A track that is not a decimal number is written as -1; with the WM/TrackNumber
            // attribute, a 0 becomes 1.
            bool ok = false;
            int value = text.toInt(&ok, 10);
            if (!ok)
                value = -1;
            if (ctx.options.wmaTrackNumberAttr && value == 0)
                value = 1;
            // The attribute is looked up again, since the answer above may have changed the
            // option.
            const QString name = WmaAttributeFor(u"TRCK", true, ctx.options);
            check(WriteWmaNumber(editor, name, value), name);
        } else if (f.field == ColPicture) {
            const QString name = QStringLiteral("WM/Picture");
            if (pic.prepared.action == PreparedPicture::Action::Remove)
                DeleteWmaAttribute(editor, name);
            else if (pic.prepared.action == PreparedPicture::Action::Write)
                check(WriteWmaPicture(editor, pic.prepared.data, job.row.sub[ColPictureDescription]), name);
        } else if (f.field == ColUrl) {
            check(WriteWmaWebLink(editor, text), QStringLiteral("WM/UserWebURL"));
        } else {
            // Other fields map from their ID3v2 id to an attribute name; an empty name means the
            // field has no attribute and is skipped.
            const QString name = WmaAttributeFor(QString::fromLatin1(f.id23.data(), qsizetype(f.id23.size())), true,
                                                 ctx.options);
            if (!name.isEmpty())
                check(WriteWmaText(editor, name, text), name);
        }
    }
    // Any refused attribute discards every edit, so the row keeps its pending changes.
    if (!refused.isEmpty()) {
        (void)CloseWmaEditor(editor); // the edits are dropped, not written: the failure says why
        return fail(QString::fromUtf16(wmamsg::kSetFailed) + QStringLiteral(" (") + refused + QLatin1Char(')'));
    }
    // Read before the commit, while the editor still holds the header.
    const bool stillHasPicture = ReadWmaPicture(editor).found;
    const WmaStatus status = CommitWmaEditor(editor, ctx.options.stamp);
    // When the status carries no system error code, EIO is shown instead.
    if (!status.ok)
        return fail(QString::fromUtf16(wmamsg::kWriteFailed) + QLatin1Char('\n') +
                    systemErrorText(status.error != 0 ? status.error : EIO));
    finishV2(job, QStringLiteral("wma"));
    job.row.sub[ColTextCode] = QString();
    finishPicture(job, pic, stillHasPicture);
    return WmaResult::Ok;
}

} // namespace writing

using namespace writing;

QString TextLossReport(const std::vector<TextLoss>& losses)
{
    // At most 40 entries are listed: with 45 losses, the report shows 40 and a closing line
    // counting the other 5.
    constexpr std::size_t kShown = 40;
    QString text = QStringLiteral("次の項目は、タグに保存できない文字を含むか長すぎたため、入力と異なる内容で書き込みました。\n");
    for (std::size_t i = 0; i < losses.size() && i < kShown; ++i) {
        const TextLoss& l = losses[i];
        text += QStringLiteral("\n%1\n　%2: 「%3」→「%4」（%5）")
                    .arg(l.path, l.field, l.typed, l.stored,
                         l.cut ? QStringLiteral("切り詰め") : QStringLiteral("文字の置き換え"));
    }
    if (losses.size() > kShown)
        text += QStringLiteral("\n\nほか %1 件").arg(losses.size() - kShown);
    return text;
}

namespace writing {

RowOutcome RunRowJob(RowStore& store, int index, WriterContext& context, const RowBody& body)
{
    ListRow& row = store.row(index);
    // Path, extension and stamp start from the row; v1b and v2b are the column bases of the side
    // being shown.
    RowJob job{store, index, row, context, context.fileOps ? *context.fileOps : FileOps::system(), row.path(),
               LowerExtension(row.path()), 0, 0, FileStamp{}, 0, false, {}};
    job.v1b = v1Base(store.side());
    job.v2b = v2Base(store.side());

    WriterView* view = context.view;
    if (view)
        view->ScrollToRow(index);
    // Playback of this file is paused while it is written and resumed at the end.
    const bool suspended = view && view->SuspendPlaybackFor(job.path);

    bool lifted = false;
    const Access access = checkAccess(job, lifted);
    RowOutcome outcome = RowOutcome::Written;
    // A failed write leaves the row as it was, its changes still pending.
    const auto saved = row.sub;
    const QByteArray savedThumbnail = row.thumbnail;
    // Only a file that passed checkAccess is opened and handed to the body.
    if (access == Access::Ok) {
        row.image = kImageWriting;
        if (view) {
            view->RowChanged(index);
            view->ShowStatus(job.path);
        }
        // Lets the view paint the writing image before the write blocks.
        context.prompt.PumpEvents();

        FileReader file;
        std::uint8_t head[kHeadBytes] = {};
        Written w = Written::Nothing;
        if (!file.open(job.path)) {
            job.showError(job.path, file.error());
            w = Written::Failed;
        } else {
            FileHead fh;
            // The view is as long as the file allowed, at most 20 bytes.
            fh.bytes = ByteView(head, file.readAt(0, head, kHeadBytes));
            fh.form = riff::FormOf(fh.bytes);
            // ID3 counts only when the file is not RIFF, so a RIFF file always takes the RIFF
            // path.
            fh.id3 = fh.form == riff::Form::None && startsWith(fh.bytes, "ID3");
            fh.asf = asf::StartsWithAsfHeader(fh.bytes);
            w = body(job, file, fh, outcome);
        }
        // A failure restores the columns and thumbnail. A Skipped outcome set by the body is kept;
        // otherwise Ok becomes Written and Nothing stays Nothing.
        if (w == Written::Failed) {
            row.sub = saved;
            row.thumbnail = savedThumbnail;
            outcome = RowOutcome::Failed;
        } else if (outcome != RowOutcome::Skipped) {
            outcome = w == Written::Ok ? RowOutcome::Written : RowOutcome::Nothing;
        }
        // A refused side fails the row even when the other side was written.
        if (job.refused && outcome != RowOutcome::Skipped)
            outcome = RowOutcome::Failed;
        // Text losses are collected only for files that were actually written.
        if (w == Written::Ok)
            for (TextLoss& loss : job.losses)
                context.textLosses.push_back(std::move(loss));
    } else if (access == Access::Failed) {
        outcome = RowOutcome::Failed;
    } else {
        outcome = RowOutcome::Skipped;
    }

    if (lifted) {
        // Said, not swallowed: the file would stay writable without the user knowing.
        int error = 0;
        if (!SetFileMode(job.path, job.originalMode, &error, job.ops))
            job.showError(job.path, error);
    }
    // Runs on every path, including skips and failures.
    UpdateRowImage(row, index);
    if (suspended && view)
        view->ResumePlayback();
    if (view)
        view->RowChanged(index);
    return outcome;
}

} // namespace writing

RowOutcome WriteRow(RowStore& store, int index, WriteWhich which, WriterContext& context)
{
    // An index outside the store writes nothing.
    if (index < 0 || index >= store.count())
        return RowOutcome::Nothing;
    const ListRow& row = store.row(index);
    const unsigned mask1 = maskOf(row.sub[std::size_t(v1Base(store.side()) + FieldChanged)]);
    const unsigned mask2 = maskOf(row.sub[std::size_t(v2Base(store.side()) + FieldChanged)]);
    // A side is written only when it was asked for and its mark has a bit set.
    bool doV1 = which != WriteWhich::V2 && mask1 != 0;
    bool doV2 = which != WriteWhich::V1 && mask2 != 0;
    if (!doV1 && !doV2)
        return RowOutcome::Nothing;

    return RunRowJob(store, index, context, [&](RowJob& job, FileReader& file, const FileHead& head, RowOutcome& outcome) {
        const bool isWma = job.ext == QLatin1String(".wma");
        if (head.asf && !isWma) {
            // An ID3v2 tag or a RIFF wrapper in front of an ASF header leaves a file
            // that no program opens.
            job.showWarning(kAsfContentText);
            return Written::Failed;
        }
        // A .wav name needs a RIFF file; a file starting with ID3 is let through to the ID3v2
        // path.
        if (isWaveExtension(job.ext) && head.form == riff::Form::None && !head.id3) {
            job.showWarning(kNotWaveText);
            return Written::Failed;
        }
        // A plain .wma goes through the attribute editor, which opens the file itself, so the
        // reader is closed first.
        if (isWma && !head.id3 && head.form == riff::Form::None) {
            file.close();
            Written w = Written::Nothing;
            if (doV2) {
                const WmaResult r = writeWmaSide(job, false);
                if (r == WmaResult::Failed)
                    return Written::Failed;
                // A skipped or cancelled WMA side skips the v1 block as well.
                if (r == WmaResult::Skipped || r == WmaResult::Cancelled) {
                    outcome = RowOutcome::Skipped;
                    return Written::Nothing;
                }
                if (r == WmaResult::Ok)
                    w = Written::Ok;
            }
            if (doV1) {
                // The attributes may have rewritten the file: the block is placed anew.
                int error = 0;
                if (!ReadFileStamp(job.path, job.stamp, &error, job.ops)) {
                    job.showError(job.path, error);
                    return Written::Failed;
                }
                // The file is reopened for writePlainFile, which then handles only the v1 side.
                if (!file.open(job.path)) {
                    job.showError(job.path, file.error());
                    return Written::Failed;
                }
                const Written v1 = writePlainFile(job, file, true, false);
                // A v1 result of Nothing keeps the attribute result; Failed or Ok replaces it.
                w = v1 == Written::Nothing ? w : v1;
            }
            return w;
        }
        // A file that is RIFF by content, or has a .wav name, is written as WAVE; other RIFF forms
        // are written as RIFF MP3.
        if (head.form != riff::Form::None)
            return writeRiffFile(job, file, doV1, doV2, head.form == riff::Form::Wave || isWaveExtension(job.ext));
        if (head.id3)
            return writeId3v2File(job, file, doV1, doV2);
        return writePlainFile(job, file, doV1, doV2);
    });
}

WriteSummary WriteButtonClick(RowStore& store, WriteWhich which, WriterContext& context)
{
    WriteSummary summary;
    // Answers and cancellation from a previous click do not carry over.
    context.answeredAll = false;
    context.processReadOnly = false;
    context.cancelled = false;
    UserPrompt& prompt = context.prompt;
    prompt.Progress(store.count());
    auto tally = [&](RowOutcome o) {
        switch (o) {
        case RowOutcome::Written: ++summary.written; break;
        case RowOutcome::Skipped: ++summary.skipped; break;
        case RowOutcome::Failed: ++summary.failed; break;
        case RowOutcome::Nothing: break;
        }
    };
    for (int i = 0; i < store.count(); ++i) {
        prompt.Step();
        // Checked before each row, after the progress step.
        if (context.cancelled || prompt.Cancelled()) {
            summary.cancelled = true;
            break;
        }
        prompt.PumpEvents();
        // Rows that have not been read yet are passed over.
        if (!store.row(i).isRead())
            continue;
        if (which == WriteWhich::Both && LowerExtension(store.row(i).path()) == QLatin1String(".wma")) {
            // The attributes first, then the ID3v1 block at the end of the file.
            const RowOutcome v2 = WriteRow(store, i, WriteWhich::V2, context);
            RowOutcome v1 = RowOutcome::Nothing;
            // The v1 block is written after the attributes, unless the user cancelled or the WMA
            // side was skipped.
            if (!context.cancelled && v2 != RowOutcome::Skipped)
                v1 = WriteRow(store, i, WriteWhich::V1, context);
            // The row counts once, with Failed before Skipped before Written: a written v2 side
            // and a failed v1 side count as Failed.
            tally(v2 == RowOutcome::Failed || v1 == RowOutcome::Failed       ? RowOutcome::Failed
                  : v2 == RowOutcome::Skipped || v1 == RowOutcome::Skipped ? RowOutcome::Skipped
                  : v2 == RowOutcome::Written || v1 == RowOutcome::Written ? RowOutcome::Written
                                                                           : RowOutcome::Nothing);
        } else {
            tally(WriteRow(store, i, which, context));
        }
        if (context.cancelled) {
            summary.cancelled = true;
            break;
        }
    }
    prompt.Progress(0);
    // The collected text losses are shown once at the end and then cleared.
    if (!context.textLosses.empty()) {
        prompt.ShowMessage(kReadOnlyTitle, TextLossReport(context.textLosses), PromptIcon::Warning);
        context.textLosses.clear();
    }
    return summary;
}

} // namespace quillory

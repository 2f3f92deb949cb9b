/*
 * Removes the ID3v1 block, or the v2 side (ID3v2 head tag, RIFF wrapper or LIST chunk, WMA
 * attributes), from the selected files, and can rebuild a new tag from the row's fields.
 * DeleteSelectedTags walks the selection, asks first when the file would be left with no tag, and
 * calls DeleteTag for each row. DeleteTag runs a RowJob whose lambda sends the row to deleteV1,
 * deleteWma or deleteV2. deleteV2 then clears a WAVE LIST, unwraps a RIFF MP3, cuts the head tag,
 * or rebuilds a plain MP3. Every branch that keeps audio gets there through Kept and writeKept,
 * which sets out a FilePlan of source and memory pieces and commits it.
 */
#include "tags/TagDelete.h"

#include "media/Picture.h"
#include "media/wma/AsfGuid.h"
#include "media/wma/AsfHeader.h"
#include "media/wma/WmaEditor.h"
#include "model/Fields.h"
#include "model/UserPrompt.h"
#include "platform/FileAccess.h"
#include "tags/AudioStream.h"
#include "tags/Id3v2Frames.h"
#include "tags/Loader.h"
#include "tags/PictureFrame.h"
#include "tags/Riff.h"
#include "tags/WriterParts.h"

#include <QFileInfo>
#include <cerrno>

namespace quillory {

using namespace writing;

namespace {

// Refusal and error texts, each appended after the path or placed under it in a message.
const QString kNoSyncText = QStringLiteral("\n同期ヘッダーが見つかりませんでした。(FF,F_)");
const QString kBadTagText = QStringLiteral("\n\nID3v2 タグのサイズ欄が壊れているか、ファイルの大きさを超えています。"
                                           "\nタグを削除すると音声が失われるおそれがあるため、削除しませんでした。");
const QString kUnchangeableText = QStringLiteral("\n\nこの ID3v2.4 タグは SEEK フレームかフッターを持つため、変更できません。");
const QString kNoRiffDataText =
    QStringLiteral("\n\nこの RIFF ファイルには音声 (data チャンク) が見つからないため、タグを削除しませんでした。");
const QString kQuestionTitle = QStringLiteral("タグの削除確認");
const QString kOtherFormText = QStringLiteral("\n\nタグの後ろのデータが RIFF または WMA (ASF) の形で始まるため、タグを取り除くと"
                                             "別の形式のファイルとして読まれます。タグを削除しませんでした。");
const QString kSecondTagText = QStringLiteral("\n\nタグの後ろにもう一つ ID3v2 タグがあるため、タグを取り除くと"
                                             "その古いタグがファイルのタグとして読まれます。タグを削除しませんでした。");

// Anything but ".wav" counts, so RebuildPossible is true once any selected row is not a WAVE file.
bool isAudioRow(const QString& ext) { return ext != QLatin1String(".wav"); }

// The v2 fields a rebuilt tag gets: every one with text (the picture is carried
// apart).
unsigned rebuildMask(const RowJob& job)
{
    // Per-row fields are read at their own column and the others at job.v2b plus the field. Each
    // non-empty one adds its change bit, so a row with only title and artist text gives a mask of
    // those two bits.
    unsigned mask = 0;
    for (const FieldSpec& f : kFields) {
        if (f.field == ColPicture)
            continue;
        const int column = f.perRow() ? f.field : job.v2b + f.field;
        if (!job.row.sub[std::size_t(column)].isEmpty())
            mask |= f.changeBit;
    }
    return mask;
}

// The picture a rebuilt ID3v2 tag carries over: a picture file the row names, else
// the first picture of the old tag.
PictureResult carriedPicture(const RowJob& job, const std::optional<id3v2::EditableTag>& old)
{
    PictureResult pic;
    const QString& state = job.row.sub[ColPicture];
    // Anything in the picture column other than empty or the three markers is taken as a picture
    // file to prepare. Otherwise the old tag's first picture is copied raw, with its kind detected
    // from its bytes.
    if (!state.isEmpty() && state != kPicturePresent && state != kPictureDelete && state != kPictureInfo) {
        pic.prepared = PreparePictureData(state, std::nullopt);
    } else if (old) {
        if (std::optional<Bytes> data = FirstPictureData(old->tag, old->version)) {
            pic.prepared.action = PreparedPicture::Action::Write;
            pic.prepared.kind = DetectPictureKind(*data);
            pic.prepared.data = std::move(*data);
        }
    }
    // Set only when a write was prepared, so a picture that failed to prepare adds no picture bit
    // to the mask.
    pic.requested = pic.prepared.action == PreparedPicture::Action::Write;
    return pic;
}

// The audio and ID3v1 block of a file whose head tag or wrapper goes.
struct Kept {
    // File offsets of the bytes copied unchanged into the new file.
    std::uint64_t audioFrom = 0;
    std::uint64_t audioLength = 0;
    std::optional<V1Block> v1;
    // Where the ID3v1 block comes from in the file (a plain block after the audio);
    // UINT64_MAX: it is written from memory (it was inside the RIFF).
    std::uint64_t v1At = UINT64_MAX;
};

// The new file: a rebuilt tag (or none) in front of the kept audio and ID3v1 block,
// renamed to the extension its form calls for.
Written writeKept(RowJob& job, FileReader& file, const Kept& kept, bool rebuild,
                  const std::optional<id3v2::EditableTag>& oldTag)
{
    WriterContext& ctx = job.ctx;
    // Version 0 stands for RIFF MP3 here: a rebuild to it wraps the kept audio instead of putting
    // a tag in front.
    const int version = versionOfIndex(ctx.options.versionIndex);
    if (rebuild && version == 0) {
        // The kept v1 block goes inside or after the RIFF as the option says. The row's fields go
        // into the image, and a .mp3 is renamed to .rmp only when renameToRmp is set.
        riff::RiffImage image = riff::WrapAsRiffMp3(kept.audioFrom, kept.audioLength, kept.v1, ctx.options.v1InsideRiff);
        applyV2ToRiff(job, rebuildMask(job), image);
        const Written w = commitRiff(job, image);
        if (w != Written::Ok)
            return w;
        finishV2(job, QStringLiteral("riff"));
        if (job.ext == QLatin1String(".mp3") && ctx.options.renameToRmp)
            renameTo(job, ".rmp");
        return w;
    }
    FilePlan plan;
    std::optional<id3v2::EditableTag> tag;
    PictureResult pic;
    if (rebuild) {
        tag = id3v2::NewTag(version, ctx.options.unsynchronise);
        pic = carriedPicture(job, oldTag);
        unsigned mask = rebuildMask(job);
        if (pic.requested)
            mask |= ChangeBit(ColPicture);
        if (!applyV2ToTag(job, mask, *tag, pic))
            return Written::Failed;
        // A tag holding nothing past its header is not written, so the file may begin with the
        // kept bytes and the check below still applies.
        if (tag->tag.size() > id3v2::kHeaderBytes) {
            std::optional<Bytes> rendered = id3v2::RenderTag(*tag, false);
            if (!rendered) {
                // A tag that cannot be rendered is reported with EFBIG.
                job.showError(job.path, EFBIG);
                return Written::Failed;
            }
            plan.push_back(Piece::memory(std::move(*rendered)));
        }
    }
    // Checked only when no tag will precede the kept audio.
    if (plan.empty() && kept.audioLength) {
        // Without a tag in front the kept bytes begin the file: when they begin as
        // another container, readers would take the file for that and lose the audio.
        std::uint8_t first[16] = {};
        // The view is as long as readAt actually returned, which is up to 16 bytes and less for a
        // short file.
        const ByteView head(first, file.readAt(kept.audioFrom, first, std::size_t(std::min<std::uint64_t>(16, kept.audioLength))));
        if (startsWith(head, "RIFF") || asf::StartsWithAsfHeader(head)) {
            job.refuse(kOtherFormText);
            return Written::Nothing;
        }
        id3v2::Header second;
        // A second ID3v2 header right after the removed tag would become the file's tag.
        if (id3v2::ParseHeader(head, second)) {
            job.refuse(kSecondTagText);
            return Written::Nothing;
        }
    }
    // An empty audio range adds no piece.
    if (kept.audioLength)
        plan.push_back(Piece::source(kept.audioFrom, kept.audioLength));
    if (kept.v1) {
        // A block found after the audio is copied from the file; one that sat inside the RIFF is
        // written from memory.
        if (kept.v1At != UINT64_MAX)
            plan.push_back(Piece::source(kept.v1At, kV1Bytes));
        else
            plan.push_back(Piece::memory(Bytes(kept.v1->begin(), kept.v1->end())));
    }
    const Written w = commit(job, plan);
    if (w != Written::Ok)
        return w;
    // With rebuild the tag kind becomes, for version 3, "v2.3"; otherwise it becomes empty.
    finishV2(job, rebuild && tag ? QStringLiteral("v2.") + QString::number(version) : QString());
    // The file is plain MPEG now, whatever it was called.
    if (job.ext == QLatin1String(".rmp"))
        renameTo(job, ".mp3");
    return w;
}

// For RIFF files the block is either the trailing bytes after the RIFF, which are dropped, or the
// IID3 info entry, which is emptied. A file without one is left untouched.
Written deleteV1(RowJob& job, FileReader& file, const FileHead& head)
{
    if (head.form != riff::Form::None) {
        const riff::ChunkOffsets chunks = riff::FindRiffChunks(file, riff::Find::Both);
        std::optional<riff::RiffImage> image = riff::OpenRiff(file, chunks);
        if (!image) {
            job.showError(job.path, EFBIG);
            return Written::Failed;
        }
        if (!riff::GetV1Block(*image))
            return Written::Nothing;
        if (!image->trailing.empty())
            image->trailing.clear();
        else
            riff::SetInfoText(*image, "IID3", QString());
        const Written w = commitRiff(job, *image);
        // The v1 change mark is cleared only after a successful commit.
        if (w == Written::Ok)
            job.row.sub[std::size_t(job.v1b + FieldChanged)] = QStringLiteral("0");
        return w;
    }
    // A "TAG" inside an ASF header is the header's bytes.
    const asf::AsfExtent asfExtent = asf::ReadAsfExtent(file);
    // The trailing-block search starts no earlier than the ASF header end, or the ID3v2 tag end
    // when there is one. This keeps a "TAG" inside those bytes from being taken for a v1 block.
    std::uint64_t notBefore = asfExtent.headerEnd;
    if (head.id3) {
        const id3v2::HeadTag tag = id3v2::ReadHeadTag(file, false);
        notBefore = tag.length;
    }
    if (!readTrailingV1(file, notBefore))
        return Written::Nothing;
    // Without an ID3v2 head, ASF data that reaches into the last kV1Bytes bytes means those bytes
    // belong to the ASF data, so nothing is cut.
    if (!head.id3 && asfExtent.dataEnd > file.size() - kV1Bytes) {
        job.refuse(kV1InAsfDataText);
        return Written::Nothing;
    }
    // The new file is the old one minus its last kV1Bytes bytes.
    FilePlan plan{Piece::source(0, file.size() - kV1Bytes)};
    const Written w = commit(job, plan);
    if (w == Written::Ok)
        job.row.sub[std::size_t(job.v1b + FieldChanged)] = QStringLiteral("0");
    return w;
}

Written deleteId3v2(RowJob& job, FileReader& file, bool rebuild)
{
    Written w = Written::Nothing;
    // When no tag is opened, w already holds the refusal or failure that OpenHeadTagToChange
    // decided.
    const std::optional<HeadTagToChange> opened = OpenHeadTagToChange(job, file, kBadTagText, kUnchangeableText, w);
    if (!opened)
        return w;
    const id3v2::HeadTag& head = opened->head;
    const std::optional<id3v2::EditableTag>& old = opened->tag;
    // The audio start is looked up from the tag's end. When none is found, the bytes around the
    // tag end are shown with kNoSyncText.
    const std::optional<std::uint64_t> start = AudioStartAfterTag(file, head.length);
    if (!start) {
        job.ctx.prompt.ShowMessage(kApplicationTitle,
                                   job.path + QLatin1Char('\n') +
                                       NoAudioAfterTagText(BytesAroundText(file, head.length)),
                                   PromptIcon::Error);
        return Written::Failed;
    }
    Kept kept;
    // Example: a 10,000-byte file with a 1,024-byte tag, a v1 block and audio at 1,100 gives end
    // 9,872, audioFrom 1,100, audioLength 8,772 and v1At 9,872. Bytes 1,024 to 1,099 are dropped,
    // and min keeps audioFrom no later than end.
    kept.v1 = readTrailingV1(file, head.length);
    const std::uint64_t end = kept.v1 ? file.size() - kV1Bytes : file.size();
    kept.audioFrom = std::min(*start, end);
    kept.audioLength = end - kept.audioFrom;
    if (kept.v1)
        kept.v1At = end;
    return writeKept(job, file, kept, rebuild, old);
}

// A RIFF MP3 loses its wrapper: the audio of its data chunk stays, with the ID3v1
// block it held (inside or after it) as a plain block at the end.
Written unwrapRiffMp3(RowJob& job, FileReader& file, const riff::ChunkOffsets& chunks, bool rebuild)
{
    // An image that cannot be opened is reported with EFBIG.
    std::optional<riff::RiffImage> image = riff::OpenRiff(file, chunks);
    if (!image) {
        job.showError(job.path, EFBIG);
        return Written::Failed;
    }
    // Where readers disagree on what is audio, nothing is cut: a trailing ID3v1 block
    // that is also the data chunk's bytes, a list found inside another chunk, audio
    // whose length the file does not record.
    riff::RiffRefusal refusal = image->v1InsideChunk     ? riff::RiffRefusal::V1InsideChunk
                                : image->listInsideChunk ? riff::RiffRefusal::ListOutOfReach
                                                         : riff::RiffRefusal::None;
    // A data chunk that only the byte scan finds is no chunk the walk leads to: its
    // bytes may be anything.
    bool walked = false;
    // The data offset must be a chunk that the walk from the file start reaches with the id
    // "data".
    for (const riff::RiffChunk& c : riff::WalkRiffChunks(file, file.size()).chunks)
        walked = walked || (c.at == std::uint64_t(chunks.data) && c.idIs("data"));
    if (refusal == riff::RiffRefusal::None && !walked)
        refusal = riff::RiffRefusal::ListOutOfReach;
    Kept kept;
    kept.v1 = riff::GetV1Block(*image);
    // The limit leaves out the original trailing bytes, so the audio range never runs into a block
    // after the RIFF.
    const std::uint64_t limit = file.size() - image->originalTrailing.size();
    std::uint8_t header[8] = {};
    const std::uint64_t dataAt = std::uint64_t(chunks.data);
    if (file.readAt(dataAt, header, sizeof header) != sizeof header) {
        job.showError(job.path, EIO);
        return Written::Failed;
    }
    // The data chunk's size is read little-endian from bytes 4 to 7 of its header. A size of 0 or
    // 0xFFFFFFFF gives no audio length, so the file is refused.
    const std::uint32_t declared = readU32LE(header + 4);
    if (refusal == riff::RiffRefusal::None && (declared == 0 || declared == 0xFFFFFFFFu))
        refusal = riff::RiffRefusal::OpenAudio;
    if (refusal != riff::RiffRefusal::None) {
        job.ctx.prompt.ShowMessage(kApplicationTitle, job.path + QLatin1Char('\n') + riff::RefusalText(refusal),
                                   PromptIcon::Error);
        return Written::Failed;
    }
    // Example: data at 36, declared size 1,000,000, a 900,000-byte file and 128 trailing bytes
    // give limit 899,872, audioFrom 44, and audioLength 899,828, cut at the limit.
    kept.audioFrom = std::min(dataAt + 8, limit);
    kept.audioLength = std::min<std::uint64_t>(limit, kept.audioFrom + declared) - kept.audioFrom;
    // No old tag is passed, so a rebuilt tag carries only a picture file that the row names.
    return writeKept(job, file, kept, rebuild, std::nullopt);
}

Written deleteV2(RowJob& job, FileReader& file, const FileHead& head, bool rebuild)
{
    // A data chunk is required. A non-WAVE RIFF with a LIST, or any non-WAVE rebuild, is
    // unwrapped, so only a WAVE file reaches the LIST clearing below.
    if (head.form != riff::Form::None) {
        const riff::ChunkOffsets chunks = riff::FindRiffChunks(file, riff::Find::Both);
        // A file counts as WAVE by its form or by its .wav extension.
        const bool wave = head.form == riff::Form::Wave || job.ext == QLatin1String(".wav");
        if (chunks.data < 0) {
            job.refuse(kNoRiffDataText);
            return Written::Nothing;
        }
        if (!wave && (chunks.list >= 0 || rebuild))
            return unwrapRiffMp3(job, file, chunks, rebuild);
        if (chunks.list < 0)
            return Written::Nothing;
        std::optional<riff::RiffImage> image = riff::OpenRiff(file, chunks);
        if (!image) {
            job.showError(job.path, EFBIG);
            return Written::Failed;
        }
        image->list.clear();
        const Written w = commitRiff(job, *image);
        if (w == Written::Ok)
            finishV2(job, QString());
        return w;
    }
    if (head.id3)
        return deleteId3v2(job, file, rebuild);
    // Rebuild with no head tag: the whole file before any trailing v1 block is kept as audio from
    // offset 0.
    if (rebuild && job.ext != QLatin1String(".wma") && job.ext != QLatin1String(".wav") && !head.asf) {
        // A plain MP3 has nothing to remove; it gets the rebuilt tag.
        Kept kept;
        kept.v1 = readTrailingV1(file, 0);
        kept.audioLength = kept.v1 ? file.size() - kV1Bytes : file.size();
        if (kept.v1)
            kept.v1At = kept.audioLength;
        return writeKept(job, file, kept, true, std::nullopt);
    }
    return Written::Nothing;
}

// The WMA side: the known attributes go; with rebuild the row's fields are written
// again in the same commit (the picture stays as it is).
Written deleteWma(RowJob& job, FileReader& file, bool rebuild)
{
    // The reader is closed before the path is opened again for WMA editing.
    file.close();
    if (rebuild) {
        // The change field is set to every field with text, so writeWmaSide rewrites all of them.
        // Any result other than Ok or Failed counts as Nothing.
        job.row.sub[std::size_t(job.v2b + FieldChanged)] = QString::number(rebuildMask(job));
        switch (writeWmaSide(job, true)) {
        case WmaResult::Ok: return Written::Ok;
        case WmaResult::Failed: return Written::Failed;
        default: return Written::Nothing;
        }
    }
    WmaOpenResult opened = OpenWmaEditor(job.path);
    if (!opened) {
        job.ctx.prompt.ShowMessage(kApplicationTitle, job.path + QLatin1Char('\n') + WmaOpenFailureText(opened),
                                   PromptIcon::Error);
        return Written::Failed;
    }
    const WmaStatus status = RemoveWmaAttributes(*opened.editor, job.ctx.options.stamp);
    if (!status.ok) {
        job.showError(job.path, status.error != 0 ? status.error : EIO);
        return Written::Failed;
    }
    finishV2(job, QStringLiteral("wma"));
    return Written::Ok;
}

// Whether the side not being removed holds a tag (when it does not, the file ends up
// with none).
bool otherSideHasTag(const QString& path, DeleteSide side)
{
    // A file that cannot be opened reports a tag, so no question is asked for it.
    FileReader file;
    if (!file.open(path))
        return true; // the row's own failure will say why
    // For a v2 deletion, the other side is a "TAG" at the start of the last kV1Bytes bytes. For a
    // v1 deletion it is a .wma extension, an "ID3" start or a RIFF MP3 form.
    if (side == DeleteSide::V2) {
        std::uint8_t tail[3] = {};
        return file.size() >= kV1Bytes && file.readAt(file.size() - kV1Bytes, tail, 3) == 3 &&
               startsWith(ByteView(tail, 3), "TAG");
    }
    if (LowerExtension(path) == QLatin1String(".wma"))
        return true;
    std::uint8_t head[12] = {};
    const ByteView bytes(head, file.readAt(0, head, sizeof head));
    return startsWith(bytes, "ID3") || riff::FormOf(bytes) == riff::Form::Rmp3;
}

QString lastTagQuestion(const QString& path, DeleteSide side, bool riffKind)
{
    const bool wma = LowerExtension(path) == QLatin1String(".wma");
    // The side that would remain: deleting v1 names v2, and anything else names v1. int(side) is
    // printed as the deleted side's number.
    const int other = side == DeleteSide::V1 ? 2 : 1;
    QString text = QLatin1Char('\'') + QFileInfo(path).fileName() + QStringLiteral("'\n[ Tag v") +
                   QString::number(other) + QStringLiteral("] のタグが存在しません！！\n");
    text += wma ? QStringLiteral("[ WMA") : QStringLiteral("[ Tag v") + QString::number(int(side));
    if (riffKind && side == DeleteSide::V2)
        text += QStringLiteral(" RIFF");
    text += QStringLiteral(" ] のタグを削除すると全てのタグ情報が無くなります。\n\nそれでも削除しますか？");
    return text;
}

} // namespace

QString DeleteQuestionText(DeleteSide side, int count)
{
    // For example, with count 3 the text names 3 files and the chosen side.
    return (side == DeleteSide::V1 ? QStringLiteral("ID3 Tag v1") : QStringLiteral("ID3 Tag v2 or WMA")) +
           QStringLiteral(" の曲情報を ") + QString::number(count) + QStringLiteral(" File から削除します。");
}

bool RebuildPossible(const RowStore& store, const std::vector<int>& rows)
{
    for (int i : rows)
        if (isAudioRow(LowerExtension(store.row(i).path())))
            return true;
    return false;
}

QString NoAudioAfterTagText(const QString& bytesAround) { return bytesAround + kNoSyncText; }

RowOutcome DeleteTag(RowStore& store, int index, DeleteSide side, bool rebuild, WriterContext& context)
{
    // An index outside the store runs no job.
    if (index < 0 || index >= store.count())
        return RowOutcome::Nothing;
    return RunRowJob(store, index, context, [&](RowJob& job, FileReader& file, const FileHead& head, RowOutcome&) {
        job.newTag = rebuild;
        if (side == DeleteSide::V1)
            return deleteV1(job, file, head);
        // WAVE files never get a rebuilt tag. A .wma with neither an ID3 head nor a RIFF form goes
        // to the WMA editor.
        const bool wave = job.ext == QLatin1String(".wav");
        if (job.ext == QLatin1String(".wma") && !head.id3 && head.form == riff::Form::None)
            return deleteWma(job, file, rebuild);
        return deleteV2(job, file, head, rebuild && !wave);
    });
}

DeleteSummary DeleteSelectedTags(RowStore& store, DeleteSide side, bool rebuild, WriterContext& context,
                                 TagLoader& loader, bool askAboutLastTag, bool bothSides)
{
    DeleteSummary summary;
    const std::vector<int> rows = store.selectedIndexes();
    if (rows.empty())
        return summary;
    UserPrompt& prompt = context.prompt;
    // The shared answers are reset so that nothing from an earlier run applies to this one.
    context.answeredAll = false;
    context.processReadOnly = false;
    context.cancelled = false;
    // Once "All" is chosen, the last-tag question is not asked again in this run.
    bool answeredAll = false;
    prompt.Progress(int(rows.size()));
    RunBatch batch(context);
    for (int index : rows) {
        if (context.cancelled || prompt.Cancelled()) {
            summary.cancelled = true;
            break;
        }
        prompt.PumpEvents();
        ListRow& row = store.row(index);
        if (context.view)
            context.view->ScrollToRow(index);
        if (askAboutLastTag && !answeredAll && !otherSideHasTag(row.path(), side)) {
            Question q;
            q.title = kQuestionTitle;
            q.text = lastTagQuestion(row.path(), side,
                                     row.sub[std::size_t(v2Base(store.side()) + FieldTagKind)] == QLatin1String("riff"));
            q.buttons = {Answer::All, Answer::Yes, Answer::No, Answer::Cancel};
            q.icon = PromptIcon::Warning;
            const Answer a = prompt.Ask(q);
            if (a == Answer::Cancel) {
                summary.cancelled = true;
                break;
            }
            // No and Abort skip only this row and still advance the progress.
            if (a == Answer::No || a == Answer::Abort) {
                ++summary.skipped;
                prompt.Step();
                continue;
            }
            answeredAll = a == Answer::All;
        }
        switch (DeleteTag(store, index, side, rebuild, context)) {
        case RowOutcome::Written:
        case RowOutcome::Nothing: ++summary.processed; break;
        case RowOutcome::Skipped: ++summary.skipped; break;
        case RowOutcome::Failed: ++summary.failed; break;
        }
        prompt.Step();
        // Rows counted as processed that the batch later reports as lost are moved from processed
        // to failed. finish does the same for what is left.
        const int lost = batch.afterRow();
        summary.processed -= lost;
        summary.failed += lost;
    }
    const int lost = batch.finish();
    summary.processed -= lost;
    summary.failed += lost;
    prompt.Progress(0);
    // Rows are read again only when at least one was processed; bothSides is passed on to the
    // re-read.
    if (summary.processed > 0)
        loader.RevertRows(store, false, false, false, bothSides, &prompt);
    return summary;
}

} // namespace quillory

/*
 * Fills a list row's columns from a file's tags: an ID3v2 tag, a RIFF LIST chunk, a WMA side, or
 * the 128-byte ID3v1 block at the end. LoadRow opens the file and keeps its first 36 bytes in a
 * State, then calls readV2Side and readV1Side in an order set by the store's primary side.
 * prepareV2 runs once per row and caches the tag kind, version, flags, size and picture in that
 * State, reading the tag body into the loader's reused buffer. frameText looks fields up in that
 * buffer and folds each found frame's text code into the state. RevertRows reloads rows and drops
 * those whose files are gone.
 */
#include "tags/Loader.h"

#include "media/wma/AsfGuid.h"

#include "model/UserPrompt.h"
#include "media/AudioFormat.h"
#include "model/Fields.h"
#include "model/Genres.h"
#include "media/wma/WmaErrorGate.h"
#include "platform/Limits.h"
#include "tags/AudioStream.h"
#include "tags/Id3v1.h"
#include "tags/Id3v2Reader.h"
#include "tags/LoaderWma.h"
#include "tags/Riff.h"
#include "tags/TextEncoding.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace quillory {

namespace {

// One read serves the header, small tags and the first audio frame of most files.
constexpr std::size_t kHeadRead = 16 * 1024;
// Bodies of this size or less are not searched for a picture.
constexpr std::size_t kPictureSearchMin = 512;

// Texts forced into the tag-kind column for a side without a tag or whose file did not open, into
// the changed column on reset, and into the audio column for content that cannot be described.
const QString kNot = QStringLiteral("not");
const QString kErr = QStringLiteral("err");
const QString kZero = QStringLiteral("0");
const QString kUnknownFormat = QStringLiteral("不明");

} // namespace

// Returns the lowercased extension with its dot. It is empty when there is no dot or when the last
// dot lies in a directory name: "/x/Song.MP3" gives ".mp3", but "/a.b/c" gives empty because the
// dot (2) is before the slash (4).
QString LowerExtension(const QString& path)
{
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot).toLower();
}

// Per-row state shared by every pass of one LoadRow call. v2Prepared makes prepareV2 do its work
// only once. audioDone makes the audio format be computed once. combinedCode starts at
// kCodeUnknown and is narrowed by AND over the frames read.
struct TagLoader::State {
    ListRow& row;
    QString path;
    QString ext;
    bool fillEmpty = false;
    bool reset = false;

    bool openTried = false;
    bool openOk = false;
    std::uint8_t head[36] = {};
    // Number of bytes actually read into head. It is fewer than 36 for a short file and 0 when the
    // open failed.
    std::size_t headLen = 0;

    bool v2Prepared = false;
    Kind kind = Kind::None;
    int version = 0;
    std::uint8_t flags = 0;
    bool hasTagSize = false;
    qint64 tagSizeValue = 0;
    bool picture = false;
    QString pictureDescription;
    unsigned combinedCode = kCodeUnknown;
    std::unique_ptr<WmaSide> wma;

    bool audioDone = false;
    AudioFormatResult audio;

    State(ListRow& r) : row(r) {}

    ByteView headView() const { return ByteView(head, headLen); }

    // Writes one field column, honouring "fill empty only": a filled column stays,
    // except title and artist while the side's artist still shows the placeholder.
    void put(int col, int base, const QString& text)
    {
        QString& cell = row.sub[std::size_t(col)];
        // Example: with "fill empty only" set, a filled album cell is kept. A filled title cell is
        // still overwritten while the artist cell reads kFetchingText.
        if (fillEmpty && !cell.isEmpty()) {
            bool titleOrArtist = col == base + FieldTitle || col == base + FieldArtist;
            if (!(titleOrArtist && row.sub[std::size_t(base + FieldArtist)] == kFetchingText))
                return;
        }
        cell = text;
    }
    void force(int col, const QString& text) { row.sub[std::size_t(col)] = text; }
};

namespace {
// A 2.4 header's unsynchronisation flag covers every frame, flagged or not.
bool v24TagUnsync(const TagLoader::State& st)
{
    // 2.2/2.3 unsynchronisation is undone over the whole body in prepareV2. For 2.4 this flag is
    // passed on to GetFrameText instead.
    return st.version >= 4 && (st.flags & id3v2::kFlagUnsync);
}
} // namespace

bool TagLoader::prepareV2(State& st)
{
    // A repeated call returns the first result, so the Main and Extended passes and both sides
    // share one read of the tag.
    if (st.v2Prepared)
        return st.openOk;
    st.v2Prepared = true;
    st.pictureDescription.clear();
    if (!st.openOk)
        return false;

    ByteView head = st.headView();
    // Taken from bytes 3 and 5 of any header. The RIFF branch later sets version to 0.
    st.version = head.size() > 3 ? head[3] : 0;
    st.flags = head.size() > 5 ? head[5] : 0;
    bool riff = riff::FormOf(head) != riff::Form::None;

    if (!riff && startsWith(head, "ID3") && head.size() >= 10) {
        st.kind = Kind::Id3v2;
        const id3v2::HeadTag tag = id3v2::ReadHeadTag(file_, false);
        const std::uint32_t size = tag.header.size;
        st.hasTagSize = true;
        // The header size plus the 10 header bytes: a size of 4086 gives 4096. A size of 0 is
        // shown as 0.
        st.tagSizeValue = size == 0 ? 0 : qint64(size) + 10;
        // Extended header: its size field sits in the bytes right after the header.
        std::uint8_t ext[20] = {};
        // The extended header's size field needs bytes 10 to 19. When the head holds fewer than 20
        // bytes, the missing ones are read from the file, and have counts only the bytes actually
        // got.
        std::memcpy(ext, head.data(), std::min<std::size_t>(head.size(), 20));
        std::size_t have = std::min<std::size_t>(head.size(), 20);
        if (have < 20)
            have = 10 + file_.readAt(10, ext + 10, 10);
        std::uint32_t extLen = id3v2::ExtendedHeaderLength(ByteView(ext, have));
        std::uint64_t start = 10 + std::uint64_t(extLen);
        // The body runs from after the extended header to the stated end, clamped to the file
        // size. It is empty when the extended header reaches past that end.
        std::uint64_t end = std::min<std::uint64_t>(10 + std::uint64_t(size), file_.size());
        // When the tag is not readable, readBody leaves the body empty, so every frame reads as
        // empty.
        readBody(start, end > start ? end - start : 0, tag.readable());
        if ((st.flags & id3v2::kFlagUnsync) && st.version < 4 && bodyLen_ > 0) {
            Bytes plain = id3v2::Deunsynchronised(bodyView());
            bodyLen_ = plain.size();
            body_.swap(plain);
        }
        // Small tags are not searched for a picture. The frame walk jumps over the
        // picture's data, so it need not be cut out of the buffer.
        if (bodyLen_ > kPictureSearchMin) {
            // A picture counts only when an APIC frame is found and its text reads as a number
            // above zero.
            id3v2::FrameText pic = id3v2::GetFrameText(bodyView(), st.version, "APIC", v24TagUnsync(st));
            if (pic.position >= 0 && pic.text.toLongLong() > 0) {
                st.picture = true;
                st.pictureDescription = pic.pictureDescription;
            }
        }
        return true;
    }

    if (riff) {
        riff::ChunkOffsets off = riff::FindRiffChunks(file_, riff::Find::ListOnly);
        // No LIST chunk means there is no RIFF tag to show, so the file is treated like one
        // without tags.
        if (off.list < 0) {
            st.kind = Kind::Other;
            return true;
        }
        st.kind = Kind::Riff;
        st.version = 0;
        // Only the LIST chunk itself is read: in a WAVE file it may stand before
        // megabytes of audio.
        std::uint64_t listAt = std::uint64_t(off.list);
        std::uint8_t listHead[8] = {};
        if (file_.readAt(listAt, listHead, 8) < 8) {
            st.kind = Kind::Other;
            return true;
        }
        // The chunk's size field plus its 8-byte header, cut to the bytes left in the file. The
        // body is read only up to kMaxInfoChunkBytes.
        std::uint64_t listLen = std::uint64_t(readU32LE(listHead + 4)) + 8;
        listLen = std::min<std::uint64_t>(listLen, file_.size() - listAt); // a size beyond the file
        readBody(listAt, listLen, listLen <= limits::kMaxInfoChunkBytes);
        if (bodyLen_ >= 8) {
            st.hasTagSize = true;
            // The shown size uses the stated chunk size, not the clamped one, and an RMP3 form
            // adds 12 to it.
            st.tagSizeValue = qint64(readU32LE(listHead + 4)) + 8;
            if (riff::FormOf(head) == riff::Form::Rmp3)
                st.tagSizeValue += 12;
        }
        return true;
    }

    if (st.ext == QLatin1String(".wma")) {
        // The error counter is reset for each file before its WMA side is opened. A failed open
        // makes the file a plain Other.
        if (wmaGate_)
            wmaGate_->ResetErrorCount();
        st.wma = OpenWmaSide(st.path, options_, wmaGate_, &file_);
        if (st.wma) {
            st.kind = Kind::Wma;
            st.picture = st.wma->pictureLength() >= 1;
            st.pictureDescription = st.wma->pictureDescription();
        } else {
            st.kind = Kind::Other;
        }
        return true;
    }

    st.kind = Kind::Other;
    return true;
}

void TagLoader::readBody(std::uint64_t offset, std::uint64_t len, bool allowed)
{
    // bodyLen_ is zeroed first, so a refused or out-of-range read leaves an empty body rather than
    // the previous file's bytes.
    bodyLen_ = 0;
    if (!allowed || offset >= file_.size())
        return;
    len = std::min<std::uint64_t>(len, file_.size() - offset);
    // The buffer only grows: zero-filling it anew for every file would cost more
    // than reading the tag.
    if (body_.size() < len)
        body_.resize(std::size_t(len));
    // The length is what readAt returned, which may be less than asked.
    bodyLen_ = file_.readAt(offset, body_.data(), std::size_t(len));
}

QString TagLoader::frameText(State& st, std::string_view id23, bool foldCode)
{
    switch (st.kind) {
    case Kind::Id3v2: {
        id3v2::FrameText ft = id3v2::GetFrameText(bodyView(), st.version, id23, v24TagUnsync(st));
        // Only frames that exist narrow the combined code, so a missing frame does not force it
        // down.
        if (foldCode && ft.position >= 0)
            st.combinedCode &= unsigned(ft.textCode);
        return ft.text;
    }
    case Kind::Riff: {
        if (id23 == "TRCK") {
            // A RIFF file's track number comes from byte 126 of an ID3v1.1 block at the end, the
            // track byte. Zero means no track.
            std::uint8_t tail[128];
            if (file_.size() >= 128 && file_.readAt(file_.size() - 128, tail, 128) == 128 &&
                startsWith(ByteView(tail, 128), "TAG") && tail[126] != 0)
                return QString::number(tail[126]);
            return {};
        }
        return riff::GetInfoText(bodyView(), riff::InfoIdFor(id23));
    }
    case Kind::Wma:
        return st.wma->frameText(id23);
    default:
        return {};
    }
}

void TagLoader::clearSide(State& st, Pass pass, int base)
{
    // The Main pass empties the seven common fields of this side and marks it "not". The Extended
    // pass empties the shared per-row columns, restores the path and drops the thumbnail.
    if (pass == Pass::Main) {
        for (int f : {FieldTitle, FieldArtist, FieldAlbum, FieldGenre, FieldTrack, FieldYear, FieldComment})
            st.force(base + f, QString());
        st.force(base + FieldTagKind, kNot);
        if (st.reset)
            st.force(base + FieldChanged, kZero);
        return;
    }
    for (int c = ColComposer; c <= ColLyrics; ++c)
        st.force(c, QString());
    for (int c = ColCopyright; c <= ColAudioFormat; ++c)
        st.force(c, QString());
    st.force(ColPictureDescription, QString());
    st.force(ColPlaySeconds, QString());
    st.force(ColPath, st.path);
    st.row.thumbnail.clear();
}

void TagLoader::putAudioFormat(State& st)
{
    // The first call of a row computes the text. Later calls, such as from the other side's pass,
    // only write it again.
    if (!st.audioDone) {
        st.audioDone = true;
        if (st.kind == Kind::Wma) {
            st.audio = WmaAudioFormatText(st.wma->bitrateText(), st.wma->duration(), options_.audioFormatShown());
        } else if (st.ext == QLatin1String(".wma")) {
            st.audio = {}; // no editor on the file: nothing is known of its stream
        } else {
            st.audio = AudioFormatText(file_, st.ext, options_.audioFormatShown());
            // A WMA (ASF) file under another name holds no MPEG frames to describe.
            const bool asfContent = asf::StartsWithAsfHeader(st.headView());
            // A ".wav" not starting with "RIFF", or ASF content under any name, shows
            // kUnknownFormat when formats are shown, else nothing.
            if ((st.ext == QLatin1String(".wav") && !startsWith(st.headView(), "RIFF")) || asfContent)
                st.audio.text = options_.audioFormatShown() ? kUnknownFormat : QString();
        }
    }
    st.force(ColAudioFormat, st.audio.text);
    st.force(ColPlaySeconds, st.audio.playSeconds);
}

void TagLoader::readV2Side(State& st, Pass pass, int base)
{
    // prepareV2 fails only when the file did not open, so the side is emptied and marked "err".
    if (!prepareV2(st)) {
        clearSide(st, pass, base);
        st.force(base + FieldTagKind, kErr);
        return;
    }

    if (st.kind == Kind::Other) {
        clearSide(st, pass, base);
        putAudioFormat(st);
        return;
    }

    // Main writes the common fields at this side's base. Per-row fields go to absolute columns in
    // the Extended pass, which always comes after Main for the same side, so combinedCode has seen
    // both passes' frames before it is shown.
    if (pass == Pass::Main) {
        for (const FieldSpec& f : kFields) {
            if (f.perRow())
                continue;
            QString text = frameText(st, f.id23, f.foldsTextCode);
            if (f.field == FieldGenre)
                text = id3v2::ExpandGenreReferences(text, genres_);
            st.put(base + f.field, base, text);
        }
        QString kind;
        if (st.kind == Kind::Wma)
            kind = QStringLiteral("wma");
        else if (st.kind == Kind::Riff)
            kind = QStringLiteral("riff");
        else
            kind = QStringLiteral("v2.") + QString::number(st.version);
        st.force(base + FieldTagKind, kind);
        if (st.reset)
            st.force(base + FieldChanged, kZero);
    } else {
        for (const FieldSpec& f : kFields)
            if (f.perRow() && f.field != ColPicture) // the picture is read with the tag
                st.put(f.field, base, frameText(st, f.id23, f.foldsTextCode));
        bool unsync = st.kind == Kind::Id3v2 && st.version != 0 && (st.flags & id3v2::kFlagUnsync);
        // The unsynchronisation column shows kPicturePresent as its mark for an ID3v2 tag whose
        // header flag is set.
        st.force(ColUnsync, unsync ? kPicturePresent : QString());
        if (st.picture) {
            st.force(ColPicture, kPicturePresent);
            st.force(ColPictureDescription, st.pictureDescription);
        } else {
            st.force(ColPicture, QString());
            st.force(ColPictureDescription, QString());
            st.row.thumbnail.clear();
        }
        st.force(ColTextCode, st.kind == Kind::Id3v2 ? TextCodeName(int(st.combinedCode)) : QString());
        if (st.hasTagSize)
            st.force(ColTagSize, QString::number(st.tagSizeValue));
    }
    putAudioFormat(st);
}

void TagLoader::readV1Side(State& st, int base)
{
    // Unlike a failed ID3v2 side, which is marked "err", the v1 side is neither cleared nor marked
    // here.
    if (!st.openOk)
        return; // the v1 side of a file that cannot be opened stays as it was
    std::uint8_t tail[128];
    // The v1 block is the last 128 bytes. A shorter file or a block that is not v1 clears the
    // side.
    bool have = file_.size() >= 128 && file_.readAt(file_.size() - 128, tail, 128) == 128;
    ByteView block(tail, have ? 128 : 0);
    if (!have || !IsV1Block(block)) {
        clearSide(st, Pass::Main, base);
        return;
    }
    TAGDATA t = ParseV1Block(block, genres_);
    st.put(base + FieldTitle, base, t.title);
    st.put(base + FieldArtist, base, t.artist);
    st.put(base + FieldAlbum, base, t.album);
    st.put(base + FieldGenre, base, t.genre);
    st.put(base + FieldTrack, base, QString::number(t.track));
    st.put(base + FieldYear, base, t.year);
    st.put(base + FieldComment, base, t.comment);
    // A track number other than 0 marks the block as v1.1.
    st.force(base + FieldTagKind, t.track != 0 ? QStringLiteral("v1.1") : QStringLiteral("v1.0"));
    if (st.reset)
        st.force(base + FieldChanged, kZero);
}

void TagLoader::LoadRow(RowStore& store, int index, const QString& path, bool fillEmptyOnly, bool bothSides,
                        bool resetChangeFlags)
{
    // An index outside the store is ignored. An empty caption gets the 1-based row number.
    if (index < 0 || index >= store.count())
        return;
    ListRow& row = store.row(index);
    if (row.caption.isEmpty())
        row.caption = QString::number(index + 1);

    State st(row);
    st.path = path;
    st.ext = LowerExtension(path);
    st.fillEmpty = fillEmptyOnly;
    st.reset = resetChangeFlags;

    st.openOk = file_.open(path);
    if (st.openOk) {
        std::uint64_t size = file_.size();
        // The first 16 KiB and, for larger files, the last 128 bytes are prefetched, covering the
        // head, small tags and the v1 block.
        file_.prefetch(0, std::size_t(std::min<std::uint64_t>(size, kHeadRead)));
        if (size > kHeadRead)
            file_.prefetch(size - 128, 128);
        st.headLen = file_.readAt(0, st.head, sizeof st.head);
    }

    // The primary side is written at kShownBase. The other side is read only when bothSides is
    // set. With a v2 primary, its Extended pass runs even without bothSides.
    if (store.side() == PrimarySide::V2) {
        readV2Side(st, Pass::Main, kShownBase);
        if (bothSides)
            readV1Side(st, kOtherBase);
        readV2Side(st, Pass::Extended, kShownBase);
    } else {
        readV1Side(st, kShownBase);
        if (bothSides) {
            readV2Side(st, Pass::Main, kOtherBase);
            readV2Side(st, Pass::Extended, kOtherBase);
        }
    }
    // The WMA side and the file are released before the next row opens.
    st.wma.reset();
    file_.close();
    // Masks reset (of the side read, or of both) may leave no edit for the mark to show.
    if (resetChangeFlags && row.image == kImageEdited && !row.isEdited())
        row.image = kImageNone;
    // The buffer is otherwise kept between rows. One grown past 4 MiB is freed so a single big tag
    // does not hold memory.
    if (body_.size() > 4 * 1024 * 1024) {
        Bytes().swap(body_); // do not keep a huge picture tag's buffer around
        bodyLen_ = 0;
    }
}

int TagLoader::RevertRows(RowStore& store, bool wholeList, bool resetChangeFlags, bool skipMp3AndRmp,
                          bool bothSides, UserPrompt* prompt)
{
    std::vector<int> targets;
    if (wholeList) {
        targets.resize(std::size_t(store.count()));
        for (int i = 0; i < store.count(); ++i)
            targets[std::size_t(i)] = i;
    } else {
        targets = store.selectedIndexes();
        if (targets.empty())
            return 0;
    }
    // Over 1000 rows of the whole list, or 500 selected ones, events are pumped at every step.
    bool large = (wholeList && store.count() > 1000) || (!wholeList && targets.size() > 500);
    if (prompt)
        prompt->Progress(int(targets.size()));

    std::vector<int> vanished;
    for (int i : targets) {
        if (prompt && prompt->Cancelled())
            break;
        const QString path = store.row(i).path();
        // A missing file's row is removed only after the loop, so indexes in targets stay valid
        // while reading.
        if (!QFileInfo::exists(path)) {
            vanished.push_back(i);
        } else {
            QString ext = LowerExtension(path);
            // MP3 and RMP files can be skipped from reloading, but they are still checked for
            // existence.
            if (!(skipMp3AndRmp && (ext == QLatin1String(".mp3") || ext == QLatin1String(".rmp"))))
                LoadRow(store, i, path, false, bothSides, resetChangeFlags);
        }
        if (prompt) {
            prompt->Step();
            if (large)
                prompt->PumpEvents();
        }
    }
    // Removing from the last collected index back keeps the earlier ones valid when indexes
    // ascend, as in the whole-list case. Rows collected before a cancel are still removed.
    for (auto it = vanished.rbegin(); it != vanished.rend(); ++it)
        store.removeAt(*it);
    if (!vanished.empty())
        store.releaseSpare();
    if (prompt)
        prompt->Progress(0);
    // Returns the number of rows removed.
    return int(vanished.size());
}

} // namespace quillory

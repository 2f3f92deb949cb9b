/*
 * Holds the untagged-search dialog's boxes as data and builds the filter that the folder walk
 * calls. UntaggedDialogState takes the window's UntaggedChoice by reference, seeds its boxes from
 * it and writes them back in confirm(). UntaggedFilter then copies the chosen types and the frame
 * ids of the ticked fields, and for each file it reads all those fields in one reader call. A
 * field's Tag is its index in UntaggedFieldBoxes(), and the ID3v1 view uses only Tags 0 to
 * kLastV1Box.
 */
#include "gather/Untagged.h"

#include "model/Genres.h"
#include "tags/Loader.h"

namespace quillory {

namespace {

// Boxes an INFO list cannot hold: track, composer, lyricist, part of set, URL.
constexpr int kNotInRiff[] = {4, 7, 8, 10, 13};
// The last box ID3v1 has a field for ("コメント").
constexpr int kLastV1Box = 6;

bool notInRiff(int tag)
{
    for (int t : kNotInRiff)
        if (t == tag)
            return true;
    return false;
}

QString fromU16(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

} // namespace

const std::array<UntaggedFieldBox, kUntaggedFieldCount>& UntaggedFieldBoxes()
{
    static const std::array<UntaggedFieldBox, kUntaggedFieldCount> boxes = {{
        {u"アーティスト", "TPE1"}, {u"アルバム", "TALB"},   {u"タイトル", "TIT2"}, {u"ジャンル", "TCON"},
        {u"トラック", "TRCK"},     {u"年", "TYER"},         {u"コメント", "COMM"}, {u"作曲者", "TCOM"},
        {u"作詩者", "TEXT"},       {u"レーベル", "TPUB"},   {u"何枚組何番", "TPOS"}, {u"著作権", "TCOP"},
        {u"エンコーダ", "TSSE"},   {u"URL", "WXXX"},        {u"歌詞", "USLT"},
    }};
    return boxes;
}

// A linear search over the fifteen boxes: "TCOM" gives 7, and an id that no box examines gives -1.
int UntaggedTagOfFrame(std::string_view id23)
{
    const auto& boxes = UntaggedFieldBoxes();
    for (int i = 0; i < kUntaggedFieldCount; ++i)
        if (boxes[std::size_t(i)].id23 == id23)
            return i;
    return -1;
}

QString UntaggedTypeBox::extension() const { return fromU16(caption).mid(1); }

const std::array<UntaggedTypeBox, kUntaggedTypeCount>& UntaggedTypeBoxes()
{
    static const std::array<UntaggedTypeBox, kUntaggedTypeCount> boxes = {{
        {u"*.mp3", u""}, {u"*.rmp", u"RIFF MP3"}, {u"*.wma", u""}, {u"*.wav", u""},
    }};
    return boxes;
}

QString UntaggedAllTypes()
{
    QString all;
    for (const UntaggedTypeBox& b : UntaggedTypeBoxes())
        all += b.extension();
    return all;
}

UntaggedDialogState::UntaggedDialogState(UntaggedChoice& choice, PrimarySide view) : choice_(choice), view_(view)
{
    // Until the first confirm, choice.types is empty and every type box starts ticked; after that,
    // a box is ticked when its extension occurs in the saved text.
    const QString text = choice.types.isEmpty() ? UntaggedAllTypes() : choice.types;
    for (int i = 0; i < kUntaggedTypeCount; ++i)
        types_[std::size_t(i)] = text.contains(UntaggedTypeBoxes()[std::size_t(i)].extension());
    for (int t = 0; t < kUntaggedFieldCount; ++t) {
        // The ID3v1 view clears the flags past kLastV1Box in the caller's choice itself, not only
        // in the boxes, so they stay off even when the dialog is never confirmed.
        if (view == PrimarySide::V1 && t > kLastV1Box)
            choice.fields[std::size_t(t)] = false;
        checked_[std::size_t(t)] = choice.fields[std::size_t(t)];
    }
}

bool UntaggedDialogState::fieldEnabled(int tag) const
{
    // A type click never enables the boxes ID3v1 cannot hold: a ticked composer would
    // otherwise add every file of the ID3v1 view.
    if (view_ == PrimarySide::V1 && tag > kLastV1Box)
        return false;
    return !(riffOnly_ && notInRiff(tag));
}

void UntaggedDialogState::clickType(int index, bool on)
{
    types_[std::size_t(index)] = on;
    const bool mp3 = types_[0], rmp = types_[1], wma = types_[2], wav = types_[3];
    // Derived again from all four boxes on every click: ticking ".wav" alone sets it, and ticking
    // ".mp3" or ".wma" as well clears it.
    riffOnly_ = !mp3 && !wma && (rmp || wav);
}

int UntaggedDialogState::checkedFieldCount() const
{
    int n = 0;
    for (bool c : checked_)
        n += c ? 1 : 0;
    return n;
}

QString UntaggedDialogState::extensionText() const
{
    QString text;
    for (int i = 0; i < kUntaggedTypeCount; ++i)
        if (types_[std::size_t(i)])
            text += UntaggedTypeBoxes()[std::size_t(i)].extension();
    return text;
}

bool UntaggedDialogState::confirm()
{
    // The field flags are written back even when none is ticked; in that case the saved types are
    // left unchanged.
    choice_.fields = checked_;
    if (checkedFieldCount() == 0)
        return false;
    choice_.types = extensionText();
    return true;
}

UntaggedReader FileUntaggedReader(const TagOptions& options, const GenreTable& genres)
{
    // The lambda holds copies of options and genres, so the reader stays usable after the caller's
    // objects are gone.
    return [options, genres](const QString& path, std::span<const std::string_view> ids, PrimarySide side) {
        return ReadFileFields(path, ids, side, options, &genres);
    };
}

UntaggedFilter::UntaggedFilter(const UntaggedChoice& choice, PrimarySide view, UntaggedReader reader)
    : types_(choice.types), view_(view), reader_(std::move(reader))
{
    for (int t = 0; t < kUntaggedFieldCount; ++t)
        if (choice.fields[std::size_t(t)])
            ids_.push_back(UntaggedFieldBoxes()[std::size_t(t)].id23);
}

bool UntaggedFilter::operator()(const QString& path) const
{
    // The type test comes first, so a file of a kind that was not chosen is never read.
    const QString ext = LowerExtension(path);
    if (ext.isEmpty() || !types_.contains(ext))
        return false;
    // When no field is ticked, no file counts as untagged.
    if (ids_.empty())
        return false;
    const std::vector<FileFieldText> fields = reader_(path, ids_, view_);
    // Results pair with ids_ by position. A result whose possible flag is false is skipped, so
    // such a field never makes a file untagged.
    for (std::size_t i = 0; i < ids_.size() && i < fields.size(); ++i) {
        const FileFieldText& f = fields[i];
        if (!f.possible)
            continue;
        // On the ID3v1 side, a genre equal to GenreTable::unclassifiable() also counts as not
        // filled in.
        if (f.text.isEmpty() || (view_ == PrimarySide::V1 && f.text == GenreTable::unclassifiable()))
            return true;
    }
    return false;
}

} // namespace quillory

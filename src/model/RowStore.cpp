/*
 * Keeps the rows as uniquely owned ListRow objects in list order, and carries each row's selection
 * inside the row so moves and sorts keep it. Each row gets a serial so later work can find it
 * after it moves. The shown tag side is stored once for the whole store: SwapTagBlocks exchanges
 * the two nine-field blocks of every row in place. The free functions address fields by block base
 * so callers need not know which side is shown.
 */
#include "model/RowStore.h"

#include "model/Fields.h"
#include "model/Genres.h"

#include <unordered_set>

namespace quillory {

ListRow& RowStore::AddPlaceholderRow(const QString& path, const QString& displayName, bool hidden)
{
    auto r = std::make_unique<ListRow>();
    QString name = displayName;
    // Without a display name the text after the last '/' is shown, or the whole path when there is
    // no slash; "/music/a.mp3" shows "a.mp3".
    if (name.isEmpty()) {
        qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        name = slash >= 0 ? path.mid(slash + 1) : path;
    }
    r->ghosted = hidden;
    r->sub[ColTitle] = name;
    r->sub[ColArtist] = kFetchingText;
    r->sub[ColChangedV2] = QStringLiteral("0");
    r->sub[ColTitleV1] = name;
    r->sub[ColArtistV1] = kFetchingText;
    r->sub[ColChangedV1] = QStringLiteral("0");
    r->sub[ColPath] = path;
    // The number is the row's index at insertion padded to seven digits: with 10 rows already
    // present the new row gets "0000010".
    r->sub[ColNumber] = QStringLiteral("%1").arg(rows_.size(), 7, 10, QLatin1Char('0'));
    // Pre-increment makes the first serial 1, so the default serial 0 never names a stored row.
    r->serial = ++lastSerial_;
    rows_.push_back(std::move(r));
    return *rows_.back();
}

void RowStore::move(int from, int to)
{
    // The target index is read after removal: moving 0 to 2 in [a,b,c] gives [b,c], then [b,c,a].
    if (from == to)
        return;
    auto r = std::move(rows_[std::size_t(from)]);
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + to, std::move(r));
}

int RowStore::MoveSelectedRows(int direction)
{
    std::vector<int> sel = selectedIndexes();
    if (sel.empty())
        return -1;
    // Going up walks the selection from the top, so each selected row swaps with the row above it,
    // which has either moved already or is unselected. The block [2,3] becomes [1,2], and the old
    // row 1 lands at 3.
    if (direction < 0) {
        if (sel.front() == 0)
            return -1;
        for (int i : sel)
            std::swap(rows_[std::size_t(i)], rows_[std::size_t(i - 1)]);
        return sel.front() - 1;
    }
    // Going down walks from the bottom for the same reason; the returned index is the new place of
    // the last selected row.
    if (sel.back() == count() - 1)
        return -1;
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        std::swap(rows_[std::size_t(*it)], rows_[std::size_t(*it + 1)]);
    return sel.back() + 1;
}

int RowStore::indexOfSerial(std::uint64_t serial) const
{
    for (int i = 0; i < count(); ++i)
        if (rows_[std::size_t(i)]->serial == serial)
            return i;
    return -1;
}

std::vector<int> RowStore::indexesOfSerials(const std::vector<std::uint64_t>& serials) const
{
    // One pass over the list however many rows are asked for.
    const std::unordered_set<std::uint64_t> wanted(serials.begin(), serials.end());
    // Rows come out in list order, not request order, and the early stop counts distinct serials
    // only, so duplicates in the request do no harm.
    std::vector<int> out;
    for (int i = 0; i < count() && out.size() < wanted.size(); ++i)
        if (wanted.count(rows_[std::size_t(i)]->serial))
            out.push_back(i);
    return out;
}

std::vector<std::uint64_t> RowStore::selectedSerials() const
{
    std::vector<std::uint64_t> out;
    for (const auto& r : rows_)
        if (r->selected)
            out.push_back(r->serial);
    return out;
}

int RowStore::selectedCount() const
{
    int n = 0;
    for (const auto& r : rows_)
        n += r->selected ? 1 : 0;
    return n;
}

std::vector<int> RowStore::selectedIndexes() const
{
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
        if (rows_[std::size_t(i)]->selected)
            out.push_back(i);
    return out;
}

bool RowStore::SwapTagBlocks(PrimarySide requested, int playingIndex)
{
    if (requested == side_)
        return false;
    for (int i = 0; i < count(); ++i) {
        ListRow& r = row(i);
        // Pairing field f with f+9 for f 0-8 also exchanges the two change masks at 8 and 17.
        for (int f = 0; f < kBlockFieldCount; ++f)
            if (r.sub[std::size_t(f)] != r.sub[std::size_t(f + kOtherBase)])
                std::swap(r.sub[std::size_t(f)], r.sub[std::size_t(f + kOtherBase)]);
        // Each row's image is recomputed with its own index, so the playing row can keep its mark.
        UpdateRowImage(r, i, playingIndex);
    }
    side_ = requested;
    return true;
}

void RowStore::RenumberRows(bool all, const QString& playingNumber, int* playingIndex)
{
    for (int i = 0; i < count(); ++i) {
        ListRow& r = row(i);
        // Without all, numbering stops at the first unread row, so only the leading run of read
        // rows is renumbered.
        if (!all && r.caption.isEmpty())
            break;
        QString& number = r.sub[ColNumber];
        // An "S" prefix on the number selects the row and is stripped; otherwise an "S" at the
        // start of the old caption decides, which is why this runs before the caption is replaced.
        if (number.startsWith(QLatin1Char('S'))) {
            r.selected = true;
            number.remove(0, 1);
        } else {
            r.selected = r.caption.startsWith(QLatin1Char('S'));
        }
        if (playingIndex && !playingNumber.isEmpty() && number == playingNumber)
            *playingIndex = i;
        // With all set, unread rows keep their empty caption so isRead stays false, yet their
        // selection and playing check still ran.
        if (!(all && r.caption.isEmpty()))
            r.caption = QString::number(i + 1);
    }
}

QString GetRowField(const ListRow& row, int base, int field)
{
    // Base plus field must stay below 35; base 9 with field 26 reaches 35 and gives empty text
    // (and SetRowField stores nothing).
    if (base < 0 || field < 0 || base + field >= kSubItemCount)
        return {};
    return row.sub[std::size_t(base + field)];
}

void SetRowField(ListRow& row, int base, int field, const QString& text, PrimarySide side,
                 const GenreTable* genres)
{
    if (base < 0 || field < 0 || base + field >= kSubItemCount)
        return;
    // Only the genre of whichever block is v1 in this view is checked; v2 genre text is stored
    // freely.
    if (field == FieldGenre && base == v1Base(side)) {
        if (!genres || !genres->isV1ListName(text))
            return;
    }
    row.sub[std::size_t(base + field)] = text;
}

unsigned ChangeBit(int field)
{
    const FieldSpec* f = FindField(field);
    return f ? f->changeBit : 0;
}

QString MarkFieldChanged(const QString& mask, int field, bool clear)
{
    unsigned bit = ChangeBit(field);
    if (bit == 0)
        return mask;
    bool ok = false;
    // A non-numeric mask counts as 0, and only the low 16 bits are kept: "5" with a bit of value 2
    // set gives "7", and clearing it from "7" gives "5".
    unsigned value = mask.toUInt(&ok);
    if (!ok)
        value = 0;
    value = clear ? (value & ~bit) : (value | bit);
    return QString::number(value & 0xFFFF);
}

void UpdateRowImage(ListRow& row, int storeIndex, int playingIndex)
{
    // The playing row keeps an image above kImageEdited; every other row gets 8 when either mask
    // is set and kImageNone otherwise.
    if (row.image > kImageEdited && storeIndex == playingIndex)
        return;
    // Either block's mask counts: a copy into the block not shown is an edit too.
    row.image = row.isEdited() ? kImageEdited : kImageNone;
}

} // namespace quillory

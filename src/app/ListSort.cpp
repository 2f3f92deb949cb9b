/*
 * Sorts and searches the list rows. Each sort builds a SortKeys over the rows it reorders: keys
 * are computed once per row for each part and compared part by part, and a stable sort of
 * positions gives the new order. placeRows then applies that order by moving the owning row
 * pointers within the store. Column clicks alternate direction per column; Find scans forward from
 * a resume index and selects only the hit. The whole-list and selected-row sorts pick a chain of
 * key parts for each menu item.
 */
#include "app/ListSort.h"

#include "platform/CodePage.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

namespace {

const QString& sub(const ListRow& r, int i) { return r.sub[std::size_t(i)]; }

// Title, artist and album come from the shown block, or from the other block when the
// shown one is empty (the list shows the file name in an untagged row's title).
const QString& fieldText(const ListRow& r, int field)
{
    // Only title, artist and album fall back; any other field is read as it is, even when empty.
    if (field >= ColTitle && field <= ColAlbum && sub(r, field).isEmpty())
        return sub(r, field + kOtherBase);
    return sub(r, field);
}

// Sub-item `field`, or `fallback` when it is empty.
const QString& orElse(const ListRow& r, int field, int fallback)
{
    // Used for track, year and album, where a v1 column backs up an empty v2 one: ColTrack "" and
    // ColTrackV1 "7" give "7".
    return sub(r, field).isEmpty() ? sub(r, fallback) : sub(r, field);
}

QStringView folderPart(const QString& path)
{
    // Paths are split on '/'. "a/b/c.mp3" gives "a/b", and a path without '/' gives an empty
    // folder.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringView() : QStringView(path).left(slash);
}

QStringView extensionPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The dot must come after the last slash: "a/b.mp3" gives ".mp3" with its dot, while
    // "dir.v2/file" and a path with no dot give nothing.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot <= slash ? QStringView() : QStringView(path).mid(dot);
}

template <class T>
int threeWay(const T& a, const T& b)
{
    // Needs only operator<, and always returns -1, 0 or 1.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Text compared as its Shift-JIS bytes (unsigned). Characters Shift-JIS cannot hold
// all give the same byte, so equal bytes fall back to the text's code units: two
// different texts never compare equal and the order stays a total one.
struct ByteKey {
    std::string bytes;
    QString text;
    int compare(const ByteKey& o) const
    {
        // The bytes decide first; a byte string that is a prefix of the other sorts first.
        if (int c = bytes.compare(o.bytes))
            return c < 0 ? -1 : 1;
        return threeWay(text, o.text);
    }
};

// The keys of the rows to sort, built once per sort: each part is one column of keys,
// compared in the order they were added.
class SortKeys {
public:
    // Every key vector is indexed by a position in rows_, and the positions returned by
    // stableOrder are these same positions.
    explicit SortKeys(std::vector<const ListRow*> rows) : rows_(std::move(rows)) {}

    template <class TextOf>
    SortKeys& collated(TextOf textOf)
    {
        // One collator is created on first use and shared by every collated part. Because it
        // ignores case, "abc" and "ABC" tie here and are ordered by the next part or by their list
        // order.
        if (!collator_) {
            collator_.emplace(QLocale(QLocale::Japanese, QLocale::Japan));
            collator_->setCaseSensitivity(Qt::CaseInsensitive);
        }
        auto& keys = collated_.emplace_back();
        keys.reserve(rows_.size());
        // Sort keys are computed once per row, so the many comparisons of the sort never collate
        // the same text again.
        for (const ListRow* r : rows_)
            keys.push_back(collator_->sortKey(QString(textOf(*r))));
        // A Part records which kind of vector holds its keys and where that vector is; parts are
        // compared in the order they were added, so album then track means track breaks album
        // ties.
        parts_.push_back({Kind::Collated, collated_.size() - 1});
        return *this;
    }
    template <class TextOf>
    SortKeys& bytes(TextOf textOf)
    {
        auto& keys = bytes_.emplace_back();
        keys.reserve(rows_.size());
        for (const ListRow* r : rows_) {
            const QString text(textOf(*r));
            keys.push_back({CodePage::fromUnicode(text), text});
        }
        parts_.push_back({Kind::Bytes, bytes_.size() - 1});
        return *this;
    }
    template <class TextOf>
    SortKeys& number(TextOf textOf)
    {
        auto& keys = numbers_.emplace_back();
        keys.reserve(rows_.size());
        // "12/15" gives 12; an empty or non-numeric track gives 0 and so sorts first when
        // ascending.
        for (const ListRow* r : rows_)
            keys.push_back(LeadingInteger(textOf(*r)));
        parts_.push_back({Kind::Number, numbers_.size() - 1});
        return *this;
    }
    template <class TextOf>
    SortKeys& codeUnits(TextOf textOf)
    {
        auto& keys = texts_.emplace_back();
        keys.reserve(rows_.size());
        for (const ListRow* r : rows_)
            keys.push_back(QString(textOf(*r)));
        parts_.push_back({Kind::CodeUnits, texts_.size() - 1});
        return *this;
    }

    int compare(std::size_t a, std::size_t b) const
    {
        for (const Part& p : parts_) {
            int c = 0;
            switch (p.kind) {
            // The first part that differs decides; rows equal in every part return 0.
            case Kind::Collated: c = collated_[p.at][a].compare(collated_[p.at][b]); break;
            case Kind::Bytes: c = bytes_[p.at][a].compare(bytes_[p.at][b]); break;
            case Kind::Number: c = threeWay(numbers_[p.at][a], numbers_[p.at][b]); break;
            case Kind::CodeUnits: c = threeWay(texts_[p.at][a], texts_[p.at][b]); break;
            }
            if (c != 0)
                return c;
        }
        return 0;
    }

    // Positions 0..n-1 of the rows in their sorted order; equal rows keep their order.
    std::vector<std::size_t> stableOrder(bool ascending) const
    {
        std::vector<std::size_t> order(rows_.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        // Descending uses c > 0 instead of reversing the result, so rows that tie keep their list
        // order in both directions.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = compare(a, b);
            return ascending ? c < 0 : c > 0;
        });
        return order;
    }

private:
    enum class Kind { Collated, Bytes, Number, CodeUnits };
    struct Part {
        Kind kind;
        std::size_t at;
    };
    std::vector<const ListRow*> rows_;
    std::optional<QCollator> collator_;
    std::vector<Part> parts_;
    std::vector<std::vector<QCollatorSortKey>> collated_;
    std::vector<std::vector<ByteKey>> bytes_;
    std::vector<std::vector<qint64>> numbers_;
    std::vector<std::vector<QString>> texts_;
};

// The pointers refer to rows owned through unique_ptr, and every key is built from them before
// placeRows moves any pointer.
std::vector<const ListRow*> allRows(const RowStore& store)
{
    std::vector<const ListRow*> rows;
    rows.reserve(std::size_t(store.count()));
    for (int i = 0; i < store.count(); ++i)
        rows.push_back(&store.row(i));
    return rows;
}

// Puts the rows at `positions` (ascending store indexes) into the given order of
// themselves: order[k] is the k-th row's index into positions.
void placeRows(RowStore& store, const std::vector<int>& positions, const std::vector<std::size_t>& order)
{
    // All rows are taken out first because writing in place would overwrite rows not yet moved.
    // Positions {2,5,7} with order {2,0,1}: slot 2 gets the row from 7, slot 5 the row from 2,
    // slot 7 the row from 5.
    auto& rows = store.rows();
    std::vector<std::unique_ptr<ListRow>> taken;
    taken.reserve(positions.size());
    for (int p : positions)
        taken.push_back(std::move(rows[std::size_t(p)]));
    for (std::size_t k = 0; k < order.size(); ++k)
        rows[std::size_t(positions[k])] = std::move(taken[order[k]]);
}

void sortAll(RowStore& store, const SortKeys& keys, bool ascending)
{
    std::vector<int> positions(std::size_t(store.count()));
    std::iota(positions.begin(), positions.end(), 0);
    placeRows(store, positions, keys.stableOrder(ascending));
}

// The captions become list numbers again; the selection stays with its rows.
void renumberKeepingSelection(RowStore& store, bool all)
{
    // Rows do not move during renumbering, so flags saved by index are restored onto the same
    // rows, whatever RenumberRows does to them.
    std::vector<bool> selected(std::size_t(store.count()));
    for (int i = 0; i < store.count(); ++i)
        selected[std::size_t(i)] = store.row(i).selected;
    store.RenumberRows(all);
    for (int i = 0; i < store.count(); ++i)
        store.row(i).selected = selected[std::size_t(i)];
}

// The v2 track, or the v1 track when the v2 one is empty.
const QString& trackOf(const ListRow& r) { return orElse(r, ColTrack, ColTrackV1); }

} // namespace

qint64 LeadingInteger(QStringView text)
{
    // Leading spaces and tabs are skipped, then one sign, then digits up to the first non-digit: "
    // -12abc" gives -12, while "+" and "abc" give 0.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    constexpr qint64 kLimit = Q_INT64_C(999999999999999999);
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min(kLimit, value * 10 + (text[i].unicode() - '0'));
    return negative ? -value : value;
}

// ---- Column header sort ------------------------------------------------------------

ColumnRule RuleOfColumn(int column)
{
    // Columns not listed are unsortable: SortByColumn returns false and leaves the store
    // untouched.
    switch (column) {
    case 1: case 2: case 4: case 6: case 7:
    case 19: case 20: case 21: case 25: case 26: case 27: case 28: case 29: case 30:
        return ColumnRule::FieldText;
    case 3:
        return ColumnRule::AlbumTrack;
    case 5: case 31:
        return ColumnRule::Numeric;
    case 32:
        return ColumnRule::AudioFormat;
    default:
        return ColumnRule::None;
    }
}

bool SortByColumn(RowStore& store, int column, bool ascending)
{
    const ColumnRule rule = RuleOfColumn(column);
    if (rule == ColumnRule::None)
        return false;
    const int field = subItemOfColumn(column);
    SortKeys keys(allRows(store));
    switch (rule) {
    case ColumnRule::FieldText:
        // fieldText lets a row with an empty shown title sort by the other block's title.
        keys.collated([field](const ListRow& r) -> const QString& { return fieldText(r, field); });
        break;
    case ColumnRule::AlbumTrack:
        // Album is collated, then the track is compared as a number, so track "10" comes after
        // "9".
        keys.collated([](const ListRow& r) -> const QString& { return sub(r, ColAlbum); })
            .number([](const ListRow& r) -> const QString& { return trackOf(r); });
        break;
    case ColumnRule::Numeric:
        keys.number([field](const ListRow& r) -> const QString& { return sub(r, field); });
        break;
    case ColumnRule::AudioFormat:
        // The audio format is compared by its Shift-JIS bytes, with the text breaking ties.
        keys.bytes([](const ListRow& r) -> const QString& { return sub(r, ColAudioFormat); });
        break;
    case ColumnRule::None:
        break;
    }
    sortAll(store, keys, ascending);
    return true;
}

ColumnSortOutcome SortByColumnClick(RowStore& store, ColumnSortState& state, int column)
{
    ColumnSortOutcome out;
    // An out-of-range column returns the default outcome and leaves the state unchanged.
    if (column < 0 || column >= kListColumnCount)
        return out;
    // Each column keeps the direction of its next click. It is flipped only when a sort happened,
    // so repeated clicks on one column alternate.
    const bool ascending = state.nextAscending[std::size_t(column)];
    if (!SortByColumn(store, column, ascending))
        return out;
    state.nextAscending[std::size_t(column)] = !ascending;
    out.sorted = true;
    out.ascending = ascending;
    const int field = subItemOfColumn(column);
    // Only these columns set currentColumn; the other sortable columns leave the outcome's
    // default.
    if ((column >= 1 && column <= 6) || (column >= 19 && column <= 21) || (column >= 25 && column <= 27))
        out.currentColumn = field;
    // The column whose header mark is to be cleared, or -1 when the same column was clicked again.
    out.previousMarkColumn = state.markColumn != column ? state.markColumn : -1;
    state.markColumn = column;
    state.markAscending = ascending;
    renumberKeepingSelection(store, false);
    return out;
}

// ---- Find --------------------------------------------------------------------------

bool RowMatches(const ListRow& row, const SearchSpec& spec, int* hitField)
{
    // Reset first so that a miss, and a match found through FindAll, both report -1.
    if (hitField)
        *hitField = -1;
    // An empty search text never matches.
    if (spec.text.isEmpty())
        return false;
    auto holds = [&](const QString& t) { return t.contains(spec.text, Qt::CaseInsensitive); };
    // FindAll returns as soon as any sub-item matches and never reports the field.
    if (spec.fields & FindAll) {
        for (int f : {ColTitle, ColArtist, ColAlbum})
            if (holds(sub(row, f)))
                return true;
        // The sub-items joined by line breaks: only a text with a line break can match
        // across two of them.
        if (spec.text.contains(QLatin1Char('\r')) || spec.text.contains(QLatin1Char('\n'))) {
            QString all;
            // The sub-items are joined with CR LF, so "A\r\nB" matches a row in which one sub-item
            // ends in "A" and the next begins with "B".
            for (int f = 0; f < kSubItemCount; ++f)
                all += sub(row, f) + QStringLiteral("\r\n");
            return holds(all);
        }
        for (int f = 0; f < kSubItemCount; ++f)
            if (holds(sub(row, f)))
                return true;
        return false;
    }
    // The checked fields are tried in this fixed order, and the first one holding the text is
    // reported, read from block base 0.
    static constexpr std::pair<unsigned, int> kOrder[] = {
        {FindTitle, ColTitle},       {FindArtist, ColArtist},     {FindAlbum, ColAlbum},
        {FindGenre, ColGenre},       {FindComposer, ColComposer}, {FindLyricist, ColLyricist},
    };
    for (const auto& [bit, field] : kOrder) {
        if ((spec.fields & bit) && holds(GetRowField(row, 0, field))) {
            if (hitField)
                *hitField = field;
            return true;
        }
    }
    return false;
}

FindHit FindRow(const RowStore& store, const SearchSpec& spec, int start)
{
    FindHit hit;
    if (spec.text.isEmpty())
        return hit;
    // The search begins at start itself (a negative start counts as 0) and runs to the end without
    // wrapping.
    for (int i = std::max(0, start); i < store.count(); ++i) {
        int field = -1;
        if (RowMatches(store.row(i), spec, &field)) {
            hit.row = i;
            hit.field = field;
            return hit;
        }
    }
    return hit;
}

QString EndOfListMessage(const QString& searchText)
{
    return QStringLiteral("『") + searchText + QStringLiteral("』で 終端まで検索しました。");
}

FindStep FindAndSelect(RowStore& store, FindState& state, int start)
{
    FindStep step;
    step.hit = FindRow(store, state.spec, start);
    // On a miss only endMessage is set; the selection and the resume point stay as they were.
    if (!step.hit.found()) {
        step.endMessage = EndOfListMessage(state.spec.text);
        return step;
    }
    // On a hit the selection becomes that row alone, and the next search resumes on the row after
    // it.
    for (int i = 0; i < store.count(); ++i)
        store.row(i).selected = i == step.hit.row;
    state.resume = step.hit.row + 1;
    state.hitField = step.hit.field;
    return step;
}

unsigned ToggleFindAll(unsigned fields, bool allChecked)
{
    constexpr unsigned kOthers = FindTitle | FindArtist | FindAlbum | FindGenre | FindComposer | FindLyricist;
    // The incoming fields are ignored: checking All gives FindAll alone, and unchecking it gives
    // the six single-field bits.
    return allChecked ? FindAll : kOthers;
}

bool FindOkEnabled(const QString& text, unsigned fields)
{
    // OK needs a text and at least one of the low seven bits of fields.
    return !text.isEmpty() && (fields & 0x7F) != 0;
}

// ---- Whole-list sorts ----------------------------------------------------------------

void SortWholeList(RowStore& store, ListSortKey key, const SearchSpec& search, bool renumber)
{
    auto& rows = store.rows();
    switch (key) {
    case ListSortKey::Search: {
        // Matching rows move to the front; both groups keep their order.
        std::vector<bool> matches(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            matches[i] = RowMatches(*rows[i], search);
        std::vector<std::size_t> order;
        order.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (matches[i])
                order.push_back(i);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!matches[i])
                order.push_back(i);
        std::vector<int> positions(rows.size());
        std::iota(positions.begin(), positions.end(), 0);
        placeRows(store, positions, order);
        break;
    }
    case ListSortKey::Edited:
        // The change masks by text, descending: every mask but "0" comes before "0".
        sortAll(store, SortKeys(allRows(store)).collated([](const ListRow& r) -> const QString& {
            return sub(r, ColChangedV2);
        }), false);
        break;
    case ListSortKey::FileType:
        // Extension by Shift-JIS bytes, then folder collated: all ".mp3" rows together, ordered by
        // their folder.
        sortAll(store,
                SortKeys(allRows(store))
                    .bytes([](const ListRow& r) { return extensionPart(r.path()).toString(); })
                    .collated([](const ListRow& r) { return folderPart(r.path()).toString(); }),
                true);
        break;
    // Raw code units of the full path are case-sensitive, so "B/x" sorts before "a/x".
    case ListSortKey::Directory:
        sortAll(store, SortKeys(allRows(store)).codeUnits([](const ListRow& r) -> const QString& { return r.path(); }),
                true);
        break;
    // The full path collated, ignoring case.
    case ListSortKey::FullPath:
        sortAll(store, SortKeys(allRows(store)).collated([](const ListRow& r) -> const QString& { return r.path(); }),
                true);
        break;
    }
    // Every whole-list sort clears the selection; captions are renumbered only when renumber is
    // set.
    for (auto& r : rows)
        r->selected = false;
    if (renumber)
        store.RenumberRows(false);
}

ViewMenuState ViewMenuStateFor(int rowCount, int selectedCount, const QString& searchText)
{
    ViewMenuState s;
    s.sortsVisible = rowCount > 0;
    s.selectedSortEnabled = selectedCount > 1;
    s.searchSortEnabled = !searchText.isEmpty();
    return s;
}

// ---- Sort of the selected rows --------------------------------------------------------

int SortSelectedRows(RowStore& store, SelectedSortKey key, const std::function<bool(int index)>& prepareRow)
{
    std::vector<int> positions;
    bool cancelled = false;
    // The first prepareRow that returns false cancels the run: that row and every later selected
    // row are deselected and left out. With rows {1,4,6} selected and prepareRow(4) false, only
    // row 1 is sorted.
    for (int i : store.selectedIndexes()) {
        if (!cancelled && prepareRow && !prepareRow(i))
            cancelled = true;
        if (cancelled)
            store.row(i).selected = false;
        else
            positions.push_back(i);
    }
    std::vector<const ListRow*> rows;
    rows.reserve(positions.size());
    for (int p : positions)
        rows.push_back(&store.row(p));
    // The sorted rows refill the slots the kept selection occupied, so unselected rows between
    // them keep their places.
    SortKeys keys(std::move(rows));
    auto text = [](int field) { return [field](const ListRow& r) -> const QString& { return sub(r, field); }; };
    auto track = [](const ListRow& r) -> const QString& { return sub(r, ColTrack); };
    switch (key) {
    case SelectedSortKey::Title:
        // These single-field text sorts use Shift-JIS bytes, not the collator, so case matters
        // here.
        keys.bytes(text(ColTitle));
        break;
    case SelectedSortKey::Artist:
        keys.bytes(text(ColArtist)).bytes(text(ColAlbum)).number(track);
        break;
    case SelectedSortKey::Album:
        keys.bytes(text(ColAlbum)).number(track);
        break;
    case SelectedSortKey::Track:
        keys.number([](const ListRow& r) -> const QString& { return trackOf(r); });
        break;
    case SelectedSortKey::Year:
        // Year and album each fall back to their v1 column when empty, then the track breaks ties.
        keys.collated([](const ListRow& r) -> const QString& { return orElse(r, ColYear, ColYearV1); })
            .collated([](const ListRow& r) -> const QString& { return orElse(r, ColAlbum, ColAlbumV1); })
            .number([](const ListRow& r) -> const QString& { return trackOf(r); });
        break;
    case SelectedSortKey::PathName:
        keys.collated([](const ListRow& r) -> const QString& { return r.path(); }).number(track);
        break;
    case SelectedSortKey::FolderName:
        keys.collated([](const ListRow& r) { return folderPart(r.path()).toString(); }).number(track);
        break;
    }
    // Selected-row sorts are always ascending.
    placeRows(store, positions, keys.stableOrder(true));
    renumberKeepingSelection(store, true);
    // The count leaves out the rows deselected by a cancel.
    return int(positions.size());
}

} // namespace quillory

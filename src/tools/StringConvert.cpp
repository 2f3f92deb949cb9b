/*
 * Converts and edits field texts for the string tool dialog and decides which rows a batch takes.
 * ConvertText picks one conversion per option; for width conversion limited to classes,
 * widthByClass applies each class in turn to the text the previous class left. Target edits all
 * look for occurrences through findTarget, which skips matches that would split a surrogate pair;
 * ApplyTargetEdit chooses between replacing, inserting and splitting. ComputeTextToolChange reads
 * a row's field texts, skips rows the file or EditRefusal rules out, applies the job, and passes
 * changed texts through keptBySide to flag what the tag would lose. GatherRowBatch walks the
 * selection under a progress prompt, reading unread rows and deselecting rows it drops, so the
 * batch and the selection end up the same.
 */
#include "tools/StringConvert.h"

#include "model/Fields.h"
#include "model/RowEdit.h"
#include "platform/CodePage.h"
#include "tags/TagCopy.h"
#include "platform/TextMap.h"
#include "tools/Mojibake.h"

#include <QChar>
#include <algorithm>

namespace quillory {

namespace {

// Maximal runs of characters that start a run (starts) and may continue it
// (continues) go through map as one piece; everything else is copied.
template <typename Starts, typename Continues, typename Map>
QString mapRuns(QStringView text, Starts starts, Continues continues, Map map)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!starts(text[i].unicode())) {
            out.append(text[i]);
            ++i;
            continue;
        }
        // A run covers the starting character plus every following character that continues it.
        // For the hiragana-to-half-katakana case, "らーめん" is one run because ー continues it, and
        // map receives the whole run at once.
        qsizetype end = i + 1;
        while (end < text.size() && continues(text[end].unicode()))
            ++end;
        out.append(map(text.mid(i, end - i)));
        i = end;
    }
    return out;
}

template <typename In, typename Map>
QString mapRuns(QStringView text, In in, Map map)
{
    // The single-predicate form uses the same test for starting and continuing a run.
    return mapRuns(text, in, in, map);
}

bool isAsciiLetter(char32_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isFullWidthLetter(char32_t c) { return (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A); }
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isFullWidthDigit(char16_t c) { return c >= 0xFF10 && c <= 0xFF19; }

// Adds or takes away the distance between ASCII and its full-width forms.
template <typename In>
QString shiftWhere(QStringView text, In in, int delta)
{
    // The copy keeps the text's length, because each matching character is replaced in place by
    // exactly one other character.
    QString out(text.toString());
    for (QChar& ch : out)
        if (in(ch.unicode()))
            ch = QChar(char16_t(ch.unicode() + delta));
    return out;
}

// 0xFEE0 is the distance from ASCII to its full-width forms: 'A' (0x41) + 0xFEE0 = 0xFF21 'Ａ', and
// '0' (0x30) becomes 0xFF10.
constexpr int kFullWidthDelta = 0xFEE0;

QString widthByClass(QStringView text, bool toFull, unsigned classes)
{
    // WidthAll returns right away, so any other bits set with it are ignored. A value with no bits
    // set passes through every step below and returns the text unchanged.
    if (classes & WidthAll)
        return toFull ? TextMap::toFullWidth(text) : TextMap::toHalfWidth(text, true);
    QString s = text.toString();
    const auto toFullRun = [](QStringView run) { return TextMap::toFullWidth(run); };
    const auto toHalfRun = [](QStringView run) { return TextMap::toHalfWidth(run, false); };
    if (classes & WidthKana) {
        // The long-vowel mark and the voiced marks go with the katakana they stand in,
        // both ways, so that a word never ends up in two widths.
        s = toFull ? mapRuns(s, TextMap::isHalfWidthKatakana, toFullRun)
                   : mapRuns(s, TextMap::isKatakanaWithHalfForm, toHalfRun);
    }
    if (classes & WidthAlpha) {
        // Letters and digits are shifted one character at a time by the fixed delta; the other
        // classes go through TextMap in runs.
        s = toFull ? shiftWhere(s, [](char16_t c) { return isAsciiLetter(c); }, kFullWidthDelta)
                   : shiftWhere(s, [](char16_t c) { return isFullWidthLetter(c); }, -kFullWidthDelta);
    }
    if (classes & WidthDigit) {
        s = toFull ? shiftWhere(s, isAsciiDigit, kFullWidthDelta) : shiftWhere(s, isFullWidthDigit, -kFullWidthDelta);
    }
    // Symbols are the punctuation of both widths and nothing else: kana, digits and
    // letters that stand among them keep their width.
    if (classes & WidthSymbol) {
        s = toFull ? mapRuns(s, TextMap::isHalfWidthSymbol, toFullRun)
                   : mapRuns(s, TextMap::isFullWidthSymbol, toHalfRun);
    }
    // Space runs last, so a blank that WidthSymbol has already converted is no longer a blank
    // here.
    if (classes & WidthSpace) {
        s = toFull ? mapRuns(s, [](char16_t c) { return c == u' '; }, toFullRun)
                   : mapRuns(s, [](char16_t c) { return c == 0x3000; }, toHalfRun);
    }
    return s;
}

// The next code point of text at i (a surrogate pair as one), advancing i.
char32_t nextCodePoint(QStringView text, qsizetype& i)
{
    const char16_t c = text[i].unicode();
    // A surrogate pair is read as one code point. A lone or reversed surrogate is returned as its
    // own unit and moves i by one.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        const char32_t cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
        i += 2;
        return cp;
    }
    ++i;
    return c;
}

QString join(QStringView a, QStringView b)
{
    QString s;
    // Builds one string from two views with a single allocation.
    s.reserve(a.size() + b.size());
    s.append(a);
    s.append(b);
    return s;
}

// Whether an occurrence at pos of length len cuts a surrogate pair at either end.
bool cutsPair(QStringView text, qsizetype pos, qsizetype len)
{
    // A cut lies inside a pair when the unit before it is a high surrogate and the unit at it is a
    // low one. So a target equal to a lone high surrogate, found just before its low half, is
    // rejected because its end cut splits the pair.
    const auto pairAt = [&](qsizetype cut) {
        return cut > 0 && cut < text.size() && QChar::isHighSurrogate(text[cut - 1].unicode()) &&
            QChar::isLowSurrogate(text[cut].unicode());
    };
    return pairAt(pos) || pairAt(pos + len);
}

// The first occurrence of target at or after from that keeps every surrogate pair
// whole, or -1.
qsizetype findTarget(QStringView text, QStringView target, qsizetype from = 0)
{
    // An empty target never matches, so every caller treats it as not found.
    if (target.isEmpty())
        return -1;
    // After a rejected match the search resumes one unit later, so a valid overlapping occurrence
    // is still found.
    for (qsizetype pos = text.indexOf(target, from); pos >= 0; pos = text.indexOf(target, pos + 1))
        if (!cutsPair(text, pos, target.size()))
            return pos;
    return -1;
}

} // namespace

QString ConvertText(QStringView text, const ConvertSpec& spec)
{
    switch (spec.option) {
    case ConvertOption::Upper:
        return TextMap::toUpper(text);
    case ConvertOption::Lower:
        return TextMap::toLower(text);
    case ConvertOption::Capitalize:
        return CapitalizeWords(text, spec.capitalExceptions);
    case ConvertOption::ToFullWidth:
        return widthByClass(text, true, spec.widthClasses);
    case ConvertOption::ToHalfWidth:
        return widthByClass(text, false, spec.widthClasses);
    case ConvertOption::KatakanaToHiragana:
        return TextMap::toHiragana(text);
    case ConvertOption::HiraganaToKatakana:
        return TextMap::toKatakana(text);
    case ConvertOption::HiraganaToHalfKatakana:
        // A run starts at a hiragana letter and takes the long-vowel mark and voiced
        // marks written with it ("らーめん" -> "ﾗｰﾒﾝ").
        return mapRuns(
            text, TextMap::isHiraganaLetter,
            [](char16_t c) { return TextMap::isHiraganaLetter(c) || c == 0x30FC || (c >= 0x3099 && c <= 0x309C); },
            [](QStringView run) { return TextMap::toHalfWidth(run, true); });
    case ConvertOption::HalfKatakanaToHiragana:
        // Each half-width katakana run is first made full-width and then turned into hiragana.
        return mapRuns(text, TextMap::isHalfWidthKatakana,
                       [](QStringView run) { return TextMap::toHiragana(TextMap::toFullWidth(run)); });
    case ConvertOption::RepairMojibake:
        return quillory::RepairMojibake(text);
    }
    // Reached only for a value outside the listed options; the text is returned unchanged.
    return text.toString();
}

QString CapitalizeWords(QStringView text, QStringView capitalExceptions)
{
    // The exceptions are compared by code point, so a surrogate-pair exception counts as one
    // character.
    std::vector<char32_t> exceptions;
    for (qsizetype i = 0; i < capitalExceptions.size();)
        exceptions.push_back(nextCodePoint(capitalExceptions, i));
    const auto isException = [&](char32_t c) {
        return std::find(exceptions.begin(), exceptions.end(), c) != exceptions.end();
    };

    // The whole text is upper-cased first, so previous and the exceptions are compared against
    // upper-case characters. An exception written in lower case never matches a letter.
    const QString upper = TextMap::toUpper(text);
    QString out;
    out.reserve(upper.size());
    char32_t previous = 0;
    bool first = true;
    for (qsizetype i = 0; i < upper.size();) {
        const qsizetype start = i;
        const char32_t c = nextCodePoint(upper, i);
        const QStringView piece = QStringView(upper).mid(start, i - start);
        bool lower = false;
        // The first character is never lowered. With exceptions "'", "DON'T" gives "Don't": T
        // follows the exception and is lowered; without the exception it stays "Don'T".
        if (!first) {
            if (isAsciiLetter(c))
                lower = isAsciiLetter(previous) || isException(previous);
            else if (isFullWidthLetter(c))
                lower = isFullWidthLetter(previous) || isException(previous);
        }
        // Only the letter's own code units are lowered; all other pieces are copied as they are.
        out.append(lower ? TextMap::toLower(piece) : piece.toString());
        previous = c;
        first = false;
    }
    return out;
}

TargetSplit SplitAtTarget(QStringView text, QStringView target, TargetSide side)
{
    TargetSplit split;
    // The split is made at the first valid occurrence only.
    const qsizetype pos = findTarget(text, target);
    if (pos < 0) {
        split.kept = text.toString();
        return split;
    }
    split.found = true;
    const QStringView a = text.left(pos);
    const QStringView t = text.mid(pos, target.size());
    const QStringView b = text.mid(pos + target.size());
    // For "ab-cd" with target "-": Before takes "ab" and keeps "-cd"; BeforeWithTarget takes "ab-"
    // and keeps "cd"; After takes "cd" and keeps "ab-"; AfterWithTarget takes "-cd" and keeps
    // "ab"; Itself takes "-" and keeps "abcd".
    switch (side) {
    case TargetSide::Before:
        split.taken = a.toString();
        split.kept = join(t, b);
        break;
    case TargetSide::BeforeWithTarget:
        split.taken = join(a, t);
        split.kept = b.toString();
        break;
    case TargetSide::After:
        split.taken = b.toString();
        split.kept = join(a, t);
        break;
    case TargetSide::AfterWithTarget:
        split.taken = join(t, b);
        split.kept = a.toString();
        break;
    case TargetSide::Itself:
        split.taken = t.toString();
        split.kept = join(a, b);
        break;
    }
    return split;
}

QString ReplaceEveryTarget(QStringView text, QStringView target, QStringView replacement)
{
    QString out;
    qsizetype from = 0;
    // Each search starts at the end of the previous match in the original text, so nothing a
    // replacement put in is ever searched. "a-b-c" with "-" to "+" gives "a+b+c".
    for (qsizetype pos = findTarget(text, target); pos >= 0; pos = findTarget(text, target, from)) {
        out.append(text.mid(from, pos - from));
        out.append(replacement);
        from = pos + target.size();
    }
    // from moves past every match and targets are never empty, so it stays 0 only when nothing was
    // found.
    if (from == 0)
        return text.toString(); // no occurrence
    out.append(text.mid(from));
    // Removing "aa" from "aa" leaves nothing, so the original text is returned.
    return out.isEmpty() ? text.toString() : out;
}

TargetEditResult ApplyTargetEdit(const QString& source, const QString& destination, const TargetEdit& edit)
{
    TargetEditResult result{source, destination};
    // An empty target, or a move into its own source field, leaves both texts as given.
    if (edit.target.isEmpty() || (edit.op == TargetEditOp::Move && edit.sameField))
        return result;
    // Replace works on every occurrence whatever the side, and never touches the destination.
    if (edit.op == TargetEditOp::Replace) {
        result.source = ReplaceEveryTarget(source, edit.target, edit.text);
        return result;
    }
    // Delete with Itself removes every occurrence, while Delete with any other side cuts only
    // around the first.
    if (edit.op == TargetEditOp::Delete && edit.side == TargetSide::Itself) {
        result.source = ReplaceEveryTarget(source, edit.target, {});
        return result;
    }
    if (edit.op == TargetEditOp::Insert) {
        const qsizetype pos = findTarget(source, edit.target);
        if (pos < 0)
            return result;
        // Before inserts just ahead of the target; any other side inserts just after it. For
        // "ab-cd" with target "-" and text "X", that gives "abX-cd" or "ab-Xcd".
        const qsizetype at = edit.side == TargetSide::Before ? pos : pos + edit.target.size();
        result.source = source.left(at) + edit.text + source.mid(at);
        return result;
    }
    if (edit.side == TargetSide::Itself)
        return result; // a move takes a side of the target, never the target alone
    const TargetSplit split = SplitAtTarget(source, edit.target, edit.side);
    if (!split.found)
        return result;
    // Delete drops the part the side takes and keeps the rest.
    if (edit.op == TargetEditOp::Delete) {
        result.source = split.kept;
        return result;
    }
    // With taken "cd" and destination "xy", prepend gives "cdxy" and otherwise "xycd".
    result.destination = edit.prepend ? split.taken + destination : destination + split.taken;
    // When deleteSource is off, the taken text is copied and the source keeps its text.
    if (edit.deleteSource)
        result.source = split.kept;
    return result;
}

bool IsTextToolField(int field)
{
    // A linear search of the nine offered fields.
    return std::find(std::begin(kTextToolFields), std::end(kTextToolFields), field) != std::end(kTextToolFields);
}

bool TextToolSkipsRow(const ListRow& row, int field, int destination)
{
    const auto composerOrLyricist = [](int f) { return f == ColComposer || f == ColLyricist; };
    // A destination of -1 matches neither field, so outside move mode only the source field
    // decides.
    return (composerOrLyricist(field) || composerOrLyricist(destination)) && KindOf(row) == RowKind::Riff;
}

QString TextToolFieldText(const ListRow& row, int field)
{
    // Reads the text from the block at kShownBase, the side the window currently shows.
    return GetRowField(row, kShownBase, field);
}

namespace {

// What the tag of the side keeps of a new text: see TextToolChange::lossy.
QString keptBySide(const ListRow& row, int field, TagSide side, const QString& text, bool& lossy)
{
    const RowKind kind = KindOf(row);
    // Only the ID3v1 side and RIFF or WAVE rows are checked; any other row keeps the text whole
    // and lossy is left as it was.
    const bool shiftJis = side == TagSide::V1 || kind == RowKind::Riff || kind == RowKind::Wave;
    if (!shiftJis)
        return text;
    // Only block fields are cut, and only on the ID3v1 side, to that field's width.
    QString kept = side == TagSide::V1 && field < kBlockFieldCount ? CutForV1(text, V1FieldWidth(field)) : text;
    bool lossless = true;
    // The encoded bytes are thrown away and only the lossless flag is used. The returned text
    // keeps its original characters even where Shift-JIS would write "?".
    CodePage::fromUnicode(kept, '?', &lossless);
    // lossy is only ever set here, never cleared, so one call for the source and one for the
    // destination build up a single flag.
    lossy = lossy || kept != text || !lossless;
    return kept;
}

} // namespace

TextToolChange ComputeTextToolChange(const ListRow& row, const TextToolJob& job, PrimarySide view)
{
    TextToolChange c;
    const bool move = job.moves();
    c.source = c.newSource = TextToolFieldText(row, job.field);
    if (move) {
        c.destination = c.newDestination = TextToolFieldText(row, job.destination);
    }
    // Per-row fields always belong to the ID3v2/WMA side; block fields follow the view.
    const auto sideOf = [view](int field) {
        return field >= kBlockFieldCount || view == PrimarySide::V2 ? TagSide::V2 : TagSide::V1;
    };
    // EditRefusal gives a non-empty text when the field cannot be edited on that side.
    const auto refused = [&](int field) { return !EditRefusal(row, field, sideOf(field)).isEmpty(); };
    if (TextToolSkipsRow(row, job.field, move ? job.destination : -1) || refused(job.field) ||
        (move && refused(job.destination))) {
        // A skipped row returns with its new texts equal to its old ones, so changed() is false.
        c.skipped = true;
        return c;
    }
    if (job.convert) {
        c.newSource = ConvertText(c.source, job.conversion);
    } else {
        TargetEdit edit = job.edit;
        // sameField is worked out here from the job's fields, replacing whatever job.edit held.
        edit.sameField = move && job.destination == job.field;
        const TargetEditResult r = ApplyTargetEdit(c.source, c.destination, edit);
        c.newSource = r.source;
        if (move)
            c.newDestination = r.destination;
    }
    // Unchanged texts skip keptBySide, so a text that is left alone is never flagged as lossy.
    if (c.newSource != c.source)
        c.newSource = keptBySide(row, job.field, sideOf(job.field), c.newSource, c.lossy);
    if (move && c.newDestination != c.destination)
        c.newDestination = keptBySide(row, job.destination, sideOf(job.destination), c.newDestination, c.lossy);
    return c;
}

std::vector<int> GatherRowBatch(RowStore& store, const std::function<void(int index)>& loadRow, UserPrompt& prompt,
                                const std::function<bool(const ListRow& row, bool read)>& stays)
{
    const std::vector<int> selected = store.selectedIndexes();
    std::vector<int> batch;
    // Progress is sized to the selection before any row is dropped.
    prompt.Progress(int(selected.size()));
    for (std::size_t n = 0; n < selected.size(); ++n) {
        // On cancel the current row and all later ones are deselected; rows already gathered stay
        // selected.
        if (prompt.Cancelled()) {
            for (std::size_t rest = n; rest < selected.size(); ++rest)
                store.row(selected[rest]).selected = false;
            break;
        }
        const int index = selected[n];
        ListRow& row = store.row(index);
        prompt.Step();
        // The first check runs before any read, so a row dropped here is never loaded.
        if (stays && !stays(row, false)) {
            row.selected = false;
            continue;
        }
        // Without a loadRow an unread row goes on to the second check as it is.
        if (!row.isRead() && loadRow)
            loadRow(index);
        if (stays && !stays(row, true)) {
            row.selected = false;
            continue;
        }
        batch.push_back(index);
        // Events are pumped only after rows whose list index is odd, not after every row.
        if (index % 2 == 1)
            prompt.PumpEvents();
    }
    return batch;
}

std::vector<int> GatherTextBatch(RowStore& store, const std::function<void(int index)>& loadRow, UserPrompt& prompt)
{
    // The side is read once, before the walk, and the predicate captures that value.
    const bool v1Shown = store.side() == PrimarySide::V1;
    return GatherRowBatch(store, loadRow, prompt, [v1Shown](const ListRow& row, bool read) {
        // Before reading, with ID3v1 shown, a path ending in ".wav" in any letter case is dropped.
        if (!read)
            return !(v1Shown && row.path().toLower().endsWith(QLatin1String(".wav")));
        // Judged once the row is read: an unread row has no tag kind to go by yet.
        return v1Shown || row.sub[ColTagKind] != QLatin1String("not");
    });
}

} // namespace quillory

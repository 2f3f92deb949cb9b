/*
 * Works out the texts and report messages of the small edit-menu batches: blank trimming, track
 * numbering in list order, title copy, the same-content question and adding artists to the artist
 * list. Trimming runs in layers. TrimRow takes the fields from TrimmedFields, picks each field's
 * encoding through a TrimEncodingOf made by TrimEncodingsFor, and hands each text to
 * TrimFieldText. The field changes it returns are fed row by row into a TrimTally, whose message
 * prints one line per kReportLines entry. Nothing here writes to the rows; callers apply the
 * returned old and new texts.
 */
#include "tools/SmallEdits.h"

#include "app/EditorState.h"
#include "model/Fields.h"
#include "tags/TextEncoding.h"

namespace quillory {

namespace {

// Lines are split and joined only at CR LF, so a lone CR or LF stays inside its line and is only
// removed when it sits at a line's end, as a trim character.
const QString kLineBreak = QStringLiteral("\r\n");

// The kinds a removed character is counted as; the blank and every character from U+0007 to U+000D
// count as Control.
enum class Removed { Control, IdeographicSpace, LineBreak };

// Returns the bytes one removed character took in the file. For example, an ideographic space is 2
// in Shift-JIS and 3 in UTF-8, a CR LF is 2 in Shift-JIS, and a blank is 1 in all encodings except
// UTF-16, where everything is 2.
int bytesOf(Removed what, TrimEncoding encoding)
{
    switch (encoding) {
    case TrimEncoding::Unknown: return what == Removed::LineBreak ? 2 : 1; // CR and LF are two characters
    case TrimEncoding::Utf16: return 2;
    case TrimEncoding::ShiftJis: return what == Removed::Control ? 1 : 2;
    case TrimEncoding::Utf8: return what == Removed::Control ? 1 : 3;
    }
    return 1;
}

int bytesOf(QChar c, TrimEncoding encoding)
{
    // Only U+3000 counts as the ideographic space; every other trim character is counted as
    // Control.
    return bytesOf(c.unicode() == 0x3000 ? Removed::IdeographicSpace : Removed::Control, encoding);
}

// The report's line of each field, in the report's order; the first seven are always
// shown, the rest on the ID3v2/WMA side.
struct ReportLine {
    int field;
    const char16_t* label;
};
// The report's order also decides the ID3v2/WMA field list, because TrimmedFields builds it from
// this table, and message prints each label after its count.
constexpr ReportLine kReportLines[] = {
    {FieldTitle, u"] タイトル\n"},  {FieldArtist, u"] アーティスト\n"}, {FieldAlbum, u"] アルバム\n"},
    {FieldGenre, u"] ジャンル\n"},  {FieldTrack, u"] トラック\n"},      {FieldYear, u"] 年\n"},
    {FieldComment, u"] コメント\n"}, {ColComposer, u"] 作曲者\n"},      {ColLyricist, u"] 作詞者\n"},
    {ColLabel, u"] レーベル\n"},    {ColUrl, u"] URL\n"},               {ColCopyright, u"] 著作権\n"},
    {ColEncoder, u"] エンコーダ\n"}, {ColLyrics, u"] 歌詞\n"},
};
// On the ID3v1 side message prints only these first seven lines; genre is among them but not in
// the ID3v1 field list, so its count stays 0 there.
constexpr int kAlwaysShownLines = 7;

} // namespace

bool IsTrimCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // The range 0x07 to 0x0D covers tab, LF, VT, FF and CR, so stray line-end characters at a
    // line's ends are trimmed as well.
    return (u >= 0x07 && u <= 0x0D) || u == 0x20 || u == 0x3000;
}

TrimEncoding TrimEncodingOfCode(int textCode)
{
    // Any code not listed, -1 included, falls to Unknown, where each character is counted as 1
    // byte.
    switch (textCode) {
    case kCodeSjis: return TrimEncoding::ShiftJis;
    case kCodeUtf16Be:
    case kCodeUtf16BeNoMark:
    case kCodeUtf16Le: return TrimEncoding::Utf16;
    case kCodeUtf8: return TrimEncoding::Utf8;
    default: return TrimEncoding::Unknown;
    }
}

TrimmedText TrimFieldText(const QString& text, TrimEncoding encoding)
{
    TrimmedText out;
    // Splitting " a \r\n\r\n" gives " a ", "" and "". The trailing empty piece comes from the
    // final break and is removed below.
    QStringList lines = text.split(kLineBreak);
    // A break at the very end ends the last line; it does not begin an empty one.
    const bool terminated = text.endsWith(kLineBreak);
    if (terminated)
        lines.removeLast();
    QStringList kept;
    // Empty lines are skipped and add no bytes. A line that only becomes empty after trimming is
    // still appended, so it keeps its place between its neighbours.
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        qsizetype b = 0, e = line.size();
        // Both loops share b and e, so a line made only of trim characters is counted once per
        // character and ends up empty.
        while (b < e && IsTrimCharacter(line[b]))
            out.bytes += bytesOf(line[b++], encoding);
        while (e > b && IsTrimCharacter(line[e - 1]))
            out.bytes += bytesOf(line[--e], encoding);
        kept << line.mid(b, e - b);
    }
    out.text = kept.join(kLineBreak);
    if (terminated)
        out.text += kLineBreak;
    // With the example above in Shift-JIS, the kept text is "a" plus the restored break. This loop
    // chops that break and adds 2, so the total is 4 bytes (two blanks plus one CR LF).
    while (out.text.endsWith(kLineBreak)) {
        out.text.chop(2);
        out.bytes += bytesOf(Removed::LineBreak, encoding);
    }
    return out;
}

const std::vector<int>& TrimmedFields(TagSide side)
{
    // Both lists are built once on the first call and returned by reference; the ID3v1 list has no
    // genre.
    static const std::vector<int> v1 = {FieldTitle, FieldArtist, FieldAlbum, FieldTrack, FieldYear, FieldComment};
    static const std::vector<int> v2 = [] {
        std::vector<int> all;
        for (const ReportLine& l : kReportLines)
            all.push_back(l.field);
        return all;
    }();
    return side == TagSide::V1 ? v1 : v2;
}

TrimEncodingOf TrimEncodingsFor(TagSide side, const FrameTextCodes* frames)
{
    if (side == TagSide::V1)
        return [](int) { return TrimEncoding::ShiftJis; }; // the ID3v1 block holds Shift-JIS
    if (!frames)
        return [](int) { return TrimEncoding::Unknown; };
    // The returned function holds its own copy of the codes, so it stays usable after the caller's
    // frames object is gone.
    const FrameTextCodes codes = *frames;
    return [codes](int field) {
        const FieldSpec* f = FindField(field);
        // A field with no FieldSpec, or whose frame code is unknown, is counted as Unknown.
        return f ? TrimEncodingOfCode(codes.codeOf(f->id23)) : TrimEncoding::Unknown;
    };
}

std::vector<FieldTrim> TrimRow(const ListRow& row, TagSide side, int base, const TrimEncodingOf& encodingOf)
{
    std::vector<FieldTrim> out;
    for (int field : TrimmedFields(side)) {
        // Per-row sub-items sit at their own index in row.sub; a block field f of a side whose
        // block starts at base sits at base + f.
        const int column = field >= kBlockFieldCount ? field : base + field;
        const QString& text = row.sub[std::size_t(column)];
        // Without an encoding function every field is counted as Unknown.
        TrimmedText t = TrimFieldText(text, encodingOf ? encodingOf(field) : TrimEncoding::Unknown);
        // Only fields whose text actually changes are reported. A text that only drops empty lines
        // is reported too, with 0 bytes.
        if (t.text != text)
            out.push_back({field, text, std::move(t.text), t.bytes});
    }
    return out;
}

void TrimTally::addRow(const std::vector<FieldTrim>& changes)
{
    // A row with no changes leaves every counter alone, so changedRows counts only rows that were
    // edited.
    if (changes.empty())
        return;
    ++changedRows_;
    for (const FieldTrim& c : changes) {
        ++perField_[c.field];
        bytes_ += c.bytes;
    }
}

int TrimTally::fieldCount(int field) const
{
    const auto it = perField_.find(field);
    return it == perField_.end() ? 0 : it->second;
}

QString TrimTally::message(int selectedRows) const
{
    QString text = QStringLiteral("[空白数]\n");
    // ID3v1 prints the seven always-shown lines; the other side prints all fourteen.
    const int lines = side_ == TagSide::V1 ? kAlwaysShownLines : int(std::size(kReportLines));
    for (int i = 0; i < lines; ++i)
        text += QLatin1Char('[') + QString::number(fieldCount(kReportLines[i].field)) +
                QString::fromUtf16(kReportLines[i].label);
    text += QLatin1Char('\n') + QString::number(selectedRows) + QLatin1Char(' ');
    // The choice depends on bytes, not changed rows, so a run whose only changes dropped empty
    // lines (0 bytes) gets the no-blanks text.
    if (bytes_ > 0)
        text += QStringLiteral("ファイル中の ") + QString::number(changedRows_) + QStringLiteral("個から空白を ") +
                QString::number(bytes_) + QStringLiteral(" バイト削除しました。");
    else
        text += QStringLiteral("個のファイルに空白はありません。");
    return text;
}

std::vector<TrackChange> NumberSelectedTracks(const RowStore& store, qint64 start)
{
    std::vector<TrackChange> out;
    TrackNumbering numbers(start);
    // A number is used up for every selected row, even an unchanged one. Starting at 5 on three
    // rows where the second already holds "6", only rows one and three are returned, getting "5"
    // and "7".
    for (int i : store.selectedIndexes()) {
        const QString number = numbers.next();
        const QString& track = store.row(i).sub[ColTrack];
        if (track != number)
            out.push_back({i, track, number});
    }
    return out;
}

QString SelectedTitlesText(const RowStore& store)
{
    QString text;
    for (int i : store.selectedIndexes()) {
        // A break is only written before a title once some text has been collected, so leading
        // empty titles add nothing.
        if (!text.isEmpty())
            text += kLineBreak;
        text += store.row(i).sub[ColTitle];
    }
    return text;
}

Question SameContentQuestion(const QString& columnCaption, const QString& value)
{
    Question q;
    q.title = columnCaption + QStringLiteral("項目の編集");
    q.text = QStringLiteral("選択したリストの内容を '") + value + QStringLiteral("' で置き換えます。\nよろしいですか？");
    q.buttons = {Answer::Yes, Answer::No};
    q.icon = PromptIcon::Question;
    return q;
}

Question ArtistListQuestion(const RowStore& store)
{
    const std::vector<int> rows = store.selectedIndexes();
    Question q;
    q.title = kArtistListTitle;
    // Zero selected rows also take the several-rows wording; the name is used only when exactly
    // one row is selected.
    const QString who = rows.size() == 1
        ? QStringLiteral("『") + store.row(rows.front()).sub[ColArtist] + QStringLiteral("』 ")
        : QStringLiteral("選択リストのアーティスト名");
    q.text = who + QStringLiteral("をアーティストリストに追加しますか？");
    q.buttons = {Answer::Yes, Answer::No};
    q.icon = PromptIcon::Question;
    return q;
}

int AddSelectedArtists(const RowStore& store, QStringList& artists)
{
    int added = 0;
    QString previous;
    for (int i : store.selectedIndexes()) {
        const QString artist = store.row(i).sub[ColArtist];
        // The previous artist is compared case-sensitively and updated even for rows that are
        // skipped.
        const bool repeat = artist == previous;
        previous = artist;
        // artists grows inside the loop, so the case-insensitive contains also catches a name
        // added earlier in this same run: "Abc" then "ABC" adds only the first.
        if (artist.isEmpty() || repeat || artists.contains(artist, Qt::CaseInsensitive))
            continue;
        artists << artist;
        ++added;
    }
    return added;
}

QString ArtistsAddedMessage(int count)
{
    return QStringLiteral("アーティストリストに ") + QString::number(count) + QStringLiteral(" 名、追加しました。");
}

} // namespace quillory

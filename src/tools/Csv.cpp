/*
 * Holds the list of CSV export items with its stored form, together with the export, reading and
 * import of CSV text. The item list is stored as caption=column lines plus one check byte per
 * item, and checking the file-name or path item unchecks the other. Export turns each row into one
 * line of quoted values under a header, encodes the text as Shift-JIS, UTF-16LE or UTF-8 and
 * writes the file. Reading decodes by byte-order mark or by guessing and splits records with a
 * quote-aware parser. Import maps header captions to columns and pairs list rows with lines by
 * file name, by full path or by order.
 */
#include "tools/Csv.h"

#include "model/Fields.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/TextMap.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillory {

namespace {

// This is also the header of the path item, so an exported path column is found as the file-name
// column on import, where a leading '/' marks full paths.
const QString kFileNameCaption = QStringLiteral("ファイル名");
const QString kPathCaption = QStringLiteral("パス");
// The only header left unquoted under quoteAll.
const QString kTrackCaption = QStringLiteral("トラック");

// The path item must stay last, because FromStored appends known.back() when a stored list lacks
// it; file name and path share ColPath and differ only by kind.
std::vector<CsvItem> defaultItems()
{
    using K = CsvItem::Kind;
    return {
        {QStringLiteral("タイトル"), ColTitle, K::Field},    {QStringLiteral("アーティスト"), ColArtist, K::Field},
        {QStringLiteral("アルバム"), ColAlbum, K::Field},    {QStringLiteral("ジャンル"), ColGenre, K::Field},
        {kTrackCaption, ColTrack, K::Field},                  {QStringLiteral("年"), ColYear, K::Field},
        {QStringLiteral("コメント"), ColComment, K::Field},  {QStringLiteral("作曲者"), ColComposer, K::Field},
        {QStringLiteral("作詞者"), ColLyricist, K::Field},   {QStringLiteral("レーベル"), ColLabel, K::Field},
        {QStringLiteral("URL"), ColUrl, K::Field},            {kFileNameCaption, ColPath, K::FileName},
        {kPathCaption, ColPath, K::Path},
    };
}

bool isNameOrPath(const CsvItem& item) { return item.kind != CsvItem::Kind::Field; }

// With no slash, lastIndexOf gives -1, so the whole text is returned; "/a/b.mp3" gives "b.mp3".
QString fileNamePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

bool isLineEnd(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// One record from pos, which it leaves after the record's line end.
QStringList parseRecord(QStringView text, qsizetype& pos)
{
    const qsizetype n = text.size();
    QStringList fields;
    bool afterComma = false;
    for (;;) {
        // An empty line returns no fields, and CsvRecords then drops it.
        if (pos >= n || isLineEnd(text[pos])) {
            // "a," has two fields, the second empty: a spreadsheet writes an emptied
            // last cell that way.
            if (afterComma)
                fields << QString();
            if (pos < n) {
                // CR LF counts as one line end; a lone CR or LF also ends the record.
                const bool cr = text[pos] == QLatin1Char('\r');
                ++pos;
                if (cr && pos < n && text[pos] == QLatin1Char('\n'))
                    ++pos;
            }
            return fields;
        }
        qsizetype stop = pos;
        while (stop < n && text[stop] != QLatin1Char(',') && !isLineEnd(text[stop]))
            ++stop;
        // A quote counts only when it lies before the field's comma or line end; text before it
        // and after its closing quote is dropped, e.g. x"a,b"y,c gives the fields a,b and c.
        const qsizetype quote = text.first(stop).indexOf(QLatin1Char('"'), pos);
        if (quote < 0) {
            fields << text.sliced(pos, stop - pos).toString();
            pos = stop;
        } else {
            QString value;
            qsizetype j = quote + 1;
            bool closed = false;
            // The quoted part may run past commas and line ends, so a value written with line
            // breaks reads back as one field.
            while (j < n) {
                if (text[j] == QLatin1Char('"')) {
                    if (j + 1 < n && text[j + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += text[j++];
            }
            // Example: a,"b,c gives only the field a.
            if (!closed) {
                // No field from here on; the rest of the line goes with it.
                pos = stop;
                while (pos < n && !isLineEnd(text[pos]))
                    ++pos;
                afterComma = false;
                continue;
            }
            fields << value;
            pos = j + 1;
            while (pos < n && text[pos] != QLatin1Char(',') && !isLineEnd(text[pos]))
                ++pos;
        }
        afterComma = pos < n && text[pos] == QLatin1Char(',');
        if (afterComma)
            ++pos;
    }
}

QString itemCaptionForHeader(const CsvItem& item, bool quoteAll)
{
    const QString caption = item.kind == CsvItem::Kind::Path ? kFileNameCaption : item.caption;
    return quoteAll && caption != kTrackCaption ? QLatin1Char('"') + caption + QLatin1Char('"') : caption;
}

void appendUtf16Le(Bytes& out, QStringView text)
{
    out.reserve(out.size() + std::size_t(text.size()) * 2);
    for (QChar c : text) {
        // Low byte first, one QChar at a time, so a character outside the BMP goes out as its two
        // surrogates.
        out.push_back(std::uint8_t(c.unicode() & 0xFF));
        out.push_back(std::uint8_t(c.unicode() >> 8));
    }
}

QString fromUtf16(ByteView bytes, bool bigEndian)
{
    QString out;
    out.reserve(qsizetype(bytes.size() / 2));
    // An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += QChar(bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]));
    return out;
}

} // namespace

// ---- Item list ----

CsvItemList CsvItemList::Defaults()
{
    CsvItemList list;
    list.items_ = defaultItems();
    return list;
}

CsvItemList CsvItemList::FromStored(const QString& text, const std::optional<QByteArray>& checks)
{
    const std::vector<CsvItem> known = defaultItems();
    CsvItemList list;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts)) {
        // The last '=' splits the line, so a caption may hold '='; a line without '=' or with an
        // empty caption is skipped.
        const qsizetype eq = line.lastIndexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString caption = line.left(eq);
        bool ok = false;
        const int column = line.mid(eq + 1).toInt(&ok);
        // A line is kept only when both caption and column match a default item, and it then takes
        // that item's kind and defaults.
        for (const CsvItem& k : known)
            if (ok && k.caption == caption && k.column == column) {
                list.items_.push_back(k);
                break;
            }
    }
    // When nothing is recognised, as with empty text, the default list is used.
    if (list.items_.empty())
        list.items_ = known;
    if (checks) {
        // Byte i is the check of item i: 1 checks it and any other value unchecks it, while items
        // past the last byte keep their default.
        for (std::size_t i = 0; i < list.items_.size() && qsizetype(i) < checks->size(); ++i)
            list.items_[i].checked = (*checks)[qsizetype(i)] == 1;
        const bool hasPath = std::any_of(list.items_.begin(), list.items_.end(),
                                         [](const CsvItem& i) { return i.kind == CsvItem::Kind::Path; });
        // A missing path item is appended, last, only when check bytes are given.
        if (!hasPath)
            list.items_.push_back(known.back());
        // A stored list from before the exclusion may hold both checked.
        bool seen = false;
        for (CsvItem& i : list.items_)
            if (isNameOrPath(i) && i.checked) {
                // The first checked file-name or path item stays checked, and every later one is
                // unchecked.
                i.checked = !seen;
                seen = true;
            }
    }
    return list;
}

QString CsvItemList::storedText() const
{
    QStringList lines;
    for (const CsvItem& i : items_)
        lines << i.caption + QLatin1Char('=') + QString::number(i.column);
    return lines.join(QStringLiteral("\r\n"));
}

QByteArray CsvItemList::storedChecks() const
{
    QByteArray out;
    // One byte per item, in the order of storedText's lines.
    for (const CsvItem& i : items_)
        out.append(char(i.checked ? 1 : 0));
    return out;
}

void CsvItemList::setChecked(int index, bool checked)
{
    if (index < 0 || index >= size())
        return;
    CsvItem& item = items_[std::size_t(index)];
    item.checked = checked;
    // Checking the file-name or path item unchecks the other; unchecking one checks nothing.
    if (checked && isNameOrPath(item))
        for (CsvItem& other : items_)
            if (&other != &item && isNameOrPath(other))
                other.checked = false;
}

bool CsvItemList::move(int index, int direction)
{
    const int to = index + direction;
    // direction is added to index, e.g. -1 moves up; a move past either end returns false and
    // changes nothing.
    if (index < 0 || index >= size() || to < 0 || to >= size())
        return false;
    std::swap(items_[std::size_t(index)], items_[std::size_t(to)]);
    return true;
}

std::vector<CsvItem> CsvItemList::checkedItems() const
{
    std::vector<CsvItem> out;
    for (const CsvItem& i : items_)
        if (i.checked)
            out.push_back(i);
    return out;
}

int CsvItemList::indexOfCliName(const QString& name) const
{
    for (int i = 0; i < size(); ++i) {
        const CsvItem& item = items_[std::size_t(i)];
        QString cli;
        if (item.kind == CsvItem::Kind::FileName)
            cli = QStringLiteral("name");
        else if (item.kind == CsvItem::Kind::Path)
            cli = QStringLiteral("path");
        else if (const FieldSpec* f = FindField(item.column))
            cli = QString::fromLatin1(f->cliName.data(), qsizetype(f->cliName.size()));
        // Returns the first item whose command-line name matches, or -1 when none does.
        if (cli == name)
            return i;
    }
    return -1;
}

// ---- Export ----

QString CsvItemValue(const ListRow& row, const CsvItem& item, int base)
{
    switch (item.kind) {
    case CsvItem::Kind::FileName: return fileNamePart(row.path());
    case CsvItem::Kind::Path: return row.path();
    case CsvItem::Kind::Field: break;
    }
    // Block columns are read at base; columns at or past kBlockFieldCount are read with base 0.
    return item.column < kBlockFieldCount ? GetRowField(row, base, item.column) : GetRowField(row, 0, item.column);
}

QString CsvQuoteValue(const QString& value, bool quoteAll)
{
    QString out = value;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // Line breaks are quoted too, so that a comment with several lines stays one field.
    static const QString special = QStringLiteral(" \u3000,\"\r\n");
    // The value is wrapped under quoteAll or when it holds a space, an ideographic space, a comma,
    // a quote, CR or LF, so a quote always forces wrapping: a"b becomes "a""b".
    bool wrap = quoteAll;
    for (qsizetype i = 0; !wrap && i < out.size(); ++i)
        wrap = special.contains(out[i]);
    return wrap ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

QString CsvExportText(const std::vector<const ListRow*>& rows, const std::vector<CsvItem>& items,
                      const CsvExportOptions& options, int base)
{
    QStringList lines;
    QStringList header;
    for (const CsvItem& item : items)
        header << itemCaptionForHeader(item, options.quoteAll);
    lines << header.join(QLatin1Char(','));
    for (const ListRow* row : rows) {
        QStringList values;
        for (const CsvItem& item : items)
            values << CsvQuoteValue(CsvItemValue(*row, item, base), options.quoteAll);
        lines << values.join(QLatin1Char(','));
    }
    // Lines are joined with CR LF, and the last one has none.
    return lines.join(QStringLiteral("\r\n"));
}

std::vector<CsvLoss> CsvShiftJisLosses(const std::vector<const ListRow*>& rows, const std::vector<CsvItem>& items,
                                       int base)
{
    std::vector<CsvLoss> out;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QString value = CsvItemValue(*rows[r], items[i], base);
            // Each value CodePage cannot encode is listed with its row and item index; CsvEncode's
            // Shift-JIS case writes such characters as '?'.
            if (!CodePage::canEncode(value))
                out.push_back({int(r), int(i), value});
        }
    return out;
}

Bytes CsvEncode(const QString& text, const CsvExportOptions& options)
{
    Bytes out;
    switch (options.encoding) {
    case CsvEncoding::ShiftJis: {
        // Shift-JIS gets no byte-order mark, and characters it cannot hold become '?'.
        const std::string bytes = CodePage::fromUnicode(text, '?');
        out.assign(bytes.begin(), bytes.end());
        break;
    }
    case CsvEncoding::Utf16Le:
        // out is still empty here, so the assignment puts the mark first.
        if (options.byteOrderMark)
            out = {0xFF, 0xFE};
        appendUtf16Le(out, text);
        break;
    case CsvEncoding::Utf8: {
        if (options.byteOrderMark)
            out = {0xEF, 0xBB, 0xBF};
        const QByteArray utf8 = text.toUtf8();
        out.insert(out.end(), utf8.begin(), utf8.end());
        break;
    }
    }
    return out;
}

QString CsvWriteFile(const QString& path, const Bytes& bytes)
{
    const QByteArray native = nativePath(path);
    // O_TRUNC replaces an existing file's content, and the 0666 mode is narrowed by the umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemErrorText(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; a write of 0 bytes is reported as EIO so that the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return systemErrorText(error);
        }
        done += std::size_t(n);
    }
    if (::close(fd) != 0)
        return systemErrorText(errno);
    // An empty string means success; otherwise the system's error text is returned.
    return {};
}

// ---- Reading ----

QString CsvReadFile(const QString& path, Bytes& out)
{
    // Cleared first so that no bytes from an earlier call remain.
    out.clear();
    FileReader file;
    if (!file.open(path))
        return systemErrorText(file.error());
    // The size is checked before reading, so an oversized file is never loaded.
    if (file.size() > kCsvMaxFileSize)
        return kCsvTooLargeText;
    if (!file.readAt(0, std::size_t(file.size()), out))
        return systemErrorText(file.error() ? file.error() : EIO);
    return {};
}

QString CsvDecode(ByteView bytes)
{
    QString text;
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    // The checks run in order: UTF-8 mark, UTF-16LE mark, UTF-16BE mark, then a UTF-8 guess, then
    // UTF-16LE without a mark, and otherwise CodePage.
    if (startsWith({0xEF, 0xBB, 0xBF})) {
        const ByteView rest = bytes.subspan(3);
        text = QString::fromUtf8(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));
    } else if (startsWith({0xFF, 0xFE})) {
        text = fromUtf16(bytes.subspan(2), false);
    } else if (startsWith({0xFE, 0xFF})) {
        text = fromUtf16(bytes.subspan(2), true);
    } else if (CodePage::isNonAsciiUtf8(bytes)) {
        text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    } else {
        bool oddZero = false;
        // The scan stops at the first zero byte at an odd offset; e.g. "a," in UTF-16LE is 61 00
        // 2C 00, where byte 1 is zero and the length 4 is even, so it is read as UTF-16LE.
        for (std::size_t i = 1; i < bytes.size() && !oddZero; i += 2)
            oddZero = bytes[i] == 0;
        // Shift-JIS text has no zero bytes; UTF-16 of any ASCII character (a comma, a
        // line end) has one at an odd offset.
        text = bytes.size() % 2 == 0 && oddZero ? fromUtf16(bytes, false) : CodePage::toUnicode(bytes);
    }
    // A byte-order character left at the start of the decoded text, in either byte order, is
    // removed.
    if (text.startsWith(QChar(0xFEFF)) || text.startsWith(QChar(0xFFFE)))
        text.remove(0, 1);
    return text;
}

std::vector<QStringList> CsvRecords(QStringView text)
{
    std::vector<QStringList> out;
    qsizetype pos = 0;
    // Each parseRecord call moves pos forward by at least one character, so the loop ends; empty
    // records from blank lines are dropped.
    while (pos < text.size()) {
        QStringList record = parseRecord(text, pos);
        if (!record.isEmpty())
            out.push_back(std::move(record));
    }
    return out;
}

QStringList CsvFields(QStringView line)
{
    qsizetype pos = 0;
    // Only the first record is returned, though a quoted field in it may still span line ends.
    return parseRecord(line, pos);
}

int CsvFindField(const QStringList& fields, const QString& name)
{
    static const QStringList titles = {QStringLiteral("曲名"), QStringLiteral("タイトル"), QStringLiteral("TITLE")};
    for (int i = 0; i < fields.size(); ++i) {
        const QString upper = TextMap::toUpper(fields[i]);
        // name is matched as given against the upper-cased field, any field containing it counts
        // and the first hit wins, e.g. "Song Title" matches TITLE when name is empty.
        if (name.isEmpty() ? std::any_of(titles.begin(), titles.end(), [&](const QString& t) { return upper.contains(t); })
                           : upper.contains(name))
            return i;
    }
    return -1;
}

std::optional<QString> CsvFieldAt(const QStringList& fields, int index)
{
    // A line shorter than the header gives nullopt, not an empty string.
    if (index < 0 || index >= fields.size())
        return std::nullopt;
    return fields[index];
}

// ---- Import ----

const std::vector<CsvImportColumn>& CsvImportColumns()
{
    // These are the same captions as the export defaults, so an exported header is found again;
    // file name and path are looked up separately.
    static const std::vector<CsvImportColumn> columns = {
        {QStringLiteral("タイトル"), ColTitle},   {QStringLiteral("アーティスト"), ColArtist},
        {QStringLiteral("アルバム"), ColAlbum},   {QStringLiteral("ジャンル"), ColGenre},
        {QStringLiteral("トラック"), ColTrack},   {QStringLiteral("年"), ColYear},
        {QStringLiteral("コメント"), ColComment}, {QStringLiteral("作曲者"), ColComposer},
        {QStringLiteral("作詞者"), ColLyricist},  {QStringLiteral("レーベル"), ColLabel},
        {QStringLiteral("URL"), ColUrl},
    };
    return columns;
}

CsvImportTable CsvParseImport(QStringView text)
{
    CsvImportTable table;
    std::vector<QStringList> records = CsvRecords(text);
    if (records.empty())
        return table;
    // The first record is the header, and every later one is a data line.
    table.header = records.front();
    table.lines.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
    table.fileNameField = CsvFindField(table.header, kFileNameCaption);
    for (const CsvImportColumn& c : CsvImportColumns()) {
        const int field = CsvFindField(table.header, c.header);
        // Only captions that the header contains get a column, paired with their field index.
        if (field >= 0)
            table.columns.emplace_back(c.column, field);
    }
    if (table.fileNameField >= 0 && !table.lines.empty()) {
        const std::optional<QString> first = CsvFieldAt(table.lines.front(), table.fileNameField);
        // Only the first data line decides: a file-name value starting with '/' makes every line
        // match by full path.
        table.byFullPath = first && first->startsWith(QLatin1Char('/'));
    }
    return table;
}

CsvRowMatcher::CsvRowMatcher(const CsvImportTable& table) : table_(table)
{
    // Without a file-name column nothing is indexed, and lineForRow goes by order.
    if (table.fileNameField < 0)
        return;
    // Lines lacking the file-name field are left out; each name keeps its line indexes in file
    // order.
    for (int i = 0; i < int(table.lines.size()); ++i)
        if (const std::optional<QString> key = CsvFieldAt(table.lines[std::size_t(i)], table.fileNameField))
            linesByKey_[*key].push_back(i);
}

int CsvRowMatcher::lineForRow(const QString& path)
{
    // Without a file-name column, each call takes the next line in file order, and returns -1 once
    // all lines are used.
    if (table_.fileNameField < 0)
        return nextInOrder_ < int(table_.lines.size()) ? nextInOrder_++ : -1;
    // The n-th row of a name takes the n-th line of that name: the same pairs as each
    // line taking the first row of its name that is still free.
    const QString key = table_.byFullPath ? path : fileNamePart(path);
    const auto lines = linesByKey_.find(key);
    if (lines == linesByKey_.end())
        return -1;
    std::size_t& taken = taken_[key];
    return taken < lines->second.size() ? lines->second[taken++] : -1;
}

std::vector<CsvFieldValue> CsvLineValues(const CsvImportTable& table, int line)
{
    std::vector<CsvFieldValue> out;
    // An out-of-range line gives no values.
    if (line < 0 || line >= int(table.lines.size()))
        return out;
    // A field missing from a short line gives no value for that column rather than an empty one.
    for (const auto& [column, field] : table.columns)
        if (const std::optional<QString> text = CsvFieldAt(table.lines[std::size_t(line)], field))
            out.push_back({column, *text});
    return out;
}

} // namespace quillory

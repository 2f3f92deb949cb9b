#pragma once
// CSV files of the list: the export of chosen fields of rows ("CSVファイル" -
// "書き出し") and the import that sets fields of the rows a file names ("読み取り").
// The layout, the encodings and the field reader are an external format that other
// programs and older files depend on. Nothing here touches a row: the import says
// which field of which row gets which text, and the caller applies it through its
// row edit.
#include "model/ListRow.h"
#include "model/RowStore.h"
#include "platform/Bytes.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillory {

// ---- The export item list ----

struct CsvItem {
    enum class Kind { Field, FileName, Path };
    QString caption; // "タイトル", ..., "ファイル名", "パス"
    int column = 0;  // sub-item in the shown view (0-7) or a per-row sub-item
    Kind kind = Kind::Field;
    bool checked = false;
};

class CsvItemList {
public:
    // The default entries in the default order, none checked.
    static CsvItemList Defaults();
    // The stored form: one "caption=column" a line. Lines that name no known item are
    // dropped. checks (one byte per item, 1 = checked) is applied when given; then a
    // list that lacks "パス=23" gets it appended.
    static CsvItemList FromStored(const QString& text, const std::optional<QByteArray>& checks);
    QString storedText() const;
    QByteArray storedChecks() const;

    const std::vector<CsvItem>& items() const { return items_; }
    int size() const { return int(items_.size()); }
    // "ファイル名" and "パス" exclude each other: checking one clears the other.
    void setChecked(int index, bool checked);
    // Swaps the item with its neighbour (-1 up, +1 down); false at either end.
    bool move(int index, int direction);
    // The checked items in list order.
    std::vector<CsvItem> checkedItems() const;
    // The item for a command-line name (the field names, "name", "path"), or -1.
    int indexOfCliName(const QString& name) const;

private:
    std::vector<CsvItem> items_;
};

// ---- Export ----

enum class CsvEncoding { ShiftJis, Utf16Le, Utf8 };

struct CsvExportOptions {
    bool quoteAll = false; // "文字列を二重引用符で囲む"
    CsvEncoding encoding = CsvEncoding::ShiftJis;
    bool byteOrderMark = false; // only with a Unicode encoding
};

// The text of the file: header and one line per row, CR LF between lines and none
// after the last. base: the block whose fields are written (the shown one, 0).
QString CsvExportText(const std::vector<const ListRow*>& rows, const std::vector<CsvItem>& items,
                      const CsvExportOptions& options, int base = kShownBase);
// One value as the export writes it (inner quotes doubled, wrapped when needed).
QString CsvQuoteValue(const QString& value, bool quoteAll);
// The value of an item for a row.
QString CsvItemValue(const ListRow& row, const CsvItem& item, int base = kShownBase);

// A value that Shift-JIS cannot carry: it would come back as other text.
struct CsvLoss {
    int row = 0;  // index into the rows given
    int item = 0; // index into the items given
    QString text;
};
// The values of the rows that a Shift-JIS export would change ("?" for a character
// code page 932 lacks, another character for a one-way mapping). Empty for Unicode.
std::vector<CsvLoss> CsvShiftJisLosses(const std::vector<const ListRow*>& rows,
                                       const std::vector<CsvItem>& items, int base = kShownBase);
// The bytes of the file in the chosen encoding.
Bytes CsvEncode(const QString& text, const CsvExportOptions& options);
// Creates or truncates the file and writes the bytes. Empty on success, else the
// system's reason.
QString CsvWriteFile(const QString& path, const Bytes& bytes);
inline const QString kCsvWriteFailedText = QStringLiteral("CSVファイルを書き出せませんでした");

// ---- Reading ----

// A list is text; anything this large is not one, and is not read into memory.
inline constexpr std::uint64_t kCsvMaxFileSize = 256ull << 20;
inline const QString kCsvTooLargeText = QStringLiteral("CSVファイルとしては大きすぎます");
// The whole file; empty on success, else the reason.
QString CsvReadFile(const QString& path, Bytes& out);

// The text of a CSV file: a byte-order mark decides (UTF-16 either order, UTF-8);
// without one, valid UTF-8 with non-ASCII bytes is UTF-8, an even length with zero
// bytes at odd offsets is UTF-16 little-endian, anything else code page 932. A
// leading byte-order mark is not part of the text.
QString CsvDecode(ByteView bytes);

// The records of the text: a record ends at CR LF, a lone CR or a lone LF outside a
// quoted field; a quoted field holds line breaks as they are. Empty records are
// dropped. Each record is its list of fields (see CsvFields).
std::vector<QStringList> CsvRecords(QStringView text);
// The fields of one line, from the left. A field is quoted when a double quote comes
// before the next comma: it starts after that quote and ends at the next single
// quote, each pair inside standing for one quote, and the text after it up to and
// including the next comma is skipped. A quoted field without its closing quote ends
// the fields. Otherwise a field runs to the next comma or the end of the line. A comma
// at the end of the line is followed by one more, empty, field.
QStringList CsvFields(QStringView line);

// Index of the first field whose upper-cased text contains name, or -1. An empty name
// looks for "曲名", "タイトル" or "TITLE".
int CsvFindField(const QStringList& fields, const QString& name);
// The field at index, or nothing when the line has no such field.
std::optional<QString> CsvFieldAt(const QStringList& fields, int index);

// ---- Import ----

// The header names the import reads, with the sub-item each fills (shown view).
struct CsvImportColumn {
    QString header;
    int column;
};
const std::vector<CsvImportColumn>& CsvImportColumns();

inline const QString kCsvNoFileNameQuestion =
    QStringLiteral("このCSVファイルには、ファイル名の指定が有りません。\nファイルを特定せず内容を設定しますか？");
inline const QString kCsvNoFileNameTitle = QStringLiteral("確認");
inline const QString kCsvTagKind = QStringLiteral("csv");

struct CsvImportTable {
    QStringList header;
    std::vector<QStringList> lines;    // the data lines in file order
    int fileNameField = -1;            // field of "ファイル名" in the header, -1: none
    bool byFullPath = false;           // the first data line names a full path
    // Import column -> field index of the header, for the names present.
    std::vector<std::pair<int, int>> columns; // (sub-item, field index)
};
// Splits the decoded text into header and lines and finds the columns.
CsvImportTable CsvParseImport(QStringView text);

// Pairs the lines with rows as the import goes through them: each line takes the
// first row (in list order) with its file name (or full path) that no earlier line
// took; without a file-name column the lines go to the rows in list order. Asked row
// by row in list order, it gives the line of each row, or -1.
class CsvRowMatcher {
public:
    explicit CsvRowMatcher(const CsvImportTable& table);
    int lineForRow(const QString& path);

private:
    const CsvImportTable& table_;
    std::unordered_map<QString, std::vector<int>> linesByKey_; // key -> lines, in order
    std::unordered_map<QString, std::size_t> taken_;
    int nextInOrder_ = 0;
};

// One field an import line sets.
struct CsvFieldValue {
    int column; // sub-item in the shown view (0-7 for the tag block) or per-row
    QString text;
};
// The values the line gives, in header order; a field the line does not reach is
// left out (its text stays as it is).
std::vector<CsvFieldValue> CsvLineValues(const CsvImportTable& table, int line);

} // namespace quillory

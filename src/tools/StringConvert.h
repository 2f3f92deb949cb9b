#pragma once
// The string tools of the conversion dialog, without the dialog: case, width and kana
// conversion of one text, capitalised words, and the edits around a target string
// (insert, delete, move, replace). Also which rows a batch takes from the selection.
#include "model/RowStore.h"
#include "model/UserPrompt.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace quillory {

// ---- Conversion -------------------------------------------------------------------

enum class ConvertOption {
    Upper,                  // "小文字→大文字"
    Lower,                  // "大文字→小文字"
    Capitalize,             // "単語の先頭大文字"
    ToFullWidth,            // "半角" (half width becomes full width)
    ToHalfWidth,            // "全角" (full width becomes half width)
    KatakanaToHiragana,     // "全角カタカナ → ひらがな"
    HiraganaToKatakana,     // "ひらがな → 全角カタカナ"
    HiraganaToHalfKatakana, // "ひらがな → 半角カタカナ"
    HalfKatakanaToHiragana, // "半角カタカナ → ひらがな"
    RepairMojibake,         // "文字化けを直す" (tools/Mojibake.h)
};

// The character classes a width conversion is limited to. All stands alone ("文字全て");
// the others combine and apply in this order. Space is the blank alone (the symbols
// take it too).
enum WidthClass : unsigned {
    WidthAll = 0x01,    // "文字全て"
    WidthKana = 0x02,   // "カタカナ"
    WidthAlpha = 0x04,  // "ＡＢＣ"
    WidthDigit = 0x08,  // "１２３"
    WidthSymbol = 0x10, // "＋－＊"
    WidthSpace = 0x20,
};

struct ConvertSpec {
    ConvertOption option = ConvertOption::Upper;
    unsigned widthClasses = WidthAll; // for ToFullWidth and ToHalfWidth; none: the text stays
    QString capitalExceptions;        // for Capitalize: the "exclusion list" setting
};

QString ConvertText(QStringView text, const ConvertSpec& spec);

// Upper case, then every ASCII (full-width) Latin letter after the first character in
// lower case where the character before it is an ASCII (full-width) Latin letter or
// one of the exceptions. Other letters keep their upper case ("café" -> "CafÉ").
QString CapitalizeWords(QStringView text, QStringView capitalExceptions);

// ---- Edits around a target string ---------------------------------------------------

enum class TargetEditOp { Insert, Delete, Move, Replace };

// Where the edit works relative to the first occurrence of the target.
enum class TargetSide {
    Before,           // "前": the text before it
    BeforeWithTarget, // "前←": the text before it and the target
    After,            // "後ろ": the text after it
    AfterWithTarget,  // "→後": the target and the text after it
    Itself,           // "自身": every occurrence (delete)
};

struct TargetSplit {
    QString kept;
    QString taken;
    bool found = false;
};
// The first occurrence of target in text (exact, case-sensitive; never inside a
// surrogate pair) splits it into the part the side takes and the part that stays.
// Not found: kept is the text, taken is empty. Insert uses Before and After with
// the target kept on both sides of the cut: see ApplyTargetEdit.
TargetSplit SplitAtTarget(QStringView text, QStringView target, TargetSide side);

// Every occurrence, left to right, replaced by the replacement (empty: removed); text
// a replacement put in is not searched again. A result that would be empty keeps the
// text as it was.
QString ReplaceEveryTarget(QStringView text, QStringView target, QStringView replacement);

struct TargetEdit {
    TargetEditOp op = TargetEditOp::Insert;
    TargetSide side = TargetSide::Before;
    QString target;
    QString text;               // the insert or replacement text
    bool prepend = false;       // move: "先頭" (true) or "末尾" of the destination
    bool deleteSource = true;   // move: "移動元を削除"
    bool sameField = false;     // move: the destination is the source field itself
};

struct TargetEditResult {
    QString source;      // the source field's new text
    QString destination; // move: the destination's new text (else its text as given)
};
// The edit applied to one row's source text (and in move mode its destination text).
TargetEditResult ApplyTargetEdit(const QString& source, const QString& destination, const TargetEdit& edit);

// ---- Fields and rows ------------------------------------------------------------------

// The fields the tools offer, in the list's order: block fields (title, artist,
// album, comment) and per-row fields (composer, lyricist, label, copyright, encoder).
// The per-row ones are offered only while the ID3v2/WMA side shows.
inline constexpr int kTextToolFields[] = {FieldTitle, FieldArtist,  FieldAlbum,   FieldComment, ColComposer,
                                          ColLyricist, ColLabel,    ColCopyright, ColEncoder};
bool IsTextToolField(int field);

// Whether an edit of the field (and in move mode of the destination, else -1) leaves
// the row alone: composer and lyricist of a RIFF file, which cannot hold them.
bool TextToolSkipsRow(const ListRow& row, int field, int destination);

// ---- One row of a batch --------------------------------------------------------------

// What a batch does to each row: a conversion of the field's text, or an edit around a
// target string (a move also writes the destination field).
struct TextToolJob {
    bool convert = true;
    ConvertSpec conversion;
    TargetEdit edit;
    int field = FieldTitle;
    int destination = -1; // move: the field the taken part goes to
    bool moves() const { return !convert && edit.op == TargetEditOp::Move; }
};

struct TextToolChange {
    QString source;         // the field's text now
    QString newSource;      // the text it takes
    QString destination;    // move: the destination's text now
    QString newDestination; // move: the text it takes
    bool skipped = false;   // the row is left alone: its file cannot hold a field of the edit
    // The tag of the shown side cannot keep the new text whole: the ID3v1 block cuts it
    // to the field's width (the new texts are already cut, as the boxes cut them), and
    // the ID3v1 block and RIFF INFO write "?" for a character Shift-JIS lacks.
    bool lossy = false;
    bool changed() const { return newSource != source || newDestination != destination; }
};

// The text of a tool field in the block the window shows (per-row fields have one text).
QString TextToolFieldText(const ListRow& row, int field);

// The preview and the apply of one row share this: the new texts of the row's field
// (and destination) in the view. An unread row, or one whose file cannot hold a field
// of the edit (TextToolSkipsRow, EditRefusal), is skipped and keeps its texts.
TextToolChange ComputeTextToolChange(const ListRow& row, const TextToolJob& job, PrimarySide view);

inline const QString kGatherTitle = QStringLiteral("情報の取得");
inline const QString kGatherText = QStringLiteral("情報を取得しています。");

// Takes the selected rows into a batch, in list order, and returns their indexes:
// with the ID3v1 side shown a ".wav" row is deselected and left out, else a row
// without tags ("not"); a row not yet read is read with loadRow first (and then
// judged). Progress counts the selected rows; on cancel every selected row not yet
// gathered is deselected, so that batch and selection stay equal.
std::vector<int> GatherTextBatch(RowStore& store, const std::function<void(int index)>& loadRow, UserPrompt& prompt);
// The walk under "情報の取得" that the text tools and the renaming share: the selected
// rows in list order, each read with loadRow when it was not yet. stays (when set) is
// asked before the row is read (read = false) and after: a row it drops is deselected.
// On cancel the rows not reached are deselected, so that batch and selection agree.
std::vector<int> GatherRowBatch(RowStore& store, const std::function<void(int index)>& loadRow, UserPrompt& prompt,
                                const std::function<bool(const ListRow& row, bool read)>& stays = {});

} // namespace quillory

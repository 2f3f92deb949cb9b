#pragma once
// The small batch edits of the edit menu that need no dialog of their own: trimming
// blanks from the text fields, numbering tracks in list order, the question before one
// value goes into every selected row, adding the selected artists to the artist list,
// and the text of the selected titles for the clipboard. Each computes the new texts
// and the report; the window and the command line apply them through the row edit.
#include "model/RowEdit.h"
#include "model/RowStore.h"
#include "model/UserPrompt.h"

#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace quillory {

struct FrameTextCodes;

// ---- Trimming ("前後の空白を取除く(&X)") ------------------------------------------------

// U+0007 to U+000D, the blank and the ideographic space.
bool IsTrimCharacter(QChar c);

// The encoding the removed characters are counted in.
enum class TrimEncoding { Unknown, ShiftJis, Utf16, Utf8 };
// By the TextCode of the field's frame (-1 or kCodeUnknown: unknown).
TrimEncoding TrimEncodingOfCode(int textCode);

struct TrimmedText {
    QString text;
    qint64 bytes = 0; // the bytes the removed characters took in the file
};
// Cut into lines at CR LF, empty lines dropped, each line trimmed at both ends, joined
// with CR LF again and line breaks at the end removed. A line that only becomes empty
// by the trimming stays (unless it is at the end). The bytes count each removed blank
// or control character 1 (2 in UTF-16), each removed ideographic space or line break
// at the end 2 (3 in UTF-8), every character 1 when the encoding is unknown; empty
// lines dropped are not counted.
TrimmedText TrimFieldText(const QString& text, TrimEncoding encoding);

// The fields trimmed on a side, in the order of the report: title, artist, album,
// track, year, comment; on the ID3v2/WMA side also genre, composer, lyricist, label,
// URL, copyright, encoder and lyrics. Block fields (0-7) or per-row sub-items.
const std::vector<int>& TrimmedFields(TagSide side);

struct FieldTrim {
    int field = -1; // block field (0-7) of the side, or a per-row sub-item
    QString oldText;
    QString newText;
    qint64 bytes = 0;
};
// The encoding of a field of the row's file.
using TrimEncodingOf = std::function<TrimEncoding(int field)>;
// The encodings as the window counts them: the ID3v1 side is Shift-JIS; on the other
// side each field's frame found in the file's ID3v2 tag tells (frames may be null, or
// empty for RIFF and WMA files: unknown).
TrimEncodingOf TrimEncodingsFor(TagSide side, const FrameTextCodes* frames);

// The fields of one side of the row that trimming changes. base: where the side's
// block stands in the row (the side shown in the window stands at 0).
std::vector<FieldTrim> TrimRow(const ListRow& row, TagSide side, int base, const TrimEncodingOf& encodingOf);

// The counters of one trimming run and its closing message.
class TrimTally {
public:
    explicit TrimTally(TagSide side) : side_(side) {}
    // One row's changes (possibly none).
    void addRow(const std::vector<FieldTrim>& changes);

    int changedRows() const { return changedRows_; }
    qint64 bytes() const { return bytes_; }
    int fieldCount(int field) const;
    // "[空白数]" with a line per field, then the number of selected rows and the result.
    QString message(int selectedRows) const;

private:
    TagSide side_;
    std::map<int, int> perField_;
    int changedRows_ = 0;
    qint64 bytes_ = 0;
};

// ---- Track numbering ("リスト順にトラック番号を設定") -------------------------------------

inline const QString kTrackNumberingTitle = QStringLiteral("トラック番号の設定確認");
inline const QString kTrackNumberingQuestion =
    QStringLiteral("選択したリストの順にトラック番号を 1 から設定します。\nよろしいですか？");
inline const QString kTrackNumberingStartLabel = QStringLiteral("開始する番号");
inline const QString kTrackNumberingStartHint = QStringLiteral("開始番号");
inline constexpr int kTrackNumberingDefaultStart = 1;

// The numbers in list order: decimal text without leading zeros.
class TrackNumbering {
public:
    explicit TrackNumbering(qint64 start) : next_(start) {}
    QString next() { return QString::number(next_++); }

private:
    qint64 next_;
};

struct TrackChange {
    int row = -1;
    QString oldText;
    QString newText;
};
// Each selected row in list order gets the next number in its ColTrack; rows that hold
// their number already are left out.
std::vector<TrackChange> NumberSelectedTracks(const RowStore& store, qint64 start);

// ---- Title copy ("タイトルコピー") ------------------------------------------------------

// The titles of the selected rows in list order, joined by CR LF, no break at the end.
// A break is only written once some text was collected, so empty titles at the start
// are left out. The titles are the exact texts (nothing becomes "?").
QString SelectedTitlesText(const RowStore& store);

// ---- Same content ("選択項目の内容を同じにする") -----------------------------------------

// The question before the clicked row's value goes into that field of every selected
// row: titled with the column's caption, Yes and No.
Question SameContentQuestion(const QString& columnCaption, const QString& value);

// ---- Artist list ("アーティストリストに追加(&R)") ------------------------------------------

inline const QString kArtistListTitle = QStringLiteral("アーティストリストへの追加確認");
// The question: the artist's name for one selected row, "選択リストのアーティスト名" for several.
Question ArtistListQuestion(const RowStore& store);
// The selected rows' artists in list order go to the end of the list: an empty one, one
// equal to the previous row's, and one the list holds already (letter case ignored) are
// left out. Returns how many were added.
int AddSelectedArtists(const RowStore& store, QStringList& artists);
// "アーティストリストに " + count + " 名、追加しました。"
QString ArtistsAddedMessage(int count);

} // namespace quillory

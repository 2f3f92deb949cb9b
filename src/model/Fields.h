#pragma once
// The editable fields of a row and every fact about each of them, in one table: the
// loader, the writer, the growth estimate, the change masks, the edit rules, the list
// columns and the command line all read it. Ids of the other formats (ID3v2.2, WMA
// attributes, RIFF INFO) stay with their formats, keyed by the ID3v2.3 id here.
#include "model/ListRow.h"

#include <QString>
#include <array>
#include <string_view>

namespace quillory {

struct FieldSpec {
    int field;                 // block field (0-7) or the fixed sub-item of a per-row field (18 and up)
    std::string_view cliName;  // the command line's name ("title")
    std::string_view id23;     // ID3v2.3 frame id; the other formats map from it
    unsigned changeBit;        // bit in the change mask of the block
    int v2WriteRank;           // the writer sets the v2 fields in this order
    bool foldsTextCode;        // its frame's text code joins the row's combined code
    bool estimated;            // counted by the growth estimate of an ID3v2 tag
    bool riffInfo;             // a RIFF INFO list holds it
    bool oneRowOnly;           // the edit boxes apply it only while one row is selected
    bool asksAboutArtist;      // under "list check", an edit over other artists is confirmed
    bool asksAboutAlbum;       // ... and over other albums
    std::u16string_view phrase; // names the field in the confirmation question
    int columnBit;             // bit of the column mask that shows its column, -1 when always there
    std::u16string_view caption; // caption of its list column

    bool perRow() const { return field >= kBlockFieldCount; }
    bool inV1() const { return !perRow(); } // ID3v1 has the block fields only
};

// In sub-item order, which is also the order of the change bits (high to low) and of
// the growth estimate.
inline constexpr std::array<FieldSpec, 16> kFields = {{
    {FieldTitle, "title", "TIT2", 0x8000, 1, true, true, true, true, false, false, u"", -1, u"タイトル（曲名）"},
    {FieldArtist, "artist", "TPE1", 0x4000, 2, true, true, true, false, false, true, u"\nアーティスト名", -1,
     u"アーティスト"},
    {FieldAlbum, "album", "TALB", 0x2000, 3, true, true, true, false, true, false, u"\nアルバム名", -1, u"アルバム"},
    {FieldGenre, "genre", "TCON", 0x1000, 4, true, true, true, false, false, false, u"", -1, u"ジャンル"},
    // The track goes first: a WMA track question may end the row before anything else.
    {FieldTrack, "track", "TRCK", 0x0800, 0, false, true, false, true, false, false, u"", -1, u"Track"},
    {FieldYear, "year", "TYER", 0x0400, 5, false, true, true, false, false, true, u"\n年", -1, u"年"},
    {FieldComment, "comment", "COMM", 0x0200, 6, true, true, true, false, false, false, u"", -1, u"Comment"},
    {ColComposer, "composer", "TCOM", 0x0100, 7, true, true, false, false, true, true, u"\n作曲者", 0, u"作曲者"},
    {ColLyricist, "lyricist", "TEXT", 0x0080, 8, true, true, false, false, true, true, u"\n作詞者", 1, u"作詞者"},
    {ColLabel, "label", "TPUB", 0x0040, 9, false, true, true, false, false, true, u"\nレーベル", 2, u"レーベル"},
    {ColDiscSet, "discset", "TPOS", 0x0020, 10, false, true, false, false, false, false, u"", -1, u"何枚組"},
    {ColLyrics, "lyrics", "USLT", 0x0010, 11, true, true, true, true, false, false, u"", -1, u"歌詞"},
    {ColCopyright, "copyright", "TCOP", 0x0008, 12, false, true, true, false, false, false, u"\n著作権", 3, u"著作権"},
    {ColEncoder, "encoder", "TSSE", 0x0004, 13, false, true, true, false, false, false, u"", 4, u"エンコーダ"},
    {ColUrl, "url", "WXXX", 0x0002, 15, false, true, false, false, true, false, u"\nURL", 5, u"URL"},
    {ColPicture, "picture", "APIC", 0x0001, 14, false, false, false, false, true, true, u"\n画像", 6, u"画像"},
}};

// The table entry of a field number (block field or per-row sub-item), or null.
const FieldSpec* FindField(int field);
// By the command line's name, or null.
const FieldSpec* FieldByCliName(std::string_view name);
// The fields in the order the writer sets them on the v2 side.
const std::array<const FieldSpec*, kFields.size()>& FieldsInV2WriteOrder();

inline QString FieldPhrase(const FieldSpec& f) { return QString::fromUtf16(f.phrase.data(), f.phrase.size()); }
inline QString FieldCaption(const FieldSpec& f) { return QString::fromUtf16(f.caption.data(), f.caption.size()); }

// What a row's file is, as far as the edit rules care.
enum class RowKind {
    Id3,  // MPEG with (or without) ID3 tags
    Riff, // RIFF MP3: the tag side is a RIFF INFO list, the ID3v1 block stays
    Wave, // a ".wav" file: RIFF INFO only, no ID3v1 block
    Wma,
};
RowKind KindOf(const ListRow& row);
// The name a message gives the kind ("RIFF", "WAVE", ...).
QString KindName(RowKind kind);

// Whether a file of this kind holds the field on the given side (v1: the ID3v1 block).
bool KindHolds(RowKind kind, const FieldSpec& field, bool v1);

} // namespace quillory

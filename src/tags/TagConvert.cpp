/*
 * Converts the ID3v2 tags of the selected list rows to another ID3v2 version, text code and
 * unsynchronisation setting, or hands rows to DeleteTag when the target is the first dialog item
 * (RIFF MP3) or the file is not an ID3v2 one. ConvertSelectedRows puts the dialog's choice into
 * the shared WriterContext options for the batch only, asks about pictures, and calls ConvertRow
 * for each row. ConvertRow sorts the file by its first bytes and extension and runs convertId3v2
 * for ID3v2 files. convertId3v2 calls ConvertTagVersion, which maps every frame id to its 2.3
 * name, merges or splits the date frames, and maps the ids on to the target version. It then
 * rewrites the row's fields in the chosen code and renders the tag in front of the rest of the
 * file.
 */
#include "tags/TagConvert.h"

#include "model/Fields.h"
#include "model/UserPrompt.h"
#include "platform/FileAccess.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Loader.h"
#include "tags/Riff.h"
#include "tags/TagDelete.h"
#include "tags/TextEncoding.h"
#include "tags/WriterParts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace quillory {

using namespace writing;

// ---- the dialog's choices and texts ----

ConvertChoice ApplyConvertRules(ConvertChoice c)
{
    // The first format has no text code, so its code is forced to 0. Code 2 is kept only with
    // format 3, the last of the four formats; e.g. format 2 with code 2 becomes code 1. The unsync
    // and endianness switches follow from the corrected values.
    if (c.format == 0)
        c.code = 0;
    if (c.format != 3 && c.code == 2)
        c.code = 1;
    c.unsyncEnabled = c.format != 0;
    c.bigEndianEnabled = c.code != 0;
    return c;
}

ConvertChoice ConvertChoiceForRow(const ListRow& row, PrimarySide view, bool v2Shown, bool unsyncOption)
{
    ConvertChoice c;
    // The code column is mapped by prefix: "Utf16…" gives 1, anything containing "Utf8" gives 2,
    // and all else gives 0. Only the exact text "Utf16 be" sets big-endian.
    c.unsync = v2Shown && (row.sub[ColUnsync] == kPicturePresent || unsyncOption);
    const QString& code = row.sub[ColTextCode];
    c.code = code.startsWith(QLatin1String("Utf16")) ? 1 : code.contains(QLatin1String("Utf8")) ? 2 : 0;
    c.bigEndian = code == QLatin1String("Utf16 be");
    static const QStringList kItems = {QStringLiteral("RIFF MP3"), QStringLiteral("ID3 ver2.2"),
                                       QStringLiteral("ID3 ver2.3"), QStringLiteral("ID3 ver2.4")};
    // A kind such as "v2.3" is matched without its 'v' ("2.3" is found in "ID3 ver2.3", index 2).
    // Any other kind is upper-cased and matched the same way. The first item that contains the key
    // wins, and an empty or unmatched key leaves the default format.
    const QString& kind = row.sub[std::size_t(v2Base(view) + FieldTagKind)];
    const QString key = kind.startsWith(QLatin1Char('v')) ? kind.mid(1) : kind.toUpper();
    if (!key.isEmpty())
        for (int i = 0; i < kItems.size(); ++i)
            if (kItems[i].contains(key)) {
                c.format = i;
                break;
            }
    return ApplyConvertRules(c);
}

void ApplyChoiceToOptions(const ConvertChoice& choice, TagOptions& options)
{
    // The rules are applied again, so the options never hold a combination the dialog would not
    // allow. littleEndian is stored as the inverse of the dialog's big-endian box.
    const ConvertChoice c = ApplyConvertRules(choice);
    options.versionIndex = c.format;
    options.encodingIndex = c.code;
    options.littleEndian = !c.bigEndian;
    options.unsynchronise = c.unsync;
}

QString ConvertExplanationText(bool riffCombo)
{
    return QStringLiteral("選択したファイルのタグを、上記の") +
           (riffCombo ? QStringLiteral("形式") : QStringLiteral("バージョンと\n文字コード")) + QStringLiteral("に変換します。");
}

QString TagCreationSettingsText(const TagOptions& o)
{
    const auto item = [](std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); };
    // Out-of-range indexes are clamped to the combo ranges. Version 0 shows only its upper-cased
    // item, and endianness is shown only for code 1.
    const int v = std::clamp(o.versionIndex, 0, 3);
    if (v == 0)
        return QStringLiteral("[ ") + item(kVersionComboItems[0]).toUpper() + QStringLiteral(" ]");
    const int code = std::clamp(o.encodingIndex, 0, 2);
    QString text = QStringLiteral("[ ID3 ") + item(kVersionComboItems[std::size_t(v)]) + QStringLiteral(" - ") +
                   item(kCodeComboItems[std::size_t(code)]);
    if (code == 1)
        text += o.littleEndian ? QStringLiteral(" - リトルエンディアン") : QStringLiteral(" - ビッグエンディアン");
    if (o.unsynchronise)
        text += QStringLiteral(" - 非同期化");
    if (o.genreAsReference)
        text += QStringLiteral(" ]\n[ ジャンルは参照値で格納");
    return text + QStringLiteral(" ]");
}

QString UnsyncSummaryText(int total, int done, int notNeeded)
{
    QString text = QStringLiteral("非同期化処理の総数 ") + QString::number(total) + QStringLiteral("\n\n処理の実行数 > ") +
                   QString::number(done) + QStringLiteral("個") + QStringLiteral("\n処理の不要数 > ") +
                   QString::number(notNeeded) + QStringLiteral("個");
    // When no tag needed unsynchronisation, a closing sentence saying so is added.
    if (done == 0)
        text += QStringLiteral("\n\n選択したファイルの、非同期化は必要ありません。");
    return text;
}

// ---- frames from one version to another ----

namespace id3v2 {

namespace {

// One row of the 2.2-to-2.3 id table. v22 is three letters and v23 four.
struct IdPair {
    std::string_view v22, v23;
};
// The ID3v2.2 ids and their ID3v2.3 names, with the iTunes sort and compilation ids.
constexpr IdPair kV22Ids[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"LNK", "LINK"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"PIC", "APIC"},
    {"POP", "POPM"}, {"REV", "RVRB"}, {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"},
    {"TBP", "TBPM"}, {"TCM", "TCOM"}, {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"},
    {"TEN", "TENC"}, {"TFT", "TFLT"}, {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"},
    {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"},
    {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"},
    {"TRC", "TSRC"}, {"TRD", "TRDA"}, {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"},
    {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"},
    {"ULT", "USLT"}, {"WAF", "WOAF"}, {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"},
    {"WPB", "WPUB"}, {"WXX", "WXXX"}, {"TCP", "TCMP"}, {"TST", "TSOT"}, {"TSP", "TSOP"}, {"TSA", "TSOA"},
    {"TS2", "TSO2"}, {"TSC", "TSOC"},
};
// Ids of 2.4 that 2.3 has no frame for, and the other way round (those merged or
// renamed are handled on their own).
constexpr std::string_view kOnlyV24[] = {"TDEN", "TDRL", "TDTG", "TMOO", "TPRO", "TSST", "ASPI",
                                         "EQU2", "RVA2", "SEIS", "SIGN", "TMCL"};
// A 2.3-only id has no 2.4 frame. TYER, TDAT, TIME, TORY and IPLS are not listed here because
// convertDates and idFrom23 handle them separately.
constexpr std::string_view kOnlyV23[] = {"TRDA", "TSIZ", "EQUA", "RVAD"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view id)
{
    // Exact, case-sensitive comparison against every entry of the fixed array.
    return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// The 2.3 name of a frame of any version ("" when 2.2 has an id nobody maps).
std::string idTo23(std::string_view id, int version)
{
    // The 2.3 names act as the common form between versions. Versions 3 and 4 pass their ids
    // through unchanged, and idFrom23 filters them for the target. A 2.2 id is looked up in
    // kFrameSpecs first and then in kV22Ids, e.g. "TT2" becomes "TIT2".
    if (version != 2)
        return std::string(id);
    for (const FrameSpec& s : kFrameSpecs)
        if (s.id22 == id)
            return std::string(s.id23);
    for (const IdPair& p : kV22Ids)
        if (p.v22 == id)
            return std::string(p.v23);
    return {};
}

// The id a version gives a frame of this 2.3 name ("" when it has none).
std::string idFrom23(std::string_view id23, int version)
{
    // For 2.2 this is the reverse lookup, in the same order as idTo23. For 2.3, 2.4-only ids are
    // dropped; TDRC, TDOR and TIPL were already turned into 2.3 frames by convertDates, so any
    // still present are dropped too. For 2.4, TORY and IPLS are renamed and the 2.3-only date
    // frames are dropped.
    if (version == 2) {
        for (const FrameSpec& s : kFrameSpecs)
            if (s.id23 == id23)
                return std::string(s.id22);
        for (const IdPair& p : kV22Ids)
            if (p.v23 == id23)
                return std::string(p.v22);
        return {};
    }
    if (version == 3)
        return listed(kOnlyV24, id23) || id23 == "TDRC" || id23 == "TDOR" || id23 == "TIPL" ? std::string()
                                                                                           : std::string(id23);
    if (listed(kOnlyV23, id23) || id23 == "TYER" || id23 == "TDAT" || id23 == "TIME")
        return {};
    if (id23 == "TORY")
        return "TDOR";
    if (id23 == "IPLS")
        return "TIPL";
    return std::string(id23);
}

// ID3v2 encodings 1 and 2 are UTF-16 with two-byte units, while 0 (Latin-1) and 3 (UTF-8) use
// single bytes.
std::size_t unitOf(int encoding) { return encoding == 1 || encoding == 2 ? 2 : 1; }

// End of the terminated string that starts at `from` (its terminator excluded), and
// where the next one starts.
std::pair<std::size_t, std::size_t> stringAt(ByteView b, std::size_t from, int encoding)
{
    const std::size_t unit = unitOf(encoding);
    // The scan steps in whole units from `from`, so a UTF-16 zero pair counts only on a unit
    // boundary. E.g. bytes "ab\0cd" with encoding 0 from 0 give {2, 3}. Without a terminator both
    // values are the size, which ends the caller's loop.
    for (std::size_t i = from; i + unit <= b.size(); i += unit)
        if (b[i] == 0 && (unit == 1 || b[i + 1] == 0))
            return {i, i + unit};
    return {b.size(), b.size()};
}

// A string in UTF-16 (little-endian with its mark) with its terminator.
Bytes asUtf16(ByteView bytes, int encoding) { return WideToUtf16(DecodeFrameText(bytes, encoding), Utf16Mark::Default); }

// Strings from `from` to the end, each re-encoded as UTF-16.
void appendStringsAsUtf16(Bytes& out, ByteView b, std::size_t from, int encoding)
{
    // Each string is re-encoded with its own terminator, including a last string that had none in
    // the source.
    while (from < b.size()) {
        const auto [end, next] = stringAt(b, from, encoding);
        const Bytes s = asUtf16(b.subspan(from, end - from), encoding);
        out.insert(out.end(), s.begin(), s.end());
        from = next;
    }
}

// Text in UTF-8 or UTF-16 BE goes to UTF-16 with a mark for versions below 2.4,
// which know neither; the structure of the frame stays.
Bytes withLegalEncoding(std::string_view id, Bytes content, int version)
{
    // Only encodings 2 and 3 below 2.4 are rewritten, and the result always carries encoding byte
    // 1. Text frames convert every string after the encoding byte. COMM, USLT and their 2.2 forms
    // copy the three language bytes first. WXXX and pictures convert only the description, because
    // the URL or picture data after it is not encoded text.
    if (version >= 4 || content.empty() || (content[0] != 2 && content[0] != 3))
        return content;
    const int enc = content[0];
    const ByteView b(content);
    Bytes out{1};
    const bool picture = id == "APIC" || id == "PIC";
    if (id.size() >= 1 && id[0] == 'T') {
        appendStringsAsUtf16(out, b, 1, enc);
    } else if (id == "COMM" || id == "USLT" || id == "COM" || id == "ULT" || id == "LYR") {
        // Without a whole language field the frame cannot be split, so it is kept unchanged.
        if (b.size() < 4)
            return content;
        out.insert(out.end(), b.begin() + 1, b.begin() + 4);
        appendStringsAsUtf16(out, b, 4, enc);
    } else if (id == "WXXX" || id == "WXX" || picture) {
        std::size_t at = 1;
        if (picture) {
            // The MIME type (2.2: three letters) and the picture type stay as they are.
            at = id == "PIC" ? 4 : stringAt(b, 1, 0).second;
            if (at >= b.size())
                return content;
            ++at;
            out.insert(out.end(), b.begin() + 1, b.begin() + std::ptrdiff_t(at));
        }
        const auto [end, next] = stringAt(b, at, enc);
        const Bytes desc = asUtf16(b.subspan(at, end - at), enc);
        out.insert(out.end(), desc.begin(), desc.end());
        // Everything after the description's terminator (URL or picture data) is copied byte for
        // byte. A description without a terminator leaves nothing to copy.
        out.insert(out.end(), b.begin() + std::ptrdiff_t(next), b.end());
    } else {
        return content; // other frames with text are kept as they are
    }
    return out;
}

// A 2.2 picture names its format in three letters, later versions by MIME type.
Bytes picToApic(const Bytes& c)
{
    // Frames shorter than encoding byte plus three format letters are passed through. Known
    // formats map case-insensitively, e.g. "jpg" becomes "image/jpeg". An unknown one keeps its
    // own case, so "TIF" becomes "image/TIF", and "-->" is kept as it is. The bytes from offset 4
    // (picture type onward) follow the new zero-terminated MIME type.
    if (c.size() < 4)
        return c;
    std::string format(c.begin() + 1, c.begin() + 4);
    std::string upper = format;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char ch) { return char(std::toupper(ch)); });
    std::string mime = upper == "JPG" ? "image/jpeg" : upper == "PNG" ? "image/png" : upper == "BMP" ? "image/bmp"
                       : upper == "GIF" ? "image/gif" : upper == "SWF" ? "image/swf" : upper == "-->" ? "-->"
                                                                                                       : "image/" + format;
    Bytes out{c[0]};
    out.insert(out.end(), mime.begin(), mime.end());
    out.push_back(0);
    out.insert(out.end(), c.begin() + 4, c.end());
    return out;
}

Bytes apicToPic(const Bytes& c)
{
    // A MIME type with no terminator, or with nothing after it, leaves the frame unchanged.
    const auto [end, next] = stringAt(c, 1, 0);
    if (next >= c.size())
        return c;
    std::string mime(c.begin() + 1, c.begin() + std::ptrdiff_t(end));
    std::transform(mime.begin(), mime.end(), mime.begin(), [](char ch) { return char(std::tolower(ch)); });
    // jpeg and jpg map to "JPG". Any other type takes up to three letters after its slash (or its
    // start when there is no slash), upper-cased and space-padded. E.g. "image/tiff" gives "TIF"
    // and "image/xy" gives "XY ".
    std::string format = mime == "image/jpeg" || mime == "image/jpg" ? "JPG" : mime == "-->" ? "-->" : "";
    if (format.empty()) {
        const std::size_t slash = mime.find('/');
        format = mime.substr(slash == std::string::npos ? 0 : slash + 1, 3);
        std::transform(format.begin(), format.end(), format.begin(), [](char ch) { return char(std::toupper(ch)); });
        format.resize(3, ' ');
    }
    Bytes out{c[0]};
    out.insert(out.end(), format.begin(), format.end());
    out.insert(out.end(), c.begin() + std::ptrdiff_t(next), c.end());
    return out;
}

// One frame held under its 2.3 name: the payload without its frame header, as FramePayload
// returned it.
struct Item {
    std::string id23;
    Bytes content;
    std::uint8_t status23 = 0; // status flags in the 2.3 layout
};

QString firstText(const Item& item)
{
    // Decodes only the first terminated string after the encoding byte. An empty payload gives an
    // empty string.
    if (item.content.empty())
        return {};
    const ByteView b(item.content);
    const auto [end, next] = stringAt(b, 1, item.content[0]);
    (void)next;
    return DecodeFrameText(b.subspan(1, end - 1), item.content[0]);
}

Bytes textFrame(const QString& text, int encodingHint)
{
    // All-ASCII text, or a hint of 0, is written as Latin-1 with encoding 0. Other text becomes
    // encoding 1, UTF-16 with its mark, and the two-byte terminator that WideToUtf16 adds is cut
    // off.
    bool ascii = true;
    for (QChar ch : text)
        ascii = ascii && ch.unicode() < 0x80;
    if (ascii || encodingHint == 0) {
        Bytes out{0};
        const QByteArray l = text.toLatin1();
        out.insert(out.end(), l.begin(), l.end());
        return out;
    }
    Bytes out{1};
    const Bytes t = WideToUtf16(text, Utf16Mark::Default);
    out.insert(out.end(), t.begin(), t.end() - 2);
    return out;
}

std::vector<Item>::iterator findItem(std::vector<Item>& items, std::string_view id)
{
    // Returns the first item with that 2.3 name, or end().
    return std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id23 == id; });
}

// TYER, TDAT and TIME become one TDRC, and back.
void convertDates(std::vector<Item>& items, int version, int& dropped)
{
    // Toward 2.4, TYER becomes TDRC, with TYER's encoding byte as the hint. TDAT (DDMM) is added
    // only when it and the year are both four characters. TIME (HHMM) is added only after a date.
    // E.g. "1999", "2412" and "0830" give "1999-12-24T08:30".
    if (version >= 4) {
        auto year = findItem(items, "TYER");
        QString stamp;
        int enc = 0;
        if (year != items.end()) {
            stamp = firstText(*year).trimmed();
            enc = year->content.empty() ? 0 : year->content[0];
            auto date = findItem(items, "TDAT");
            const QString ddmm = date != items.end() ? firstText(*date).trimmed() : QString();
            if (ddmm.size() == 4 && stamp.size() == 4) {
                stamp += QLatin1Char('-') + ddmm.mid(2, 2) + QLatin1Char('-') + ddmm.left(2);
                auto time = findItem(items, "TIME");
                const QString hhmm = time != items.end() ? firstText(*time).trimmed() : QString();
                if (hhmm.size() == 4)
                    stamp += QLatin1Char('T') + hhmm.left(2) + QLatin1Char(':') + hhmm.mid(2, 2);
            }
            year->id23 = "TDRC";
            year->content = textFrame(stamp, enc);
        }
        // TDAT and TIME are always removed. They count as dropped only when no TYER took them in.
        // `year` is looked up again because erasing from the vector invalidates its iterators.
        for (const char* id : {"TDAT", "TIME"}) {
            auto it = findItem(items, id);
            if (it != items.end()) {
                if (year == items.end())
                    ++dropped;
                items.erase(it);
                year = findItem(items, "TDRC");
            }
        }
        return;
    }
    auto when = findItem(items, "TDRC");
    if (when != items.end()) {
        // Below 2.4, TDRC is split by the pattern yyyy[-MM[-DD[(T|space)HH[:mm]]]]. E.g.
        // "1999-12-24T08:30" gives TYER "1999", TDAT "2412" and TIME "0830". A month without a day
        // gives only TYER, and hours without minutes give no TIME.
        static const QRegularExpression kStamp(
            QStringLiteral("^(\\d{4})(?:-(\\d{2})(?:-(\\d{2})(?:[T ](\\d{2})(?::(\\d{2}))?)?)?)?"));
        const QRegularExpressionMatch m = kStamp.match(firstText(*when).trimmed());
        const int enc = when->content.empty() ? 0 : when->content[0];
        std::vector<Item> parts;
        if (m.hasMatch()) {
            parts.push_back({"TYER", textFrame(m.captured(1), enc), when->status23});
            if (!m.captured(3).isEmpty())
                parts.push_back({"TDAT", textFrame(m.captured(3) + m.captured(2), enc), when->status23});
            if (!m.captured(5).isEmpty())
                parts.push_back({"TIME", textFrame(m.captured(4) + m.captured(5), enc), when->status23});
        } else {
            // Text that does not start with four digits is kept unchanged as TYER.
            parts.push_back({"TYER", when->content, when->status23}); // the text as it is
        }
        // The parts are inserted where TDRC stood, so the frame order is kept. Each part copies
        // TDRC's status flags.
        const auto at = items.erase(when);
        items.insert(at, parts.begin(), parts.end());
    }
    auto original = findItem(items, "TDOR");
    if (original != items.end()) {
        // TDOR keeps only its first four characters, the year, as TORY, with its own encoding byte
        // as the hint. TIPL is only renamed and its content is left as it is.
        const QString year = firstText(*original).trimmed().left(4);
        original->id23 = "TORY";
        original->content = textFrame(year, original->content.empty() ? 0 : original->content[0]);
    }
    auto people = findItem(items, "TIPL");
    if (people != items.end())
        people->id23 = "IPLS";
}

} // namespace

VersionConversion ConvertTagVersion(const EditableTag& from, int version)
{
    VersionConversion out;
    // A fresh header for the target version is built, and the source's unsync flag, length and
    // padding are carried over.
    out.tag = NewTag(version, from.unsynchronise);
    out.tag.isNew = false;
    out.tag.originalLength = from.originalLength;
    out.tag.originalPadding = from.originalPadding;
    const ByteView buffer(from.tag);
    std::vector<Item> items;
    Bytes scratch, inflated;
    // Each frame's payload comes through FramePayload, which may use `scratch` and `inflated` as
    // buffers. A frame without a payload or without a 2.3 name is counted as dropped.
    for (const Frame& f : WalkFrames(buffer, from.version)) {
        const std::optional<ByteView> payload =
            FramePayload(buffer, f, from.version, from.headerUnsync, scratch, inflated);
        std::string id23 = idTo23(f.id(buffer), from.version);
        if (!payload || id23.empty()) {
            ++out.dropped; // encrypted, unreadable, or a 2.2 id nobody names
            continue;
        }
        Item item{std::move(id23), Bytes(payload->begin(), payload->end()), 0};
        // The status flags are moved to the 2.3 layout: 2.3 keeps its top three bits. 2.4 holds
        // the same three flags one bit lower, e.g. 2.4 0x40 (tag alter preservation) becomes 0x80.
        if (from.version == 3)
            item.status23 = f.statusFlags & 0xE0;
        else if (from.version == 4)
            item.status23 = std::uint8_t((f.statusFlags & 0x70) << 1);
        // A 2.2 picture reaches here already named APIC, so its three-letter format is replaced by
        // a MIME type.
        if (from.version == 2 && item.id23 == "APIC")
            item.content = picToApic(item.content);
        items.push_back(std::move(item));
    }
    // Dates are converted only once every frame is collected, because TYER, TDAT and TIME combine
    // into one frame and TDRC splits into several.
    convertDates(items, version, out.dropped);
    for (Item& item : items) {
        const std::string id = idFrom23(item.id23, version);
        if (id.empty()) {
            ++out.dropped;
            continue;
        }
        Bytes content = std::move(item.content);
        if (version == 2 && id == "PIC")
            content = apicToPic(content);
        content = withLegalEncoding(id, std::move(content), version);
        // The 2.3 status flags are shifted back down for 2.4. 2.2 frames have no status byte, so
        // they get 0.
        const std::uint8_t status = version == 4 ? std::uint8_t((item.status23 >> 1) & 0x70)
                                                 : version == 3 ? item.status23 : 0;
        // Each version's size limit: 2.2 has a three-byte frame size and 2.3 a 32-bit one. Larger
        // payloads are dropped rather than truncated.
        const std::uint64_t limit = version == 2 ? 0xFFFFFFu : version == 4 ? kMaxTagSize : 0xFFFFFFFFu;
        if (content.size() > limit) {
            ++out.dropped;
            continue;
        }
        const Bytes frame = FrameBytes(id, content, version, status);
        out.tag.tag.insert(out.tag.tag.end(), frame.begin(), frame.end());
    }
    // The source tag's padding size is kept. The size in header bytes 6–9 is synchsafe, excludes
    // the 10-byte header and is capped at kMaxTagSize.
    out.tag.tag.resize(out.tag.tag.size() + PaddingSize(from.tag), 0);
    writeSynchsafe32(out.tag.tag.data() + 6,
                     std::uint32_t(std::min<std::uint64_t>(out.tag.tag.size() - kHeaderBytes, kMaxTagSize)));
    return out;
}

} // namespace id3v2

// ---- converting files ----

namespace {

const QString kPictureQuestionTitle = QStringLiteral("タグの変換確認");
const QString kReadOnlyTitle = QStringLiteral("タグの変換");
const QString kReadOnlyText = QStringLiteral("\n\nこのファイルは、読み取り専用なので変換はできません！\n処理を続けますか？");
const QString kUnknownVersionText = QStringLiteral("\n\nこの版の ID3v2 タグは変換できません。");
const QString kUnchangeableText = QStringLiteral("\n\nこの ID3v2.4 タグは SEEK フレームかフッターを持つため、変換できません。");
const QString kBadTagText = QStringLiteral("\n\nID3v2 タグのサイズ欄が壊れているか、ファイルの大きさを超えています。"
                                           "\nタグを変換すると音声が失われるおそれがあるため、変換しませんでした。");

// Within ID3v2: every frame into the target version, then the program's fields in the
// target code from the row.
Written convertId3v2(RowJob& job, FileReader& file, ConvertCounters& counters)
{
    const TagOptions& o = job.ctx.options;
    const int target = versionOfIndex(o.versionIndex);
    Written w = Written::Nothing;
    // When no tag can be opened, `w` holds the outcome that OpenHeadTagToChange set, and it is
    // returned as is.
    const std::optional<HeadTagToChange> opened = OpenHeadTagToChange(job, file, kBadTagText, kUnchangeableText, w);
    if (!opened)
        return w;
    const id3v2::HeadTag& head = opened->head;
    const std::optional<id3v2::EditableTag>& old = opened->tag;
    if (!old) {
        job.refuse(kUnknownVersionText);
        return Written::Nothing;
    }
    id3v2::EditableTag tag = *old;
    // Frames are converted only when the version changes, and their losses are added to the batch
    // counters. The unsync flags are cleared here and decided again below from the rendered bytes.
    if (old->version != target) {
        id3v2::VersionConversion converted = id3v2::ConvertTagVersion(*old, target);
        counters.dropped += converted.dropped;
        tag = std::move(converted.tag);
    }
    tag.unsynchronise = false;
    tag.headerUnsync = false;

    id3v2::EncodingChoice choice;
    choice.comboEncoding = comboEncoding(o);
    choice.littleEndian = o.littleEndian;
    for (const FieldSpec* spec : FieldsInV2WriteOrder()) {
        const FieldSpec& f = *spec;
        if (f.field == ColPicture)
            continue; // moved with its frame
        // A field the row shows empty keeps whatever frame the file has.
        QString text = v2Text(job, f);
        if (text.isEmpty())
            continue;
        // A frame whose text goes on beyond the row's (a whole date behind the year the
        // row shows) keeps all of it.
        const QString held = id3v2::GetFrameText(tag.tag, tag.version, f.id23).text;
        // E.g. the row shows "1999" and the frame holds "1999-12-24": the full date is written.
        if (held.size() > text.size() && held.startsWith(text))
            text = held;
        // When the version is unchanged and the frame is already in the chosen code and byte
        // order, it is left untouched.
        if (old->version == target && id3v2::FrameInEncoding(tag, f.id23, choice.comboEncoding, choice.littleEndian))
            continue;
        // A failure here returns before commit, so the file is not changed.
        if (id3v2::RecreateFrame(tag, f.id23, text, choice) == id3v2::FrameChange::NoPosition) {
            job.ctx.prompt.ShowMessage(kApplicationTitle, QStringLiteral("新規項目の入力位置、取得失敗"),
                                       PromptIcon::Warning);
            return Written::Failed;
        }
    }
    // A tag with no frames is a header only, so nothing is written.
    if (id3v2::WalkFrames(tag.tag, tag.version).empty())
        return Written::Nothing; // nothing but a header: not worth writing
    // Unsynchronisation only where the tag's bytes need it; the same length is then
    // decided on the bytes as they will be written.
    const auto render = [&] {
        // When the first rendering yields nothing, the second form is tried. Both are attempted
        // again after the unsync flags change.
        std::optional<Bytes> r = id3v2::RenderTag(tag, true);
        return r ? r : id3v2::RenderTag(tag, false);
    };
    std::optional<Bytes> rendered = render();
    // The counters move only when the unsync option is on. NeedsUnsync examines only the frame
    // bytes after FramesStart.
    if (rendered && o.unsynchronise) {
        const bool needed = id3v2::NeedsUnsync(ByteView(*rendered).subspan(id3v2::FramesStart(*rendered)));
        ++(needed ? counters.unsynchronised : counters.notNeeded);
        if (needed) {
            tag.unsynchronise = true;
            // The 2.4 header's flag tells readers that every frame is unsynchronised; a
            // frame kept with its own format (compressed, with a data length) is not,
            // so then the frames' own flags say it alone.
            bool allPlain = true;
            for (const id3v2::Frame& f : id3v2::WalkFrames(tag.tag, tag.version))
                allPlain = allPlain && !f.hasFormatFlags(tag.version);
            tag.headerUnsync = target >= 4 && allPlain;
            rendered = render();
        }
    }
    if (!rendered) {
        // No rendering fits, so the user is shown EFBIG for the file.
        job.showError(job.path, EFBIG);
        return Written::Failed;
    }
    // The new tag is held in memory, followed by the original bytes after the old tag. A file that
    // is all tag adds nothing after it.
    FilePlan plan{Piece::memory(*rendered)};
    if (file.size() > head.length)
        plan.push_back(Piece::source(head.length, file.size() - head.length));
    w = commit(job, plan);
    if (w != Written::Ok)
        return w;
    finishV2(job, QStringLiteral("v2.") + QString::number(target));
    // Byte 5 of the ID3v2 header holds the flags. The unsync column shows the mark only when the
    // written header has the flag set.
    job.row.sub[ColUnsync] = ((*rendered)[5] & id3v2::kFlagUnsync) ? kPicturePresent : QString();
    return w;
}

enum class FileKind { Id3v2, Rmp3, Wave, Wma, Plain, Unreadable };

FileKind kindOfFile(const QString& path)
{
    const QString ext = LowerExtension(path);
    FileReader file;
    // An unopenable file is reported as Unreadable, and ConvertRow leaves the reason to the row's
    // run.
    if (!file.open(path))
        return FileKind::Unreadable;
    std::uint8_t head[12] = {};
    // Up to 12 header bytes are read, and a shorter file gives fewer. The order of tests matters:
    // a ".wav" file counts as Wave even when it starts with "ID3", and the RIFF forms are checked
    // before the ID3 prefix.
    const ByteView bytes(head, file.readAt(0, head, sizeof head));
    const riff::Form form = riff::FormOf(bytes);
    if (form == riff::Form::Wave || ext == QLatin1String(".wav"))
        return FileKind::Wave;
    if (form == riff::Form::Rmp3)
        return FileKind::Rmp3;
    if (startsWith(bytes, "ID3"))
        return FileKind::Id3v2;
    if (ext == QLatin1String(".wma"))
        return FileKind::Wma;
    return FileKind::Plain;
}

} // namespace

RowOutcome ConvertRow(RowStore& store, int index, WriterContext& context, ConvertCounters& counters)
{
    // Out-of-range indexes do nothing. WAVE and WMA rows, and RIFF MP3 rows already at target 0,
    // only get the changed field set to "0".
    if (index < 0 || index >= store.count())
        return RowOutcome::Nothing;
    ListRow& row = store.row(index);
    const int target = versionOfIndex(context.options.versionIndex);
    const QString changed = QStringLiteral("0");
    const std::size_t mark = std::size_t(v2Base(store.side()) + FieldChanged);
    switch (kindOfFile(row.path())) {
    case FileKind::Wave:
    case FileKind::Wma:
        row.sub[mark] = changed;
        return RowOutcome::Nothing;
    case FileKind::Rmp3:
        // An RMP3 file with an ID3v2 target, every plain or unreadable file, and an ID3v2 file
        // with target 0 all go to DeleteTag on the V2 side.
        if (target == 0) {
            row.sub[mark] = changed;
            return RowOutcome::Nothing;
        }
        return DeleteTag(store, index, DeleteSide::V2, true, context);
    case FileKind::Plain:
    case FileKind::Unreadable: // the row's run names the reason
        return DeleteTag(store, index, DeleteSide::V2, true, context);
    case FileKind::Id3v2:
        if (target == 0)
            return DeleteTag(store, index, DeleteSide::V2, true, context);
        break;
    }
    return RunRowJob(store, index, context, [&](RowJob& job, FileReader& file, const FileHead&, RowOutcome&) {
        // Only ID3v2 files to an ID3v2 target reach here. newTag is set on the job before
        // convertId3v2 runs.
        job.newTag = true;
        return convertId3v2(job, file, counters);
    });
}

ConvertSummary ConvertSelectedRows(RowStore& store, const ConvertChoice& choice, WriterContext& context,
                                   TagLoader& loader)
{
    ConvertSummary summary;
    const std::vector<int> rows = store.selectedIndexes();
    // An empty selection returns an empty summary without touching the context.
    if (rows.empty())
        return summary;
    // The options and read-only texts are saved before this batch replaces them, and they are
    // restored after the loop. The read-only answer state and the cancel flag are reset so each
    // batch asks again.
    const TagOptions saved = context.options;
    ApplyChoiceToOptions(choice, context.options);
    const QString savedTitle = context.readOnlyTitle;
    const QString savedText = context.readOnlyText;
    context.readOnlyTitle = kReadOnlyTitle;
    context.readOnlyText = kReadOnlyText;
    context.answeredAll = false;
    context.processReadOnly = false;
    context.cancelled = false;
    UserPrompt& prompt = context.prompt;
    const int v2b = v2Base(store.side());
    prompt.Progress(int(rows.size()));
    RunBatch batch(context);
    for (int index : rows) {
        // Rows that RunBatch reports lost since the last call move from converted to failed. The
        // same happens once more after the loop through finish().
        const int lost = batch.afterRow();
        summary.converted -= lost;
        summary.failed += lost;
        // Cancellation is checked before each row, so the row in progress is always finished.
        if (context.cancelled || prompt.Cancelled()) {
            summary.cancelled = true;
            break;
        }
        prompt.Step();
        prompt.PumpEvents();
        const ListRow& row = store.row(index);
        // Converting to the first format (RIFF MP3) loses the picture of a v2 row that has one.
        // The user is asked first, and anything but Yes skips the row.
        if (context.options.versionIndex == 0 && row.sub[std::size_t(v2b + FieldTagKind)].startsWith(QLatin1String("v2.")) &&
            row.sub[ColPicture] == kPicturePresent) {
            if (context.view)
                context.view->ScrollToRow(index);
            Question q;
            q.title = kPictureQuestionTitle;
            q.text = QLatin1Char('\'') + QFileInfo(row.path()).fileName() +
                     QStringLiteral("' をRIFF MP3形式に変換した場合、画像は削除されます。\nよろしいですか？");
            q.buttons = {Answer::Yes, Answer::No};
            q.icon = PromptIcon::Question;
            if (prompt.Ask(q) != Answer::Yes) {
                ++summary.skipped;
                continue;
            }
        }
        switch (ConvertRow(store, index, context, summary.counters)) {
        case RowOutcome::Written: ++summary.converted; break;
        case RowOutcome::Nothing: break;
        case RowOutcome::Skipped: ++summary.skipped; break;
        case RowOutcome::Failed: ++summary.failed; break;
        }
    }
    const int lost = batch.finish();
    summary.converted -= lost;
    summary.failed += lost;
    prompt.Progress(0);
    context.options = saved;
    context.readOnlyTitle = savedTitle;
    context.readOnlyText = savedText;
    // After the batch the rows are reloaded, so the list shows the tags as written.
    loader.RevertRows(store, false, true, false, false, &prompt);
    return summary;
}

} // namespace quillory

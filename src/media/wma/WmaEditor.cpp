/*
 * Opens an ASF (WMA) file, holds its Header Object in memory for reading and changing attributes,
 * and rewrites the file only when the rendered header differs from the bytes read. OpenWmaEditor
 * checks the header GUID and size, reads the whole Header Object and parses it into the State. The
 * read, write and delete functions then all work on that parsed header. CommitWmaEditor writes the
 * new header followed by everything after the old one. Commit and close both release the State:
 * afterwards reads return nothing and writes return true without doing anything. Bitrate and
 * Duration are computed from the header's properties, never stored, so they cannot be set or
 * deleted.
 */
#include "media/wma/WmaEditor.h"

#include "media/wma/AsfAttributes.h"
#include "media/wma/AsfHeader.h"
#include "media/wma/ReplaceFile.h"
#include "media/wma/WmaErrorGate.h"
#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/Limits.h"

#include <algorithm>
#include <cerrno>

namespace quillory {

// The file stays open while editing because a commit copies everything after the old header from
// it; original is kept so a commit can tell whether the header changed at all.
struct WmaEditor::State {
    QString path;
    FileReader file;
    asf::Header header;
    Bytes original; // the Header Object as read
    WmaErrorGate* gate = nullptr;
    bool open = true;

    // Messages are dropped when no gate was given.
    void report(const char16_t* message)
    {
        if (gate)
            gate->Report(QString::fromUtf16(message));
    }
    // Clears open first, so every later read finds nothing and every write is skipped; the header
    // and its bytes are dropped to free memory.
    void release()
    {
        open = false;
        file.close();
        header = {};
        original = {};
    }
};

WmaEditor::WmaEditor(std::unique_ptr<State> state) : state_(std::move(state)) {}
WmaEditor::~WmaEditor() = default;
const QString& WmaEditor::path() const { return state_->path; }
bool WmaEditor::isOpen() const { return state_->open; }

namespace {

const QString kBitrate = QStringLiteral("Bitrate");
const QString kDuration = QStringLiteral("Duration");
const QString kPicture = QStringLiteral("WM/Picture");
const QString kWebLink = QStringLiteral("WM/UserWebURL");
const QString kJpeg = QStringLiteral("image/jpeg");
const QString kPng = QStringLiteral("image/png");

// The picture structure as the file holds it: type, data length, MIME type and
// description (each zero-terminated UTF-16), data.
constexpr std::size_t kPictureFixed = 5;

// Compared without regard to case; these names are computed values, so setValue and
// DeleteWmaAttribute refuse them.
bool isDerived(QStringView name)
{
    return name.compare(kBitrate, Qt::CaseInsensitive) == 0 || name.compare(kDuration, Qt::CaseInsensitive) == 0;
}

WmaType editorType(asf::StoredType t)
{
    using asf::StoredType;
    switch (t) {
    case StoredType::String:
        return WmaType::String;
    case StoredType::Binary:
        return WmaType::Binary;
    case StoredType::Bool:
        return WmaType::Bool;
    case StoredType::Dword:
        return WmaType::Dword;
    case StoredType::Qword:
        return WmaType::Qword;
    case StoredType::Word:
        return WmaType::Word;
    case StoredType::Guid:
        return WmaType::Guid;
    }
    // Types this editor does not know read as empty text, like GUIDs.
    return WmaType(7 + int(t));
}

// Little-endian number from at most `width` bytes of the value; a short value is
// what it holds, never read past.
std::uint64_t numberOf(const Bytes& v, std::size_t width)
{
    std::uint64_t n = 0;
    std::size_t len = std::min(width, v.size());
    // Walks from the last byte to the first, shifting left: bytes {0x34, 0x12} with width 4 give
    // len 2, n = 0x12, then 0x1234.
    for (std::size_t i = len; i-- > 0;)
        n = (n << 8) | v[i];
    return n;
}

// Reads a zero-terminated UTF-16 string at pos; false when the terminator is missing.
bool readTerminated(ByteView v, std::size_t& pos, QString& out)
{
    // Steps in whole UTF-16 units from pos, so a zero high byte followed by a zero low byte of the
    // next character is never taken for the terminator; for 41 00 00 00 the match is at pos+2 and
    // pos ends at pos+4.
    for (std::size_t i = pos; v.size() - i >= 2; i += 2) {
        if (v[i] == 0 && v[i + 1] == 0) {
            out = asf::DecodeUtf16z(v.subspan(pos, i - pos));
            pos = i + 2;
            return true;
        }
    }
    return false;
}

// Layout: byte 0 picture type, bytes 1–4 the data length, then MIME type, description and data;
// any failure leaves out untouched, so its length stays 0.
void readPicture(const Bytes& v, WmaValue& out)
{
    if (v.size() < kPictureFixed)
        return;
    std::uint32_t dataLen = readU32LE(v.data() + 1);
    std::size_t pos = kPictureFixed;
    QString mime, description;
    if (!readTerminated(v, pos, mime) || !readTerminated(v, pos, description))
        return;
    // The data must lie inside the value: a length that runs past it is refused
    // rather than read beyond.
    if (dataLen >= v.size() || dataLen > v.size() - pos)
        return;
    // Only JPEG and PNG pictures are returned; any other MIME type reads as no picture.
    if (mime != kJpeg && mime != kPng)
        return;
    // Exactly dataLen bytes after the description are taken; anything after them is ignored.
    out.data.assign(v.begin() + std::ptrdiff_t(pos), v.begin() + std::ptrdiff_t(pos + dataLen));
    out.length = dataLen;
    out.pictureDescription = description;
}

// The description is read only to skip past it; an unterminated description yields nothing, and
// the length counts UTF-16 units of the address.
void readWebLink(const Bytes& v, WmaValue& out)
{
    // Description, then the address, both zero-terminated UTF-16; an address cut by
    // the end of the value is taken as far as it goes.
    std::size_t pos = 0;
    QString description;
    if (!readTerminated(v, pos, description))
        return;
    QString url;
    std::size_t end = pos;
    // A separate end keeps pos at the start of the address so the fallback can decode from there.
    if (!readTerminated(v, end, url))
        url = asf::DecodeUtf16z(ByteView(v).subspan(pos));
    out.text = url;
    out.length = std::uint32_t(url.size());
}

// The caller has already checked that the name is derived, so any name other than Duration is
// Bitrate.
WmaValue readDerived(const asf::Header& header, QStringView name)
{
    WmaValue out;
    if (name.compare(kDuration, Qt::CaseInsensitive) == 0) {
        auto fp = asf::ReadFileProperties(header);
        // A broadcast file's durations are not valid.
        if (!fp || (fp->flags & 1) != 0)
            return out;
        // Preroll is in milliseconds, so ×10000 puts it in 100-ns units, saturating instead of
        // overflowing; 1500 ms becomes 15,000,000.
        std::uint64_t preroll = fp->preroll > UINT64_MAX / 10000 ? UINT64_MAX : fp->preroll * 10000;
        // With playDuration 30,000,000 and that preroll the result is 15,000,000; a preroll longer
        // than the play duration gives 0.
        std::uint64_t duration = fp->playDuration > preroll ? fp->playDuration - preroll : 0;
        out.found = true;
        out.type = WmaType::Qword;
        out.length = 8;
        out.text = QString::number(duration);
        return out;
    }
    auto bitrate = asf::ReadTotalBitrate(header);
    if (!bitrate || *bitrate == 0)
        return out;
    out.found = true;
    out.type = WmaType::Dword;
    out.length = 4;
    // The kbps figure the list shows: thousands, less one.
    std::int64_t kbps = std::int64_t(*bitrate / 1000) - 1;
    // 128,000 bps gives 128 − 1 = 127; anything under 1000 bps gives −1, shown as 0.
    out.text = QString::number(std::max<std::int64_t>(kbps, 0));
    return out;
}

// Refuses derived names, values larger than the header limit, or a failed SetAttribute, reporting
// the failure through the gate in each case.
bool setValue(WmaEditor& editor, const QString& name, asf::StoredType type, Bytes value)
{
    auto& s = editor.state();
    if (isDerived(name) || value.size() > limits::kMaxAsfHeaderBytes ||
        !asf::SetAttribute(s.header, name, type, std::move(value))) {
        s.report(wmamsg::kSetFailed);
        return false;
    }
    return true;
}

void appendBytes(Bytes& out, const Bytes& in) { out.insert(out.end(), in.begin(), in.end()); }

} // namespace

// The State is built first and moved into an editor only when every step succeeds; on failure the
// gate is shown the caller's handle if one was passed.
WmaOpenResult OpenWmaEditor(const QString& path, WmaErrorGate* gate, FileReader* handle)
{
    WmaOpenResult result;
    auto state = std::make_unique<WmaEditor::State>();
    state->path = path;
    state->gate = gate;
    FileReader& f = state->file;

    // Records the failure, tells the gate which reader is involved (the caller's handle, else this
    // file if it opened, else none) and hands the result back.
    auto fail = [&](WmaOpenFailure why) {
        result.failure = why;
        if (gate)
            gate->ReportOpenFailure(path, handle ? handle : (f.isOpen() ? &f : nullptr));
        return std::move(result);
    };

    if (!f.open(path)) {
        result.error = f.error();
        return fail(WmaOpenFailure::System);
    }
    std::uint8_t prefix[asf::kHeaderObjectPrefix];
    const std::size_t got = f.readAt(0, prefix, sizeof prefix);
    // A short read with an error set is a system failure; a short read without one means the file
    // is under 30 bytes and falls through to NotAsf.
    if (got != sizeof prefix && f.error() != 0) {
        result.error = f.error();
        return fail(WmaOpenFailure::System);
    }
    // Too short for the header, or another format under a .wma name.
    if (got != sizeof prefix || !(asf::Guid::fromBytes(prefix) == asf::guids::kHeader)) {
        result.damage = QStringLiteral("not an ASF header");
        return fail(WmaOpenFailure::NotAsf);
    }
    // The size field follows the 16-byte GUID; it is checked against the file and the limit before
    // any allocation of that size.
    std::uint64_t size = readU64LE(prefix + 16);
    if (size > f.size() || size > limits::kMaxAsfHeaderBytes) {
        result.damage = QStringLiteral("header size beyond the file");
        return fail(WmaOpenFailure::Damaged);
    }
    if (size < asf::kHeaderObjectPrefix)
        size = asf::kHeaderObjectPrefix; // ParseHeader names the fault
    // A failed read with no error set means the bytes were not there, which counts as damage.
    if (!f.readAt(0, std::size_t(size), state->original)) {
        result.error = f.error();
        return fail(result.error != 0 ? WmaOpenFailure::System : WmaOpenFailure::Damaged);
    }
    asf::ParsedHeader parsed = asf::ParseHeader(state->original);
    if (!parsed.header) {
        result.damage = parsed.damage;
        return fail(WmaOpenFailure::Damaged);
    }
    state->header = std::move(*parsed.header);
    result.editor = std::make_unique<WmaEditor>(std::move(state));
    return result;
}

// A system failure with no errno recorded is described as EIO.
QString WmaOpenFailureText(const WmaOpenResult& result)
{
    switch (result.failure) {
    case WmaOpenFailure::None:
        return {};
    case WmaOpenFailure::System:
        return systemErrorText(result.error != 0 ? result.error : EIO);
    case WmaOpenFailure::NotAsf:
        return QString::fromUtf16(wmamsg::kNotAsf);
    case WmaOpenFailure::Damaged:
        break;
    }
    return QString::fromUtf16(wmamsg::kHeaderDamaged);
}

// Any changes held in memory are discarded.
WmaStatus CloseWmaEditor(WmaEditor& editor)
{
    editor.state().release();
    return {};
}

// Nothing is written for a closed editor or an unchanged header; the State is released whether the
// write succeeds or fails, so after a failed write the changes are gone.
WmaStatus CommitWmaEditor(WmaEditor& editor, bool stamp)
{
    auto& s = editor.state();
    WmaStatus status;
    if (!s.open)
        return status;
    Bytes rendered = asf::RenderHeader(s.header);
    if (rendered != s.original) {
        std::uint64_t from = s.header.size;
        // The remainder runs from the end of the header as read; the min keeps the subtraction
        // from wrapping if that end lies past the file's size.
        std::uint64_t rest = s.file.size() - std::min<std::uint64_t>(from, s.file.size());
        ReplaceResult r = ReplaceFileWith(s.path, rendered, s.file, from, rest, stamp);
        if (!r.ok) {
            status.ok = false;
            status.error = r.error;
            s.report(wmamsg::kWriteFailed);
        } else {
            status.written = true;
        }
    }
    s.release();
    return status;
}

// Maps ID3v2 frame ids to ASF attribute names; unknown ids give an empty name.
QString WmaAttributeFor(std::string_view id, bool forWriting, const TagOptions& options)
{
    struct Entry {
        const char* id;
        const char16_t* name;
    };
    static constexpr Entry table[] = {
        {"TIT2", u"Title"},         {"TPE1", u"Author"},        {"TALB", u"WM/AlbumTitle"},
        {"TYER", u"WM/Year"},       {"COMM", u"Description"},   {"TCON", u"WM/Genre"},
        {"TCOM", u"WM/Composer"},   {"TEXT", u"WM/Writer"},     {"TPUB", u"WM/Publisher"},
        {"TPOS", u"WM/PartOfSet"},  {"APIC", u"WM/Picture"},    {"USLT", u"WM/Lyrics"},
        {"WXXX", u"WM/UserWebURL"}, {"TCOP", u"Copyright"},     {"TSSE", u"WM/EncodingSettings"},
    };
    if (id == "TRCK") {
        // When writing, WM/Track is used unless the WM/TrackNumber option is set; when reading,
        // WM/Track is used only if the option to show the old track is set.
        bool old = forWriting ? !options.wmaTrackNumberAttr : options.wmaShowOldTrack;
        return old ? QStringLiteral("WM/Track") : QStringLiteral("WM/TrackNumber");
    }
    for (const Entry& e : table)
        if (id == e.id)
            return QString::fromUtf16(e.name);
    return {};
}

// Rejects anything but four ASCII characters before going to the narrow overload.
QString WmaAttributeFor(QStringView id23, bool forWriting, const TagOptions& options)
{
    // Frame ids are four ASCII letters; anything else has no attribute.
    if (id23.size() != 4)
        return {};
    char id[4];
    for (int i = 0; i < 4; ++i) {
        char16_t c = id23[i].unicode();
        if (c > 0x7F)
            return {};
        id[i] = char(c);
    }
    return WmaAttributeFor(std::string_view(id, 4), forWriting, options);
}

// Reads the first attribute of that name; a closed editor or empty name gives a value with found
// false.
WmaValue ReadWmaAttribute(const WmaEditor& editor, const QString& name)
{
    auto& s = editor.state();
    WmaValue out;
    if (!s.open || name.isEmpty())
        return out;
    if (isDerived(name))
        return readDerived(s.header, name);
    const asf::Attribute* a = asf::FindFirstAttribute(s.header, name);
    if (!a)
        return out;
    out.found = true;
    out.type = editorType(a->type);
    const Bytes& v = a->value;
    if (v.empty())
        return out; // present but empty reads as nothing, like a missing one
    out.length = std::uint32_t(v.size());
    switch (out.type) {
    case WmaType::Dword:
        out.text = QString::number(std::uint32_t(numberOf(v, 4)));
        break;
    case WmaType::String:
        out.text = asf::DecodeUtf16z(v);
        break;
    // Length is reset so a web link or picture that fails to parse reports 0.
    case WmaType::Binary:
        out.length = 0;
        if (name.compare(kWebLink, Qt::CaseInsensitive) == 0) {
            readWebLink(v, out);
        } else if (name.compare(kPicture, Qt::CaseInsensitive) == 0) {
            readPicture(v, out);
        } else {
            out.data = v;
            out.length = std::uint32_t(v.size());
        }
        break;
    case WmaType::Bool:
        // The Bool width differs between objects (4 or 2 bytes); reading at most 4 bytes handles
        // both.
        out.text = numberOf(v, 4) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case WmaType::Qword:
        out.text = QString::number(numberOf(v, 8));
        break;
    case WmaType::Word:
        out.text = QString::number(std::uint16_t(numberOf(v, 2)));
        break;
    // GUID and unknown types give no text; their bytes go to data.
    default:
        out.data = v;
        break;
    }
    return out;
}

// An empty text deletes the attribute instead of storing an empty string.
bool WriteWmaText(WmaEditor& editor, const QString& name, const QString& text)
{
    if (!editor.isOpen() || name.isEmpty())
        return true;
    if (text.isEmpty()) {
        DeleteWmaAttribute(editor, name);
        return true;
    }
    return setValue(editor, name, asf::StoredType::String, asf::EncodeUtf16z(text));
}

// −1 deletes; other negative numbers are stored as their 32-bit pattern, −2 becoming 0xFFFFFFFE.
bool WriteWmaNumber(WmaEditor& editor, const QString& name, std::int32_t value)
{
    if (!editor.isOpen() || name.isEmpty())
        return true;
    if (value == -1) {
        DeleteWmaAttribute(editor, name);
        return true;
    }
    Bytes v(4);
    writeU32LE(v.data(), std::uint32_t(value));
    return setValue(editor, name, asf::StoredType::Dword, std::move(v));
}

// The value is an empty description (just its two-byte terminator) followed by the terminated
// address.
bool WriteWmaWebLink(WmaEditor& editor, const QString& url)
{
    if (!editor.isOpen())
        return true;
    Bytes v = asf::EncodeUtf16z(QString()); // no description
    appendBytes(v, asf::EncodeUtf16z(url));
    return setValue(editor, kWebLink, asf::StoredType::Binary, std::move(v));
}

bool WriteWmaPicture(WmaEditor& editor, ByteView data, const QString& description)
{
    if (!editor.isOpen())
        return true;
    // PNG is recognised by its signature; everything else is labelled JPEG.
    const bool png = data.size() >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
    Bytes v(kPictureFixed);
    v[0] = 0; // picture type
    // The whole picture is stored, however large: a value over 64 KB goes to the
    // Metadata Library instead of having its length wrapped.
    if (data.size() > UINT32_MAX - 4096) {
        editor.state().report(wmamsg::kSetFailed);
        return false;
    }
    // The length field is 32 bits wide; the check above keeps the size from wrapping it.
    writeU32LE(v.data() + 1, std::uint32_t(data.size()));
    appendBytes(v, asf::EncodeUtf16z(png ? kPng : kJpeg));
    appendBytes(v, asf::EncodeUtf16z(description));
    v.insert(v.end(), data.begin(), data.end());
    return setValue(editor, kPicture, asf::StoredType::Binary, std::move(v));
}

// A length of 0 deletes; only the web-link and picture names are written, and any other name
// returns true without change.
bool WriteWmaBinary(WmaEditor& editor, const QString& name, ByteView bytes, std::optional<std::size_t> length,
                    const QString& pictureDescription)
{
    if (!editor.isOpen() || name.isEmpty())
        return true;
    if (length && *length == 0) {
        DeleteWmaAttribute(editor, name);
        return true;
    }
    if (name.compare(kWebLink, Qt::CaseInsensitive) == 0)
        return WriteWmaWebLink(editor, CodePage::toUnicode(bytes));
    if (name.compare(kPicture, Qt::CaseInsensitive) == 0) {
        // The picture is cut to the given length, never beyond the bytes passed.
        std::size_t n = std::min(length.value_or(bytes.size()), bytes.size());
        return WriteWmaPicture(editor, bytes.first(n), pictureDescription);
    }
    return true;
}

// True only when at least one attribute was removed.
bool DeleteWmaAttribute(WmaEditor& editor, const QString& name)
{
    auto& s = editor.state();
    if (!s.open || name.isEmpty() || isDerived(name))
        return false;
    return asf::DeleteAttributes(s.header, name) > 0;
}

bool DeleteKnownWmaAttributes(WmaEditor& editor, bool keepPicture)
{
    static const char16_t* const names[] = {
        u"Title",        u"Author",       u"WM/AlbumTitle", u"WM/Track",      u"WM/TrackNumber",
        u"WM/Year",      u"Description",  u"WM/Genre",      u"WM/Composer",   u"WM/Writer",
        u"WM/Publisher", u"WM/PartOfSet", u"WM/Picture",    u"WM/Lyrics",     u"WM/UserWebURL",
        u"Copyright",    u"WM/EncodingSettings",
    };
    bool any = false;
    for (const char16_t* n : names)
        if (!keepPicture || QString::fromUtf16(n) != kPicture)
            any = DeleteWmaAttribute(editor, QString::fromUtf16(n)) || any;
    return any;
}

// Commits only when something was removed; otherwise closes without writing.
WmaStatus RemoveWmaAttributes(WmaEditor& editor, bool stamp)
{
    return DeleteKnownWmaAttributes(editor, false) ? CommitWmaEditor(editor, stamp) : CloseWmaEditor(editor);
}

WmaPicture ReadWmaPicture(const WmaEditor& editor)
{
    WmaValue v = ReadWmaAttribute(editor, kPicture);
    WmaPicture p;
    // A length above 0 is set only when the picture parsed.
    p.found = v.length > 0;
    p.data = std::move(v.data);
    p.description = std::move(v.pictureDescription);
    return p;
}

WmaPicture ReadWmaPicture(const QString& path, WmaErrorGate* gate)
{
    WmaOpenResult opened = OpenWmaEditor(path, gate);
    if (!opened)
        return {};
    WmaPicture p = ReadWmaPicture(*opened.editor);
    (void)CloseWmaEditor(*opened.editor); // nothing was changed: closing cannot lose anything
    return p;
}

// For APIC the text is the picture's byte count, or empty when there is none.
QString GetWmaFrameText(const WmaEditor& editor, std::string_view id23, const TagOptions& options)
{
    if (id23 == "APIC") {
        WmaValue v = ReadWmaAttribute(editor, kPicture);
        return v.length >= 1 ? QString::number(v.length) : QString();
    }
    QString name = WmaAttributeFor(id23, false, options);
    if (name.isEmpty())
        return {};
    return ReadWmaAttribute(editor, name).text;
}

QString GetWmaFrameText(const WmaEditor& editor, QStringView id23, const TagOptions& options)
{
    // Converted to UTF-8 text; ids outside ASCII then match no table entry.
    return GetWmaFrameText(editor, id23.toString().toStdString(), options);
}

// Bitrate stays as kbps text; the duration text is turned back into its number in 100-ns units.
WmaAudioValues ReadWmaAudioValues(const WmaEditor& editor)
{
    WmaAudioValues out;
    WmaValue bitrate = ReadWmaAttribute(editor, kBitrate);
    if (bitrate.found)
        out.bitrate = bitrate.text;
    WmaValue duration = ReadWmaAttribute(editor, kDuration);
    if (duration.found)
        out.duration = duration.text.toULongLong();
    return out;
}

} // namespace quillory

/*
 * Reads and writes the user data folder's text lists: the artist list as UTF-16LE or Shift-JIS
 * lines, and named sections of an INI-style file as lists of keys. Every read goes through
 * readSmallFile, which refuses files over the data file limit, and every write goes through
 * writeWhole, whose save file replaces the target only on commit. Decoding picks an encoding from
 * a byte-order mark, from byte patterns or from code page 932, and splitLines then breaks the text
 * at CR LF, CR or LF. WriteDataListSection parses the whole existing file into sections, replaces
 * one of them and writes all of them back, so the other sections survive. LoadDropDownLists moves
 * an old encoder list into the INI file before deleting the old file.
 */
#include "app/DataFiles.h"

#include "platform/CodePage.h"
#include "platform/Limits.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace quillory {
namespace {

// Reads the whole file into memory. It gives nullopt when the file cannot be opened, when its size
// is negative or above limits::kMaxDataFileBytes, or when the read comes up short. A zero-length
// file gives an empty buffer rather than nullopt, because the read is skipped.
std::optional<Bytes> readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = f.size();
    if (size < 0 || std::uint64_t(size) > limits::kMaxDataFileBytes)
        return std::nullopt;
    Bytes b(static_cast<std::size_t>(size));
    if (size > 0 && f.read(reinterpret_cast<char*>(b.data()), size) != size)
        return std::nullopt;
    return b;
}

// Writes through QSaveFile, so the target keeps its old contents unless commit succeeds. A short
// write cancels the pending file and returns false. An empty buffer still commits and leaves an
// empty file.
bool writeWhole(const QString& path, const Bytes& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!bytes.empty() &&
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Pairs bytes into UTF-16 code units in the chosen byte order, and an odd final byte is dropped,
// so 5 bytes give 2 characters. Surrogate pairs stay as two units, which is how QString stores
// them.
QString decodeUtf16(ByteView b, bool bigEndian)
{
    QString out;
    out.reserve(qsizetype(b.size() / 2));
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        out.append(QChar(bigEndian ? readU16BE(&b[i]) : readU16LE(&b[i])));
    return out;
}

// Lines as a string list holds them: CR LF, CR or LF end a line; a break at the
// very end opens no further line.
QStringList splitLines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        out.push_back(text.mid(start, i - start));
        // A CR directly followed by LF is one break: skipping the LF keeps "a\r\nb" at two lines
        // rather than three with an empty one between. A lone CR or LF still ends a line.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes the final line, so "a\nb" gives "a" and "b". Empty text
    // gives an empty list.
    if (start < n)
        out.push_back(text.mid(start));
    return out;
}

// A byte-order mark picks UTF-16 or UTF-8; otherwise code page 932.
QString decodeMarkedOrCodePage(ByteView b)
{
    // The mark is cut off with subspan or an offset before decoding, so the decoded text never
    // begins with U+FEFF.
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return decodeUtf16(b.subspan(2), false);
    if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return decodeUtf16(b.subspan(2), true);
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(reinterpret_cast<const char*>(b.data() + 3), qsizetype(b.size() - 3));
    return CodePage::toUnicode(b);
}

// One run of lines in the INI text. The body keeps its lines untrimmed, with comments and blank
// lines, so a rewrite puts untouched sections back as they were read.
struct IniSection {
    QString name;      // empty for lines before the first section
    QStringList lines; // raw lines of the body
};

// Element 0 always exists and collects the lines before the first header, so the file can be
// rebuilt by writing element 0 without a header. A trimmed line counts as a header only when it is
// bracketed and holds no "=", so "[a]=0" stays a body line. Header names are trimmed, and repeated
// names give separate sections.
std::vector<IniSection> parseIni(const QString& text)
{
    std::vector<IniSection> out(1);
    for (const QString& line : splitLines(text)) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && !t.contains(QLatin1Char('='))) {
            out.push_back({t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        out.back().lines.push_back(line);
    }
    return out;
}

// The key of a body line. Values here are always "0", so the key runs to the last
// "=" and an entry holding "=" survives.
std::optional<QString> keyOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // For example, "a=b=0" splits at its last "=" and gives the key "a=b". A line with no "=" is a
    // key in full, unless it starts with ";".
    qsizetype eq = t.lastIndexOf(QLatin1Char('='));
    if (eq < 0)
        return t.startsWith(QLatin1Char(';')) ? std::nullopt : std::optional<QString>(t);
    QString key = t.left(eq).trimmed();
    // A line such as "=0" has an empty key and gives nothing.
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

} // namespace

QStringList DecodeArtistText(ByteView bytes)
{
    if (bytes.empty())
        return {};
    // Odd length cannot be UTF-16, so it settles Shift-JIS at once. For even length, 4 bytes that
    // decode as Shift-JIS to 2 characters also count as Shift-JIS.
    bool sjis = bytes.size() % 2 == 1;
    if (!sjis)
        sjis = bytes.size() == 2 * std::size_t(CodePage::toUnicode(bytes).size());
    if (!sjis) {
        // An older Shift-JIS list of even length: it holds no zero byte, which every
        // UTF-16 line break has, yet holds a CR LF pair.
        bool hasZero = std::find(bytes.begin(), bytes.end(), std::uint8_t(0)) != bytes.end();
        bool hasCrLf = false;
        for (std::size_t i = 0; i + 1 < bytes.size() && !hasCrLf; ++i)
            hasCrLf = bytes[i] == '\r' && bytes[i + 1] == '\n';
        sjis = !hasZero && hasCrLf;
    }
    QString text;
    if (sjis) {
        text = CodePage::toUnicode(bytes);
    } else {
        text = decodeUtf16(bytes, false);
        // A mark read in either byte order is removed, so a big-endian mark read as U+FFFE does
        // not stay as a character.
        if (!text.isEmpty() && (text[0] == QChar(0xFEFF) || text[0] == QChar(0xFFFE)))
            text.remove(0, 1);
    }
    return splitLines(text);
}

QString DecodeTextFile(ByteView bytes)
{
    // Only marked text goes to decodeMarkedOrCodePage here, because that function would send
    // unmarked bytes to code page 932 without the checks below.
    const bool marked = (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                               (bytes[0] == 0xFE && bytes[1] == 0xFF))) ||
                        (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF);
    if (marked)
        return splitLines(decodeMarkedOrCodePage(bytes)).join(QLatin1Char('\n'));
    const bool hasZero = std::find(bytes.begin(), bytes.end(), std::uint8_t(0)) != bytes.end();
    // A zero byte points to UTF-16, so such files go to DecodeArtistText without the UTF-8 test
    // being run. In every branch, joining with LF turns CR LF and lone CR into LF.
    if (!hasZero && CodePage::isNonAsciiUtf8(bytes))
        return splitLines(QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())))
            .join(QLatin1Char('\n'));
    return DecodeArtistText(bytes).join(QLatin1Char('\n'));
}

Bytes EncodeArtistText(const QStringList& artists)
{
    // Each QChar is one UTF-16 code unit, written low byte first, so "A" becomes 0x41 0x00. An
    // empty list gives zero bytes.
    const QString text = artists.join(QStringLiteral("\r\n"));
    Bytes out;
    out.reserve(std::size_t(text.size()) * 2);
    for (QChar c : text) {
        out.push_back(std::uint8_t(c.unicode() & 0xFF));
        out.push_back(std::uint8_t(c.unicode() >> 8));
    }
    return out;
}

QStringList ReadArtistFile(const QString& path)
{
    std::optional<Bytes> b = readSmallFile(path);
    return b ? DecodeArtistText(*b) : QStringList();
}

bool WriteArtistFile(const QString& path, const QStringList& artists)
{
    return writeWhole(path, EncodeArtistText(artists));
}

// The unnamed leading section is skipped, so an empty section name never matches. The first
// section whose name matches case-insensitively wins. A matching section with no keys gives an
// empty list, which differs from nullopt.
std::optional<QStringList> ReadDataListSection(const QString& path, const QString& section)
{
    std::optional<Bytes> b = readSmallFile(path);
    if (!b)
        return std::nullopt;
    for (const IniSection& s : parseIni(decodeMarkedOrCodePage(*b))) {
        if (s.name.isEmpty() || s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        QStringList keys;
        for (const QString& line : s.lines)
            if (std::optional<QString> k = keyOf(line))
                keys.push_back(*k);
        return keys;
    }
    return std::nullopt;
}

bool WriteDataListSection(const QString& path, const QString& section, const QStringList& entries)
{
    std::vector<IniSection> sections;
    // Only a path that does not exist starts from a single empty leading section. A file that
    // exists but is over the size limit also takes the early return below.
    if (QFileInfo::exists(path)) {
        std::optional<Bytes> b = readSmallFile(path);
        if (!b)
            return false; // never replace a file we could not read
        sections = parseIni(decodeMarkedOrCodePage(*b));
    } else {
        sections.resize(1);
    }

    QStringList body;
    QStringList seen;
    // Entries are flattened to one line and trimmed, and repeats are dropped case-insensitively
    // with the first kept. For example, "Foo" and "foo " give only "Foo=0".
    for (QString e : entries) {
        e.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        e = e.trimmed();
        if (e.isEmpty() || seen.contains(e, Qt::CaseInsensitive))
            continue;
        seen.push_back(e);
        body.push_back(e + QStringLiteral("=0"));
    }

    // Searching from element 1 stops the unnamed leading section from matching. A missing section
    // is added at the end. A section that is found keeps its place but loses all of its old lines,
    // comments included.
    auto it = std::find_if(sections.begin() + 1, sections.end(), [&](const IniSection& s) {
        return s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
    if (it == sections.end())
        sections.push_back({section, body});
    else
        it->lines = body;

    QString text;
    // Element 0 is written without a header. Every line ends in CR LF, the last one included.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('[') + sections[i].name + QStringLiteral("]\r\n");
        for (const QString& line : sections[i].lines)
            text += line + QStringLiteral("\r\n");
    }

    Bytes out;
    bool lossless = true;
    // Code page 932 is tried first. If any character would be lost, the '?'-filled result is
    // thrown away and the whole file is written as UTF-16LE with an FF FE mark, which
    // decodeMarkedOrCodePage recognises on the next read.
    std::string sjis = CodePage::fromUnicode(text, '?', &lossless);
    if (lossless) {
        out.assign(sjis.begin(), sjis.end());
    } else {
        out = {0xFF, 0xFE};
        for (QChar c : text) {
            out.push_back(std::uint8_t(c.unicode() & 0xFF));
            out.push_back(std::uint8_t(c.unicode() >> 8));
        }
    }
    return writeWhole(path, out);
}

DropDownLists LoadDropDownLists(const QString& userDataFolder, const QStringList& builtInCopyright,
                                const QStringList& builtInEncoder)
{
    DropDownLists lists;
    const QString ini = userDataFolder + QLatin1Char('/') + kDataListFileName;
    if (std::optional<QStringList> c = ReadDataListSection(ini, kCopyrightSection)) {
        lists.copyright = *c;
    } else {
        lists.copyright = builtInCopyright;
        lists.copyrightDue = true;
    }

    const QString old = userDataFolder + QLatin1Char('/') + kEncoderListFileName;
    // A readable old encoder list takes precedence over the INI section, and its non-blank lines
    // are kept untrimmed. If the write fails, the old file stays and encoderDue is set so that the
    // save at shut-down tries again.
    if (std::optional<Bytes> b = readSmallFile(old)) {
        lists.encoder.clear();
        for (const QString& line : splitLines(decodeMarkedOrCodePage(*b)))
            if (!line.trimmed().isEmpty())
                lists.encoder.push_back(line);
        // The old file goes only once its entries are safely in the INI file.
        if (WriteDataListSection(ini, kEncoderSection, lists.encoder))
            QFile::remove(old);
        else
            lists.encoderDue = true;
    } else if (std::optional<QStringList> e = ReadDataListSection(ini, kEncoderSection)) {
        lists.encoder = *e;
    } else {
        lists.encoder = builtInEncoder;
        lists.encoderDue = true;
    }
    return lists;
}

// The two due sections are written one after the other. Because ok stands to the right of &&, a
// failure in the first write does not skip the second.
bool SaveDropDownLists(const QString& userDataFolder, const DropDownLists& lists)
{
    const QString ini = userDataFolder + QLatin1Char('/') + kDataListFileName;
    bool ok = true;
    if (lists.copyrightDue)
        ok = WriteDataListSection(ini, kCopyrightSection, lists.copyright) && ok;
    if (lists.encoderDue)
        ok = WriteDataListSection(ini, kEncoderSection, lists.encoder) && ok;
    return ok;
}

} // namespace quillory

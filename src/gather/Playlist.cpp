/*
 * Turns the bytes of a ".m3u" playlist into its non-empty lines. A byte order mark picks UTF-16
 * LE, UTF-16 BE or UTF-8. Without one, any zero byte means UTF-16 and the positions of the zeros
 * pick the byte order. Zero-free text is read as UTF-8 inside the player's music folder and in the
 * legacy code page elsewhere. ReadPlaylistFile makes that folder test with IsInsideFolder on the
 * playlist's absolute path, and it reads only regular files of at most limits::kMaxPlaylistBytes.
 */
#include "gather/Playlist.h"

#include "gather/Gather.h"
#include "platform/CodePage.h"
#include "platform/Limits.h"

#include <QFile>
#include <QFileInfo>

namespace quillory {
namespace {

QString decodeUtf16(ByteView b, bool bigEndian)
{
    QString out;
    out.reserve(qsizetype(b.size() / 2));
    // Bytes are taken in pairs, so an odd last byte is dropped; zero code units are skipped, so
    // NUL padding never reaches a line.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        char16_t u = bigEndian ? readU16BE(&b[i]) : readU16LE(&b[i]);
        if (u != 0)
            out.append(QChar(u));
    }
    return out;
}

QString decodeUtf8(ByteView b)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

QStringList splitNonEmptyLines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    auto take = [&](qsizetype end) {
        if (end > start)
            out.push_back(text.mid(start, end - start));
    };
    // CR, LF and CR LF each end a line, and take() drops zero-length pieces, so "a\r\n\r\nb" gives
    // just "a" and "b".
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        take(i);
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    take(n);
    return out;
}

} // namespace

QStringList DecodePlaylistText(ByteView b, bool insidePlayerFolder)
{
    QString text;
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        text = decodeUtf16(b.subspan(2), false);
    } else if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        text = decodeUtf16(b.subspan(2), true);
    } else if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        text = decodeUtf8(b.subspan(3));
    } else {
        // ASCII text in UTF-16 has its zero bytes in the high half of each unit: at odd offsets in
        // little endian, at even offsets in big endian. So "A\0B\0" counts two odd zeros and is
        // decoded little endian; a tie also picks little endian.
        std::size_t zerosOdd = 0, zerosEven = 0;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (b[i] == 0)
                ++((i % 2) ? zerosOdd : zerosEven);
        if (zerosOdd + zerosEven > 0)
            text = decodeUtf16(b, zerosEven > zerosOdd);
        else if (insidePlayerFolder)
            text = decodeUtf8(b);
        else
            text = CodePage::decodeLegacyText(b);
    }
    return splitNonEmptyLines(text);
}

bool IsInsideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QString f = folder;
    // Trailing slashes are stripped so "/m/MUSIC/" matches like "/m/MUSIC"; the boundary check
    // below still keeps "/m/MUSICX/a" outside it. The root "/" contains every path that starts
    // with a slash.
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (f == QLatin1String("/"))
        return path.startsWith(f);
    return path == f || (path.startsWith(f) && path.size() > f.size() && path[f.size()] == QLatin1Char('/'));
}

QStringList ReadPlaylistFile(const QString& path, const QString& playerMusicFolder)
{
    // Only regular files: opening a pipe or device named "x.m3u" could block.
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = f.size();
    // An empty file, a file whose size is unknown and a file over the limit all give no lines.
    if (size <= 0 || std::uint64_t(size) > limits::kMaxPlaylistBytes)
        return {};
    QByteArray data = f.read(size);
    ByteView bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()));
    const QString absolute = info.absoluteFilePath();
    return DecodePlaylistText(bytes, IsInsideFolder(absolute, playerMusicFolder));
}

QStringList ReadPlaylistFile(const QString& path)
{
    return ReadPlaylistFile(path, PlayerMusicFolder());
}

} // namespace quillory

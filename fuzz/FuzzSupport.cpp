#include "FuzzSupport.h"

#include "media/wma/AsfHeader.h"
#include "platform/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace quillory::fuzz {

void InitialiseRun(int* argc, char*** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    // Never deleted: destroying it among the exit handlers crashes inside Qt.
    if (!QCoreApplication::instance())
        new QCoreApplication(*argc, *argv);
    // The settings of a run never touch the user's own.
    const QByteArray home = (ScratchFolder() + QStringLiteral("/config")).toLocal8Bit();
    ::setenv("XDG_CONFIG_HOME", home.constData(), 1);
}

const QString& ScratchFolder()
{
    static const QString folder = [] {
        QString base = QStringLiteral("/dev/shm");
        if (!QFileInfo(base).isDir() || !QFileInfo(base).isWritable()) {
            const QByteArray tmp = qgetenv("TMPDIR");
            base = tmp.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(tmp);
        }
        const QString dir = base + QStringLiteral("/quillory-fuzz-") + QString::number(::getpid());
        QDir().mkpath(dir);
        return dir;
    }();
    return folder;
}

QString WriteScratch(const QString& name, const std::uint8_t* data, std::size_t size)
{
    const QString path = name.startsWith(QLatin1Char('/')) ? name : ScratchFolder() + QLatin1Char('/') + name;
    const QByteArray native = nativePath(path);
    ::unlink(native.constData()); // a write may have left it read-only
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("cannot create scratch file " + path.toStdString() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            Fail("cannot write scratch file " + path.toStdString());
        }
        done += std::size_t(n);
    }
    ::close(fd);
    return path;
}

Bytes ReadWholeFile(const QString& path)
{
    FileReader reader;
    Bytes out;
    if (reader.open(path))
        reader.readAt(0, std::size_t(reader.size()), out);
    return out;
}

void RemoveFile(const QString& path)
{
    ::unlink(nativePath(path).constData());
}

namespace {
const Bytes* keptBefore = nullptr;
const Bytes* keptAfter = nullptr;
} // namespace

void KeepOnFailure(const Bytes* before, const Bytes* after)
{
    keptBefore = before;
    keptAfter = after;
}

void Fail(const std::string& what)
{
    const QByteArray keep = qgetenv("QUILLORY_FUZZ_KEEP");
    if (!keep.isEmpty()) {
        if (keptBefore)
            WriteScratch(QString::fromLocal8Bit(keep) + QStringLiteral("/before"), *keptBefore);
        if (keptAfter)
            WriteScratch(QString::fromLocal8Bit(keep) + QStringLiteral("/after"), *keptAfter);
    }
    std::fprintf(stderr, "\n==== invariant broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

std::uint32_t le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | std::uint64_t(le32(p + 4)) << 32; }
std::uint32_t syncsafe(const std::uint8_t* p) { return (p[0] & 0x7F) << 21 | (p[1] & 0x7F) << 14 | (p[2] & 0x7F) << 7 | (p[3] & 0x7F); }

Bytes slice(ByteView b, std::uint64_t from, std::uint64_t len)
{
    if (from >= b.size())
        return {};
    len = std::min<std::uint64_t>(len, b.size() - from);
    return Bytes(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + len));
}

// A-Z and 0-9, a letter first: no real frame id starts with a digit, and a walk that
// took one for a frame would read on through garbage.
bool frameIdOk(const std::uint8_t* p, int n)
{
    if (n < 1 || p[0] < 'A' || p[0] > 'Z')
        return false;
    for (int i = 1; i < n; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9')))
            return false;
    return true;
}

// Whole-tag unsynchronisation undone the way the standard writes it.
Bytes deunsync(ByteView b)
{
    Bytes out;
    out.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        out.push_back(b[i]);
        if (b[i] == 0xFF && i + 1 < b.size() && b[i + 1] == 0x00)
            ++i;
    }
    return out;
}

// Some writers put plain 32-bit frame sizes into 2.4 tags. Decided for the whole tag:
// a syncsafe walk that passes only sane ids and ends on padding or the end is taken;
// otherwise as mutagen decides: walk the frames both ways, count the frames with a
// sane id each way finds and how far past the end each walk lands; plain sizes win
// when they find more frames, or as many and the syncsafe walk overshoots while the
// plain one does not.
bool plainSizesInV24(ByteView frames)
{
    struct Walk {
        int found = 0;
        long long past = 0;
        bool clean = true;
    };
    const auto walk = [&](bool plain) {
        Walk w;
        std::uint64_t o = 0;
        static const std::uint8_t kEmpty[10] = {};
        while (o + 10 < frames.size()) {
            if (std::memcmp(frames.data() + o, kEmpty, 10) == 0) {
                w.past = -(static_cast<long long>(frames.size() - o) % 10);
                return w;
            }
            const std::uint8_t* h = frames.data() + o;
            const std::uint32_t be32 = std::uint32_t(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7];
            o += 10 + std::uint64_t(plain ? be32 : syncsafe(h + 4));
            if (frameIdOk(h, 4))
                ++w.found;
            else
                w.clean = false;
        }
        w.past = static_cast<long long>(o) - static_cast<long long>(frames.size());
        return w;
    };
    const Walk bpi = walk(false);
    if (bpi.clean && bpi.past <= 0)
        return false;
    const Walk asInt = walk(true);
    return asInt.found > bpi.found || (asInt.found == bpi.found && bpi.past >= 1 && asInt.past <= 1);
}

void readId3(ByteView file, FileLayout& out, std::uint64_t& audioFrom)
{
    if (file.size() < 10 || std::memcmp(file.data(), "ID3", 3) != 0)
        return;
    const int version = file[3];
    const std::uint8_t flags = file[5];
    std::uint64_t end = 10 + std::uint64_t(syncsafe(file.data() + 6));
    if (version == 4 && (flags & 0x10))
        end += 10;
    audioFrom = std::min<std::uint64_t>(end, file.size());
    if (version < 2 || version > 4)
        return;
    out.id3Version = version;
    Bytes body = slice(file, 10, end - 10 - ((version == 4 && (flags & 0x10)) ? 10 : 0));
    if (version < 4 && (flags & 0x80))
        body = deunsync(body);
    std::size_t pos = 0;
    if (version >= 3 && (flags & 0x40) && body.size() >= 4) {
        // 2.3: the size after its own four bytes; 2.4: syncsafe, itself included.
        pos = version == 3 ? (std::uint32_t(body[0]) << 24 | body[1] << 16 | body[2] << 8 | body[3]) + 4u
                           : syncsafe(body.data());
    }
    const int idLen = version == 2 ? 3 : 4;
    const int headLen = version == 2 ? 6 : 10;
    const bool plainSizes = version == 4 && plainSizesInV24(ByteView(body).subspan(std::min(pos, body.size())));
    while (pos + std::size_t(headLen) <= body.size() && frameIdOk(body.data() + pos, idLen)) {
        const std::uint8_t* h = body.data() + pos;
        // A 2.2 header is six bytes: its size is three of them.
        const std::uint32_t be32 = version == 2 ? 0 : std::uint32_t(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7];
        std::uint64_t size = version == 2 ? (h[3] << 16 | h[4] << 8 | h[5])
                             : version == 3 || plainSizes ? be32
                                                          : syncsafe(h + 4);
        if (pos + headLen + size > body.size())
            break;
        // A 2.4 frame may be stored unsynchronised (its own flag, or the header's);
        // a writer may redo that by the standard rule, so what must be kept is the
        // content a reader sees.
        Bytes content = slice(body, pos + headLen, size);
        if (version == 4 && ((h[9] & 0x02) || (flags & 0x80)))
            content = deunsync(content);
        out.pieces.push_back({std::string(reinterpret_cast<const char*>(h), std::size_t(idLen)), std::move(content)});
        pos += headLen + size;
    }
}

void readRiff(ByteView file, FileLayout& out)
{
    out.form = FileForm::Riff;
    // Audio that runs past the end of the file ends before a trailing ID3v1 block.
    const bool v1AtEnd = file.size() >= 12 + 128 && std::memcmp(file.data() + file.size() - 128, "TAG", 3) == 0;
    const std::uint64_t v1At = v1AtEnd ? file.size() - 128 : file.size();
    // The walk goes by the chunks to the end of the file, whatever the RIFF size says;
    // past that size only what plainly is a chunk (a printable id) counts, as readers
    // take zero bytes there for the end.
    const std::uint64_t declaredEnd = std::uint64_t(le32(file.data() + 4)) + 8;
    std::uint64_t pos = 12;
    bool haveData = false;
    while (pos + 8 <= file.size()) {
        const std::string id(reinterpret_cast<const char*>(file.data() + pos), 4);
        if (pos >= declaredEnd && !std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
            break;
        const std::uint64_t size = le32(file.data() + pos + 4);
        if (id == "data" && !haveData) {
            // Audio that runs past the end of the file ends before a trailing ID3v1
            // block (which a v1 edit may rewrite).
            std::uint64_t length = size;
            const std::uint64_t fileEnd = file.size();
            if (pos + 8 + size > fileEnd) {
                length = fileEnd - (pos + 8);
                if (v1AtEnd && pos + 8 <= v1At)
                    length = v1At - (pos + 8);
            }
            out.audio = slice(file, pos + 8, length);
            haveData = true;
        } else if (id == "LIST" && size >= 4 && pos + 12 <= file.size() &&
                   std::memcmp(file.data() + pos + 8, "INFO", 4) == 0) {
            const std::uint64_t listEnd = std::min<std::uint64_t>(file.size(), pos + 8 + size);
            std::uint64_t sub = pos + 12;
            while (sub + 8 <= listEnd) {
                // No entry id starts with a zero: readers step over zero bytes between
                // entries one at a time, as padding (a writer may drop or move them).
                if (file[sub] == 0) {
                    ++sub;
                    continue;
                }
                const std::uint64_t n = le32(file.data() + sub + 4);
                if (sub + 8 + n > listEnd)
                    break;
                // An id with bytes outside printable ASCII names no tag any reader shows:
                // such bytes are the list's leftovers, kept but not compared as entries.
                const bool named = std::all_of(file.data() + sub, file.data() + sub + 4,
                                               [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
                if (named)
                    out.pieces.push_back({"INFO/" + std::string(reinterpret_cast<const char*>(file.data() + sub), 4),
                                          slice(file, sub + 8, n)});
                sub += 8 + n + (n & 1);
            }
        } else if (pos + 8 + size <= file.size() && !(size == 0 && id == std::string(4, '\0'))) {
            // (Eight zero bytes hold nothing: where a writer leaves them, before or after
            // the RIFF size, is no change.)
            out.pieces.push_back({id, slice(file, pos + 8, size)});
        }
        if (pos + 8 + size > file.size())
            break;
        pos += 8 + size + (size & 1);
    }
}

void addAttributes(const asf::Object& o, std::vector<TagPiece>& pieces)
{
    for (const asf::Attribute& a : o.attributes) {
        TagPiece p;
        p.id = "asf:" + a.name.toLower().toStdString() + ":" + std::to_string(int(a.type)) + ":" +
               std::to_string(a.stream) + ":" + std::to_string(a.language);
        p.content = a.value;
        pieces.push_back(std::move(p));
    }
    for (const asf::Object& c : o.children)
        addAttributes(c, pieces);
}

void readAsf(ByteView file, FileLayout& out)
{
    out.form = FileForm::Asf;
    const std::uint64_t headerSize = le64(file.data() + 16);
    if (headerSize > file.size())
        return;
    asf::ParsedHeader parsed = asf::ParseHeader(file.subspan(0, std::size_t(headerSize)));
    if (parsed.header)
        for (const asf::Object& o : parsed.header->objects)
            addAttributes(o, out.pieces);
    // The data object follows the header; its size field says how far it goes. When
    // no data object stands where the header says it ends, the rest of the file is the
    // audio, but for a trailing ID3v1 block (which a v1 edit may rewrite).
    static const std::uint8_t kDataGuid[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    if (headerSize + 24 <= file.size() && std::memcmp(file.data() + headerSize, kDataGuid, 16) == 0) {
        std::uint64_t length = le64(file.data() + headerSize + 16);
        // A data object that runs past the end of the file ends before a trailing
        // ID3v1 block (which a v1 edit may rewrite), as RIFF audio does.
        if (length > file.size() - headerSize) {
            length = file.size() - headerSize;
            if (length >= 128 && std::memcmp(file.data() + file.size() - 128, "TAG", 3) == 0)
                length -= 128;
        }
        out.audio = slice(file, headerSize, length);
        return;
    }
    std::uint64_t end = file.size();
    if (end >= headerSize + 128 && std::memcmp(file.data() + end - 128, "TAG", 3) == 0)
        end -= 128;
    out.audio = slice(file, headerSize, end - headerSize);
}

const std::uint8_t kAsfHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

} // namespace

FileLayout ReadLayout(ByteView file, bool asf)
{
    FileLayout out;
    if (file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0 &&
        (std::memcmp(file.data() + 8, "WAVE", 4) == 0 || std::memcmp(file.data() + 8, "RMP3", 4) == 0)) {
        readRiff(file, out);
    } else if (asf && file.size() >= 30 && std::memcmp(file.data(), kAsfHeaderGuid, 16) == 0) {
        readAsf(file, out);
    } else {
        std::uint64_t audioFrom = 0;
        readId3(file, out, audioFrom);
        std::uint64_t audioTo = file.size();
        if (file.size() >= 128 && audioTo - 128 >= audioFrom && std::memcmp(file.data() + file.size() - 128, "TAG", 3) == 0) {
            audioTo -= 128;
            out.hasV1 = true;
        }
        out.audio = slice(file, audioFrom, audioTo > audioFrom ? audioTo - audioFrom : 0);
    }
    return out;
}

} // namespace quillory::fuzz

/*
 * Implements positioned reads from a POSIX descriptor, with up to two byte regions cached in
 * memory, and helpers that turn paths into system bytes and into text for display.
 * FileReader::open records the file size once, and both readAt overloads clip every request to
 * that size. A clipped request is served from a prefetched region when one holds it whole, and
 * otherwise by a pread loop. close() drops the descriptor and the regions, so prefetch only helps
 * between one open and the next close.
 */
#include "platform/FileAccess.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillory {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemErrorText(int errnum)
{
    char buf[512];
    // GNU strerror_r returns the message pointer.
    const char* msg = strerror_r(errnum, buf, sizeof buf);
    // strerror_r gives the message in the locale's encoding, so it is decoded with fromLocal8Bit.
    return QString::fromLocal8Bit(msg);
}

namespace {

// Length of the valid UTF-8 sequence at p (shortest form, no surrogates, at most
// U+10FFFF), or 0.
int utf8SequenceAt(const unsigned char* p, std::size_t left)
{
    const unsigned c = p[0];
    int n = 0;
    unsigned min = 0, cp = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer counts as invalid, so the caller escapes its
    // lead byte.
    if (left < std::size_t(n))
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // For example, C0 80 builds cp 0 (below min 0x80, an overlong form), and ED A0 80 builds cp
    // 0xD800 (a surrogate). Both return 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool isShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool isShiftJisTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

} // namespace

QString DisplayNativePath(const QByteArray& path)
{
    QByteArray out;
    const auto* p = reinterpret_cast<const unsigned char*>(path.constData());
    const std::size_t size = std::size_t(path.size());
    for (std::size_t i = 0; i < size;) {
        const int n = utf8SequenceAt(p + i, size - i);
        // Control characters are valid one-byte UTF-8, so n is 1 for them and they are never
        // paired. For example, Shift-JIS 83 65: 0x83 is a continuation byte, so n is 0. It is a
        // lead byte and 0x65 is a trail byte, so "\x83\x65" is appended and i advances by 2.
        if (n == 0 || p[i] < 0x20 || p[i] == 0x7F) {
            // A Shift-JIS lead byte takes its trail byte with it, even an ASCII one,
            // so that one character shows as one escaped pair.
            const bool pair = n == 0 && i + 1 < size && isShiftJisLead(p[i]) && isShiftJisTrail(p[i + 1]);
            for (std::size_t k = 0; k < (pair ? 2u : 1u); ++k) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(p[i + k]));
                out.append(buf);
            }
            i += pair ? 2 : 1;
        } else {
            out.append(reinterpret_cast<const char*>(p + i), n);
            i += std::size_t(n);
        }
    }
    // out holds only valid UTF-8 and ASCII escapes, so this conversion loses nothing.
    return QString::fromUtf8(out);
}

bool FileReader::open(const QString& path)
{
    close();
    int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        error_ = errno;
        ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error_ = EISDIR;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // The size is fixed here; growth after open is not seen, because every read is clipped to
    // size_.
    size_ = std::uint64_t(st.st_size);
    error_ = 0;
    return true;
}

void FileReader::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
    regionCount_ = 0;
}

void FileReader::prefetch(std::uint64_t offset, std::size_t len)
{
    // Once two regions are held, further calls do nothing.
    if (fd_ < 0 || offset >= size_ || regionCount_ >= 2)
        return;
    if (len > size_ - offset)
        len = std::size_t(size_ - offset);
    Region& r = regions_[regionCount_];
    r.offset = offset;
    r.bytes.resize(len);
    // A short read shrinks the region to what arrived, so cached() misses past it.
    r.bytes.resize(readUncached(offset, r.bytes.data(), len));
    ++regionCount_;
}

ByteView FileReader::cached(std::uint64_t offset, std::size_t len) const
{
    for (int i = 0; i < regionCount_; ++i) {
        const Region& r = regions_[i];
        // Written with subtractions so that offset plus len cannot overflow. For example, a region
        // at 100 holding 50 bytes serves offset 120 with len 30, but not len 31.
        if (offset >= r.offset && offset - r.offset <= r.bytes.size() &&
            len <= r.bytes.size() - (offset - r.offset))
            return ByteView(r.bytes.data() + (offset - r.offset), len);
    }
    return {};
}

std::size_t FileReader::readAt(std::uint64_t offset, void* dst, std::size_t len)
{
    if (fd_ < 0 || offset >= size_)
        return 0;
    if (len > size_ - offset)
        len = std::size_t(size_ - offset);
    if (len == 0)
        return 0;
    // A request that spans two regions or leaves one goes to the file.
    ByteView hit = cached(offset, len);
    if (!hit.empty()) {
        std::memcpy(dst, hit.data(), len);
        return len;
    }
    return readUncached(offset, dst, len);
}

std::size_t FileReader::readUncached(std::uint64_t offset, void* dst, std::size_t len)
{
    std::size_t done = 0;
    auto* p = static_cast<char*>(dst);
    // pread may return less than asked. EINTR retries, and 0 means the file ended early.
    while (done < len) {
        ssize_t n = ::pread(fd_, p + done, len - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            break;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

bool FileReader::readAt(std::uint64_t offset, std::size_t len, Bytes& out)
{
    if (fd_ < 0 || offset >= size_) {
        out.clear();
        // Past the end, an open reader returns true with an empty out.
        return fd_ >= 0;
    }
    if (len > size_ - offset)
        len = std::size_t(size_ - offset);
    out.resize(len);
    std::size_t n = readAt(offset, out.data(), len);
    out.resize(n);
    // False after a short read, such as a file that shrank or a pread error.
    return n == len;
}

} // namespace quillory

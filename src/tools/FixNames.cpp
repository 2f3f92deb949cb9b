#include "tools/FixNames.h"

#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "tools/FileNames.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace quillory {

namespace {

ByteView viewOfBytes(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

class Walker {
public:
    std::vector<NameFix> fixes;

    void walk(const QByteArray& path, bool top)
    {
        struct stat st{};
        // The paths given may be symbolic links to folders; below them none is followed.
        const int r = top ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
        if (r != 0) {
            refuse(path, systemErrorText(errno));
            return;
        }
        if (S_ISDIR(st.st_mode) && visited_.insert({st.st_dev, st.st_ino}).second)
            walkFolder(path);
        examineName(path);
    }

private:
    std::set<std::pair<dev_t, ino_t>> visited_;

    void refuse(const QByteArray& path, const QString& reason)
    {
        NameFix f;
        f.path = path;
        f.state = NameFix::State::Refused;
        f.reason = reason;
        fixes.push_back(std::move(f));
    }

    void walkFolder(const QByteArray& path)
    {
        DIR* dir = ::opendir(path.constData());
        if (!dir) {
            refuse(path, systemErrorText(errno));
            return;
        }
        std::vector<QByteArray> names;
        while (const dirent* d = ::readdir(dir)) {
            const QByteArray name(d->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        const QByteArray prefix = path.endsWith('/') ? path : path + '/';
        for (const QByteArray& name : names)
            walk(prefix + name, false);
    }

    void examineName(const QByteArray& path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        if (name.isEmpty() || name == "." || name == ".." || IsUtf8Name(name))
            return;
        const std::optional<QString> text = CodePage::toUnicodeStrict(viewOfBytes(name));
        if (!text) {
            refuse(path, kNotShiftJisReason);
            return;
        }
        const QByteArray utf8 = text->toUtf8();
        if (utf8.size() > kMaxFileNameBytes) {
            refuse(path, kFixTooLongReason);
            return;
        }
        NameFix f;
        f.path = path;
        f.newPath = path.left(slash + 1) + utf8;
        fixes.push_back(std::move(f));
    }
};

bool nameTaken(const QByteArray& path)
{
    struct stat st{};
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

bool IsUtf8Name(const QByteArray& name)
{
    bool ascii = true;
    for (const char c : name)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    return ascii || CodePage::isNonAsciiUtf8(viewOfBytes(name));
}

std::vector<NameFix> FindNameFixes(const std::vector<QByteArray>& paths)
{
    Walker walker;
    for (QByteArray path : paths) {
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        walker.walk(path, true);
    }
    return std::move(walker.fixes);
}

void ApplyNameFixes(std::vector<NameFix>& fixes, bool dryRun, FileOps& ops)
{
    std::set<QByteArray> planned; // names a dry run would have given already
    for (NameFix& f : fixes) {
        if (f.state != NameFix::State::Proposed)
            continue;
        if (nameTaken(f.newPath) || planned.count(f.newPath)) {
            f.state = NameFix::State::Refused;
            f.reason = kFixClashReason;
            continue;
        }
        if (dryRun) {
            planned.insert(f.newPath);
            continue;
        }
        const int r = ops.renameNoReplace(f.path.constData(), f.newPath.constData());
        const int error = errno;
        if (r == 0) {
            f.state = NameFix::State::Renamed;
        } else if (error == EEXIST) {
            f.state = NameFix::State::Refused;
            f.reason = kFixClashReason;
        } else {
            f.state = NameFix::State::Failed;
            f.reason = systemErrorText(error);
        }
    }
}

} // namespace quillory

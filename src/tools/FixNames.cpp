/*
 * Finds and renames file and folder names whose bytes are not UTF-8. FindNameFixes runs a Walker
 * over each given path: it visits a folder's sorted contents before the folder's own name, and it
 * proposes the strict code page 932 reading of each non-UTF-8 name or records why it cannot.
 * ApplyNameFixes then works through that list in order. Because children come first, each child's
 * stored path still holds its folder's old name when it is renamed. NameFixQuestion and
 * NameFixReport turn the entry states into the window's texts.
 */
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

// The view points into b's own data, so it is valid only while b lives unchanged.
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
        // A path that cannot be examined is listed as refused with the system's text, and nothing
        // below it is walked.
        if (r != 0) {
            refuse(path, systemErrorText(errno));
            return;
        }
        // Folders are keyed by device and inode, so a folder reached through two given links is
        // walked only once. examineName still runs for each path that reaches it.
        if (S_ISDIR(st.st_mode) && visited_.insert({st.st_dev, st.st_ino}).second)
            walkFolder(path);
        // The name comes after the contents so the entries for the contents keep this folder's old
        // name in their paths.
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
        // Byte-wise sorting makes the order independent of the order readdir returns.
        std::sort(names.begin(), names.end());
        // The root path "/" already ends in a slash, so no second one is added.
        const QByteArray prefix = path.endsWith('/') ? path : path + '/';
        for (const QByteArray& name : names)
            walk(prefix + name, false);
    }

    void examineName(const QByteArray& path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        // An empty name comes from the path "/".
        if (name.isEmpty() || name == "." || name == ".." || IsUtf8Name(name))
            return;
        const std::optional<QString> text = CodePage::toUnicodeStrict(viewOfBytes(name));
        // Strict decoding gives nothing when any byte sequence is not valid code page 932, so the
        // name is refused rather than guessed.
        if (!text) {
            refuse(path, kNotShiftJisReason);
            return;
        }
        const QByteArray utf8 = text->toUtf8();
        // The limit is counted after conversion: 100 two-byte Shift-JIS kanji take 200 bytes but
        // 300 in UTF-8, so that name is refused.
        if (utf8.size() > kMaxFileNameBytes) {
            refuse(path, kFixTooLongReason);
            return;
        }
        NameFix f;
        f.path = path;
        // Only the last component changes; the folder part keeps its bytes as they are.
        f.newPath = path.left(slash + 1) + utf8;
        fixes.push_back(std::move(f));
    }
};

// lstat counts a dangling symbolic link as a taken name.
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
    // Trailing slashes are dropped on a copy, so "a//" becomes "a", while "/" stays as it is.
    for (QByteArray path : paths) {
        while (path.size() > 1 && path.endsWith('/'))
            path.chop(1);
        walker.walk(path, true);
    }
    return std::move(walker.fixes);
}

void ApplyNameFixes(std::vector<NameFix>& fixes, bool dryRun, FileOps& ops)
{
    // Only a dry run needs this set; in a real run a given name exists afterwards, and nameTaken
    // finds it.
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
        // errno is saved at once, before any other call can change it.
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

namespace {

// One name per line, "old → new" or "name: reason", cut after `lines` with the count left.
QString nameLines(const std::vector<const NameFix*>& fixes, int lines, bool withNew)
{
    QString text;
    int shown = 0;
    for (const NameFix* f : fixes) {
        if (shown == lines) {
            text += QStringLiteral("…ほか %1 個\n").arg(fixes.size() - std::size_t(shown));
            break;
        }
        const QString name = DisplayNativePath(f->path);
        text += withNew ? name + QStringLiteral("\n　→ ") + DisplayNativePath(f->newPath) + QLatin1Char('\n')
                        : name + QStringLiteral(": ") + f->reason + QLatin1Char('\n');
        ++shown;
    }
    return text;
}

// The pointers point into fixes and stay valid only while that vector is not resized.
std::vector<const NameFix*> inState(const std::vector<NameFix>& fixes, std::initializer_list<NameFix::State> states)
{
    std::vector<const NameFix*> out;
    for (const NameFix& f : fixes)
        if (std::find(states.begin(), states.end(), f.state) != states.end())
            out.push_back(&f);
    return out;
}

} // namespace

QString NameFixQuestion(const std::vector<NameFix>& fixes, int previewLines)
{
    const std::vector<const NameFix*> proposed = inState(fixes, {NameFix::State::Proposed});
    // An empty text tells the caller there is nothing to offer.
    if (proposed.empty())
        return {};
    QString text = QStringLiteral("名前が Shift-JIS のファイル・フォルダが %1 個あります。\n"
                                  "UTF-8 の名前に変更すると、一覧に追加できるようになります。\n\n")
                       .arg(proposed.size());
    text += nameLines(proposed, previewLines, true);
    const std::vector<const NameFix*> refused = inState(fixes, {NameFix::State::Refused});
    if (!refused.empty())
        text += QStringLiteral("\n変更できないもの:\n") + nameLines(refused, previewLines, false);
    text += QStringLiteral("\n名前を変更しますか？（既に有る名前に置き換えることはしません）");
    return text;
}

QString NameFixReport(const std::vector<NameFix>& fixes, int listLines)
{
    const std::vector<const NameFix*> renamed = inState(fixes, {NameFix::State::Renamed});
    // Refused and failed entries are listed together, each with its reason.
    const std::vector<const NameFix*> left = inState(fixes, {NameFix::State::Refused, NameFix::State::Failed});
    QString text = QStringLiteral("%1 個の名前を UTF-8 に変更しました。").arg(renamed.size());
    if (!left.empty())
        text += QStringLiteral("\n\n変更できなかったもの %1 個:\n").arg(left.size()) + nameLines(left, listLines, false);
    return text;
}

} // namespace quillory

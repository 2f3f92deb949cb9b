/*
 * Builds rows in a RowStore from typed paths, folder trees and playlists. GatherPaths splits the
 * text, expands playlists with PlaylistExpander, and then makes two passes over the result: a
 * counting pass, in which Walker runs in Count mode, sizes the progress and the store, and an
 * appending pass adds placeholder rows. Walker reads each folder whole through listFolder, sorted
 * the way a Windows listing is, and recurses with a set of visited device and inode pairs and a
 * depth limit. Optional duplicate removal follows. PlayerMusicFolder finds a labelled player's
 * MUSIC folder through the mount table.
 */
#include "gather/Gather.h"

#include "model/UserPrompt.h"
#include "gather/Playlist.h"
#include "platform/Limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace quillory {
namespace {

// Messages are let through once per this many pieces of a long loop.
constexpr int kPumpInterval = 51;
// The mount table is small; this only bounds a broken one.
constexpr qint64 kMaxMountTableBytes = 4 * 1024 * 1024;

// Compared with an extension already lower-cased, so ".M3U" counts as a playlist too.
const QString kPlaylistExtension = QStringLiteral(".m3u");

// A null prompt is never cancelled, so gathering without a window always runs to the end.
bool cancelled(UserPrompt* p)
{
    return p && p->Cancelled();
}

// The extension of the last path component, with its dot ("" when there is none).
QString extensionOf(QStringView path)
{
    // "/x/Song.MP3" gives ".MP3" and "/a/b.c/d" gives "", since only the last component is
    // searched; a name like ".hidden" gives ".hidden".
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QStringView name = path.mid(slash + 1);
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toString();
}

bool acceptedExtension(QStringView path, const QStringList& extensions)
{
    // Both sides are lower-cased; a name without a dot is never accepted.
    const QString ext = extensionOf(path).toLower();
    if (ext.isEmpty())
        return false;
    for (const QString& e : extensions)
        if (ext == e.toLower())
            return true;
    return false;
}

bool isHiddenName(QStringView name)
{
    return name.startsWith(QLatin1Char('.'));
}

QString fileNameOf(const QString& path)
{
    // With no slash, lastIndexOf gives -1 and the whole string is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString absoluteClean(const QString& path)
{
    // A relative path is resolved against the current folder, and ".." and doubled slashes are
    // cleaned away.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString childPath(const QString& folder, const QString& name)
{
    // Avoids a doubled slash when the folder is the root "/".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Order of a Windows file system listing: names compared code unit by code unit
// after upper-casing, exact order among names equal so.
struct DirEntry {
    QString name;
    // The upper-cased name, the first sort key; name decides the order among equal keys.
    QString key;
    bool regular = false; // a regular file (after following a link)
};

QString upperKey(const QString& name)
{
    // Each code unit is upper-cased on its own, so the key has the same length as the name.
    QString k = name;
    for (QChar& c : k)
        c = c.toUpper();
    return k;
}

void sortEntries(std::vector<DirEntry>& v)
{
    // "b.mp3" and "A.mp3" compare as "B.MP3" and "A.MP3", so A comes first; "a" and "A" have equal
    // keys, and "A" (0x41) sorts before "a" (0x61).
    std::sort(v.begin(), v.end(), [](const DirEntry& a, const DirEntry& b) {
        if (int c = QString::compare(a.key, b.key, Qt::CaseSensitive); c != 0)
            return c < 0;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
}

struct Listing {
    // Non-regular entries are listed too, so both passes count and step them alike.
    std::vector<DirEntry> files; // every entry that is not a folder
    std::vector<DirEntry> folders;
    struct Raw {
        QByteArray bytes;
        QString shown; // with replacement characters, for the extension
        bool folder = false;
        bool regular = false;
        // Undecodable entries are ordered by their raw bytes.
        bool operator<(const Raw& o) const { return bytes < o.bytes; }
    };
    std::vector<Raw> undecodable; // entries whose names are not valid UTF-8
    // False when the folder could not be opened, with errno in error.
    bool readable = false;
    int error = 0;
    // Identifies the folder for loop detection; it stays zeroed if fstat fails.
    std::pair<dev_t, ino_t> id{};
};

// Reads one folder completely before anything is appended or entered, so that at
// most one directory handle is open at a time.
Listing listFolder(const QString& folder)
{
    Listing l;
    const QByteArray native = QFile::encodeName(folder);
    // The folder name is encoded in the locale's encoding, the same way the name is decoded below.
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        l.error = errno;
        return l;
    }
    struct stat self{};
    if (::fstat(::dirfd(dir), &self) == 0)
        l.id = {self.st_dev, self.st_ino};
    l.readable = true;
    while (const dirent* e = ::readdir(dir)) {
        const char* raw = e->d_name;
        // "." and ".." are skipped; any other dot name is kept and judged hidden later.
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QByteArray rawName(raw);
        QString name = QFile::decodeName(rawName);
        // A name that does not survive the trip through the locale's encoding could
        // never be opened again by the path the row would carry.
        const bool undecodable =
            std::any_of(rawName.begin(), rawName.end(), [](char c) { return std::uint8_t(c) >= 0x80; }) &&
            QFile::encodeName(name) != rawName;
        bool isDir = false, isRegular = false;
        unsigned char type = e->d_type;
        // The type from readdir is trusted when it is given; links and unknown types are stat'ed
        // through the link, and if that fails the entry is neither folder nor regular.
        if (type == DT_DIR) {
            isDir = true;
        } else if (type == DT_REG) {
            isRegular = true;
        } else if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st{};
            if (::fstatat(::dirfd(dir), raw, &st, 0) == 0) {
                isDir = S_ISDIR(st.st_mode);
                isRegular = S_ISREG(st.st_mode);
            }
        }
        // Undecodable entries are kept apart and never become rows; Walker only reports them.
        if (undecodable) {
            l.undecodable.push_back({rawName, name, isDir, isRegular});
            continue;
        }
        DirEntry entry{name, upperKey(name), isRegular};
        (isDir ? l.folders : l.files).push_back(std::move(entry));
    }
    ::closedir(dir);
    // Sorted only after closedir, so no directory handle is open while sorting or recursing.
    sortEntries(l.files);
    sortEntries(l.folders);
    std::sort(l.undecodable.begin(), l.undecodable.end());
    return l;
}

class Walker {
public:
    // counter is shared with the caller and grows by one for each non-folder entry seen, in either
    // mode.
    Walker(WalkMode mode, int& counter, RowStore& store, const GatherOptions& options, UserPrompt* progress)
        : mode_(mode), counter_(counter), store_(store), options_(options), progress_(progress)
    {
    }

    // Returns false only on cancellation; an unreadable folder is recorded and the walk goes on.
    bool walk(const QString& folder, int depth)
    {
        if (cancelled(progress_))
            return false;
        if (progress_)
            progress_->PumpEvents();
        Listing l = listFolder(folder);
        if (!l.readable) {
            skip(QFile::encodeName(folder), SkippedPath::Reason::Unreadable, l.error);
            return true;
        }
        // Links may lead back into the tree; each folder is walked once.
        if (!visited_.insert(l.id).second)
            return true;
        const QByteArray native = QFile::encodeName(folder);
        // Only what the walk would have taken: folders it would enter, files it would add.
        for (const auto& raw : l.undecodable)
            if (raw.folder ? !isHiddenName(raw.shown) : raw.regular && acceptedExtension(raw.shown, options_.extensions))
                skip(native.endsWith('/') ? native + raw.bytes : native + '/' + raw.bytes, SkippedPath::Reason::NotUtf8,
                     0);

        for (const DirEntry& f : l.files) {
            if (cancelled(progress_))
                return false;
            // Every non-folder entry counts, not only accepted files, matching the one Step per
            // entry made below.
            ++counter_;
            // Events are let through on every 51st file entry of the whole walk, since tick_
            // carries across folders.
            if (++tick_ % kPumpInterval == 0 && progress_)
                progress_->PumpEvents();
            // The counting pass stops here for each file; only the appending pass adds rows.
            if (mode_ != WalkMode::Append)
                continue;
            // Only regular files: a pipe or device would block the tag reader.
            if (f.regular && acceptedExtension(f.name, options_.extensions)) {
                const QString path = childPath(folder, f.name);
                // With no filter set, every accepted file is added.
                if (!options_.untaggedFilter || options_.untaggedFilter(path))
                    store_.AddPlaceholderRow(path, f.name, isHiddenName(f.name));
            }
            // One step per entry, accepted or not, so the total counted earlier is exactly
            // reached.
            if (progress_)
                progress_->Step(1);
        }

        for (const DirEntry& d : l.folders) {
            if (cancelled(progress_))
                return false;
            if (isHiddenName(d.name))
                continue;
            if (progress_)
                progress_->PumpEvents();
            // With a limit of 3, for example, the start folder is depth 0 and folders at depth 3
            // are never entered.
            if (depth + 1 >= limits::kMaxFolderDepth)
                continue;
            // A cancellation deep in the tree unwinds every level.
            if (!walk(childPath(folder, d.name), depth + 1))
                return false;
        }
        return true;
    }

private:
    // Both passes meet the same entries; the appending one reports them.
    void skip(QByteArray path, SkippedPath::Reason reason, int error)
    {
        // Only the appending pass records skipped paths, so each one is reported once.
        if (mode_ == WalkMode::Append && options_.skipped)
            options_.skipped->push_back(SkippedPath{std::move(path), reason, error});
    }

    WalkMode mode_;
    int& counter_;
    RowStore& store_;
    const GatherOptions& options_;
    UserPrompt* progress_;
    // Lives as long as one Walker, that is one AddFolderTree call; the same folder given twice in
    // the work list is walked twice.
    std::set<std::pair<dev_t, ino_t>> visited_;
    int tick_ = 0;
};

class PlaylistExpander {
public:
    PlaylistExpander(const GatherOptions& options, UserPrompt* progress) : options_(options), progress_(progress) {}

    // False when cancelled.
    bool expand(const QStringList& entries, int depth)
    {
        for (const QString& entry : entries) {
            if (cancelled(progress_))
                return false;
            // Reaching the entry limit ends the expansion quietly and counts as finished, not
            // cancelled.
            if (out_.size() >= limits::kMaxPlaylistEntries)
                return true;
            // Top-level entries let events through every time; nested ones only every 51st.
            if (progress_ && (depth == 0 || ++tick_ % kPumpInterval == 0))
                progress_->PumpEvents();
            // Other entries pass through as written; GatherPaths makes them absolute afterwards.
            if (extensionOf(entry).toLower() != kPlaylistExtension) {
                out_.push_back(entry);
                continue;
            }
            const QString playlist = absoluteClean(entry);
            // chain_ holds only the playlists being read at the moment: in a.m3u → b.m3u → a.m3u
            // the inner a is skipped, while a playlist listed twice side by side is expanded
            // twice.
            if (depth >= limits::kMaxPlaylistDepth || chain_.contains(playlist))
                continue;
            const QString base = QFileInfo(playlist).absolutePath();
            // Lines are resolved against the folder of the playlist that holds them, not the
            // current folder.
            QStringList lines = ReadPlaylistFile(playlist, playerFolder());
            for (QString& line : lines)
                line = resolve(base, line);
            chain_.push_back(playlist);
            const bool goOn = expand(lines, depth + 1);
            chain_.pop_back();
            if (!goOn)
                return false;
        }
        return true;
    }

    // Moves the result out, so a second take returns an empty list.
    QStringList take() { return std::move(out_); }

private:
    const QString& playerFolder()
    {
        // Looked up once, and only when a playlist is actually read; a folder given in the options
        // is used instead of a search.
        if (!player_)
            player_ = options_.playerMusicFolder ? *options_.playerMusicFolder : PlayerMusicFolder();
        return *player_;
    }

    // A relative line names a file beside the playlist. Playlists made on Windows
    // separate with "\": when the line as written names nothing, "/" is tried.
    static QString resolve(const QString& base, const QString& line)
    {
        auto against = [&](const QString& p) {
            return QDir::isAbsolutePath(p) ? QDir::cleanPath(p) : QDir::cleanPath(base + QLatin1Char('/') + p);
        };
        QString path = against(line);
        // With base "/m", the line "sub\a.mp3" gives "/m/sub\a.mp3"; if that does not exist but
        // "/m/sub/a.mp3" does, the second path is used, otherwise the path as written.
        if (line.contains(QLatin1Char('\\')) && !QFileInfo::exists(path)) {
            QString slashed = against(QString(line).replace(QLatin1Char('\\'), QLatin1Char('/')));
            if (QFileInfo::exists(slashed))
                return slashed;
        }
        return path;
    }

    const GatherOptions& options_;
    UserPrompt* progress_;
    QStringList out_;
    QStringList chain_;
    std::optional<QString> player_;
    int tick_ = 0;
};

QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The kernel writes space, tab, newline and backslash as a backslash and three octal digits.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = false;
            int v = oct.toInt(&ok, 8);
            // v below 256 keeps the result within a single byte.
            if (ok && oct.size() == 3 && v < 256) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoded the same way as folder names, so it compares equal to paths built from a listing.
    return QFile::decodeName(out);
}

} // namespace

QStringList AcceptedExtensions()
{
    return {QStringLiteral(".mp3"), QStringLiteral(".rmp"), QStringLiteral(".wav"), QStringLiteral(".wma")};
}

bool IsAcceptedFile(const QString& path, const QStringList& extensions)
{
    // Needs both an accepted extension and an existing regular file, following links.
    return acceptedExtension(path, extensions) && QFileInfo(path).isFile();
}

bool AddFolderTree(const QString& folder, int& counter, WalkMode mode, RowStore& store,
                   const GatherOptions& options, UserPrompt* progress)
{
    Walker w(mode, counter, store, options, progress);
    // The start folder is made absolute and clean, so every child path built from it is absolute
    // too.
    return w.walk(absoluteClean(folder), 0);
}

QStringList ExpandPlaylists(const QStringList& entries, const GatherOptions& options, UserPrompt* progress)
{
    PlaylistExpander e(options, progress);
    // The cancel result is dropped: after a cancellation the entries expanded so far are returned.
    e.expand(entries, 0);
    return e.take();
}

int GatherPaths(RowStore& store, const QString& pathText, QStringList pendingFolders,
                const GatherOptions& options, UserPrompt* progress)
{
    // Nothing to gather adds no rows.
    if (pathText.isEmpty() && pendingFolders.isEmpty())
        return 0;
    // Remembered so the net change in rows can be returned.
    const int before = store.count();

    QStringList work;
    if (!pendingFolders.isEmpty()) {
        // Pending folders replace the typed text entirely; pathText is not read then.
        work = std::move(pendingFolders);
    } else {
        // Entries are separated by CRLF; empty pieces, as from a trailing CRLF, are dropped.
        const QStringList pieces = pathText.split(QStringLiteral("\r\n"));
        int n = 0;
        for (const QString& p : pieces) {
            if (cancelled(progress))
                break;
            if (++n % kPumpInterval == 0 && progress)
                progress->PumpEvents();
            if (!p.isEmpty())
                work.push_back(p);
        }
    }

    // Playlists are expanded only if gathering has not been cancelled already.
    if (!cancelled(progress))
        work = ExpandPlaylists(work, options, progress);
    for (QString& w : work)
        w = absoluteClean(w);

    // The kinds found in the counting pass are reused by the appending pass, so both passes agree
    // on each entry even if the disk changes in between.
    struct Kind {
        bool folder;
        bool file;
    };
    std::vector<Kind> kinds;
    kinds.reserve(std::size_t(work.size()));
    int count = 0;
    for (const QString& w : work) {
        if (cancelled(progress))
            break;
        const QFileInfo info(w);
        Kind k{info.isDir(), false};
        // Counting walk: it only adds to count and never touches the store.
        if (k.folder)
            AddFolderTree(w, count, WalkMode::Count, store, options, progress);
        else if ((k.file = info.isFile() && acceptedExtension(w, options.extensions)))
            ++count;
        kinds.push_back(k);
    }
    // The total becomes the progress range and room reserved in the store before any row is added.
    if (progress)
        progress->Progress(count);
    store.reserveMore(count);

    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (cancelled(progress))
            break;
        const QString& w = work[qsizetype(i)];
        if (kinds[i].file) {
            // The display name is left empty for a file named directly, unlike rows from a folder
            // walk.
            store.AddPlaceholderRow(w, QString(), isHiddenName(fileNameOf(w)));
            if (progress) {
                progress->Step(1);
                progress->PumpEvents();
            }
        } else if (kinds[i].folder) {
            // The count was made in the first pass, so the walk's count is thrown away here.
            int ignored = 0;
            if (!AddFolderTree(w, ignored, WalkMode::Append, store, options, progress))
                break;
        }
    }

    if (options.removeDuplicates)
        RemoveDuplicateRows(store);
    store.releaseSpare();
    // The net change: duplicates removed from the whole store can make it smaller than the number
    // of rows added.
    return store.count() - before;
}

void RemoveDuplicateRows(RowStore& store)
{
    auto& rows = store.rows();
    // The stable sort keeps rows with the same path in their earlier order, so unique keeps the
    // first of each.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a->path() < b->path(); });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const auto& a, const auto& b) { return a->path() == b->path(); }),
               rows.end());
    auto number = [](const ListRow& r) {
        QStringView n = r.sub[ColNumber];
        // "S12" reads as 12; text that is not a number reads as 0 and sorts first.
        if (n.startsWith(QLatin1Char('S'))) // selection marker of RenumberRows
            n = n.mid(1);
        return n.toInt();
    };
    // The store is then put back in list-number order, the stable sort keeping equal numbers in
    // path order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return number(*a) < number(*b); });
}

QString PlayerMusicFolder(const QString& byLabelFolder, const QString& mountTable)
{
    // The device that carries the WALKMAN label, found through its link under the label folder.
    const QFileInfo link(byLabelFolder + QStringLiteral("/WALKMAN"));
    if (!link.exists())
        return {};
    const QString device = link.canonicalFilePath();
    if (device.isEmpty())
        return {};
    QFile mounts(mountTable);
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 4 MiB of the table.
    const QByteArray table = mounts.read(kMaxMountTableBytes);
    for (const QByteArray& line : table.split('\n')) {
        // Fields are split on whitespace: the first is the mounted source, the second the mount
        // point.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        QString source = unescapeMountField(fields[0]);
        // A source given as a link, such as one under /dev/disk, is resolved so it can match the
        // labelled device.
        if (source.startsWith(QLatin1Char('/'))) {
            const QString canonical = QFileInfo(source).canonicalFilePath();
            if (!canonical.isEmpty())
                source = canonical;
        }
        if (source != device)
            continue;
        // The first mount of that device with an existing MUSIC folder wins.
        const QString music = childPath(QDir::cleanPath(unescapeMountField(fields[1])), QStringLiteral("MUSIC"));
        if (QFileInfo(music).isDir())
            return music;
    }
    return {};
}

QString PlayerMusicFolder()
{
    // Uses the system's label links and the kernel's mount table.
    return PlayerMusicFolder(QStringLiteral("/dev/disk/by-label"), QStringLiteral("/proc/mounts"));
}

} // namespace quillory

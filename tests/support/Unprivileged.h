#pragma once
// Runs a piece of a test as a user whom permissions bind: as is when the tests run
// as an ordinary user, else in a child process that gives the tree to "nobody" and
// becomes nobody (the superuser reads and writes every file, so a missing read
// permission could not be shown otherwise).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory::test {

inline constexpr uid_t kNobody = 65534;

// Gives every entry of the tree at root (links themselves, not their targets) to nobody.
inline bool GiveTreeToNobody(const QString& root)
{
    return ::nftw(
               QFile::encodeName(root).constData(),
               [](const char* p, const struct stat*, int, struct FTW*) {
                   return ::lchown(p, kNobody, kNobody) == 0 ? 0 : 1;
               },
               16, FTW_PHYS) == 0;
}

// Makes this process nobody (when it is the superuser); false when that failed.
inline bool BecomeNobody()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// Runs fn as an unprivileged user and returns what it returned. When the tests run
// as the superuser, tree is given to nobody first and fn runs in a child process
// (so it must report through its result, not through test assertions).
inline QByteArray RunUnprivileged(const QString& tree, const std::function<QByteArray()>& fn)
{
    if (::geteuid() != 0)
        return fn();
    if (!GiveTreeToNobody(tree))
        return "!could not give the tree to nobody";
    int fds[2];
    if (::pipe(fds) != 0)
        return "!pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        QByteArray out = BecomeNobody() ? fn() : QByteArray("!could not become nobody");
        const char* p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t w = ::write(fds[1], p, std::size_t(left));
            if (w <= 0)
                break;
            p += w;
            left -= w;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray result;
    char buf[4096];
    for (;;) {
        const ssize_t r = ::read(fds[0], buf, sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        result.append(buf, r);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "!the child did not end normally";
    return result;
}

} // namespace quillory::test

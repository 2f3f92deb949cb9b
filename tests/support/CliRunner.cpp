/*
 * Runs the program named by QUILLORY_CLI as a child process and collects its exit code, standard
 * output and standard error. Output goes to two unnamed temporary files instead of pipes, so the
 * parent can wait for the child first and read afterwards without a full pipe stalling the child.
 * The QStringList overload encodes each argument with the file-name encoding and hands over to the
 * byte overload.
 */
#include "support/CliRunner.h"

#include "support/Unprivileged.h"

#include <QFile>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillory::test {
namespace {

QByteArray slurp(int fd)
{
    QByteArray all;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        all.append(buf, n);
    return all;
}

} // namespace

bool CliAvailable() { return !qEnvironmentVariableIsEmpty("QUILLORY_CLI"); }

CliRun RunCli(const QStringList& args, const CliEnvironment& env)
{
    std::vector<QByteArray> raw;
    for (const QString& a : args)
        raw.push_back(QFile::encodeName(a));
    return RunCli(raw, env);
}

CliRun RunCli(const std::vector<QByteArray>& args, const CliEnvironment& env)
{
    char outName[] = "/tmp/quillory-cli-out-XXXXXX";
    char errName[] = "/tmp/quillory-cli-err-XXXXXX";
    const int out = ::mkstemp(outName);
    const int err = ::mkstemp(errName);
    ::unlink(outName);
    ::unlink(errName);
    CliRun r;
    // On failure the run comes back with exit code -1 and no output.
    if (out < 0 || err < 0)
        return r;
    QByteArray program = qgetenv("QUILLORY_CLI");
    if (env.unprivileged && ::geteuid() == 0) {
        // The build folder may lie where that user cannot reach (a 0700 temporary
        // clone): the program runs from a copy in the tree the user is given.
        const QString copy = env.configHome + QStringLiteral("/quillory-cli");
        // QFile::copy does not overwrite an existing file, so a copy left by an earlier run is
        // removed first.
        QFile::remove(copy);
        if (!QFile::copy(QFile::decodeName(program), copy) ||
            !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup))
            return r;
        program = QFile::encodeName(copy);
        if (!GiveTreeToNobody(env.configHome))
            return r;
    }
    // The child gets only these variables plus the extra entries, not the parent's environment.
    std::vector<QByteArray> environment = {"XDG_CONFIG_HOME=" + QFile::encodeName(env.configHome),
                                           "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
    for (const QString& e : env.extra)
        environment.push_back(e.toUtf8());
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (env.unprivileged && !BecomeNobody())
            ::_exit(99);
        std::vector<char*> argv{const_cast<char*>(program.constData())};
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const QByteArray& e : environment)
            envp.push_back(const_cast<char*>(e.constData()));
        envp.push_back(nullptr);
        ::execve(program.constData(), argv.data(), envp.data());
        ::_exit(98);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    ::close(out);
    ::close(err);
    return r;
}

} // namespace quillory::test

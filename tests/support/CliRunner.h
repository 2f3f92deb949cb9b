#pragma once
// quillory-cli run as a process by the tests: the program named by QUILLORY_CLI,
// arguments as raw bytes (file names need not be UTF-8), a private settings folder,
// the C.UTF-8 locale (system error texts as strerror gives them), optionally as the
// unprivileged user.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace quillory::test {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
    std::string describe() const { return "exit " + std::to_string(exitCode) + "\nstderr: " + err.toStdString(); }
};

struct CliEnvironment {
    CliEnvironment(QString home = {}, QStringList more = {}) : configHome(std::move(home)), extra(std::move(more)) {}
    QString configHome;        // XDG_CONFIG_HOME of the run
    QStringList extra;         // more "NAME=value" entries
    bool unprivileged = false; // run as "nobody" (only when the tests run as root)
};

// Whether QUILLORY_CLI names the program (the tests skip otherwise).
bool CliAvailable();
CliRun RunCli(const std::vector<QByteArray>& args, const CliEnvironment& env);
CliRun RunCli(const QStringList& args, const CliEnvironment& env);

} // namespace quillory::test

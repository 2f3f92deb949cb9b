/*
 * Finds the sample folder, preferring the environment variable over the build's value and
 * returning an empty path unless it is an existing directory; files are collected recursively and
 * sorted so their order is stable.
 */
#include "support/PeerSamples.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace quillory::test {

QString peerSamplesRoot()
{
    const QString fromEnv = qEnvironmentVariable("QUILLORY_PEER_SAMPLES");
    const QString root = fromEnv.isEmpty() ? QStringLiteral(QUILLORY_PEER_SAMPLES) : fromEnv;
    return QFileInfo(root).isDir() ? root : QString();
}

QStringList peerSampleFiles(const QStringList& nameFilters)
{
    QStringList files;
    const QString root = peerSamplesRoot();
    if (root.isEmpty())
        return files;
    QDirIterator it(root, nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace quillory::test

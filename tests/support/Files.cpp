/*
 * Gives tests a scratch folder whose files are written whole, removal of a directory tree by its
 * byte path, and whole-file reads that come back empty when the file cannot be opened.
 */
#include "support/Files.h"

#include <QFile>
#include <cstdio>
#include <ftw.h>

namespace quillory::test {

ScratchFolder::ScratchFolder() = default;

QString ScratchFolder::path(const QString& name) const
{
    return dir_.filePath(name);
}

QString ScratchFolder::write(const QString& name, ByteView bytes)
{
    const QString p = path(name);
    QFile f(p);
    // Truncate drops earlier content, so rewriting a name leaves only the new bytes; an open
    // failure or a short write yields an empty path.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    if (f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return {};
    return p;
}

void RemoveTree(const QByteArray& nativePath)
{
    if (nativePath.isEmpty())
        return;
    auto removeOne = [](const char* path, const struct stat*, int, struct FTW*) {
        (void)std::remove(path); // what cannot be removed is left to the system's cleaning
        return 0;
    };
    ::nftw(nativePath.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

QByteArray readData(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Bytes readBytes(const QString& path)
{
    const QByteArray data = readData(path);
    return Bytes(data.begin(), data.end());
}

} // namespace quillory::test

#pragma once
// Files for tests: a temporary folder that writes fixtures, and whole-file reads.
#include "platform/Bytes.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quillory::test {

// Files in a temporary folder that lives as long as the object.
class ScratchFolder {
public:
    ScratchFolder();
    bool ok() const { return dir_.isValid(); }
    // Writes bytes to name in the folder and returns the full path ("" when it fails).
    QString write(const QString& name, ByteView bytes);
    QString path(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Removes a folder and everything in it by bytes (names need not be UTF-8, which
// QTemporaryDir cannot remove); symbolic links are removed, never followed.
void RemoveTree(const QByteArray& nativePath);

// The whole file; empty when it cannot be read.
Bytes readBytes(const QString& path);
QByteArray readData(const QString& path);

} // namespace quillory::test

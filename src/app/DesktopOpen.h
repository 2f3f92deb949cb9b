#pragma once
// Handing a file or folder to the desktop ("アプリケーションから開く", "エクスプローラ").
// xdg-open starts even when nothing can open the file, so its start says nothing:
// the desktop's default application for the type is asked first.
#include <QString>

namespace quillory {

enum class DesktopOpener {
    Ready,         // xdg-open is there and the type has a default application (or xdg-mime cannot tell)
    NoXdgOpen,     // no xdg-open on PATH
    NoApplication, // xdg-mime names no application for the type
};

// The MIME type by the name and contents ("inode/directory" for a folder).
QString DesktopMimeType(const QString& path);
// Looks xdg-open and xdg-mime up on PATH and asks xdg-mime for the type's default.
DesktopOpener CheckDesktopOpener(const QString& path);
// What the user is told when the path cannot be opened; empty for Ready.
QString DesktopOpenerMessage(DesktopOpener state, const QString& path, bool folder);

} // namespace quillory

#pragma once
// Names from archives made on Windows: unpacked on Linux, their file and folder
// names keep their Shift-JIS bytes, which no UTF-8 program can show or open by name.
// Each such name gets its UTF-8 form. Names are bytes here from end to end: a
// QString cannot hold bytes that are not UTF-8.
#include "platform/FileWriter.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace quillory {

struct NameFix {
    enum class State {
        Proposed, // newPath is the UTF-8 name, not yet given
        Renamed,
        Refused,  // left as it is; reason says why
        Failed,   // the rename was tried and failed; reason is the system's
    };
    QByteArray path;    // as named when it is its turn (its folders by their old names)
    QByteArray newPath; // the same folder with the UTF-8 name; empty when none
    State state = State::Proposed;
    QString reason;
};

// Walks the paths (folders recursively, symbolic links never followed below the
// paths given, each folder once) and lists every name that is not UTF-8, in the
// order they can be renamed: a folder's contents before the folder. A name that is
// valid Shift-JIS (code page 932) is proposed in UTF-8; any other, and any folder
// that cannot be read, is listed as refused with the reason.
std::vector<NameFix> FindNameFixes(const std::vector<QByteArray>& paths);

// Gives each proposed entry its new name in order, never replacing an existing
// name (refused with the reason). dryRun: renames nothing, but still refuses what
// would clash (an existing name, or a name an earlier entry would take).
void ApplyNameFixes(std::vector<NameFix>& fixes, bool dryRun, FileOps& ops = FileOps::system());

// True when the bytes are well-formed UTF-8 (pure ASCII included).
bool IsUtf8Name(const QByteArray& name);

// The window's offer after a gathering that skipped such names, over fixes already
// checked by a dry run: the question with the proposed names as a preview (at most
// previewLines of them), or an empty text when nothing can be renamed.
QString NameFixQuestion(const std::vector<NameFix>& fixes, int previewLines = 15);
// What became of them after ApplyNameFixes: the count renamed and each name left.
QString NameFixReport(const std::vector<NameFix>& fixes, int listLines = 15);

inline const QString kNameFixTitle = QStringLiteral("Shift-JIS のファイル名");
inline const QString kNotShiftJisReason =
    QStringLiteral("名前が UTF-8 でも Shift-JIS でもないため、変換できません");
inline const QString kFixTooLongReason =
    QStringLiteral("UTF-8 にすると255バイトを超えるため、変更しません");
inline const QString kFixClashReason = QStringLiteral("変換後の名前が既に存在するため、変更しません");

} // namespace quillory

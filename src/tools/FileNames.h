#pragma once
// File names made from tag text: the eleven characters Windows names cannot hold
// become their full-width forms (the names stay the same on both systems), and the
// Linux rules decide what can be a name at all.
#include <QString>

namespace quillory {

// Longest name a Linux file system takes, in bytes of UTF-8.
inline constexpr int kMaxFileNameBytes = 255;

// Replaces . / " : ; * < > ? \ | by ． ／ ” ： ； ＊ ＜ ＞ ？ ￥ ｜.
QString MakeSafeFileName(const QString& text);
// True when the text holds any of the eleven characters MakeSafeFileName replaces.
bool HasUnsafeFileNameChar(const QString& text);

// A name as it can be given to the system, or why it cannot.
struct FittedName {
    QString name;    // the name to use (cut when too long); empty when refused
    bool cut = false;
    QString refusal; // not empty: no file may be given this name
    QString note;    // for the preview: the refusal, or that the name was cut
    bool ok() const { return refusal.isEmpty(); }
};

// Joins stem and ext (the extension with its dot, may be empty) into one file name
// that Linux takes: never "/" or NUL, never "." or "..", never an empty stem (which
// would leave a hidden ".mp3"), at most kMaxFileNameBytes bytes. A name too long
// loses the end of its stem, cut between two characters, and keeps its extension.
FittedName FitFileName(const QString& stem, const QString& ext);

// Splits a name at its last dot: the extension with the dot, or "" when there is none.
QString FileExtension(const QString& name);
QString FileStem(const QString& name);

// The file-name part of a path ("/" separates) and the folder with its trailing "/".
QString FileNameOf(const QString& path);
QString FolderOf(const QString& path);

// Texts of the preview.
inline const QString kNameCutNote =
    QStringLiteral("名前が255バイトを超えるため、拡張子の前で切り詰めました");
inline const QString kEmptyNameRefusal =
    QStringLiteral("名前が空になる (拡張子だけの隠しファイルになる) ため、変更しません");
inline const QString kBadCharRefusal =
    QStringLiteral("ファイル名に使えない文字 (/ または NUL) を含むため、変更しません");
inline const QString kDotNameRefusal = QStringLiteral("「.」「..」はファイル名にできないため、変更しません");
inline const QString kLongExtensionRefusal =
    QStringLiteral("拡張子だけで255バイトを超えるため、変更しません");

} // namespace quillory

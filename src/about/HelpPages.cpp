/*
 * Turns each help topic into a page name, splits a name at its "#" into file and anchor, and finds
 * the folder that holds the pages. FindHelpPage combines these: it splits the name, joins the file
 * to HelpFolder's result, and either returns the absolute path with the anchor or reports the
 * missing path through the prompt and returns nothing.
 */
#include "about/HelpPages.h"

#include <QDir>
#include <QFileInfo>

namespace quillory {

QString HelpPageName(HelpTopic topic)
{
    // The switch covers each enumerator; the empty name after it is returned only for a value
    // outside them.
    switch (topic) {
    case HelpTopic::Main:
        return QStringLiteral("Quillory-Main.html");
    case HelpTopic::StringTools:
        return QStringLiteral("Quillory-Sub.html");
    case HelpTopic::PictureSet:
        return QStringLiteral("Quillory-Sub.html#ImageSet");
    case HelpTopic::FileRename:
        return QStringLiteral("Quillory-Sub.html#filenamechgtool");
    case HelpTopic::Options:
        return QStringLiteral("Quillory-015.html#option");
    case HelpTopic::TagFromFileName:
        return QStringLiteral("Quillory-015.html#GetFileToTag");
    case HelpTopic::CsvExport:
        return QStringLiteral("Quillory-015.html#CSV形式での書き出し");
    case HelpTopic::PrintSettings:
        return QStringLiteral("Quillory-015.html#印刷項目の設定");
    case HelpTopic::FolderAdd:
        return QStringLiteral("Quillory-02.html#folderAdd");
    case HelpTopic::TitleListPaste:
        return QStringLiteral("Quillory-03.html");
    }
    return {};
}

const std::vector<HelpTopic>& AllHelpTopics()
{
    // Built once on first call; the order is the enum's declaration order.
    static const std::vector<HelpTopic> topics = {
        HelpTopic::Main,     HelpTopic::StringTools,     HelpTopic::PictureSet, HelpTopic::FileRename,
        HelpTopic::Options,  HelpTopic::TagFromFileName, HelpTopic::CsvExport,  HelpTopic::PrintSettings,
        HelpTopic::FolderAdd, HelpTopic::TitleListPaste,
    };
    return topics;
}

HelpPageRef SplitHelpPage(const QString& pageName)
{
    // For example, "Quillory-015.html#option" gives file "Quillory-015.html" and anchor "option";
    // a name with no "#" is all file with an empty anchor, and any later "#" stays in the anchor.
    const qsizetype hash = pageName.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return {pageName, {}};
    return {pageName.left(hash), pageName.mid(hash + 1)};
}

QString HelpFolder(const QString& programFolder)
{
    const QString beside = programFolder + QLatin1Char('/') + kHelpFolderName;
    // Installed, the program is in "bin" and its pages in "share/quillory/help".
    const QString installed = programFolder + QStringLiteral("/../share/quillory/") + kHelpFolderName;
    // The folder beside the program wins whenever it exists; when neither exists the beside path
    // is still returned, so a missing page is reported at that path.
    if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return beside;
}

std::optional<HelpTarget> FindHelpPage(const QString& programFolder, const QString& pageName, UserPrompt& prompt)
{
    const HelpPageRef ref = SplitHelpPage(pageName);
    const QString path = HelpFolder(programFolder) + QLatin1Char('/') + ref.file;
    // Pages are plain file names in the help folder, never paths out of it.
    const bool plainName = !ref.file.isEmpty() && !ref.file.contains(QLatin1Char('/')) &&
                           ref.file != QLatin1String(".") && ref.file != QLatin1String("..");
    // The path is built before the name is checked, so the message shows it even for a name that
    // is refused.
    if (!plainName || !QFileInfo(path).isFile()) {
        prompt.ShowMessage(kApplicationTitle, kHelpMissingText + QDir::toNativeSeparators(path), PromptIcon::Warning);
        return std::nullopt;
    }
    return HelpTarget{QFileInfo(path).absoluteFilePath(), ref.anchor};
}

} // namespace quillory

#pragma once
// The help pages as data: which page (file and "#anchor") each window asks for, where
// the pages are found (the "help" folder beside the program) and what showing a page
// decides before a window shows it. One built-in viewer window shows them.
#include "model/UserPrompt.h"

#include <QString>
#include <optional>
#include <vector>

namespace quillory {

// The windows that have a help page.
enum class HelpTopic {
    Main,            // the main window: F1 and "Quillory ヘルプ(&C)"
    StringTools,     // the string conversion dialog
    PictureSet,      // the picture buttons of the tag box
    FileRename,      // the file rename dialog
    Options,         // the options dialog
    TagFromFileName, // tags from file names
    CsvExport,       // the CSV export dialog
    PrintSettings,   // the print items dialog
    FolderAdd,       // the folder chooser
    TitleListPaste,  // the title list paste dialog
};

// The page name of the topic: a file name, optionally "#" and an anchor.
QString HelpPageName(HelpTopic topic);
// Every topic, in the order above.
const std::vector<HelpTopic>& AllHelpTopics();


// A page name split at its first "#".
struct HelpPageRef {
    QString file;
    QString anchor; // empty: the top of the page
};
HelpPageRef SplitHelpPage(const QString& pageName);

// The folder of the pages: "help" in the program folder, or, for an installed
// program without one, "../share/quillory/help" from it.
inline const QString kHelpFolderName = QStringLiteral("help");
QString HelpFolder(const QString& programFolder);

// What the viewer is to show: the page file (absolute path) and the anchor.
struct HelpTarget {
    QString path;
    QString anchor;
};

// The text of the message shown when a page cannot be found (the path follows it).
inline const QString kHelpMissingText = QStringLiteral("ヘルプファイルが見つかりません。\n");

// ShowHelpPage's decision for the page name: the file in the program's help folder
// and its anchor. A page that is not there (or a name that is not a plain file name)
// is reported through the prompt with its path, and nothing is shown.
std::optional<HelpTarget> FindHelpPage(const QString& programFolder, const QString& pageName, UserPrompt& prompt);

} // namespace quillory

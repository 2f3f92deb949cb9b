#pragma once
// Qt's own texts (file dialogs, the text boxes' context menus, standard buttons) in
// Japanese, like every other text the program shows.

class QCoreApplication;

namespace quillory {

// Loads Qt's Japanese translations from the system's Qt translations folder and
// installs them on app; false when they are not there (Qt's texts stay English).
bool InstallQtTranslations(QCoreApplication& app);

} // namespace quillory

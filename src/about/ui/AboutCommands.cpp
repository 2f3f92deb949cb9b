/*
 * Registers the About command on the router. One TAboutDialog is shared with the handler through a
 * shared_ptr, so its one-box-at-a-time guard holds across presses. Each press refills its info,
 * version and update base from the current settings before it opens the box.
 */
#include "about/ui/AboutCommands.h"

#include "about/ui/VersionBox.h"
#include "app/ui/CommandRouter.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WindowDialogs.h"

#include <QDir>
#include <memory>

namespace quillory {

void RegisterAboutCommands(TDU3ZiruVozivDlg& window, CommandRouter& router)
{
    auto about = std::make_shared<TAboutDialog>();
    router.add(Cmd::About, [&window, about] {
        const QString version = QStringLiteral(QUILLORY_VERSION);
        about->info = ProgramVersionBox(version);
        about->version = version;
        about->baseAddress = window.settings().updateBase;
        UpdateClient::Hooks hooks;
        hooks.chooseFolder = [&window]() -> std::optional<QString> {
            const QString folder = window.dialogs().chooseFolder(&window, kChooseFolderTitle, QDir::homePath());
            // A cancelled chooser returns an empty path, which becomes nullopt, so the client
            // reports NoFolder.
            return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
        };
        about->Execute(&window, window.prompt(), hooks);
    });
}

} // namespace quillory

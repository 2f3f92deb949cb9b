// quillory: the main window. A second start hands its command line to the running
// window and ends.
#include "app/HandOver.h"
#include "app/ui/MainWindow.h"
#include "app/ui/MessageDlg.h"
#include "app/ui/QtTranslations.h"
#include "app/ui/SingleInstance.h"
#include "platform/Folders.h"

#include <QApplication>
#include <clocale>

namespace {
// How long a second start waits for the first one's window to take its command line.
constexpr int kHandOverWaitMs = 10000;
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv);
    QApplication::setApplicationName(quillory::kApplicationTitle);
    QApplication::setOrganizationName(QStringLiteral("Morva"));
    // Without the package Qt's texts stay English; nothing else depends on them.
    (void)quillory::InstallQtTranslations(app);
    const QStringList args = QApplication::arguments().mid(1);
    // QUILLORY_INSTANCE names another single-instance socket, so that a second
    // setup (a test, a screenshot run) can run beside the user's own window.
    const QString name = qEnvironmentVariableIsEmpty("QUILLORY_INSTANCE")
                             ? quillory::SingleInstanceName(quillory::CurrentUserName())
                             : qEnvironmentVariable("QUILLORY_INSTANCE");

    // The lock, not the socket, decides who is first: two starts at the same moment
    // may both find no socket yet. A window that listens without the lock (a test's
    // own) still counts as first.
    quillory::InstanceLock lock(name);
    if (!lock.tryLock() || quillory::InstanceRunning(name)) {
        quillory::WaitForInstance(name, kHandOverWaitMs); // none: the send below finds nobody
        quillory::SendCopyData(name, {quillory::kHandOverDataId,
                                      quillory::EncodeWidePayload(quillory::JoinArguments(args))});
        if (args.isEmpty())
            quillory::ShowAppMessage(nullptr, quillory::AlreadyRunningMessage(quillory::kApplicationTitle));
        return 0;
    }

    quillory::TDU3ZiruVozivDlg::StartOptions options;
    options.arguments = args;
    options.instanceName = name;
    options.programPath = QApplication::applicationFilePath();
    quillory::TDU3ZiruVozivDlg window(options);
    window.show();
    return app.exec();
}

// The manager's program: sign-in, then the main screen with its menu.
//
//     backdesk [--data DIR] [--help] [--version]
#include "backdeskapp.h"

#include "kit/messages.h"
#include "kit/startup.h"
#include "store/datafolder.h"
#include "store/programoptions.h"
#include "store/store.h"

int main(int argc, char **argv)
{
    const QString usage = store::programUsage(QStringLiteral("backdesk"), QStringLiteral("会员卡系统的后台管理程序。"), argv[0]);
    store::CommandLine options;
    // A negative status means go on. A status of zero or more ends the program with that status
    // before the application object exists.
    if (const int status = store::readCommandLine(argc, argv, usage, 0, options); status >= 0)
        return status;
    store::keepNewFilesPrivate();

    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("backdesk"));
    kit::setApplicationTitle(QStringLiteral("后台系统"));

    // Only a local data folder is checked here; a server location skips the check. The problem
    // text is read once in the condition and once more to show it.
    if (const store::Location where = store::dataLocation(app.arguments());
        !where.isServer() && !store::dataFolderProblem(where.folder).isEmpty()) {
        const QString problem = store::dataFolderProblem(where.folder);
        kit::info(nullptr, problem);
        return 1;
    }

    const std::unique_ptr<store::Store> db = kit::openDataFolder(app.arguments());
    if (!db)
        return 1;

    backdesk::BackDesk desk(*db);
    // The connection is queued, so a quit requested while start() runs, before exec() starts the
    // event loop, is still delivered once the loop runs.
    QObject::connect(&desk, &backdesk::BackDesk::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    desk.start();
    return app.exec();
}

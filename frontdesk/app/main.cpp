// The cashier's program: splash, backdrop, sign-in, member screen.
//
//     frontdesk [--data DIR] [--help] [--version]
#include "frontdeskapp.h"
#include "splash.h"

#include "kit/messages.h"
#include "kit/startup.h"
#include "store/datafolder.h"
#include "store/programoptions.h"
#include "store/store.h"

int main(int argc, char **argv)
{
    const QString usage = store::programUsage(QStringLiteral("frontdesk"), QStringLiteral("会员卡系统的前台收银程序。"), argv[0]);
    store::CommandLine options;
    // A status of 0 or more ends the program with that status; only a negative status goes on to
    // start the GUI.
    if (const int status = store::readCommandLine(argc, argv, usage, 0, options); status >= 0)
        return status;
    store::keepNewFilesPrivate();

    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("frontdesk"));
    kit::setApplicationTitle(QStringLiteral("前台管理"));

    // A local data folder is checked before anything is shown; a server location skips the check.
    if (const store::Location where = store::dataLocation(app.arguments());
        !where.isServer() && !store::dataFolderProblem(where.folder).isEmpty()) {
        const QString problem = store::dataFolderProblem(where.folder);
        kit::info(nullptr, problem);
        return 1;
    }

    {
        // The splash lives in its own block, so it is destroyed before the data folder is opened.
        frontdesk::Splash splash;
        splash.showFor(2000);
    }

    const std::unique_ptr<store::Store> db = kit::openDataFolder(app.arguments());
    if (!db)
        return 1;

    frontdesk::FrontDesk desk(*db);
    // Queued, so the quit runs after the emitting window's handler has returned.
    QObject::connect(&desk, &frontdesk::FrontDesk::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    desk.start();
    return app.exec();
}

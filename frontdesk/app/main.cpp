// The cashier's program: splash, backdrop, sign-in, member screen.
//
//     frontdesk [--data DIR]
#include "frontdeskapp.h"
#include "splash.h"

#include "kit/messages.h"
#include "kit/startup.h"
#include "store/store.h"

int main(int argc, char **argv)
{
    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("frontdesk"));
    kit::setApplicationTitle(QStringLiteral("前台管理"));

    {
        frontdesk::Splash splash;
        splash.showFor(2000);
    }

    const std::unique_ptr<store::Store> db = kit::openDataFolder(app.arguments());
    if (!db)
        return 1;

    frontdesk::FrontDesk desk(*db);
    QObject::connect(&desk, &frontdesk::FrontDesk::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    desk.start();
    return app.exec();
}

// The manager's program: sign-in, then the main screen with its menu.
//
//     backdesk [--data DIR]
#include "backdeskapp.h"

#include "kit/messages.h"
#include "kit/startup.h"
#include "store/store.h"

int main(int argc, char **argv)
{
    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("backdesk"));
    kit::setApplicationTitle(QStringLiteral("后台系统"));

    const std::unique_ptr<store::Store> db = kit::openDataFolder(app.arguments());
    if (!db)
        return 1;

    backdesk::BackDesk desk(*db);
    QObject::connect(&desk, &backdesk::BackDesk::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    desk.start();
    return app.exec();
}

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
    const QString usage = QStringLiteral("用法：backdesk [--data 数据文件夹 | --server 连接设置]\n"
                                         "会员卡系统的后台管理程序。\n"
                                         "\n"
                                         "  --data 数据文件夹   使用这个文件夹中的数据文件\n"
                                         "  --server 连接设置   使用数据库服务器上的数据，连接设置按 PostgreSQL 的写法，\n"
                                         "                      例如 \"service=shop\" 或 \"host=服务器 dbname=数据库\"；\n"
                                         "                      口令放在 ~/.pgpass 中，不写在命令行上\n"
                                         "  -h, --help          显示本说明后退出\n"
                                         "  --version           显示版本号后退出\n"
                                         "\n")
        + store::dataFolderUsage(argv[0]);
    store::CommandLine options;
    if (const int status = store::readCommandLine(argc, argv, usage, 0, options); status >= 0)
        return status;
    store::keepNewFilesPrivate();

    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("backdesk"));
    kit::setApplicationTitle(QStringLiteral("后台系统"));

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
    QObject::connect(&desk, &backdesk::BackDesk::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    desk.start();
    return app.exec();
}

// makestore DIR: writes the delivered database set into DIR, which must not
// hold any of the data files yet. makestore --server CONNINFO writes it into
// an empty database on a PostgreSQL server instead. The files are readable and writable by
// their owner and group only; the Debian package runs it once, on first
// install, to fill the system-wide data folder.
#include "store/delivered.h"
#include "store/errors.h"
#include "store/programoptions.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    const QString usage = QStringLiteral("用法：makestore 数据文件夹\n"
                                         "      makestore --data 数据文件夹\n"
                                         "      makestore --server 连接设置\n"
                                         "把初始数据文件（操作员 admin，口令 admin）写入一个还没有数据文件的文件夹；\n"
                                         "文件夹不存在时先建立。写入的文件只有所有者和所属组可以读写。\n"
                                         "用 --server 时把初始数据写入数据库服务器上一个空的数据库（连接设置按\n"
                                         "PostgreSQL 的写法，例如 \"service=shop\"；口令放在 ~/.pgpass 中）。\n"
                                         "\n"
                                         "  -h, --help   显示本说明后退出\n"
                                         "  --version    显示版本号后退出\n");
    store::CommandLine options;
    if (const int status = store::readCommandLine(argc, argv, usage, 1, options); status >= 0)
        return status;
    QTextStream err(stderr);
    if (!options.server.isEmpty()) {
        if (!options.positional.isEmpty()) {
            err << "makestore：--server 和数据文件夹只能给一个\n" << usage;
            return 2;
        }
        QCoreApplication app(argc, argv);
        try {
            store::makeStore(store::Location::onServer(options.server));
        } catch (const store::Error &e) {
            err << e.message() << '\n';
            return 1;
        }
        QTextStream(stdout) << "初始数据已写入数据库服务器（" << options.server << "）\n";
        return 0;
    }
    if (options.positional.isEmpty() == options.data.isEmpty()) {
        err << "makestore：" << (options.data.isEmpty() ? "缺少数据文件夹" : "数据文件夹只能给一个") << '\n'
            << usage;
        return 2;
    }
    store::keepNewFilesPrivate();

    QCoreApplication app(argc, argv);
    const QString dir = options.data.isEmpty() ? options.positional.first() : options.data;
    try {
        QDir().mkpath(dir);
        store::makeStore(dir);
    } catch (const store::Error &e) {
        err << e.message() << '\n';
        return 1;
    }
    // SQLite creates its files rw-r--r--: the operators' group must write them too.
    for (const store::DataFile &f : store::dataFiles()) {
        const QString path = QDir(dir).filePath(QString::fromUtf8(f.path));
        if (QFile::exists(path))
            store::giveNewFileMode(path);
    }
    QTextStream(stdout) << "数据文件已写入 " << QDir(dir).absolutePath() << '\n';
    return 0;
}

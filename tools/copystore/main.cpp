// copystore: moves a shop's data set between a data folder and a database on
// a PostgreSQL server, in either direction, in one transaction on the
// target, then compares both sides table by table. Progress goes to stderr,
// the comparison to stdout. Exit status 0 when both sides agree, 1 when the
// copy was written but differs, 2 when nothing was copied (a wrong command
// line, a source or target that cannot be opened, a target that is not
// empty, a failure on the way).
#include "copy.h"

#include "store/errors.h"
#include "store/programoptions.h"
#include "store/store.h"
#include "store/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

const char *const usageText =
    "用法：copystore --from-data 数据文件夹 --to-server 连接设置\n"
    "      copystore --from-server 连接设置 --to-data 数据文件夹\n"
    "把数据文件夹中的全部数据搬到数据库服务器上一个空的数据库中，或者把服务器上的\n"
    "数据写入一个新的数据文件夹：所有的表、所有的行、原来的编号和流水号计数都照搬，\n"
    "在目标上作为一个事务写入（中途出错时目标保持原样）。复制后逐表核对两边的行数和\n"
    "金额合计，列出不同之处。连接设置按 PostgreSQL 的写法，例如 \"service=shop\" 或\n"
    "\"host=服务器 dbname=shop\"；口令放在 ~/.pgpass 中。\n"
    "两边一致时退出码为0，写入了但有不同为1，没有复制为2。\n"
    "\n"
    "  -h, --help   显示本说明后退出\n"
    "  --version    显示版本号后退出\n";

struct Options {
    QString fromData, fromServer, toData, toServer;
};

// Reads the command line; returns -1 to go on, or the exit status.
int readOptions(const QStringList &args, Options &o, QTextStream &out, QTextStream &err)
{
    const QString usage = QString::fromUtf8(usageText);
    const auto refuse = [&](const QString &why) {
        err << "copystore：" << why << '\n' << usage;
        return 2;
    };
    const QList<QPair<QString, QString *>> named = {{QStringLiteral("--from-data"), &o.fromData},
                                                    {QStringLiteral("--from-server"), &o.fromServer},
                                                    {QStringLiteral("--to-data"), &o.toData},
                                                    {QStringLiteral("--to-server"), &o.toServer}};
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            out << usage;
            return 0;
        }
        if (a == QLatin1String("--version")) {
            out << "copystore " << store::programVersion() << '\n';
            return 0;
        }
        bool known = false;
        for (const auto &[name, value] : named) {
            QString given;
            if (a == name) {
                if (i + 1 >= args.size())
                    return refuse(QStringLiteral("选项“%1”缺少值").arg(name));
                given = args.at(++i);
            } else if (a.startsWith(name + u'=')) {
                given = a.mid(name.size() + 1);
            } else {
                continue;
            }
            known = true;
            if (!value->isEmpty())
                return refuse(QStringLiteral("选项“%1”只能给一次").arg(name));
            if (given.trimmed().isEmpty())
                return refuse(QStringLiteral("选项“%1”的值是空的").arg(name));
            *value = given;
        }
        if (!known)
            return refuse(a.startsWith(u'-') ? QStringLiteral("无法识别的选项“%1”").arg(a)
                                             : QStringLiteral("多余的参数“%1”").arg(a));
    }
    if (o.fromData.isEmpty() == o.fromServer.isEmpty())
        return refuse(QStringLiteral("要给出一个来源：--from-data 或 --from-server"));
    if (o.toData.isEmpty() == o.toServer.isEmpty())
        return refuse(QStringLiteral("要给出一个目标：--to-data 或 --to-server"));
    if (!o.fromData.isEmpty() && !o.toData.isEmpty()
        && QDir(o.fromData).absolutePath() == QDir(o.toData).absolutePath())
        return refuse(QStringLiteral("来源和目标是同一个文件夹"));
    if (!o.fromServer.isEmpty() && o.fromServer == o.toServer)
        return refuse(QStringLiteral("来源和目标是同一个数据库"));
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    Options o;
    if (const int status = readOptions(app.arguments(), o, out, err); status >= 0)
        return status;
    store::keepNewFilesPrivate();

    const store::Location from = o.fromServer.isEmpty() ? store::Location(o.fromData)
                                                        : store::Location::onServer(o.fromServer);
    const store::Location to = o.toServer.isEmpty() ? store::Location(o.toData) : store::Location::onServer(o.toServer);
    copystore::Outcome outcome;
    try {
        outcome = copystore::copyDataSet(from, to, [&err](const QString &line) {
            err << line << '\n';
            err.flush();
        });
    } catch (const store::Error &e) {
        err << "copystore：" << e.message() << '\n';
        return 2;
    }
    // SQLite creates its files rw-r--r--: the operators' group must write them too.
    if (!to.isServer())
        for (const store::DataFile &f : store::dataFiles()) {
            const QString path = QDir(to.folder).filePath(QString::fromUtf8(f.path));
            if (QFile::exists(path))
                store::giveNewFileMode(path);
        }
    out << copystore::report(outcome);
    return outcome.same() ? 0 : 1;
}

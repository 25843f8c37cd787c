/*
 * Works out where the running program's data are, a folder or a database server, from the
 * command-line arguments, the program's own folder and the configured install paths.
 * dataLocation() looks for --server first, then for a settings-file server key, and otherwise
 * hands over to dataFolder(), which scans the arguments again for --data. The settings file is
 * read afresh on each call and never cached. The usage-text helpers build on the same resolution,
 * and dataFolderProblem() checks whether the current user may work in the folder chosen.
 */
#include "store/datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Set by the build from the install prefix (see the top-level CMakeLists.txt).
#ifndef MEMBERCARD_INSTALL_BINDIR
#define MEMBERCARD_INSTALL_BINDIR "/usr/bin"
#endif
#ifndef MEMBERCARD_SETTINGS_FILE
#define MEMBERCARD_SETTINGS_FILE "/etc/membercard/membercard.conf"
#endif
#ifndef MEMBERCARD_DATA_FOLDER
#define MEMBERCARD_DATA_FOLDER "/var/lib/membercard"
#endif

namespace store {

namespace {

// The folder a path names, symbolic links resolved where it exists.
QString canonicalFolder(const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist, so a missing folder falls back
    // to its cleaned absolute form and can still be compared.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : c;
}

} // namespace

InstalledPaths installedPaths()
{
    return {QStringLiteral(MEMBERCARD_INSTALL_BINDIR), QStringLiteral(MEMBERCARD_SETTINGS_FILE),
            QStringLiteral(MEMBERCARD_DATA_FOLDER)};
}

bool isInstalledProgram(const QString &programDir, const InstalledPaths &installed)
{
    // Both sides are resolved the same way, so a bin folder reached through a symbolic link still
    // counts as installed.
    return canonicalFolder(programDir) == canonicalFolder(installed.binDir);
}

QMap<QString, QString> readSettingsFile(const QString &path)
{
    QMap<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!f.atEnd()) {
        // readLine() keeps the line break, and trimmed() removes it along with any leading
        // indentation.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';'))
            || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 when the key is empty (as in "=x"); both lines are
        // skipped. A repeated key overwrites the earlier value through insert().
        if (eq <= 0)
            continue;
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

QString dataFolder(const QStringList &args, const QString &programDir, const InstalledPaths &installed)
{
    // The first --data wins. A bare "--data" given as the last argument has no value, so it is
    // skipped and the scan goes on; mid(7) drops the seven characters of "--data=". A relative
    // folder is resolved against the current working directory.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--data") && i + 1 < args.size())
            return QDir(args.at(i + 1)).absolutePath();
        if (a.startsWith(QLatin1String("--data=")))
            return QDir(a.mid(7)).absolutePath();
    }
    // A program run from anywhere other than the installed bin folder always uses its own folder.
    if (!isInstalledProgram(programDir, installed))
        return QDir(programDir).absolutePath();
    const QString named = readSettingsFile(installed.settingsFile).value(QStringLiteral("data"));
    if (named.isEmpty())
        return installed.dataFolder;
    // A relative folder is taken from the settings file's own folder.
    return QDir::cleanPath(QFileInfo(installed.settingsFile).absoluteDir().absoluteFilePath(named));
}

Location dataLocation(const QStringList &args, const QString &programDir, const InstalledPaths &installed)
{
    // --server wins over --data wherever it stands. Any --data, even a bare one with no value,
    // stops the settings file's server key from being used.
    bool dataGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--server") && i + 1 < args.size())
            return Location::onServer(args.at(i + 1));
        if (a.startsWith(QLatin1String("--server=")))
            return Location::onServer(a.mid(9));
        if (a == QLatin1String("--data") || a.startsWith(QLatin1String("--data=")))
            dataGiven = true;
    }
    if (!dataGiven && isInstalledProgram(programDir, installed)) {
        const QString server = readSettingsFile(installed.settingsFile).value(QStringLiteral("server"));
        if (!server.isEmpty())
            return Location::onServer(server);
    }
    // dataFolder() scans the arguments again to pick up the --data value.
    return Location(dataFolder(args, programDir, installed));
}

Location dataLocation(const QStringList &args)
{
    return dataLocation(args, QCoreApplication::applicationDirPath(), installedPaths());
}

QString dataFolder(const QStringList &args)
{
    return dataFolder(args, QCoreApplication::applicationDirPath(), installedPaths());
}

QString programUsage(const QString &program, const QString &what, const char *argv0)
{
    return QStringLiteral("用法：%1 [--data 数据文件夹 | --server 连接设置]\n").arg(program) + what
        + QStringLiteral("\n"
                         "\n"
                         "  --data 数据文件夹   使用这个文件夹中的数据文件\n"
                         "  --server 连接设置   使用数据库服务器上的数据，连接设置按 PostgreSQL 的写法，\n"
                         "                      例如 \"service=shop\" 或 \"host=服务器 dbname=数据库\"；\n"
                         "                      口令放在 ~/.pgpass 中，不写在命令行上\n"
                         "  -h, --help          显示本说明后退出\n"
                         "  --version           显示版本号后退出\n"
                         "\n")
        + dataFolderUsage(argv0);
}

QString programFolder(const char *argv0)
{
    // Once the application object exists, Qt knows the folder. Before that, Linux's /proc/self/exe
    // gives the real executable, and argv0 is the last resort, resolved against the working
    // directory.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0 ? argv0 : "")).absolutePath();
}

QString defaultDataFolder(const char *argv0)
{
    return dataFolder({}, programFolder(argv0), installedPaths());
}

QString dataFolderUsage(const char *argv0)
{
    const InstalledPaths p = installedPaths();
    return QStringLiteral("不给 --data 时使用的数据文件夹：%1\n"
                          "（安装在 %2 的程序使用 %3 中 data 项指定的文件夹，没有该项时使用 %4；\n"
                          "  其他位置的程序使用自己所在的文件夹。）\n")
        .arg(defaultDataFolder(argv0), p.binDir, p.settingsFile, p.dataFolder);
}

QString dataFolderProblem(const QString &folder)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(folder);
    // A folder that does not exist is reported as no problem.
    if (::access(path.constData(), F_OK) != 0)
        return {};
    // X_OK is needed as well, because without it the folder cannot be entered even when it can be
    // read.
    if (::access(path.constData(), R_OK | W_OK | X_OK) == 0)
        return {};
    return QStringLiteral("您的账户无权使用数据文件夹“%1”，程序无法启动。\n"
                          "请管理员把您的账户加入该文件夹所属的组（安装版为 membercard 组），"
                          "重新登录系统后再启动程序。")
        .arg(folder);
#else
    // On systems other than Unix no check is made, and the text is always empty.
    Q_UNUSED(folder);
    return {};
#endif
}

} // namespace store

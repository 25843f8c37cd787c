/*
 * Turns the program's argv into a CommandLine and sets up how new files are created.
 * readCommandLine converts the arguments from the local encoding and strips the program's path,
 * then hands them to parseCommandLine. parseCommandLine walks the arguments once and stops at the
 * first help, version or refusal. Options that Qt's application object takes are recognised and
 * stepped over, so they still reach it untouched. The last three functions set the process's
 * umask, and compute or apply the mode a newly created file would get under it.
 */
#include "store/programoptions.h"

#include "store/version.h"

#include <QFile>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace store {

namespace {

// Options of Qt's application object, which it takes off the command line
// itself; the first group takes a value.
const char *const qtOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowtitle", "-qwindowicon", "-style", "-stylesheet", "-session", "-display",
    "-geometry", "-title", "-name", "-qmljsdebugger",
};
const char *const qtOptionsAlone[] = {
    "-reverse", "-nograb", "-dograb", "-widgetcount", "-sync",
};

// Returns true for any option Qt takes. takesValue is true only for an exact value-taking option,
// whose value is the next argument. Example: "-style" gives true/true, "-style=fusion" gives
// true/false, and "-sync" gives true/false.
bool isQtOption(const QString &a, bool &takesValue)
{
    for (const char *o : qtOptionsWithValue) {
        if (a == QLatin1String(o)) {
            takesValue = true;
            return true;
        }
        if (a.startsWith(QLatin1String(o) + QLatin1Char('=')))
            return takesValue = false, true;
    }
    for (const char *o : qtOptionsAlone)
        if (a == QLatin1String(o))
            return takesValue = false, true;
    return false;
}

} // namespace

CommandLineResult parseCommandLine(const QString &program, const QStringList &args, const QString &usage,
                                   int maxPositional, CommandLine &out)
{
    CommandLineResult r;
    // The error text is the program name, a full-width colon, the reason and then the whole usage,
    // always ending in a line break; the status is 2.
    auto refuse = [&](const QString &why) {
        r.status = 2;
        r.error = program + QStringLiteral("：") + why + QLatin1Char('\n') + usage;
        if (!r.error.endsWith(QLatin1Char('\n')))
            r.error += QLatin1Char('\n');
        return r;
    };
    // Reset first so nothing from an earlier call survives; after a refusal, out may hold the
    // fields read before the bad argument.
    out = CommandLine();
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        bool takesValue = false;
        // A plain argument is anything after "--", anything not starting with '-', or a lone "-".
        // With maxPositional 0, every plain argument is refused.
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            if (out.positional.size() >= maxPositional)
                return refuse(QStringLiteral("多余的参数“%1”").arg(a));
            out.positional << a;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            r.status = 0;
            r.output = usage.endsWith(QLatin1Char('\n')) ? usage : usage + QLatin1Char('\n');
            return r;
        } else if (a == QLatin1String("--version")) {
            r.status = 0;
            r.output = program + QLatin1Char(' ') + programVersion() + QLatin1Char('\n');
            return r;
        } else if (a == QLatin1String("--data") || a.startsWith(QLatin1String("--data="))) {
            QString value;
            if (a == QLatin1String("--data")) {
                if (i + 1 >= args.size())
                    return refuse(QStringLiteral("选项 --data 后面缺少数据文件夹"));
                value = args.at(++i);
            } else {
                // Skips the 7 characters of "--data=": "--data=/srv/shop" gives "/srv/shop", and
                // "--data=" gives an empty value, which is refused below.
                value = a.mid(7);
            }
            if (value.isEmpty())
                return refuse(QStringLiteral("选项 --data 后面缺少数据文件夹"));
            out.data = value;
        } else if (a == QLatin1String("--server") || a.startsWith(QLatin1String("--server="))) {
            QString value;
            if (a == QLatin1String("--server")) {
                if (i + 1 >= args.size())
                    return refuse(QStringLiteral("选项 --server 后面缺少数据库连接设置"));
                value = args.at(++i);
            } else {
                // Skips the 9 characters of "--server=".
                value = a.mid(9);
            }
            if (value.trimmed().isEmpty())
                return refuse(QStringLiteral("选项 --server 后面缺少数据库连接设置"));
            // Passwords come from ~/.pgpass or the service file: a command
            // line is visible to every user of the machine.
            if (value.contains(QLatin1String("password"), Qt::CaseInsensitive))
                return refuse(QStringLiteral("不能在命令行上写口令，请把口令写在 ~/.pgpass 或 pg_service.conf 中"));
            out.server = value;
        } else if (isQtOption(a, takesValue)) {
            // A value-taking Qt option consumes the next argument unread; Qt options are not
            // recorded in out.
            if (takesValue && ++i >= args.size())
                return refuse(QStringLiteral("选项 %1 后面缺少值").arg(a));
        } else {
            return refuse(QStringLiteral("无法识别的选项“%1”").arg(a));
        }
    }
    // Checked only after the whole list, so the order does not matter; a repeated --data or
    // --server keeps its last value.
    if (!out.data.isEmpty() && !out.server.isEmpty())
        return refuse(QStringLiteral("--data 和 --server 只能给一个"));
    // Status stays -1 here, meaning the program goes on.
    return r;
}

int readCommandLine(int argc, char **argv, const QString &usage, int maxPositional, CommandLine &out)
{
    QString program = QStringLiteral("program");
    if (argc > 0 && argv[0]) {
        program = QString::fromLocal8Bit(argv[0]);
        // With no slash, lastIndexOf gives -1 and the whole name is kept; "/usr/bin/till" gives
        // "till".
        program = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLineResult r = parseCommandLine(program, args, usage, maxPositional, out);
    if (!r.output.isEmpty()) {
        QTextStream(stdout) << r.output;
    }
    if (!r.error.isEmpty()) {
        QTextStream(stderr) << r.error;
    }
    return r.status;
}

// Masks every permission of others (007); the owner's and group's bits are left as the creator
// asks. Does nothing off Unix.
void keepNewFilesPrivate()
{
#ifdef Q_OS_UNIX
    ::umask(S_IRWXO);
#endif
}

int newFileMode()
{
#ifdef Q_OS_UNIX
    // The umask can only be read by setting it, so it is put back at once. Example: with mask 007,
    // the result is 0666 & ~007 = 0660.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~int(mask);
#else
    return 0666;
#endif
}

bool giveNewFileMode(const QString &path)
{
#ifdef Q_OS_UNIX
    // Off Unix, nothing is changed and the result is always true.
    return ::chmod(QFile::encodeName(path).constData(), mode_t(newFileMode())) == 0;
#else
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace store

#pragma once
// Where the database files live.
//
// 1. The folder named on the command line with "--data DIR" (or "--data=DIR").
// 2. A program installed in the system's program folder (the install prefix's
//    bin folder, fixed when the project is configured, /usr/bin for the
//    Debian packages) reads the per-machine settings file
//    (/etc/membercard/membercard.conf) and uses the folder of its "data" key;
//    without that file or key, the system-wide data folder
//    (/var/lib/membercard).
// 3. Any other program (the build tree's build/bin, a copied folder) uses its
//    own folder.
//
// A server instead of a folder: "--server CONNINFO" on the command line, or
// the settings file's "server" key (for an installed program; it wins over
// its "data" key). See dataLocation().
//
// The settings file holds "key = value" lines; blank lines and lines
// starting with "#" or ";" are ignored, and so are "[section]" lines and keys
// a program does not know (a later "server" key names a database server).
#include "store/location.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace store {

// The places an installed system uses, as configured.
struct InstalledPaths {
    QString binDir;       // where installed programs live
    QString settingsFile; // the per-machine settings file
    QString dataFolder;   // the system-wide data folder
};
InstalledPaths installedPaths();

// Returns the data folder for the program's arguments (the program's
// QCoreApplication::arguments()), as told above.
QString dataFolder(const QStringList &args);

// Where the program's data are: "--server CONNINFO", else "--data DIR", else
// for an installed program the settings file's "server" key, else the data
// folder as dataFolder() tells.
Location dataLocation(const QStringList &args);
Location dataLocation(const QStringList &args, const QString &programDir, const InstalledPaths &installed);

// The same with the program's folder and the installed places given (tests).
QString dataFolder(const QStringList &args, const QString &programDir, const InstalledPaths &installed);

// True when programDir is the installed programs' folder (symbolic links
// resolved on both sides).
bool isInstalledProgram(const QString &programDir, const InstalledPaths &installed);

// The settings file's keys and values (values trimmed; a later line wins).
// Missing file: empty map.
QMap<QString, QString> readSettingsFile(const QString &path);

// The running program's folder, also before the application object exists
// (argv0 is the program's argv[0], used where the system cannot tell).
QString programFolder(const char *argv0);

// The folder the program uses when no --data is given.
QString defaultDataFolder(const char *argv0);

// Lines for a program's usage text: the folder used without --data, and why.
QString dataFolderUsage(const char *argv0);

// The whole usage text of a program that works on the shop's data (the
// front desk, the back office): its options --data, --server, --help and
// --version, what it is (one line), and the folder used without --data.
QString programUsage(const QString &program, const QString &what, const char *argv0);

// When folder exists but this user may not enter, read or write it, a
// Chinese text that says so and what to do; otherwise empty.
QString dataFolderProblem(const QString &folder);

} // namespace store

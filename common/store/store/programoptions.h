#pragma once
// What every program and tool of the project does first, before its
// application object exists (so --help and --version work without a display):
//
//     store::CommandLine cl;
//     if (const int status = store::readCommandLine(argc, argv, usage, 0, cl); status >= 0)
//         return status;                       // --help, --version, or a refused line
//     store::keepNewFilesPrivate();           // files for owner and group only
//
// Accepted: --help (-h), --version, --data DIR (or --data=DIR), --server
// CONNINFO (or --server=CONNINFO; not both with --data), the options
// Qt's own application object takes (-platform NAME, -style NAME, ...), and
// up to maxPositional plain arguments. Anything else is refused with the
// usage on stderr and exit status 2.
#include <QString>
#include <QStringList>

namespace store {

struct CommandLine {
    QString data;           // the value of --data, empty when not given
    QString server;         // the value of --server (a libpq connection string)
    QStringList positional; // plain arguments, in order
};

// Reads the command line. Returns -1 when the program goes on; otherwise the
// exit status to end with: 0 after printing the usage (--help) or the version
// (--version) on stdout, 2 after printing why and the usage on stderr.
// usage is the full usage text (it starts with "用法：").
int readCommandLine(int argc, char **argv, const QString &usage, int maxPositional, CommandLine &out);

// The same, on an argument list without the program name (for tests).
struct CommandLineResult {
    int status = -1;   // as readCommandLine returns
    QString output;    // what goes to stdout
    QString error;     // what goes to stderr
};
CommandLineResult parseCommandLine(const QString &program, const QStringList &args, const QString &usage,
                                   int maxPositional, CommandLine &out);

// Files and folders the process creates from now on are readable and
// writable by their owner and group only (umask 007): member data, journals,
// backups, exports and receipts are never open to every local user. Within a
// data folder whose set-group-ID bit is set, new files belong to its group,
// so every operator of the shop's group can use them.
void keepNewFilesPrivate();

// The permission bits a file created now gets when asked for rw-rw-rw-: the
// mode to give a file whose creator chose narrower bits (SQLite creates its
// files rw-r--r--).
int newFileMode();

// Gives the file at path that mode (an existing file keeps its owner and
// group). Returns false when it could not be changed.
bool giveNewFileMode(const QString &path);

} // namespace store

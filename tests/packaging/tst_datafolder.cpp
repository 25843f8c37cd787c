// Which data folder a program uses: --data, the settings file of an installed
// program, or the program's own folder; and the settings file's lines.
#include "store/datafolder.h"
#include "store/programoptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class DataFolderTest : public QObject {
    Q_OBJECT
private slots:
    void resolution_data();
    void resolution();
    void location_data();
    void location();
    void symlinkedProgramFolder();
    void settingsLines();
    void folderProblem();
    void newFileMode();

private:
    // Shared by settingsLines, folderProblem and newFileMode, each under its own file name.
    QTemporaryDir m_tmp;
    // An installed system under root (usr/bin, etc, var/lib) beside a build
    // tree (build/bin), with the settings file holding `settings` (none when
    // empty).
    store::InstalledPaths installedUnder(const QDir &root, const QByteArray &settings)
    {
        // Both program folders exist. Only usr/bin is the installed program folder, and build/bin
        // stands for a build tree.
        QDir().mkpath(root.filePath(QStringLiteral("usr/bin")));
        QDir().mkpath(root.filePath(QStringLiteral("build/bin")));
        // The default data folder under var/lib is never created; the tests compare paths only.
        const store::InstalledPaths installed{root.filePath(QStringLiteral("usr/bin")),
                                              root.filePath(QStringLiteral("etc/membercard.conf")),
                                              root.filePath(QStringLiteral("var/lib/membercard"))};
        // Empty settings means no file is written, which is the "no settings file" case.
        if (!settings.isEmpty())
            write(installed.settingsFile, settings);
        return installed;
    }
    void write(const QString &path, const QByteArray &text)
    {
        // Creates the parent folder, such as etc, before writing.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

void DataFolderTest::resolution_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("programDir");  // relative to the temporary folder
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file
    QTest::addColumn<QString>("expected");    // relative to the temporary folder, or absolute

    const QStringList none{QStringLiteral("frontdesk")};
    // A program in a build tree uses its own folder even when the settings file names a data
    // folder.
    QTest::newRow("build tree: own folder") << none << "build/bin" << QByteArray("data = /srv/shop\n")
                                            << "build/bin";
    QTest::newRow("build tree: --data") << QStringList{"frontdesk", "--data", "/srv/other"} << "build/bin"
                                        << QByteArray() << "/srv/other";
    QTest::newRow("installed: settings file") << none << "usr/bin" << QByteArray("data = /srv/shop\n")
                                              << "/srv/shop";
    // The --data=value form is accepted as well, and it wins over the file.
    QTest::newRow("installed: --data wins") << QStringList{"frontdesk", "--data=/srv/other"} << "usr/bin"
                                            << QByteArray("data = /srv/shop\n") << "/srv/other";
    QTest::newRow("installed: no settings file") << none << "usr/bin" << QByteArray() << "var/lib/membercard";
    QTest::newRow("installed: no data key")
        << none << "usr/bin" << QByteArray("# data = /srv/shop\nserver = service=shop\n") << "var/lib/membercard";
    QTest::newRow("installed: empty data value") << none << "usr/bin" << QByteArray("data =\n")
                                                 << "var/lib/membercard";
    // The last data line wins. Its value keeps the comma and inner space, and spaces around keys
    // and values are dropped.
    QTest::newRow("installed: comments, sections, other keys, last line wins")
        << none << "usr/bin"
        << QByteArray("; shop\n[store]\n  data=/srv/first  \nserver = host=db port=5432\ndata = /srv/a, b\n")
        << "/srv/a, b";
    // A relative value is resolved from the settings file's folder, etc, so ../shopdata becomes
    // shopdata under the root.
    QTest::newRow("installed: relative folder from the settings folder")
        << none << "usr/bin" << QByteArray("data = ../shopdata\n") << "shopdata";
    // The \r of a Windows line end is not kept in the value.
    QTest::newRow("installed: Windows line ends") << none << "usr/bin" << QByteArray("data = /srv/shop\r\n")
                                                  << "/srv/shop";
}

void DataFolderTest::resolution()
{
    QFETCH(QStringList, args);
    QFETCH(QString, programDir);
    QFETCH(QByteArray, settings);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    const store::InstalledPaths installed = installedUnder(root, settings);
    // A relative expectation is joined to the root and cleaned, so "build/bin" compares as a full
    // path.
    const QString want = QDir::isAbsolutePath(expected) ? expected : QDir::cleanPath(root.filePath(expected));
    QCOMPARE(store::dataFolder(args, root.filePath(programDir), installed), want);
}

// A server instead of a folder: --server, or the settings file's server key
// for an installed program; --data on the command line wins over the file.
void DataFolderTest::location_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("server"); // empty: the data folder

    const QStringList none{QStringLiteral("frontdesk")};
    // Holds both keys, to show which one wins in each row.
    const QByteArray both("data = /srv/shop\nserver = service=shop\n");
    // With both keys in the file, the server key wins over the data key.
    QTest::newRow("installed: server key wins over data key") << none << "usr/bin" << both << "service=shop";
    // --data on the command line also overrides the file's server key, so the data folder is used.
    QTest::newRow("installed: --data wins over the server key")
        << QStringList{"frontdesk", "--data", "/srv/other"} << "usr/bin" << both << "";
    QTest::newRow("installed: --server wins over the file")
        << QStringList{"frontdesk", "--server", "host=db dbname=shop"} << "usr/bin" << both << "host=db dbname=shop";
    QTest::newRow("installed: --server=") << QStringList{"frontdesk", "--server=service=other"} << "usr/bin"
                                          << QByteArray() << "service=other";
    QTest::newRow("installed: data key only") << none << "usr/bin" << QByteArray("data = /srv/shop\n") << "";
    // In a build tree the settings file is not read, so neither of its keys applies.
    QTest::newRow("build tree: the settings file is not read") << none << "build/bin" << both << "";
    QTest::newRow("build tree: --server") << QStringList{"frontdesk", "--server", "service=shop"} << "build/bin"
                                          << QByteArray() << "service=shop";
}

void DataFolderTest::location()
{
    QFETCH(QStringList, args);
    QFETCH(QString, programDir);
    QFETCH(QByteArray, settings);
    QFETCH(QString, server);
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    const store::InstalledPaths installed = installedUnder(root, settings);
    const store::Location where = store::dataLocation(args, root.filePath(programDir), installed);
    QCOMPARE(where.server, server);
    QCOMPARE(where.isServer(), !server.isEmpty());
    // When no server is chosen, the folder must match what dataFolder gives for the same inputs.
    if (!where.isServer())
        QCOMPARE(where.folder, store::dataFolder(args, root.filePath(programDir), installed));
}

// /bin is a link to /usr/bin on Debian: a program started as /bin/frontdesk
// is installed too.
void DataFolderTest::symlinkedProgramFolder()
{
    QTemporaryDir tmp;
    const QDir root(tmp.path());
    QDir().mkpath(root.filePath(QStringLiteral("usr/bin")));
    // Makes bin a symlink to usr/bin.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("usr/bin")), root.filePath(QStringLiteral("bin"))));
    const store::InstalledPaths installed{root.filePath(QStringLiteral("usr/bin")),
                                          root.filePath(QStringLiteral("none.conf")),
                                          QStringLiteral("/var/lib/membercard")};
    QVERIFY(store::isInstalledProgram(root.filePath(QStringLiteral("bin")), installed));
    // A trailing slash on the program folder still counts as installed.
    QVERIFY(store::isInstalledProgram(root.filePath(QStringLiteral("usr/bin/")), installed));
    // The parent of the installed program folder does not count as installed.
    QVERIFY(!store::isInstalledProgram(root.filePath(QStringLiteral("usr")), installed));
    // The program name does not matter: any program started from the linked folder gets the
    // default data folder.
    QCOMPARE(store::dataFolder({QStringLiteral("backdesk")}, root.filePath(QStringLiteral("bin")), installed),
             QStringLiteral("/var/lib/membercard"));
}

void DataFolderTest::settingsLines()
{
    const QString path = QDir(m_tmp.path()).filePath(QStringLiteral("lines.conf"));
    // Comment and blank lines are skipped. A value is split at the first '=', so it keeps "service
    // = shop"; lines with no '=' or no key are dropped; keys and values are trimmed.
    write(path, "# comment = no\n\nserver=service = shop\nkey without value\n=orphan\n 数据 = 中文 \n");
    const QMap<QString, QString> v = store::readSettingsFile(path);
    QCOMPARE(v.value(QStringLiteral("server")), QStringLiteral("service = shop"));
    QCOMPARE(v.value(QStringLiteral("数据")), QStringLiteral("中文"));
    QCOMPARE(v.size(), 2);
    // A missing settings file reads as an empty map rather than an error.
    QVERIFY(store::readSettingsFile(path + QStringLiteral(".missing")).isEmpty());
}

// A folder the user may not enter (a cashier outside the operators' group)
// is named with what to do; a missing folder is left to the missing-data
// message.
void DataFolderTest::folderProblem()
{
    const QString open = QDir(m_tmp.path()).filePath(QStringLiteral("open"));
    const QString closed = QDir(m_tmp.path()).filePath(QStringLiteral("closed"));
    QDir().mkpath(open);
    QDir().mkpath(closed);
    // An open folder and a missing folder both report no problem; a missing folder is left for a
    // later message.
    QVERIFY(store::dataFolderProblem(open).isEmpty());
    QVERIFY(store::dataFolderProblem(QDir(m_tmp.path()).filePath(QStringLiteral("missing"))).isEmpty());
    ::chmod(QFile::encodeName(closed).constData(), 0);
    if (::geteuid() == 0)
        QSKIP("root may enter any folder");
    // The problem text names the group the user must join.
    QVERIFY(store::dataFolderProblem(closed).contains(QStringLiteral("membercard 组")));
    ::chmod(QFile::encodeName(closed).constData(), 0700);
}

void DataFolderTest::newFileMode()
{
    // Under umask 022 the group bit for writing would be cleared. The check below shows new files
    // still get 0660.
    const mode_t before = ::umask(022);
    store::keepNewFilesPrivate();
    QCOMPARE(store::newFileMode(), 0660);
    const QString path = QDir(m_tmp.path()).filePath(QStringLiteral("narrow"));
    write(path, "x");
    ::chmod(QFile::encodeName(path).constData(), 0600);
    QVERIFY(store::giveNewFileMode(path));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 07777 keeps only the permission and special bits and drops the file-type bits.
    QCOMPARE(int(st.st_mode & 07777), 0660);
    ::umask(before);
}

QTEST_GUILESS_MAIN(DataFolderTest)
#include "tst_datafolder.moc"

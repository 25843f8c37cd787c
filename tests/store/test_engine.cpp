// Tests of the store's engine layer: the dialect's pieces, the schema written
// from its description, the upgrade of files written by the earlier version,
// refusal of files from a later one, engine failures in Chinese (a lock held
// by another process, a read-only file, a damaged file), results read the
// same as through the Qt driver, and the check that every statement comes
// through the store.
#include "store/delivered.h"
#include "store/dialect.h"
#include "store/errors.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/store.h"
#include "testing/backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sqlite3.h>

using namespace store;

namespace {

// The earlier version's statements, file by file ("-- file NAME" heads each).
QMap<QString, QStringList> earlierSchema()
{
    // STORE_TEST_DATA is a path fixed at build time. qFatal ends the whole run, because no upgrade
    // test means anything without this file.
    QFile f(QStringLiteral(STORE_TEST_DATA "/earlier_schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("earlier_schema.sql is missing");
    QMap<QString, QStringList> files;
    QString file, statement;
    // Parsing: a "-- file NAME" line starts a new file key, and other comment lines and blank
    // lines between statements are skipped. Lines are gathered until one ends with ';'. For
    // example, "create table t (" and "a TEXT);" become the one statement "create table t (\na
    // TEXT);\n". Text after the last ';' is dropped.
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("-- file "))) {
            // 8 is the length of "-- file ".
            file = line.mid(8);
            continue;
        }
        if (line.startsWith(QLatin1String("--")) || (statement.isEmpty() && line.trimmed().isEmpty()))
            continue;
        statement += line + u'\n';
        if (line.endsWith(u';')) {
            files[file] << statement;
            statement.clear();
        }
    }
    return files;
}

// Writes a data folder the way the earlier version did; edit may change each
// statement (an empty result leaves it out).
void writeEarlierFolder(const QString &dir, const std::function<QString(const QString &)> &edit = {})
{
    // Each key is a path relative to dir, and its folder is created first. Statements are run by
    // SQLite directly, with no Store, just as another program would have written them.
    const auto files = earlierSchema();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = QDir(dir).filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3 *db = nullptr;
        QCOMPARE_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        for (QString sql : it.value()) {
            if (edit)
                sql = edit(sql);
            // An edit that returns an empty string drops the statement. A failing statement ends
            // the run with the engine's message and the statement's text.
            if (sql.isEmpty())
                continue;
            char *error = nullptr;
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
                qFatal("%s: %s", error, qPrintable(sql));
        }
        sqlite3_close(db);
    }
}

// One line per table column, index and view column of every file, in a form
// that two engines' texts of the same schema share.
QStringList structure(const QString &dir)
{
    // Reads each data file's own catalogue and turns it into sortable lines that compare across
    // two folders regardless of how the SQL text was spelled.
    QStringList lines;
    for (const DataFile &f : dataFiles()) {
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(dir).filePath(QString::fromUtf8(f.path)).toUtf8().constData(), &db);
        // Returns every row with every column as text. A NULL column becomes an empty QString.
        const auto rows = [&](const QString &sql) {
            QList<QStringList> out;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList r;
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                out << r;
            }
            sqlite3_finalize(st);
            return out;
        };
        // SQLite's internal sqlite_ objects are left out.
        for (const QStringList &o : rows(QStringLiteral("select type, name, tbl_name, sql from sqlite_master "
                                                        "where name not like 'sqlite_%' order by type, name"))) {
            // Each line starts with the file's schema name, the object's type, its name and its
            // table.
            const QString head = QString::fromUtf8(f.schema) + u' ' + o[0] + u' ' + o[1] + u' ' + o[2];
            if (o[0] == QLatin1String("table") || o[0] == QLatin1String("view")) {
                for (const QStringList &c : rows(QStringLiteral("select cid,name,type,\"notnull\",dflt_value,pk "
                                                                "from pragma_table_info('%1')").arg(o[1])))
                    lines << head + u' ' + c.join(u'|');
                if (o[3].contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                    lines << head + QStringLiteral(" autoincrement");
            } else {
                // An index line carries its unique and partial flags from its table's index list
                // (empty when not found), its columns in index order, and its WHERE clause. The
                // clause is simplified and lowercased, so " WHERE  a = 1" and " where a = 1" both
                // give "where a = 1".
                const QStringList list = rows(QStringLiteral("select \"unique\", partial from pragma_index_list('%1') "
                                                             "where name='%2'").arg(o[2], o[1]))
                                             .value(0);
                QStringList cols;
                for (const QStringList &c : rows(QStringLiteral("select name from pragma_index_info('%1')").arg(o[1])))
                    cols << c[0];
                const qsizetype where = o[3].indexOf(QLatin1String(" where "), 0, Qt::CaseInsensitive);
                lines << head + u' ' + list.join(u'|') + u' ' + cols.join(u',') + u' '
                             + (where < 0 ? QString() : o[3].mid(where).simplified().toLower());
            }
        }
        sqlite3_close(db);
    }
    return lines;
}

// SHA-256 over every data file's bytes in dataFiles() order, with missing files skipped. Equal
// digests before and after show that a refused open wrote nothing.
QByteArray folderDigest(const QString &dir)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const DataFile &f : dataFiles()) {
        QFile file(QDir(dir).filePath(QString::fromUtf8(f.path)));
        if (file.open(QIODevice::ReadOnly))
            h.addData(file.readAll());
    }
    return h.result();
}

// Returns an empty string when the store has written no error log in dir.
QString errorLog(const QString &dir)
{
    QFile f(QDir(dir).filePath(Store::errorLogName()));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Each newDir() call gives a new folder, data1, data2 and so on, under one temporary
    // directory, so no two tests share files.
    int m_n = 0;

    QString newDir()
    {
        const QString dir = m_tmp.filePath(QStringLiteral("data%1").arg(++m_n));
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    void likePatterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        // Names are expected in insertion order, because the query sorts by id.
        QTest::addColumn<QStringList>("found");  // among the stored names below
        QTest::newRow("plain") << "王" << "%王%" << QStringList{"王五", "老王_1", "王%二"};
        // likeContains escapes with a backslash, so "%" becomes "%\%%" and matches only the name
        // that holds a literal percent sign.
        QTest::newRow("percent is itself") << "%" << "%\\%%" << QStringList{"王%二"};
        QTest::newRow("underscore is itself") << "_" << "%\\_%" << QStringList{"老王_1"};
        QTest::newRow("escape char is itself") << "\\" << "%\\\\%" << QStringList{"a\\b"};
        // "AB" finds "xaby", so Latin letters match regardless of case.
        QTest::newRow("Latin letters ignore case") << "AB" << "%AB%" << QStringList{"xaby"};
        // An empty text gives "%%", which matches all five names.
        QTest::newRow("empty finds all") << "" << "%%" << QStringList{"王五", "老王_1", "王%二", "a\\b", "xaby"};
    }
    void likePatterns()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(QStringList, found);
        // First the pattern text itself is checked, then the same pattern is run through the
        // dialect's like() against real rows.
        QCOMPARE(likeContains(text), pattern);
        const QString dir = newDir();
        testing::makeStore(dir);
        const auto opened = testing::openStore(dir);
        Store &s = *opened;
        int n = 0;
        // ++n gives card numbers 1 to 5.
        for (const QString &name : QStringList{"王五", "老王_1", "王%二", "a\\b", "xaby"})
            Query(s, QStringLiteral("insert into 会员表 (卡号,姓名) values(:kh,:xm)"))
                .bind(QStringLiteral(":kh"), QString::number(++n))
                .bind(QStringLiteral(":xm"), name)
                .exec();
        Query q(s, QStringLiteral("select 姓名 from 会员表 where ") + s.dialect().like(QStringLiteral("姓名"), QStringLiteral(":nr"))
                       + QStringLiteral(" order by id"));
        q.bind(QStringLiteral(":nr"), likeContains(text)).exec();
        QStringList names;
        for (int i = 0; i < q.size(); ++i)
            names << q.text(QStringLiteral("姓名"), i);
        QCOMPARE(names, found);
    }

    void dialectPieces()
    {
        const QString dir = newDir();
        testing::makeStore(dir);
        const auto opened = testing::openStore(dir);
        Store &s = *opened;
        const Dialect &d = s.dialect();
        // A new row's id from the insert itself.
        Query q(s, d.insertReturningId(QStringLiteral("insert into 问题记录表 (问题主题) values(:zt)")));
        q.bind(QStringLiteral(":zt"), QStringLiteral("打印机")).exec();
        const qint64 id = q.value(0).toLongLong();
        QVERIFY(id > 0);
        QCOMPARE(Query(s, QStringLiteral("select 问题主题 from 问题记录表 where id=:id")).bind(QStringLiteral(":id"), id).exec().text(QStringLiteral("问题主题")),
                 QStringLiteral("打印机"));
        // The exists checks take a schema name, so 问题记录表 is found in czjl but not in main, and an
        // index in main is absent from help.
        QVERIFY(d.tableExists(s, QStringLiteral("czjl"), QStringLiteral("问题记录表")));
        QVERIFY(d.tableExists(s, QStringLiteral("main"), QStringLiteral("会员消费表")));
        QVERIFY(!d.tableExists(s, QStringLiteral("main"), QStringLiteral("问题记录表")));
        QVERIFY(d.indexExists(s, QStringLiteral("main"), QStringLiteral("会员表_卡号")));
        QVERIFY(!d.indexExists(s, QStringLiteral("help"), QStringLiteral("会员表_卡号")));
        QVERIFY(d.columnExists(s, QStringLiteral("mwic"), QStringLiteral("系统参数表"), QStringLiteral("营业时间")));
        QVERIFY(!d.columnExists(s, QStringLiteral("mwic"), QStringLiteral("系统参数表"), QStringLiteral("卡号")));
        // The planner hint keeps the value.
        QCOMPARE(Query(s, QStringLiteral("select ") + d.withoutIndex(QStringLiteral("流水号")) + QStringLiteral(" as n from 系统参数表"))
                     .exec()
                     .text(QStringLiteral("n")),
                 QStringLiteral("0"));
    }

    void freshSchemaIsTheEarlierOnePlusItsAdditions()
    {
        if (testing::onServer())
            QSKIP("compares the files of data folders");
        const QString earlier = newDir(), fresh = newDir();
        writeEarlierFolder(earlier);
        makeStore(fresh);
        QStringList expected = structure(earlier);
        QStringList got = structure(fresh);
        // The version table and the three additions below are taken out of the fresh lines, so any
        // other difference makes the final comparison fail.
        const QStringList version = got.filter(QStringLiteral("数据版本表"));
        QVERIFY(!version.isEmpty());
        for (const QString &l : version)
            got.removeOne(l);
        // What the books added since: the shift-close tables, the journal's
        // covering index and two rights.
        for (const char *name : {"交班结算", "储值流水表_余额", "预收款余额"}) {
            const QStringList added = got.filter(QString::fromUtf8(name));
            QVERIFY2(!added.isEmpty(), name);
            for (const QString &l : added)
                got.removeOne(l);
        }
        // And the cash point in the collection totals' covering index.
        const auto takeIndex = [](QStringList &lines, const QString &name) {
            const QStringList found = lines.filter(QStringLiteral(" index %1 ").arg(name));
            for (const QString &l : found)
                lines.removeOne(l);
            return found.join(u'\n');
        };
        QVERIFY(!takeIndex(expected, QStringLiteral("储值流水表_收款")).contains(QStringLiteral("收银点名称")));
        QVERIFY(takeIndex(got, QStringLiteral("储值流水表_收款")).contains(QStringLiteral("标志,收银点名称")));
        expected.sort();
        got.sort();
        QCOMPARE(got, expected);
        Store s(fresh);
        // Opening the fresh folder records the current schemaVersion.
        QCOMPARE(recordedSchemaVersion(s), schemaVersion);
    }

    void earlierFilesAreUpgraded()
    {
        if (testing::onServer())
            QSKIP("an earlier version's data exist only as files of a data folder");
        // The earlier version's files, less a table (with its index), a
        // column with a constant default, one stamped with the time and one
        // at the end of its table.
        const QString dir = newDir();
        int edits = 0;
        // The edit drops every statement that mentions 来电记录表 (its table and index) and cuts three
        // column definitions out of their tables.
        writeEarlierFolder(dir, [&](QString sql) {
            if (sql.contains(QStringLiteral("来电记录表")))
                return QString();
            for (const char *column : {", 营业时间 TEXT DEFAULT '08:00'", ", 建档人 TEXT",
                                       ", 添加时间 TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%S','now','localtime'))"}) {
                if (sql.contains(QString::fromUtf8(column))) {
                    ++edits;
                    sql.remove(QString::fromUtf8(column));
                }
            }
            return sql;
        });
        // Exactly three cuts, one per column text, so a change to earlier_schema.sql that breaks
        // these edits fails here instead of later.
        QCOMPARE(edits, 3);
        {
            // One row in each table the upgrade alters, so the checks below can see that existing
            // rows survive.
            sqlite3 *db = nullptr;
            sqlite3_open(QDir(dir).filePath(QStringLiteral("Dll/Mwic_30.dll")).toUtf8().constData(), &db);
            sqlite3_exec(db, "insert into 系统参数表 (流水号) values('7')", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            sqlite3_open(QDir(dir).filePath(QStringLiteral("lxcs.dll")).toUtf8().constData(), &db);
            sqlite3_exec(db, "insert into 付款方式表 (付款方式,参与营业额) values('现金',-1)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        QList<int> seen;
        int total = 0;
        // Records each progress step, and returns true to let the upgrade go on.
        Store::setUpgradeProgress([&](int done, int all, const QString &) {
            seen << done;
            total = all;
            return true;
        });
        {
            Store s(dir);
            // Reset right after opening, because the lambda refers to locals of this test and the
            // second Store opened below must not call it.
            Store::setUpgradeProgress({});
            QVERIFY(total > 0);
            // Progress runs from 0 up to total.
            QCOMPARE(seen.first(), 0);
            QCOMPARE(seen.last(), total);
            QCOMPARE(recordedSchemaVersion(s), schemaVersion);
            // The added column has its default in the row that was there.
            QCOMPARE(Query(s, QStringLiteral("select 营业时间, 流水号 from 系统参数表")).exec().text(QStringLiteral("营业时间")),
                     QStringLiteral("08:00"));
            // The rebuilt table kept its row and stamps new ones.
            Query(s, QStringLiteral("insert into 付款方式表 (付款方式) values('支票')")).exec();
            Query pay(s, QStringLiteral("select 付款方式, 参与营业额, 添加时间 from 付款方式表 order by id"));
            pay.exec();
            QCOMPARE(pay.size(), 2);
            QCOMPARE(pay.text(QStringLiteral("参与营业额")), QStringLiteral("-1"));
            QCOMPARE(pay.text(QStringLiteral("添加时间"), 1).size(), 19);
            QVERIFY(s.dialect().indexExists(s, QStringLiteral("lxcs"), QStringLiteral("付款方式表_名称")));
            // The added table with its index, and the view.
            Query(s, QStringLiteral("insert into 来电记录表 (姓名) values('张三')")).exec();
            QVERIFY(s.dialect().indexExists(s, QStringLiteral("customer"), QStringLiteral("来电记录表_姓名")));
            Query(s, QStringLiteral("insert into 客户档案表 (客户编号,建档人) values('1','李四')")).exec();
            Query(s, QStringLiteral("select * from 会员消费表")).exec();
            // One log row names both versions and what was added.
            Query log(s, QStringLiteral("select 事件描述, 操作时间 from 操作日志表"));
            log.exec();
            QCOMPARE(log.size(), 1);
            const QString line = log.text(QStringLiteral("事件描述"));
            for (const QString &part : {QStringLiteral("数据版本 1 升级到 %1").arg(schemaVersion), QStringLiteral("来电记录表"),
                                        QStringLiteral("系统参数表.营业时间"), QStringLiteral("付款方式表.添加时间"),
                                        QStringLiteral("客户档案表.建档人")})
                QVERIFY2(line.contains(part), qPrintable(line));
        }
        // The structure is now that of fresh files.
        const QString fresh = newDir();
        makeStore(fresh);
        // After the upgrade the folder's structure equals that of freshly made files.
        QStringList a = structure(dir), b = structure(fresh);
        a.sort();
        b.sort();
        QCOMPARE(a, b);
        // Opened again: nothing more to do.
        Store s(dir);
        QCOMPARE(Query(s, QStringLiteral("select count(*) as n from 操作日志表")).exec().text(QStringLiteral("n")), QStringLiteral("1"));
    }

    void cancelledUpgradeChangesNothing()
    {
        if (testing::onServer())
            QSKIP("an earlier version's data exist only as files of a data folder");
        const QString dir = newDir();
        writeEarlierFolder(dir);
        const QByteArray before = folderDigest(dir);
        // The callback stops the upgrade once done reaches 3, so steps 0, 1 and 2 are allowed and
        // step 3 cancels.
        Store::setUpgradeProgress([](int done, int, const QString &) { return done < 3; });
        try {
            Store s(dir);
            Store::setUpgradeProgress({});
            QFAIL("the cancelled upgrade opened the files");
        } catch (const DbError &e) {
            // Reset on both paths, so no later Store sees this callback.
            Store::setUpgradeProgress({});
            QVERIFY2(e.message().contains(QStringLiteral("取消")), qPrintable(e.message()));
        }
        // A cancelled upgrade leaves every file byte for byte as it was.
        QCOMPARE(folderDigest(dir), before);
    }

    void laterFilesAreRefused()
    {
        const QString dir = newDir();
        testing::makeStore(dir);
        {
            const auto opened = testing::openStore(dir);
            Store &s = *opened;
            // Records a version one above what this program knows, together with program version
            // 9.0.
            Query(s, QStringLiteral("insert into 数据版本表 (数据版本,程序版本) values(:bb,'9.0')"))
                .bind(QStringLiteral(":bb"), schemaVersion + 1)
                .exec();
        }
        const QByteArray before = folderDigest(dir);
        try {
            testing::openStore(dir);
            QFAIL("files of a later version were opened");
        } catch (const DbError &e) {
            // With schemaVersion 5, the message must name 数据版本 6 from the file, 数据版本 5 及以前 as what
            // this program reads, and the recorded 程序版本 9.0.
            QVERIFY2(e.message().contains(QStringLiteral("数据版本 %1").arg(schemaVersion + 1)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("数据版本 %1 及以前").arg(schemaVersion)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("程序版本 9.0")), qPrintable(e.message()));
        }
        // Byte comparison is possible only for a data folder, not for a server database.
        if (!testing::onServer())
            QCOMPARE(folderDigest(dir), before);
    }

    void lockHeldPastTheTimeoutByAnotherProcess()
    {
        if (testing::onServer())
            QSKIP("about the write lock of a data folder's files");
        const QString dir = newDir();
        makeStore(dir);
        QProcess holder;
        // This same test binary, started with --hold, runs holdLock in another process and prints
        // "locked" once it holds the write lock.
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), dir});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        {
            Store s(dir);
            s.setOperatorName(QStringLiteral("收银员甲"));
            try {
                Transaction tx(s);
                Query(s, QStringLiteral("insert into 操作日志表 (事件描述) values('充值')")).exec();
                tx.commit();
                QFAIL("wrote while another process held the lock");
            } catch (const DbError &e) {
                // The message is the store's Chinese text, saying nothing was written, and none of
                // the engine's English wording.
                QVERIFY2(e.message().startsWith(QStringLiteral("另一台工作站正在写入数据")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("没有写入任何数据")), qPrintable(e.message()));
                QVERIFY2(!e.message().contains(QStringLiteral("locked")), qPrintable(e.message()));
            }
        }
        // A newline on its standard input lets the holder return. Exit code 0 shows that it held
        // the lock without error.
        holder.write("\n");
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);
        Store s(dir);
        // The failed write left no row.
        QVERIFY(Query(s, QStringLiteral("select * from 操作日志表")).exec().empty());
        // The engine's words, the operator name, the statement begin immediate and the program
        // name go only to the error log.
        const QString log = errorLog(dir);
        QVERIFY2(log.contains(QStringLiteral("database is locked")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("收银员甲")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("begin immediate")), qPrintable(log));
        QVERIFY2(log.contains(QStringLiteral("test_engine")), qPrintable(log));
    }

    void readOnlyFile()
    {
        if (testing::onServer())
            QSKIP("about a read-only file of a data folder");
        const QString dir = newDir();
        makeStore(dir);
        const QString path = QDir(dir).filePath(QStringLiteral("czjl.dll"));
        // Read-only permissions alone do not stop the superuser, so the file is also marked
        // immutable with chattr when that command succeeds.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // The superuser writes read-only files: make the file immutable.
        const bool immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        // Its destructor undoes both changes when the scope ends, including on QSKIP or failure,
        // so the temporary folder can be removed.
        struct Restore {
            QString path;
            bool immutable;
            ~Restore()
            {
                if (immutable)
                    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            }
        } restore{path, immutable};
        // If the file still opens for writing, nothing here could make it read-only, and the test
        // is skipped.
        if (QFile(path).open(QIODevice::ReadWrite))
            QSKIP("no way to make a file read-only here");
        Store s(dir);
        // Reading works; writing says which file and that nothing was written.
        Query(s, QStringLiteral("select * from 操作日志表")).exec();
        try {
            Query(s, QStringLiteral("insert into 操作日志表 (事件描述) values('x')")).exec();
            QFAIL("wrote into a read-only file");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("只读")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        // The engine's own readonly wording is kept in the error log.
        QVERIFY(errorLog(dir).contains(QStringLiteral("readonly")));
    }

    void damagedFile()
    {
        if (testing::onServer())
            QSKIP("about a damaged file of a data folder");
        const QString dir = newDir();
        makeStore(dir);
        const QString path = QDir(dir).filePath(QStringLiteral("hfl.dll"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrites the first 4096 bytes with 'x', which destroys the file header, so the
            // failure comes as early as opening the Store.
            f.write(QByteArray(4096, 'x'));
        }
        try {
            Store s(dir);
            QFAIL("opened a damaged file");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("已损坏")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
            // The engine's "not a database" appears only in the error log, not in the user's
            // message.
            QVERIFY2(!e.message().contains(QStringLiteral("not a database")), qPrintable(e.message()));
        }
        QVERIFY(errorLog(dir).contains(QStringLiteral("not a database")));
    }

    void messagesOfEngineFailures_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        QTest::newRow("lock") << int(SQLITE_BUSY) << "另一台工作站正在写入数据";
        QTest::newRow("table lock") << int(SQLITE_LOCKED) << "另一台工作站正在写入数据";
        QTest::newRow("full disk") << int(SQLITE_FULL) << "磁盘已满";
        QTest::newRow("read-only") << int(SQLITE_READONLY) << "只读";
        QTest::newRow("missing") << int(SQLITE_CANTOPEN) << "文件不存在或没有访问权限";
        QTest::newRow("damaged") << int(SQLITE_CORRUPT) << "已损坏";
        QTest::newRow("not a database") << int(SQLITE_NOTADB) << "已损坏";
        // SQLITE_BUSY_TIMEOUT carries SQLITE_BUSY in its low byte and is expected to read the same
        // as a plain lock.
        QTest::newRow("extended code") << int(SQLITE_BUSY_TIMEOUT) << "另一台工作站正在写入数据";
        QTest::newRow("anything else") << int(SQLITE_ERROR) << "数据库操作失败";
    }
    void missingTablesAndColumnsAreNamed()
    {
        const QString dir = newDir();
        testing::makeStore(dir);
        const auto opened = testing::openStore(dir);
        Store &s = *opened;
        // A server's data are a database, not files.
        const QString where = testing::onServer() ? QStringLiteral("数据库") : QStringLiteral("数据文件");
        for (const auto &[sql, says] : {std::pair{"select * from 没有的表", "中没有表“没有的表”"},
                                        std::pair{"select 没有的列 from 会员表", "中没有字段“没有的列”"}}) {
            try {
                Query(s, QString::fromUtf8(sql)).exec();
                QFAIL("a missing object was read");
            } catch (const DbError &e) {
                QVERIFY2(e.message().startsWith(where + QString::fromUtf8(says)), qPrintable(e.message()));
                // The engine's English "no such" wording is never passed on to the user.
                QVERIFY(!e.message().contains(QStringLiteral("no such")));
            }
        }
    }
    void messagesOfEngineFailures()
    {
        if (testing::onServer())
            QSKIP("about SQLite's result codes");
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString dir = newDir();
        makeStore(dir);
        Store s(dir);
        // engineError is called directly with made-up engine words and the path of the third data
        // file, so every result code can be tested without producing the failure.
        const DbError e = s.engineError(code, QStringLiteral("engine words"), QStringLiteral("select 1"),
                                        s.filePath(dataFiles().at(2)));
        QVERIFY2(e.message().startsWith(says) || e.message().contains(says), qPrintable(e.message()));
        // The message leaves out the engine's words but names the error log. The code and
        // statement stay on the error, and the engine's words reach the log.
        QVERIFY(!e.message().contains(QStringLiteral("engine words")));
        QVERIFY(e.message().contains(Store::errorLogName()));
        QCOMPARE(e.engineCode(), code);
        QCOMPARE(e.statement(), QStringLiteral("select 1"));
        QVERIFY(errorLog(dir).contains(QStringLiteral("engine words")));
    }

    void valuesReadAsTheQtDriverReadsThem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("member row") << "select * from 会员表";
        QTest::newRow("view") << "select * from 会员消费表";
        // Covers integer, real, text, NULL, empty text, blob, aggregates and a mixed-case alias.
        QTest::newRow("expressions") << "select 1 as a, 2.5 as b, 'x' as c, null as d, '' as e, x'00ff' as f, "
                                        "sum(金额) as 总额, count(*) AS Anzahl from 会员表";
        // No row matches, so only the column names can be compared.
        QTest::newRow("empty result") << "select 卡号, 1 as n, 金额 from 会员表 where 卡号='无'";
        QTest::newRow("quoted name") << "select 卡号 as \"卡 号\" from 会员表";
        QTest::newRow("operators") << "select * from 用户表";
    }
    void valuesReadAsTheQtDriverReadsThem()
    {
        if (testing::onServer())
            QSKIP("compares with Qt's SQLite driver on a data folder");
        QFETCH(QString, sql);
        const QString dir = newDir();
        makeStore(dir);
        Store s(dir);
        // Card 2 has a NULL name and card 1 an empty 说明, so NULL and empty text are told apart in
        // the checks.
        Query(s, QStringLiteral("insert into 会员表 (卡号,姓名,金额,有效次数,说明) values('1','甲',12.5,3,''),('2',null,100,0,'备注')")).exec();
        Query(s, QStringLiteral("insert into 储值流水表 (流水号,会员卡号,标志,充值金额) values(1,'1','充值',12.5)")).exec();
        Query q(s, sql);
        q.exec();
        // Runs the same SQL through Qt's driver on the store's connection, as the reference for
        // every field.
        QSqlQuery &r = s.prepared(sql);
        QVERIFY(r.exec());
        QCOMPARE(q.columns().size(), r.record().count());
        int n = 0;
        while (r.next()) {
            // For each row: field names, field meta types, table names, value types, values,
            // nullness, and q.value by column and row all match.
            const QSqlRecord want = r.record(), got = q.row(n);
            QCOMPARE(got.count(), want.count());
            for (int i = 0; i < want.count(); ++i) {
                const QString where = QStringLiteral("row %1 column %2").arg(n).arg(want.fieldName(i));
                QVERIFY2(got.fieldName(i) == want.fieldName(i), qPrintable(where));
                QVERIFY2(got.field(i).metaType() == want.field(i).metaType(), qPrintable(where));
                QVERIFY2(got.field(i).tableName() == want.field(i).tableName(), qPrintable(where));
                QVERIFY2(got.value(i).metaType() == want.value(i).metaType(), qPrintable(where + QStringLiteral(" type")));
                QVERIFY2(got.value(i) == want.value(i), qPrintable(where + QStringLiteral(" value")));
                QVERIFY2(got.value(i).isNull() == want.value(i).isNull(), qPrintable(where + QStringLiteral(" null")));
                QCOMPARE(q.value(i, n), want.value(i));
            }
            ++n;
        }
        // finish() releases the reference statement before the row counts are compared.
        r.finish();
        QCOMPARE(q.size(), n);
        // Columns of an empty result are known too.
        for (int i = 0; i < r.record().count(); ++i)
            QCOMPARE(q.columns().at(i), r.record().fieldName(i));
    }

    void statementsOutsideTheStoreStopTheProgram()
    {
        if (testing::onServer())
            QSKIP("about SQLite statements on a data folder");
        const QString dir = newDir();
        makeStore(dir);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // MEMBERCARD_STRICT_STORE=1 is set only in the children's environment.
        env.insert(QStringLiteral("MEMBERCARD_STRICT_STORE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        for (const QString &how : {QStringLiteral("--through"), QStringLiteral("--around")}) {
            p.start(QCoreApplication::applicationFilePath(), {how, dir});
            QVERIFY(p.waitForFinished(30000));
            const QByteArray err = p.readAllStandardError();
            // --through uses only the store, prepareRaw included, and exits 0. --around runs a
            // QSqlQuery on the store's connection directly and must crash, with the statement's
            // text on standard error.
            if (how == QLatin1String("--through")) {
                QCOMPARE(p.exitStatus(), QProcess::NormalExit);
                QCOMPARE(p.exitCode(), 0);
            } else {
                QCOMPARE(p.exitStatus(), QProcess::CrashExit);
                QVERIFY2(err.contains("select 42 from 会员表"), err.constData());
            }
        }
    }
};

// Holds the write lock of dir until a line arrives on standard input.
static int holdLock(const QString &dir)
{
    // Prints "locked" only after the insert inside the transaction, so the write lock is taken by
    // then. It then blocks until a line arrives and returns without commit.
    Store s(dir);
    Transaction tx(s);
    Query(s, QStringLiteral("insert into 问题记录表 (问题主题) values('占用')")).exec();
    QTextStream(stdout) << "locked" << Qt::endl;
    QTextStream in(stdin);
    in.readLine();
    return 0;
}

// Runs statements through the store (a raw one included), or one around it.
static int runStatements(const QString &dir, bool around)
{
    Store s(dir);
    Query(s, QStringLiteral("select count(*) from 会员表")).exec();
    // A raw statement from prepareRaw still counts as going through the store. It is stepped to
    // the end, then reset and its bindings cleared.
    sqlite3_stmt *st = s.prepareRaw(QStringLiteral("select id from 会员表 where 卡号=?1"));
    sqlite3_bind_text(st, 1, "1", -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // Only in --around mode does a statement go to the store's connection without the store.
    if (around) {
        QSqlQuery q(s.db());
        q.exec(QStringLiteral("select 42 from 会员表"));
    }
    return 0;
}

int main(int argc, char **argv)
{
    // With --hold or --through/--around and a folder, the binary acts as the child process for the
    // tests above. A store Error there is printed to standard error and gives exit code 1. Any
    // other arguments run the test class.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 3 && args.at(1) == QLatin1String("--hold"))
            return holdLock(args.at(2));
        if (args.size() == 3 && (args.at(1) == QLatin1String("--through") || args.at(1) == QLatin1String("--around")))
            return runStatements(args.at(2), args.at(1) == QLatin1String("--around"));
    } catch (const Error &e) {
        QTextStream(stderr) << e.message() << '\n';
        return 1;
    }
    TestEngine t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_engine.moc"

// Tests of the data store: serial numbers (also between processes), number and
// date-time text, statements with awkward values, scrambled text, defaults,
// the joined view, transactions and the delivered-data writer.
#include "store/delivered.h"
#include "store/errors.h"
#include "store/money.h"
#include "store/oplog.h"
#include "store/password.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/scramble.h"
#include "store/serial.h"
#include "store/store.h"
#include "store/textforms.h"
#include "testing/backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace store;

namespace {

// Reads the serial counter as text. Each committed drawSerial advances it, so the tests compare it
// with "0", "1" or the total number of draws.
QString serialCounter(Store &s)
{
    return Query(s, QStringLiteral("select 流水号 from 系统参数表")).exec().text(QStringLiteral("流水号"));
}

// Hashes, with SHA-256, the contents of every data file of the set in dataFiles() order, from the
// given folder. A file that cannot be opened adds nothing. Equal digests before and after a step
// show that no data file changed.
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

} // namespace

// The temporary directory lives as long as the test object and holds one data folder per test
// function.
class TestStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The folder of the test that is running, set anew by init().
    QString m_dir;

private slots:
    // init() runs before each test function. The static counter gives every test its own new
    // folder (data1, data2, …) with a freshly made store, so rows written by one test are never
    // seen by another.
    void init()
    {
        static int n = 0;
        m_dir = m_tmp.filePath(QStringLiteral("data%1").arg(++n));
        QDir().mkpath(m_dir);
        testing::makeStore(m_dir);
    }

    // A new store's counter is "0". The first draw inside a transaction returns 1, and only the
    // commit leaves the counter at "1".
    void serialDrawStartsAtOne()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        QCOMPARE(serialCounter(s), QStringLiteral("0"));
        Transaction tx(s);
        QCOMPARE(drawSerial(s), 1);
        tx.commit();
        QCOMPARE(serialCounter(s), QStringLiteral("1"));
    }

    // Drawing with no transaction open throws DbError and leaves the counter untouched.
    void serialDrawOutsideTransactionIsRefused()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        QVERIFY_THROWS_EXCEPTION(DbError, drawSerial(s));
        QCOMPARE(serialCounter(s), QStringLiteral("0"));
    }

    // Starts three copies of this same test program in worker mode (see main), all drawing from
    // one folder at once, 150 serials each. Every number may appear only once, so the test ends
    // with 450 distinct numbers and a counter of "450".
    void serialDrawsOfSeveralProcessesNeverRepeat()
    {
        const int processes = 3, draws = 150;
        QList<QProcess *> workers;
        for (int i = 0; i < processes; ++i) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--draw"), QString::number(draws), m_dir});
            workers << p;
        }
        QSet<qint64> seen;
        for (QProcess *p : workers) {
            // Each worker gets up to two minutes, and it must exit with 0; main returns 1 when a
            // draw fails.
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
            const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
            for (const QByteArray &l : lines) {
                if (l.isEmpty())
                    continue;
                const qint64 n = l.toLongLong();
                // A repeated number would mean two processes read the same counter value before
                // either one wrote it back.
                QVERIFY2(!seen.contains(n), qPrintable(QStringLiteral("serial %1 drawn twice").arg(n)));
                seen.insert(n);
            }
        }
        QCOMPARE(seen.size(), processes * draws);
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        QCOMPARE(serialCounter(s), QString::number(processes * draws));
    }

    // numText writes the shortest decimal text. 0.1 + 0.2 must give "0.3", not the full binary
    // value, whole numbers carry no decimal point, and -0.0 gives "0" with no sign.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal") << 1234.5 << "1234.5";
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("no noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("two decimals") << 12.05 << "12.05";
        QTest::newRow("negative") << -30.0 << "-30";
        QTest::newRow("negative zero") << -0.0 << "0";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(numText(value), text);
    }

    // parseAmount turns amount text into cents. It allows at most two decimals, a bare leading or
    // trailing dot and blanks around the number. Rows with cents -1 must throw ConversionError.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents"); // -1: refused
        QTest::newRow("whole") << "100" << qint64(10000);
        QTest::newRow("one decimal") << "0.5" << qint64(50);
        // "100.01" gives 100 × 100 + 1 = 10001 cents. "1.005" has a third decimal and is refused
        // rather than rounded.
        QTest::newRow("two decimals") << "100.01" << qint64(10001);
        QTest::newRow("leading dot") << ".25" << qint64(25);
        QTest::newRow("trailing dot") << "7." << qint64(700);
        QTest::newRow("blanks around") << " 8 " << qint64(800);
        QTest::newRow("three decimals") << "1.005" << qint64(-1);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("exponent") << "1e3" << qint64(-1);
    }
    void typedAmounts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        if (cents < 0)
            QVERIFY_THROWS_EXCEPTION(ConversionError, parseAmount(text, QStringLiteral("金额")));
        else
            QCOMPARE(parseAmount(text, QStringLiteral("金额")), cents);
    }

    // storedMoney reads an empty field as 0 and "0.3" as 30 cents. storedCount accepts "3.0" as 3
    // but refuses the fraction "2.5", and text with a unit such as "12元" is refused.
    void storedNumbers()
    {
        QCOMPARE(storedMoney(QString()), 0);
        QCOMPARE(storedMoney(QStringLiteral("0.3")), 30);
        QCOMPARE(storedCount(QStringLiteral("3.0")), 3);
        QVERIFY_THROWS_EXCEPTION(ConversionError, storedMoney(QStringLiteral("12元")));
        QVERIFY_THROWS_EXCEPTION(ConversionError, storedCount(QStringLiteral("2.5")));
    }

    // shiftStart joins the business hour to the date as "yyyy-MM-dd HH:mm:ss". The query compares
    // cashier times with ">", so the row at 07:59:00 falls before the shift and only serial 2 at
    // 08:00:01 is in it.
    void shiftStartAndTheRowsInIt()
    {
        const QString start = shiftStart(QStringLiteral("08:00"), QDate(2009, 9, 9));
        QCOMPARE(start, QStringLiteral("2009-09-09 08:00:00"));
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        // Two journal rows, one a minute before the shift start and one a second after it.
        for (const auto &[serial, time] : {std::pair{1, "2009-09-09 07:59:00"}, std::pair{2, "2009-09-09 08:00:01"}})
            Query(s, QStringLiteral("insert into 储值流水表 (流水号,会员卡号,收银时间,标志) values(:lsh,'1',:t,'充值')"))
                .bind(QStringLiteral(":lsh"), serial)
                .bind(QStringLiteral(":t"), QString::fromUtf8(time))
                .exec();
        Query q(s, QStringLiteral("select 流水号 from 储值流水表 where 收银时间 >:sj"));
        q.bind(QStringLiteral(":sj"), start).exec();
        QCOMPARE(q.size(), 1);
        QCOMPARE(q.text(QStringLiteral("流水号")), QStringLiteral("2"));
        QVERIFY(isBusinessHour(QStringLiteral("08:00")));
        QVERIFY(!isBusinessHour(QStringLiteral("8点")));
    }

    // A business hour is H:mm or HH:mm, with hours 0–23, two-digit minutes 00–59 and blanks
    // trimmed. "8:00" still starts the shift at "08:00:00", so it compares as text the same way as
    // "08:00".
    void businessHours_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("start");  // empty: not a business hour
        QTest::newRow("HH:mm") << "08:00" << "2009-09-09 08:00:00";
        QTest::newRow("H:mm compares like HH:mm") << "8:00" << "2009-09-09 08:00:00";
        QTest::newRow("blanks") << " 23:59 " << "2009-09-09 23:59:00";
        QTest::newRow("hour 24") << "24:00" << "";
        QTest::newRow("minute 60") << "08:60" << "";
        QTest::newRow("one-digit minute") << "8:0" << "";
        QTest::newRow("seconds") << "08:00:00" << "";
        QTest::newRow("empty") << "" << "";
    }
    void businessHours()
    {
        QFETCH(QString, hour);
        QFETCH(QString, start);
        QCOMPARE(isBusinessHour(hour), !start.isEmpty());
        // A business hour that is no time starts the shift at midnight.
        QCOMPARE(shiftStart(hour, QDate(2009, 9, 9)), start.isEmpty() ? QStringLiteral("2009-09-09 00:00:00") : start);
    }

    // Turns the data folder into an earlier version's files, which lack the version table and two
    // indexes, and adds a duplicate customer number. Opening must still succeed. The member index
    // is built again, while the unique customer index cannot be built and is only reported.
    void filesOfAnEarlierVersionGetTheNewIndexes()
    {
        // The earlier version exists only as files of a data folder, so the server backend skips
        // this test.
        if (testing::onServer())
            QSKIP("an earlier version's data exist only as files of a data folder");
        {
            const auto opened = testing::openStore(m_dir);
            Store &s = *opened;
            // Files without a version record count as the earlier version.
            Query(s, QStringLiteral("drop table main.数据版本表")).exec();
            Query(s, QStringLiteral("drop index main.会员表_姓名")).exec();
            Query(s, QStringLiteral("drop index customer.客户档案表_编号")).exec();
            // Two customers with one number: the unique index cannot be built.
            Query(s, QStringLiteral("insert into 客户档案表 (客户编号) values('20261212080000'),('20261212080000')")).exec();
        }
        const auto opened = testing::openStore(m_dir);  // opens in spite of the index it cannot build
        Store &s = *opened;
        // Looks the index up in sqlite_master of the given attached schema ("main" or "customer").
        auto indexExists = [&](const QString &schema, const QString &name) {
            Query q(s, QStringLiteral("select 1 from %1.sqlite_master where type='index' and name=:n").arg(schema));
            return !q.bind(QStringLiteral(":n"), name).exec().empty();
        };
        QVERIFY(indexExists(QStringLiteral("main"), QStringLiteral("会员表_姓名")));
        QVERIFY(!indexExists(QStringLiteral("customer"), QStringLiteral("客户档案表_编号")));
        // addMissingIndexes reports each index it could not build as its name followed by a
        // full-width colon and further text.
        QVERIFY(addMissingIndexes(s).first().startsWith(QStringLiteral("客户档案表_编号：")));
    }

    void keptStatementsStartClean()
    {
        // Statements are kept prepared between runs: a parameter that a run
        // leaves unbound must read as null, not as the last run's value, and
        // a failed run must not leave the statement busy.
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        const QString sql = QStringLiteral("select :a as a, :b as b");
        // Both queries use the same statement text, so the second reuses the kept statement that
        // the first one bound.
        Query first(s, sql);
        first.bind(QStringLiteral(":a"), 1).bind(QStringLiteral(":b"), 2).exec();
        QCOMPARE(first.text(QStringLiteral("b")), QStringLiteral("2"));
        Query second(s, sql);
        second.bind(QStringLiteral(":a"), 3).exec();
        QCOMPARE(second.text(QStringLiteral("a")), QStringLiteral("3"));
        // The second run binds only ":a", so "b" must read as null and not as the 2 left over from
        // the first run.
        QVERIFY(second.row().value(QStringLiteral("b")).isNull());
        // This statement fails. The union query after it then checks that the failure did not
        // leave a kept statement busy.
        QVERIFY_THROWS_EXCEPTION(DbError, Query(s, QStringLiteral("select nosuchcolumn from 会员表")).exec());
        Query values(s, QStringLiteral("select 1 as x union all select 2"));
        // execValues gives every row as a list of values: here two rows, 1 and 2.
        QCOMPARE(values.execValues().values(), (QList<QVariantList>{{1}, {2}}));
    }

    // receiptTime drops the seconds, and fileDateText gives yy-MM-dd. 2009-09-09 is a Wednesday,
    // and nowText has the 19-character form "yyyy-MM-dd HH:mm:ss".
    void textForms()
    {
        QCOMPARE(receiptTime(QStringLiteral("2009-09-09 08:07:06")), QStringLiteral("2009-09-09 08:07"));
        QCOMPARE(fileDateText(QDate(2009, 9, 8)), QStringLiteral("09-09-08"));
        QCOMPARE(weekdayText(QDate(2009, 9, 9)), QStringLiteral("星期三"));
        QCOMPARE(nowText().size(), 19);
        QCOMPARE(todayText(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }

    // A remark full of quotes and SQL text is bound as a parameter. It must come back exactly as
    // it was, and the member table must still exist to be read.
    void remarkWithQuoteIsStoredIntact()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        const QString remark = QStringLiteral("O'Brien's 卡'); drop table 会员表; --");
        Query(s, QStringLiteral("insert into 会员表 (卡号,说明) values('q1',:sm)")).bind(QStringLiteral(":sm"), remark).exec();
        Query q(s, QStringLiteral("select 说明 from 会员表 where 卡号=:kh"));
        QCOMPARE(q.bind(QStringLiteral(":kh"), QStringLiteral("q1")).exec().text(QStringLiteral("说明")), remark);
    }

    // scramble writes two upper-case hex digits per byte, so "abc" gives 6 characters. unscramble
    // ignores a trailing odd digit and surrounding blanks, maps empty to empty and throws on
    // non-hex text.
    void scrambledText()
    {
        const QString abc = scramble(QStringLiteral("abc"));
        QCOMPARE(abc.size(), 6);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{6}$")).match(abc).hasMatch());
        QCOMPARE(unscramble(abc), QStringLiteral("abc"));
        QCOMPARE(unscramble(abc + QLatin1Char('7')), QStringLiteral("abc"));
        QCOMPARE(unscramble(QLatin1Char(' ') + abc + QLatin1Char(' ')), QStringLiteral("abc"));
        QCOMPARE(scramble(QString()), QString());
        QCOMPARE(unscramble(QString()), QString());
        QVERIFY_THROWS_EXCEPTION(ConversionError, unscramble(QStringLiteral("ZZ")));

        // Nine or more GBK bytes: byte 8 is combined with key byte 0 again.
        const QString plain = QStringLiteral("会员卡管理系统");
        // Seven characters of two GBK bytes each give 14 bytes and so 28 hex digits.
        const QByteArray gbk = toGbk(plain);
        QCOMPARE(gbk.size(), 14);
        const QString sc = scramble(plain);
        QCOMPARE(sc.size(), 28);
        // XOR of the first hex pair with the first plain byte recovers key byte 0. The pair at
        // offset 16 belongs to byte 8, and it must give the same key byte.
        const uint key0 = sc.mid(0, 2).toUInt(nullptr, 16) ^ uchar(gbk.at(0));
        QCOMPARE(sc.mid(16, 2).toUInt(nullptr, 16) ^ uchar(gbk.at(8)), key0);
        QCOMPARE(unscramble(sc), plain);
    }

    // A member row inserted with only a card number must get all the defaults: money and count
    // fields 0, flags false, status 正常, no last consumption time, and a creation time in
    // dateTimeFormat within a minute of now.
    void memberRowDefaults()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        Query(s, QStringLiteral("insert into 会员表 (卡号) values('d1')")).exec();
        const QSqlRecord r = Query(s, QStringLiteral("select * from 会员表 where 卡号='d1'")).exec().row();
        for (const char *col : {"金额", "开卡额", "充值总额", "赠送总额", "消费总额", "误收总额", "有效次数", "使用次数"})
            QCOMPARE(storedMoney(fieldText(r, QString::fromUtf8(col))), 0);
        for (const char *col : {"订阅短信", "是记次卡", "已稽核"})
            QVERIFY(!fieldTrue(r, QString::fromUtf8(col)));
        QCOMPARE(fieldText(r, QStringLiteral("状态")), QStringLiteral("正常"));
        QCOMPARE(fieldText(r, QStringLiteral("最后一次消费时间")), QString());
        const QDateTime created = QDateTime::fromString(fieldText(r, QStringLiteral("创建时间")),
                                                        QString::fromLatin1(dateTimeFormat));
        QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTime())) < 60);
    }

    // Card numbers are unique, and so are own numbers. An empty own number may appear on any
    // number of cards.
    void uniqueCardNumberAndOwnNumber()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        Query(s, QStringLiteral("insert into 会员表 (卡号,自编号) values('u1','A1')")).exec();
        QVERIFY_THROWS_EXCEPTION(DbError, Query(s, QStringLiteral("insert into 会员表 (卡号) values('u1')")).exec());
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 Query(s, QStringLiteral("insert into 会员表 (卡号,自编号) values('u2','A1')")).exec());
        // Cards without an own number do not clash with each other.
        Query(s, QStringLiteral("insert into 会员表 (卡号,自编号) values('u3','')")).exec();
        Query(s, QStringLiteral("insert into 会员表 (卡号,自编号) values('u4','')")).exec();
    }

    // The view 会员消费表 lists only members that have journal rows. Journal columns that share a
    // member column's name appear as Expr1 to Expr4, and those are looked up case-insensitively.
    // 说明, 有效次数 and 消费次数 (the member's 使用次数, 4) come from the member row.
    void joinedViewNames()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        Query(s, QStringLiteral("insert into 会员表 (卡号,说明,有效次数,使用次数) values('v1','会员备注',9,4)")).exec();
        Query(s, QStringLiteral("insert into 会员表 (卡号) values('v2')")).exec();
        Query(s, QStringLiteral("insert into 储值流水表 (流水号,会员卡号,说明,有效次数,标志,已稽核,稽核人) "
                                "values(7,'v1','流水备注',-3,'消费',-1,'张三')"))
            .exec();
        Query q(s, QStringLiteral("select * from 会员消费表"));
        q.exec();
        QCOMPARE(q.size(), 1); // the member without journal rows is not listed
        QCOMPARE(q.text(QStringLiteral("Expr1")), QStringLiteral("流水备注"));
        QCOMPARE(q.text(QStringLiteral("expr1")), QStringLiteral("流水备注"));
        QCOMPARE(q.text(QStringLiteral("EXPR2")), QStringLiteral("-3"));
        // 已稽核 was stored as -1, which isTrue must read as true.
        QVERIFY(isTrue(q.row().value(QStringLiteral("expr3"))));
        QCOMPARE(q.text(QStringLiteral("Expr4")), QStringLiteral("张三"));
        QCOMPARE(q.text(QStringLiteral("说明")), QStringLiteral("会员备注"));
        QCOMPARE(q.text(QStringLiteral("有效次数")), QStringLiteral("9"));
        QCOMPARE(q.text(QStringLiteral("消费次数")), QStringLiteral("4"));
        // Asking for a column the view does not have throws DbError instead of returning an empty
        // value.
        QVERIFY_THROWS_EXCEPTION(DbError, q.text(QStringLiteral("expr9")));
    }

    // One transaction writes to three files and then fails on its last statement. The rollback
    // must undo all three writes, and on a data folder every data file must end byte for byte as
    // it was before.
    void failedTransactionLeavesEveryFileAsItWas()
    {
        const QByteArray before = folderDigest(m_dir);
        {
            const auto opened = testing::openStore(m_dir);
            Store &s = *opened;
            try {
                Transaction tx(s);
                const qint64 n = drawSerial(s); // system-parameter file
                Query(s, QStringLiteral("insert into 储值流水表 (流水号,会员卡号,标志) values(:lsh,'t1','充值')"))
                    .bind(QStringLiteral(":lsh"), n)
                    .exec(); // member file
                writeLog(s, eventSevere, QStringLiteral("测试"), QStringLiteral("管理员"),
                         QStringLiteral("前台收银")); // log file
                Query(s, QStringLiteral("update 会员表 set 没有的列=1")).exec(); // fails half-way
                tx.commit();
                // Reached only if the update did not throw. It fails the test because the commit
                // should never have run.
                QFAIL("the failing statement did not throw");
            } catch (const DbError &e) {
                // The DbError carries the text of the statement that failed.
                QVERIFY(e.statement().contains(QStringLiteral("没有的列")));
            }
            // The counter, the journal and the log are back to their empty state, even though each
            // was written before the failure.
            QCOMPARE(serialCounter(s), QStringLiteral("0"));
            QVERIFY(Query(s, QStringLiteral("select * from 储值流水表")).exec().empty());
            QVERIFY(Query(s, QStringLiteral("select * from 操作日志表")).exec().empty());
        }
        // The byte-level comparison of files only makes sense for a data folder.
        if (!testing::onServer())
            QCOMPARE(folderDigest(m_dir), before);
    }

    // writeLog with eventSevere stores the type 严重警告. The overload without an event leaves the
    // type null and still stores the description, user, computer and a 19-character time.
    void operationLogForms()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        writeLog(s, eventSevere, QStringLiteral("删除了用户张三"), QStringLiteral("管理员"),
                 QStringLiteral("财务室"));
        writeLog(s, QStringLiteral("修改了付款方式"), QStringLiteral("管理员"), QStringLiteral("财务室"));
        Query q(s, QStringLiteral("select 事件类型,事件描述,用户,计算机,操作时间 from 操作日志表 order by id"));
        q.exec();
        QCOMPARE(q.size(), 2);
        QCOMPARE(q.text(QStringLiteral("事件类型"), 0), QStringLiteral("严重警告"));
        QVERIFY(q.row(1).isNull(QStringLiteral("事件类型")));
        QCOMPARE(q.text(QStringLiteral("事件描述"), 1), QStringLiteral("修改了付款方式"));
        QCOMPARE(q.text(QStringLiteral("计算机"), 1), QStringLiteral("财务室"));
        QCOMPARE(q.text(QStringLiteral("操作时间"), 1).size(), 19);
    }

    // The delivered data must contain a user whose stored password is not the plain password yet
    // still verifies, with the listed rights set and not disabled. It must also hold one cashier
    // point, one payment method, one shift note, the system parameters with a scrambled contact,
    // and more than 3000 area prefixes.
    void deliveredRows()
    {
        const auto opened = testing::openStore(m_dir);
        Store &s = *opened;
        const QSqlRecord op = Query(s, QStringLiteral("select * from 用户表 where 用户名=:yhm"))
                                  .bind(QStringLiteral(":yhm"), QString::fromUtf8(deliveredUser))
                                  .exec()
                                  .row();
        QVERIFY(verifyPassword(fieldText(op, QStringLiteral("口令")), QString::fromUtf8(deliveredPassword)));
        QVERIFY(!verifyPassword(fieldText(op, QStringLiteral("口令")), QStringLiteral("wrong")));
        QVERIFY(fieldText(op, QStringLiteral("口令")) != QString::fromUtf8(deliveredPassword));
        for (const char *right : {"用户设置", "初始化数据库", "删除客户档案", "会员卡发行"})
            QVERIFY(fieldTrue(op, QString::fromUtf8(right)));
        QVERIFY(!fieldTrue(op, QStringLiteral("是否停用")));
        QCOMPARE(Query(s, QStringLiteral("select * from 收银点表 where 收银点名称='前台收银'")).exec().size(), 1);
        QCOMPARE(Query(s, QStringLiteral("select * from 付款方式表 where 付款方式='现金'")).exec().size(), 1);
        QCOMPARE(Query(s, QStringLiteral("select * from 交班备注表")).exec().size(), 1);
        const QSqlRecord p = Query(s, QStringLiteral("select * from 系统参数表")).exec().row();
        QCOMPARE(fieldText(p, QStringLiteral("营业时间")), QStringLiteral("08:00"));
        QCOMPARE(fieldText(p, QStringLiteral("页脚位置")), QStringLiteral("193"));
        QCOMPARE(fieldText(p, QStringLiteral("前台显示会员数量")), QStringLiteral("50"));
        QVERIFY(!unscramble(fieldText(p, QStringLiteral("联系人"))).isEmpty());
        Query area(s, QStringLiteral("select 地名 from 身份证字头表 where 字头=:zt"));
        QCOMPARE(area.bind(QStringLiteral(":zt"), QStringLiteral("110101")).exec().text(QStringLiteral("地名")),
                 QStringLiteral("北京市东城区"));
        QVERIFY(Query(s, QStringLiteral("select count(*) as n from 身份证字头表")).exec().text(QStringLiteral("n")).toInt()
                > 3000);
    }

    // Making a store in a folder that already has data throws DbError. Afterwards there is still
    // one user, and on a data folder no file has changed.
    void makestoreRefusesAFolderWithData()
    {
        const QByteArray before = folderDigest(m_dir);
        QVERIFY_THROWS_EXCEPTION(DbError, testing::makeStore(m_dir));
        {
            const auto opened = testing::openStore(m_dir);
            QCOMPARE(Query(*opened, QStringLiteral("select count(*) as n from 用户表")).exec().text(QStringLiteral("n")),
                     QStringLiteral("1"));
        }
        if (testing::onServer())
            return; // the rest is about single files of a data folder
        QCOMPARE(folderDigest(m_dir), before);
        // One file of the set is enough to refuse.
        const QString other = m_tmp.filePath(QStringLiteral("one-file"));
        QDir().mkpath(other + QStringLiteral("/Dll"));
        QFile f(other + QStringLiteral("/Dll/Mwic_30.dll"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        QVERIFY_THROWS_EXCEPTION(DbError, makeStore(other));
        QVERIFY(!QFile::exists(other + QStringLiteral("/print.dll")));
    }

    // Opening a folder with no data throws DbError and writes no data file there.
    void openingAFolderWithoutDataFails()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, testing::openStore(m_tmp.filePath(QStringLiteral("empty"))));
        QVERIFY(!QFile::exists(m_tmp.filePath(QStringLiteral("empty/print.dll"))));
    }
};

// Worker mode for the multi-process test: draws N serial numbers, each in its
// own transaction on its own connection, and prints them.
static int drawWorker(int n, const QString &dir)
{
    const auto opened = testing::openStore(dir);
    Store &s = *opened;
    QTextStream out(stdout);
    for (int i = 0; i < n; ++i) {
        // Each draw is committed on its own, so the other workers see the advanced counter before
        // this worker draws again.
        Transaction tx(s);
        const qint64 serial = drawSerial(s);
        tx.commit();
        out << serial << '\n';
    }
    return 0;
}

// With the arguments "--draw N folder", the program runs as a worker for the multi-process test.
// It prints an Error's message to stderr and exits with 1 if a draw fails. Without those arguments
// it runs the tests.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Four arguments: the program path, "--draw", the number of draws and the folder.
    if (args.size() == 4 && args.at(1) == QLatin1String("--draw")) {
        try {
            return drawWorker(args.at(2).toInt(), args.at(3));
        } catch (const Error &e) {
            QTextStream(stderr) << e.message() << '\n';
            return 1;
        }
    }
    TestStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_store.moc"

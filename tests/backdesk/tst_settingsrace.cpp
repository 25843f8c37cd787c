// Two back offices on one server add the same cash point, card type or
// payment method at once: the one that loses the race (its check passed
// before the other committed, its insert then meets the unique index) is
// told it is a duplicate, as when it loses the check, and writes nothing.
#include "settingsops.h"

#include "testing/backend.h"

#include "store/delivered.h"
#include "store/query.h"
#include "store/store.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace backdesk::settings;

class SettingsRaceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void losingTheRaceIsADuplicate_data();
    void losingTheRaceIsADuplicate();
};

void SettingsRaceTest::initTestCase()
{
    if (!testing::onServer())
        QSKIP("needs the test server (MEMBERCARD_TEST_SERVER)");
}

void SettingsRaceTest::losingTheRaceIsADuplicate_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("cash point") << "logod.收银点表" << "收银点名称";
    QTest::newRow("card type") << "lxcs.会员类型表" << "卡名称";
    QTest::newRow("payment method") << "lxcs.付款方式表" << "付款方式";
}

void SettingsRaceTest::losingTheRaceIsADuplicate()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QTemporaryDir dir;
    testing::makeStore(dir.path());
    auto s = testing::openStore(dir.path());
    signin::Session session{*s, *signin::Operator::load(*s, QString::fromLatin1(store::deliveredUser)),
                            QStringLiteral("财务室")};
    const QString name = QStringLiteral("同名");
    const std::function<Change()> add = [&] {
        if (table.endsWith(QStringLiteral("收银点表")))
            return addCashPoint(session, name);
        if (table.endsWith(QStringLiteral("付款方式表")))
            return addPaymentMethod(session, name, true, false);
        CardType t;
        t.name = name;
        t.start = QDate(2026, 1, 1);
        t.end = QDate(2027, 1, 1);
        return addCardType(session, t);
    };
    const auto count = [&](const QString &sql) {
        return store::Query(*s, sql).bind(QStringLiteral(":mc"), name).exec().value(0).toInt();
    };
    const int logRows = count(QStringLiteral("select count(*) from 操作日志表 where :mc <> ''"));

    // The other back office: its row is inserted at once and committed two
    // seconds later, after this one's check has found nothing.
    QProcess other;
    other.start(QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                 QStringLiteral("-d"), testing::place(dir.path()).server, QStringLiteral("-c"),
                 QStringLiteral("begin; insert into %1 (%2) values('%3'); select pg_sleep(2); commit;")
                     .arg(table, column, name)});
    QVERIFY(other.waitForStarted());
    QTest::qWait(800);
    QElapsedTimer took;
    took.start();
    QCOMPARE(add(), Change::Duplicate);
    QVERIFY2(took.elapsed() > 300, "the insert did not wait for the other transaction");
    QVERIFY(other.waitForFinished(10000));
    QCOMPARE(other.exitCode(), 0);

    QCOMPARE(count(QStringLiteral("select count(*) from %1 where %2=:mc").arg(table, column)), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from 操作日志表 where :mc <> ''")), logRows);
    // Losing the check says the same.
    QCOMPARE(add(), Change::Duplicate);
}

QTEST_MAIN(SettingsRaceTest)
#include "tst_settingsrace.moc"

// Tests of the member-record, customer and operator changes racing another
// workstation: another workstation's open transaction holds the number the
// change is about to write; once it commits, the change ends as its own check
// would have ended it (the own number refused, the next free customer number
// taken, the operator name refused), on a data folder as on a server.
#include "racing.h"

#include "records/customers.h"
#include "records/memberrecord.h"
#include "signin/accounts.h"

#include "store/query.h"
#include "store/store.h"
#include "testing/backend.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using store::Query;

class RecordLocksTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_dir;

private slots:
    void init()
    {
        static int n = 0;
        m_dir = m_tmp.filePath(QString::number(++n));
        QDir().mkpath(m_dir);
        testing::makeStore(m_dir);
        const auto s = testing::openStore(m_dir);
        Query(*s, QStringLiteral("insert into 会员表 (卡号,自编号,姓名,状态) values('1001','A1','张三','正常')")).exec();
    }

    void losingTheRaceEndsAsTheCheck_data()
    {
        QTest::addColumn<QString>("held");     // what the other workstation writes
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("member record: own number")
            << QStringLiteral("insert into 会员表 (卡号,自编号,姓名,状态) values('2002','B2','王五','正常')") << 0
            << QStringLiteral("taken");
        QTest::newRow("customer: number")
            << QStringLiteral("insert into 客户档案表 (客户编号,客户名称) values('20240101120000','王五')") << 1
            << QStringLiteral("20240101120001");
        QTest::newRow("operator: user name")
            << QStringLiteral("insert into 用户表 (用户名,口令,姓名) values('xiaoli','','小李')") << 2
            << QStringLiteral("duplicate");
    }
    void losingTheRaceEndsAsTheCheck()
    {
        QFETCH(QString, held);
        QFETCH(int, which);
        QFETCH(QString, outcome);
        std::function<QString(store::Store &)> op;
        switch (which) {
        case 0:
            op = [](store::Store &s) {
                records::MemberEdit e;
                e.cardNumber = QStringLiteral("1001");
                e.name = QStringLiteral("张三");
                e.ownNumber = QStringLiteral("B2");
                const records::EditResult r = records::saveMemberEdit(s, e, QStringLiteral("admin"), QStringLiteral("财务室"));
                return r == records::EditResult::OwnNumberTaken ? QStringLiteral("taken") : QStringLiteral("saved");
            };
            break;
        case 1:
            op = [](store::Store &s) {
                records::Customer c;
                c.number = QStringLiteral("20240101120000");
                c.name = QStringLiteral("赵六");
                return records::addCustomer(s, c, QStringLiteral("admin"));
            };
            break;
        default:
            op = [](store::Store &s) {
                signin::Session session{s, *signin::Operator::load(s, QStringLiteral("admin")), QStringLiteral("财务室")};
                const signin::Change r =
                    signin::addOperator(session, QStringLiteral("小丽"), QStringLiteral("xiaoli"), QStringLiteral("pw"));
                return r == signin::Change::Duplicate ? QStringLiteral("duplicate") : QStringLiteral("added");
            };
            break;
        }

        const auto hold = [&held](store::Store &other) { Query(other, held).exec(); };
        QCOMPARE(racing::raceAgainst(m_dir, hold, op), outcome);
    }
};

QTEST_MAIN(RecordLocksTest)
#include "tst_recordlocks.moc"

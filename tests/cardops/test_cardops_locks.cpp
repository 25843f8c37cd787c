// Tests of the card operations racing another till: another till's
// transaction holds a change that the operation's own check cannot see yet
// (a new card, a taken own number, a loss); once it commits, the operation
// refuses with its own check's message, on a data folder (where it waits for
// the file's write lock and then checks) as on a server (where it waits for
// the row or the unique index and then loses). On a server also: an operation
// chosen as the victim of a deadlock is run again and completes.
#include "cardops.h"
#include "recordops.h"

#include "store/dialect.h"
#include "store/query.h"
#include "store/store.h"
#include "racing.h"
#include "testing/backend.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace frontdesk;
using store::Query;

namespace {

NewCard card(const QString &number, const QString &own)
{
    NewCard c;
    c.card = number;
    c.cardType = QStringLiteral("普通储值卡");
    c.expiry = QStringLiteral("2099-12-31");
    c.name = QStringLiteral("李四");
    c.sex = QStringLiteral("女");
    c.ownNumber = own;
    c.method = QStringLiteral("现金");
    c.amount = 10000;
    c.verification = QStringLiteral("无需验证");
    return c;
}

// What the other till holds uncommitted while the operation runs.
void insertMember(store::Store &s, const QString &number, const QString &own)
{
    Query(s, QStringLiteral("insert into 会员表 (卡号,自编号,姓名,状态) values(:kh,:zbh,'王五','正常')"))
        .bind(QStringLiteral(":kh"), number)
        .bind(QStringLiteral(":zbh"), own)
        .exec();
}

} // namespace

class TestCardOpsLocks : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_dir;
    std::unique_ptr<store::Store> m_store;
    QString m_id; // id of card 1001

private slots:
    void init()
    {
        static int n = 0;
        m_dir = m_tmp.filePath(QString::number(++n));
        QDir().mkpath(m_dir);
        testing::makeStore(m_dir);
        m_store = testing::openStore(m_dir);
        issueCard({*m_store, QStringLiteral("收银员甲"), QStringLiteral("前台收银"), {}},
                  card(QStringLiteral("1001"), QStringLiteral("A1")));
        m_id = memberRow(*m_store, QStringLiteral("1001")).value(QStringLiteral("id")).toString();
    }
    void cleanup() { m_store.reset(); }

    void losingTheRaceGivesTheChecksMessage_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("issue: own number") << 0 << textDuplicateOwnNumber();
        QTest::newRow("issue: card number") << 1 << textCardIssued(QStringLiteral("3003"));
        QTest::newRow("record modification: own number") << 2 << textDuplicateOwnNumber();
        QTest::newRow("card swap: card number") << 3 << textCardTaken();
        QTest::newRow("deduction: card reported lost") << 4 << textLost();
    }
    void losingTheRaceGivesTheChecksMessage()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        const QString id = m_id;
        std::function<QString(store::Store &)> op;
        switch (which) {
        case 0:
            op = [](store::Store &s) {
                issueCard({s, QStringLiteral("收银员乙"), QStringLiteral("前台收银"), {}},
                          card(QStringLiteral("3003"), QStringLiteral("B2")));
                return QStringLiteral("完成");
            };
            break;
        case 1:
            op = [](store::Store &s) {
                issueCard({s, QStringLiteral("收银员乙"), QStringLiteral("前台收银"), {}},
                          card(QStringLiteral("3003"), QStringLiteral("D4")));
                return QStringLiteral("完成");
            };
            break;
        case 2:
            op = [](store::Store &s) {
                CardRecord r;
                r.name = QStringLiteral("张三");
                r.ownNumber = QStringLiteral("B2");
                modifyCard(s, QStringLiteral("1001"), r);
                return QStringLiteral("完成");
            };
            break;
        case 3:
            op = [id](store::Store &s) {
                const SwapResult r = swapCard({s, QStringLiteral("收银员乙"), QStringLiteral("前台收银")}, id,
                                              QStringLiteral("3003"), QStringLiteral("Z9"));
                return r.refusals.isEmpty() ? QStringLiteral("完成") : r.refusals.join(u'|');
            };
            break;
        default:
            op = [](store::Store &s) {
                deduct({s, QStringLiteral("收银员乙"), QStringLiteral("前台收银"), {}}, QStringLiteral("1001"), 100,
                       {});
                return QStringLiteral("完成");
            };
            break;
        }

        const auto hold = [which](store::Store &other) {
            if (which == 4)
                Query(other, QStringLiteral("update 会员表 set 状态='已挂失' where 卡号='1001'")).exec();
            else if (which == 1 || which == 3)
                insertMember(other, QStringLiteral("3003"), QStringLiteral("C3"));
            else
                insertMember(other, QStringLiteral("2002"), QStringLiteral("B2"));
        };
        QCOMPARE(racing::raceAgainst(m_dir, hold, op), message);

        // Nothing of the refused operation was written.
        Query journal(*m_store, QStringLiteral("select count(*) from 储值流水表"));
        QCOMPARE(journal.exec().value(0).toInt(), 1);
        Query member(*m_store, QStringLiteral("select 卡号,自编号,金额 from 会员表 where id=:id"));
        member.bind(QStringLiteral(":id"), m_id).exec();
        QCOMPARE(member.text(QStringLiteral("卡号")), QStringLiteral("1001"));
        QCOMPARE(member.text(QStringLiteral("自编号")), QStringLiteral("A1"));
        QCOMPARE(member.value(2).toDouble(), 100.0);
    }

    // The other till holds the serial counter and then asks for the member
    // row that the deduction holds while it waits for the counter: the server
    // gives one of the two up. The deduction waited first, so it is the one;
    // it is run again once the other till is done, and completes once.
    void deadlockVictimIsRunAgain()
    {
        if (!testing::onServer())
            QSKIP("a data folder has one write lock, no row locks to deadlock on");
        const auto other = testing::openStore(m_dir);
        const auto watcher = testing::openStore(m_dir);
        {
            auto held = std::make_unique<store::Transaction>(*other);
            Query(*other, QStringLiteral("select 流水号 from 系统参数表") + other->dialect().forUpdate()).exec();
            racing::Till till(m_dir, [](store::Store &s) {
                deduct({s, QStringLiteral("收银员乙"), QStringLiteral("前台收银"), {}}, QStringLiteral("1001"), 250,
                       {});
                return QStringLiteral("完成");
            });
            const auto release = qScopeGuard([&] { held.reset(); });
            QVERIFY(racing::someoneWaits(*watcher));
            // Waits until the server has given the deduction up.
            Query(*other, QStringLiteral("select 金额 from 会员表 where 卡号='1001'") + other->dialect().forUpdate())
                .exec();
            held->commit();
            QCOMPARE(till.outcome(), QStringLiteral("完成"));
        }
        Query journal(*m_store, QStringLiteral("select count(*) from 储值流水表 where 标志='消费'"));
        QCOMPARE(journal.exec().value(0).toInt(), 1);
        QCOMPARE(memberRow(*m_store, QStringLiteral("1001")).value(QStringLiteral("金额")).toDouble(), 97.5);
    }
};

QTEST_GUILESS_MAIN(TestCardOpsLocks)
#include "test_cardops_locks.moc"

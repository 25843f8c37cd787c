// The back office's long lists come in the same order on every engine: the
// member lists oldest card first, the journal lists in time (a long period:
// serial) order, the log oldest first, the birthday, deleted-card and fund
// lists in the order the rows were written. Rows changed after they were
// written keep their place (a server writes a changed row anew elsewhere,
// and reads a table in the order its rows lie).
#include "browser/browserops.h"
#include "log/logops.h"

#include "testing/backend.h"

#include "store/pagedread.h"
#include "store/query.h"
#include "store/store.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace backdesk;
using namespace backdesk::browser;

namespace {

const QString dayFrom = QStringLiteral("2026-03-01 00:00:00");
const QString dayTo = QStringLiteral("2026-03-01 23:59:59");

// The keys of a list in the order the grid shows them before any sorting.
QStringList keysInOrder(store::Store &s, const PagedStatement &st)
{
    store::PagedRead read(s, {st.sql, st.binds, st.key});
    QStringList keys;
    read.scan({}, [&](QVariant &key, const double *) {
        keys << key.toString();
        return true;
    });
    return keys;
}

} // namespace

class ListOrderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listsKeepTheirOrder();

private:
    void run(const QString &sql) { store::Query(*m_store, sql).exec(); }

    QTemporaryDir m_dir;
    std::unique_ptr<store::Store> m_store;
};

void ListOrderTest::initTestCase()
{
    testing::makeStore(m_dir.path());
    m_store = testing::openStore(m_dir.path());
    // Members: a later id may be an earlier card, two cards of one second.
    run(QStringLiteral("insert into 会员表 (卡号,自编号,协议名称,生日月份,创建时间) values"
                       "('K1','O1','普通储值卡','03','2026-03-01 10:00:00'),"
                       "('K2','O2','普通储值卡','03','2026-03-01 09:00:00'),"
                       "('K3','O3',null,'03','2026-03-01 10:00:00'),"
                       "('K4','O4','普通储值卡','03','2026-03-01 08:00:00')"));
    // Journal rows of K1, one second twice, written out of time order.
    run(QStringLiteral("insert into 储值流水表 (流水号,会员卡号,标志,收银时间) values"
                       "(1,'K1','充值','2026-03-01 10:00:00'),"
                       "(2,'K1','充值','2026-03-01 09:00:00'),"
                       "(3,'K1','充值','2026-03-01 10:00:00'),"
                       "(4,'K1','充值','2026-03-01 08:00:00')"));
    run(QStringLiteral("delete from 操作日志表"));
    run(QStringLiteral("insert into 操作日志表 (事件描述,操作时间) values"
                       "('一','2026-03-01 10:00:00'),('二','2026-03-01 09:00:00'),('三','2026-03-01 10:00:00')"));
    run(QStringLiteral("insert into 会员历史表 (卡号,自编号,删除时间) values"
                       "('D1','P1','2026-03-01 10:00:00'),('D2','P2','2026-03-01 09:00:00')"));
    // Changes after the writing: the audit marks and a balance.
    run(QStringLiteral("update 会员表 set 已稽核=-1,金额=5 where 卡号 in ('K1','K2')"));
    run(QStringLiteral("update 储值流水表 set 已稽核=-1 where 流水号 in (1,2)"));
    run(QStringLiteral("update 操作日志表 set 用户='甲' where 事件描述='一'"));
    run(QStringLiteral("update 会员历史表 set 删除原因='重复' where 卡号='D1'"));
}

void ListOrderTest::listsKeepTheirOrder()
{
    const store::Dialect &d = m_store->dialect();
    MemberFilter shift;
    shift.from = dayFrom;
    shift.to = dayTo;
    MemberFilter search = shift;
    search.anyTime = true;
    search.search = qMakePair(QStringLiteral("生日月份"), QStringLiteral("03"));
    const struct {
        const char *name;
        PagedStatement statement;
        QStringList keys;
    } cases[] = {
        {"members of the shift", *membersStatement(d, shift), {"4", "2", "1", "3"}},
        {"members found at any time", *membersStatement(d, search), {"4", "2", "1", "3"}},
        {"new cards", newCardsStatement(d, dayFrom, dayTo, allTypes, {}), {"K1"}},
        {"recharges of a day",
         journalStatement(d, Journal::Recharges, dayFrom, dayTo, allTypes, {}, false), {"4", "2", "1", "3"}},
        {"recharges over years",
         journalStatement(d, Journal::Recharges, QStringLiteral("2000-01-01 00:00:00"), dayTo, allTypes, {}, false),
         {"1", "2", "3", "4"}},
        {"fund record", fundRecordStatement(QStringLiteral("O1")), {"1", "2", "3", "4"}},
        {"birthdays", birthdaysStatement(d, QStringLiteral("03"), {}, {}, allTypes), {"1", "2", "3", "4"}},
        {"deleted cards", deletedStatement(dayFrom, dayTo), {"1", "2"}},
        {"operation log", operationLogStatement(), {"2", "1", "3"}},
    };
    for (const auto &c : cases) {
        QStringList want = c.keys;
        if (QLatin1String(c.name) == QLatin1String("operation log")) {
            // The log's ids count from the rows the data set began with.
            const qlonglong first = store::Query(*m_store, QStringLiteral("select min(id) as v from 操作日志表"))
                                        .exec()
                                        .value(0)
                                        .toLongLong();
            for (QString &k : want)
                k = QString::number(first + k.toLongLong() - 1);
        }
        QCOMPARE(keysInOrder(*m_store, c.statement), want);
    }
    // The totals per card type: cards without a type first, as on a data
    // folder.
    const Totals totals = totalsPerType(*m_store, QStringLiteral("2026-03-02"));
    QCOMPARE(totals.rows.size(), 2);
    QVERIFY(totals.rows.at(0).at(0).toString().isEmpty());
    QCOMPARE(totals.rows.at(1).at(0).toString(), QStringLiteral("普通储值卡"));
}

QTEST_MAIN(ListOrderTest)
#include "tst_listorder.moc"

// Many tills on one server at once, each a process of its own: busy cards,
// own numbers issued twice at the same moment, a card reported lost during
// a deduction, and the server stopped hard in the middle of a run. What a
// shop must be able to rely on: no error reaches a cashier (an operation is
// written or gets its normal refusal), serial numbers are unique and without
// gaps, every card's totals agree with its journal, an own number belongs to
// one card, and an operation is either complete or absent.
#include "cardops.h"

#include "books/checkops.h"
#include "records/standing.h"
#include "store/delivered.h"
#include "store/query.h"
#include "store/store.h"
#include "testing/backend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace frontdesk;
using store::Query;

namespace {

// What the workers said, sorted by kind.
struct Tally {
    QList<qint64> serials;
    QStringList refusals; // "REASON TEXT"
    QStringList errors;
};

void count(Tally &t, const QString &output)
{
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("ok ")))
            t.serials << line.mid(3).toLongLong();
        else if (line.startsWith(QLatin1String("refused ")))
            t.refusals << line.mid(8);
        else if (line.startsWith(QLatin1String("error ")))
            t.errors << line.mid(6);
    }
}

QProcess *startWorker(QObject *parent, const QStringList &args)
{
    auto *p = new QProcess(parent);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(TILLS_WORKER), args);
    return p;
}

// The next line a worker prints, or an empty text after timeoutMs.
QString nextLine(QProcess *p, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!p->canReadLine()) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !p->waitForReadyRead(left))
            return p->canReadLine() ? QString::fromUtf8(p->readLine()).trimmed() : QString();
    }
    return QString::fromUtf8(p->readLine()).trimmed();
}

NewCard storedValueCard(const QString &card, const QString &own, Cents amount)
{
    NewCard c;
    c.card = card;
    c.cardType = QStringLiteral("普通储值卡");
    c.expiry = QStringLiteral("2099-12-31");
    c.name = QStringLiteral("会员");
    c.ownNumber = own;
    c.method = QStringLiteral("现金");
    c.amount = amount;
    c.verification = QStringLiteral("无需验证");
    return c;
}

QString errorsText(const Tally &t)
{
    return t.errors.isEmpty() ? QString()
                              : QStringLiteral("%1 errors reached the cashier, the first: %2").arg(t.errors.size()).arg(t.errors.first());
}

// Serial numbers: every one written is in the journal once, they run from 1
// without a gap, and the counter stands at the last.
void checkSerials(store::Store &s, qint64 expectedRows)
{
    Query q(s, QStringLiteral("select count(*) as n, count(distinct 流水号) as d, min(流水号) as lo, "
                              "max(流水号) as hi from 储值流水表"));
    q.exec();
    QCOMPARE(q.text(QStringLiteral("n")).toLongLong(), expectedRows);
    QCOMPARE(q.text(QStringLiteral("d")).toLongLong(), expectedRows);
    QCOMPARE(q.text(QStringLiteral("lo")).toLongLong(), 1);
    QCOMPARE(q.text(QStringLiteral("hi")).toLongLong(), expectedRows);
    QCOMPARE(Query(s, QStringLiteral("select 流水号 from 系统参数表")).exec().text(QStringLiteral("流水号")).toLongLong(),
             expectedRows);
}

// The data check of the back office: every card's totals and balance
// against its journal rows.
void checkBooks(store::Store &s)
{
    const books::CheckResult r = books::checkData(s);
    QStringList faults;
    for (const books::Finding &f : r.findings)
        if (f.fault)
            faults << QStringLiteral("%1 %2 %3: %4 / %5").arg(books::kindText(f.kind), f.card, f.item, f.recorded,
                                                            f.computed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

const char *const bindir = "/usr/lib/postgresql/15/bin";

// A PostgreSQL cluster of the test's own, which it may stop and start: the
// shared test cluster serves other tests at the same time.
class PrivateCluster {
public:
    PrivateCluster() : m_dir(QStringLiteral("/tmp/mc-fault-%1").arg(::getpid())) {}
    ~PrivateCluster() { script({QStringLiteral("stop"), m_dir}); }

    bool start()
    {
        if (!script({QStringLiteral("start"), m_dir, QStringLiteral("5432"), QStringLiteral("mctest")}))
            return false;
        // Every commit the server acknowledged must survive the hard stop:
        // the throwaway cluster trades that away for speed, this one not.
        QFile conf(m_dir + QStringLiteral("/data/postgresql.conf"));
        if (!conf.open(QIODevice::Append))
            return false;
        conf.write("synchronous_commit = on\n");
        conf.close();
        return pgCtl({QStringLiteral("restart"), QStringLiteral("-m"), QStringLiteral("fast")});
    }
    bool stopHard() { return pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")}); }
    bool startAgain() { return pgCtl({QStringLiteral("start")}); }

    QString conninfo() const
    {
        return QStringLiteral("host=%1/sock port=5432 user=mctest dbname=postgres").arg(m_dir);
    }

private:
    bool script(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(CLUSTER_SCRIPT)} + args);
        return p.waitForFinished(120000) && p.exitCode() == 0;
    }
    // pg_ctl on the cluster's data, as the user that owns it (nobody, when
    // the tests run as root, as the cluster script arranges).
    bool pgCtl(const QStringList &args)
    {
        QStringList command;
        if (::getuid() == 0)
            command << QStringLiteral("setpriv") << QStringLiteral("--reuid=nobody") << QStringLiteral("--regid=nogroup")
                    << QStringLiteral("--clear-groups") << QStringLiteral("--");
        command << QString::fromLatin1(bindir) + QStringLiteral("/pg_ctl") << QStringLiteral("-D") << m_dir + QStringLiteral("/data")
                << QStringLiteral("-l") << m_dir + QStringLiteral("/server.log") << QStringLiteral("-w")
                << QStringLiteral("-t") << QStringLiteral("60") << args;
        QProcess p;
        p.setWorkingDirectory(m_dir);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(command.takeFirst(), command);
        return p.waitForFinished(90000) && p.exitCode() == 0;
    }

    QString m_dir;
};

} // namespace

class TestTills : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_sets = 0;

    // A fresh data set on the test server; returns its connection string.
    QString freshServer()
    {
        const QString dir = m_tmp.filePath(QString::number(++m_sets));
        testing::makeStore(dir);
        return testing::place(dir).server;
    }

private slots:
    void initTestCase()
    {
        if (!testing::onServer())
            QSKIP("many tills on one server: runs against a server only (MEMBERCARD_TEST_SERVER)");
        QVERIFY(m_tmp.isValid());
    }

    // 8 tills, 500 operations each, on 3 cards.
    void busyCards()
    {
        const QString server = freshServer();
        const QStringList cards = {QStringLiteral("H1"), QStringLiteral("H2"), QStringLiteral("H3")};
        {
            store::Store s(store::Location::onServer(server));
            const OpContext ctx{s, QStringLiteral("收银员"), QStringLiteral("前台收银"), {}};
            for (int i = 0; i < cards.size(); ++i)
                issueCard(ctx, storedValueCard(cards.at(i), QStringLiteral("H%1").arg(i), 20000));
        }
        const int tills = 8, operations = 500;
        QList<QProcess *> workers;
        for (int i = 0; i < tills; ++i)
            workers << startWorker(this, QStringList{QStringLiteral("money"), server, QString::number(operations),
                                                     QString::number(i + 1)}
                                             + cards);
        Tally t;
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(600000));
            QCOMPARE(p->exitCode(), 0);
            count(t, QString::fromUtf8(p->readAllStandardOutput()));
        }
        QVERIFY2(t.errors.isEmpty(), qPrintable(errorsText(t)));
        // The only refusal: a balance too low.
        for (const QString &r : std::as_const(t.refusals))
            QVERIFY2(r.startsWith(QString::number(int(Refused::Reason::Insufficient)) + u' '), qPrintable(r));
        QCOMPARE(t.serials.size() + t.refusals.size(), tills * operations);
        QCOMPARE(QSet<qint64>(t.serials.begin(), t.serials.end()).size(), t.serials.size());

        store::Store s(store::Location::onServer(server));
        checkSerials(s, cards.size() + t.serials.size());
        checkBooks(s);
        // What the workers wrote is what the journal holds.
        const qint64 largest = *std::max_element(t.serials.begin(), t.serials.end());
        QVERIFY(largest <= cards.size() + t.serials.size());
    }

    // Two tills issue cards with the same own numbers at the same moment:
    // each own number goes to one card, the other till gets the refusal a
    // cashier gets for a number already taken.
    void clashingOwnNumbers()
    {
        const QString server = freshServer();
        const int n = 200;
        QProcess *a = startWorker(this, {QStringLiteral("issue"), server, QString::number(n), QStringLiteral("A")});
        QProcess *b = startWorker(this, {QStringLiteral("issue"), server, QString::number(n), QStringLiteral("B")});
        Tally t;
        for (QProcess *p : {a, b}) {
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitCode(), 0);
            count(t, QString::fromUtf8(p->readAllStandardOutput()));
        }
        QVERIFY2(t.errors.isEmpty(), qPrintable(errorsText(t)));
        QCOMPARE(t.serials.size(), n);
        QCOMPARE(t.refusals.size(), n);
        for (const QString &r : std::as_const(t.refusals))
            QCOMPARE(r, QStringLiteral("%1 %2").arg(int(Refused::Reason::DuplicateOwnNumber)).arg(textDuplicateOwnNumber()));

        store::Store s(store::Location::onServer(server));
        Query q(s, QStringLiteral("select count(*) as n, count(distinct 自编号) as d from 会员表"));
        q.exec();
        QCOMPARE(q.text(QStringLiteral("n")).toInt(), n);
        QCOMPARE(q.text(QStringLiteral("d")).toInt(), n);
        checkSerials(s, n);
        checkBooks(s);
    }

    // A card reported lost at one till while another till is in the middle
    // of a deduction from it: the deduction lands before the loss (the loss
    // waits for it), never after.
    void lossDuringDeduction()
    {
        const QString server = freshServer();
        {
            store::Store s(store::Location::onServer(server));
            issueCard({s, QStringLiteral("收银员"), QStringLiteral("前台收银"), {}},
                      storedValueCard(QStringLiteral("L1"), QStringLiteral("OWN-L1"), 10000));
        }
        QProcess *deductor = startWorker(this, {QStringLiteral("deductwait"), server, QStringLiteral("L1")});
        QCOMPARE(nextLine(deductor, 30000), QStringLiteral("mid"));
        QProcess *loser = startWorker(this, {QStringLiteral("lose"), server, QStringLiteral("L1")});
        QCOMPARE(nextLine(loser, 30000), QStringLiteral("ready"));
        loser->write("go\n");
        // The loss must wait while the deduction holds the card: either it
        // is seen waiting for a lock, or it finishes early (the fault).
        QString early;
        {
            store::Store watch(store::Location::onServer(server));
            QElapsedTimer clock;
            clock.start();
            while (early.isEmpty() && clock.elapsed() < 20000) {
                early = nextLine(loser, 100);
                Query waiting(watch, QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                                    "and datname = current_database()"));
                if (early.isEmpty() && waiting.exec().value(0).toInt() > 0)
                    break;
            }
        }
        deductor->write("go\n");
        const QString deducted = nextLine(deductor, 30000);
        const QString lost = early.isEmpty() ? nextLine(loser, 30000) : early;
        QVERIFY(deductor->waitForFinished(30000));
        QVERIFY(loser->waitForFinished(30000));
        QVERIFY2(!(early == QLatin1String("lost") && deducted.startsWith(QLatin1String("ok "))),
                 "the card was reported lost during the deduction, and the deduction was written after the loss");
        QVERIFY2(deducted.startsWith(QLatin1String("ok ")), qPrintable(deducted));
        QCOMPARE(lost, QStringLiteral("lost"));

        store::Store s(store::Location::onServer(server));
        const QSqlRecord m = memberRow(s, QStringLiteral("L1"));
        QCOMPARE(store::fieldText(m, QStringLiteral("状态")), records::stateLost);
        QCOMPARE(store::fieldText(m, QStringLiteral("金额")).toDouble(), 99.0);
        checkSerials(s, 2);
        checkBooks(s);

        // Once the loss is written, a deduction is refused.
        const OpContext ctx{s, QStringLiteral("收银员"), QStringLiteral("前台收银"), {}};
        try {
            deduct(ctx, QStringLiteral("L1"), 100, {});
            QFAIL("a deduction from a lost card was written");
        } catch (const Refused &r) {
            QCOMPARE(r.message(), textLost());
        }
    }

    // The server stopped hard in the middle of a run of recharges: the till
    // says in Chinese that the operation was not written, carries on once the
    // server is back, and every operation is either whole or absent.
    void serverStopped()
    {
        if (!QFileInfo::exists(QString::fromLatin1(bindir) + QStringLiteral("/pg_ctl")))
            QSKIP("PostgreSQL's server programs are not installed");
        PrivateCluster cluster;
        QVERIFY(cluster.start());
        store::makeStore(store::Location::onServer(cluster.conninfo()));
        {
            store::Store s(store::Location::onServer(cluster.conninfo()));
            issueCard({s, QStringLiteral("收银员"), QStringLiteral("前台收银"), {}},
                      storedValueCard(QStringLiteral("S1"), QStringLiteral("OWN-S1"), 0));
        }
        const int wanted = 150;
        QProcess *till = startWorker(this, {QStringLiteral("steady"), cluster.conninfo(), QString::number(wanted),
                                            QStringLiteral("S1")});
        QStringList lines;
        while (lines.size() < 40) {
            const QString line = nextLine(till, 30000);
            QVERIFY2(!line.isEmpty(), "the till stopped before the server did");
            lines << line;
        }
        QVERIFY(cluster.stopHard());
        QThread::msleep(1500);
        QVERIFY(cluster.startAgain());
        QVERIFY(till->waitForFinished(120000));
        lines += QString::fromUtf8(till->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(till->exitCode(), 0);

        Tally t;
        count(t, lines.join(u'\n'));
        QCOMPARE(t.serials.size(), wanted);
        QVERIFY2(!t.errors.isEmpty(), "the till never noticed the server was away");
        for (const QString &e : std::as_const(t.errors))
            QVERIFY2(e.contains(QStringLiteral("没有写入")) || e.contains(QStringLiteral("无法连接")), qPrintable(e));
        // Written after the server came back.
        const qsizetype lastError = lines.lastIndexOf(QRegularExpression(QStringLiteral("^error ")));
        QVERIFY(lines.mid(lastError + 1).size() > 0);

        store::Store s(store::Location::onServer(cluster.conninfo()));
        const qint64 rows = Query(s, QStringLiteral("select count(*) as n from 储值流水表")).exec().text(QStringLiteral("n")).toLongLong();
        // Every recharge reported written is there; one whose commit the
        // server took just as it stopped may be there too, though reported
        // as not written (its answer never came back).
        QVERIFY2(rows == 1 + wanted || rows == 2 + wanted, qPrintable(QString::number(rows)));
        Query present(s, QStringLiteral("select 流水号 from 储值流水表"));
        QSet<qint64> inJournal;
        for (const QVariantList &row : present.execValues().values())
            inJournal.insert(row.at(0).toLongLong());
        for (qint64 serial : std::as_const(t.serials))
            QVERIFY2(inJournal.contains(serial), qPrintable(QString::number(serial)));
        checkSerials(s, rows);
        checkBooks(s);
    }
};

QTEST_GUILESS_MAIN(TestTills)
#include "tst_tills.moc"

#include "maintenanceops.h"

#include "store/errors.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace backdesk::maintenance {

namespace {

// How long a batch should hold the write lock.
constexpr qint64 batchMs = 200;
// The pause between batches. Another workstation waiting for the lock polls
// it at most every 100 ms (SQLite's busy handler), so a longer pause lets it
// in after one batch at the latest, however the two happen to line up.
constexpr qint64 gapMs = 120;

// Returns false when progress says stop.
bool letOthersWrite(const BatchProgress &progress, int done, int total)
{
    QElapsedTimer gap;
    gap.start();
    while (gap.elapsed() < gapMs) {
        // The caller's progress keeps its screen answering meanwhile.
        if (progress && !progress(done, total))
            return false;
        QThread::msleep(10);
    }
    return true;
}

const auto journalCondition = QStringLiteral("收银时间<:sj1");

// Deletes the journal rows matching `condition` (empty: every row; bound to
// `date` when it holds a parameter) a batch at a time, each batch one
// transaction, until a batch finds fewer rows than it may take or progress
// says stop. `last` runs in the final batch's transaction after its delete.
// Returns the rows deleted.
Deleted deleteInBatches(store::Store &db, const QString &condition, const QString &date, const BatchProgress &progress,
                        const std::function<void()> &last)
{
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
    const bool bound = condition.contains(QLatin1String(":sj1"));
    auto bindDate = [&](store::Query &q) -> store::Query & {
        if (bound)
            q.bind(QStringLiteral(":sj1"), date);
        return q;
    };
    store::Query count(db, QStringLiteral("select count(*) as n from 储值流水表") + where);
    const int total = bindDate(count).exec().text(QStringLiteral("n")).toInt();
    Deleted result;
    if (progress && !progress(0, total))
        return result;
    // The serial number picks the batch (unique, indexed, the same on every
    // engine): the condition is served by the index on 收银时间 and each
    // picked row is found through the index on 流水号, so a batch costs what
    // it deletes, not a table scan. The outer condition repeats the inner
    // one, so even files whose serials are not unique lose no other row.
    QString batch = QStringLiteral("delete from 储值流水表 where 流水号 in (select 流水号 from 储值流水表") + where
                    + QStringLiteral(" limit :n)");
    if (!condition.isEmpty())
        batch += QStringLiteral(" and ") + condition;
    int size = journalBatch;
    QElapsedTimer took;
    for (;;) {
        took.start();
        store::Transaction tx(db);
        store::Query del(db, batch);
        del.bind(QStringLiteral(":n"), size);
        const int n = bindDate(del).exec().rowsAffected();
        result.rows += n;
        const bool done = n < size;
        if (done) {
            last();
            tx.commit();
            result.finished = true;
            if (progress)
                progress(result.rows, std::max(total, result.rows));
            return result;
        }
        tx.commit();
        // The next batch is sized to hold the lock about batchMs.
        const qint64 ms = std::max<qint64>(1, took.elapsed());
        size = int(std::clamp<qint64>(qint64(size) * batchMs / ms, journalBatch / 4, journalBatch * 25));
        if (progress && !progress(result.rows, std::max(total, result.rows)))
            return result;
        if (!letOthersWrite(progress, result.rows, std::max(total, result.rows)))
            return result;
    }
}

} // namespace

// A stopped deletion has still removed whole batches of journal rows: the log
// says so.
void logStopped(signin::Session &session, const QString &text)
{
    store::Transaction tx(session.store);
    store::writeLog(session.store, store::eventSevere, text, session.current.name(), session.computer);
    tx.commit();
}

Deleted resetSerial(signin::Session &session, const BatchProgress &progress)
{
    const Deleted d = deleteInBatches(session.store, QString(), QString(), progress, [&] {
        store::Query(session.store, QStringLiteral("update 系统参数表 set 流水号='0'")).exec();
        store::writeLog(session.store, store::eventSevere, QStringLiteral("进行了流水号归零操作！"),
                        session.current.name(), session.computer);
    });
    if (!d.finished && d.rows > 0)
        logStopped(session, QStringLiteral("流水号归零中止：删除了%1条流水，流水号没有归零").arg(d.rows));
    return d;
}

Deleted clearJournalBefore(signin::Session &session, const QDate &day, const BatchProgress &progress)
{
    // "yyyy-MM-dd HH:mm:ss" texts of that day sort after "yyyy-MM-dd", so
    // only the rows of earlier days go.
    const QString date = day.toString(QLatin1String(store::dateFormat));
    Deleted d = deleteInBatches(session.store, journalCondition, date, progress, [&] {
        store::writeLog(session.store, store::eventSevere, QStringLiteral("清除了") + date + QStringLiteral("前的数据"),
                        session.current.name(), session.computer);
    });
    if (!d.finished && d.rows > 0)
        logStopped(session, QStringLiteral("清除了%1前的部分数据（%2条，已中止）").arg(date).arg(d.rows));
    return d;
}

store::CopyResult backupMembers(signin::Session &session, const QString &target, const store::CopyProgress &progress)
{
    return store::backupMemberFile(session.store, target, progress);
}

store::CopyResult restoreMembers(signin::Session &session, const QString &source, const store::CopyProgress &progress)
{
    const auto record = [&] {
        store::writeLog(session.store, store::eventSevere,
                        QStringLiteral("从") + QDir::toNativeSeparators(source) + QStringLiteral("还原了会员数据"),
                        session.current.name(), session.computer);
    };
    try {
        // On a server the restore is one transaction, which the server may
        // give up for a deadlock with a till: then it is run again.
        return store::retrying(session.store,
                               [&] { return store::restoreMemberFile(session.store, source, progress, record); });
    } catch (const store::RestoredWithoutRecord &e) {
        throw RestoredWithoutRecord(QStringLiteral("会员数据已经还原，但流水号和操作日志没有写入，请再还原一次：")
                                    + e.message());
    }
}

} // namespace backdesk::maintenance

#include "maintenanceops.h"

#include "store/errors.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QDir>

namespace backdesk::maintenance {

void resetSerial(signin::Session &session)
{
    store::Transaction tx(session.store);
    store::Query(session.store, QStringLiteral("update 系统参数表 set 流水号='0'")).exec();
    store::Query(session.store, QStringLiteral("delete from 储值流水表")).exec();
    store::writeLog(session.store, store::eventSevere, QStringLiteral("进行了流水号归零操作！"), session.current.name(),
                    session.computer);
    tx.commit();
}

int clearJournalBefore(signin::Session &session, const QDate &day)
{
    const QString date = day.toString(QLatin1String(store::dateFormat));
    store::Transaction tx(session.store);
    // "yyyy-MM-dd HH:mm:ss" texts of that day sort after "yyyy-MM-dd", so
    // only the rows of earlier days go.
    store::Query del(session.store, QStringLiteral("delete from 储值流水表 where 收银时间<:sj1"));
    const int n = del.bind(QStringLiteral(":sj1"), date).exec().rowsAffected();
    store::writeLog(session.store, store::eventSevere, QStringLiteral("清除了") + date + QStringLiteral("前的数据"),
                    session.current.name(), session.computer);
    tx.commit();
    return n;
}

store::CopyResult backupMembers(signin::Session &session, const QString &target, const store::CopyProgress &progress)
{
    return store::backupMemberFile(session.store, target, progress);
}

store::CopyResult restoreMembers(signin::Session &session, const QString &source, const store::CopyProgress &progress)
{
    const store::CopyResult r = store::restoreMemberFile(session.store, source, progress);
    if (r != store::CopyResult::Done)
        return r;
    try {
        store::Transaction tx(session.store);
        store::raiseSerialToJournal(session.store);
        store::writeLog(session.store, store::eventSevere,
                        QStringLiteral("从") + QDir::toNativeSeparators(source) + QStringLiteral("还原了会员数据"),
                        session.current.name(), session.computer);
        tx.commit();
    } catch (const store::Error &e) {
        throw RestoredWithoutRecord(QStringLiteral("会员数据已经还原，但流水号和操作日志没有写入，请再还原一次：")
                                    + e.message());
    }
    return r;
}

} // namespace backdesk::maintenance

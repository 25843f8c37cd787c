#include "store/booksschema.h"

#include "store/errors.h"
#include "store/store.h"

#include <QSqlError>
#include <QSqlQuery>

namespace store {

const QStringList &booksRightColumns()
{
    static const QStringList cols = {QStringLiteral("预收款余额"), QStringLiteral("交班结算")};
    return cols;
}

namespace {

void run(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(q.lastError().text(), sql);
}

bool hasColumn(QSqlDatabase db, const QString &schema, const QString &table, const QString &column)
{
    QSqlQuery q(db);
    const QString sql = QStringLiteral("pragma %1.table_info(%2)").arg(schema, table);
    if (!q.exec(sql))
        throw DbError(q.lastError().text(), sql);
    while (q.next())
        if (q.value(1).toString() == column)
            return true;
    return false;
}

} // namespace

void addBooksSchema(Store &store)
{
    QSqlDatabase db = store.db();
    // One row per shift close (who, where, which shift, when closed, the
    // totals) and one row per payment method with what the journal says was
    // taken and what was counted. A shift closes once: the unique index
    // holds between workstations too.
    static const char *const objects[] = {
        "create table if not exists main.交班结算表 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "操作员 TEXT NOT NULL, 收银点名称 TEXT NOT NULL, 班次开始 TEXT NOT NULL, "
        "结算时间 TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%S','now','localtime')), "
        "应收合计 REAL DEFAULT 0, 实收合计 REAL DEFAULT 0, 说明 TEXT)",
        "create unique index if not exists main.交班结算表_班次 on 交班结算表(操作员, 收银点名称, 班次开始)",
        "create index if not exists main.交班结算表_结算时间 on 交班结算表(结算时间)",
        "create table if not exists main.交班结算明细表 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "结算id INTEGER NOT NULL, 付款方式 TEXT NOT NULL, 应收金额 REAL DEFAULT 0, 实收金额 REAL DEFAULT 0)",
        "create unique index if not exists main.交班结算明细表_方式 on 交班结算明细表(结算id, 付款方式)",
        // Covers the per-card sums of the balances owed and the data check:
        // they read this index in card order instead of visiting the
        // journal's pages at random.
        "create index if not exists main.储值流水表_余额 on 储值流水表(会员卡号, 收银时间, 标志, 是记次卡, "
        "充值金额, 赠送金额, 消费额, 误收额, 有效次数)",
    };
    for (const char *sql : objects)
        run(db, QString::fromUtf8(sql));

    for (const QString &column : booksRightColumns()) {
        if (hasColumn(db, QStringLiteral("logod"), QStringLiteral("用户表"), column))
            continue;
        run(db, QStringLiteral("alter table logod.用户表 add column %1 INTEGER NOT NULL DEFAULT 0").arg(column));
        run(db, QStringLiteral("update logod.用户表 set %1=-1 where 系统内定<>0").arg(column));
    }
}

} // namespace store

#include "copy.h"

#include "store/bulkcopy.h"
#include "store/errors.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <memory>

namespace copystore {

namespace {

using store::Query;
using store::Store;

// Rows read from the source and written to the target at a time: enough to
// keep both engines busy, few enough to keep memory small.
constexpr int chunkRows = 20000;
// A progress line every so many rows of a long table.
constexpr qint64 progressEvery = 200000;

struct Table {
    QString schema;
    QString name;
    QString qualified() const { return schema + u'.' + name; }
};

QStringList schemaNames()
{
    QStringList names;
    for (const store::DataFile &f : store::dataFiles())
        names << QString::fromUtf8(f.schema);
    return names;
}

// The tables (not the view) of every file of the set, file by file.
QList<Table> tablesOf(Store &s)
{
    QList<Table> tables;
    if (s.onServer()) {
        Query q(s, QStringLiteral("select table_schema, table_name from information_schema.tables "
                                  "where table_type = 'BASE TABLE' and table_schema = any(string_to_array(:s, ','))"));
        q.bind(QStringLiteral(":s"), schemaNames().join(u',')).execValues();
        // In the order of the files, then by name, as on a data folder.
        for (const QString &schema : schemaNames()) {
            QStringList names;
            for (const QVariantList &row : q.values())
                if (row.at(0).toString() == schema)
                    names << row.at(1).toString();
            names.sort();
            for (const QString &n : std::as_const(names))
                tables.append({schema, n});
        }
        return tables;
    }
    for (const QString &schema : schemaNames()) {
        Query q(s, QStringLiteral("select name from %1.sqlite_master where type = 'table' "
                                  "and name not like 'sqlite%' order by name")
                       .arg(schema));
        for (const QVariantList &row : q.execValues().values())
            tables.append({schema, row.at(0).toString()});
    }
    return tables;
}

QStringList columnsOf(Store &s, const Table &t)
{
    Query q(s, QStringLiteral("select * from %1 where 1 = 0").arg(t.qualified()));
    return q.exec().columns();
}

// The money columns of a table: numeric on a server, REAL in a data folder.
QStringList moneyColumnsOf(Store &s, const Table &t)
{
    QStringList cols;
    if (s.onServer()) {
        Query q(s, QStringLiteral("select column_name from information_schema.columns where table_schema = :s "
                                  "and table_name = :t and data_type = 'numeric' order by ordinal_position"));
        for (const QVariantList &row : q.bind(QStringLiteral(":s"), t.schema).bind(QStringLiteral(":t"), t.name)
                                           .execValues()
                                           .values())
            cols << row.at(0).toString();
    } else {
        Query q(s, QStringLiteral("select name from pragma_table_info(:t, :s) where upper(type) = 'REAL' order by cid"));
        for (const QVariantList &row : q.bind(QStringLiteral(":t"), t.name).bind(QStringLiteral(":s"), t.schema)
                                           .execValues()
                                           .values())
            cols << row.at(0).toString();
    }
    return cols;
}

// The column a long table is read in order of, a slice at a time: its id,
// or the journal's serial number; empty for the small tables read whole.
QString keyOf(const Table &t, const QStringList &columns)
{
    if (columns.contains(QStringLiteral("id")))
        return QStringLiteral("id");
    if (t.name == QStringLiteral("储值流水表"))
        return QStringLiteral("流水号");
    return {};
}

// The highest id the source ever gave in a table (rows deleted since
// included), so the target never gives one of them again: SQLite keeps it
// in sqlite_sequence, a server in the column's sequence. 0 when unknown.
qint64 lastIssuedId(Store &s, const Table &t)
{
    if (s.onServer()) {
        Query name(s, QStringLiteral("select pg_get_serial_sequence(:t, 'id')"));
        name.bind(QStringLiteral(":t"), t.qualified()).exec();
        const QString seq = name.empty() ? QString() : name.value(0).toString();
        if (seq.isEmpty())
            return 0;
        Query q(s, QStringLiteral("select case when is_called then last_value else last_value - 1 end from %1").arg(seq));
        return q.exec().empty() ? 0 : q.value(0).toLongLong();
    }
    Query q(s, QStringLiteral("select seq from %1.sqlite_sequence where name = :t").arg(t.schema));
    q.bind(QStringLiteral(":t"), t.name).exec();
    return q.empty() ? 0 : q.value(0).toLongLong();
}

// Lets the target's id counter continue after every id the source gave.
void continueIds(Store &target, const Table &t, qint64 lastIssued)
{
    if (target.onServer()) {
        Query(target, QStringLiteral("select setval(pg_get_serial_sequence('%1', 'id'), "
                                     "greatest(coalesce(max(id), 0), :n) + 1, false) from %1")
                          .arg(t.qualified()))
            .bind(QStringLiteral(":n"), lastIssued)
            .exec();
        return;
    }
    // SQLite raised its counter to the highest id inserted; only a higher
    // one from the source is left to write.
    Query(target, QStringLiteral("update %1.sqlite_sequence set seq = :n where name = :t and seq < :n").arg(t.schema))
        .bind(QStringLiteral(":n"), lastIssued)
        .bind(QStringLiteral(":t"), t.name)
        .exec();
    Query(target, QStringLiteral("insert into %1.sqlite_sequence (name, seq) select :t, :n "
                                 "where :n > 0 and not exists (select 1 from %1.sqlite_sequence where name = :t)")
                      .arg(t.schema))
        .bind(QStringLiteral(":n"), lastIssued)
        .bind(QStringLiteral(":t"), t.name)
        .exec();
}

// Row count and the sum of each money column in whole cents.
QList<qint64> totalsOf(Store &s, const Table &t, const QStringList &money)
{
    QString sql = QStringLiteral("select count(*)");
    for (const QString &c : money)
        sql += QStringLiteral(", sum(cast(round(%1 * 100) as bigint))").arg(c);
    sql += QStringLiteral(" from ") + t.qualified();
    Query q(s, sql);
    q.exec();
    QList<qint64> totals;
    for (int i = 0; i <= money.size(); ++i) {
        const QVariant v = q.value(i);
        totals << (v.isNull() ? 0 : qRound64(v.toDouble()));
    }
    return totals;
}

QString yuan(qint64 cents)
{
    const qint64 whole = cents / 100, part = qAbs(cents % 100);
    return (cents < 0 && whole == 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + u'.'
        + QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
}

// A long table's indexes are dropped before its rows arrive and made again
// afterwards (in the same transaction): one sorted build per index is
// several times quicker than keeping every index up to date row by row.
// Returns the statements that make them again; a primary key stays.
QStringList setIndexesAside(Store &source, Store &target, const Table &t)
{
    Query count(source, QStringLiteral("select count(*) from %1").arg(t.qualified()));
    if (count.exec().value(0).toLongLong() < 50000)
        return {};
    if (!target.onServer()) {
        // SQLite keeps each index's statement without the file's name.
        Query q(target, QStringLiteral("select name, sql from %1.sqlite_master where type = 'index' and tbl_name = :t "
                                       "and sql is not null")
                            .arg(t.schema));
        q.bind(QStringLiteral(":t"), t.name).execValues();
        static const QRegularExpression head(QStringLiteral("^(create\\s+(unique\\s+)?index\\s+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        QStringList make;
        for (const QVariantList &row : q.values()) {
            QString sql = row.at(1).toString();
            const QRegularExpressionMatch m = head.match(sql);
            if (!m.hasMatch())
                continue;
            sql.insert(m.capturedEnd(1), t.schema + u'.');
            Query(target, QStringLiteral("drop index %1.%2").arg(t.schema, row.at(0).toString())).exec();
            make << sql;
        }
        return make;
    }
    Query q(target, QStringLiteral("select i.indexname, i.indexdef from pg_indexes i where i.schemaname = :s "
                                   "and i.tablename = :t and not exists (select 1 from pg_constraint c "
                                   "where c.conname = i.indexname and c.contype = 'p')"));
    q.bind(QStringLiteral(":s"), t.schema).bind(QStringLiteral(":t"), t.name).execValues();
    QStringList make;
    for (const QVariantList &row : q.values()) {
        QString name = row.at(0).toString();
        name.replace(u'"', QStringLiteral("\"\""));
        Query(target, QStringLiteral("drop index %1.\"%2\"").arg(t.schema, name)).exec();
        make << row.at(1).toString();
    }
    return make;
}

// Copies one table, a slice at a time. Returns the rows written.
qint64 copyTable(Store &source, Store &target, const Table &t, const QStringList &columns, const Progress &progress)
{
    const QString list = columns.join(u',');
    const QString key = keyOf(t, columns);
    Query count(source, QStringLiteral("select count(*) from %1").arg(t.qualified()));
    const qint64 total = count.exec().value(0).toLongLong();
    if (progress)
        progress(QStringLiteral("正在复制 %1（%2 行）").arg(t.qualified()).arg(total));
    if (key.isEmpty()) {
        Query q(source, QStringLiteral("select %1 from %2").arg(list, t.qualified()));
        const QList<QVariantList> &rows = q.execValues().values();
        store::appendRows(target, t.qualified(), columns, rows);
        return rows.size();
    }
    const int keyAt = int(columns.indexOf(key));
    const QString first = QStringLiteral("select %1 from %2 order by %3 limit %4").arg(list, t.qualified(), key).arg(chunkRows);
    const QString next = QStringLiteral("select %1 from %2 where %3 > :k order by %3 limit %4")
                             .arg(list, t.qualified(), key)
                             .arg(chunkRows);
    qint64 done = 0, told = 0;
    QVariant last;
    for (;;) {
        Query q(source, last.isValid() ? next : first);
        if (last.isValid())
            q.bind(QStringLiteral(":k"), last);
        const QList<QVariantList> &rows = q.execValues().values();
        if (rows.isEmpty())
            break;
        store::appendRows(target, t.qualified(), columns, rows);
        done += rows.size();
        last = rows.last().at(keyAt);
        if (progress && done - told >= progressEvery && done < total) {
            told = done;
            progress(QStringLiteral("  %1：已复制 %2/%3 行").arg(t.name).arg(done).arg(total));
        }
        if (rows.size() < chunkRows)
            break;
    }
    return done;
}

// Opens the target: an empty server database, or a new data folder (made
// when missing). A folder that holds any file of the set is refused.
std::unique_ptr<Store> openTarget(const store::Location &to)
{
    if (to.isServer())
        return std::make_unique<Store>(to, Store::Mode::Create);
    if (Store::holdsData(to.folder))
        throw store::DbError(QStringLiteral("文件夹 %1 中已有数据文件，不能覆盖。请换一个空的文件夹。").arg(to.folder));
    if (!QDir().mkpath(to.folder))
        throw store::DbError(QStringLiteral("无法建立文件夹 %1。请检查路径和权限。").arg(to.folder));
    return std::make_unique<Store>(to, Store::Mode::Create);
}

Outcome copyInto(Store &source, Store &target, const Progress &progress)
{
    Outcome out;
    QElapsedTimer clock;
    clock.start();
    store::ReadTransaction moment(source);
    store::Transaction tx(target);
    store::createSchema(target);
    // The version rows come from the source, with its history.
    Query(target, QStringLiteral("delete from main.数据版本表")).exec();

    const QList<Table> sourceTables = tablesOf(source);
    QList<Table> targetTables = tablesOf(target);
    struct Copied {
        Table table;
        QStringList money;
    };
    QList<Copied> copied;
    for (const Table &t : sourceTables) {
        const auto found = std::find_if(targetTables.begin(), targetTables.end(), [&t](const Table &o) {
            return o.schema == t.schema && o.name == t.name;
        });
        if (found == targetTables.end()) {
            out.differences.append({t.qualified(), QStringLiteral("表"), QStringLiteral("有"), QStringLiteral("没有此表")});
            continue;
        }
        targetTables.erase(found);
        // The target's columns (the current schema), read from the source
        // under the same names: a column the source lacks fails here.
        const QStringList columns = columnsOf(target, t);
        const QStringList rebuild = setIndexesAside(source, target, t);
        out.rows += copyTable(source, target, t, columns, progress);
        if (!rebuild.isEmpty() && progress)
            progress(QStringLiteral("  %1：正在建立索引").arg(t.name));
        for (const QString &sql : rebuild)
            Query(target, sql).exec();
        if (columns.contains(QStringLiteral("id")))
            continueIds(target, t, lastIssuedId(source, t));
        copied.append({t, moneyColumnsOf(source, t)});
    }
    for (const Table &t : std::as_const(targetTables))
        out.differences.append({t.qualified(), QStringLiteral("表"), QStringLiteral("没有此表"), QStringLiteral("有")});

    if (progress)
        progress(QStringLiteral("已写入 %1 行，正在核对两边的行数和金额合计").arg(out.rows));
    // Compared before the commit: the target exactly as written, before
    // any till starts to work on it.
    for (const Copied &c : std::as_const(copied)) {
        const QList<qint64> a = totalsOf(source, c.table, c.money);
        const QList<qint64> b = totalsOf(target, c.table, c.money);
        TableSummary sum{c.table.qualified(), a.at(0), b.at(0), a == b};
        out.tables.append(sum);
        if (a.at(0) != b.at(0))
            out.differences.append({c.table.qualified(), QStringLiteral("行数"), QString::number(a.at(0)),
                                    QString::number(b.at(0))});
        for (qsizetype i = 0; i < c.money.size(); ++i)
            if (a.at(i + 1) != b.at(i + 1))
                out.differences.append({c.table.qualified(), c.money.at(i) + QStringLiteral("合计"), yuan(a.at(i + 1)),
                                        yuan(b.at(i + 1))});
    }
    tx.commit();
    out.seconds = clock.elapsed() / 1000.0;
    return out;
}

} // namespace

Outcome copyDataSet(const store::Location &from, const store::Location &to, const Progress &progress)
{
    Store source(from);
    std::unique_ptr<Store> target = openTarget(to);
    if (to.isServer())
        return copyInto(source, *target, progress);
    QString failure;
    try {
        return copyInto(source, *target, progress);
    } catch (const store::Error &e) {
        failure = e.message();
    }
    // Nothing half-made stays behind: the files were new, so remove them.
    target.reset();
    for (const store::DataFile &f : store::dataFiles())
        QFile::remove(QDir(to.folder).filePath(QString::fromUtf8(f.path)));
    throw store::DbError(QStringLiteral("复制没有完成，%1 中没有留下数据文件：%2").arg(to.folder, failure));
}

QString report(const Outcome &o)
{
    QString text = QStringLiteral("表\t源行数\t目标行数\t结果\n");
    for (const TableSummary &t : o.tables)
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(t.table)
                    .arg(t.sourceRows)
                    .arg(t.targetRows)
                    .arg(t.same ? QStringLiteral("一致") : QStringLiteral("不同"));
    if (o.same()) {
        text += QStringLiteral("复制完成：%1 张表共 %2 行，两边的行数和金额合计一致（用时 %3 秒）。\n")
                    .arg(o.tables.size())
                    .arg(o.rows)
                    .arg(o.seconds, 0, 'f', 1);
        return text;
    }
    text += QStringLiteral("\n不同之处：\n表\t项目\t源\t目标\n");
    for (const Difference &d : o.differences)
        text += QStringLiteral("%1\t%2\t%3\t%4\n").arg(d.table, d.what, d.source, d.target);
    text += QStringLiteral("复制已写入，但两边有 %1 处不同，请核对。\n").arg(o.differences.size());
    return text;
}

} // namespace copystore

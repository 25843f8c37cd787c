/*
 * Serves the counted shift close: `takingsByMethod` sums a cashier's journal takings per payment
 * method in whole cents, and `shiftTakings` lays those sums over the methods of 付款方式表 for the
 * cashier to count against. `saveShiftClose` reads the sums again inside one transaction, refuses
 * a repeated, changed or not-yet-begun close, then writes the head row, one detail row per method
 * and the operation-log row. `closeList` and `countedTotals` read the saved closes back for the
 * back office. `countedTotals` adds each close's counted-minus-expected to the journal totals, and
 * uses `shiftSpans` and `takingShiftsStatement` to name the shifts that took money without a
 * close.
 */
#include "books/shiftcloseops.h"

#include "store/errors.h"
#include "store/oplog.h"
#include "store/dialect.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace books {

QString textAlreadyClosed()
{
    return QStringLiteral("本班已经交班结算，不能重复保存！");
}

QString textTakingsChanged()
{
    return QStringLiteral("本班收款在结算期间有了变化，请核对新的应收金额后重新保存！");
}

QString textNotStarted(const QString &shiftStart)
{
    return QStringLiteral("本班从%1开始，现在还不能交班结算！").arg(shiftStart);
}

namespace {

Cents cents(const QVariant &v)
{
    return Cents(std::llround(v.toDouble()));
}

// Each row's amount is rounded to cents before summing, so float errors cannot build up over many
// rows. Rows with an empty 付款方式 are left out, both time bounds are inclusive, and method names are
// trimmed after grouping.
QList<QPair<QString, Cents>> takingsByMethod(store::Store &s, const QString &cashier, const QString &cashPoint,
                                             const QString &start, const QString &until)
{
    // The statement of the collection totals, for one cashier and cash point.
    store::Query q(s, QStringLiteral("select 付款方式,sum(cast(round(充值金额*100) as integer)) from 储值流水表 "
                                     "where (收银时间 between :sj1 and :sj2) and 付款方式<>'' and 收银员=:syy "
                                     "and 收银点名称=:sydmc group by 付款方式 order by 付款方式"));
    q.bind(QStringLiteral(":sj1"), start)
        .bind(QStringLiteral(":sj2"), until)
        .bind(QStringLiteral(":syy"), cashier)
        .bind(QStringLiteral(":sydmc"), cashPoint)
        .execValues();
    QList<QPair<QString, Cents>> out;
    for (const QVariantList &r : q.values())
        out.append({r.value(0).toString().trimmed(), r.value(1).toLongLong()});
    return out;
}

} // namespace

// `at` maps a method name to its index in `out`, so a method keeps the position it first got. For
// example, if 付款方式表 holds 现金 and 微信 and the journal holds 现金 500 and 支付宝 200, the result is 现金
// 500, 微信 0, 支付宝 200. Empty and repeated table names are skipped.
QList<MethodSum> shiftTakings(store::Store &s, const QString &cashier, const QString &cashPoint,
                              const QString &start, const QString &until)
{
    QList<MethodSum> out;
    QHash<QString, int> at;
    store::Query m(s, QStringLiteral("select 付款方式 from 付款方式表 order by id"));
    for (const QVariantList &r : m.execValues().values()) {
        const QString name = r.value(0).toString().trimmed();
        if (name.isEmpty() || at.contains(name))
            continue;
        at.insert(name, int(out.size()));
        out.append({name, 0, 0});
    }
    for (const auto &[method, sum] : takingsByMethod(s, cashier, cashPoint, start, until)) {
        if (!at.contains(method)) {
            at.insert(method, int(out.size()));
            out.append({method, 0, 0});
        }
        // This uses += rather than assignment, so two journal names that trim to the same text add
        // up instead of overwriting each other.
        out[at.value(method)].expected += sum;
    }
    return out;
}

bool shiftClosed(store::Store &s, const QString &cashier, const QString &cashPoint, const QString &shiftStart)
{
    // Matches the exact triple of operator, cash point and shift start, so a shift start that
    // differs in any character counts as a different shift.
    store::Query q(s, QStringLiteral("select id from 交班结算表 where 操作员=:czy and 收银点名称=:sydmc and 班次开始=:bcks"));
    return !q.bind(QStringLiteral(":czy"), cashier)
                .bind(QStringLiteral(":sydmc"), cashPoint)
                .bind(QStringLiteral(":bcks"), shiftStart)
                .exec()
                .empty();
}

QString saveShiftClose(store::Store &s, const ShiftClose &close, const QString &computer)
{
    // Every read and write below belongs to this transaction; any throw before commit() leaves no
    // close saved.
    store::Transaction tx(s);
    if (shiftClosed(s, close.cashier, close.cashPoint, close.shiftStart))
        throw CloseRefused(CloseRefused::Reason::AlreadyClosed, textAlreadyClosed());

    // The close time is compared with the shift start as text, like every time in this code. It is
    // also the upper bound for re-reading the takings, so rows written after the cashier saw the
    // sums are included.
    const QString closedAt = store::nowText();
    if (closedAt < close.shiftStart)
        throw CloseRefused(CloseRefused::Reason::NotStarted, textNotStarted(close.shiftStart));
    // Summed per method because `close.methods` may name one method more than once.
    QHash<QString, Cents> shown;
    for (const MethodSum &m : close.methods)
        shown[m.method] += m.expected;
    // The sums shown must still be the journal's, method by method, both ways
    // (a payment-method correction may have moved money between methods).
    QHash<QString, Cents> now;
    for (const auto &[method, sum] : takingsByMethod(s, close.cashier, close.cashPoint, close.shiftStart, closedAt))
        now.insert(method, sum);
    // This loop catches a method whose sum changed or that gained rows since the sums were shown;
    // a method missing from `shown` reads as 0. For example, shown 现金 500 against now 现金 300 and
    // 微信 200 fails here on 现金.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (shown.value(it.key()) != it.value())
            throw CloseRefused(CloseRefused::Reason::Changed, textTakingsChanged());
    // This loop catches a shown method that has lost rows. A shown method with 0 that has no rows
    // now passes both loops.
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (it.value() != now.value(it.key()))
            throw CloseRefused(CloseRefused::Reason::Changed, textTakingsChanged());
    Cents expected = 0, counted = 0;
    for (const MethodSum &m : close.methods) {
        expected += m.expected;
        counted += m.counted;
    }

    // The dialect wraps the insert so that it returns the new row's id as a result row, which is
    // read after the insert.
    store::Query head(s, s.dialect().insertReturningId(
                             QStringLiteral("insert into 交班结算表 (操作员,收银点名称,班次开始,结算时间,应收合计,实收合计,说明) "
                                            "values(:czy,:sydmc,:bcks,:jssj,:yshj,:sshj,:sm)")));
    try {
        head.bind(QStringLiteral(":czy"), close.cashier)
            .bind(QStringLiteral(":sydmc"), close.cashPoint)
            .bind(QStringLiteral(":bcks"), close.shiftStart)
            .bind(QStringLiteral(":jssj"), closedAt)
            .bind(QStringLiteral(":yshj"), store::toYuan(expected))
            .bind(QStringLiteral(":sshj"), store::toYuan(counted))
            .bind(QStringLiteral(":sm"), close.remark)
            .exec();
    } catch (const store::DbError &) {
        // Another workstation closed the shift between the check and here.
        if (shiftClosed(s, close.cashier, close.cashPoint, close.shiftStart))
            throw CloseRefused(CloseRefused::Reason::AlreadyClosed, textAlreadyClosed());
        throw;
    }
    const QVariant id = head.value(0);
    // The detail rows carry the per-method amounts in yuan, linked to the head row by 结算id.
    for (const MethodSum &m : close.methods)
        store::Query(s, QStringLiteral("insert into 交班结算明细表 (结算id,付款方式,应收金额,实收金额) "
                                       "values(:jsid,:fkfs,:ysje,:ssje)"))
            .bind(QStringLiteral(":jsid"), id)
            .bind(QStringLiteral(":fkfs"), m.method)
            .bind(QStringLiteral(":ysje"), store::toYuan(m.expected))
            .bind(QStringLiteral(":ssje"), store::toYuan(m.counted))
            .exec();
    // The log row is written in the same transaction, so it is committed together with the close
    // or not at all.
    store::writeLog(s, store::eventRoutine,
                    QStringLiteral("交班结算：%1在%2，班次开始%3，应收%4，实收%5，差额%6")
                        .arg(close.cashier, close.cashPoint, close.shiftStart, store::moneyText(expected),
                             store::moneyText(counted), store::moneyText(counted - expected)),
                    close.cashier, computer);
    tx.commit();
    return closedAt;
}

QStringList closeListFields()
{
    // The order must match the cells that `closeList` appends to each row.
    static const QStringList fields = {QStringLiteral("结算时间"), QStringLiteral("收银员"),   QStringLiteral("收银点"),
                                       QStringLiteral("班次开始"), QStringLiteral("付款方式"), QStringLiteral("应收金额"),
                                       QStringLiteral("实收金额"), QStringLiteral("差额"),     QStringLiteral("说明"),
                                       QStringLiteral("编号")};
    return fields;
}

// Each optional filter adds its condition and its bind under the same test, so a placeholder is
// never bound without appearing in the statement. Rows are ordered by close time, then close id,
// then detail id, which keeps the methods of one close together.
QList<QVariantList> closeList(store::Store &s, const QString &from, const QString &to, const QString &cashier,
                              const QString &cashPoint)
{
    QString sql = QStringLiteral(
        "select j.结算时间, j.操作员, j.收银点名称, j.班次开始, d.付款方式, d.应收金额, d.实收金额, j.说明, d.id "
        "from 交班结算表 j join 交班结算明细表 d on d.结算id=j.id where j.结算时间 between :sj1 and :sj2");
    if (!cashier.isEmpty())
        sql += QStringLiteral(" and j.操作员=:czy");
    if (!cashPoint.isEmpty())
        sql += QStringLiteral(" and j.收银点名称=:sydmc");
    sql += QStringLiteral(" order by j.结算时间, j.id, d.id");
    store::Query q(s, sql);
    q.bind(QStringLiteral(":sj1"), from).bind(QStringLiteral(":sj2"), to);
    if (!cashier.isEmpty())
        q.bind(QStringLiteral(":czy"), cashier);
    if (!cashPoint.isEmpty())
        q.bind(QStringLiteral(":sydmc"), cashPoint);
    QList<QVariantList> rows;
    for (const QVariantList &r : q.execValues().values()) {
        // The stored yuan amounts are turned back into cents before the difference is taken, so
        // the subtraction is done in integers.
        const Cents expected = store::toCents(r.value(5).toDouble());
        const Cents counted = store::toCents(r.value(6).toDouble());
        rows.append({r.value(0).toString().trimmed(), r.value(1).toString().trimmed(), r.value(2).toString().trimmed(),
                     r.value(3).toString().trimmed(), r.value(4).toString().trimmed(), store::toYuan(expected),
                     store::toYuan(counted), store::toYuan(counted - expected), r.value(7).toString().trimmed(),
                     r.value(8)});
    }
    return rows;
}

// The caller must bind :syy and :bz exactly when it passed true for them.
QString takingShiftsStatement(bool byCashier, bool byBillType)
{
    // Reads the covering index 储值流水表_收款 alone (it holds the cash point).
    QString sql = QStringLiteral("select distinct 收银员, 收银点名称 from 储值流水表 "
                                 "where (收银时间 between :sj1 and :sj2) and 付款方式<>''");
    if (byCashier)
        sql += QStringLiteral(" and 收银员=:syy");
    if (byBillType)
        sql += QStringLiteral(" and 标志=:bz");
    return sql;
}

QList<ShiftSpan> shiftSpans(const QString &from, const QString &to, const QTime &businessHour)
{
    QList<ShiftSpan> out;
    const QString format = QString::fromLatin1(store::dateTimeFormat);
    const QDateTime first = QDateTime::fromString(from, format);
    // An invalid business hour means midnight, and seconds are dropped.
    const QTime hour(businessHour.isValid() ? businessHour.hour() : 0, businessHour.isValid() ? businessHour.minute() : 0);
    // An unparsable start or a reversed period gives no spans.
    if (!first.isValid() || to < from)
        return out;
    // The shift of the period's first moment began at the last business
    // hour before it; each shift ends a second before the next begins.
    QDate day = first.date();
    // A period start before the business hour belongs to the shift that began the day before. For
    // example, with hour 08:00 and a period from 06:30 on day D, the first span starts on day D-1
    // at 08:00, ends on day D at 07:59:59, and its `from` is clipped to 06:30.
    if (first.time() < hour)
        day = day.addDays(-1);
    const QString hm = hour.toString(QStringLiteral("HH:mm:ss"));
    const QString lastSecond = hour.addSecs(-1).toString(QStringLiteral("HH:mm:ss"));
    for (;; day = day.addDays(1)) {
        const QString start = day.toString(Qt::ISODate) + QLatin1Char(' ') + hm;
        if (start > to)
            break;
        // At midnight, hour.addSecs(-1) wraps to 23:59:59, so the shift ends on the same day. Any
        // other hour ends on the next day.
        const QString end = (hour == QTime(0, 0) ? day : day.addDays(1)).toString(Qt::ISODate) + QLatin1Char(' ') + lastSecond;
        // Each span keeps the true shift start but has its from and to clipped to the period.
        out.append({start, std::max(start, from), std::min(end, to)});
    }
    return out;
}

CountedTotals countedTotals(store::Store &s, const QString &from, const QString &to,
                            const QList<QPair<QString, Cents>> &receivable, const QString &cashier,
                            const QString &billType)
{
    CountedTotals out;
    QHash<QString, int> at;
    // Each method starts with received equal to receivable; the closes then only add their
    // differences.
    for (const auto &[method, sum] : receivable) {
        at.insert(method, int(out.methods.size()));
        out.methods.append({method, sum, sum});
    }

    // With a bill type chosen, no differences are added, because closes are not split by bill
    // type.
    if (billType.isEmpty()) {
        QString sql = QStringLiteral(
            "select d.付款方式, sum(cast(round(d.实收金额*100) as integer)-cast(round(d.应收金额*100) as integer)) "
            "from 交班结算表 j join 交班结算明细表 d on d.结算id=j.id where j.结算时间 between :sj1 and :sj2");
        if (!cashier.isEmpty())
            sql += QStringLiteral(" and j.操作员=:czy");
        sql += QStringLiteral(" group by d.付款方式 order by d.付款方式");
        store::Query q(s, sql);
        q.bind(QStringLiteral(":sj1"), from).bind(QStringLiteral(":sj2"), to);
        if (!cashier.isEmpty())
            q.bind(QStringLiteral(":czy"), cashier);
        for (const QVariantList &r : q.execValues().values()) {
            const QString method = r.value(0).toString().trimmed();
            const Cents diff = r.value(1).toLongLong();
            if (!at.contains(method)) {
                // A method that appears only in closes is listed, with receivable 0, only when its
                // differences do not cancel to zero.
                if (diff == 0)
                    continue;
                at.insert(method, int(out.methods.size()));
                out.methods.append({method, 0, 0});
            }
            out.methods[at.value(method)].received += diff;
        }
    }

    // The shifts that took money in the period without a close: a row
    // belongs to the shift that began at the last business hour before it
    // (a row before the hour to the day before's).
    store::Query h(s, QStringLiteral("select 营业时间 from 系统参数表"));
    h.exec();
    // With no 系统参数表 row, an empty text is passed to `store::businessTime`.
    const QTime hour = store::businessTime(h.empty() ? QString() : h.text(QStringLiteral("营业时间")));
    QSet<QString> closed;
    store::Query c(s, QStringLiteral("select 操作员, 收银点名称, 班次开始 from 交班结算表 where 班次开始 between :sj1 and :sj2"));
    // The lower bound is moved a day earlier because the first span may start up to a day before
    // `from`.
    c.bind(QStringLiteral(":sj1"), QDateTime::fromString(from, QString::fromLatin1(store::dateTimeFormat))
                                       .addDays(-1)
                                       .toString(QString::fromLatin1(store::dateTimeFormat)))
        .bind(QStringLiteral(":sj2"), to);
    for (const QVariantList &r : c.execValues().values())
        closed.insert(r.value(0).toString().trimmed() + QLatin1Char('\t') + r.value(1).toString().trimmed()
                      + QLatin1Char('\t') + r.value(2).toString().trimmed());
    // One statement per shift: the cashiers and cash points that took money
    // in it. Each reads its shift's rows of the covering index and keeps the
    // few pairs it meets, several times cheaper than one pass over the
    // period that works out every row's shift and sorts them all out.
    const QString sql = takingShiftsStatement(!cashier.isEmpty(), !billType.isEmpty());
    QStringList keys;
    QSet<QString> seen;
    for (const ShiftSpan &span : shiftSpans(from, to, hour)) {
        store::Query u(s, sql);
        u.bind(QStringLiteral(":sj1"), span.from).bind(QStringLiteral(":sj2"), span.to);
        if (!cashier.isEmpty())
            u.bind(QStringLiteral(":syy"), cashier);
        if (!billType.isEmpty())
            u.bind(QStringLiteral(":bz"), billType);
        for (const QVariantList &r : u.execValues().values()) {
            const QString who = r.value(0).toString().trimmed(), where = r.value(1).toString().trimmed();
            // A pair whose shift has a close is not listed, even if it took money after the close.
            if (closed.contains(who + QLatin1Char('\t') + where + QLatin1Char('\t') + span.start))
                continue;
            // The shift start is cut to minutes; `seen` keeps each line only once.
            const QString line = QStringLiteral("%1 %2（%3）").arg(span.start.left(16), who, where);
            if (!seen.contains(line)) {
                seen.insert(line);
                keys << line;
            }
        }
    }
    // Each line begins with its shift start text, so sorting lists the shifts in time order, then
    // by cashier.
    keys.sort();
    out.unclosed = keys;
    return out;
}

QString countedNote(const CountedTotals &totals, bool billTypeChosen)
{
    QString text = billTypeChosen ? QStringLiteral("按账单类型统计时实收总额即应收总额（交班清点不分账单类型）。")
                                  : QStringLiteral("实收总额：已交班结算的班次按清点金额计，其余按应收计。");
    if (totals.unclosed.isEmpty())
        return text + QStringLiteral("本期收款的班次均已交班结算。");
    // A long period may hold hundreds of such shifts: the first are named,
    // then how many there are in all.
    const qsizetype named = std::min<qsizetype>(totals.unclosed.size(), unclosedNamed);
    text += QStringLiteral("未交班结算：") + totals.unclosed.mid(0, named).join(QStringLiteral("；"));
    if (named < totals.unclosed.size())
        text += QStringLiteral("……共%1个班次未交班结算").arg(totals.unclosed.size());
    return text + QStringLiteral("。");
}

} // namespace books

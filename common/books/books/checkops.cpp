/*
 * Checks the member records against sums of their journal rows, and the journal's serial numbers
 * against themselves and the stored counter, reporting each mismatch as a finding that is either a
 * fault or a notice. checkData reads all it needs inside one read transaction, reporting six
 * progress steps, then compares in memory after the transaction ends. The statements it runs are
 * module constants, also handed out by checkStatements. findingRows and summaryText turn a
 * CheckResult into list rows and a one-line summary.
 */
#include "books/checkops.h"

#include "store/errors.h"
#include "store/money.h"
#include "store/query.h"
#include "store/store.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace books {

using store::Cents;

// A kind outside the listed cases gets an empty label.
QString kindText(FindingKind kind)
{
    switch (kind) {
    case FindingKind::Totals: return QStringLiteral("合计与流水不符");
    case FindingKind::NegativeBalance: return QStringLiteral("余额小于零");
    case FindingKind::NegativeUses: return QStringLiteral("剩余次数小于零");
    case FindingKind::SerialRepeated: return QStringLiteral("流水号重复");
    case FindingKind::SerialMissing: return QStringLiteral("流水号缺号");
    case FindingKind::SerialAbove: return QStringLiteral("流水号大于计数器");
    case FindingKind::OrphanRows: return QStringLiteral("流水无对应会员卡");
    case FindingKind::OwnNumberTwice: return QStringLiteral("自编号重复");
    case FindingKind::CardNumberTwice: return QStringLiteral("卡号重复");
    }
    return {};
}

// Notices are the findings not counted here; summaryText takes them as the total minus this count.
int CheckResult::faults() const
{
    return int(std::count_if(findings.cbegin(), findings.cend(), [](const Finding &f) { return f.fault; }));
}

namespace {

// Per card: the row count, the sums of each amount and of the uses, and the number of rows flagged
// 消费, which is compared with the member's 使用次数.
const QString sumsSql = QStringLiteral(
    "select 会员卡号, count(*), sum(充值金额), sum(赠送金额), sum(消费额), sum(误收额), sum(有效次数),"
    " sum(case when 标志='消费' then 1 else 0 end)"
    " from 储值流水表 group by 会员卡号");
// Serial numbers found on more than one row, in ascending order.
const QString repeatedSql = QStringLiteral(
    "select 流水号, count(*) from 储值流水表 group by 流水号 having count(*)>1 order by 流水号");
// The first number of each gap and the number after it.
const QString gapsSql = QStringLiteral(
    "select a.流水号+1, (select min(b.流水号) from 储值流水表 b where b.流水号>a.流水号)"
    " from 储值流水表 a where a.流水号<(select max(流水号) from 储值流水表)"
    " and not exists (select 1 from 储值流水表 c where c.流水号=a.流水号+1) order by a.流水号");
// Rows whose serial number is above the counter, bound as :lsh.
const QString aboveSql = QStringLiteral(
    "select 流水号, 会员卡号 from 储值流水表 where 流水号>:lsh order by 流水号");

// A member record's running totals as stored; money is converted to cents, and the creation time
// decides whether the card is skipped after old rows were cleared.
struct Member {
    QString card, own;
    bool countCard = false;
    Cents balance = 0, loaded = 0, gifts = 0, consumed = 0, mischarged = 0;
    qint64 uses = 0, useCount = 0;
    QString created;
};

// One card's journal sums from sumsSql; deductions is the count of 消费 rows.
struct Sums {
    qint64 rows = 0;
    Cents paid = 0, gift = 0, consume = 0, mischarge = 0;
    qint64 uses = 0, deductions = 0;
};

// A sum of amounts with at most two decimals, in whole cents.
Cents cents(const QVariant &v)
{
    return store::toCents(v.toDouble());
}

// The date before which journal rows were deleted by clearing old data or
// by the serial reset, from the operation log; empty when never.
QString clearedBefore(store::Store &s)
{
    // Picks both the clearing events, whose date is inside the text, and the serial reset events,
    // whose date is the log time.
    store::Query q(s, QStringLiteral("select 事件描述, 操作时间 from 操作日志表 where 事件描述 like '清除了%前的数据'"
                                     " or 事件描述='进行了流水号归零操作！'"));
    QString latest;
    for (const QVariantList &r : q.execValues().values()) {
        const QString text = r.value(0).toString().trimmed();
        QString before = r.value(1).toString().trimmed();
        // The date sits between the three leading characters and the four trailing ones, so mid(3,
        // size - 7) keeps just the date part of 清除了…前的数据.
        if (text.startsWith(QStringLiteral("清除了")))
            before = text.mid(3, text.size() - 3 - 4).trimmed();
        // std::max compares texts, so the latest date wins as long as the dates share one text
        // format.
        latest = std::max(latest, before);
    }
    return latest;
}

} // namespace

// The same statements checkData runs, in the order it runs them.
QStringList checkStatements()
{
    return {sumsSql, repeatedSql, gapsSql, aboveSql};
}

CheckResult checkData(store::Store &s, const CheckProgress &progress)
{
    CheckResult result;
    // Six steps are reported, numbered 0 to 5, before the work of each.
    const int steps = 6;
    auto step = [&](int n, const char *what) {
        // A null callback never cancels; a callback returning false throws away what was found and
        // marks the result cancelled, and the caller returns it at once.
        if (progress && !progress(n, steps, QString::fromUtf8(what))) {
            result = {};
            result.cancelled = true;
            return false;
        }
        return true;
    };

    QList<Member> members;
    QHash<QString, Sums> sums;
    QSet<QString> deleted;
    QList<QVariantList> repeated, gaps, above;
    qint64 counter = 0;
    bool anyDeleted = false;
    QString cleared;
    {
        // Every read sees the same moment, so the member totals and the journal sums can be
        // compared against each other.
        store::ReadTransaction read(s);
        if (!step(0, "读取会员记录"))
            return result;
        store::Query m(s, QStringLiteral("select 卡号,自编号,是记次卡,金额,充值总额,赠送总额,消费总额,误收总额,"
                                         "有效次数,使用次数,创建时间 from 会员表"));
        for (const QVariantList &r : m.execValues().values()) {
            Member x;
            x.card = r.value(0).toString().trimmed();
            x.own = r.value(1).toString().trimmed();
            x.countCard = store::isTrue(r.value(2));
            x.balance = store::toCents(r.value(3).toDouble());
            x.loaded = store::toCents(r.value(4).toDouble());
            x.gifts = store::toCents(r.value(5).toDouble());
            x.consumed = store::toCents(r.value(6).toDouble());
            x.mischarged = store::toCents(r.value(7).toDouble());
            x.uses = r.value(8).toLongLong();
            x.useCount = r.value(9).toLongLong();
            x.created = r.value(10).toString().trimmed();
            members.append(x);
        }
        if (!step(1, "汇总流水"))
            return result;
        store::Query j(s, sumsSql);
        for (const QVariantList &r : j.execValues().values()) {
            Sums x;
            x.rows = r.value(1).toLongLong();
            x.paid = cents(r.value(2));
            x.gift = cents(r.value(3));
            x.consume = cents(r.value(4));
            x.mischarge = cents(r.value(5));
            x.uses = r.value(6).toLongLong();
            x.deductions = r.value(7).toLongLong();
            sums.insert(r.value(0).toString().trimmed(), x);
        }
        if (!step(2, "检查流水号"))
            return result;
        repeated = store::Query(s, repeatedSql).execValues().values();
        if (!step(3, "查找缺号"))
            return result;
        gaps = store::Query(s, gapsSql).execValues().values();
        if (!step(4, "读取计数器与删除记录"))
            return result;
        store::Query c(s, QStringLiteral("select 流水号 from 系统参数表"));
        c.exec();
        // With no row in the parameter table the counter is 0, and then every row with a serial
        // above 0 is reported as above the counter.
        counter = c.empty() ? 0 : store::storedCount(c.text(QStringLiteral("流水号")));
        above = store::Query(s, aboveSql).bind(QStringLiteral(":lsh"), counter).execValues().values();
        store::Query h(s, QStringLiteral("select distinct 卡号 from 会员历史表"));
        for (const QVariantList &r : h.execValues().values())
            deleted.insert(r.value(0).toString().trimmed());
        anyDeleted = !deleted.isEmpty();
        cleared = clearedBefore(s);
    }
    // The last step runs after the transaction is closed; cancelling here still discards
    // everything read.
    if (!step(5, "比对"))
        return result;

    result.members = int(members.size());
    result.clearedBefore = cleared;
    for (const Sums &x : sums)
        result.journalRows += x.rows;

    auto money = [](Cents c) { return store::moneyText(c); };
    auto add = [&](Finding f) { result.findings.append(std::move(f)); };

    QHash<QString, int> cardSeen, ownSeen;
    for (const Member &m : members) {
        // Counted for every record, skipped or not, to find repeated card numbers; empty own
        // numbers are not counted.
        ++cardSeen[m.card];
        if (!m.own.isEmpty())
            ++ownSeen[m.own];
        // The sign checks come before the skip below, so they also cover cards opened before the
        // cleared date.
        if (!m.countCard && m.balance < 0)
            add({FindingKind::NegativeBalance, true, m.card, m.own, QStringLiteral("金额"), money(m.balance),
                 {}, money(m.balance), {}});
        if (m.countCard && m.uses < 0)
            add({FindingKind::NegativeUses, true, m.card, m.own, QStringLiteral("有效次数"),
                 QString::number(m.uses), {}, QString::number(m.uses), {}});

        // Cards created before the cleared date lost early rows, so their totals cannot match the
        // journal and are not compared; the test compares date texts.
        if (!cleared.isEmpty() && m.created < cleared) {
            ++result.skippedCards;
            continue;
        }
        // A card with no journal rows gets all-zero sums, so any nonzero recorded total is
        // reported.
        const Sums x = sums.value(m.card);
        auto compareMoney = [&](const char *item, Cents recorded, Cents computed) {
            if (recorded != computed)
                add({FindingKind::Totals, true, m.card, m.own, QString::fromUtf8(item), money(recorded),
                     money(computed), money(recorded - computed), {}});
        };
        auto compareCount = [&](const char *item, qint64 recorded, qint64 computed) {
            if (recorded != computed)
                add({FindingKind::Totals, true, m.card, m.own, QString::fromUtf8(item), QString::number(recorded),
                     QString::number(computed), QString::number(recorded - computed), {}});
        };
        if (m.countCard) {
            compareMoney("充值总额", m.loaded, x.paid);
            compareCount("有效次数", m.uses, x.uses);
        } else {
            // Deductions and mis-charges are summed as they are stored, below zero, so they are
            // negated for the consumed total; 100 paid, 20 given and -60 spent give a balance of
            // 60 and a consumed total of 60.
            compareMoney("金额", m.balance, x.paid + x.gift + x.consume + x.mischarge);
            compareMoney("充值总额", m.loaded, x.paid + x.gift);
            compareMoney("赠送总额", m.gifts, x.gift);
            compareMoney("消费总额", m.consumed, -x.consume - x.mischarge);
            compareMoney("误收总额", m.mischarged, x.mischarge);
        }
        // Compared for both card kinds.
        compareCount("使用次数", m.useCount, x.deductions);
    }
    // The difference is the number of surplus records, e.g. three records give 2.
    for (auto it = cardSeen.cbegin(); it != cardSeen.cend(); ++it)
        if (it.value() > 1)
            add({FindingKind::CardNumberTwice, true, it.key(), {}, QStringLiteral("会员记录数"),
                 QString::number(it.value()), QStringLiteral("1"), QString::number(it.value() - 1), {}});
    for (auto it = ownSeen.cbegin(); it != ownSeen.cend(); ++it)
        if (it.value() > 1)
            add({FindingKind::OwnNumberTwice, true, {}, it.key(), QStringLiteral("会员卡数"),
                 QString::number(it.value()), QStringLiteral("1"), QString::number(it.value() - 1), {}});

    // Journal card numbers with neither a member record nor a deletion history entry; rows of
    // deleted cards are expected to remain and are not reported.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        if (cardSeen.contains(it.key()) || deleted.contains(it.key()))
            continue;
        const Sums &x = it.value();
        add({FindingKind::OrphanRows, true, it.key(), {}, QStringLiteral("流水条数"), QString::number(x.rows),
             QStringLiteral("0"), QString::number(x.rows),
             QStringLiteral("金额合计%1").arg(money(x.paid + x.gift + x.consume + x.mischarge))});
    }

    // The difference is the number of extra rows with that serial.
    for (const QVariantList &r : repeated)
        add({FindingKind::SerialRepeated, true, r.value(0).toString(), {}, QStringLiteral("流水条数"),
             r.value(1).toString(), QStringLiteral("1"), QString::number(r.value(1).toLongLong() - 1), {}});
    // Gaps are explained by deleted cards and cleared rows, so they are
    // notices once either happened.
    const bool gapsExplained = anyDeleted || !cleared.isEmpty();
    // first is the first missing serial and next the first present one after it: first 5 and next
    // 8 give the range 5-7 and 3 missing, first 5 and next 6 give just 5 and 1 missing.
    for (const QVariantList &r : gaps) {
        const qint64 first = r.value(0).toLongLong(), next = r.value(1).toLongLong();
        const QString range = first == next - 1 ? QString::number(first)
                                                : QStringLiteral("%1-%2").arg(first).arg(next - 1);
        // Only an unexplained gap counts as a fault; otherwise it is a notice carrying the likely
        // reason.
        add({FindingKind::SerialMissing, !gapsExplained, range, {}, QStringLiteral("缺少流水号"),
             {}, {}, QString::number(next - first),
             gapsExplained ? QStringLiteral("可能因删除失效卡或清除历史数据") : QString()});
    }
    // The difference is the counter minus the serial, so it is below zero for each such row.
    for (const QVariantList &r : above)
        add({FindingKind::SerialAbove, true, r.value(0).toString(), {}, QStringLiteral("流水号计数器"),
             QString::number(counter), r.value(0).toString(), QString::number(counter - r.value(0).toLongLong()),
             QStringLiteral("卡号") + r.value(1).toString().trimmed()});
    return result;
}

QStringList findingFields()
{
    // The order matches the values each row of findingRows holds.
    static const QStringList fields = {QStringLiteral("问题类型"), QStringLiteral("级别"), QStringLiteral("卡号"),
                                       QStringLiteral("自编号"),   QStringLiteral("项目"), QStringLiteral("记录值"),
                                       QStringLiteral("流水合计"), QStringLiteral("差额"), QStringLiteral("说明")};
    return fields;
}

QList<QVariantList> findingRows(const CheckResult &result)
{
    QList<QVariantList> rows;
    for (const Finding &f : result.findings)
        rows.append({kindText(f.kind), f.fault ? QStringLiteral("错误") : QStringLiteral("提示"), f.card, f.ownNumber,
                     f.item, f.recorded, f.computed, f.difference, f.note});
    return rows;
}

QString summaryText(const CheckResult &result)
{
    if (result.cancelled)
        return QStringLiteral("核对已取消。");
    // The notice count is derived as the findings that are not faults.
    QString text = QStringLiteral("共核对%1张卡、%2条流水，发现%3处错误、%4处提示。")
                       .arg(result.members)
                       .arg(result.journalRows)
                       .arg(result.faults())
                       .arg(result.findings.size() - result.faults());
    // Mentioned only when cards were actually skipped, not just when a clearing was logged.
    if (result.skippedCards > 0)
        text += QStringLiteral("%1前的流水已清除，%2张此前开的卡未核对合计。")
                    .arg(result.clearedBefore)
                    .arg(result.skippedCards);
    return text;
}

} // namespace books

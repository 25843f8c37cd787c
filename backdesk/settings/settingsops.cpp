/*
 * Reads and writes the back office's settings tables through store::Query: cash points, card
 * types, payment methods and the system-parameter table. Each change opens a store::Transaction,
 * rechecks the row or name inside it, writes, logs under the session's operator name and computer,
 * then commits. Paths that return before commit write nothing. Outcomes come back as Change values
 * (Done, Missing, Duplicate, BuiltIn). A refused business hour throws store::Error, and database
 * errors propagate. Additions go through addUnique, so a unique-index refusal after another
 * workstation's insert also reads as Duplicate.
 */
#include "settingsops.h"

#include "store/errors.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/scramble.h"
#include "store/store.h"
#include "store/textforms.h"

#include <QRegularExpression>

#include <functional>

namespace backdesk::settings {

namespace {

// Yes/no values are written as -1 and 0.
int yesNo(bool on)
{
    return on ? -1 : 0;
}

QString dateText(const QDate &d)
{
    return d.toString(QLatin1String(store::dateFormat));
}

void log(signin::Session &s, const QString &description)
{
    store::writeLog(s.store, description, s.current.name(), s.computer);
}

void logSevere(signin::Session &s, const QString &description)
{
    store::writeLog(s.store, store::eventSevere, description, s.current.name(), s.computer);
}

// The value of one column of the row with the given id, or nothing when the
// row is gone. Table and column names come from this file only.
std::optional<QString> columnOf(store::Store &store, const QString &table, const QString &column, qint64 id)
{
    // Table and column are pasted in with arg because names cannot be bound. Only the id is a bind
    // value.
    store::Query q(store, QStringLiteral("select %1 from %2 where id=:id").arg(column, table));
    q.bind(QStringLiteral(":id"), id).exec();
    if (q.empty())
        return std::nullopt;
    return q.text(column);
}

bool nameTaken(store::Store &store, const QString &table, const QString &column, const QString &name)
{
    // %1 appears twice, so the selected column and the compared column are the same. Any returned
    // row means the name is taken.
    store::Query q(store, QStringLiteral("select %1 from %2 where %1=:mc").arg(column, table));
    return !q.bind(QStringLiteral(":mc"), name).exec().empty();
}

// Runs add, an addition whose name a unique index guards after add's own
// check. When another workstation added the same name between that check
// and the insert (possible on a server, where tills do not wait for one
// another's whole transaction), the index refuses the insert and the
// transaction is rolled back: that counts as the check's Duplicate, with the
// same message to the user.
Change addUnique(store::Store &store, const QString &table, const QString &column, const QString &name,
                 const std::function<Change()> &add)
{
    try {
        return add();
    } catch (const store::DbError &) {
        // The name is re-read only when the store reports no open transaction, so nameTaken never
        // runs inside the failed one. When the name is still free, or a transaction is open, the
        // original DbError goes on to the caller.
        if (!store.inTransaction() && nameTaken(store, table, column, name))
            return Change::Duplicate;
        throw;
    }
}

// A stored date: "yyyy-MM-dd", also with a time after it.
QDate storedDate(const QString &text)
{
    // left(10) drops any time part, so "yyyy-MM-dd hh:mm" reads as its day. Text that does not
    // parse gives an invalid QDate, which loadCardType replaces with a fallback.
    return QDate::fromString(text.trimmed().left(10), QLatin1String(store::dateFormat));
}

void checkHour(const QString &hour)
{
    // Both save functions call this before opening their transaction, so a refused hour changes no
    // row and writes no log.
    if (!store::isBusinessHour(hour))
        throw store::Error(businessHourRefusal(hour));
}

} // namespace

// ---- cash points ---------------------------------------------------------

QList<QSqlRecord> listCashPoints(store::Store &store)
{
    return store::Query(store, QStringLiteral("select id,收银点名称,能发行各类卡,系统内定 from 收银点表 order by id"))
        .exec()
        .rows();
}

std::optional<QSqlRecord> loadCashPoint(store::Store &store, qint64 id)
{
    store::Query q(store, QStringLiteral("select * from 收银点表 where id=:id"));
    q.bind(QStringLiteral(":id"), id).exec();
    if (q.empty())
        return std::nullopt;
    return q.row();
}

Change saveCashPoint(signin::Session &session, qint64 id, const CashPointSettings &s)
{
    // The name is read inside the transaction for two reasons: to return Missing when the row was
    // deleted meanwhile, and to name the cash point in the log.
    store::Transaction tx(session.store);
    const auto name = columnOf(session.store, QStringLiteral("收银点表"), QStringLiteral("收银点名称"), id);
    if (!name)
        return Change::Missing;
    // The four yes/no flags go in through yesNo as -1 or 0. Size, copies, margins and the reader
    // settings are bound exactly as given.
    store::Query(session.store,
                 QStringLiteral("update 收银点表 set 能发行各类卡=:a,先预览后打印=:b,能打印交接班报表=:c,"
                                "交接班报表显示具体金额=:d,POS账单尺寸=:cc,POS账单份数=:fs,左边距=:zbj,顶边距=:dbj,"
                                "读卡器类型=:dkqlx,读卡器端口=:dkqdk,修改时间=:xgsj,修改人=:xgr where id=:id"))
        .bind(QStringLiteral(":a"), yesNo(s.issueAll))
        .bind(QStringLiteral(":b"), yesNo(s.preview))
        .bind(QStringLiteral(":c"), yesNo(s.shiftReport))
        .bind(QStringLiteral(":d"), yesNo(s.shiftAmounts))
        .bind(QStringLiteral(":cc"), s.size)
        .bind(QStringLiteral(":fs"), s.copies)
        .bind(QStringLiteral(":zbj"), s.left)
        .bind(QStringLiteral(":dbj"), s.top)
        .bind(QStringLiteral(":dkqlx"), s.reader)
        .bind(QStringLiteral(":dkqdk"), s.port)
        .bind(QStringLiteral(":xgsj"), store::nowText())
        .bind(QStringLiteral(":xgr"), session.current.name())
        .bind(QStringLiteral(":id"), id)
        .exec();
    // The log is written before tx.commit(), through the same store, so it goes out with the
    // change or not at all.
    log(session, QStringLiteral("修改了收银点") + *name + QStringLiteral("的配置信息"));
    tx.commit();
    return Change::Done;
}

Change addCashPoint(signin::Session &session, const QString &name)
{
    const QString table = QStringLiteral("收银点表"), column = QStringLiteral("收银点名称");
    // The name is checked again inside the lambda's own transaction. addUnique only steps in when
    // the insert itself throws.
    return addUnique(session.store, table, column, name, [&] {
        store::Transaction tx(session.store);
        if (nameTaken(session.store, table, column, name))
            return Change::Duplicate;
        // Only the name and the adder are set. Every other column of the new row is left to the
        // table.
        store::Query(session.store, QStringLiteral("insert into 收银点表 (收银点名称,添加人) values(:sydmc,:tjr)"))
            .bind(QStringLiteral(":sydmc"), name)
            .bind(QStringLiteral(":tjr"), session.current.name())
            .exec();
        log(session, QStringLiteral("添加一个叫") + name + QStringLiteral("的收银点"));
        tx.commit();
        return Change::Done;
    });
}

Change deleteCashPoint(signin::Session &session, qint64 id)
{
    store::Transaction tx(session.store);
    // The whole row is loaded so its 系统内定 flag can refuse the delete and its name can go into the
    // log.
    const auto row = loadCashPoint(session.store, id);
    if (!row)
        return Change::Missing;
    if (store::fieldTrue(*row, QStringLiteral("系统内定")))
        return Change::BuiltIn;
    store::Query(session.store, QStringLiteral("delete from 收银点表 where id=:id")).bind(QStringLiteral(":id"), id).exec();
    // Deletions are logged as severe events, whereas additions and the cash-point and card-type
    // edits use the plain log.
    logSevere(session, QStringLiteral("删除了收银点") + store::fieldText(*row, QStringLiteral("收银点名称")));
    tx.commit();
    return Change::Done;
}

// ---- card types ----------------------------------------------------------

QList<QSqlRecord> listCardTypes(store::Store &store)
{
    return store::Query(store, QStringLiteral("select id,卡名称,是否储值,是记次卡,有效开始时间,有效结束时间,说明,状态 "
                                              "from 会员类型表 order by id"))
        .exec()
        .rows();
}

std::optional<LoadedCardType> loadCardType(store::Store &store, qint64 id)
{
    store::Query q(store, QStringLiteral("select * from 会员类型表 where id=:id"));
    q.bind(QStringLiteral(":id"), id).exec();
    if (q.empty())
        return std::nullopt;
    const QSqlRecord &r = q.row();
    LoadedCardType out;
    CardType &t = out.type;
    t.name = store::fieldText(r, QStringLiteral("卡名称"));

    // date reads a column and keeps its day part. When that does not parse, it stores fallback
    // instead and adds a note to out.unusable naming the column, the stored text and the date
    // shown in its place.
    auto date = [&](const QString &column, QDate &into, const QDate &fallback) {
        const QString text = store::fieldText(r, column);
        into = storedDate(text);
        if (!into.isValid()) {
            into = fallback;
            out.unusable << QStringLiteral("%1“%2”不是有效的日期，暂按%3显示").arg(column, text, dateText(fallback));
        }
    };
    // Fallbacks: the start becomes yesterday and the end today plus 365 days, so a damaged row
    // shows a type that is valid now rather than failing to load.
    const QDate today = QDate::currentDate();
    date(QStringLiteral("有效开始时间"), t.start, today.addDays(-1));
    date(QStringLiteral("有效结束时间"), t.end, today.addDays(365));

    // amount turns the stored text into Cents. A ConversionError gives 0 and a note in
    // out.unusable instead of aborting the load.
    auto amount = [&](const QString &column, store::Cents &into) {
        const QString text = store::fieldText(r, column);
        try {
            into = store::storedMoney(text);
        } catch (const store::ConversionError &) {
            into = 0;
            out.unusable << QStringLiteral("%1“%2”不是有效的数字，暂按0显示").arg(column, text);
        }
    };
    amount(QStringLiteral("自动储值消费额"), t.threshold);
    amount(QStringLiteral("自动储值返还额"), t.topUp);

    t.autoTopUp = store::fieldTrue(r, QStringLiteral("能自动储值"));
    t.verify = store::fieldTrue(r, QStringLiteral("需要验证"));
    t.method = store::fieldText(r, QStringLiteral("验证方式"));
    // Exactly one kind is selected; a row with neither flag reads as a
    // stored-value type, as the dialogs preset it.
    t.storedValue = !store::fieldTrue(r, QStringLiteral("是记次卡")) || store::fieldTrue(r, QStringLiteral("是否储值"));
    t.remark = store::fieldText(r, QStringLiteral("说明"));
    return out;
}

Change addCardType(signin::Session &session, const CardType &t)
{
    return addUnique(session.store, QStringLiteral("会员类型表"), QStringLiteral("卡名称"), t.name, [&] {
        store::Transaction tx(session.store);
        if (nameTaken(session.store, QStringLiteral("会员类型表"), QStringLiteral("卡名称"), t.name))
            return Change::Duplicate;
        // The kind flags are bound as the integers 1 and 0, not yesNo's -1 and 0, and always
        // opposite each other. Amounts go back to yuan through toYuan.
        store::Query(session.store,
                     QStringLiteral("insert into 会员类型表(卡名称,有效开始时间,有效结束时间,能自动储值,自动储值消费额,"
                                    "自动储值返还额,需要验证,验证方式,是否储值,是记次卡,说明,添加人) "
                                    "values(:kmc,:yxkssj,:yxjssj,:nzdcz,:zdczxfe,:zdczfhe,:xyyz,:yzfs,:sfcz,:sjck,:sm,:tjr)"))
            .bind(QStringLiteral(":kmc"), t.name)
            .bind(QStringLiteral(":yxkssj"), dateText(t.start))
            .bind(QStringLiteral(":yxjssj"), dateText(t.end))
            .bind(QStringLiteral(":nzdcz"), yesNo(t.autoTopUp))
            .bind(QStringLiteral(":zdczxfe"), store::toYuan(t.threshold))
            .bind(QStringLiteral(":zdczfhe"), store::toYuan(t.topUp))
            .bind(QStringLiteral(":xyyz"), yesNo(t.verify))
            .bind(QStringLiteral(":yzfs"), t.method)
            .bind(QStringLiteral(":sfcz"), t.storedValue ? 1 : 0)
            .bind(QStringLiteral(":sjck"), t.storedValue ? 0 : 1)
            .bind(QStringLiteral(":sm"), t.remark)
            .bind(QStringLiteral(":tjr"), session.current.name())
            .exec();
        log(session, QStringLiteral("添加卡类型") + t.name);
        tx.commit();
        return Change::Done;
    });
}

Change modifyCardType(signin::Session &session, qint64 id, const CardType &t)
{
    // The update never touches 卡名称. The name that is read only serves the Missing result and the
    // log text.
    store::Transaction tx(session.store);
    const auto name = columnOf(session.store, QStringLiteral("会员类型表"), QStringLiteral("卡名称"), id);
    if (!name)
        return Change::Missing;
    // The kind flags go in as the texts '1' and '0'; they read back as the
    // same yes/no values as the add dialog's integers.
    store::Query(session.store,
                 QStringLiteral("update 会员类型表 set 有效开始时间=:yxkssj,有效结束时间=:yxjssj,能自动储值=:nzdcz,"
                                "自动储值消费额=:zdczxfe,自动储值返还额=:zdczfhe,需要验证=:xyyz,验证方式=:yzfs,"
                                "是否储值=:sfcz,是记次卡=:sjck,说明=:sm,修改人=:xgr,修改时间=:xgsj where id=:id"))
        .bind(QStringLiteral(":yxkssj"), dateText(t.start))
        .bind(QStringLiteral(":yxjssj"), dateText(t.end))
        .bind(QStringLiteral(":nzdcz"), yesNo(t.autoTopUp))
        .bind(QStringLiteral(":zdczxfe"), store::toYuan(t.threshold))
        .bind(QStringLiteral(":zdczfhe"), store::toYuan(t.topUp))
        .bind(QStringLiteral(":xyyz"), yesNo(t.verify))
        .bind(QStringLiteral(":yzfs"), t.method)
        .bind(QStringLiteral(":sfcz"), t.storedValue ? QStringLiteral("1") : QStringLiteral("0"))
        .bind(QStringLiteral(":sjck"), t.storedValue ? QStringLiteral("0") : QStringLiteral("1"))
        .bind(QStringLiteral(":sm"), t.remark)
        .bind(QStringLiteral(":xgr"), session.current.name())
        .bind(QStringLiteral(":xgsj"), store::nowText())
        .bind(QStringLiteral(":id"), id)
        .exec();
    log(session, QStringLiteral("修改了会员类型") + *name + QStringLiteral("的信息"));
    tx.commit();
    return Change::Done;
}

Change deleteCardType(signin::Session &session, qint64 id)
{
    store::Transaction tx(session.store);
    const auto name = columnOf(session.store, QStringLiteral("会员类型表"), QStringLiteral("卡名称"), id);
    if (!name)
        return Change::Missing;
    // Unlike cash points and payment methods, card types are deleted without any built-in check.
    store::Query(session.store, QStringLiteral("delete from 会员类型表 where id=:id")).bind(QStringLiteral(":id"), id).exec();
    logSevere(session, QStringLiteral("删除了为") + *name + QStringLiteral("的卡类型"));
    tx.commit();
    return Change::Done;
}

// ---- payment methods -----------------------------------------------------

QList<QSqlRecord> listPaymentMethods(store::Store &store)
{
    // select * hands the list every column, including 系统内定, which deleteCurrentRow reads from the
    // list row when a built-in refusal text is set.
    return store::Query(store, QStringLiteral("select * from 付款方式表 order by id")).exec().rows();
}

Change addPaymentMethod(signin::Session &session, const QString &name, bool turnover, bool sms)
{
    return addUnique(session.store, QStringLiteral("付款方式表"), QStringLiteral("付款方式"), name, [&] {
        store::Transaction tx(session.store);
        if (nameTaken(session.store, QStringLiteral("付款方式表"), QStringLiteral("付款方式"), name))
            return Change::Duplicate;
        store::Query(session.store, QStringLiteral("insert into 付款方式表 (付款方式,参与营业额,是否发送短信,添加人) "
                                                   "values(:fkfs,:cyyye,:sffsdx,:tjr)"))
            .bind(QStringLiteral(":fkfs"), name)
            .bind(QStringLiteral(":cyyye"), yesNo(turnover))
            .bind(QStringLiteral(":sffsdx"), yesNo(sms))
            .bind(QStringLiteral(":tjr"), session.current.name())
            .exec();
        log(session, QStringLiteral("新增了一种付款方式") + name);
        tx.commit();
        return Change::Done;
    });
}

Change deletePaymentMethod(signin::Session &session, qint64 id)
{
    store::Transaction tx(session.store);
    // Only the name and the built-in flag are needed: the flag to refuse the delete, the name for
    // the severe log.
    store::Query q(session.store, QStringLiteral("select 付款方式,系统内定 from 付款方式表 where id=:id"));
    q.bind(QStringLiteral(":id"), id).exec();
    if (q.empty())
        return Change::Missing;
    if (store::fieldTrue(q.row(), QStringLiteral("系统内定")))
        return Change::BuiltIn;
    const QString name = q.text(QStringLiteral("付款方式"));
    store::Query(session.store, QStringLiteral("delete from 付款方式表 where id=:id")).bind(QStringLiteral(":id"), id).exec();
    logSevere(session, QStringLiteral("删除了为") + name + QStringLiteral("的付款方式"));
    tx.commit();
    return Change::Done;
}

// ---- the system-parameter row ---------------------------------------------

QString businessHourRefusal(const QString &text)
{
    return QStringLiteral("营业时间“%1”不是有效的时间，请按“时:分”输入（时0-23，分00-59），如08:00。").arg(text);
}

SystemParameters loadSystemParameters(store::Store &store)
{
    // The select has no where clause. Every value comes from the record q.row() returns after
    // exec.
    store::Query q(store, QStringLiteral("select 启用短信,启用来电宝,先放号后发卡,打印页脚信息,自动卡号,营业时间,"
                                         "前台显示会员数量,页脚位置,广告语 from 系统参数表"));
    const QSqlRecord &r = q.exec().row();
    SystemParameters p;
    p.sms = store::fieldTrue(r, QStringLiteral("启用短信"));
    p.callerId = store::fieldTrue(r, QStringLiteral("启用来电宝"));
    p.numberFirst = store::fieldTrue(r, QStringLiteral("先放号后发卡"));
    p.footer = store::fieldTrue(r, QStringLiteral("打印页脚信息"));
    p.autoCard = store::fieldTrue(r, QStringLiteral("自动卡号"));
    // The fields show the stored texts as they are.
    auto raw = [&](const char *column) { return r.value(QString::fromUtf8(column)).toString(); };
    // Unlike the flags, these texts are not parsed on load. The hour is checked only when it is
    // saved.
    p.hour = raw("营业时间");
    p.memberCount = raw("前台显示会员数量");
    p.footerPosition = raw("页脚位置");
    p.slogan = raw("广告语");
    return p;
}

void saveSystemParameters(signin::Session &session, const SystemParameters &p)
{
    checkHour(p.hour);
    store::Transaction tx(session.store);
    // The update has no where clause, as in every 系统参数表 write in this file, so each row of the
    // table receives the values.
    store::Query(session.store,
                 QStringLiteral("update 系统参数表 set 启用短信=:a,启用来电宝=:b,先放号后发卡=:c,打印页脚信息=:d,"
                                "自动卡号=:e,营业时间=:yysj,前台显示会员数量=:xssl,页脚位置=:yjwz,广告语=:ggy"))
        .bind(QStringLiteral(":a"), yesNo(p.sms))
        .bind(QStringLiteral(":b"), yesNo(p.callerId))
        .bind(QStringLiteral(":c"), yesNo(p.numberFirst))
        .bind(QStringLiteral(":d"), yesNo(p.footer))
        .bind(QStringLiteral(":e"), yesNo(p.autoCard))
        .bind(QStringLiteral(":yysj"), p.hour.trimmed())
        .bind(QStringLiteral(":xssl"), p.memberCount)
        .bind(QStringLiteral(":yjwz"), p.footerPosition)
        .bind(QStringLiteral(":ggy"), p.slogan)
        .exec();
    logSevere(session, QStringLiteral("修改了系统参数"));
    tx.commit();
}

ReceiptHeader loadReceiptHeader(store::Store &store)
{
    store::Query q(store, QStringLiteral("select 中文名,英文名,单位地址,单位电话,营业时间,广告语 from 系统参数表"));
    q.exec();
    // The six texts go into ReceiptHeader in the order given here. No check of the hour happens on
    // load, so a stored bad hour reaches the screen and is refused only on the next save.
    return {q.text(QStringLiteral("中文名")), q.text(QStringLiteral("英文名")), q.text(QStringLiteral("单位地址")),
            q.text(QStringLiteral("单位电话")), q.text(QStringLiteral("营业时间")), q.text(QStringLiteral("广告语"))};
}

void saveReceiptHeader(signin::Session &session, const ReceiptHeader &h)
{
    checkHour(h.hour);
    store::Transaction tx(session.store);
    store::Query(session.store, QStringLiteral("update 系统参数表 set 中文名=:zwm,英文名=:ywm,单位地址=:dwdz,"
                                               "单位电话=:dwdh,营业时间=:yysj,广告语=:ggy"))
        .bind(QStringLiteral(":zwm"), h.chineseName)
        .bind(QStringLiteral(":ywm"), h.englishName)
        .bind(QStringLiteral(":dwdz"), h.address)
        .bind(QStringLiteral(":dwdh"), h.phone)
        .bind(QStringLiteral(":yysj"), h.hour.trimmed())
        .bind(QStringLiteral(":ggy"), h.slogan)
        .exec();
    logSevere(session, QStringLiteral("修改了用户信息"));
    tx.commit();
}

DealerContacts loadDealerContacts(store::Store &store)
{
    store::Query q(store, QStringLiteral("select 公司地址,联系电话,电子邮件,联系人 from 系统参数表"));
    q.exec();
    // plain unscrambles each stored text separately. A field that throws ConversionError becomes
    // empty, so one damaged field does not stop the other three from loading.
    auto plain = [&](const char *column) {
        try {
            return store::unscramble(q.text(QString::fromUtf8(column)));
        } catch (const store::ConversionError &) {
            return QString();
        }
    };
    return {plain("公司地址"), plain("联系电话"), plain("电子邮件"), plain("联系人")};
}

void saveDealerContacts(signin::Session &session, const DealerContacts &c)
{
    // Each contact is scrambled before it is stored. Unlike the other saves in this file, this one
    // writes no log entry.
    store::Transaction tx(session.store);
    store::Query(session.store,
                 QStringLiteral("update 系统参数表 set 公司地址=:gsdz,联系电话=:lxdh,电子邮件=:dzyj,联系人=:lxr"))
        .bind(QStringLiteral(":gsdz"), store::scramble(c.address))
        .bind(QStringLiteral(":lxdh"), store::scramble(c.phone))
        .bind(QStringLiteral(":dzyj"), store::scramble(c.email))
        .bind(QStringLiteral(":lxr"), store::scramble(c.person))
        .exec();
    tx.commit();
}

QString lockPassword(const QDate &day)
{
    // The fixed part is kept masked, so it is not among the program's plain
    // strings; it is unmasked only while the password is built.
    static constexpr unsigned char masked[17] = {0x2d, 0x2d, 0x2d, 0x74, 0x2c, 0x3f, 0x36, 0x37, 0x3b,
                                                 0x28, 0x77, 0x2a, 0x35, 0x29, 0x74, 0x39, 0x34};
    // fixed is built in a local buffer at each call and appended after the date part unchanged.
    QByteArray fixed;
    for (unsigned char b : masked)
        fixed.append(char(b ^ 0x5a));
    // The time is fixed at midnight, so the result depends only on the day: the same date always
    // gives the same password, and the next day gives another.
    const QString text = store::dateTimeText(QDateTime(day, QTime(0, 0)));
    // Characters 9-10, then 6-7, then 1-4 of the date-time text (counting
    // from 1): day, month, year.
    return text.mid(8, 2) + text.mid(5, 2) + text.left(4) + QString::fromLatin1(fixed);
}

} // namespace backdesk::settings

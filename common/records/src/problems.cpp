/*
 * Stores and reads the shift handover note and the problem records, and checks text length before
 * anything is written. tooLong is used by the add and settle functions here and by the screens;
 * addProblem and settleProblem throw store::ConversionError with its message instead of writing an
 * overlong field. Writes that belong together, such as the note's update-or-insert and a deletion
 * with its log entry, run inside store::retrying with a Transaction that commits only as the last
 * step. The front and back desks differ in the default handling text and in how a deletion is
 * logged.
 */
#include "records/problems.h"

#include "store/errors.h"
#include "store/oplog.h"
#include "store/dialect.h"
#include "store/query.h"
#include "store/store.h"
#include "store/textforms.h"

namespace records {

// Returns nullopt when the text fits, otherwise a message naming the caption, the limit and the
// actual count; with maxChars 50 and 52 characters typed, the message carries 50 and 52.
std::optional<QString> tooLong(const QString& text, int maxChars, const QString& caption)
{
    // Characters as the user counts them: a character outside the basic
    // plane is one, not two.
    const qsizetype n = text.toUcs4().size();
    // A text exactly at the limit passes.
    if (n <= maxChars)
        return std::nullopt;
    return caption + QStringLiteral("最多%1个字，现在是%2个字，请删减后再保存！").arg(maxChars).arg(n);
}

QString shiftNote(store::Store& store)
{
    store::Query q(store, QStringLiteral("select 交班备注 from 交班备注表 limit 1"));
    q.exec();
    return q.empty() ? QString() : q.row().value(0).toString();
}

void saveShiftNote(store::Store& store, const QString& note)
{
    store::retrying(store, [&] {
        store::Transaction tx(store);
        store::Query q(store, QStringLiteral("update 交班备注表 set 交班备注=:jbbz"));
        q.bind(QStringLiteral(":jbbz"), note).exec();
        // The update has no where clause, so it rewrites every row; zero rows affected means the
        // table is empty, and the insert creates the first row inside the same transaction.
        if (q.rowsAffected() == 0)
            store::Query(store, QStringLiteral("insert into 交班备注表 (交班备注) values(:jbbz)"))
                .bind(QStringLiteral(":jbbz"), note)
                .exec();
        tx.commit();
    });
}

QStringList problemColumns()
{
    // The names are in the same order as the columns problems() selects, so the grid can match
    // each value to its column by position.
    return {QStringLiteral("id"), QStringLiteral("问题主题"), QStringLiteral("当时处理办法"),
            QStringLiteral("事后处理办法")};
}

QList<QVariantList> problems(store::Store& store)
{
    store::Query q(store, QStringLiteral("select id,问题主题,当时处理办法,事后处理办法 from 问题记录表 order by id"));
    return q.execValues().values();
}

qint64 addProblem(store::Store& store, Desk desk, const Problem& p, const QString& operatorName)
{
    // Both limits are checked before any SQL runs, so an overlong field leaves the table
    // untouched.
    if (auto m = tooLong(p.subject, subjectChars, QStringLiteral("问题主题")))
        throw store::ConversionError(*m);
    if (auto m = tooLong(p.handling, handlingChars, QStringLiteral("当时处理方法")))
        throw store::ConversionError(*m);
    // At the front desk an empty handling text is stored as notHandled; at the back desk it stays
    // empty. The test is not trimmed, so text made only of spaces is stored as typed.
    const QString handling = desk == Desk::Front && p.handling.isEmpty() ? notHandled : p.handling;
    store::Query q(store, store.dialect().insertReturningId(
                              QStringLiteral("insert into 问题记录表 (问题发现者,问题发现时间,问题主题,当时处理办法,处理人,操作员) "
                                             "values(:wtfxz,:wtfxsj,:wtzt,:dsclbf,:clr,:czy)")));
    q.bind(QStringLiteral(":wtfxz"), p.finder)
        .bind(QStringLiteral(":wtfxsj"), store::dateTimeText(p.foundAt))
        .bind(QStringLiteral(":wtzt"), p.subject)
        .bind(QStringLiteral(":dsclbf"), handling)
        .bind(QStringLiteral(":clr"), p.handler)
        .bind(QStringLiteral(":czy"), operatorName)
        .exec();
    return q.value(0).toLongLong();
}

std::optional<QPair<QString, QString>> problemSettlement(store::Store& store, qint64 id)
{
    store::Query q(store, QStringLiteral("select 问题主题,事后处理办法 from 问题记录表 where id=:id"));
    q.bind(QStringLiteral(":id"), id).exec();
    if (q.empty())
        return std::nullopt;
    return qMakePair(q.row().value(0).toString(), q.row().value(1).toString());
}

// Returns false when no row has this id, for example when it was deleted at another screen; an
// overlong text throws before the update runs.
bool settleProblem(store::Store& store, qint64 id, const QString& laterHandling)
{
    if (auto m = tooLong(laterHandling, handlingChars, QStringLiteral("事后处理方法")))
        throw store::ConversionError(*m);
    store::Query q(store, QStringLiteral("update 问题记录表 set 事后处理办法=:shclbf where id=:id"));
    q.bind(QStringLiteral(":shclbf"), laterHandling).bind(QStringLiteral(":id"), id).exec();
    return q.rowsAffected() == 1;
}

bool deleteProblem(store::Store& store, Desk desk, qint64 id, const QString& user, const QString& computer)
{
    // Returns false without deleting or logging when the record is already gone; retrying passes
    // the lambda's bool back to the caller.
    return store::retrying(store, [&] {
        store::Transaction tx(store);
        // Locked until the commit: the log names the subject that is deleted.
        store::Query read(store,
                          QStringLiteral("select 问题主题 from 问题记录表 where id=:id") + store.dialect().forUpdate());
        read.bind(QStringLiteral(":id"), id).exec();
        if (read.empty())
            return false;
        const QString subject = read.row().value(0).toString();
        store::Query(store, QStringLiteral("delete from 问题记录表 where id=:id")).bind(QStringLiteral(":id"), id).exec();
        // The front desk writes a severe event that omits the subject; the back desk writes a
        // plain entry with the subject in its text.
        if (desk == Desk::Front)
            store::writeLog(store, store::eventSevere, QStringLiteral("删除了问题记录"), user, computer);
        else
            store::writeLog(store, QStringLiteral("删除问题记录") + subject, user, computer);
        tx.commit();
        return true;
    });
}

}  // namespace records

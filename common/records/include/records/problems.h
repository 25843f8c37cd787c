// Problem records and the shift-handover note, as statements without
// widgets: problems met during business with how they were handled at the
// time and later, and the one note the front desk leaves the next shift.
#pragma once

#include "records/customerscreens.h"  // records::Desk

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace store {
class Store;
}

namespace records {

// The lengths the captions promise ("50个汉字", "100个汉字").
inline constexpr int subjectChars = 50;
inline constexpr int handlingChars = 100;

// The message for a text longer than `maxChars` characters, naming the
// field; nothing when it fits.
std::optional<QString> tooLong(const QString& text, int maxChars, const QString& caption);

// The handover note: the first row's note ("" when the table is empty).
QString shiftNote(store::Store& store);
// Writes the note into every row (a first row when there is none), in one
// transaction.
void saveShiftNote(store::Store& store, const QString& note);

// The problem list: id,问题主题,当时处理办法,事后处理办法.
QStringList problemColumns();
QList<QVariantList> problems(store::Store& store);

struct Problem {
    QString finder;     // 问题发现者
    QDateTime foundAt;  // 问题发现时间
    QString subject;    // 问题主题
    QString handling;   // 当时处理办法
    QString handler;    // 处理人
};

// The text the front desk writes for a problem not handled at the time.
inline const QString notHandled = QStringLiteral("当时未作处理");

// Adds a problem entered by `operatorName` and returns its id. At the front
// desk an empty handling is written as "当时未作处理". Throws
// store::ConversionError (with the message for the user) when the subject or
// the handling is longer than its caption allows.
qint64 addProblem(store::Store& store, Desk desk, const Problem& problem, const QString& operatorName);

// The subject and the later handling of problem `id` (nothing when it is gone).
std::optional<QPair<QString, QString>> problemSettlement(store::Store& store, qint64 id);
// Writes the later handling of problem `id`. Throws store::ConversionError
// when it is too long. Returns false when the problem is gone.
bool settleProblem(store::Store& store, qint64 id, const QString& laterHandling);

// Deletes problem `id` with its log row in one transaction (front desk:
// "删除了问题记录", back office: "删除问题记录" + its subject). Returns false
// when it is gone.
bool deleteProblem(store::Store& store, Desk desk, qint64 id, const QString& user, const QString& computer);

}  // namespace records

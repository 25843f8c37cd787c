#pragma once
// The statements of the member browser without its widgets: the seven lists
// (members, new cards, recharges, consumptions, birthdays, deleted cards and
// the totals per card type), a member's fund record and the audit mark of a
// listed row. The paged
// lists give the statement, its bound values and the key column the grid
// pages by; the totals are read at once. Every value is bound; the one column
// name taken from the screen comes only from the fixed search-field list.
#include "pagedops.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace store {
class Dialect;
class Store;
}

namespace backdesk::browser {

using backdesk::PagedStatement;

// The entry of the card-type lists that lifts the type filter.
inline const QString allTypes = QStringLiteral("所有");

// The columns the member list's search text may look in, in the drop-down's
// order.
const QStringList &searchFields();

// The member list's filters. `from`/`to` are date-time texts, both included.
struct MemberFilter {
    QString from, to;
    bool anyTime = false;    // no creation-time range
    bool lost = false;       // only cards lost (已挂失)
    bool expired = false;    // only cards expired (已过期)
    bool unaudited = false;  // only rows not audited
    QString type = allTypes; // card type, or allTypes
    // Column and text of the search; none for the shift query, which looks
    // at the creation time and the boxes only.
    std::optional<QPair<QString, QString>> search;
};

// The member list; nothing when the search column is not one of
// searchFields().
std::optional<PagedStatement> membersStatement(const store::Dialect &d, const MemberFilter &f);

// Members issued in [from, to] that have journal rows, once each; own
// number containing `ownNumber`.
PagedStatement newCardsStatement(const store::Dialect &d, const QString &from, const QString &to, const QString &type,
                                 const QString &ownNumber);

enum class Journal { Recharges, Consumptions };

// Journal rows of the kind cashed in [from, to], own number containing
// `ownNumber`; `unaudited` keeps the rows without the audit mark.
PagedStatement journalStatement(const store::Dialect &d, Journal kind, const QString &from, const QString &to, const QString &type,
                                const QString &ownNumber, bool unaudited);

// Members whose birthday month holds `month`, with the birthday day in
// [fromDay, toDay] when both are given.
PagedStatement birthdaysStatement(const store::Dialect &d, const QString &month, const QString &fromDay, const QString &toDay,
                                  const QString &type);

// Cards deleted in [from, to].
PagedStatement deletedStatement(const QString &from, const QString &to);

// The totals per card type of the cards created before `cutoff`
// ("2009-09-09"): the result's column names and one row per type, ordered by
// type name. Throws store::DbError.
struct Totals {
    QStringList columns;
    QList<QVariantList> rows;
};
Totals totalsPerType(store::Store &store, const QString &cutoff);
// The statement behind totalsPerType, for the export's record of what ran.
PagedStatement totalsStatement(const QString &cutoff);

// The journal rows of one member (own number), for the fund record.
PagedStatement fundRecordStatement(const QString &ownNumber);

// ---- the audit mark ----------------------------------------------------

// The right an audit of the list needs: 会员卡消费稽核 for consumptions,
// 会员卡发行稽核 for the others.
QString auditRight(bool consumptions);

enum class AuditRow { Member, Journal };

// Marks (`mark`) or clears the audit of a listed row: the member row of card
// `key` or the journal row of serial `key`. Clearing is done only for a row
// shown as audited (`shownAudited`); false when nothing was done.
bool setAudit(store::Store &store, AuditRow row, const QString &key, bool mark, bool shownAudited,
              const QString &auditor);

} // namespace backdesk::browser

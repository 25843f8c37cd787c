#include "kit/datagrid.h"

#include "kit/keys.h"
#include "kit/numbers.h"
#include "progress.h"
#include "store/errors.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QScrollBar>
#include <QShortcut>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>

namespace kit {

TableSource TableSource::of(const Table& table)
{
    TableSource s;
    s.captions = table.captions;
    s.groups = table.groups;
    s.widths = table.widths;
    s.rowCount = int(table.rows.size());
    auto rows = std::make_shared<const QList<QVariantList>>(table.rows);
    s.rows = [rows](int first, int count) { return rows->mid(first, count); };
    return s;
}

namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Rows read per page, and pages kept: a screenful is a few dozen rows, so a
// few thousand rows in memory cover scrolling back and forth.
constexpr int kPageRows = 128;
constexpr int kKeptPages = 48;

}  // namespace

// The rows of a statement: the keys of every row in list order, and the
// pages read so far.
struct GridModel::Paged {
    struct Page {
        QList<QVariantList> records;
        QList<RowColours> colours;
    };
    QSqlDatabase db;
    Statement statement;
    QStringList fields;
    int keyField = -1;
    std::vector<QVariant> keys;
    QStringList sums;  // per column: the sum footer's text, empty otherwise
    bool complete = true;  // false while the keys are still being read
    mutable QHash<int, Page> pages;
    mutable QList<int> recent;  // page numbers, most recently used last
    mutable std::unique_ptr<QSqlQuery> pageQuery;
    mutable std::unique_ptr<QSqlQuery> bulkQuery;  // for the columns shown now

    QString pageSql() const
    {
        QString in;
        for (int i = 0; i < kPageRows; ++i)
            in += (i ? QStringLiteral(",:k%1") : QStringLiteral(":k%1")).arg(i);
        return QStringLiteral("select * from (%1) where %2 in (%3)")
            .arg(statement.sql, quoted(statement.key), in);
    }
    void bindStatement(QSqlQuery& q) const
    {
        for (const auto& [name, value] : statement.binds)
            q.bindValue(name, value);
    }
};

// ---------------------------------------------------------------- Row

bool Row::has(const QString& field) const
{
    return index_ && index_->contains(field.toLower());
}

QVariant Row::value(const QString& field) const
{
    if (!index_)
        return {};
    const int i = index_->value(field.toLower(), -1);
    return i >= 0 && i < values_.size() ? values_[i] : QVariant();
}

QString Row::text(const QString& field) const { return cellText(value(field)).trimmed(); }

double Row::number(const QString& field) const { return cellNumber(value(field)).value_or(0.0); }

// ---------------------------------------------------------------- GridModel

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent), index_(std::make_shared<QHash<QString, int>>())
{
}

void GridModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    columns_ = columns;
    if (paged_) {
        // The sums were read for the old columns.
        paged_.reset();
        records_.clear();
    }
    resolveColumns();
    recompute();
    endResetModel();
    emit footerChanged();
}

void GridModel::setQuery(QSqlQuery& query)
{
    QStringList fields;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    QList<QVariantList> rows;
    bool more = query.isValid() || query.next();
    while (more) {
        QVariantList values;
        values.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            values << query.value(i);
        rows << values;
        more = query.next();
    }
    setRows(fields, rows);
}

bool GridModel::setStatement(const QSqlDatabase& db, const Statement& statement, QWidget* parent)
{
    auto paged = std::make_shared<Paged>();
    paged->db = db;
    paged->statement = statement;
    // The page statement, run once with no key, names the result's fields.
    paged->pageQuery = std::make_unique<QSqlQuery>(db);
    QSqlQuery& q = *paged->pageQuery;
    q.setForwardOnly(true);
    if (!q.prepare(paged->pageSql()))
        throw store::DbError(q.lastError().text(), statement.sql);
    paged->bindStatement(q);
    for (int i = 0; i < kPageRows; ++i)
        q.bindValue(QStringLiteral(":k%1").arg(i), QVariant());
    if (!q.exec())
        throw store::DbError(q.lastError().text(), statement.sql);
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i) {
        paged->fields << record.fieldName(i);
        if (paged->keyField < 0 && record.fieldName(i).compare(statement.key, Qt::CaseInsensitive) == 0)
            paged->keyField = i;
    }
    q.finish();
    if (paged->keyField < 0)
        throw store::DbError(QStringLiteral("列表没有关键列“%1”").arg(statement.key), statement.sql);

    // What the list showed before, put back when the reading is cancelled.
    const QStringList oldFields = fields_;
    const auto oldIndex = index_;
    const QList<QVariantList> oldRecords = records_;
    const QList<RowColours> oldColours = colours_;
    const auto oldPaged = paged_;

    std::vector<QVariant> keys;
    QStringList sums;
    bool early = false;
    auto restore = [&] {
        beginResetModel();
        fields_ = oldFields;
        index_ = oldIndex;
        records_ = oldRecords;
        colours_ = oldColours;
        paged_ = oldPaged;
        resolveColumns();
        recompute();
        endResetModel();
        emit footerChanged();
    };
    bool complete = false;
    try {
        complete = scan(*paged, {}, Qt::AscendingOrder, parent, keys, sums,
                               [&](const std::vector<QVariant>& first) {
                                   // The first rows on screen at once; the
                                   // count and sums follow when all are read.
                                   early = true;
                                   auto provisional = std::make_shared<Paged>();
                                   provisional->db = paged->db;
                                   provisional->statement = paged->statement;
                                   provisional->fields = paged->fields;
                                   provisional->keyField = paged->keyField;
                                   provisional->keys = first;
                                   provisional->pageQuery = std::move(paged->pageQuery);
                                   provisional->complete = false;
                                   install(provisional);
                                   QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                               });
    } catch (...) {
        if (early)
            restore();
        throw;
    }
    if (early) {
        paged->pageQuery = std::move(paged_->pageQuery);
        paged_->pageQuery.reset();
    }
    if (!complete) {
        if (early)
            restore();
        return false;
    }
    paged->keys = std::move(keys);
    paged->sums = sums;
    if (early) {
        // The rows read after the first ones join the list shown; the pages
        // read so far stay.
        const int shown = int(paged_->keys.size());
        const int total = int(paged->keys.size());
        paged->pages = std::move(paged_->pages);
        paged->recent = std::move(paged_->recent);
        if (total > shown)
            beginInsertRows({}, shown, total - 1);
        paged_ = paged;
        if (total > shown)
            endInsertRows();
        recompute();
        emit footerChanged();
        return true;
    }
    install(paged);
    return true;
}

void GridModel::install(const std::shared_ptr<Paged>& paged)
{
    beginResetModel();
    fields_ = paged->fields;
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < fields_.size(); ++i)
        if (!index->contains(fields_[i].toLower()))
            index->insert(fields_[i].toLower(), i);
    index_ = index;
    records_.clear();
    colours_.clear();
    paged_ = paged;
    resolveColumns();
    recompute();
    endResetModel();
    emit footerChanged();
}

// Reads the keys of every row in list order (or sorted by one field) and the
// sums of the sum columns, in one pass over the statement. Long work shows a
// progress window; false when it was cancelled.
bool GridModel::scan(const Paged& paged, const QString& orderField, Qt::SortOrder order, QWidget* parent,
                     std::vector<QVariant>& keys, QStringList& sums,
                     const std::function<void(const std::vector<QVariant>&)>& firstRows) const
{
    QStringList select{quoted(paged.fields[paged.keyField])};
    QList<int> sumColumn;  // per column: its place in the select, -1 when none
    for (const Column& c : columns_) {
        int at = -1;
        if (c.footer.kind == FooterKind::Sum) {
            for (int i = 0; i < paged.fields.size(); ++i)
                if (paged.fields[i].compare(c.field, Qt::CaseInsensitive) == 0) {
                    at = int(select.size());
                    select << quoted(paged.fields[i]);
                    break;
                }
        }
        sumColumn << at;
    }
    QString sql = QStringLiteral("select %1 from (%2)").arg(select.join(QLatin1Char(',')), paged.statement.sql);
    if (!orderField.isEmpty())
        sql += QStringLiteral(" order by %1 %2, %3")
                   .arg(quoted(orderField), order == Qt::AscendingOrder ? QStringLiteral("asc") : QStringLiteral("desc"),
                        quoted(paged.fields[paged.keyField]));
    QList<Sum> totals(columns_.size());
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer timer;
    timer.start();
    keys.clear();
    // Called every few thousand rows: shows progress once the work takes
    // longer than a moment; false when the operator cancelled.
    auto carryOn = [&] {
        if (timer.elapsed() < 300)
            return true;
        if (!progress) {
            progress = detail::progressWindow(parent, QString(), 0, 0);
            progress->show();
        }
        progress->setLabelText(QStringLiteral("正在读取列表……已读%1行").arg(keys.size()));
        return detail::stepProgress(*progress, 0);
    };
    auto add = [&](int c, double v) { totals[c].add(v); };
    // A long list shows its first rows while the rest of its keys are read.
    bool shown = !firstRows;
    auto showEarly = [&] {
        if (!shown && keys.size() % 256 == 0 && timer.elapsed() > 150) {
            shown = true;
            firstRows(keys);
        }
    };

    const QVariant handle = paged.db.driver() ? paged.db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        // SQLite: stepped directly, a few machine words per row instead of a
        // record of variants.
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw store::DbError(QString::fromUtf8(sqlite3_errmsg(db)), paged.statement.sql);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        for (const auto& [name, value] : paged.statement.binds) {
            const int at = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
            if (at <= 0)
                continue;
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                sqlite3_bind_int64(st, at, value.toLongLong());
                break;
            case QMetaType::Double:
                sqlite3_bind_double(st, at, value.toDouble());
                break;
            default:
                if (value.isNull()) {
                    sqlite3_bind_null(st, at);
                } else {
                    const QByteArray v = value.toString().toUtf8();
                    sqlite3_bind_text(st, at, v.constData(), int(v.size()), SQLITE_TRANSIENT);
                }
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER:
                keys.emplace_back(qlonglong(sqlite3_column_int64(st, 0)));
                break;
            case SQLITE_FLOAT:
                keys.emplace_back(sqlite3_column_double(st, 0));
                break;
            case SQLITE_NULL:
                keys.emplace_back();
                break;
            default:
                keys.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                    sqlite3_column_bytes(st, 0)));
            }
            for (int c = 0; c < sumColumn.size(); ++c) {
                if (sumColumn[c] <= 0)
                    continue;
                switch (sqlite3_column_type(st, sumColumn[c])) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    add(c, sqlite3_column_double(st, sumColumn[c]));
                    break;
                case SQLITE_TEXT: {
                    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, sumColumn[c])));
                    add(c, cellNumber(t).value_or(0.0));
                    break;
                }
                default:
                    break;
                }
            }
            showEarly();
            if (keys.size() % 4096 == 0 && !carryOn()) {
                keys.clear();
                return false;
            }
        }
        if (rc != SQLITE_DONE)
            throw store::DbError(QString::fromUtf8(sqlite3_errmsg(db)), paged.statement.sql);
    } else {
        QSqlQuery q(paged.db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw store::DbError(q.lastError().text(), paged.statement.sql);
        paged.bindStatement(q);
        if (!q.exec())
            throw store::DbError(q.lastError().text(), paged.statement.sql);
        while (q.next()) {
            keys.push_back(q.value(0));
            for (int c = 0; c < sumColumn.size(); ++c)
                if (sumColumn[c] > 0)
                    add(c, cellNumber(q.value(sumColumn[c])).value_or(0.0));
            showEarly();
            if (keys.size() % 4096 == 0 && !carryOn()) {
                q.finish();
                keys.clear();
                return false;
            }
        }
        if (q.lastError().isValid())
            throw store::DbError(q.lastError().text(), paged.statement.sql);
    }
    sums.clear();
    for (int c = 0; c < sumColumn.size(); ++c)
        sums << (sumColumn[c] > 0 ? numberText(totals[c].total()) : QString());
    return true;
}

void GridModel::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    beginResetModel();
    paged_.reset();
    fields_ = fields;
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < fields.size(); ++i)
        if (!index->contains(fields[i].toLower()))  // the first of equal names wins
            index->insert(fields[i].toLower(), i);
    index_ = index;
    records_ = rows;
    resolveColumns();
    recompute();
    endResetModel();
    emit footerChanged();
}

void GridModel::clear() { setRows(fields_, {}); }

void GridModel::setRowColours(std::function<RowColours(const Row&)> colours)
{
    colourOf_ = std::move(colours);
    if (paged_) {
        paged_->pages.clear();
        paged_->recent.clear();
    }
    recompute();
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::resolveColumns()
{
    columnField_.clear();
    for (const Column& c : columns_)
        columnField_ << index_->value(c.field.toLower(), -1);
}

void GridModel::recompute()
{
    colours_.clear();
    if (paged_) {
        // The rows are in the database: the footers were summed while the
        // keys were read, and colours are taken as pages are read.
        footers_.clear();
        for (int c = 0; c < columns_.size(); ++c) {
            const Footer& f = columns_[c].footer;
            switch (f.kind) {
            case FooterKind::None: footers_ << QString(); break;
            case FooterKind::Text: footers_ << f.text; break;
            case FooterKind::Count:
                footers_ << (paged_->complete ? QString::number(paged_->keys.size()) : QStringLiteral("…"));
                break;
            case FooterKind::Sum:
                footers_ << (!paged_->complete ? QStringLiteral("…")
                             : paged_->sums.value(c).isEmpty() ? QStringLiteral("0") : paged_->sums.value(c));
                break;
            }
        }
        return;
    }
    if (colourOf_) {
        colours_.reserve(records_.size());
        for (int r = 0; r < records_.size(); ++r)
            colours_ << colourOf_(row(r));
    }
    footers_.clear();
    for (int c = 0; c < columns_.size(); ++c) {
        const Footer& f = columns_[c].footer;
        switch (f.kind) {
        case FooterKind::None:
            footers_ << QString();
            break;
        case FooterKind::Text:
            footers_ << f.text;
            break;
        case FooterKind::Count:
            footers_ << QString::number(records_.size());
            break;
        case FooterKind::Sum: {
            Sum sum;
            for (int r = 0; r < records_.size(); ++r)
                sum.add(cellNumber(cell(r, c)).value_or(0.0));
            footers_ << numberText(sum.total());
            break;
        }
        }
    }
}

const QVariantList* GridModel::record(int r) const
{
    if (!paged_)
        return r >= 0 && r < records_.size() ? &records_[r] : nullptr;
    Paged& p = *paged_;
    if (r < 0 || r >= int(p.keys.size()))
        return nullptr;
    const int number = r / kPageRows;
    auto found = p.pages.find(number);
    if (found == p.pages.end()) {
        // Read the page: the rows of its keys, put in list order. A row
        // that no longer meets the statement (changed on another
        // workstation since) stays empty until the list is run again.
        const int first = number * kPageRows;
        const int n = std::min<int>(kPageRows, int(p.keys.size()) - first);
        QHash<QString, int> place;
        QSqlQuery& q = *p.pageQuery;
        p.bindStatement(q);
        for (int i = 0; i < kPageRows; ++i) {
            const QVariant key = i < n ? p.keys[first + i] : QVariant();
            q.bindValue(QStringLiteral(":k%1").arg(i), key);
            if (i < n)
                place.insert(key.toString(), i);
        }
        Paged::Page page;
        page.records.resize(n);
        if (q.exec()) {
            while (q.next()) {
                const int i = place.value(q.value(p.keyField).toString(), -1);
                if (i < 0)
                    continue;
                QVariantList values;
                values.reserve(p.fields.size());
                for (int f = 0; f < p.fields.size(); ++f)
                    values << q.value(f);
                page.records[i] = values;
            }
        } else {
            qWarning("grid page: %s", qPrintable(q.lastError().text()));
        }
        q.finish();
        if (colourOf_) {
            Row row;
            row.index_ = index_;
            for (const QVariantList& values : page.records) {
                row.values_ = values;
                page.colours << colourOf_(row);
            }
        }
        if (p.recent.size() >= kKeptPages)
            p.pages.remove(p.recent.takeFirst());
        found = p.pages.insert(number, page);
        p.recent << number;
    } else if (p.recent.last() != number) {
        p.recent.removeOne(number);
        p.recent << number;
    }
    const Paged::Page& page = found.value();
    const int i = r % kPageRows;
    return i < page.records.size() ? &page.records[i] : nullptr;
}

QVariant GridModel::cell(int r, int column) const
{
    const int f = columnField_.value(column, -1);
    if (f < 0)
        return {};
    const QVariantList* values = record(r);
    return values ? values->value(f) : QVariant();
}

Row GridModel::row(int r) const
{
    Row out;
    out.index_ = index_;
    if (const QVariantList* values = record(r))
        out.values_ = *values;
    return out;
}

QVariant GridModel::value(int r, const QString& field) const { return row(r).value(field); }

bool GridModel::hasField(const QString& field) const { return index_->contains(field.toLower()); }

QString GridModel::footerText(int column) const { return footers_.value(column); }

bool GridModel::hasFooter() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const Column& c) { return c.footer.kind != FooterKind::None; });
}

bool GridModel::hasGroups() const
{
    return std::any_of(columns_.begin(), columns_.end(),
                       [](const Column& c) { return !c.group.isEmpty(); });
}

Table GridModel::table() const
{
    Table t;
    for (const Column& c : columns_) {
        t.captions << c.caption;
        t.groups << c.group;
    }
    t.rows = tableRows(0, rowCount());
    return t;
}

TableSource GridModel::source() const
{
    TableSource s;
    for (const Column& c : columns_) {
        s.captions << c.caption;
        s.groups << c.group;
    }
    s.rowCount = rowCount();
    s.rows = [this](int first, int count) { return tableRows(first, count); };
    return s;
}

namespace {

// A cell as exports and printing take it: whole numbers and amounts as
// numbers (amounts as shown, without noise), everything else as its text.
QVariant tableCell(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QVariant(numberText(v.toDouble()).toDouble());
    default:
        return QVariant(cellText(v));
    }
}

constexpr int kBulkRows = kPageRows;

}  // namespace

QList<QVariantList> GridModel::tableRows(int first, int count) const
{
    QList<QVariantList> out;
    first = std::max(0, first);
    const int end = std::min(rowCount(), first + count);
    out.reserve(std::max(0, end - first));
    if (paged_ && end - first > kPageRows)
        return bulkRows(first, end);
    for (int r = first; r < end; ++r) {
        QVariantList cells;
        for (int c = 0; c < columns_.size(); ++c)
            cells << tableCell(cell(r, c));
        out << cells;
    }
    return out;
}

// Many rows of a statement at once (an export, a print): only the shown
// columns are read, kBulkRows keys a statement, past the page cache.
QList<QVariantList> GridModel::bulkRows(int first, int end) const
{
    Paged& p = *paged_;
    QStringList select{quoted(p.fields[p.keyField])};
    QList<int> at;  // per column: its place in the select, -1 when missing
    for (int c = 0; c < columns_.size(); ++c) {
        const int f = columnField_.value(c, -1);
        at << (f < 0 ? -1 : int(select.size()));
        if (f >= 0)
            select << quoted(p.fields[f]);
    }
    if (!p.bulkQuery) {
        QString in;
        for (int i = 0; i < kBulkRows; ++i)
            in += (i ? QStringLiteral(",:b%1") : QStringLiteral(":b%1")).arg(i);
        p.bulkQuery = std::make_unique<QSqlQuery>(p.db);
        p.bulkQuery->setForwardOnly(true);
        if (!p.bulkQuery->prepare(QStringLiteral("select %1 from (%2) where %3 in (%4)")
                                      .arg(select.join(QLatin1Char(',')), p.statement.sql,
                                           quoted(p.statement.key), in)))
            qWarning("grid rows: %s", qPrintable(p.bulkQuery->lastError().text()));
    }
    QSqlQuery& q = *p.bulkQuery;
    QList<QVariantList> out;
    out.reserve(end - first);
    for (int from = first; from < end; from += kBulkRows) {
        const int n = std::min(kBulkRows, end - from);
        QHash<QString, int> place;
        p.bindStatement(q);
        for (int i = 0; i < kBulkRows; ++i) {
            const QVariant key = i < n ? p.keys[from + i] : QVariant();
            q.bindValue(QStringLiteral(":b%1").arg(i), key);
            if (i < n)
                place.insert(key.toString(), i);
        }
        QList<QVariantList> rows(n);
        if (q.exec()) {
            while (q.next()) {
                const int i = place.value(q.value(0).toString(), -1);
                if (i < 0)
                    continue;
                QVariantList cells;
                cells.reserve(columns_.size());
                for (int c = 0; c < columns_.size(); ++c)
                    cells << (at[c] < 0 ? QVariant(QString()) : tableCell(q.value(at[c])));
                rows[i] = cells;
            }
        } else {
            qWarning("grid rows: %s", qPrintable(q.lastError().text()));
        }
        q.finish();
        for (QVariantList& cells : rows) {
            // A row gone since the list was run stays, empty.
            if (cells.isEmpty())
                cells = QVariantList(columns_.size(), QVariant(QString()));
            out << cells;
        }
    }
    return out;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return paged_ ? int(paged_->keys.size()) : int(records_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(cell(r, index.column()));
    case Qt::TextAlignmentRole: {
        const QVariant v = cell(r, index.column());
        const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int
            || v.typeId() == QMetaType::LongLong;
        return QVariant::fromValue(Qt::Alignment((numeric ? Qt::AlignRight : Qt::AlignLeft)
                                                 | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole: {
        const RowColours* c = coloursOf(r);
        return c && c->background.isValid() ? QVariant(c->background) : QVariant();
    }
    case Qt::ForegroundRole: {
        const RowColours* c = coloursOf(r);
        return c && c->text.isValid() ? QVariant(c->text) : QVariant();
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columns_.value(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columns_.size())
        return;
    const int f = columnField_[column];
    if (f < 0)
        return;
    if (paged_) {
        sortPaged(f, order);
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Keep the colours with their rows while sorting.
    QList<int> perm(records_.size());
    std::iota(perm.begin(), perm.end(), 0);
    // Empty cells first, then numbers by value, then texts.
    auto less = [&](int a, int b) {
        const QVariant& va = records_[a][f];
        const QVariant& vb = records_[b][f];
        const QString ta = cellText(va), tb = cellText(vb);
        if (ta.isEmpty() || tb.isEmpty())
            return ta.isEmpty() && !tb.isEmpty();
        const auto na = cellNumber(va), nb = cellNumber(vb);
        if (na && nb)
            return *na < *nb;
        if (na || nb)
            return bool(na);
        return ta.compare(tb) < 0;
    };
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    const QModelIndexList before = persistentIndexList();
    QList<int> newPosition(records_.size());
    for (int i = 0; i < perm.size(); ++i)
        newPosition[perm[i]] = i;
    QList<QVariantList> sorted;
    QList<RowColours> sortedColours;
    sorted.reserve(records_.size());
    for (int i : perm) {
        sorted << records_[i];
        if (i < colours_.size())
            sortedColours << colours_[i];
    }
    records_ = sorted;
    colours_ = sortedColours;
    QModelIndexList after;
    for (const QModelIndex& idx : before)
        after << index(newPosition.value(idx.row()), idx.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const RowColours* GridModel::coloursOf(int r) const
{
    if (!paged_)
        return r >= 0 && r < colours_.size() ? &colours_[r] : nullptr;
    if (!colourOf_ || !record(r))
        return nullptr;
    const Paged::Page& page = paged_->pages[r / kPageRows];
    const int i = r % kPageRows;
    return i < page.colours.size() ? &page.colours[i] : nullptr;
}

// Sorting a statement's list: the keys are read again in the new order; the
// current row stays with its key.
void GridModel::sortPaged(int field, Qt::SortOrder order)
{
    std::vector<QVariant> keys;
    QStringList sums;
    if (!scan(*paged_, fields_[field], order, nullptr, keys, sums))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QHash<QString, int> wanted;  // old key -> new position, for the persistent rows only
    for (const QModelIndex& idx : before)
        wanted.insert(paged_->keys[idx.row()].toString(), -1);
    for (int i = 0; i < int(keys.size()) && !wanted.isEmpty(); ++i) {
        auto it = wanted.find(keys[i].toString());
        if (it != wanted.end() && it.value() < 0)
            it.value() = i;
    }
    QModelIndexList after;
    for (const QModelIndex& idx : before) {
        const int r = wanted.value(paged_->keys[idx.row()].toString(), -1);
        after << (r < 0 ? QModelIndex() : index(r, idx.column()));
    }
    paged_->keys = std::move(keys);
    paged_->pages.clear();
    paged_->recent.clear();
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------- widgets

namespace {

// A horizontal header that can show a group caption over neighbouring
// columns: the group takes the upper half, the column title the lower half.
class GroupHeader : public QHeaderView {
public:
    explicit GroupHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (groupModel() && groupModel()->hasGroups())
            s.setHeight(s.height() * 2);
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        const GridModel* m = groupModel();
        const QString group = m ? m->columns().value(logical).group : QString();
        if (!m || !m->hasGroups()) {
            QHeaderView::paintSection(painter, rect, logical);
            return;
        }
        const int half = rect.height() / 2;
        if (group.isEmpty()) {
            QHeaderView::paintSection(painter, rect, logical);
            return;
        }
        // The span of the group: neighbouring visual sections with the same group.
        int first = visualIndex(logical), last = first;
        while (first > 0 && m->columns().value(logicalIndex(first - 1)).group == group)
            --first;
        while (last < count() - 1 && m->columns().value(logicalIndex(last + 1)).group == group)
            ++last;
        const int left = sectionViewportPosition(logicalIndex(first));
        const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left, rect.top(), right - left, half);
        opt.text = group;
        opt.textAlignment = Qt::AlignCenter;
        opt.section = logical;
        painter->save();
        painter->setClipRect(rect);
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        painter->restore();
        QHeaderView::paintSection(painter, QRect(rect.left(), rect.top() + half, rect.width(),
                                                 rect.height() - half), logical);
    }

private:
    const GridModel* groupModel() const { return qobject_cast<const GridModel*>(model()); }
};

// The footer row under the table, its cells aligned with the columns.
class FooterBar : public QWidget {
public:
    FooterBar(QTableView* view, GridModel* model, QWidget* parent)
        : QWidget(parent), view_(view), model_(model)
    {
        setFixedHeight(view->fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const QHeaderView* header = view_->horizontalHeader();
        const int offset = view_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        p.setClipRect(QRect(offset, 0, view_->viewport()->width(), height()));
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QRect cell(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c),
                             height());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::ButtonText));
            const bool number = model_->columns().value(c).footer.kind == FooterKind::Sum
                || model_->columns().value(c).footer.kind == FooterKind::Count;
            p.drawText(cell.adjusted(4, 0, -4, 0),
                       (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       model_->footerText(c));
        }
    }

private:
    QTableView* view_;
    GridModel* model_;
};

}  // namespace

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), model_(new GridModel(this))
{
    view_ = new QTableView(this);
    view_->setHorizontalHeader(new GroupHeader(view_));
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSortingEnabled(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setWordWrap(false);
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);  // refit when the visible width changes

    footer_ = new FooterBar(view_, model_, this);
    footer_->hide();

    findBar_ = new QWidget(this);
    findBar_->setProperty(kOwnKeysProperty, true);
    auto* findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(new QLabel(QStringLiteral("查找："), findBar_));
    findText_ = new QLineEdit(findBar_);
    findLayout->addWidget(findText_, 1);
    auto* nextButton = new QPushButton(QStringLiteral("查找下一个"), findBar_);
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), findBar_);
    findStatus_ = new QLabel(findBar_);
    findLayout->addWidget(nextButton);
    findLayout->addWidget(closeButton);
    findLayout->addWidget(findStatus_);
    findBar_->hide();
    findText_->installEventFilter(this);
    connect(nextButton, &QPushButton::clicked, this, [this] { findNext(findText_->text()); });
    connect(findText_, &QLineEdit::returnPressed, this, [this] { findNext(findText_->text()); });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        findBar_->hide();
        view_->setFocus();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(findBar_);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);

    auto* find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::showFind);

    QHeaderView* header = view_->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(header, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &GridModel::footerChanged, this, [this] {
        footer_->setVisible(model_->hasFooter());
        footer_->update();
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        sortColumn_ = -1;
        view_->horizontalHeader()->setSortIndicatorShown(false);
        view_->horizontalHeader()->updateGeometry();
        fitColumns();
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { emit currentRowChanged(now.isValid() ? now.row() : -1); });
}

void DataGrid::setColumns(const QList<Column>& columns) { model_->setColumns(columns); }
void DataGrid::setQuery(QSqlQuery& query) { model_->setQuery(query); }
bool DataGrid::setStatement(const QSqlDatabase& db, const Statement& statement)
{
    return model_->setStatement(db, statement, window());
}
void DataGrid::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    model_->setRows(fields, rows);
}
void DataGrid::clear() { model_->clear(); }
void DataGrid::setRowColours(std::function<RowColours(const Row&)> colours)
{
    model_->setRowColours(std::move(colours));
}

void DataGrid::setFitToWidth(bool fit)
{
    fit_ = fit;
    fitColumns();
}

int DataGrid::rowCount() const { return model_->rowCount(); }
Row DataGrid::row(int r) const { return model_->row(r); }

int DataGrid::currentRow() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

std::optional<Row> DataGrid::current() const
{
    const int r = currentRow();
    if (r < 0)
        return std::nullopt;
    return model_->row(r);
}

void DataGrid::setCurrentRow(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    view_->setCurrentIndex(model_->index(r, 0));
    view_->selectRow(r);
    view_->scrollTo(model_->index(r, 0));
}

QString DataGrid::footerText(int column) const { return model_->footerText(column); }

Table DataGrid::table() const
{
    Table t = model_->table();
    for (int c = 0; c < model_->columnCount(); ++c)
        t.widths << view_->columnWidth(c);
    return t;
}

TableSource DataGrid::source() const
{
    TableSource s = model_->source();
    for (int c = 0; c < model_->columnCount(); ++c)
        s.widths << view_->columnWidth(c);
    return s;
}

void DataGrid::showFind()
{
    findBar_->show();
    findStatus_->clear();
    findText_->setFocus();
    findText_->selectAll();
}

bool DataGrid::findNext(const QString& text)
{
    findStatus_->clear();
    const int n = rowCount();
    if (text.isEmpty() || n == 0)
        return false;
    const int start = currentRow();
    for (int step = 1; step <= n; ++step) {
        const int r = (start + step + n) % n;
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (model_->data(model_->index(r, c), Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) {
                setCurrentRow(r);
                return true;
            }
        }
    }
    findStatus_->setText(QStringLiteral("没有找到“%1”").arg(text));
    return false;
}

void DataGrid::titleClicked(int column)
{
    if (!model_->columns().value(column).sortable)
        return;
    sortOrder_ = (sortColumn_ == column && sortOrder_ == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder;
    sortColumn_ = column;
    model_->sort(column, sortOrder_);
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, sortOrder_);
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == findText_ && key->key() == Qt::Key_Escape) {
            findBar_->hide();
            view_->setFocus();
            return true;
        }
        if (watched == view_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && currentRow() >= 0) {
            emit rowActivated(currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::fitColumns()
{
    QHeaderView* header = view_->horizontalHeader();
    const int n = model_->columnCount();
    if (n == 0)
        return;
    // Each column is at least as wide as its title, its footer and its
    // typical content. One long cell (a remark of a hundred characters) does
    // not count in full: the column is capped, the cell is cut with "…" and
    // shows its whole text as a tooltip, and the other columns keep their room.
    const QFontMetrics cells = view_->fontMetrics();
    const int cap = cells.horizontalAdvance(QString(24, QChar(0x4E2D)));  // 24 Chinese characters
    // Typical content: the rows in view, at most a screenful, so a list of
    // any length costs the same to lay out.
    const int rows = model_->rowCount();
    int first = std::max(0, view_->rowAt(0));
    int last = view_->rowAt(view_->viewport()->height());
    if (last < 0)
        last = rows - 1;
    last = std::min({last, first + 60, rows - 1});
    QList<int> least;
    QList<int> natural;
    int leastTotal = 0;
    int naturalTotal = 0;
    for (int c = 0; c < n; ++c) {
        const int title = header->fontMetrics().horizontalAdvance(model_->columns()[c].caption) + 24;
        const int footer = cells.horizontalAdvance(model_->footerText(c)) + 16;
        int content = 0;
        for (int r = first; r <= last; ++r)
            content = std::max(content, cells.horizontalAdvance(model_->data(model_->index(r, c), Qt::DisplayRole).toString()));
        content += 16;
        const int w = std::max({title, footer, std::min(content, cap)});
        least << w;
        natural << std::max(w, content);
        leastTotal += w;
        naturalTotal += natural.last();
    }
    const int available = view_->viewport()->width();
    if (!fit_ || available <= 0 || leastTotal >= available) {
        // Too many columns for the width: none is squeezed, the grid scrolls.
        for (int c = 0; c < n; ++c)
            view_->setColumnWidth(c, fit_ ? least[c] : natural[c]);
        footer_->update();
        return;
    }
    // Room to spare: first towards each column's full content, then evenly.
    const int spare = available - leastTotal;
    const int wanted = naturalTotal - leastTotal;
    int used = 0;
    for (int c = 0; c < n; ++c) {
        int w = least[c];
        if (wanted > 0)
            w += int(qint64(natural[c] - least[c]) * std::min(spare, wanted) / wanted);
        if (spare > wanted)
            w += (spare - wanted) / n;
        if (c == n - 1)
            w = std::max(least[c], available - used);
        view_->setColumnWidth(c, w);
        used += w;
    }
    footer_->update();
}

}  // namespace kit

/*
 * Shows rows in a table widget, either a plain list of records held in memory or the result of a
 * statement that is read lazily from the database, with optional footer figures, two-level group
 * headers, a find bar and column fitting. For a statement, `GridModel::scan` first reads every
 * row's key and the sums of sum columns in one pass; `record` then fetches rows page by page into
 * a cache that drops the least recently used page. `DataGrid` puts the model in a `QTableView`
 * with a `GroupHeader` and a `FooterBar`, and refits its columns when the model resets or its
 * footer changes. Sorting reorders the records in memory, or scans the keys again in the new
 * order. Exports and printing go through `tableRows` and `bulkRows`, which throw `store::Error`
 * when any requested row cannot be read.
 */
#include "kit/datagrid.h"

#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numbers.h"
#include "progress.h"
#include "store/errors.h"
#include "store/query.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QElapsedTimer>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace kit {

// The table's rows are copied once into a shared const list that the `rows` callback captures, so
// the source outlives the table and copies of the source share one list. `mid` clips at the list's
// end, so asking past it returns fewer rows.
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

// A blank cell (empty after trimming) stays blank instead of showing the negative caption; any
// other value gets one of the two captions, chosen by `store::isTrue`.
QString yesNoText(const QVariant& value)
{
    if (cellText(value).trimmed().isEmpty())
        return {};
    return store::isTrue(value) ? QStringLiteral("是") : QStringLiteral("否");
}

namespace {

// What a row that could not be read shows in its first column.
const QString kNotRead = QStringLiteral("（未能读取）");
// Shown in the first column of a row whose key was read but whose record came back empty, as
// opposed to `kNotRead`, which marks a page the database failed to give.
const QString kChanged = QStringLiteral("（已更改，请重新查询）");

// Rows read per page, and pages kept: a screenful is a few dozen rows, so a
// few thousand rows in memory cover scrolling back and forth.
constexpr int kPageRows = 128;
// Together these hold at most 128 × 48 = 6144 rows in the page cache; reading a 49th page drops
// the least recently used one.
constexpr int kKeptPages = 48;

}  // namespace

// The rows of a statement: the keys of every row in list order, and the
// pages read so far.
struct GridModel::Paged {
    // One block of `kPageRows` rows, starting at row page number × `kPageRows`; `colours` runs
    // parallel to `records` and is filled only when a colour function is set.
    struct Page {
        QList<QVariantList> records;  // an empty list: the row was not read
        QList<RowColours> colours;
        bool failed = false;          // the database could not give the page
    };
    // Shared by the provisional and the final `Paged` built in `setStatement`, so both read the
    // same statement.
    std::shared_ptr<const store::PagedRead> read;
    QStringList fields;
    // Position of the key column in `fields`; `bulkRows` asks for it when no shown column maps to
    // a field.
    int keyField = -1;
    std::vector<QVariant> keys;
    QStringList sums;  // per column: the sum footer's text, empty otherwise
    bool complete = true;  // false while the keys are still being read
    // These members are mutable because `record` is const yet fills the cache, reorders `recent`
    // and notes failures.
    mutable bool failed = false;  // a page could not be read (told once)
    mutable QHash<int, Page> pages;
    mutable QList<int> recent;  // page numbers, most recently used last
};

// ---------------------------------------------------------------- Row

bool Row::has(const QString& field) const
{
    // Both the index and the lookup use lower-cased names, so field names match regardless of
    // case; a default `Row` without an index has no fields.
    return index_ && index_->contains(field.toLower());
}

QVariant Row::value(const QString& field) const
{
    if (!index_)
        return {};
    // An unknown field gives -1, and an unread row has empty `values_`, so either case yields an
    // invalid QVariant instead of an out-of-range access.
    const int i = index_->value(field.toLower(), -1);
    return i >= 0 && i < values_.size() ? values_[i] : QVariant();
}

// Text is trimmed, so a cell holding only spaces reads as empty.
QString Row::text(const QString& field) const { return cellText(value(field)).trimmed(); }

// A cell that `cellNumber` cannot read as a number counts as 0.0.
double Row::number(const QString& field) const { return cellNumber(value(field)).value_or(0.0); }

// ---------------------------------------------------------------- GridModel

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent), index_(std::make_shared<QHash<QString, int>>())
{
}

// In statement mode the list itself is dropped, not just re-labelled, because its sums were
// computed for the old columns; `fields_` and `index_` remain, so the new columns still resolve,
// but the grid shows no rows until a statement or rows are set again.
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

// On success returns true with the new list installed. A long scan hands over its first keys
// early; a provisional `Paged` holding them is installed and events are processed, so the view
// shows those rows while reading goes on. When the scan is cancelled, false is returned; on
// cancellation or an exception the previous contents are put back if the provisional list had
// replaced them. An exception is then rethrown.
bool GridModel::setStatement(store::Store& store, const Statement& statement, QWidget* parent)
{
    auto paged = std::make_shared<Paged>();
    paged->read = std::make_shared<const store::PagedRead>(store, statement);
    paged->fields = paged->read->fields();
    paged->keyField = paged->read->keyField();

    // What the list showed before, put back when the reading is cancelled.
    const QStringList oldFields = fields_;
    // The old state is captured before anything changes; the index and paged data are held by
    // shared pointers, so `restore` can put them back after `install` has replaced them.
    const auto oldIndex = index_;
    const QList<QVariantList> oldRecords = records_;
    const QList<RowColours> oldColours = colours_;
    const auto oldPaged = paged_;

    std::vector<QVariant> keys;
    QStringList sums;
    bool early = false;
    // Only needed after an early install; without one the model was never touched, and restoring
    // would cost a pointless reset.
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
        complete = scan(*paged, -1, Qt::AscendingOrder, parent, keys, sums,
                               [&](const std::vector<QVariant>& first) {
                                   // The first rows on screen at once; the
                                   // count and sums follow when all are read.
                                   early = true;
                                   auto provisional = std::make_shared<Paged>();
                                   provisional->read = paged->read;
                                   provisional->fields = paged->fields;
                                   provisional->keyField = paged->keyField;
                                   provisional->keys = first;
                                   provisional->complete = false;
                                   install(provisional);
                                   // Lets the view paint the first rows while the scan continues
                                   // inside this call; user input is held back, so the grid cannot
                                   // be re-queried or sorted in the middle of the scan.
                                   QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                               });
    } catch (...) {
        if (early)
            restore();
        throw;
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
        // The provisional keys are exactly the first keys of this same scan, and their count is a
        // multiple of 256, so every page already read is full and still matches its keys; it can
        // move across without being read again.
        paged->pages = std::move(paged_->pages);
        paged->recent = std::move(paged_->recent);
        paged->failed = paged_->failed;
        // No insertion when the scan ended right at the point the first rows were handed over; the
        // count and sums still update through `recompute` and `footerChanged`.
        if (total > shown)
            beginInsertRows({}, shown, total - 1);
        paged_ = paged;
        if (total > shown)
            endInsertRows();
        recompute();
        emit footerChanged();
        return true;
    }
    // No early display happened: one reset installs the complete list.
    install(paged);
    return true;
}

// Rebuilds the lower-cased field index (the first of equal names wins), drops any in-memory
// records and colours, and swaps in the paged data, all inside one reset, so views never see the
// columns and data out of step.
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
bool GridModel::scan(const Paged& paged, int orderField, Qt::SortOrder order, QWidget* parent,
                     std::vector<QVariant>& keys, QStringList& sums,
                     const std::function<void(const std::vector<QVariant>&)>& firstRows) const
{
    // `summed` lists the field positions passed to `read->scan`, whose callback returns their
    // numbers in the same order. A sum column whose field is not among the statement's fields
    // keeps -1; its footer text stays empty, which `recompute` shows as "0". A field summed by two
    // columns is listed twice.
    QList<int> summed;     // the fields read beside the key
    QList<int> sumColumn;  // per column: its place in `summed`, -1 when none
    for (const Column& c : columns_) {
        int at = -1;
        if (c.footer.kind == FooterKind::Sum) {
            for (int i = 0; i < paged.fields.size(); ++i)
                if (paged.fields[i].compare(c.field, Qt::CaseInsensitive) == 0) {
                    at = int(summed.size());
                    summed << i;
                    break;
                }
        }
        sumColumn << at;
    }
    QList<Sum> totals(columns_.size());
    std::unique_ptr<QProgressDialog> progress;
    QElapsedTimer timer;
    timer.start();
    // `sums` is only overwritten after a completed scan, so a cancelled one leaves the caller's
    // sums untouched.
    keys.clear();
    // Called every few thousand rows: shows progress once the work takes
    // longer than a moment; false when the operator cancelled.
    auto carryOn = [&] {
        // `elapsed` is in milliseconds: work finished within 300 ms never opens a window.
        if (timer.elapsed() < 300)
            return true;
        if (!progress) {
            progress = detail::progressWindow(parent, QString(), 0, 0);
            progress->show();
        }
        progress->setLabelText(QStringLiteral("正在读取列表……已读%1行").arg(keys.size()));
        return detail::stepProgress(*progress, 0);
    };
    // A long list shows its first rows while the rest of its keys are read.
    bool shown = !firstRows;
    const bool done = paged.read->scan(
        summed,
        [&](QVariant& key, const double* numbers) {
            keys.push_back(std::move(key));
            for (int c = 0; c < sumColumn.size(); ++c)
                if (sumColumn[c] >= 0)
                    totals[c].add(numbers[sumColumn[c]]);
            // The first rows are handed over at most once, on a multiple of 256 keys, and only
            // once `firstRowsAfter_` milliseconds have passed.
            if (!shown && keys.size() % 256 == 0 && timer.elapsed() >= firstRowsAfter_) {
                shown = true;
                firstRows(keys);
            }
            // Returning false stops the scan. `carryOn` is consulted only at 4096, 8192 and so on
            // keys, so the progress window and its event processing cost nothing in between.
            return keys.size() % 4096 != 0 || carryOn();
        },
        orderField, order == Qt::DescendingOrder);
    // A cancelled scan leaves no partial key list behind.
    if (!done) {
        keys.clear();
        return false;
    }
    sums.clear();
    for (int c = 0; c < sumColumn.size(); ++c)
        sums << (sumColumn[c] >= 0 ? numberText(totals[c].total()) : QString());
    return true;
}

// Switches to in-memory mode: `paged_` is dropped first so `rowCount` and `record` read
// `records_`.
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

// Keeps the field names, so the columns stay resolved and only the rows go.
void GridModel::clear() { setRows(fields_, {}); }

// Each cached page had its colours computed with the old function when it was read, so the cache
// is emptied and pages are read again as they are shown; the `dataChanged` over every cell makes
// the view repaint and ask again.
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

// For each column, the position of its field in the current fields, or -1 when there is none;
// `cell` returns an empty value for -1.
void GridModel::resolveColumns()
{
    columnField_.clear();
    for (const Column& c : columns_)
        columnField_ << index_->value(c.field.toLower(), -1);
}

// Rebuilds `footers_` (one text per column) and, in memory mode, `colours_`. In statement mode the
// count and sums come from the scan, and "…" stands in while the keys are still being read.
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
    // In memory mode every row's colours are computed at once, so `coloursOf` is a plain lookup.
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
        // Sums the cells as shown; cells that are not numbers add 0.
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

// In statement mode, row r lies on page r / `kPageRows` at offset r % `kPageRows`: e.g. r = 300
// gives page 2, offset 44. A missing page is read, coloured and cached, and `recent` is updated.
// The pointer returned points into the cache, so it holds only until the next call, which may drop
// its page.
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
        // The last page may be short: with 300 keys, page 2 starts at 256 and holds n = 44 rows.
        const int n = std::min<int>(kPageRows, int(p.keys.size()) - first);
        Paged::Page page;
        try {
            page.records = p.read->rows(p.keys.data() + first, n);
        } catch (const store::Error& e) {
            // The rows stay marked as not read, never shown as empty data.
            page.records = QList<QVariantList>(n);
            page.failed = true;
            // `readFailed` goes out only for the first failure in this list; later failed pages
            // are only flagged. The const_cast is needed because `record` is const.
            if (!p.failed) {
                p.failed = true;
                qWarning("grid page: %s", qPrintable(e.message()));
                emit const_cast<GridModel*>(this)->readFailed(e.message());
            }
        }
        if (colourOf_) {
            Row row;
            row.index_ = index_;
            for (const QVariantList& values : page.records) {
                row.values_ = values;
                page.colours << colourOf_(row);
            }
        }
        // The front of `recent` is the least recently used page, so it is dropped before the new
        // one goes in, keeping at most `kKeptPages` pages.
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
    // If the read returned fewer records than keys asked for, the rows beyond them give null.
    return i < page.records.size() ? &page.records[i] : nullptr;
}

// In memory every row counts as read. In statement mode a row is read when its record exists and
// is non-empty; an out-of-range row is not.
bool GridModel::isRead(int r) const
{
    if (!paged_)
        return true;
    const QVariantList* values = record(r);
    return values && !values->isEmpty();
}

// Tells a database failure apart from a changed row: true only when the row's page read threw.
// `record(r)` runs first so that the page is in the cache before `constFind`.
bool GridModel::unreadPage(int r) const
{
    if (!paged_ || !record(r))
        return false;
    const auto page = paged_->pages.constFind(r / kPageRows);
    return page != paged_->pages.constEnd() && page->failed;
}

// For a yes/no column, the raw value becomes its caption, as shown and exported.
QVariant GridModel::shown(int r, int column) const
{
    const QVariant v = cell(r, column);
    return columns_.value(column).yesNo ? QVariant(yesNoText(v)) : v;
}

QVariant GridModel::cell(int r, int column) const
{
    const int f = columnField_.value(column, -1);
    if (f < 0)
        return {};
    const QVariantList* values = record(r);
    return values ? values->value(f) : QVariant();
}

// Copies the row's values. An unread or out-of-range row gives a `Row` that has the field index
// but no values, so every `value` call on it is invalid.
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

// Throws through `tableRows` when any row cannot be read, so a table never comes back with holes.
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

// The `rows` callback captures `this`, so it reads the model as it is when called and is usable
// only while the model lives, unlike `TableSource::of`, which copies the rows.
TableSource GridModel::source() const
{
    TableSource s;
    for (const Column& c : columns_) {
        s.captions << c.caption;
        s.groups << c.group;
        s.yesNo << c.yesNo;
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
    // The whole-number types become qlonglong. Floating values go through `numberText` and back,
    // so the exported number equals the figure shown; anything else becomes its cell text.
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

QString changedRows(int n)
{
    return QStringLiteral("列表中有%1行在查询之后已被更改或删除，请重新查询后再试。").arg(n);
}

}  // namespace

// Clamps the range first: first = -5, count = 10 becomes rows 0 to 9, cut at `rowCount`. In
// statement mode a range longer than one page goes through `bulkRows` rather than the page cache,
// which it would otherwise churn. Otherwise rows are copied one by one, and the first unread row
// throws.
QList<QVariantList> GridModel::tableRows(int first, int count) const
{
    QList<QVariantList> out;
    first = std::max(0, first);
    const int end = std::min(rowCount(), first + count);
    out.reserve(std::max(0, end - first));
    if (paged_ && end - first > kPageRows)
        return bulkRows(first, end);
    for (int r = first; r < end; ++r) {
        // The message depends on the cause: a failed database read, or a row changed since the
        // query (counted as one).
        if (!isRead(r))
            throw store::Error(unreadPage(r) ? QStringLiteral("列表中有些行未能从数据库读取，请稍后重新查询。")
                                             : changedRows(1));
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
    const Paged& p = *paged_;
    QList<int> wanted;
    QList<int> at;  // per column: its place in `wanted`, -1 when missing
    for (int c = 0; c < columns_.size(); ++c) {
        const int f = columnField_.value(c, -1);
        at << (f < 0 ? -1 : int(wanted.size()));
        if (f >= 0)
            wanted << f;
    }
    // When no column maps to a field, the key field is asked for, so that the read still returns
    // one entry per key; every cell then comes out as an empty string.
    if (wanted.isEmpty())
        wanted << p.keyField;
    QList<QVariantList> rows = p.read->rows(wanted, p.keys.data() + first, end - first);
    // When every column is in the result, the cells are the values read, in
    // place; otherwise the missing columns are put in empty.
    const bool whole = !at.contains(-1);
    int gone = 0;
    for (QVariantList& values : rows) {
        if (values.isEmpty()) {
            ++gone;
            continue;
        }
        if (whole) {
            for (QVariant& v : values)
                v = tableCell(v);
            continue;
        }
        QVariantList cells;
        cells.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c)
            cells << (at[c] < 0 ? QVariant(QString()) : tableCell(values.value(at[c])));
        values = std::move(cells);
    }
    // Every row is examined before throwing, so the message gives the full count of rows that have
    // changed or gone.
    if (gone > 0)
        throw store::Error(changedRows(gone));
    return rows;
}

// A flat table: no index has children.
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

// Serves text, tooltip, alignment and row colours. Rows that are not read get their own grey look
// with dark red text, and only column 0 carries the marker text.
QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row();
    if (paged_ && !isRead(r)) {
        // A row not read is marked as such, never shown as an empty row.
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return index.column() == 0 ? (unreadPage(r) ? kNotRead : kChanged) : QString();
        case Qt::BackgroundRole:
            return QColor(224, 224, 224);
        case Qt::ForegroundRole:
            return QColor(160, 0, 0);
        default:
            return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(shown(r, index.column()));
    case Qt::TextAlignmentRole: {
        if (columns_.value(index.column()).yesNo)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        const QVariant v = cell(r, index.column());
        // Only Double, Int and LongLong values are right-aligned; numbers stored as text stay
        // left-aligned.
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

// Horizontal headers give the column caption for display and for assistive tools; everything else
// uses the base class.
QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return columns_.value(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// A column out of range or without a field is ignored. Statement lists sort through `sortPaged`;
// in memory a permutation is sorted and applied to the records, the colours and the persistent
// indexes together.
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
        // `QString::compare` with no case option compares code units case-sensitively.
        return ta.compare(tb) < 0;
    };
    // Stable, so rows with equal cells keep their previous relative order.
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });
    // `perm[i]` is the old row now at position i; `newPosition` inverts it, so the selection and
    // the current row follow their data.
    const QModelIndexList before = persistentIndexList();
    QList<int> newPosition(records_.size());
    for (int i = 0; i < perm.size(); ++i)
        newPosition[perm[i]] = i;
    QList<QVariantList> sorted;
    QList<RowColours> sortedColours;
    sorted.reserve(records_.size());
    for (int i : perm) {
        sorted << records_[i];
        // `colours_` is empty when no colour function is set; `sortedColours` then stays empty
        // too.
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

// In statement mode, `record(r)` runs first, so the page is in the cache and `pages[...]` finds it
// instead of inserting an empty page.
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
    if (!scan(*paged_, field, order, nullptr, keys, sums))
        return;
    // The key count changed, so positions cannot be matched: the list, count and sums are laid out
    // anew under a reset.
    if (keys.size() != paged_->keys.size()) {
        // Rows came or went on another workstation since the list was run:
        // the list is laid out anew, with its new count and sums.
        beginResetModel();
        paged_->keys = std::move(keys);
        paged_->sums = sums;
        paged_->pages.clear();
        paged_->recent.clear();
        recompute();
        endResetModel();
        emit footerChanged();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Persistent rows are matched by their key's text. For a key text that occurs more than once,
    // the first new position found is kept.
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
        // A key no longer present gives an invalid index, which drops that persistent index.
        after << (r < 0 ? QModelIndex() : index(r, idx.column()));
    }
    paged_->keys = std::move(keys);
    // The cached pages were read for the old key order: page numbers now cover other keys.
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

    // Twice the normal height when any column has a group, leaving the upper half for group
    // captions.
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (groupModel() && groupModel()->hasGroups())
            s.setHeight(s.height() * 2);
        return s;
    }

protected:
    // When the model has groups, a column without one is still painted full height. A grouped
    // column paints the group caption across its whole span in the upper half, clipped to its own
    // rect, so adjacent sections together draw one continuous caption; its own title goes in the
    // lower half.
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

// The footer row under the table, its cells aligned with the columns. A
// figure too wide for its cell (a column narrowed by hand) is never cut
// silently: it ends in "…" and its tooltip gives it whole.
class FooterBar : public QWidget {
public:
    // One line of text plus 8 pixels of padding.
    FooterBar(QTableView* view, GridModel* model, QWidget* parent)
        : QWidget(parent), view_(view), model_(model)
    {
        setFixedHeight(view->fontMetrics().height() + 8);
    }

    int columnCount() const { return model_->columnCount(); }
    QString caption(int c) const { return model_->columns().value(c).caption; }
    QString fullText(int c) const { return model_->footerText(c); }
    bool isHidden(int c) const { return view_->horizontalHeader()->isSectionHidden(c); }

    // The cell of column c in this widget's coordinates.
    QRect cellRect(int c) const
    {
        const QHeaderView* header = view_->horizontalHeader();
        // `offset` lines the cell up with the view's viewport, whose left edge sits inside the
        // view's frame; `sectionViewportPosition` already allows for horizontal scrolling and
        // moved columns.
        return QRect(offset() + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
    }
    // The text as painted: the whole figure, or its start and "…" when the
    // cell is too narrow.
    QString shownText(int c) const
    {
        // The 8 pixels match the 4-pixel inset on each side used when painting, so elision and
        // drawing agree on the room.
        return fontMetrics().elidedText(fullText(c), Qt::ElideRight, std::max(0, cellRect(c).width() - 8));
    }
    bool isCut(int c) const { return shownText(c) != fullText(c); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        // Clipped to the viewport's width, so columns scrolled out of view do not paint past it.
        p.setClipRect(QRect(offset(), 0, view_->viewport()->width(), height()));
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (isHidden(c))
                continue;
            const QRect cell = cellRect(c);
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::ButtonText));
            // Counts and sums are right-aligned like the numbers above them; other footers are
            // left-aligned.
            const bool number = model_->columns().value(c).footer.kind == FooterKind::Sum
                || model_->columns().value(c).footer.kind == FooterKind::Count;
            p.drawText(cell.adjusted(4, 0, -4, 0),
                       (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, shownText(c));
        }
    }

    // A tooltip shows only over a cut figure. Otherwise any tooltip is hidden and the event is
    // still consumed, so no other tooltip appears over the bar.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            for (int c = 0; c < model_->columnCount(); ++c) {
                if (!isHidden(c) && cellRect(c).contains(help->pos())) {
                    if (isCut(c)) {
                        QToolTip::showText(help->globalPos(), fullText(c), this, cellRect(c));
                        return true;
                    }
                    break;
                }
            }
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        return QWidget::event(e);
    }

private:
    // The viewport's left edge in this bar's coordinates: the viewport origin is mapped into the
    // common parent and the bar's x is subtracted. This relies on the bar's parent also being an
    // ancestor of the view.
    int offset() const { return view_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x(); }

    QTableView* view_;
    GridModel* model_;
};

// One footer cell to assistive tools: its name is the column's title, its
// value the figure as shown, its description the whole figure.
class FooterCellAccess : public QAccessibleInterface {
public:
    // Not backed by a QObject; the `QPointer` turns invalid when the bar is deleted, and `isValid`
    // then reports false.
    FooterCellAccess(FooterBar* bar, int column) : bar_(bar), column_(column) {}

    bool isValid() const override { return bar_ && column_ < bar_->columnCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: return bar_->caption(column_);
        case QAccessible::Value: return bar_->shownText(column_);
        case QAccessible::Description: return bar_->fullText(column_);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = bar_->cellRect(column_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        // Reported invisible when the bar is gone, the column is hidden, or the bar itself is not
        // shown.
        s.invisible = !isValid() || bar_->isHidden(column_) || !bar_->isVisible();
        return s;
    }

private:
    QPointer<FooterBar> bar_;
    int column_;
};

// The footer row to assistive tools: a row named 合计 with one cell per column.
class FooterAccess : public QAccessibleWidget {
public:
    explicit FooterAccess(FooterBar* bar) : QAccessibleWidget(bar, QAccessible::Row, QStringLiteral("合计")) {}
    // The cell interfaces were registered with `QAccessible`, so they are deleted through it by
    // id.
    ~FooterAccess() override
    {
        for (QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->columnCount(); }
    // Each cell's interface is created and registered on first request and then reused through its
    // stored id.
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (!cells_.contains(index))
            cells_.insert(index, QAccessible::registerAccessibleInterface(new FooterCellAccess(bar(), index)));
        return QAccessible::accessibleInterface(cells_.value(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    // Assistive tools give global coordinates; they are mapped into the bar, and hidden columns
    // are skipped.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
        for (int c = 0; c < childCount(); ++c)
            if (!bar()->isHidden(c) && bar()->cellRect(c).contains(local))
                return child(c);
        return nullptr;
    }

private:
    FooterBar* bar() const { return static_cast<FooterBar*>(widget()); }
    mutable QHash<int, QAccessible::Id> cells_;
};

// Answers only for footer bars; for any other object it returns null, so the default interfaces
// apply.
QAccessibleInterface* footerAccess(const QString&, QObject* object)
{
    if (auto* bar = dynamic_cast<FooterBar*>(object))
        return new FooterAccess(bar);
    return nullptr;
}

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
    // The view is filtered for Enter; its viewport is filtered for resizes.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);  // refit when the visible width changes

    // A function-local static, so the factory is installed once per process, by the first grid
    // built.
    static const bool accessInstalled = [] {
        QAccessible::installFactory(footerAccess);
        return true;
    }();
    Q_UNUSED(accessInstalled);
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

    // Scoped to this widget and its children, so Find opens the bar of the grid that has focus.
    auto* find = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &DataGrid::showFind);

    QHeaderView* header = view_->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    // The footer paints from the header's geometry, so it repaints whenever a column is resized,
    // moved or scrolled.
    connect(header, &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &GridModel::footerChanged, this, [this] {
        footer_->setVisible(model_->hasFooter());
        // The figures arrive after the first rows: the columns are fitted
        // again so that every figure shows whole.
        fitColumns();
        footer_->update();
    });
    connect(model_, &GridModel::readFailed, this, &DataGrid::showReadError);
    // A reset means new rows, so the sort indicator goes; `updateGeometry` lets the header height
    // follow a change in groups.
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
// The window is the parent of any progress window the scan opens.
bool DataGrid::setStatement(store::Store& store, const Statement& statement)
{
    return model_->setStatement(store, statement, window());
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

// Out-of-range rows are ignored. The row becomes current, is selected, and is scrolled into view.
void DataGrid::setCurrentRow(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    view_->setCurrentIndex(model_->index(r, 0));
    view_->selectRow(r);
    view_->scrollTo(model_->index(r, 0));
}

QString DataGrid::footerText(int column) const { return model_->footerText(column); }

// The view's current column widths are added to the model's table.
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

// Searches from the row after the current one and wraps, so the current row is checked last: with
// 5 rows and row 3 current, the order is 4, 0, 1, 2, 3; with no current row it starts at 0. It
// matches the displayed text, case-insensitively, so in statement mode it reads each page it
// passes.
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

// Clicking the column already sorted ascending sorts it descending; any other click sorts
// ascending. The order and indicator are set after `sort` returns, so a reset during the sort,
// which clears `sortColumn_`, does not leave the indicator wrong.
void DataGrid::titleClicked(int column)
{
    if (!model_->columns().value(column).sortable)
        return;
    const Qt::SortOrder order = (sortColumn_ == column && sortOrder_ == Qt::AscendingOrder)
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    try {
        model_->sort(column, order);
    } catch (const store::Error& e) {
        // The list stays in its order.
        qWarning("grid sort: %s", qPrintable(e.message()));
        info(window(), QStringLiteral("无法按“%1”重新排列列表：数据库读取失败，列表保持原来的顺序。请稍后再试。")
                           .arg(model_->columns().value(column).caption));
        return;
    }
    sortOrder_ = order;
    sortColumn_ = column;
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, sortOrder_);
}

// `errorPending_` folds repeated reports into one message. The viewport is repainted first so the
// marked rows are on screen, and the message waits for a zero-delay timer, since the failure is
// usually found while painting.
void DataGrid::showReadError(const QString&)
{
    // Told after the paint that found the failure, once.
    if (errorPending_)
        return;
    errorPending_ = true;
    view_->viewport()->update();
    QTimer::singleShot(0, this, [this] {
        errorPending_ = false;
        info(window(), QStringLiteral("列表中有些行未能从数据库读取，这些行显示为“%1”，列表不完整。"
                                      "请稍后重新查询；如仍不行，请检查数据库。")
                           .arg(kNotRead));
    });
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

// Escape in the find box closes the bar and returns focus to the table; Enter or Return in the
// table activates the current row. Other events pass on.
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

// Works out two widths per column: the least one (title, footer and content capped at `cap`) and
// the natural one (full content). Without fitting, columns take their natural widths and the grid
// scrolls. With fitting, spare width goes first towards each column's natural width and then
// evenly.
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
    // The cap is measured on 24 wide characters in the table's font.
    const int cap = cells.horizontalAdvance(QString(24, QChar(0x4E2D)));  // 24 Chinese characters
    // Typical content: the rows in view, at most a screenful, so a list of
    // any length costs the same to lay out.
    const int rows = model_->rowCount();
    // `rowAt` gives -1 past the rows: with no row at the top, the range starts at 0; with none at
    // the bottom, it ends at the last row. It is limited to 61 rows, and with no rows `last` is
    // -1, so no content is measured.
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
        // The title and footer always fit; content counts only up to the cap.
        const int w = std::max({title, footer, std::min(content, cap)});
        least << w;
        natural << std::max(w, content);
        leastTotal += w;
        naturalTotal += natural.last();
    }
    const int available = view_->viewport()->width();
    // With fitting on, when even the least widths do not fit, columns get their least widths and
    // the view scrolls.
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
        // The last column takes whatever width is left, absorbing rounding, but never less than
        // its least width.
        if (c == n - 1)
            w = std::max(least[c], available - used);
        view_->setColumnWidth(c, w);
        used += w;
    }
    footer_->update();
}

}  // namespace kit

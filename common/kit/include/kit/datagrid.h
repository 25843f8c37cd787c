// The data grid: a read-only, whole-row-select list of a query result with
// declared columns, an optional group caption row, a footer row (static
// text, row count or sum), per-row colours, sorting by a click on chosen
// titles, a find bar (Ctrl+F) and columns fitted to the width.
//
//     auto* grid = new kit::DataGrid(this);
//     grid->setColumns({
//         {"收银时间", "收银时间", kit::footer::text("合计")},
//         {"流水号",   "流水号",   kit::footer::count(), kit::Sortable},
//         {"充值金额", "充值金额", kit::footer::sum(),   kit::Sortable},
//         {"姓名",     "姓名",     {}, {}, "基本资料"},   // under the group caption 基本资料
//     });
//     grid->setRowColours([](const kit::Row& r) -> kit::RowColours {
//         if (r.text("标志") == "充值") return {QColor(255, 255, 128), {}};
//         return {};
//     });
//     grid->setRows(fields, rows);         // rows held in memory
//     if (auto row = grid->current()) use(row->text("流水号"));
//
// Fields are looked up without regard to case (expr1 and Expr1 are the same
// field) and may name any column of the result, shown or not: the colour
// callback usually reads a column that is not shown. A column whose field
// is not in the result stays empty. One model (GridModel) holds the rows in
// display order and computes the footer; exports and printing read it
// through table() (or, for a list of any length, through source()).
//
// A list that may be long (a shop's whole journal) is not read into memory:
//
//     grid->setStatement(store, {sql, {{":sj1", from}, {":sj2", to}}, "流水号"});
//
// runs the statement once for the keys of its rows (and the footer sums),
// then reads the rows a page at a time as they are shown, exported or
// printed. The key is a column of the result that is unique per row. The
// store does the reading (store::PagedRead); a page that cannot be read is
// reported once as a message and its rows are marked as not read, never
// shown as empty rows, and an export or print of the list then refuses.
#pragma once

#include "store/pagedread.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableView;

namespace kit {

enum class FooterKind { None, Text, Count, Sum };

struct Footer {
    FooterKind kind = FooterKind::None;
    QString text;  // for FooterKind::Text
};

namespace footer {
inline Footer text(const QString& t) { return {FooterKind::Text, t}; }
// The number of rows.
inline Footer count() { return {FooterKind::Count, {}}; }
// The sum of the column; empty or non-numeric cells count as 0.
inline Footer sum() { return {FooterKind::Sum, {}}; }
}  // namespace footer

inline constexpr bool Sortable = true;

struct Column {
    QString caption;        // title shown
    QString field;          // result column, any case
    Footer footer = {};
    bool sortable = false;  // a click on the title sorts by this column
    QString group = {};     // caption over neighbouring columns with the same group
    bool yesNo = false;     // a yes/no column: shown as 是/否, exported as stored
};

// A yes/no column (-1, 1 or '1' is yes): the list and the print show 是 or 否,
// an export keeps the stored value.
//     kit::yesNo({"稽核", "已稽核"})
inline Column yesNo(Column column)
{
    column.yesNo = true;
    return column;
}

// One result row: every field of the query, by name (any case).
class Row {
public:
    Row() = default;
    bool has(const QString& field) const;
    QVariant value(const QString& field) const;  // invalid when the field is missing
    QString text(const QString& field) const;    // the cell text, trimmed
    double number(const QString& field) const;   // 0 when empty or not a number

private:
    friend class GridModel;
    std::shared_ptr<const QHash<QString, int>> index_;
    QVariantList values_;
};

// Colours of one row; an invalid colour keeps the default.
struct RowColours {
    QColor background;
    QColor text;
};

// What exports and printing read: captions and the cells of every row in
// display order. Numbers stay numbers (double or qlonglong); everything else
// is the cell's text.
struct Table {
    QStringList captions;
    QStringList groups;          // per column, empty when none
    QList<QVariantList> rows;
    QList<int> widths;           // relative column widths (pixels on screen)
};

// The same as a Table, but the rows are read in slices when asked for, so a
// list of any length is written or printed without holding it whole.
struct TableSource {
    QStringList captions;
    QStringList groups;
    QList<int> widths;
    QList<bool> yesNo;           // per column: shown as 是/否 in print (missing: no)
    int rowCount = 0;
    // The cells of rows [first, first + count), as in Table::rows. Throws
    // store::Error when a row cannot be read (the database failed, or the
    // row has changed since the list was run).
    std::function<QList<QVariantList>(int first, int count)> rows;

    // A source reading a table held in memory (the table is copied).
    static TableSource of(const Table& table);
};

// A statement whose rows stay in the database until they are shown: sql (a
// select without "order by"), binds (values bound by name, ":sj1") and key
// (a result column unique per row).
using Statement = store::PagedStatement;

// The text a yes/no cell shows: 是, 否, or empty for an empty cell.
QString yesNoText(const QVariant& value);

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return columns_; }
    // Runs a statement for the keys of its rows and the footers, then reads
    // rows a page at a time as they are asked for. Work longer than a moment
    // shows a progress window with a cancel button (over `parent`); when it
    // is cancelled the list stays as it was and false is returned. Throws
    // store::DbError when the statement fails (the list stays as it was).
    bool setStatement(store::Store& store, const Statement& statement, QWidget* parent = nullptr);
    // How long reading a statement's keys may take before its first rows are
    // shown (the count and sums follow when all are read); 150 ms unless set.
    void setFirstRowsAfter(int ms) { firstRowsAfter_ = ms; }
    // True while the rows come from a statement (setStatement).
    bool isPaged() const { return paged_ != nullptr; }
    // False when a row shown could not be read: the database failed, or the
    // row no longer meets the statement (changed on another workstation).
    bool isRead(int r) const;
    void setRows(const QStringList& fields, const QList<QVariantList>& rows);
    void clear();
    void setRowColours(std::function<RowColours(const Row&)> colours);

    Row row(int r) const;
    QVariant value(int r, const QString& field) const;
    bool hasField(const QString& field) const;
    QString footerText(int column) const;
    bool hasFooter() const;
    bool hasGroups() const;
    Table table() const;
    // The cells of rows [first, first + count) as table() gives them.
    QList<QVariantList> tableRows(int first, int count) const;
    TableSource source() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void footerChanged();
    // A page of rows could not be read (told once per list run).
    void readFailed(const QString& reason);

private:
    struct Paged;
    void resolveColumns();
    void recompute();
    QVariant cell(int r, int column) const;
    const QVariantList* record(int r) const;
    const RowColours* coloursOf(int r) const;
    QList<QVariantList> bulkRows(int first, int end) const;
    QVariant shown(int r, int column) const;
    bool unreadPage(int r) const;
    void sortPaged(int field, Qt::SortOrder order);
    bool scan(const Paged& paged, int orderField, Qt::SortOrder order, QWidget* parent,
              std::vector<QVariant>& keys, QStringList& sums,
              const std::function<void(const std::vector<QVariant>&)>& firstRows = {}) const;
    void install(const std::shared_ptr<Paged>& paged);

    QList<Column> columns_;
    QStringList fields_;
    std::shared_ptr<QHash<QString, int>> index_;
    QList<int> columnField_;  // field index per column, -1 when missing
    QList<QVariantList> records_;
    QList<RowColours> colours_;
    QStringList footers_;
    std::function<RowColours(const Row&)> colourOf_;
    std::shared_ptr<Paged> paged_;
    int firstRowsAfter_ = 150;
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setColumns(const QList<Column>& columns);
    // Throws store::DbError when the statement fails (the list stays as it was).
    bool setStatement(store::Store& store, const Statement& statement);
    void setRows(const QStringList& fields, const QList<QVariantList>& rows);
    void clear();
    void setRowColours(std::function<RowColours(const Row&)> colours);
    // Columns share the width in proportion to their contents (default on).
    void setFitToWidth(bool fit);

    int rowCount() const;
    Row row(int r) const;
    int currentRow() const;  // -1 when there is none
    std::optional<Row> current() const;
    void setCurrentRow(int r);
    QString footerText(int column) const;
    Table table() const;
    // What exports and printing read: the table's rows in slices.
    TableSource source() const;

    // Opens the find bar (also Ctrl+F in the grid).
    void showFind();
    // Selects the next row after the current one (wrapping) with a cell
    // containing `text`, case-insensitively. Returns false when none has.
    bool findNext(const QString& text);

    GridModel* model() const { return model_; }
    QTableView* view() const { return view_; }

signals:
    void rowActivated(int row);  // double-click or Enter on a row
    void currentRowChanged(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    void titleClicked(int column);
    void showReadError(const QString& reason);

    GridModel* model_;
    QTableView* view_;
    QWidget* footer_;
    QWidget* findBar_;
    QLineEdit* findText_;
    QLabel* findStatus_;
    bool fit_ = true;
    bool errorPending_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace kit

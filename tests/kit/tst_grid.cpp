// The data grid: fields by name, footers, row colours, sorting, find.
#include "kit/datagrid.h"

#include "kit/export.h"
#include "kit/messages.h"
#include "kit/printing.h"
#include "store/query.h"
#include "store/store.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// A journal-like fixture: money with one or two decimals, an empty cell, a
// count column and the flag that decides the colours (not shown).
const QStringList kFields{"流水号", "充值金额", "消费额", "有效次数", "标志", "Expr1"};

// Rows in `kFields` order. The serials 10, 2, 33, 4 are out of order so sorting shows; null
// QVariant and empty QString cells test how sums and sorting treat missing values.
QList<QVariantList> journalRows()
{
    return {
        {10, 0.1, QVariant(), 2, "充值", "a"},
        {2, 0.2, -30.0, QVariant(), "消费", "b"},
        {33, QVariant(), -0.7, 1, "误收", ""},
        {4, 100.0, QString(), 3, "新开卡", "d"},
    };
}

// Each column gives a caption, the field it reads, a footer and flags. Only the first two are
// Sortable, which the title-click rows rely on, and fields match result names regardless of case.
QList<kit::Column> journalColumns()
{
    return {
        {"流水号", "流水号", kit::footer::text("合计"), kit::Sortable},
        {"充值金额", "充值金额", kit::footer::sum(), kit::Sortable},
        {"消费额", "消费额", kit::footer::sum()},
        {"有效次数", "有效次数", kit::footer::sum()},
        {"说明", "expr1", kit::footer::count()},  // the result names it Expr1
        {"稽核人", "稽核人"},                      // not in the result: stays empty
    };
}

// Colours come from the 标志 field, which no column shows. 充值 and 新开卡 rows get a yellow background
// with default text, 误收 and 修改 rows get red with white text.
kit::RowColours byFlag(const kit::Row& row)
{
    const QString flag = row.text("标志");
    if (flag == "充值" || flag == "新开卡")
        return {QColor(255, 255, 128), {}};
    if (flag == "误收" || flag == "修改")
        return {QColor(255, 0, 0), QColor(Qt::white)};
    // An empty RowColours leaves both roles unset, so the view's own colours apply.
    return {};
}

// Reads column c's display texts through the model, in its current row order.
QStringList column(const kit::DataGrid& grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.model()->data(grid.model()->index(r, c), Qt::DisplayRole).toString();
    return out;
}

// Clicks the middle of section c at three quarters of the header's height, going through the
// header's own click handling; the grid must be shown and laid out first.
void clickTitle(kit::DataGrid& grid, int c)
{
    QHeaderView* header = grid.view()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() * 3 / 4);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// The footer row to assistive tools: per column title, the figure shown
// (Value) and the whole figure (Description).
QHash<QString, QPair<QString, QString>> footerSeen(kit::DataGrid& grid)
{
    QHash<QString, QPair<QString, QString>> out;
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&grid);
    // Only children in the Row role are read. Cells are keyed by their Name, the column title, so
    // a later row with the same titles overwrites earlier entries.
    for (int i = 0; access && i < access->childCount(); ++i) {
        QAccessibleInterface* row = access->child(i);
        if (!row || row->role() != QAccessible::Row)
            continue;
        for (int c = 0; c < row->childCount(); ++c) {
            QAccessibleInterface* cell = row->child(c);
            out.insert(cell->text(QAccessible::Name),
                       {cell->text(QAccessible::Value), cell->text(QAccessible::Description)});
        }
    }
    return out;
}

}  // namespace

class GridTest : public QObject {
    Q_OBJECT
private slots:
    void cellsAndFooters();
    void emptyGridFooters();
    void rowColoursFollowRows();
    void sortingByTitleClick_data();
    void sortingByTitleClick();
    void findWrapsAround();
    void readsAStatementResult();
    void longCellSqueezesNoColumn_data();
    void longCellSqueezesNoColumn();
    void unreadRowsAreMarkedAndRefused_data();
    void unreadRowsAreMarkedAndRefused();
    void footerFigureNeverCutSilently();
    void titlesReachAssistiveToolsWithoutRows();
    void yesNoColumnShownAsWords();
};

void GridTest::cellsAndFooters()
{
    kit::DataGrid grid;
    grid.setColumns(journalColumns());
    grid.setRows(kFields, journalRows());
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(column(grid, 4), (QStringList{"a", "b", "", "d"}));  // expr1 found as Expr1
    // 稽核人 has no field in the result, so every cell is empty.
    QCOMPARE(column(grid, 5), (QStringList{"", "", "", ""}));
    QCOMPARE(grid.footerText(0), QStringLiteral("合计"));
    QCOMPARE(grid.footerText(1), QStringLiteral("100.3"));  // 0.1 + 0.2 + empty + 100, no noise
    QCOMPARE(grid.footerText(2), QStringLiteral("-30.7"));  // null and empty text count as 0
    // 2 + null + 1 + 3 = 6.
    QCOMPARE(grid.footerText(3), QStringLiteral("6"));
    // The count footer counts rows, 4, including the row whose Expr1 is empty.
    QCOMPARE(grid.footerText(4), QStringLiteral("4"));
    // A column without a footer gives a null QString.
    QCOMPARE(grid.footerText(5), QString());

    // Cells are shown as the shortest text: 100 not 100.0, 0.3 not 0.30000000000000004.
    grid.setRows({"x"}, {{0.1 + 0.2}, {100.0}, {1234567.5}});
    // Columns are set after the rows here, and field X still matches result field x regardless of
    // case.
    grid.setColumns({{"x", "X", kit::footer::sum()}});
    QCOMPARE(column(grid, 0), (QStringList{"0.3", "100", "1234567.5"}));
    // 0.3 + 100 + 1234567.5 = 1234667.8, shown without floating-point noise.
    QCOMPARE(grid.footerText(0), QStringLiteral("1234667.8"));
}

void GridTest::emptyGridFooters()
{
    kit::DataGrid grid;
    grid.setColumns(journalColumns());
    grid.setRows(kFields, {});
    QCOMPARE(grid.footerText(0), QStringLiteral("合计"));
    // With no rows, sum and count footers show 0 while the text footer stays.
    QCOMPARE(grid.footerText(1), QStringLiteral("0"));
    QCOMPARE(grid.footerText(4), QStringLiteral("0"));
    QVERIFY(!grid.current().has_value());
}

void GridTest::rowColoursFollowRows()
{
    kit::DataGrid grid;
    grid.setColumns(journalColumns());
    grid.setRows(kFields, journalRows());
    grid.setRowColours(byFlag);
    // Colours are read from column 1, which shows no flag, so the colour applies across the row.
    auto colourOf = [&](int r, int role) { return grid.model()->index(r, 1).data(role).value<QColor>(); };
    QCOMPARE(colourOf(0, Qt::BackgroundRole), QColor(255, 255, 128));
    QVERIFY(!colourOf(0, Qt::ForegroundRole).isValid());
    QVERIFY(!grid.model()->index(1, 1).data(Qt::BackgroundRole).isValid());  // 消费: window colour
    QCOMPARE(colourOf(2, Qt::BackgroundRole), QColor(255, 0, 0));
    QCOMPARE(colourOf(2, Qt::ForegroundRole), QColor(Qt::white));

    // After sorting by 流水号 the red row (33) is last and still red.
    grid.model()->sort(0, Qt::AscendingOrder);
    QCOMPARE(column(grid, 0), (QStringList{"2", "4", "10", "33"}));
    QCOMPARE(colourOf(3, Qt::BackgroundRole), QColor(255, 0, 0));
    // After sorting, row 1 is serial 4, the 新开卡 row, hence yellow.
    QCOMPARE(colourOf(1, Qt::BackgroundRole), QColor(255, 255, 128));
}

void GridTest::sortingByTitleClick_data()
{
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("serials");

    // Column 0 holds integers, so 2 sorts before 10; as text, 10 would come first.
    QTest::newRow("numbers ascending, not as text") << 0 << 1 << QStringList{"2", "4", "10", "33"};
    QTest::newRow("second click descending") << 0 << 2 << QStringList{"33", "10", "4", "2"};
    // Column 1 is 充值金额: the null of serial 33 sorts first, then 0.1 (10), 0.2 (2) and 100 (4).
    QTest::newRow("empty cell first") << 1 << 1 << QStringList{"33", "10", "2", "4"};
    // Column 2 is not Sortable, so a click leaves the input order.
    QTest::newRow("title not sortable") << 2 << 1 << QStringList{"10", "2", "33", "4"};
}

void GridTest::sortingByTitleClick()
{
    QFETCH(int, title);
    QFETCH(int, clicks);
    QFETCH(QStringList, serials);

    kit::DataGrid grid;
    grid.resize(600, 300);
    grid.setColumns(journalColumns());
    grid.setRows(kFields, journalRows());
    grid.show();
    // `clickTitle` needs an exposed window with real section geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int i = 0; i < clicks; ++i)
        clickTitle(grid, title);
    QCOMPARE(column(grid, 0), serials);
    // Exports read the same order.
    QCOMPARE(grid.table().rows.first().first().toString(), serials.first());
}

void GridTest::findWrapsAround()
{
    kit::DataGrid grid;
    grid.setColumns(journalColumns());
    grid.setRows(kFields, journalRows());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.view()->setFocus();
    // Ctrl+F on the view must open the find box, visible and focused.
    QTest::keyClick(grid.view(), Qt::Key_F, Qt::ControlModifier);
    auto* findText = grid.findChild<QLineEdit*>();
    QVERIFY(findText && findText->isVisible() && findText->hasFocus());

    QVERIFY(grid.findNext(QStringLiteral("D")));  // case-insensitive
    QCOMPARE(grid.currentRow(), 3);
    QVERIFY(grid.findNext(QStringLiteral("0.")));  // 0.1 in row 0, after wrapping
    QCOMPARE(grid.currentRow(), 0);
    // The next match after row 0 is row 1, which shows 0.2.
    QVERIFY(grid.findNext(QStringLiteral("0.")));
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.current()->text("标志"), QStringLiteral("消费"));
    // No match returns false and keeps the current row.
    QVERIFY(!grid.findNext(QStringLiteral("不存在")));
    QCOMPARE(grid.currentRow(), 1);
}

void GridTest::readsAStatementResult()
{
    QTemporaryDir dir;
    store::Store db(dir.path(), store::Store::Mode::Create);
    store::Query(db, "create table t (卡号 text, 金额 real, 次数 integer)").exec();
    store::Query(db, "insert into t values ('001', 12.5, 3), ('002', 7.25, null), ('003', 0, 9)").exec();

    kit::DataGrid grid;
    // Field expr2 matches the alias Expr2 regardless of case.
    grid.setColumns({{"卡号", "卡号", kit::footer::count()}, {"金额", "金额", kit::footer::sum()},
                     {"次数", "expr2", kit::footer::sum()}});
    // :least is bound to 0, so 003, whose 金额 is 0, is left out of the two rows.
    QVERIFY(grid.setStatement(db, {"select 卡号, 金额, 次数 as Expr2 from t where 金额 > :least",
                                   {{":least", 0}}, "卡号"}));
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(column(grid, 1), (QStringList{"12.5", "7.25"}));
    QCOMPARE(grid.footerText(1), QStringLiteral("19.75"));
    // The 次数 sum is 3 + null = 3.
    QCOMPARE(grid.footerText(2), QStringLiteral("3"));
    QCOMPARE(grid.row(1).text("卡号"), QStringLiteral("002"));
}

void GridTest::longCellSqueezesNoColumn_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide window") << 1000;
    QTest::newRow("narrow window: the grid scrolls") << 300;
}

void GridTest::longCellSqueezesNoColumn()
{
    QFETCH(int, width);
    // One remark of 200 characters among journal rows; the sum is large
    // enough that a squeezed footer would lose digits.
    const QString remark = QString(200, QChar(0x5907));
    kit::DataGrid grid;
    grid.setColumns({{"收银时间", "收银时间", kit::footer::text("合计")},
                     {"流水号", "流水号", kit::footer::count()},
                     {"充值金额", "充值金额", kit::footer::sum()},
                     {"说明", "说明"}});
    grid.setRows({"收银时间", "流水号", "充值金额", "说明"},
                 {{"2026-12-12 08:01:02", 123456, 9999999.99, remark},
                  {"2026-12-12 09:30:00", 123457, 9999999.99, "日常消费"}});
    grid.resize(width, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    auto* view = grid.findChild<QTableView*>();
    const QFontMetrics fm = view->fontMetrics();
    const QFontMetrics title = view->horizontalHeader()->fontMetrics();
    // For the first three columns the width must fit the title in the header font, each cell in
    // the view font, and the footer text.
    for (int c = 0; c < 3; ++c) {
        const int w = view->columnWidth(c);
        QVERIFY2(w >= title.horizontalAdvance(grid.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()),
                 qPrintable(QString("column %1 narrower than its title: %2").arg(c).arg(w)));
        for (int r = 0; r < 2; ++r)
            QVERIFY2(w >= fm.horizontalAdvance(grid.model()->data(grid.model()->index(r, c), Qt::DisplayRole).toString()),
                     qPrintable(QString("column %1 cuts row %2: %3").arg(c).arg(r).arg(w)));
        QVERIFY2(w >= fm.horizontalAdvance(grid.footerText(c)), qPrintable(grid.footerText(c)));
    }
    // 9999999.99 twice is 19999999.98, eleven characters that a squeezed column would cut.
    QCOMPARE(grid.footerText(2), QString("19999999.98"));
    // The remark column is capped; its whole text is the tooltip.
    QVERIFY(view->columnWidth(3) < fm.horizontalAdvance(remark));
    QCOMPARE(grid.model()->data(grid.model()->index(0, 3), Qt::ToolTipRole).toString(), remark);
}

void GridTest::unreadRowsAreMarkedAndRefused_data()
{
    // What a second connection does to the table after the list was run.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("mark");      // what an unread row shows
    QTest::addColumn<bool>("told");         // a message says the list is incomplete
    QTest::addColumn<QString>("refusal");   // part of the export's message
    // Dropping the table makes later reads fail and the user is told once. Deleting row 900 gives
    // no message, but the refusal counts one changed row.
    QTest::newRow("table dropped") << "drop table t" << "（未能读取）" << true << "未能从数据库读取";
    QTest::newRow("row deleted") << "delete from t where id=900" << "（已更改，请重新查询）" << false
                                 << "1行在查询之后已被更改或删除";
}

void GridTest::unreadRowsAreMarkedAndRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, mark);
    QFETCH(bool, told);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    // The data files in a folder of their own, so the exports' folder shows
    // whether a writer left a file behind.
    const QString data = dir.filePath("data");
    QVERIFY(QDir().mkpath(data));
    store::Store db(data, store::Store::Mode::Create);
    store::Query(db, "create table t (id integer primary key, 名称 text, 金额 real)").exec();
    {
        // All 1000 inserts go in one transaction.
        store::Transaction tx(db);
        for (int i = 0; i < 1000; ++i)
            store::Query(db, "insert into t values (:id, :mc, 1.5)")
                .bind(":id", i)
                .bind(":mc", QStringLiteral("行%1").arg(i))
                .exec();
        tx.commit();
    }
    kit::ScriptedMessages script;
    kit::DataGrid grid;
    grid.resize(500, 300);
    grid.setColumns({{"编号", "id", kit::footer::count(), kit::Sortable}, {"名称", "名称"},
                     {"金额", "金额", kit::footer::sum()}});
    QVERIFY(grid.setStatement(db, {"select id, 名称, 金额 from t", {}, "id"}));
    grid.show();
    // Reading row 0 succeeds here; `isRead` below confirms that row 900 has still not been read
    // when the table changes.
    QCOMPARE(grid.row(0).text("名称"), QStringLiteral("行0"));
    {
        // A second, separately named SQLite connection changes the table outside the grid's
        // connection.
        auto other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(QDir(data).filePath("print.dll"));
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY2(q.exec(change), qPrintable(q.lastError().text()));
    }
    // `removeDatabase` runs after the scope closes, once the query and connection copies are
    // destroyed.
    QSqlDatabase::removeDatabase("other");

    // A row read before stays; an unread one is marked, never blank data.
    const QModelIndex unread = grid.model()->index(900, 0);
    QCOMPARE(grid.model()->data(unread, Qt::DisplayRole).toString(), mark);
    // The 金额 cell of the unread row is empty rather than a number.
    QCOMPARE(grid.model()->data(grid.model()->index(900, 2), Qt::DisplayRole).toString(), QString());
    QVERIFY(!grid.model()->isRead(900));
    QVERIFY(grid.model()->isRead(0));
    QCOMPARE(grid.model()->data(grid.model()->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("行0"));
    if (told)
        QTRY_COMPARE(script.texts().size(), 1);
    // `processEvents` lets any repeated message arrive before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(script.texts().size(), told ? 1 : 0);  // once, however often the rows are painted
    if (told)
        QVERIFY(script.last().contains(mark));

    // Every writer refuses and leaves no file.
    for (int type = 0; type < kit::exportFileTypes().size(); ++type) {
        const QString path = dir.filePath(QStringLiteral("list.%1").arg(kit::exportExtension(type)));
        script.saveAs(path, type);
        QVERIFY(kit::exportGrid(&grid, grid, "列表").isEmpty());
        QVERIFY2(script.last().startsWith("无法导出") && script.last().contains(refusal), qPrintable(script.last()));
        QVERIFY(!QFile::exists(path));
        // No file may remain under the path with .part appended either.
        QVERIFY(!QFile::exists(path + ".part"));
    }
    // The data files sit in data/, so the root must hold no files at all.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    // The print preview refuses as well.
    script.clear();
    kit::previewGrid(&grid, grid, "列表");
    // `QTRY_VERIFY` keeps running the event loop until a message appears or it times out.
    QTRY_VERIFY(!script.texts().isEmpty());
    QVERIFY2(script.last().startsWith("无法打印") && script.last().contains(refusal), qPrintable(script.last()));

    // Only in the dropped-table case is a sort click tested; it must be refused, leaving 1000 rows
    // with 行0 first.
    if (told) {
        // Sorting needs every key again: refused, the list keeps its order.
        script.clear();
        clickTitle(grid, 0);
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.last().contains("保持原来的顺序"));
        QCOMPARE(grid.row(0).text("名称"), QStringLiteral("行0"));
        QCOMPARE(grid.rowCount(), 1000);
    }
}

void GridTest::footerFigureNeverCutSilently()
{
    kit::DataGrid grid;
    grid.resize(400, 200);
    grid.setColumns({{"卡类型", "卡类型", kit::footer::text("合计：")},
                     {"消费总额", "消费总额", kit::footer::sum()},
                     {"当前金额", "金额", kit::footer::sum()}});
    grid.setRows({"卡类型", "消费总额", "金额"},
                 {{"普通卡", 20524995.17, 48000000.0}, {"普通卡", 0.0, 62134.83}});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    auto seen = footerSeen(grid);
    // Value and Description agree while the column is wide enough.
    QCOMPARE(seen.value("卡类型"), qMakePair(QStringLiteral("合计："), QStringLiteral("合计：")));
    QCOMPARE(seen.value("消费总额"), qMakePair(QStringLiteral("20524995.17"), QStringLiteral("20524995.17")));
    QCOMPARE(seen.value("当前金额"), qMakePair(QStringLiteral("48062134.83"), QStringLiteral("48062134.83")));

    // Narrowed by hand: the figure shown says it is cut, the whole one stays.
    grid.view()->horizontalHeader()->resizeSection(1, 40);
    seen = footerSeen(grid);
    QVERIFY2(seen.value("消费总额").first.endsWith(QChar(0x2026)), qPrintable(seen.value("消费总额").first));
    // The shown text must end in an ellipsis character and be shorter than the eleven digits of
    // the full figure plus one.
    QVERIFY(seen.value("消费总额").first.size() < 12);
    // Description keeps the full sum.
    QCOMPARE(seen.value("消费总额").second, QStringLiteral("20524995.17"));
}

void GridTest::titlesReachAssistiveToolsWithoutRows()
{
    kit::DataGrid grid;
    grid.resize(400, 200);
    grid.setColumns(journalColumns());
    grid.setRows(kFields, {});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QStringList titles;
    // Titles are read from the view's accessible table while it has no rows.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.view());
    QVERIFY(table);
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* child = table->child(i);
        if (child && child->role() == QAccessible::ColumnHeader)
            titles << child->text(QAccessible::Name);
    }
    QStringList expected;
    for (const kit::Column& c : journalColumns())
        expected << c.caption;
    // All six captions in order, including 稽核人, whose field is missing.
    QCOMPARE(titles, expected);
}

void GridTest::yesNoColumnShownAsWords()
{
    kit::DataGrid grid;
    grid.setColumns({{"卡号", "卡号"}, kit::yesNo({"稽核", "已稽核"})});
    grid.setRows({"卡号", "已稽核"},
                 {{"1", -1}, {"2", 0}, {"3", 1}, {"4", "1"}, {"5", QVariant()}, {"6", "0"}});
    // -1, 1 and "1" show 是; 0 and "0" show 否; a null shows nothing.
    QCOMPARE(column(grid, 1), (QStringList{"是", "否", "是", "是", "", "否"}));
    // An export keeps what is stored.
    QVariantList exported;
    for (const QVariantList& row : grid.table().rows)
        exported << row.value(1);
    // The table keeps stored values: integers as `qlonglong`, texts as they are, and the null as
    // an empty string.
    QCOMPARE(exported, (QVariantList{qlonglong(-1), qlonglong(0), qlonglong(1), "1", "", "0"}));
    // One flag per column, true only for the `yesNo` column.
    QCOMPARE(grid.source().yesNo, (QList<bool>{false, true}));
}

int main(int argc, char** argv)
{
    // Widgets and accessibility need a QApplication created before the test object runs.
    QApplication app(argc, argv);
    GridTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_grid.moc"

// The operation-log viewer: an empty log, rows written by both programs
// (seen the next time the viewer is opened), the export of an empty log and
// the keys that close it.
#include "fixture.h"

#include "log/tfczrz.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "store/oplog.h"
#include "store/query.h"

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace backdesk;

// Each test function starts from a new data set, message script, context and viewer built in init,
// and the log table is emptied first, so every row count below counts only the rows the test
// itself wrote.
class LogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyLog();
    void rowsOfBothPrograms();
    void closingKeys_data();
    void closingKeys();

private:
    // Held by pointer so init can build a new set for each test function; the viewer is built from
    // the context, and the context from the data set's store, which is why cleanup releases them
    // in the reverse order.
    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<Context> context;
    std::unique_ptr<TFczrz> screen;
};

void LogTest::init()
{
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
    // Emptied before the viewer exists, so the viewer's first load sees no rows whatever the data
    // set began with.
    store::Query(data->store(), QStringLiteral("delete from 操作日志表")).exec();
    // Only the store and the workstation 财务室 are given; both shift bounds stay null date-times.
    context = std::make_unique<Context>(Context{{data->store(), {}, QStringLiteral("财务室")}, {}, {}});
    screen = std::make_unique<TFczrz>(*context);
}

void LogTest::cleanup()
{
    // The viewer goes first and the data set last, so nothing is released while an object built
    // from it still exists.
    screen.reset();
    context.reset();
    script.reset();
    data.reset();
}

void LogTest::emptyLog()
{
    screen->show();
    QCOMPARE(screen->grid()->rowCount(), 0);
    QTemporaryDir dir;
    // Scripts the save dialog's answer so the export lands in the temporary folder; the file
    // checked below has .txt added to that name.
    script->saveAs(dir.filePath(QStringLiteral("log")), 2);
    QTest::mouseClick(screen->exportButton(), Qt::LeftButton);
    QCOMPARE(script->entries().last().text.left(4), QStringLiteral("操作日志"));
    // The byte-order mark is removed before comparing, so the check holds whether or not the
    // export writes one; the line ends in CR LF.
    QFile f(dir.filePath(QStringLiteral("log.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The titles only.
    QCOMPARE(QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)),
             QStringLiteral("事件类型\t操作时间\t事件描述\t用户\t收银点\r\n"));
}

void LogTest::rowsOfBothPrograms()
{
    screen->show();
    // The first row carries the severe event kind, which the grid shows as 严重警告; the second call
    // gives no kind.
    store::writeLog(data->store(), store::eventSevere, QStringLiteral("删除失效卡K1"), QStringLiteral("张三"),
                    QStringLiteral("前台收银"));
    store::writeLog(data->store(), QStringLiteral("修改系统参数"), QStringLiteral("管理员"), QStringLiteral("财务室"));
    // Not while it is open,
    QCOMPARE(screen->grid()->rowCount(), 0);
    screen->hide();
    // but the next time.
    screen->show();
    kit::DataGrid *grid = screen->grid();
    QCOMPARE(grid->rowCount(), 2);
    // Rows appear in the order they were written, so row 0 is the severe event and row 1 the
    // parameter change; the workstation is shown under 计算机.
    QCOMPARE(grid->row(0).text("事件类型"), QStringLiteral("严重警告"));
    QCOMPARE(grid->row(0).text("计算机"), QStringLiteral("前台收银"));
    QCOMPARE(grid->row(1).text("事件描述"), QStringLiteral("修改系统参数"));
    QCOMPARE(grid->row(1).text("计算机"), QStringLiteral("财务室"));
    QVERIFY(!grid->row(1).text("操作时间").isEmpty());
    // An empty text for the first footer cell is how the test sees that the log has no footer row.
    QCOMPARE(grid->footerText(0), QString()); // no footer
}

void LogTest::closingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus"); // "opening": where the screen puts it, "list", "export"
    const QList<std::pair<const char *, int>> keys{
        {"letter", Qt::Key_A}, {"digit", Qt::Key_5}, {"Enter", Qt::Key_Return}, {"Esc", Qt::Key_Escape}};
    // Three focus places times four keys gives twelve rows, each closing the viewer.
    for (const QString focus : {QStringLiteral("opening"), QStringLiteral("list"), QStringLiteral("export")})
        for (const auto &[name, key] : keys)
            QTest::addRow("%s, focus %s", name, qPrintable(focus)) << key << focus;
}

void LogTest::closingKeys()
{
    QFETCH(int, key);
    QFETCH(QString, focus);
    // One row is written before the viewer opens, so the list has a row for Down to move to later.
    store::writeLog(data->store(), QStringLiteral("x"), QStringLiteral("管理员"), QStringLiteral("财务室"));
    screen->show();
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    // For "opening" nothing is changed, so the key goes where the viewer itself puts focus.
    if (focus == QLatin1String("list"))
        screen->grid()->view()->setFocus();
    else if (focus == QLatin1String("export"))
        for (QPushButton *b : screen->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("导出EXECL"))
                b->setFocus();
    // The key is sent to whichever widget holds focus, as a real key press would arrive.
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key));
    // The close may land only after events are processed, so the check is retried until it holds
    // or times out.
    QTRY_VERIFY(!screen->isVisible());
    // Arrow keys move in the list and leave it open.
    screen->show();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    QTest::keyClick(screen->grid()->view(), Qt::Key_Down);
    QVERIFY(screen->isVisible());
}

QTEST_MAIN(LogTest)
#include "tst_log.moc"

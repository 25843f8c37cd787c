// Long lists leaving the program: the xlsx export read back by an
// independent reader (openpyxl), a 300,000-row xlsx export in bounded
// memory, the xls choice refused above 65,535 rows with a message naming
// the xlsx choice, and the print preview of thousands of pages asked first.
#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/messages.h"
#include "kit/printing.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The interpreter path is fixed, and the openpyxl tests skip when it cannot import the module.
const QString python = QStringLiteral("/usr/bin/python3");

bool haveOpenpyxl()
{
    // QProcess::execute returns the exit code, and 0 only when the import ran. A missing
    // interpreter gives a negative code, so that case skips too.
    return QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// Reads a workbook with openpyxl: the row count, then the given rows as
// repr() of their values, one per line.
QStringList readBack(const QString &path, const QList<int> &rows)
{
    // Row numbers are passed as script arguments. openpyxl counts rows from 1, and row 1 is the
    // caption row.
    QStringList wanted;
    for (int r : rows)
        wanted << QString::number(r);
    const QString script = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
        "ws = wb.worksheets[0]\n"
        "want = set(int(a) for a in sys.argv[2:])\n"
        "n = 0\n"
        "out = []\n"
        "for i, row in enumerate(ws.iter_rows(values_only=True), start=1):\n"
        "    n = i\n"
        "    if i in want: out.append(repr(list(row)))\n"
        "print(n)\n"
        "print('\\n'.join(out))\n");
    QProcess p;
    // sys.argv[1] is the workbook path and the wanted row numbers follow it.
    p.start(python, QStringList{QStringLiteral("-c"), script, path} + wanted);
    // Reading a 300,000-row workbook can take a while, so the wait is allowed up to 300 seconds.
    p.waitForFinished(300000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
}

// A list of n generated rows: a serial, a name, an amount and a time.
kit::TableSource generated(int n)
{
    kit::TableSource s;
    s.captions = {QStringLiteral("流水号"), QStringLiteral("姓名"), QStringLiteral("充值金额"), QStringLiteral("收银时间")};
    s.rowCount = n;
    // Pages are clipped at n. For n = 300000, first = 299990 and count = 100 give 10 rows.
    s.rows = [n](int first, int count) {
        QList<QVariantList> out;
        for (int r = first; r < std::min(n, first + count); ++r)
            out.append({qlonglong(r + 1), QStringLiteral("会员%1").arg(r), (r % 100) / 10.0 + 0.05,
                        QStringLiteral("2026-03-01 08:00:00")});
        return out;
    };
    return s;
}

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

} // namespace

class BigExportTest : public QObject {
    Q_OBJECT
private slots:
    void xlsxReadByOpenpyxl();
    void xlsx300000Rows();
    void xlsRefusesLongLists();
    void longPreviewAsksFirst();
};

void BigExportTest::xlsxReadByOpenpyxl()
{
    if (!haveOpenpyxl())
        QSKIP("python3-openpyxl is not installed");
    kit::Table t;
    t.captions = {QStringLiteral("卡类型"), QStringLiteral("金额"), QStringLiteral("次数"), QStringLiteral("说明")};
    // The description holds &, < and > and quotes, which an xlsx writer must escape. The empty
    // QString must come back as None.
    t.rows = {{QStringLiteral("普通储值卡"), 0.3, qlonglong(5), QStringLiteral("a&b <c> \"d\"")},
              {QStringLiteral("普通记次卡"), -12.5, qlonglong(0), QString()}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    QString error;
    QVERIFY2(kit::writeXlsx(path, t, &error), qPrintable(error));
    // After a successful write no .part file may remain beside the workbook.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    const QStringList back = readBack(path, {1, 2, 3});
    // There are three rows: the captions and the two data rows.
    QCOMPARE(back.value(0), QStringLiteral("3"));
    QCOMPARE(back.value(1), QStringLiteral("['卡类型', '金额', '次数', '说明']"));
    QCOMPARE(back.value(2), QStringLiteral("['普通储值卡', 0.3, 5, 'a&b <c> \"d\"']"));
    QCOMPARE(back.value(3), QStringLiteral("['普通记次卡', -12.5, 0, None]"));
}

void BigExportTest::xlsx300000Rows()
{
    if (!haveOpenpyxl())
        QSKIP("python3-openpyxl is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xlsx"));
    const double before = peakMb();
    QString error;
    int reported = 0;
    QVERIFY2(kit::writeSource(path, generated(300000), kit::ExportFormat::Xlsx, &error,
                              [&](int done) {
                                  reported = done;
                                  return true;
                              }),
             qPrintable(error));
    QCOMPARE(reported, 300000);
    // Constant memory: the workbook's rows never pile up in the program.
    QVERIFY2(peakMb() - before < 60, qPrintable(QString::number(peakMb() - before)));
    const QStringList back = readBack(path, {2, 300001});
    // 300001 is the caption row plus 300000 data rows. Row 2 holds r = 0 and row 300001 holds r =
    // 299999.
    QCOMPARE(back.value(0), QStringLiteral("300001"));
    QCOMPARE(back.value(1), QStringLiteral("[1, '会员0', 0.05, '2026-03-01 08:00:00']"));
    QCOMPARE(back.value(2), QStringLiteral("[300000, '会员299999', 9.95, '2026-03-01 08:00:00']"));

    // Stopped half way: nothing is left under the chosen name.
    const QString stopped = dir.filePath(QStringLiteral("stopped.xlsx"));
    QVERIFY(!kit::writeSource(stopped, generated(300000), kit::ExportFormat::Xlsx, &error,
                              [](int done) { return done < 100000; }));
    QVERIFY(!QFile::exists(stopped));
    QVERIFY(!QFile::exists(stopped + QStringLiteral(".part")));
}

void BigExportTest::xlsRefusesLongLists()
{
    kit::ScriptedMessages script;
    QTemporaryDir dir;
    // The scripted save dialog answers with the name "long" and filter 0, the xls choice.
    script.saveAs(dir.filePath(QStringLiteral("long")), 0);
    // 65536 rows is one more than the xls limit, so no path is returned and no file is written.
    // The message must name the xlsx filter and the row count.
    QVERIFY(kit::exportSource(nullptr, generated(65536), QStringLiteral("x")).isEmpty());
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("long.xls"))));
    QVERIFY2(script.last().contains(QStringLiteral("Excel 2007 Files(*.xlsx)")), qPrintable(script.last()));
    QVERIFY(script.last().contains(QStringLiteral("65536")));
    // 65,535 rows still fit.
    script.saveAs(dir.filePath(QStringLiteral("full")), 0);
    // Exactly 65535 rows is accepted, and .xls is appended to the chosen name.
    QCOMPARE(kit::exportSource(nullptr, generated(65535), QStringLiteral("x")), dir.filePath(QStringLiteral("full.xls")));
}

void BigExportTest::longPreviewAsksFirst()
{
    kit::DataGrid grid;
    QList<QVariantList> rows;
    for (int i = 0; i < 20000; ++i)
        rows.append({i, QStringLiteral("会员%1").arg(i)});
    grid.setColumns({{QStringLiteral("流水号"), QStringLiteral("a")}, {QStringLiteral("姓名"), QStringLiteral("b")}});
    grid.setRows({QStringLiteral("a"), QStringLiteral("b")}, rows);
    // The estimate must pass kPagesWithoutAsking for 20,000 rows, or the test would not reach the
    // question.
    const int pages = kit::estimatedPages(grid.source(), QSizeF(190, 277), true);
    QVERIFY(pages > kit::kPagesWithoutAsking);
    kit::ScriptedMessages script;
    int previews = 0;
    // Each preview dialog is counted and then closed by returning Rejected.
    script.onModal([&](QDialog *) {
        ++previews;
        return int(QDialog::Rejected);
    });
    // Answering no to the page question must open no preview.
    script.answer(false);
    kit::previewGrid(nullptr, grid, QStringLiteral("会员资料表"));
    // The question shows the same page count as estimatedPages.
    QCOMPARE(script.last(), QStringLiteral("共%1页，是否继续？").arg(pages));
    QCOMPARE(previews, 0);
    script.answer(true);
    kit::previewGrid(nullptr, grid, QStringLiteral("会员资料表"));
    QCOMPARE(previews, 1);
    // A short list opens at once.
    script.clear();
    grid.setRows({QStringLiteral("a"), QStringLiteral("b")}, rows.mid(0, 100));
    kit::previewGrid(nullptr, grid, QStringLiteral("会员资料表"));
    // 100 rows stay under the limit, so no question is asked and the preview opens at once.
    QVERIFY(script.texts().isEmpty());
    QCOMPARE(previews, 2);
}

QTEST_MAIN(BigExportTest)
#include "tst_bigexport.moc"

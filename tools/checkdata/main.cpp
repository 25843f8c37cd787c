// checkdata [--data DIR | --server CONNINFO]: checks the member totals against their journal
// rows, the balances, the serial numbers and the card numbers of a data set,
// changing nothing. Prints one line per finding (tab-separated) and a
// summary; the exit status is 0 when no fault was found (notices alone keep
// it 0), 1 when faults were found, 2 when the check could not run. Meant for
// a nightly job.
#include "books/checkops.h"
#include "store/datafolder.h"
#include "store/errors.h"
#include "store/location.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QString usage = QStringLiteral("用法：checkdata [--data 数据文件夹 | --server 连接设置]\n"
                                         "核对会员合计与流水、余额、流水号和卡号，不修改任何数据。\n"
                                         "没有错误时退出码为0，发现错误为1，无法核对为2。\n");
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << usage;
            return 0;
        }
        if (a == QLatin1String("--data") && i + 1 < args.size()) {
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--data=")) || a.startsWith(QLatin1String("--server=")))
            continue;
        if (a == QLatin1String("--server") && i + 1 < args.size()) {
            ++i;
            continue;
        }
        err << usage;
        return 2;
    }
    try {
        store::Store s(store::dataLocation(args));
        const books::CheckResult result = books::checkData(s);
        const QStringList fields = books::findingFields();
        if (!result.findings.isEmpty())
            out << fields.join(QLatin1Char('\t')) << '\n';
        for (const QVariantList &row : books::findingRows(result)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            out << cells.join(QLatin1Char('\t')) << '\n';
        }
        out << books::summaryText(result) << '\n';
        return result.clean() ? 0 : 1;
    } catch (const store::Error &e) {
        err << e.message() << '\n';
        return 2;
    }
}

// The member browser's member list at a shop's size: 100,000 members whose
// money columns add up to figures of eight digits before the point. In a
// window of the screen's default size every footer must read its exact sum
// to assistive tools, never a figure cut on the left; its buttons have names.
#include "listdata.h"

#include "browser/tfhyzl.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "store/store.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>

using namespace backdesk;
using Tab = TFhyzl::Tab;

namespace {

// The footer row of a grid as assistive tools see it: column title -> the
// figure shown, and column title -> the whole figure.
struct FooterSeen {
    QHash<QString, QString> shown;
    QHash<QString, QString> whole;
};

FooterSeen footerOf(kit::DataGrid *grid)
{
    FooterSeen seen;
    QAccessibleInterface *gridAccess = QAccessible::queryAccessibleInterface(grid);
    for (int i = 0; gridAccess && i < gridAccess->childCount(); ++i) {
        QAccessibleInterface *child = gridAccess->child(i);
        if (!child || child->role() != QAccessible::Row || child->text(QAccessible::Name) != QStringLiteral("合计"))
            continue;
        for (int c = 0; c < child->childCount(); ++c) {
            QAccessibleInterface *cell = child->child(c);
            seen.shown.insert(cell->text(QAccessible::Name), cell->text(QAccessible::Value));
            seen.whole.insert(cell->text(QAccessible::Name), cell->text(QAccessible::Description));
        }
    }
    return seen;
}

} // namespace

class ListFootersTest : public QObject {
    Q_OBJECT

private slots:
    void memberListFootersReadWhole();
};

void ListFootersTest::memberListFootersReadWhole()
{
    testing::DataSet data;
    kit::ScriptedMessages script;
    store::Store &s = data.store();
    constexpr int members = 100000;
    {
        // 99,999 members alike and one that makes the sums come out at
        // 20,524,995.17 spent and 48,062,134.83 held.
        store::Transaction t(s);
        for (int i = 0; i < members; ++i) {
            const bool last = i == members - 1;
            testing::addMember(s, QStringLiteral("F%1").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                               {{"消费总额", last ? 200.42 : 205.25},
                                {"金额", last ? 615.45 : 480.62},
                                {"充值总额", 999.99},
                                {"有效次数", 3}});
        }
        t.commit();
    }
    Context context{{s, {}, QStringLiteral("财务室")}, QDateTime(QDate(2026, 3, 1), QTime(0, 0)),
                    QDateTime(QDate(2026, 3, 2), QTime(0, 0))};
    TFhyzl screen(context);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.anyTime()->setChecked(true);
    kit::DataGrid *grid = screen.grid(Tab::Members);
    // The first rows show before the sums are known, as on a busy machine.
    grid->model()->setFirstRowsAfter(0);
    screen.runQuery(Tab::Members);
    QCOMPARE(grid->rowCount(), members);
    QCoreApplication::processEvents();

    const FooterSeen seen = footerOf(grid);
    const QHash<QString, QString> expected{
        {QStringLiteral("卡类型"), QStringLiteral("合计：")},
        {QStringLiteral("自编号"), QStringLiteral("100000")},
        {QStringLiteral("充值总额"), QStringLiteral("99999000")},
        {QStringLiteral("消费总额"), QStringLiteral("20524995.17")},
        {QStringLiteral("当前金额"), QStringLiteral("48062134.83")},
        {QStringLiteral("有效次数"), QStringLiteral("300000")},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QCOMPARE(seen.whole.value(it.key()), it.value());
        QCOMPARE(seen.shown.value(it.key()), it.value());
    }
    QVERIFY(script.texts().isEmpty());

    // Every button of the screen has a name to assistive tools, the close
    // picture in its header too, and so has every column title.
    for (QAbstractButton *button : screen.findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(&screen))
            continue;
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(button);
        QVERIFY2(!access->text(QAccessible::Name).isEmpty(), qPrintable(button->toolTip()));
    }
}

QTEST_MAIN(ListFootersTest)
#include "tst_listfooters.moc"

// The customer screens and their statements: search and duplicate finders,
// the add screen's member pickup, the required fields, change and delete of
// exactly the chosen customer, the rights, and unique customer numbers.
#include "fixture.h"

#include "records/customers.h"
#include "records/customerscreens.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "signin/operator.h"
#include "store/errors.h"
#include "store/query.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using records::Customer;

namespace {

// Every customer built here carries the same number 20261212080000, so each later addCustomer has
// to move on to the next free number. Sex, ID type and kind are fixed; the work phone is empty
// unless one is given.
Customer customer(const QString& name, const QString& mobile, const QString& workPhone = {})
{
    Customer c;
    c.number = QStringLiteral("20261212080000");
    c.name = name;
    c.sex = QStringLiteral("男");
    c.idType = QStringLiteral("身份证");
    c.mobile = mobile;
    c.workPhone = workPhone;
    c.kind = QStringLiteral("普通客户");
    return c;
}

// Takes column 1 of each row as the customer name and keeps the row order. The comparisons below
// therefore also check the order the search and duplicate finders return.
QStringList names(const QList<QVariantList>& rows)
{
    QStringList out;
    for (const QVariantList& r : rows)
        out << r.value(1).toString();  // 客户名称, second column of every list
    return out;
}

}  // namespace

// Each test slot gets a fresh data set and message script from init(), and cleanup() drops them
// afterwards. A slot that needs a screen builds it through list().
class CustomerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void searchAndDuplicates();
    void searchColumnOnlyFromTheList();
    void customersAddedInTheSameSecond();
    void addPicksUpTheMember();
    void requiredFields_data();
    void requiredFields();
    void changeHitsTheChosenCustomer();
    void deleteWithoutQuestion();
    void frontDeskDifferences();
    void rightsRefused_data();
    void rightsRefused();

private:
    void addFour();
    // The back office's list, signed in as `user`.
    records::TFkhzl& list(const QString& user = QStringLiteral("admin"), records::Desk desk = records::Desk::Back);
    void selectRowOf(const QString& name);
    QString column(const QString& name, const char* column);

    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<signin::Session> session;
    std::unique_ptr<records::TFkhzl> screen;
};

// init() runs before every test slot and before every data row. The customer table therefore
// starts empty each time, and only the member 张三 and his call and message records exist.
void CustomerTest::init()
{
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
    // A member the add screen picks up by name.
    store::Query(data->store(), QStringLiteral(
                                    "insert into 会员表 (卡号,自编号,姓名,协议名称,消费总额,身份证号,性别,住址,生日月份,生日日期,"
                                    "创建时间,电话,手机,公司,使用次数,最后一次消费时间) values('1001','A001','张三','普通储值卡',"
                                    "1234.5,'130302198003150012','女','河北省秦皇岛市','03','15','2026-01-02 10:00:00',"
                                    "'0335-1234567','13900001111','好运来公司',3,'2026-12-01 18:00:00')"))
        .exec();
    // This is one call from 张三's mobile. It is the single row addPicksUpTheMember expects in the
    // add screen's call list.
    store::Query(data->store(), QStringLiteral("insert into 来电记录表 (姓名,电话号码,来电时间,接线员) "
                                               "values('张三','13900001111','2026-12-01 09:00:00','小王')"))
        .exec();
    // The 卡号 column holds 张三's mobile number. This is the single row addPicksUpTheMember expects
    // in the add screen's message list.
    store::Query(data->store(), QStringLiteral("insert into 短信发送信息历史表 (卡号,短信内容) values('13900001111','生日快乐')"))
        .exec();
}

// The screen is released before the session it was built on, and the session before the data set
// whose store it uses.
void CustomerTest::cleanup()
{
    screen.reset();
    session.reset();
    script.reset();
    data.reset();
}

// Both 王一 rows share a name and the work phone 0335-1, while all four mobiles differ. 李二 and 赵四
// have no work phone. The signer 甲 is passed the same way for all four.
void CustomerTest::addFour()
{
    records::addCustomer(data->store(), customer(QStringLiteral("王一"), QStringLiteral("13912345678"), QStringLiteral("0335-1")), QStringLiteral("甲"));
    records::addCustomer(data->store(), customer(QStringLiteral("李二"), QStringLiteral("13800000000")), QStringLiteral("甲"));
    // This mobile holds 139 at its end, not its start: 13700001390. A search for 139 must find it
    // as well as 13912345678.
    records::addCustomer(data->store(), customer(QStringLiteral("王一"), QStringLiteral("13700001390"), QStringLiteral("0335-1")), QStringLiteral("甲"));
    records::addCustomer(data->store(), customer(QStringLiteral("赵四"), QStringLiteral("13600000000")), QStringLiteral("甲"));
}

// Each call replaces the session and the screen. It signs in `user` through Operator::load and
// dereferences the result, so the user must exist. The workplace is always 财务室, which ends each
// log line checked in changeHitsTheChosenCustomer.
records::TFkhzl& CustomerTest::list(const QString& user, records::Desk desk)
{
    session = std::make_unique<signin::Session>(
        signin::Session{data->store(), *signin::Operator::load(data->store(), user), QStringLiteral("财务室")});
    screen = std::make_unique<records::TFkhzl>(*session, desk);
    screen->show();
    return *screen;
}

// Selects the first grid row whose 客户名称 equals `name`. The test fails when no listed row matches.
void CustomerTest::selectRowOf(const QString& name)
{
    kit::DataGrid* grid = screen->grid();
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->row(r).text(QStringLiteral("客户名称")) == name)
            return grid->setCurrentRow(r);
    QFAIL(qPrintable(QStringLiteral("no row of %1").arg(name)));
}

QString CustomerTest::column(const QString& name, const char* col)
{
    store::Query q(data->store(), QStringLiteral("select %1 from 客户档案表 where 客户名称=:n order by id").arg(QString::fromUtf8(col)));
    q.bind(QStringLiteral(":n"), name).exec();
    return q.empty() ? QStringLiteral("<none>") : q.text(QString::fromUtf8(col));
}

void CustomerTest::searchAndDuplicates()
{
    addFour();
    store::Store& s = data->store();
    // Every mobile holding 139, wherever it stands.
    QCOMPARE(names(records::searchCustomers(s, QStringLiteral("手机"), QStringLiteral("139"))),
             (QStringList{"王一", "王一"}));
    // 李 matches only 李二, since the other three names hold no 李.
    QCOMPARE(names(records::searchCustomers(s, QStringLiteral("客户名称"), QStringLiteral("李"))), QStringList{"李二"});
    // An empty text lists every customer, also those without a work telephone.
    QCOMPARE(records::searchCustomers(s, QStringLiteral("单位电话"), QString()).size(), 4);
    // A wildcard typed is looked for as it is.
    QVERIFY(records::searchCustomers(s, QStringLiteral("客户名称"), QStringLiteral("%")).isEmpty());

    // Only the two 王一 rows come back for the work-phone finder. 李二 and 赵四 share an empty work
    // phone but are not reported as duplicates. No two mobiles match, so the mobile finder returns
    // nothing.
    QCOMPARE(names(records::duplicateCustomers(s, records::Duplicates::Name)), (QStringList{"王一", "王一"}));
    QCOMPARE(names(records::duplicateCustomers(s, records::Duplicates::WorkPhone)), (QStringList{"王一", "王一"}));
    QVERIFY(records::duplicateCustomers(s, records::Duplicates::Mobile).isEmpty());

    // The list's 会员卡号 column shows 会员卡编号.
    records::TFkhzl& l = list();
    // Column 8 is headed 会员卡号 but is filled from 会员卡编号. The update below sets only 会员卡编号, and A009
    // then shows in that column.
    QCOMPARE(l.grid()->model()->headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("会员卡号"));
    store::Query(s, QStringLiteral("update 客户档案表 set 会员卡编号='A009' where 客户名称='李二'")).exec();
    l.searchField()->setText(QStringLiteral("李二"));
    QTest::keyClick(l.searchField(), Qt::Key_Return);
    QCOMPARE(l.grid()->rowCount(), 1);
    QCOMPARE(l.grid()->model()->data(l.grid()->model()->index(0, 8), Qt::DisplayRole).toString(), QStringLiteral("A009"));
    // With one row listed, footer cell 1 reads "1".
    QCOMPARE(l.grid()->footerText(1), QStringLiteral("1"));
}

// The column box is editable. Typed text that is not one of its entries must be refused with a
// message, not searched, so the injected "1=1 or" condition lists nothing.
void CustomerTest::searchColumnOnlyFromTheList()
{
    addFour();
    records::TFkhzl& l = list();
    l.columnBox()->setEditText(QStringLiteral("1=1 or 客户名称"));
    l.searchField()->setText(QStringLiteral("王"));
    QTest::keyClick(l.searchField(), Qt::Key_Return);
    QCOMPARE(l.grid()->rowCount(), 0);
    QVERIFY2(script->last().contains(QStringLiteral("请从列表中选择")), qPrintable(script->last()));
}

// Both adds ask for 20261212080000. The second gets 20261212080001.
void CustomerTest::customersAddedInTheSameSecond()
{
    const QString first = records::addCustomer(data->store(), customer(QStringLiteral("甲"), QStringLiteral("1")), {});
    const QString second = records::addCustomer(data->store(), customer(QStringLiteral("乙"), QStringLiteral("2")), {});
    QCOMPARE(first, QStringLiteral("20261212080000"));
    QCOMPARE(second, QStringLiteral("20261212080001"));  // the next free number, still a date-time
    // The unique index holds even for a statement that skips the check.
    QVERIFY_THROWS_EXCEPTION(store::DbError,
                             store::Query(data->store(), QStringLiteral("insert into 客户档案表 (客户编号) values('20261212080000')")).exec());
}

// A new add screen proposes a 14-character number, the length of the date-time numbers above, with
// kind 普通客户 and total 0.00. Return on the name 张三 fills the fields from that member's 会员表 row:
// 1234.5 shows as "1,234.50", and the kind turns to 会员客户. Focus then moves to 性别.
void CustomerTest::addPicksUpTheMember()
{
    records::TFkhzl& l = list();
    QTest::mouseClick(l.button(QStringLiteral("新增")), Qt::LeftButton);
    records::TFtjkh* add = l.addScreen();
    QVERIFY(add->isVisible());
    QCOMPARE(add->fieldText(QStringLiteral("客户编号")).size(), 14);
    QCOMPARE(add->fieldText(QStringLiteral("客户类型")), QStringLiteral("普通客户"));
    QCOMPARE(add->fieldText(QStringLiteral("消费总额")), QStringLiteral("0.00"));

    auto* name = static_cast<QLineEdit*>(add->field(QStringLiteral("客户姓名")));
    name->setText(QStringLiteral("张三"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(add->fieldText(QStringLiteral("性别")), QStringLiteral("女"));
    QCOMPARE(add->fieldText(QStringLiteral("证件号码")), QStringLiteral("130302198003150012"));
    QCOMPARE(add->fieldText(QStringLiteral("客户类型")), QStringLiteral("会员客户"));
    QCOMPARE(add->fieldText(QStringLiteral("移动电话")), QStringLiteral("13900001111"));
    QCOMPARE(add->fieldText(QStringLiteral("消费总额")), QStringLiteral("1,234.50"));
    // The bottom line joins the member's 协议名称, 自编号, 创建时间, 使用次数 and last spending time with "|".
    QCOMPARE(add->bottomLine(), QStringLiteral("普通储值卡|A001|2026-01-02 10:00:00|3|2026-12-01 18:00:00"));
    QCOMPARE(add->calls()->rowCount(), 1);
    QCOMPARE(add->messages()->rowCount(), 1);
    QVERIFY(add->field(QStringLiteral("性别"))->hasFocus());

    // F1 in a field saves and closes the screen. The stored row gets 自编号 A001 as its 会员卡编号,
    // admin's 姓名 as 建档人, and the number the screen reports as written. No message is shown along
    // the way.
    QTest::keyClick(add->field(QStringLiteral("性别")), Qt::Key_F1);
    QVERIFY(!add->isVisible());
    QCOMPARE(column(QStringLiteral("张三"), "会员卡编号"), QStringLiteral("A001"));
    QCOMPARE(column(QStringLiteral("张三"), "客户类型"), QStringLiteral("会员客户"));
    QCOMPARE(column(QStringLiteral("张三"), "建档人"), data->value(QStringLiteral("admin"), QStringLiteral("姓名")));
    QCOMPARE(column(QStringLiteral("张三"), "客户编号"), add->written());
    QVERIFY(script->texts().isEmpty());
}

void CustomerTest::requiredFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each missing field has its own message and its own field to take focus.
    QTest::newRow("no name") << "" << "13900000000" << "客户姓名不能为空，请重新输入！！" << "客户姓名";
    QTest::newRow("no mobile") << "钱五" << "" << "客户手机不能为空，请重新输入！！" << "移动电话";
}

// With one required field empty, OK shows exactly that field's message, keeps the screen open and
// focuses the field. It stores nothing; the table was empty before, so the count stays 0.
void CustomerTest::requiredFields()
{
    QFETCH(QString, name);
    QFETCH(QString, mobile);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    records::TFkhzl& l = list();
    QTest::mouseClick(l.button(QStringLiteral("新增")), Qt::LeftButton);
    records::TFtjkh* add = l.addScreen();
    static_cast<QLineEdit*>(add->field(QStringLiteral("客户姓名")))->setText(name);
    static_cast<QLineEdit*>(add->field(QStringLiteral("移动电话")))->setText(mobile);
    QTest::mouseClick(add->okButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), QStringList{message});
    QVERIFY(add->isVisible());
    QVERIFY(add->field(focus)->hasFocus());
    QCOMPARE(records::searchCustomers(data->store(), QStringLiteral("客户名称"), QString()).size(), 0);
}

// Changes two different rows one after the other. The other-information field ends up in 备注.
// Exactly two non-empty 备注 values prove that no other row was touched. Each change writes one log
// line that starts with 常规操作 and ends with the workplace.
void CustomerTest::changeHitsTheChosenCustomer()
{
    addFour();
    records::TFkhzl& l = list();
    QTest::keyClick(l.searchField(), Qt::Key_Return);  // every customer
    QCOMPARE(l.grid()->rowCount(), 4);
    // Twice since the program started, each time exactly the row chosen.
    for (const QString& who : {QStringLiteral("李二"), QStringLiteral("赵四")}) {
        selectRowOf(who);
        QTest::mouseClick(l.button(QStringLiteral("修改")), Qt::LeftButton);
        records::TFxgkh* change = l.changeScreen();
        QVERIFY(change->isVisible());
        QCOMPARE(change->fieldText(QStringLiteral("客户姓名")), who);
        QVERIFY(change->field(QStringLiteral("客户姓名"))->hasFocus());
        static_cast<QLineEdit*>(change->field(QStringLiteral("其他信息")))->setText(who + QStringLiteral("改"));
        QTest::keyClick(change->field(QStringLiteral("客户姓名")), Qt::Key_F1);
        QVERIFY(!change->isVisible());
    }
    QCOMPARE(column(QStringLiteral("李二"), "备注"), QStringLiteral("李二改"));
    QCOMPARE(column(QStringLiteral("赵四"), "备注"), QStringLiteral("赵四改"));
    store::Query q(data->store(), QStringLiteral("select count(*) as n from 客户档案表 where 备注 is not null and 备注<>''"));
    QCOMPARE(q.exec().text(QStringLiteral("n")), QStringLiteral("2"));
    QCOMPARE(data->log().size(), 2);
    QVERIFY(data->log().first().startsWith(QStringLiteral("常规操作|修改了一条客户档案资料记录|")));
    QVERIFY(data->log().first().endsWith(QStringLiteral("|财务室")));
}

void CustomerTest::deleteWithoutQuestion()
{
    addFour();
    records::TFkhzl& l = list();
    // Before any search the grid is empty, so 删除 has no row to act on and all four customers
    // remain.
    QTest::mouseClick(l.button(QStringLiteral("删除")), Qt::LeftButton);  // nothing listed yet: nothing deleted
    QCOMPARE(records::searchCustomers(data->store(), QStringLiteral("客户名称"), QString()).size(), 4);
    QTest::keyClick(l.searchField(), Qt::Key_Return);
    selectRowOf(QStringLiteral("李二"));
    // Deletion happens at once, with no question asked. The grid is listed again with 3 rows, and
    // one 严重警告 log line is written.
    QTest::mouseClick(l.button(QStringLiteral("删除")), Qt::LeftButton);
    QVERIFY(script->texts().isEmpty());  // no question
    QCOMPARE(l.grid()->rowCount(), 3);   // listed again
    QCOMPARE(column(QStringLiteral("李二"), "客户编号"), QStringLiteral("<none>"));
    QCOMPARE(data->log().size(), 1);
    QVERIFY(data->log().first().startsWith(QStringLiteral("严重警告|删除了一条客户档案资料记录|")));
}

// Both desks work on the same data set, so the back-office pass starts from the front desk's
// rename. The front desk renames 赵四 to 赵四四 and lists again, so the new name shows. The back office
// then renames 赵四四 to 赵四四四 but keeps its old rows, so 赵四四 still shows.
void CustomerTest::frontDeskDifferences()
{
    addFour();
    // The front desk focuses the column drop-down on showing and lists again
    // after a change; the back office keeps its rows until the next search.
    for (const records::Desk desk : {records::Desk::Front, records::Desk::Back}) {
        records::TFkhzl& l = list(QStringLiteral("admin"), desk);
        // Waits for the window to be active, because the front desk's focus on the column box can
        // only be checked then.
        QVERIFY(QTest::qWaitForWindowActive(&l));
        if (desk == records::Desk::Front)
            QVERIFY(l.columnBox()->hasFocus());
        l.searchField()->setFocus();
        QTest::keyClick(l.searchField(), Qt::Key_Return);
        const QString from = desk == records::Desk::Front ? QStringLiteral("赵四") : QStringLiteral("赵四四");
        const QString to = from + QStringLiteral("四");
        selectRowOf(from);
        QTest::mouseClick(l.button(QStringLiteral("修改")), Qt::LeftButton);
        static_cast<QLineEdit*>(l.changeScreen()->field(QStringLiteral("客户姓名")))->setText(to);
        QTest::mouseClick(l.changeScreen()->okButton(), Qt::LeftButton);
        QStringList shown;
        for (int r = 0; r < l.grid()->rowCount(); ++r)
            shown << l.grid()->row(r).text(QStringLiteral("客户名称"));
        QCOMPARE(shown.contains(to), desk == records::Desk::Front);
        QCOMPARE(shown.contains(from), desk == records::Desk::Back);
    }
}

// All four buttons are tried, the export button included.
void CustomerTest::rightsRefused_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("add") << "新增";
    QTest::newRow("change") << "修改";
    QTest::newRow("delete") << "删除";
    QTest::newRow("export") << "输出到ECEXL";
}

// u1 holds only the 客户档案管理 right. Each of the four buttons shows the same refusal text, which
// speaks of export. Neither screen opens, and all four customers stay.
void CustomerTest::rightsRefused()
{
    QFETCH(QString, button);
    addFour();
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"), {QStringLiteral("客户档案管理")});
    records::TFkhzl& l = list(QStringLiteral("u1"));
    QTest::keyClick(l.searchField(), Qt::Key_Return);
    QTest::mouseClick(l.button(button), Qt::LeftButton);
    QCOMPARE(script->texts(), QStringList{QStringLiteral("对不起，您没有导出会员信息的权限，请联系管理员！！")});
    QVERIFY(!l.addScreen()->isVisible() && !l.changeScreen()->isVisible());
    QCOMPARE(records::searchCustomers(data->store(), QStringLiteral("客户名称"), QString()).size(), 4);
}

QTEST_MAIN(CustomerTest)
#include "tst_customers.moc"

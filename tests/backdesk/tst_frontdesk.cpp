// What the settings screens change reaches the front desk at its next
// showing: a count card type issues count cards, a deleted type is no longer
// offered, a new payment method is offered by the recharge and the card
// issue. The front-desk screens run over the card tests' member-screen
// stand-in; the changes go through the back office's screens.
#include "fakedesk.h"

#include "tfhycz.h"
#include "tfxkk.h"

#include "tffkfs.h"
#include "tfklxsz.h"

#include "kit/datagrid.h"
#include "kit/fields.h"
#include "kit/messages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace backdesk::settings;

namespace {

// The entries of a drop-down list in order, or an empty list when it holds none.
QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

// Each test gets a fresh FakeDesk and a Session signed in as admin over the desk's store; cleanup
// resets the session before the desk it was built from.
class FrontDeskTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        desk = std::make_unique<FakeDesk>();
        // Card 9001 is set as the current card but no member is added for it here: tests that need
        // one call addCard themselves, and the card issue test creates it through the screen.
        desk->card = QStringLiteral("9001");
        session = std::make_unique<signin::Session>(signin::Session{
            desk->store(), *signin::Operator::load(desk->store(), QStringLiteral("admin")), QStringLiteral("财务室")});
    }
    void cleanup()
    {
        session.reset();
        desk.reset();
    }
    void countTypeIssuesCountCards();
    void deletedTypeIsNoLongerOffered();
    void newPaymentMethodIsOfferedAtOnce();

private:
    std::unique_ptr<FakeDesk> desk;
    std::unique_ptr<signin::Session> session;
};

// A count card type added through the back office is offered by a card issue screen opened
// afterwards. Picking it fills the validity date from the type's end date, enables the count field
// and disables the gift amount.
void FrontDeskTest::countTypeIssuesCountCards()
{
    kit::ScriptedMessages script;
    TFklxsz types(*session);
    types.show();
    QTest::mouseClick(types.addButton(), Qt::LeftButton);
    CardTypeForm *f = types.addDialog()->form();
    f->name->setText(QStringLiteral("十次卡"));
    f->end->setDate(QDate(2030, 6, 30));
    f->countCard->setChecked(true);
    QTest::mouseClick(types.addDialog()->addButton(), Qt::LeftButton);
    // No message at all means the type was saved without a complaint.
    QVERIFY(script.texts().isEmpty());

    // Refuses the receipt question in advance, so the only message expected after confirming is
    // that question itself.
    script.answer(false); // no receipt
    frontdesk::Tfxkk issue(*desk);
    QVERIFY(openScreen(issue));
    auto *type = field<QComboBox>(issue, QStringLiteral("会员类型"));
    QVERIFY(items(type).contains(QStringLiteral("十次卡")));
    type->setCurrentIndex(type->findText(QStringLiteral("十次卡")));
    QCOMPARE(field<QLineEdit>(issue, QStringLiteral("有效时间"))->text(), QStringLiteral("2030-06-30"));
    QVERIFY(field<QLineEdit>(issue, QStringLiteral("有效次数"))->isEnabled());
    QVERIFY(!field<QLineEdit>(issue, QStringLiteral("赠送金额"))->isEnabled());
    field<QLineEdit>(issue, QStringLiteral("客人姓名"))->setText(QStringLiteral("赵六"));
    field<QLineEdit>(issue, QStringLiteral("卡自编号"))->setText(QStringLiteral("T1"));
    typeInto(field<QLineEdit>(issue, QStringLiteral("充值金额")), QStringLiteral("100"));
    typeInto(field<QLineEdit>(issue, QStringLiteral("有效次数")), QStringLiteral("10"));
    field<QPushButton>(issue, QStringLiteral("确定"))->click();
    QCOMPARE(script.texts(), QStringList{QStringLiteral("是否打印开卡信息?")});
    // member() reads the record of desk->card, here 9001, the card just issued.
    QCOMPARE(col(desk->member(), "是记次卡"), QStringLiteral("1"));
    QCOMPARE(col(desk->member(), "协议名称"), QStringLiteral("十次卡"));
    QCOMPARE(col(desk->member(), "有效次数"), QStringLiteral("10"));
}

void FrontDeskTest::deletedTypeIsNoLongerOffered()
{
    kit::ScriptedMessages script;
    desk->addCard(QStringLiteral("9002"), true); // a member of 普通记次卡
    TFklxsz types(*session);
    types.show();
    // Selects the row named 普通记次卡; if no row matches, the list's current row is left as it was.
    for (int r = 0; r < types.list()->rowCount(); ++r)
        if (types.list()->row(r).text(QStringLiteral("卡名称")) == QStringLiteral("普通记次卡"))
            types.list()->setCurrentRow(r);
    // Confirms the deletion question, so the delete goes through and reports success.
    script.answer(true);
    QTest::mouseClick(types.deleteButton(), Qt::LeftButton);
    QCOMPARE(script.last(), QStringLiteral("删除成功！"));

    frontdesk::Tfxkk issue(*desk);
    QVERIFY(openScreen(issue));
    // With the count type gone, the stored-value type is the only one left to issue.
    QCOMPARE(items(field<QComboBox>(issue, QStringLiteral("会员类型"))), QStringList{QStringLiteral("普通储值卡")});
    // The member who carries the type keeps it.
    desk->card = QStringLiteral("9002");
    QCOMPARE(col(desk->member(), "协议名称"), QStringLiteral("普通记次卡"));
}

// The same recharge object is shown before and after the method is added, so the test checks that
// its list is read again at each showing, not once at construction.
void FrontDeskTest::newPaymentMethodIsOfferedAtOnce()
{
    kit::ScriptedMessages script;
    desk->addCard(desk->card, false);
    frontdesk::Tfhycz recharge(*desk);
    QVERIFY(openScreen(recharge));
    QVERIFY(!items(field<QComboBox>(recharge, QStringLiteral("付款方式"))).contains(QStringLiteral("支票")));
    recharge.close();

    TFfkfs methods(*session);
    methods.show();
    QTest::mouseClick(methods.addButton(), Qt::LeftButton);
    methods.addDialog()->nameField()->setText(QStringLiteral("支票"));
    QTest::mouseClick(methods.addDialog()->addButton(), Qt::LeftButton);
    QVERIFY(script.texts().isEmpty());

    // Reopening the screen that was closed earlier must now offer 支票 without building a new one.
    QVERIFY(openScreen(recharge));
    QVERIFY(items(field<QComboBox>(recharge, QStringLiteral("付款方式"))).contains(QStringLiteral("支票")));
    recharge.close();
    frontdesk::Tfxkk issue(*desk);
    QVERIFY(openScreen(issue));
    // The card issue screen offers payment methods through its own list, which must also hold the
    // new method.
    QVERIFY(items(field<QComboBox>(issue, QStringLiteral("充值付款方式"))).contains(QStringLiteral("支票")));
}

QTEST_MAIN(FrontDeskTest)
#include "tst_frontdesk.moc"

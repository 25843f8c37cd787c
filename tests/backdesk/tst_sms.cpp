// The SMS centre and the customer list on the back office's menu: each opens
// with its right and nothing happens without it; the SMS centre's keys.
#include "fixture.h"

#include "backdeskapp.h"
#include "sms/tfdxzx.h"
#include "tfmain.h"

#include "records/customerscreens.h"
#include "signin/tflogin.h"

#include "kit/messages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace backdesk;

// Each test gets its own data set with operator u1, a message script and a started back office,
// all rebuilt in init and dropped in cleanup, so rights granted in one row never carry into the
// next.
class SmsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entriesOpenWithTheirRight_data();
    void entriesOpenWithTheirRight();
    void smsCentreKeys();

private:
    void signIn(const QString &user, const QString &password);

    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<BackDesk> desk;
};

// The test that opens entries relies on u1 being created here without the SMS centre and customer
// list rights; only that test grants them.
void SmsTest::init()
{
    data = std::make_unique<testing::DataSet>();
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"));
    script = std::make_unique<kit::ScriptedMessages>();
    desk = std::make_unique<BackDesk>(data->store());
    desk->start();
}

// Resets in the reverse order of creation, so the back office built on the data set's store goes
// before the data set.
void SmsTest::cleanup()
{
    desk.reset();
    script.reset();
    data.reset();
}

// Fills in the login screen and clicks OK; the main window being visible is the only check that
// the sign-in worked.
void SmsTest::signIn(const QString &user, const QString &password)
{
    desk->login().userField()->setText(user);
    desk->login().passwordField()->setText(password);
    QTest::mouseClick(desk->login().okButton(), Qt::LeftButton);
    QVERIFY(desk->main().isVisible());
}

void SmsTest::entriesOpenWithTheirRight_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("right");
    // Each row gives the menu entry's text with its accelerator as matched, the caption the opened
    // screen reports as a modal message, and the right that unlocks it.
    QTest::newRow("SMS centre") << "短信中心(&M)" << "短息中心" << "短信中心管理";
    QTest::newRow("customers") << "客户档案(&K)" << "客户资料" << "客户档案管理";
}

void SmsTest::entriesOpenWithTheirRight()
{
    QFETCH(QString, entry);
    QFETCH(QString, caption);
    QFETCH(QString, right);
    signIn(QStringLiteral("u1"), QStringLiteral("p1"));
    QTest::mouseClick(desk->main().entry(entry), Qt::LeftButton);
    QVERIFY(script->entries().isEmpty());  // silently nothing

    // The test expects the entry to open after this, so this value is what grants the right to u1.
    data->setValue(QStringLiteral("u1"), right, -1);
    signIn(QStringLiteral("u1"), QStringLiteral("p1"));  // rights are read at sign-in
    QTest::mouseClick(desk->main().entry(entry), Qt::LeftButton);
    // With the right, the click records exactly one message, a modal whose text is the screen's
    // caption.
    QCOMPARE(script->entries().size(), 1);
    QCOMPARE(script->entries().last().kind, kit::MessageKind::Modal);
    QCOMPARE(script->entries().last().text, caption);
}

// The admin opens the SMS centre: its box list starts on 所有 with six entries, F1 focuses it, F2 to
// F6 show nothing and keep the screen open, and Escape hides it.
void SmsTest::smsCentreKeys()
{
    signIn(QStringLiteral("admin"), QStringLiteral("admin"));
    QTest::mouseClick(desk->main().entry(QStringLiteral("短信中心(&M)")), Qt::LeftButton);
    TFdxzx *sms = desk->main().smsScreen();
    QVERIFY(sms->isVisible());
    // The key clicks that follow go to the active window, so the screen must be active before they
    // are sent.
    QVERIFY(QTest::qWaitForWindowActive(sms));
    QCOMPARE(sms->boxes()->currentItem()->text(), QStringLiteral("所有"));
    QCOMPARE(sms->boxes()->count(), 6);
    QTest::keyClick(sms, Qt::Key_F1);
    QVERIFY(sms->boxes()->hasFocus());
    for (int key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6})
        QTest::keyClick(sms->boxes(), Qt::Key(key));  // buttons without an action
    QVERIFY(sms->isVisible());
    QVERIFY(script->texts().isEmpty());
    QTest::keyClick(sms->boxes(), Qt::Key_Escape);
    QVERIFY(!sms->isVisible());

    // 退出 closes it too.
    sms->show();
    // The button is looked up by its label as written, trailing space included.
    QTest::mouseClick(sms->button(QStringLiteral("退出 ")), Qt::LeftButton);
    QVERIFY(!sms->isVisible());
}

QTEST_MAIN(SmsTest)
#include "tst_sms.moc"

// The back office's start-up and main screen: sign-in first, the title, the
// shift period, the contact lines, the menu's gates, the change of operator
// and the data folder check.
#include "fixture.h"

#include "backdeskapp.h"
#include "tfmain.h"

#include "signin/tflogin.h"
#include "signin/tfyhsz.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "kit/startup.h"
#include "store/scramble.h"
#include "store/textforms.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace backdesk;

// Runs a helper that checks with QCOMPARE/QVERIFY and stops the test when
// one of its checks failed.
#define QVERIFY_TRY(call)                                                                                    \
    do {                                                                                                       \
        call;                                                                                                  \
        if (QTest::currentTestFailed())                                                                        \
            return;                                                                                            \
    } while (false)

namespace {

// The caption includes the mnemonic ampersand; entry() is looked up with it exactly as written
// here.
const QString operatorsEntry = QStringLiteral("用户设置(&A)");

// The entries of the main screen whose screens are not part of the program
// yet.
const QStringList notBuilt{
};

} // namespace

// Each test function gets a new data set holding u1 (no rights) and u2 (only 用户设置) next to the
// delivered admin; start() builds a new program and must come before signIn, and expectOperators
// needs a signed-in main screen.
class MainTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void signInIsTheFirstWindow();
    void parameters_data();
    void parameters();
    void menu_data();
    void menu();
    void settingsEntries_data();
    void settingsEntries();
    void rightsChangedOnTheOperatorScreenWaitForTheNextStart();
    void changeOfOperator_data();
    void changeOfOperator();
    void endingTheProgram_data();
    void endingTheProgram();
    void dataFolder_data();
    void dataFolder();

private:
    void start();
    void signIn(const QString &user, const QString &password);
    void setParameter(const QString &column, const QString &value);
    // Clicks 用户设置(&A): the operator screen must open, or nothing at all
    // may happen (no screen, no message).
    void expectOperators(bool opens);

    // The spy watches the program, so cleanup releases it before the program, and the program
    // before the script and data set it uses.
    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<BackDesk> desk;
    std::unique_ptr<QSignalSpy> quit;
};

void MainTest::init()
{
    data = std::make_unique<testing::DataSet>();
    // u1 is given no rights at all; it is the operator for whom every gated entry must do nothing.
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"));
    // u2 holds only the 用户设置 right, so the operator screen opens for him and the checks can tell
    // whether his rights were read at sign-in or at save.
    data->addOperator(QStringLiteral("u2"), QStringLiteral("p2"), QStringLiteral("乙"), {QStringLiteral("用户设置")});
    script = std::make_unique<kit::ScriptedMessages>();
}

void MainTest::cleanup()
{
    quit.reset();
    desk.reset();
    script.reset();
    data.reset();
}

void MainTest::start()
{
    // The spy is attached before start() so a quit requested during start-up would also be
    // counted.
    desk = std::make_unique<BackDesk>(data->store());
    quit = std::make_unique<QSignalSpy>(desk.get(), &BackDesk::quitRequested);
    desk->start();
    // Waiting for the sign-in window to be exposed makes the later clicks reach a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&desk->login()));
}

void MainTest::signIn(const QString &user, const QString &password)
{
    // Fills both fields and clicks OK without waiting; callers check afterwards which window is
    // visible and which messages were recorded.
    desk->login().userField()->setText(user);
    desk->login().passwordField()->setText(password);
    QTest::mouseClick(desk->login().okButton(), Qt::LeftButton);
}

void MainTest::setParameter(const QString &column, const QString &value)
{
    // The column name is spliced into the text because a column cannot be bound; only the value is
    // bound, and the statement has no where clause, so it changes every row of 系统参数表.
    store::Query(data->store(), QStringLiteral("update 系统参数表 set %1=:v").arg(column))
        .bind(QStringLiteral(":v"), value)
        .exec();
}

void MainTest::expectOperators(bool opens)
{
    // Counting from the current size keeps earlier messages out of the check; opening the operator
    // screen records exactly one entry, and a refused click must record none.
    const qsizetype before = script->entries().size();
    QTest::mouseClick(desk->main().entry(operatorsEntry), Qt::LeftButton);
    QCOMPARE(script->entries().size(), before + (opens ? 1 : 0));
    QCOMPARE(desk->main().operatorScreen()->isVisible(), opens);
    if (opens) {
        // The modal screen is recorded by the script as a Modal entry whose text is the screen's
        // title.
        QCOMPARE(script->entries().last().kind, kit::MessageKind::Modal);
        QCOMPARE(script->entries().last().text, QStringLiteral("用户设置"));
    }
}

void MainTest::signInIsTheFirstWindow()
{
    start();
    // Before sign-in only the sign-in window is shown; after a right password it hides and the
    // main screen shows, with no message recorded.
    QVERIFY(desk->login().isVisible());
    QVERIFY(!desk->main().isVisible());
    signIn(QStringLiteral("admin"), QStringLiteral("admin"));
    QVERIFY(QTest::qWaitForWindowExposed(&desk->main()));
    QVERIFY(!desk->login().isVisible());
    QVERIFY(script->texts().isEmpty());

    TFmain &m = desk->main();
    QCOMPARE(m.titleLabel()->text(), QStringLiteral("好运来会员店管理系统"));
    QCOMPARE(m.operatorLabel()->text(), QStringLiteral("管理员"));
    QCOMPARE(m.workstationLabel()->text(), QStringLiteral("财务室"));
    // The weekday label is compared with store::weekdayText for today, and the clock only has to
    // parse in the given format, since its exact second cannot be known.
    QCOMPARE(m.weekdayLabel()->text(), store::weekdayText(QDate::currentDate()));
    QVERIFY(QDateTime::fromString(m.clockLabel()->text(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    QCOMPARE(m.contactLines(), (QStringList{QStringLiteral("公司地址：建设大街16号"),
                                            QStringLiteral("联系电话：0335-3055666"),
                                            QStringLiteral("电子邮件：service@example.com"),
                                            QStringLiteral("联系人：王经理")}));
    // The window spans the screen's width and the work area's height.
    QCOMPARE(m.width(), m.screen()->geometry().width());
    QCOMPARE(m.height(), m.screen()->availableGeometry().height());
}

void MainTest::parameters_data()
{
    QTest::addColumn<QString>("shopName");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("contact"); // stored scrambled into 联系人
    QTest::addColumn<QString>("title");
    QTest::addColumn<QTime>("shiftTime");
    QTest::addColumn<bool>("told"); // the manager is told the business hour is wrong

    // Each row sets 中文名, 营业时间 and the scrambled 联系人, then checks the title, the shift time and
    // whether the manager is told.
    QTest::newRow("delivered hour") << "好运来" << "08:00" << "王经理" << "好运来管理系统" << QTime(8, 0) << false;
    QTest::newRow("empty shop name, empty contact") << "" << "21:30" << "" << "管理系统" << QTime(21, 30) << false;
    // Spaces are trimmed from both values: "  小店 " gives the title 小店管理系统 and " 9:15 " gives
    // 09:15.
    QTest::newRow("shop name trimmed") << "  小店 " << " 9:15 " << "李" << "小店管理系统" << QTime(9, 15) << false;
    // An hour that does not parse falls back to midnight and one message is shown.
    QTest::newRow("hour that is no time") << "好运来" << "8点" << "王经理" << "好运来管理系统" << QTime(0, 0) << true;
    QTest::newRow("empty hour") << "好运来" << "" << "王经理" << "好运来管理系统" << QTime(0, 0) << true;
    QTest::newRow("hour out of range") << "好运来" << "25:00" << "王经理" << "好运来管理系统" << QTime(0, 0) << true;
    // An hour already carrying seconds is also treated as wrong and falls back to midnight.
    QTest::newRow("hour with seconds already") << "好运来" << "08:00:00" << "王经理" << "好运来管理系统" << QTime(0, 0)
                                               << true;
}

void MainTest::parameters()
{
    QFETCH(QString, shopName);
    QFETCH(QString, hour);
    QFETCH(QString, contact);
    QFETCH(QString, title);
    QFETCH(QTime, shiftTime);
    QFETCH(bool, told);
    setParameter(QStringLiteral("中文名"), shopName);
    setParameter(QStringLiteral("营业时间"), hour);
    // An empty contact is stored as a null value rather than scrambled, and the last contact line
    // then ends right after 联系人：.
    setParameter(QStringLiteral("联系人"), contact.isEmpty() ? QString() : store::scramble(contact));

    start();
    signIn(QStringLiteral("admin"), QStringLiteral("admin"));
    TFmain &m = desk->main();
    QVERIFY(m.isVisible());
    QCOMPARE(m.titleLabel()->text(), title);
    QCOMPARE(m.contactLines().last(), QStringLiteral("联系人：") + contact);

    const QDate today = QDate::currentDate();
    // The shift runs from yesterday at the business hour to today at it; with 08:00 on day D that
    // is D-1 08:00 up to D 08:00, and the context handed to screens holds the same pair.
    QCOMPARE(m.shiftFrom(), QDateTime(today.addDays(-1), shiftTime));
    QCOMPARE(m.shiftTo(), QDateTime(today, shiftTime));
    QCOMPARE(m.context().shiftFrom, m.shiftFrom());
    QCOMPARE(m.context().shiftTo, m.shiftTo());
    // Changed by hand, the period the screens receive follows the pickers.
    m.findChild<QDateEdit *>(QStringLiteral("开始日期"))->setDate(today.addDays(-7));
    // Moving only the start date seven days back keeps the business hour as the time of day.
    QCOMPARE(m.context().shiftFrom, QDateTime(today.addDays(-7), shiftTime));
    if (told) {
        // The message quotes the rejected hour between 营业时间“ and ” and names 00:00:00 as the time
        // used; it is cleared afterwards so the menu check below sees only its own entry.
        QCOMPARE(script->texts().size(), 1);
        QVERIFY2(script->last().contains(QStringLiteral("营业时间“") + hour + QStringLiteral("”")),
                 qPrintable(script->last()));
        QVERIFY(script->last().contains(QStringLiteral("00:00:00")));
        script->clear();
    } else {
        QVERIFY(script->texts().isEmpty());
    }
    // Either way the operator's rights are in force.
    QVERIFY_TRY(expectOperators(true));
}

void MainTest::menu_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");
    // u2 holds the right, u1 none, and the delivered admin every right.
    QTest::newRow("with 用户设置") << "u2" << "p2" << true;
    QTest::newRow("without any right") << "u1" << "p1" << false;
    QTest::newRow("delivered operator, every right") << "admin" << "admin" << true;
}

void MainTest::menu()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, opens);
    start();
    signIn(user, password);
    TFmain &m = desk->main();
    QVERIFY(m.isVisible());

    QVERIFY_TRY(expectOperators(opens));
    if (opens) {
        signin::TFyhsz *screen = m.operatorScreen();
        // The list holds the three operators of the data set: admin, u1 and u2.
        QCOMPARE(screen->list()->rowCount(), 3);
        screen->close();
    }
    // Whatever the rights, the entries without a screen are disabled and
    // 退出 is not gated.
    for (const QString &caption : notBuilt) {
        QVERIFY2(m.entry(caption), qPrintable(caption));
        QVERIFY2(!m.entry(caption)->isEnabled(), qPrintable(caption));
    }
    // The gated entry stays enabled for every operator; the right is checked only when it is
    // clicked.
    QVERIFY(m.entry(operatorsEntry)->isEnabled());
    QVERIFY(m.entry(QStringLiteral("退出(&G)"))->isEnabled());
}

void MainTest::settingsEntries_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("title");
    QTest::newRow("cash points") << "收银点设置(&B)" << "收银点设置" << "收银点设置";
    QTest::newRow("payment methods") << "付款方式(&D)" << "付款方式设置" << "付款方式设置";
    QTest::newRow("card types") << "卡类型设置(&C)" << "卡类型设置" << "卡类型设置";
    QTest::newRow("maintenance") << "系统维护(&F)" << "系统维护" << "系统维护";
    QTest::newRow("system parameters") << "系统参数(&S)" << "系统参数" << "系统参数设置";
    QTest::newRow("problem records") << "问题记录(&6)" << "后台问题记录" << "问题记录";
}

// Each entry opens its screen with its own right, and does nothing without.
void MainTest::settingsEntries()
{
    QFETCH(QString, caption);
    QFETCH(QString, right);
    QFETCH(QString, title);
    // u3 holds only the right of the entry under test, so a screen that opens proves that this
    // right alone is enough.
    data->addOperator(QStringLiteral("u3"), QStringLiteral("p3"), QStringLiteral("丙"), {right});
    // First without the right as u1, then with it as u3; each pass starts a new program, because
    // the previous one is released at the end of the loop.
    for (const bool holds : {false, true}) {
        start();
        signIn(holds ? QStringLiteral("u3") : QStringLiteral("u1"), holds ? QStringLiteral("p3") : QStringLiteral("p1"));
        QVERIFY(desk->main().isVisible());
        QAbstractButton *entry = desk->main().entry(caption);
        // The entry is enabled either way; the gate works on the click, not on the button.
        QVERIFY(entry && entry->isEnabled());
        script->clear();
        QTest::mouseClick(entry, Qt::LeftButton);
        // With the right the screen opens as one Modal entry titled as the row says; without it
        // the click leaves no entry at all.
        QCOMPARE(script->entries().size(), holds ? 1 : 0);
        if (holds) {
            QCOMPARE(script->entries().last().kind, kit::MessageKind::Modal);
            QCOMPARE(script->entries().last().text, title);
        }
        desk.reset();
    }
}

void MainTest::rightsChangedOnTheOperatorScreenWaitForTheNextStart()
{
    start();
    signIn(QStringLiteral("u2"), QStringLiteral("p2"));
    QVERIFY_TRY(expectOperators(true));
    signin::TFyhsz *screen = desk->main().operatorScreen();
    // u2 takes 用户设置 away from himself.
    const int row = [&] {
        for (int r = 0; r < screen->list()->rowCount(); ++r)
            if (screen->list()->row(r).text(QStringLiteral("用户名")) == QLatin1String("u2"))
                return r;
        return -1;
    }();
    screen->list()->setCurrentRow(row);
    QVERIFY(screen->box(QStringLiteral("用户设置"))->isChecked());
    screen->box(QStringLiteral("用户设置"))->setChecked(false);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // The saved right is read back from the data set, where a withdrawn right reads as "0".
    QCOMPARE(data->value(QStringLiteral("u2"), QStringLiteral("用户设置")), QStringLiteral("0"));
    screen->close();

    // The running program still reads his row as it stood at sign-in.
    QVERIFY_TRY(expectOperators(true));
    screen->close();

    // The next start reads the saved rights.
    desk.reset();
    start();
    signIn(QStringLiteral("u2"), QStringLiteral("p2"));
    QVERIFY(desk->main().isVisible());
    // After the new sign-in u2's withdrawn right is in force, so the click must do nothing.
    QVERIFY_TRY(expectOperators(false));
}

void MainTest::changeOfOperator_data()
{
    QTest::addColumn<bool>("byKey"); // F10, else the button
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: signed in
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<bool>("opens"); // 用户设置 afterwards

    // A successful change shows the new operator's name and applies his rights: u1 has none, so
    // 用户设置 stays closed.
    QTest::newRow("F10, another operator") << true << "u1" << "p1" << "" << "甲" << false;
    QTest::newRow("button, another operator") << false << "u1" << "p1" << "" << "甲" << false;
    // A failed sign-in shows its message and keeps both the sign-in window and the operator
    // already signed in, 乙 with his right.
    QTest::newRow("wrong password keeps the previous operator")
        << true << "u1" << "x" << " 输入密码错误，请再输入一次！" << "乙" << true;
    QTest::newRow("unknown user keeps the previous operator")
        << false << "nobody" << "p1" << " 非法用户，请您输入正确的用户名！" << "乙" << true;
}

void MainTest::changeOfOperator()
{
    QFETCH(bool, byKey);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, shownName);
    QFETCH(bool, opens);

    start();
    signIn(QStringLiteral("u2"), QStringLiteral("p2"));
    TFmain &m = desk->main();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    if (byKey) {
        // The window is activated and the button focused so that F10 reaches the main screen as a
        // key press.
        m.activateWindow();
        m.changeOperatorButton()->setFocus();
        QTest::keyClick(m.changeOperatorButton(), Qt::Key_F10);
    } else {
        QTest::mouseClick(m.changeOperatorButton(), Qt::LeftButton);
    }
    // The sign-in window is shown again with an empty user field.
    QVERIFY(desk->login().isVisible());
    QVERIFY(desk->login().userField()->text().isEmpty());
    signIn(user, password);

    if (message.isEmpty()) {
        QVERIFY(script->texts().isEmpty());
        QVERIFY(!desk->login().isVisible());
    } else {
        QCOMPARE(script->texts(), QStringList{message});
        QVERIFY(desk->login().isVisible());
        script->clear();
    }
    QCOMPARE(m.operatorLabel()->text(), shownName);
    // The session's current operator must change together with the label, or stay unchanged on
    // failure.
    QCOMPARE(m.session().current.name(), shownName);
    QVERIFY_TRY(expectOperators(opens));
    // Changing the operator never asks the program to quit, not even after a failed sign-in.
    QCOMPARE(quit->count(), 0);
}

void MainTest::endingTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("退出 of the menu") << "menu";
    QTest::newRow("退出 of the sign-in") << "login";
    QTest::newRow("closing the sign-in") << "close";
    QTest::newRow("退出 of the sign-in shown again by F10") << "again";
}

void MainTest::endingTheProgram()
{
    QFETCH(QString, how);
    start();
    // Quitting from the menu, and from a sign-in shown again by F10, both need a signed-in main
    // screen first.
    if (how == QLatin1String("menu") || how == QLatin1String("again")) {
        signIn(QStringLiteral("admin"), QStringLiteral("admin"));
        QVERIFY(desk->main().isVisible());
    }
    QCOMPARE(quit->count(), 0);
    if (how == QLatin1String("menu")) {
        QTest::mouseClick(desk->main().entry(QStringLiteral("退出(&G)")), Qt::LeftButton);
    } else if (how == QLatin1String("close")) {
        desk->login().close();
    } else {
        // For "again" the change button reopens the sign-in, whose 退出 is then clicked.
        if (how == QLatin1String("again"))
            QTest::mouseClick(desk->main().changeOperatorButton(), Qt::LeftButton);
        QTest::mouseClick(desk->login().quitButton(), Qt::LeftButton);
    }
    // Each of the four ways asks exactly once for the program to end.
    QCOMPARE(quit->count(), 1);
}

void MainTest::dataFolder_data()
{
    QTest::addColumn<QString>("content"); // "none", "some" (one file) or "all"
    QTest::addColumn<bool>("opens");
    QTest::newRow("no data files") << "none" << false;
    QTest::newRow("one data file missing") << "some" << false;
    QTest::newRow("delivered data set") << "all" << true;
}

void MainTest::dataFolder()
{
    QFETCH(QString, content);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    // "all" builds a complete data set in the folder, "some" copies a single file from the
    // fixture's folder, and "none" leaves the folder empty.
    if (content == QLatin1String("all"))
        store::makeStore(dir.path());
    else if (content == QLatin1String("some"))
        QFile::copy(QDir(data->folder()).filePath(QStringLiteral("print.dll")), dir.filePath(QStringLiteral("print.dll")));

    // The folder is passed as command-line arguments; the result tests true only when the folder
    // can be used.
    const auto db = kit::openDataFolder({QStringLiteral("backdesk"), QStringLiteral("--data"), dir.path()});
    QCOMPARE(bool(db), opens);
    if (opens) {
        QVERIFY(script->texts().isEmpty());
        return;
    }
    // Any incomplete folder gives exactly one message; only for an empty folder does the test
    // check that it names the folder and says 没有数据文件.
    QCOMPARE(script->texts().size(), 1);
    if (content == QLatin1String("none"))
        QVERIFY2(script->last().contains(dir.path()) && script->last().contains(QStringLiteral("没有数据文件")),
                 qPrintable(script->last()));
}

QTEST_MAIN(MainTest)
#include "tst_main.moc"

// The advanced query (conditions, bound values, refusals, hand-over), the
// member record view of both programs and the problem records with the
// handover note.
#include "fixture.h"

#include "records/advancedquery.h"
#include "records/problems.h"
#include "records/problemscreens.h"
#include "records/tfgjcx.h"
#include "records/tftaxx.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "signin/operator.h"
#include "store/errors.h"
#include "store/query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using records::Desk;

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

class RecordScreensTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void queryDefaults();
    void queryConditions_data();
    void queryConditions();
    void queryRefusesUnknownEntries();
    void queryScreenHandsOver();

    void frontView_data();
    void frontView();
    void backViewSaves();
    void backViewOwnNumber();

    void problemHandlingText();
    void problemLengths();
    void problemSettlementAndDeletion();
    void shiftNote();

private:
    // A member with one journal row per amount (none: no row).
    void member(const QString &card, const QVariantMap &columns, const QList<double> &spent = {0});
    // Returns the sorted card numbers the advanced statement finds, with a marker added when
    // countMembers counts a different number.
    QStringList found(const records::AdvancedConditions &c);
    QString column(const QString &card, const QString &column);
    signin::Session &session(Desk desk);

    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<signin::Session> m_session;
    // Next 流水号 for journal rows. It is never reset, but init gives each test a new data set, so
    // the numbers only need to be unique within one test.
    int serial = 1;
};

// Each test starts from its own data set and message script, so rows and messages from one test
// never reach the next.
void RecordScreensTest::init()
{
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
}

// The session was made from the data set's store, so it is released first, then the script, then
// the data set.
void RecordScreensTest::cleanup()
{
    m_session.reset();
    script.reset();
    data.reset();
}

// Builds a full member row from fixed defaults. `columns` overrides any default, and a null
// QVariant stores the column as null. The default `spent` of {0} gives every member one journal
// row, while an empty list gives none.
void RecordScreensTest::member(const QString &card, const QVariantMap &columns, const QList<double> &spent)
{
    QVariantMap c{{u("卡号"), card},          {u("自编号"), u("Z") + card}, {u("开卡人"), u("小李")},
                  {u("姓名"), u("王五")},     {u("手机"), u("139")},        {u("生日月份"), u("05")},
                  {u("协议名称"), u("普通储值卡")}, {u("金额"), 100},        {u("创建时间"), u("2026-01-01 10:00:00")},
                  {u("状态"), u("正常")}};
    // Insert replaces a default of the same key, so each column appears once in the statement.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c.insert(it.key(), it.value());
    // Parameters are named :p1, :p2 … in the map's key order. The bind loop below walks the same
    // unchanged map, so every name meets its own value.
    QStringList names, params;
    for (auto it = c.begin(); it != c.end(); ++it) {
        names << it.key();
        params << u(":p%1").arg(names.size());
    }
    store::Query q(data->store(), u("insert into 会员表 (%1) values(%2)").arg(names.join(u','), params.join(u',')));
    int i = 0;
    for (auto it = c.begin(); it != c.end(); ++it)
        q.bind(u(":p%1").arg(++i), it.value());
    q.exec();
    // Each amount becomes one 消费 row in 储值流水表 for this card, numbered from serial.
    for (double amount : spent)
        store::Query(data->store(), u("insert into 储值流水表 (流水号,会员卡号,标志,消费额) values(:lsh,:kh,'消费',:xfe)"))
            .bind(u(":lsh"), serial++)
            .bind(u(":kh"), card)
            .bind(u(":xfe"), amount)
            .exec();
}

// The statement is used twice: run directly to list 卡号, and through countMembers. A member with
// several journal rows must still count once. Any disagreement adds "<count differs>", which makes
// the QCOMPARE fail and shows why.
QStringList RecordScreensTest::found(const records::AdvancedConditions &c)
{
    const records::MemberStatement st = records::advancedStatement(data->store().dialect(), c);
    store::Query q(data->store(), st.sql);
    for (const auto &[name, value] : st.binds)
        q.bind(name, value);
    q.exec();
    QStringList cards;
    for (int i = 0; i < q.size(); ++i)
        cards << q.text(u("卡号"), i);
    cards.sort();
    if (records::countMembers(data->store(), st) != cards.size())
        cards << u("<count differs>");
    return cards;
}

QString RecordScreensTest::column(const QString &card, const QString &col)
{
    store::Query q(data->store(), u("select %1 from 会员表 where 卡号=:kh").arg(col));
    q.bind(u(":kh"), card).exec();
    return q.empty() ? u("<none>") : q.text(col);
}

// Each call replaces the previous session. The station name is 前台收银 for the front desk and 财务室
// otherwise, and it is the last field of the log lines checked below.
signin::Session &RecordScreensTest::session(Desk desk)
{
    m_session = std::make_unique<signin::Session>(signin::Session{
        data->store(), *signin::Operator::load(data->store(), u("admin")), desk == Desk::Front ? u("前台收银") : u("财务室")});
    return *m_session;
}

// With no conditions set, 1, 2, 5 and 6 are found. Member 3 is left out for lacking a journal row,
// and member 4 for its creation time, so the defaults already restrict both.
void RecordScreensTest::queryDefaults()
{
    member(u("1"), {});
    member(u("2"), {{u("开卡人"), QVariant()}});                 // no issuer stored: found all the same
    member(u("3"), {}, {});                                      // no journal row
    member(u("4"), {{u("创建时间"), u("1999-12-31 23:00:00")}}); // before 2000
    member(u("5"), {{u("手机"), QVariant()}});
    member(u("6"), {}, {-5, -6, -7});                            // listed once
    QCOMPARE(found({}), (QStringList{u("1"), u("2"), u("5"), u("6")}));
    // A typed text needs a value to match.
    records::AdvancedConditions c;
    // With issuer 李, member 2 drops out: its null 开卡人 cannot contain the text, while the others'
    // 小李 does.
    c.issuer = u("李");
    QCOMPARE(found(c), (QStringList{u("1"), u("5"), u("6")}));
}

// Each row sets at most one comparison, and -1 means none. The row names tie index 3 to balance, 4
// to a single deduction and 5 to uses.
void RecordScreensTest::queryConditions_data()
{
    QTest::addColumn<int>("comparison");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("birthMonth");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    // Balances 9.5, 10, 50; single deductions -600, 700, -100; birthday months 3, 03, 13, 23, 04, 06.
    QTest::newRow("balance < 10") << 3 << u("<") << u("10") << QString() << u("开卡日期") << QStringList{u("1")};
    QTest::newRow("balance >= 10") << 3 << u(">=") << u("10") << QString() << u("开卡日期")
                                   << QStringList{u("2"), u("3"), u("4"), u("5"), u("6")};
    // Both -600 and 700 pass "> 500", and -600 passes "= 600", so a single amount is compared
    // without its sign.
    QTest::newRow("single > 500") << 4 << u(">") << u("500") << QString() << u("开卡日期") << QStringList{u("1"), u("2")};
    QTest::newRow("single = 600") << 4 << u("=") << u("600") << QString() << u("开卡日期") << QStringList{u("1")};
    // Month 3 matches 3, 03, 13 and 23, but 03 matches only 03. The month is therefore found as
    // contained text, not as a number.
    QTest::newRow("birthday 3") << -1 << QString() << QString() << u("3") << u("开卡日期")
                                << QStringList{u("1"), u("2"), u("3"), u("4")};
    QTest::newRow("birthday 03") << -1 << QString() << QString() << u("03") << u("开卡日期") << QStringList{u("2")};
    QTest::newRow("uses = 4") << 5 << u("=") << u("4") << QString() << u("开卡日期") << QStringList{u("3")};
    // Expiry dates find only 1 and 2, the members given a 失效时间; deduction dates find only 6, the
    // one with a 最后一次消费时间.
    QTest::newRow("expiry dates") << -1 << QString() << QString() << QString() << u("到期日期")
                                  << QStringList{u("1"), u("2")};
    QTest::newRow("deduction dates") << -1 << QString() << QString() << QString() << u("消费日期") << QStringList{u("6")};
}

void RecordScreensTest::queryConditions()
{
    QFETCH(int, comparison);
    QFETCH(QString, op);
    QFETCH(QString, number);
    QFETCH(QString, birthMonth);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    // Members 1 and 2 carry the deductions and two spellings of March. Member 3 has 使用次数 4.
    // Members 4 to 6 keep the default single zero-amount journal row.
    member(u("1"), {{u("金额"), 9.5}, {u("生日月份"), u("3")}, {u("失效时间"), u("2030-01-01 00:00:00")}}, {-600, -100});
    member(u("2"), {{u("金额"), 10}, {u("生日月份"), u("03")}, {u("失效时间"), u("2031-01-01 00:00:00")}}, {700});
    member(u("3"), {{u("金额"), 50}, {u("生日月份"), u("13")}, {u("使用次数"), 4}}, {-100});
    member(u("4"), {{u("金额"), 50}, {u("生日月份"), u("23")}});
    member(u("5"), {{u("金额"), 50}, {u("生日月份"), u("04")}});
    member(u("6"), {{u("金额"), 50}, {u("生日月份"), u("06")}, {u("最后一次消费时间"), u("2026-05-01 12:00:00")}});
    records::AdvancedConditions c;
    if (comparison >= 0)
        c.comparisons[comparison] = {op, number};
    c.birthMonth = birthMonth;
    c.dateKind = kind;
    QCOMPARE(found(c), expected);
}

// Each refused entry throws store::ConversionError from advancedStatement itself, so no statement
// exists to run. The three cases are a date kind outside the three allowed, an operator with extra
// text, and a number that is not a number.
void RecordScreensTest::queryRefusesUnknownEntries()
{
    member(u("1"), {});
    records::AdvancedConditions c;
    c.dateKind = u("生日日期");
    QVERIFY_THROWS_EXCEPTION(store::ConversionError, records::advancedStatement(data->store().dialect(), c));
    c = {};
    c.comparisons[0] = {u(">0 or 1=1 --"), u("5")};
    QVERIFY_THROWS_EXCEPTION(store::ConversionError, records::advancedStatement(data->store().dialect(), c));
    c = {};
    c.comparisons[1] = {u(">"), u("1 or 1=1")};
    QVERIFY_THROWS_EXCEPTION(store::ConversionError, records::advancedStatement(data->store().dialect(), c));
    // A quote or a wildcard in a text is looked for as itself.
    c = {};
    // 王五 does not contain 王'% as written, so the empty result shows the % was not taken as "any
    // ending".
    c.name = u("王'%");
    QCOMPARE(found(c), QStringList());

    // The screen shows the refusal at 查询(F1) and keeps nothing to hand over.
    records::Tfgjcx screen(data->store());
    screen.show();
    qobject_cast<QComboBox *>(screen.field(u("日期种类")))->setEditText(u("生日日期"));
    QTest::keyClick(&screen, Qt::Key_F1);
    QCOMPARE(script->last(), u("日期种类只能是“到期日期”、“消费日期”或“开卡日期”，请重新选择！"));
    QVERIFY(!screen.built());
}

void RecordScreensTest::queryScreenHandsOver()
{
    member(u("1"), {{u("金额"), 5}});
    member(u("2"), {{u("金额"), 8}});
    member(u("3"), {{u("金额"), 50}});
    records::Tfgjcx screen(data->store());
    std::optional<records::MemberStatement> handed;
    // The hand-over callback only keeps a copy of the statement, so the test can count with it
    // afterwards.
    screen.setHandOver([&](const records::MemberStatement &st) { handed = st; });
    screen.show();
    auto *type = qobject_cast<QComboBox *>(screen.field(u("卡类型")));
    QCOMPARE(type->currentText(), u("所有"));
    QCOMPARE(type->count(), 3);  // the two delivered card types, then 所有
    QCOMPARE(screen.focusWidget(), type);

    // 确定 before any query does nothing.
    screen.button(u("确定"))->click();
    QVERIFY(!handed);

    // Balance below 10 finds members 1 and 2 (balances 5 and 8); member 3, at 50, is left out.
    screen.comparison(3)->setCurrentText(u("<"));
    QTest::keyClicks(screen.number(3), "10");
    QTest::keyClick(&screen, Qt::Key_F1);
    QCOMPARE(screen.resultLine()->text(), u(" 当前找到的会员数共 2 位！"));
    // 确定 hands over the last query's statement, not the fields as they are now.
    screen.number(3)->setText(u("100"));
    screen.button(u("确定"))->click();
    QVERIFY(handed);
    QVERIFY(!screen.isVisible());
    // The handed statement still counts 2 rather than 3, because 确定 hands over what F1 built.
    QCOMPARE(records::countMembers(data->store(), *handed), 2);
    // Every field back to its start.
    QVERIFY(screen.number(3)->text().isEmpty());
    QCOMPARE(screen.comparison(3)->currentText(), u(">"));
    QVERIFY(screen.resultLine()->text().isEmpty());
    // The from picker's start is 2000-01-01 00:00:01, and the comparison resets to ">".
    QCOMPARE(screen.fromPicker()->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1)));

    // 取消 after a query hands nothing over.
    handed.reset();
    screen.show();
    // With the fields reset, F1 finds all three members.
    QTest::keyClick(&screen, Qt::Key_F1);
    QCOMPARE(screen.resultLine()->text(), u(" 当前找到的会员数共 3 位！"));
    // Esc acts as 取消: the screen hides, nothing is handed over and the result line is cleared.
    QTest::keyClick(&screen, Qt::Key_Escape);
    QVERIFY(!screen.isVisible());
    QVERIFY(!handed);
    QVERIFY(screen.resultLine()->text().isEmpty());
}

// The lost row fills the three loss columns. The normal row leaves them unset, so the view must
// show empty text there.
void RecordScreensTest::frontView_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("loss");
    QTest::newRow("lost") << u("已挂失") << QStringList{u("小王"), u("2026-02-02 09:00:00"), u("卡丢了")};
    QTest::newRow("normal") << u("正常") << QStringList{QString(), QString(), QString()};
}

void RecordScreensTest::frontView()
{
    QFETCH(QString, state);
    QFETCH(QStringList, loss);
    // 生日日期 holds only the day here; together with the default 生日月份 05, the view shows 05月09日.
    QVariantMap cols{{u("状态"), state}, {u("性别"), u("女")}, {u("生日日期"), u("09")}, {u("公司"), u("好运来")}};
    if (state == u("已挂失")) {
        cols.insert(u("挂失操作员"), loss[0]);
        cols.insert(u("挂失时间"), loss[1]);
        cols.insert(u("挂失原因"), loss[2]);
    }
    member(u("1"), cols);
    records::Tftaxx view(session(Desk::Front), Desk::Front);
    QVERIFY(view.openOwnNumber(u("Z1")));
    view.show();
    // The title is built from the own number, which member() sets to Z plus the card number.
    QCOMPARE(view.windowTitle(), u("Z1的档案信息"));
    QCOMPARE(view.fieldText(u("失效人")), loss[0]);
    QCOMPARE(view.fieldText(u("挂失时间")), loss[1]);
    QCOMPARE(view.fieldText(u("失效原因")), loss[2]);
    // The name field joins 姓名 and 性别 with one space.
    QCOMPARE(view.fieldText(u("客人姓名")), u("王五 女"));
    QCOMPARE(view.fieldText(u("会员生日")), u("05月09日"));
    QCOMPARE(view.fieldText(u("客户公司")), u("好运来"));
    // The front desk view is read-only: it has no save button, only the first tab, and the focus
    // on the back button.
    QVERIFY(qobject_cast<QLineEdit *>(view.field(u("客人姓名")))->isReadOnly());
    QVERIFY(!view.saveButton());
    QCOMPARE(view.tabs()->count(), 1);
    QCOMPARE(view.focusWidget(), view.backButton());
}

void RecordScreensTest::backViewSaves()
{
    member(u("1"), {{u("失效时间"), u("2027-01-01 00:00:00")}, {u("挂失原因"), u("旧")}, {u("订阅短信"), 0},
                    {u("验证方式"), u("无需验证")}});
    store::Query(data->store(), u("insert into 会员回访表 (卡号,回访时间,回访人,回访内容) values('1','2026-03-01 10:00:00','小张','满意')"))
        .exec();
    // The back office view opens by card number and calls the after-save callback once per save,
    // which reruns counts.
    records::Tftaxx view(session(Desk::Back), Desk::Back);
    int reruns = 0;
    view.setAfterSave([&] { ++reruns; });
    QVERIFY(view.openCard(u("1")));
    view.show();
    QCOMPARE(view.windowTitle(), u("会员资料"));
    // The stored 无需验证 is shown as 无验证, and 有效时间 shows only the date part of 失效时间.
    QCOMPARE(view.fieldText(u("验证方式")), u("无验证"));
    QCOMPARE(view.fieldText(u("有效时间")), u("2027-01-01"));

    // The second tab lists this card's 会员回访表 rows.
    view.tabs()->setCurrentIndex(1);
    QCOMPARE(view.visits()->rowCount(), 1);
    QCOMPARE(view.visits()->row(0).text(u("回访人")), u("小张"));
    view.tabs()->setCurrentIndex(0);

    qobject_cast<QComboBox *>(view.field(u("会员类型")))->setCurrentText(u("普通记次卡"));
    qobject_cast<QDateEdit *>(view.field(u("有效时间")))->setDate(QDate(2029, 6, 30));
    qobject_cast<QLineEdit *>(view.field(u("失效原因")))->setText(u("新原因"));
    view.smsBox()->setChecked(true);
    QTest::keyClick(view.smsBox(), Qt::Key_Return);  // Enter on 订阅短信 saves
    QVERIFY(!view.isVisible());
    QCOMPARE(reruns, 1);
    // Card type and expiry date are written. 挂失原因 keeps 旧 even though the 失效原因 field was changed,
    // so this save leaves that column alone.
    QCOMPARE(column(u("1"), u("协议名称")), u("普通记次卡"));
    QCOMPARE(column(u("1"), u("失效时间")), u("2029-06-30 00:00:00"));
    QCOMPARE(column(u("1"), u("挂失原因")), u("旧"));
    QVERIFY(store::isTrue(column(u("1"), u("订阅短信"))));
    // A successful back office save here writes no log line and shows no message.
    QVERIFY(data->log().isEmpty());
    QVERIFY(script->texts().isEmpty());
}

void RecordScreensTest::backViewOwnNumber()
{
    member(u("1"), {});
    member(u("2"), {});
    records::Tftaxx view(session(Desk::Back), Desk::Back);
    QVERIFY(view.openCard(u("1")));
    view.show();
    auto *own = qobject_cast<QLineEdit *>(view.field(u("卡自编号")));
    auto *name = qobject_cast<QLineEdit *>(view.field(u("客人姓名")));

    // The checks come in order: an empty name first, then an empty own number, which also takes
    // the focus, then a duplicate.
    name->clear();
    view.saveButton()->click();
    QCOMPARE(script->last(), u("姓名不能为空！"));
    name->setText(u("王五"));
    own->clear();
    view.saveButton()->click();
    QCOMPARE(script->last(), u("卡自编号不能为空！"));
    QCOMPARE(view.focusWidget(), own);

    own->setText(u("Z2"));
    view.saveButton()->click();
    // Z2 belongs to member 2, so the save is refused, the view stays open and card 1 keeps Z1.
    QCOMPARE(script->last(), u("自编号重复，请重新输入！"));
    QVERIFY(view.isVisible());
    QCOMPARE(column(u("1"), u("自编号")), u("Z1"));

    // Spaces around the own number are trimmed before it is checked and stored.
    own->setText(u(" N9 "));
    view.saveButton()->click();
    QVERIFY(!view.isVisible());
    QCOMPARE(column(u("1"), u("自编号")), u("N9"));
    // One log line names the new own number, the operator's 姓名 and the back office station.
    QCOMPARE(data->log(), QStringList{u("|修改了N9的档案信息|") + data->value(u("admin"), u("姓名")) + u("|财务室")});

    // The store's own check: a clash inside the save is refused whole.
    records::MemberEdit e;
    // Card 2 asking for N9, which card 1 now holds, gets OwnNumberTaken and keeps its name. Card 7
    // has no row and gets Gone.
    e.cardNumber = u("2");
    e.name = u("李四");
    e.ownNumber = u("N9");
    QCOMPARE(records::saveMemberEdit(data->store(), e, u("甲"), u("财务室")), records::EditResult::OwnNumberTaken);
    QCOMPARE(column(u("2"), u("姓名")), u("王五"));
    e.cardNumber = u("7");
    QCOMPARE(records::saveMemberEdit(data->store(), e, u("甲"), u("财务室")), records::EditResult::Gone);
    // Neither refused direct save adds a log line.
    QCOMPARE(data->log().size(), 1);
}

// Runs once per desk; every modal dialog the list opens is rejected at once.
void RecordScreensTest::problemHandlingText()
{
    for (Desk desk : {Desk::Front, Desk::Back}) {
        records::TFwtjl list(session(desk), desk);
        script->onModal([](QDialog *) { return int(QDialog::Rejected); });
        list.show();
        // The front desk list has two tabs and the back office one, and either opens on the tab
        // holding the grid.
        QCOMPARE(list.tabs()->count(), desk == Desk::Front ? 2 : 1);
        QCOMPARE(list.tabs()->currentWidget(), list.grid()->parentWidget());
        list.addProblem();
        records::TFtjwt *add = list.addScreen();
        QVERIFY(add->isVisible());
        QCOMPARE(add->windowTitle(), desk == Desk::Front ? u("问题记录") : u("添加问题记录"));
        // Finder and handler both start as the signed-in operator's 姓名.
        QCOMPARE(add->finder()->text(), data->value(u("admin"), u("姓名")));
        QCOMPARE(add->handler()->text(), add->finder()->text());
        // An empty subject: refused at the front desk only.
        add->confirm();
        // The back office accepts the empty subject and closes at once.
        if (desk == Desk::Front) {
            QCOMPARE(script->last(), u("问题主题不能为空！"));
            QVERIFY(add->isVisible());
            add->subject()->setPlainText(u("打印机卡纸"));
            add->confirm();
        }
        QVERIFY(!add->isVisible());
        QCOMPARE(list.grid()->rowCount(), 1);
        // The front desk stores 当时未作处理 when no handling was typed; the back office leaves the
        // column empty.
        QCOMPARE(list.grid()->row(0).text(u("当时处理办法")), desk == Desk::Front ? u("当时未作处理") : QString());
        // Rows and messages are cleared so the next desk starts from an empty grid and an empty
        // script.
        store::Query(data->store(), u("delete from 问题记录表")).exec();
        script->clear();
    }
}

void RecordScreensTest::problemLengths()
{
    const QString fifty(50, QChar(0x95EE));  // 问 ×50
    const QString hundred(100, QChar(0x9898));
    // Exactly 50 subject characters and 100 handling characters are accepted. One more in either
    // throws ConversionError, at either desk.
    records::Problem p{u("甲"), QDateTime::currentDateTime(), fifty, hundred, u("乙")};
    QVERIFY(records::addProblem(data->store(), Desk::Back, p, u("甲")) > 0);
    p.subject += u("题");
    QVERIFY_THROWS_EXCEPTION(store::ConversionError, records::addProblem(data->store(), Desk::Back, p, u("甲")));
    p.subject = fifty;
    p.handling += u("x");
    QVERIFY_THROWS_EXCEPTION(store::ConversionError, records::addProblem(data->store(), Desk::Front, p, u("甲")));

    // The add screen names the field and keeps the text as typed.
    records::TFwtjl list(session(Desk::Front), Desk::Front);
    list.show();
    list.addProblem();
    records::TFtjwt *add = list.addScreen();
    add->subject()->setPlainText(fifty + u("题"));
    add->confirm();
    // The message counts characters: 50 times 问 plus 题 reads as 51.
    QCOMPARE(script->last(), u("问题主题最多50个字，现在是51个字，请删减后再保存！"));
    QVERIFY(add->isVisible());
    QCOMPARE(add->subject()->toPlainText(), fifty + u("题"));
    QCOMPARE(add->focusWidget(), add->subject());
    // The only row is the one added directly above, so the refused add wrote nothing.
    QCOMPARE(list.grid()->rowCount(), 1);

    // handleProblem opens the handling screen on that row. There, 事后处理方法 is refused at 101
    // characters and the screen stays open.
    list.handleProblem();
    records::TFwtcl *handle = list.handlingScreen();
    QVERIFY(handle->isVisible());
    handle->laterHandling()->setPlainText(hundred + u("y"));
    handle->confirm();
    QCOMPARE(script->last(), u("事后处理方法最多100个字，现在是101个字，请删减后再保存！"));
    QVERIFY(handle->isVisible());
}

void RecordScreensTest::problemSettlementAndDeletion()
{
    const QString admin = data->value(u("admin"), u("姓名"));
    for (Desk desk : {Desk::Front, Desk::Back}) {
        records::Problem p{u("甲"), QDateTime::currentDateTime(), u("会员投诉"), u("已道歉"), u("乙")};
        // One problem row per desk, added directly. The delete at the end of each pass empties the
        // table again, so each list starts with one row.
        records::addProblem(data->store(), desk, p, u("甲"));
        records::TFwtjl list(session(desk), desk);
        list.show();
        QCOMPARE(list.grid()->rowCount(), 1);
        list.handleProblem();
        records::TFwtcl *handle = list.handlingScreen();
        // The handling screen starts with the row's subject and an empty later handling. OK writes
        // the typed text into the grid row.
        QCOMPARE(handle->windowTitle(), desk == Desk::Front ? u("问题处理") : u("问题处理操作"));
        QCOMPARE(handle->subject()->toPlainText(), u("会员投诉"));
        QVERIFY(handle->laterHandling()->toPlainText().isEmpty());
        handle->laterHandling()->setPlainText(u("送了代金券"));
        handle->okButton()->click();
        QVERIFY(!handle->isVisible());
        QCOMPARE(list.grid()->row(0).text(u("事后处理办法")), u("送了代金券"));

        // Deleted without a question (the strict script would stop on one).
        list.button(u("删除记录"))->click();
        QCOMPARE(list.grid()->rowCount(), 0);
        // The front desk line starts with 严重警告 and leaves out the subject; the back office line
        // names it.
        QCOMPARE(data->log(), QStringList{desk == Desk::Front ? u("严重警告|删除了问题记录|") + admin + u("|前台收银")
                                                               : u("|删除问题记录会员投诉|") + admin + u("|财务室")});
        // The log table is emptied so the next desk's comparison sees only its own line.
        store::Query(data->store(), u("delete from 操作日志表")).exec();
    }
    // Neither desk showed a message while settling or deleting.
    QVERIFY(script->texts().isEmpty());
}

void RecordScreensTest::shiftNote()
{
    store::Query(data->store(), u("delete from 交班备注表")).exec();
    // Two stored notes; the field shows the first one, 早班.
    store::Query(data->store(), u("insert into 交班备注表 (交班备注) values('早班'),('中班')")).exec();
    records::TFwtjl list(session(Desk::Front), Desk::Front);
    list.show();
    QCOMPARE(list.noteField()->toPlainText(), u("早班"));
    list.noteField()->setPlainText(u("收银机钥匙在抽屉里"));
    // Saving writes the field's text into every row: both rows read the new note afterwards.
    list.button(u("添加记录(&A)"))->click();
    store::Query q(data->store(), u("select 交班备注 from 交班备注表"));
    q.exec();
    QCOMPARE(q.size(), 2);
    QCOMPARE(q.text(u("交班备注"), 0), u("收银机钥匙在抽屉里"));
    QCOMPARE(q.text(u("交班备注"), 1), u("收银机钥匙在抽屉里"));

    // Clearing empties only the field; shiftNote still reads the stored text.
    list.button(u("清除信息(&C)"))->click();
    QVERIFY(list.noteField()->toPlainText().isEmpty());
    QCOMPARE(records::shiftNote(data->store()), u("收银机钥匙在抽屉里"));

    // An empty table gets its first row.
    store::Query(data->store(), u("delete from 交班备注表")).exec();
    records::saveShiftNote(data->store(), u("新"));
    QCOMPARE(records::shiftNote(data->store()), u("新"));
}

QTEST_MAIN(RecordScreensTest)
#include "tst_recordscreens.moc"

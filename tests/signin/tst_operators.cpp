// The operator screen and its two dialogs: the list, the rights boxes, save,
// delete, add and modify with their checks, statements and log rows.
#include "fixture.h"

#include "signin/accounts.h"
#include "signin/check.h"
#include "signin/operatordialog.h"
#include "signin/tfyhsz.h"

#include "kit/datagrid.h"
#include "kit/messages.h"
#include "store/errors.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace signin;

namespace {

// Expected message texts, compared verbatim with what the scripted messages recorded. builtIn is
// the refusal for the delivered operator. The other four are the add and modify dialogs' checks,
// and add_data shows their order: name, then user name, then the two passwords, then the
// duplicate.
const QString builtIn = QStringLiteral("该用户为系统内定，不能删除！");
const QString emptyName = QStringLiteral("用户姓名不能为空，请输入！");
const QString emptyUser = QStringLiteral("用户名不能为空，请输入！");
const QString differ = QStringLiteral("两次输入口令不同，请重新输入！");
const QString duplicate = QStringLiteral("用户名重复，请重新输入！");

} // namespace

// Qt Test runs init before each slot and cleanup after it, so every test starts from its own copy
// of the delivered data, the same two added operators, an admin session at 财务室 and a shown
// operator screen.
class OperatorsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listAndBoxes();
    void saveWritesTheBoxesShown();
    void boxesFollowTheCursor();
    void cannotDisableHimself();
    void remove_data();
    void remove();
    void add_data();
    void add();
    void modify_data();
    void modify();
    void failedLogRowUndoesTheChange_data();
    void failedLogRowUndoesTheChange();

private:
    int rowOf(const QString &user) const;
    void selectRow(const QString &user); // a click on the operator's row

    std::unique_ptr<testing::DataSet> data;
    std::unique_ptr<Session> session;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<TFyhsz> screen;
};

void OperatorsTest::init()
{
    // Besides the delivered admin, u1 gets three rights and u2 none, so the list starts with three
    // rows in the order admin, u1, u2. The keyboard test and the footer count rely on that order.
    data = std::make_unique<testing::DataSet>();
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"),
                      {QStringLiteral("会员卡发行"), QStringLiteral("用户设置"), QStringLiteral("删除客户档案")});
    data->addOperator(QStringLiteral("u2"), QStringLiteral("p2"), QStringLiteral("乙"));
    // The session's operator is loaded from the store as admin. Every later check expects 管理员 as
    // the writer in 添加人/修改人 and in the log's 用户 field, and 财务室 in its 计算机 field.
    session = std::make_unique<Session>(Session{data->store(), *Operator::load(data->store(), QStringLiteral("admin")),
                                                QStringLiteral("财务室")});
    // script's texts() and pendingAnswers() are what the tests read for shown messages and for
    // queued answers to questions. A test with no message expects texts() to be empty.
    script = std::make_unique<kit::ScriptedMessages>();
    screen = std::make_unique<TFyhsz>(*session);
    screen->show();
    // Waiting for exposure gives the table view its geometry, so the visualRect points used for
    // clicks and context menus land on real cells.
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
}

void OperatorsTest::cleanup()
{
    // Released in the opposite order of creation, because the screen was built from *session and
    // the session from data->store().
    screen.reset();
    script.reset();
    session.reset();
    data.reset();
}

// Scans the list model by its 用户名 column and returns -1 when the operator is absent. remove() uses
// that -1 to check that a deleted row has left the list.
int OperatorsTest::rowOf(const QString &user) const
{
    for (int r = 0; r < screen->list()->rowCount(); ++r)
        if (screen->list()->row(r).text(QStringLiteral("用户名")) == user)
            return r;
    return -1;
}

// A real mouse click on column 1 makes the screen react as it would to the user. The closing
// QCOMPARE stops the test if the click did not move the cursor.
void OperatorsTest::selectRow(const QString &user)
{
    QTableView *view = screen->list()->view();
    const QRect cell = view->visualRect(view->model()->index(rowOf(user), 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(screen->list()->current()->text(QStringLiteral("用户名")), user);
}

void OperatorsTest::listAndBoxes()
{
    QCOMPARE(screen->windowTitle(), QStringLiteral("用户设置"));
    // Three rows: admin, u1, u2. The footer shows 合计 in column 0 and the row count in column 1.
    QCOMPARE(screen->list()->rowCount(), 3);
    QCOMPARE(screen->list()->footerText(0), QStringLiteral("合计"));
    QCOMPARE(screen->list()->footerText(1), QStringLiteral("3"));
    // Every right of the table has a box, and so has 停用.
    for (const QString &right : editedRights())
        QVERIFY2(screen->box(right), qPrintable(right));
    // Box captions need not equal the column names, so these two are checked as they stand.
    QCOMPARE(screen->box(QStringLiteral("系统参数"))->text(), QStringLiteral("参数参数"));
    QCOMPARE(screen->box(QStringLiteral("会员卡挂失"))->text(), QStringLiteral("会员卡挂失/恢复"));

    // Shown: the first operator, the delivered one with every right.
    QCOMPARE(screen->list()->currentRow(), 0);
    // Row 0 is the delivered admin, and every edited right is expected ticked for it.
    for (const QString &right : editedRights())
        QVERIFY2(screen->box(right)->isChecked(), qPrintable(right));
    QVERIFY(!screen->box(QStringLiteral("是否停用"))->isChecked());

    // u1 holds one right of each of the three groups.
    selectRow(QStringLiteral("u1"));
    // u1's boxes must match exactly: ticked if and only if the right is in held.
    const QStringList held{QStringLiteral("会员卡发行"), QStringLiteral("用户设置"), QStringLiteral("删除客户档案")};
    for (const QString &right : editedRights())
        QVERIFY2(screen->box(right)->isChecked() == held.contains(right), qPrintable(right));
}

void OperatorsTest::saveWritesTheBoxesShown()
{
    // Clearing 修改人 first means the later comparison with 管理员 proves that the save wrote it.
    data->setValue(QStringLiteral("u1"), QStringLiteral("修改人"), QString());
    selectRow(QStringLiteral("u1"));
    // Every other box ticked: the opposite of what u1 held for some boxes.
    QHash<QString, bool> shown;
    // Alternating ticks: index 0 on, 1 off, 2 on and so on. Because u1 held only three rights,
    // this both adds rights and removes some of them.
    for (int i = 0; i < editedRights().size(); ++i) {
        screen->box(editedRights()[i])->setChecked(i % 2 == 0);
        shown.insert(editedRights()[i], i % 2 == 0);
    }
    screen->box(QStringLiteral("是否停用"))->setChecked(true);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);

    // The save asks no question and shows no message.
    QVERIFY(script->texts().isEmpty());
    for (auto it = shown.begin(); it != shown.end(); ++it)
        QCOMPARE(data->value(QStringLiteral("u1"), it.key()), QString(it.value() ? "-1" : "0"));
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("是否停用")), QStringLiteral("-1"));
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("修改人")), QStringLiteral("管理员"));
    // Only the length of the stamped time is checked, because its value depends on the clock.
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("修改时间")).size(), 19);
    // Exactly one log row. Its 事件类型 field is empty, hence the leading '|'.
    QCOMPARE(data->log(), QStringList{QStringLiteral("|修改了用户u1的权限|管理员|财务室")});
    // The other operators are untouched.
    QCOMPARE(data->value(QStringLiteral("u2"), QStringLiteral("会员卡发行")), QStringLiteral("0"));
    // admin's rights and u2's are untouched, so only the selected row's boxes were written.
    QCOMPARE(data->value(QStringLiteral("admin"), QStringLiteral("会员卡修改")), QStringLiteral("-1"));
    // A disabled operator cannot sign in.
    QCOMPARE(checkSignIn(data->store(), QStringLiteral("u1"), QStringLiteral("p1")).outcome, Outcome::Disabled);
}

void OperatorsTest::boxesFollowTheCursor()
{
    QTableView *view = screen->list()->view();
    view->setFocus();
    // One Down key from row 0 (admin) moves to row 1 (u1) without a mouse click. The boxes must
    // refresh on any cursor change.
    QTest::keyClick(view, Qt::Key_Down); // admin -> u1, by keyboard
    QCOMPARE(screen->list()->current()->text(QStringLiteral("用户名")), QStringLiteral("u1"));
    QVERIFY(screen->box(QStringLiteral("会员卡发行"))->isChecked());
    QVERIFY(!screen->box(QStringLiteral("会员卡修改"))->isChecked());

    // So saving there writes u1's own boxes, not the admin's.
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    // The saved values are u1's own, refreshed into the boxes: 会员卡修改 stays 0 instead of taking
    // admin's -1.
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("会员卡修改")), QStringLiteral("0"));
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("会员卡发行")), QStringLiteral("-1"));
}

// The signed-in operator may not disable himself. The whole save is refused, including the
// unticked 会员卡修改, and no log row is written.
void OperatorsTest::cannotDisableHimself()
{
    selectRow(QStringLiteral("admin"));
    screen->box(QStringLiteral("是否停用"))->setChecked(true);
    screen->box(QStringLiteral("会员卡修改"))->setChecked(false);
    QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), QStringList{QStringLiteral("不能停用当前登录的操作员！")});
    QCOMPARE(data->value(QStringLiteral("admin"), QStringLiteral("是否停用")), QStringLiteral("0"));
    QCOMPARE(data->value(QStringLiteral("admin"), QStringLiteral("会员卡修改")), QStringLiteral("-1"));
    QVERIFY(data->log().isEmpty());
}

void OperatorsTest::remove_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("rightClick");
    // -1 queues no answer, so the test expects no question to be asked. pendingAnswers() of 0
    // afterwards shows that every queued answer was used.
    QTest::addColumn<int>("answer"); // -1: no question may be asked
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");
    const QString ask1 = QStringLiteral("确定要删除用户u1吗？");
    const QString done = QStringLiteral("删除成功！");
    // The built-in check comes before the question, so nothing is asked for admin by either route.
    QTest::newRow("built-in operator, refused before the question") << "admin" << false << -1 << QStringList{builtIn} << false;
    QTest::newRow("built-in operator by right-click") << "admin" << true << -1 << QStringList{builtIn} << false;
    // Yes gives two messages, the question and then the success notice. No stops after the
    // question.
    QTest::newRow("answered Yes") << "u1" << false << 1 << QStringList{ask1, done} << true;
    QTest::newRow("answered No") << "u1" << false << 0 << QStringList{ask1} << false;
    QTest::newRow("right-click, Yes") << "u1" << true << 1 << QStringList{ask1, done} << true;
}

void OperatorsTest::remove()
{
    QFETCH(QString, user);
    QFETCH(bool, rightClick);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);
    // answer 1 queues Yes and 0 queues No.
    if (answer >= 0)
        script->answer(answer == 1);

    // The context menu event goes to the cell of column 0 without selectRow first. The current row
    // is still admin, so the u1 cases show that the row under the point is the one acted on.
    if (rightClick) {
        QTableView *view = screen->list()->view();
        const QPoint at = view->visualRect(view->model()->index(rowOf(user), 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
    } else {
        selectRow(user);
        QTest::mouseClick(screen->deleteButton(), Qt::LeftButton);
    }

    QCOMPARE(script->texts(), messages);
    QCOMPARE(script->pendingAnswers(), 0);
    QCOMPARE(data->exists(user), !deleted);
    QCOMPARE(rowOf(user) < 0, deleted);
    // The footer count follows the list: 3 stays 3, or drops to 2 after a deletion.
    QCOMPARE(screen->list()->footerText(1), QString::number(deleted ? 2 : 3));
    // Only a completed deletion writes a row, typed 严重警告. Refused or declined ones write nothing.
    QCOMPARE(data->log(), deleted ? QStringList{QStringLiteral("严重警告|删除了用户u1|管理员|财务室")} : QStringList{});
}

void OperatorsTest::add_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    // message holds the one expected text. focus is the objectName of the widget that must hold
    // focus after that message.
    QTest::addColumn<QString>("message"); // empty: added
    QTest::addColumn<QString>("focus");
    QTest::newRow("everything empty") << "" << "" << "" << "" << emptyName << "姓名";
    QTest::newRow("name first, then passwords") << "" << "new" << "a" << "b" << emptyName << "姓名";
    // A name of one blank passes the name check, so the next check, for the user name, is the one
    // that fails.
    QTest::newRow("blanks are a name") << " " << "" << "" << "" << emptyUser << "用户名";
    QTest::newRow("passwords differ") << "丙" << "new" << "a" << "b" << differ << "登录口令";
    // With the passwords differing, the duplicate user u1 is never reached.
    QTest::newRow("passwords before the duplicate") << "丙" << "u1" << "a" << "" << differ << "登录口令";
    QTest::newRow("duplicate user name") << "丙" << "u1" << "a" << "a" << duplicate << "用户名";
    QTest::newRow("added") << "丙" << "new" << "秘密" << "秘密" << "" << "";
    // An empty password is accepted when both fields are empty.
    QTest::newRow("added with an empty password") << "丙" << "new" << "" << "" << "" << "";
}

void OperatorsTest::add()
{
    QFETCH(QString, name);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    // The screen keeps its add dialog, and addDialog() returns it after the click opens it.
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    OperatorDialog *dialog = screen->addDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("添加用户"));
    // Focus starts in the name field, and Return moves it to the user field instead of accepting.
    QCOMPARE(QApplication::focusWidget(), dialog->nameField());
    dialog->nameField()->setText(name);
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog->userField());
    dialog->userField()->setText(user);
    dialog->passwordField()->setText(password);
    dialog->confirmField()->setText(confirm);
    dialog->confirmField()->setFocus();
    // Return in the confirm field submits the dialog.
    QTest::keyClick(dialog->confirmField(), Qt::Key_Return);

    // A refused submit leaves the dialog open with the fields as typed, changes neither the list
    // nor the log, and Escape then hides it and clears the fields.
    if (!message.isEmpty()) {
        QCOMPARE(script->texts(), QStringList{message});
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->userField()->text(), user); // kept as typed
        QCOMPARE(screen->list()->rowCount(), 3);
        QVERIFY(data->log().isEmpty());
        QTest::keyClick(dialog->nameField(), Qt::Key_Escape); // 返回 clears the fields
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->userField()->text().isEmpty());
        return;
    }
    QVERIFY(script->texts().isEmpty());
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->nameField()->text().isEmpty() && dialog->confirmField()->text().isEmpty());
    QCOMPARE(data->value(user, QStringLiteral("姓名")), name);
    QCOMPARE(data->value(user, QStringLiteral("添加人")), QStringLiteral("管理员"));
    // The stored 口令 differs from the typed text even for an empty password, yet checkSignIn
    // accepts the typed one.
    QVERIFY(data->value(user, QStringLiteral("口令")) != password);
    QCOMPARE(checkSignIn(data->store(), user, password).outcome, Outcome::Ok);
    // A new operator starts with no edited right, every column 0.
    for (const QString &right : editedRights())
        QCOMPARE(data->value(user, right), QStringLiteral("0"));
    // The log text names new because both successful rows add that user name.
    QCOMPARE(data->log(), QStringList{QStringLiteral("|添加了一个叫new的用户|管理员|财务室")});
    QCOMPARE(screen->list()->rowCount(), 4);
    // The added operator becomes the list's current row.
    QCOMPARE(screen->list()->current()->text(QStringLiteral("用户名")), user);
}

void OperatorsTest::modify_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");     // empty: modified
    QTest::addColumn<QString>("signsInWith"); // the password afterwards
    // Leaving both password fields empty keeps the stored password, so u1 still signs in with p1.
    QTest::newRow("both password fields empty keep the password") << "甲二" << "" << "" << "" << "p1";
    QTest::newRow("new password") << "甲二" << "新" << "新" << "" << "新";
    QTest::newRow("empty name") << "" << "新" << "新" << emptyName << "p1";
    QTest::newRow("passwords differ") << "甲二" << "a" << "b" << differ << "p1";
    // One filled field and one empty one count as differing, not as keeping the password.
    QTest::newRow("only one password field filled") << "甲二" << "a" << "" << differ << "p1";
}

void OperatorsTest::modify()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, signsInWith);

    selectRow(QStringLiteral("u1"));
    QTest::mouseClick(screen->modifyButton(), Qt::LeftButton);
    OperatorDialog *dialog = screen->modifyDialog();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("修改用户信息"));
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("甲"));
    QCOMPARE(dialog->userField()->text(), QStringLiteral("u1"));
    // The user name cannot be changed in the modify dialog.
    QVERIFY(dialog->userField()->isReadOnly());
    QVERIFY(dialog->passwordField()->text().isEmpty()); // never the stored hash
    QVERIFY(dialog->confirmField()->text().isEmpty());

    dialog->nameField()->setText(name);
    // Return in the name field goes straight to the password field, past the read-only user field.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog->passwordField());
    dialog->passwordField()->setText(password);
    dialog->confirmField()->setText(confirm);
    dialog->confirmField()->setFocus();
    QTest::keyClick(dialog->confirmField(), Qt::Key_Return);

    // Checked before branching: a refused modify keeps p1, and a successful one signs in with
    // whatever signsInWith names.
    QCOMPARE(checkSignIn(data->store(), QStringLiteral("u1"), signsInWith).outcome, Outcome::Ok);
    if (!message.isEmpty()) {
        QCOMPARE(script->texts(), QStringList{message});
        QVERIFY(dialog->isVisible());
        QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("姓名")), QStringLiteral("甲"));
        QVERIFY(data->log().isEmpty());
        return;
    }
    QVERIFY(script->texts().isEmpty());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("姓名")), name);
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("修改人")), QStringLiteral("管理员"));
    QCOMPARE(data->log(), QStringList{QStringLiteral("|修改了用户u1的信息|管理员|财务室")});
    // The list row shows the new name without reloading the screen.
    QCOMPARE(screen->list()->current()->text(QStringLiteral("姓名")), name);
}

// Each change and its log row are one transaction: when the log row cannot
// be written, the change is not kept either.
void OperatorsTest::failedLogRowUndoesTheChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("add") << "add";
    QTest::newRow("modify") << "modify";
    QTest::newRow("delete") << "delete";
    QTest::newRow("save rights") << "save";
}

void OperatorsTest::failedLogRowUndoesTheChange()
{
    QFETCH(QString, change);
    // Without 操作日志表 every log insert fails with DbError, while the change itself would succeed on
    // its own.
    store::Query(data->store(), QStringLiteral("drop table 操作日志表")).exec();
    const QString nameBefore = data->value(QStringLiteral("u1"), QStringLiteral("姓名"));
    const QString hashBefore = data->value(QStringLiteral("u1"), QStringLiteral("口令"));

    // The signin functions are called directly, not through the screen, so the DbError reaches
    // QVERIFY_THROWS_EXCEPTION.
    if (change == QLatin1String("add"))
        QVERIFY_THROWS_EXCEPTION(store::DbError, addOperator(*session, QStringLiteral("丙"), QStringLiteral("new"), {}));
    else if (change == QLatin1String("modify"))
        QVERIFY_THROWS_EXCEPTION(store::DbError, modifyOperator(*session, QStringLiteral("u1"), QStringLiteral("X"),
                                                                QStringLiteral("x")));
    else if (change == QLatin1String("delete"))
        QVERIFY_THROWS_EXCEPTION(store::DbError, deleteOperator(*session, QStringLiteral("u1")));
    else
        QVERIFY_THROWS_EXCEPTION(store::DbError,
                                 saveRights(*session, QStringLiteral("u1"), {{QStringLiteral("会员卡发行"), false}}, true));

    // The same state checks hold after each of the four changes: no new operator, and u1 keeps the
    // name, hash, -1 right and 0 停用 it had from init.
    QVERIFY(!data->exists(QStringLiteral("new")));
    QVERIFY(data->exists(QStringLiteral("u1")));
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("姓名")), nameBefore);
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("口令")), hashBefore);
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("会员卡发行")), QStringLiteral("-1"));
    QCOMPARE(data->value(QStringLiteral("u1"), QStringLiteral("是否停用")), QStringLiteral("0"));
}

QTEST_MAIN(OperatorsTest)
#include "tst_operators.moc"

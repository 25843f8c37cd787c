// The settings screens of the back office: cash points, card types, payment
// methods, the system-parameter screen, the dealer-contact lock and its
// contact screen; driven through their widgets on a fresh data set.
#include "fixture.h"

#include "settingsops.h"
#include "tffkfs.h"
#include "tfklxsz.h"
#include "tfmmk.h"
#include "tfsydsz.h"
#include "tfxtcs.h"

#include "kit/datagrid.h"
#include "kit/fields.h"
#include "kit/messages.h"
#include "store/errors.h"
#include "store/textforms.h"
#include "store/scramble.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace backdesk::settings;

namespace {

// Scans the grid row by row and returns the first row whose field text equals value, or -1 when
// none does. The delete tests compare the result with 0 to learn whether a row is gone. When the
// cursor stays on a row, they compare it with currentRow.
int rowOf(const kit::DataGrid *list, const QString &field, const QString &value)
{
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->row(r).text(field) == value)
            return r;
    return -1;
}

// Makes a shown window the active one, so that its keys and focus work as
// on a desktop.
bool activate(QWidget *w)
{
    // Only a shown widget can become active. The wait fails if it never does, so callers wrap this
    // in QVERIFY before sending keys, because QTest::keyClick needs the focus chain of an active
    // window.
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

} // namespace

// Each test function, and each data row of a data-driven one, runs between init and cleanup. So
// every case starts from a fresh data set, an empty message script and an admin session.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cashPointDigitFields_data();
    void cashPointDigitFields();
    void cashPointAdd();
    void cashPointSaveWritesTheShownRowBack();
    void cashPointDelete_data();
    void cashPointDelete();

    void cardTypeAdd_data();
    void cardTypeAdd();
    void cardTypeAddRefusals();
    void cardTypeDatesOutOfOrder_data();
    void cardTypeDatesOutOfOrder();
    void cardTypeModify();
    void cardTypeWithUnusableValues();
    void cardTypeDeleteAndExpiredColour();

    void paymentMethodAdd();
    void paymentMethodDelete_data();
    void paymentMethodDelete();

    void parametersChangeOnlyTheirNineColumns();
    void businessHour_data();
    void businessHour();
    void lockNeedsItsRightOnTheParameterScreen();
    void lockPassword();
    void contactScreen();

private:
    QString parameter(const QString &column);
    QVariant cell(const QString &sql, const QString &column, const QVariant &id = {});

    // Owns the store that session refers to, so it must outlive session.
    std::unique_ptr<testing::DataSet> data;
    // Records the texts of the messages the screens show and hands out the yes/no answers queued
    // with answer(). The tests read texts() and last() from it.
    std::unique_ptr<kit::ScriptedMessages> script;
    std::unique_ptr<signin::Session> session;
};

void SettingsTest::init()
{
    // A new data set per case, so rows added or deleted by one case never reach the next. The
    // cash-point tests expect exactly two cash points and the card-type tests two card types at
    // the start.
    data = std::make_unique<testing::DataSet>();
    script = std::make_unique<kit::ScriptedMessages>();
    // The log lines checked below end in "管理员|财务室", which is how this admin session on this cash
    // point is written into the log.
    session = std::make_unique<signin::Session>(
        signin::Session{data->store(), *signin::Operator::load(data->store(), QStringLiteral("admin")),
                        QStringLiteral("财务室")});
}

void SettingsTest::cleanup()
{
    // A queued answer that no question consumed fails the case here. This catches a screen that
    // skipped its confirmation.
    QCOMPARE(script->pendingAnswers(), 0);
    // The session holds a reference to data's store, so it is released first, then the script,
    // then the data set.
    session.reset();
    script.reset();
    data.reset();
}

QString SettingsTest::parameter(const QString &column)
{
    // The column name is spliced into the SQL and also used to read the result. Only the first row
    // of the parameter table is read.
    return store::Query(data->store(), QStringLiteral("select %1 from 系统参数表").arg(column)).exec().text(column);
}

QVariant SettingsTest::cell(const QString &sql, const QString &column, const QVariant &id)
{
    store::Query q(data->store(), sql);
    // Only queries written with :id get a binding; the others pass no id and run as they are.
    if (id.isValid())
        q.bind(QStringLiteral(":id"), id);
    q.exec();
    // No row gives an invalid QVariant rather than an empty one. cardTypeDatesOutOfOrder relies on
    // this to prove that a refused add wrote nothing.
    return q.empty() ? QVariant() : q.row().value(column);
}

// ---- cash points -----------------------------------------------------------------

void SettingsTest::cashPointDigitFields_data()
{
    // shown is the text left after typing keys into the emptied field. For example, "34" in the
    // copies field leaves "3" because it takes one digit only. "0" is refused there, but the
    // margins take it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("copies refuse 0") << "POS账单份数" << "0" << "";
    QTest::newRow("copies refuse a second digit") << "POS账单份数" << "34" << "3";
    QTest::newRow("copies refuse letters") << "POS账单份数" << "a9" << "9";
    QTest::newRow("left margin takes 0") << "左边距" << "0" << "0";
    QTest::newRow("left margin refuses a second digit") << "左边距" << "57" << "5";
    QTest::newRow("top margin refuses a second digit") << "顶边距" << "90" << "9";
}

void SettingsTest::cashPointDigitFields()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    TFsydsz screen(*session);
    screen.show();
    // Without an active window the keyClicks below would not reach the field through its focus.
    QVERIFY(activate(&screen));
    auto *f = screen.findChild<QLineEdit *>(field);
    QVERIFY(f);
    f->setFocus();
    // Backspace always passes: the field is emptied first.
    f->end(false);
    while (!f->text().isEmpty())
        QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, keys);
    QCOMPARE(f->text(), shown);
}

void SettingsTest::cashPointAdd()
{
    TFsydsz screen(*session);
    screen.show();
    // The fresh data set has two cash points, 前台收银 and 财务室.
    QCOMPARE(screen.list()->rowCount(), 2);
    screen.copiesField()->setText(QStringLiteral("7")); // changed, not saved yet
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    TFtjsyd *dialog = screen.addDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(activate(dialog));

    // Empty name: refused, the dialog stays open.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    // texts() holds every message since init, so this also proves nothing was shown before.
    QCOMPARE(script->texts(), QStringList{QStringLiteral("收银点名称不能为空！")});
    QVERIFY(dialog->isVisible());
    // A name already there: refused, nothing added.
    dialog->nameField()->insert(QStringLiteral("前台收银"));
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QCOMPARE(script->last(), QStringLiteral("收银点名称重复，请重新输入！"));
    QCOMPARE(screen.list()->rowCount(), 2);

    // A refused name stays in the field, so it is cleared before the next try.
    dialog->nameField()->clear();
    dialog->nameField()->insert(QStringLiteral("二楼收银"));
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    // Still two texts: a successful add shows no message of its own.
    QCOMPARE(script->texts().size(), 2);
    // Still open, empty, and the list shows the new name.
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->nameField()->text().isEmpty());
    QCOMPARE(screen.list()->rowCount(), 3);
    QVERIFY(rowOf(screen.list(), QStringLiteral("收银点名称"), QStringLiteral("二楼收银")) >= 0);
    // The controls keep the unsaved change, on the cash point they show.
    QCOMPARE(screen.list()->current()->text(QStringLiteral("收银点名称")), QStringLiteral("前台收银"));
    QCOMPARE(screen.copiesField()->text(), QStringLiteral("7"));
    // Each log line is event type, description, operator and cash point joined by "|". Ordinary
    // changes carry an empty type; deletions carry 严重警告.
    QCOMPARE(data->log(), QStringList{QStringLiteral("|添加一个叫二楼收银的收银点|管理员|财务室")});
    // The settings columns took their defaults.
    QCOMPARE(cell(QStringLiteral("select * from 收银点表 where 收银点名称='二楼收银'"), QStringLiteral("POS账单份数"))
                 .toString(),
             QStringLiteral("1"));

    // Escape closes the add dialog without adding.
    QTest::keyClick(dialog->nameField(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
}

void SettingsTest::cashPointSaveWritesTheShownRowBack()
{
    // The second cash point carries a width and a preview flag that the
    // screen cannot change.
    store::Query(data->store(), QStringLiteral("update 收银点表 set POS账单尺寸='80MM',先预览后打印=-1,读卡器类型='自制读卡器' "
                                               "where 收银点名称='财务室'"))
        .exec();
    // The screen is built after the update, so it loads the changed row.
    TFsydsz screen(*session);
    screen.show();
    // Moved there by the keyboard, the controls show that cash point.
    const int row = rowOf(screen.list(), QStringLiteral("收银点名称"), QStringLiteral("财务室"));
    screen.list()->setCurrentRow(row);
    QCOMPARE(screen.sizeList()->currentText(), QStringLiteral("80MM"));
    QVERIFY(!screen.sizeList()->isEnabled());
    QVERIFY(screen.previewBox()->isChecked());
    QVERIFY(!screen.previewBox()->isEnabled());
    QCOMPARE(screen.readerList()->currentText(), QStringLiteral("自制读卡器"));
    // The port was not touched by the update, so COM1 is the value the data set itself holds.
    QCOMPARE(screen.portList()->currentText(), QStringLiteral("COM1"));

    // Three controls the screen can change, next to the disabled size and preview controls it
    // cannot change.
    screen.issueAllBox()->setChecked(false);
    screen.copiesField()->setText(QStringLiteral("3"));
    screen.portList()->setEditText(QStringLiteral("USB1"));
    QTest::mouseClick(screen.saveButton(), Qt::LeftButton);
    QVERIFY(script->texts().isEmpty());

    const QString sql = QStringLiteral("select * from 收银点表 where 收银点名称='财务室'");
    // The disabled width and preview flag and the reader type survive the save, because the row
    // shown is written back whole. The three edited values and the modifier change.
    QCOMPARE(cell(sql, QStringLiteral("POS账单尺寸")).toString(), QStringLiteral("80MM"));
    QCOMPARE(cell(sql, QStringLiteral("先预览后打印")).toInt(), -1);
    QCOMPARE(cell(sql, QStringLiteral("能发行各类卡")).toInt(), 0);
    QCOMPARE(cell(sql, QStringLiteral("POS账单份数")).toString(), QStringLiteral("3"));
    QCOMPARE(cell(sql, QStringLiteral("读卡器端口")).toString(), QStringLiteral("USB1"));
    QCOMPARE(cell(sql, QStringLiteral("读卡器类型")).toString(), QStringLiteral("自制读卡器"));
    QCOMPARE(cell(sql, QStringLiteral("修改人")).toString(), QStringLiteral("管理员"));
    // The other cash point is untouched.
    QCOMPARE(cell(QStringLiteral("select * from 收银点表 where 收银点名称='前台收银'"), QStringLiteral("能发行各类卡")).toInt(),
             -1);
    QCOMPARE(data->log(), QStringList{QStringLiteral("|修改了收银点财务室的配置信息|管理员|财务室")});
}

void SettingsTest::cashPointDelete_data()
{
    QTest::addColumn<QString>("name");
    // With -1 no answer is queued. 0 and 1 queue No or Yes before 删除 is clicked.
    QTest::addColumn<int>("answer"); // -1: no question may be asked, 0 No, 1 Yes
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("built-in, refused before the question")
        << "前台收银" << -1 << QStringList{"该收银点为系统内定不能删除！"} << false;
    QTest::newRow("answered No") << "二楼" << 0 << QStringList{"确定要删除收银点二楼吗？"} << false;
    QTest::newRow("answered Yes") << "二楼" << 1 << QStringList{"确定要删除收银点二楼吗？", "删除成功！"} << true;
}

void SettingsTest::cashPointDelete()
{
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(bool, deleted);
    // A second, deletable cash point. The log snapshot is taken after it, so the expected log
    // covers only what the delete writes.
    QCOMPARE(addCashPoint(*session, QStringLiteral("二楼")), Change::Done);
    const QStringList logBefore = data->log();
    TFsydsz screen(*session);
    screen.show();
    screen.list()->setCurrentRow(rowOf(screen.list(), QStringLiteral("收银点名称"), name));
    if (answer >= 0)
        script->answer(answer == 1);
    QTest::mouseClick(screen.deleteButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), texts);
    // The row is absent exactly when the case expects a deletion.
    QCOMPARE(rowOf(screen.list(), QStringLiteral("收银点名称"), name) < 0, deleted);
    if (!deleted) {
        // The cursor stays on the row, so a second 删除 means the same one.
        QCOMPARE(screen.list()->currentRow(), rowOf(screen.list(), QStringLiteral("收银点名称"), name));
        // The second click again shows the refusal for the built-in row, or asks again for 二楼. The
        // queued No keeps it, so the last text repeats the case's last one.
        if (answer >= 0)
            script->answer(false);
        QTest::mouseClick(screen.deleteButton(), Qt::LeftButton);
        QCOMPARE(script->last(), texts.last());
    }
    QStringList log = logBefore;
    if (deleted)
        log << QStringLiteral("严重警告|删除了收银点二楼|管理员|财务室");
    QCOMPARE(data->log(), log);
}

// ---- card types -------------------------------------------------------------------

void SettingsTest::cardTypeAdd_data()
{
    QTest::addColumn<bool>("autoTopUp");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("count");
    // Only the top-up rows type an amount. The emptied amount of the last row is stored as 0, the
    // same as when top-up is off.
    QTest::addColumn<QString>("threshold"); // typed into the enabled amount fields
    QTest::addColumn<double>("storedThreshold");
    QTest::newRow("both boxes unticked, stored value") << false << false << false << "" << 0.0;
    QTest::newRow("verification only") << false << true << false << "" << 0.0;
    QTest::newRow("top-up only, count card") << true << false << true << "500" << 500.0;
    QTest::newRow("top-up with an emptied amount") << true << true << false << "" << 0.0;
}

void SettingsTest::cardTypeAdd()
{
    QFETCH(bool, autoTopUp);
    QFETCH(bool, verify);
    QFETCH(bool, count);
    QFETCH(QString, threshold);
    QFETCH(double, storedThreshold);
    TFklxsz screen(*session);
    screen.show();
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    TFtjklx *dialog = screen.addDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(activate(dialog));
    CardTypeForm *f = dialog->form();
    // A new card type defaults to a period from yesterday to 365 days after today, as a
    // stored-value card.
    QCOMPARE(f->start->date(), QDate::currentDate().addDays(-1));
    QCOMPARE(f->end->date(), QDate::currentDate().addDays(365));
    QVERIFY(f->storedValue->isChecked());
    // The amount and the method stay disabled until their boxes are ticked; 664 and 666 check that
    // each follows its own box.
    QVERIFY(!f->threshold->isEnabled());
    QVERIFY(!f->method->isEnabled());

    f->name->insert(QStringLiteral("金卡"));
    f->autoTopUp->setChecked(autoTopUp);
    QCOMPARE(f->threshold->isEnabled(), autoTopUp);
    f->verify->setChecked(verify);
    QCOMPARE(f->method->isEnabled(), verify);
    if (verify)
        f->method->setCurrentIndex(1);
    if (autoTopUp) {
        f->threshold->clear();
        // The field keeps digits only. "500x.5" shows "5005" and "x.5" alone shows "5", because
        // the letter and the point are refused. The intended amount is then set directly.
        QTest::keyClicks(f->threshold, threshold + QStringLiteral("x.5"));
        QCOMPARE(f->threshold->text(), threshold + QStringLiteral("5"));
        f->threshold->setText(threshold);
        f->topUp->setText(QStringLiteral("50"));
    }
    (count ? f->countCard : f->storedValue)->setChecked(true);
    f->remark->insert(QStringLiteral("说明文字"));
    f->remark->setFocus();
    // Return in the remark field submits the dialog, which closes without a message on success.
    QTest::keyClick(f->remark, Qt::Key_Return);
    QVERIFY(script->texts().isEmpty());
    QVERIFY(!dialog->isVisible());
    QVERIFY(rowOf(screen.list(), QStringLiteral("卡名称"), QStringLiteral("金卡")) >= 0);

    const QString sql = QStringLiteral("select * from 会员类型表 where 卡名称='金卡'");
    // Flags are read through store::isTrue because stored yes/no values may come as numbers or
    // texts.
    auto flag = [&](const char *c) { return store::isTrue(cell(sql, QString::fromUtf8(c))); };
    QCOMPARE(flag("能自动储值"), autoTopUp);
    QCOMPARE(flag("需要验证"), verify);
    QCOMPARE(flag("是记次卡"), count);
    QCOMPARE(flag("是否储值"), !count);
    QCOMPARE(cell(sql, QStringLiteral("自动储值消费额")).toDouble(), storedThreshold);
    // Dates are stored as yyyy-MM-dd texts.
    QCOMPARE(cell(sql, QStringLiteral("有效开始时间")).toString(),
             QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    // Method index 1 is stored as 密码验证. A card type without verification stores 无需验证.
    QCOMPARE(cell(sql, QStringLiteral("验证方式")).toString(),
             verify ? QStringLiteral("密码验证") : QStringLiteral("无需验证"));
    QCOMPARE(cell(sql, QStringLiteral("添加人")).toString(), QStringLiteral("管理员"));
    QCOMPARE(data->log(), QStringList{QStringLiteral("|添加卡类型金卡|管理员|财务室")});
}

void SettingsTest::cardTypeAddRefusals()
{
    TFklxsz screen(*session);
    screen.show();
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    TFtjklx *dialog = screen.addDialog();
    QVERIFY(activate(dialog));
    // Adding with an empty name is refused, and the dialog stays open.
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QCOMPARE(script->last(), QStringLiteral("会员卡名称不能为空！"));
    QVERIFY(dialog->isVisible());
    dialog->form()->name->insert(QStringLiteral("普通储值卡"));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QCOMPARE(script->last(), QStringLiteral("会员卡名称重复，请重新输入！"));
    QVERIFY(dialog->isVisible());
    // After the duplicate refusal the focus returns to the name, and the list still shows two card
    // types.
    QVERIFY(dialog->form()->name->hasFocus());
    QCOMPARE(screen.list()->rowCount(), 2);
    QVERIFY(data->log().isEmpty());
    // Esc returns, and the focus goes to 新增.
    QTest::keyClick(dialog->form()->name, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QVERIFY(activate(&screen));
    QVERIFY(screen.addButton()->hasFocus());
}

void SettingsTest::cardTypeDatesOutOfOrder_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("saved");
    // An end equal to the start is accepted: only an end strictly earlier is refused. The modify
    // rows act on 普通储值卡, whose stored end is 2099-12-31.
    QTest::newRow("add, end before start") << false << QDate(2026, 12, 12) << QDate(2020, 12, 13) << false;
    QTest::newRow("add, one day") << false << QDate(2026, 12, 12) << QDate(2026, 12, 12) << true;
    QTest::newRow("modify, end before start") << true << QDate(2026, 12, 12) << QDate(2026, 12, 11) << false;
    QTest::newRow("modify, in order") << true << QDate(2020, 1, 1) << QDate(2026, 12, 11) << true;
}

void SettingsTest::cardTypeDatesOutOfOrder()
{
    QFETCH(bool, modify);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(bool, saved);
    TFklxsz screen(*session);
    screen.show();
    QDialog *dialog = nullptr;
    CardTypeForm *f = nullptr;
    QPushButton *confirm = nullptr;
    if (modify) {
        const int row = rowOf(screen.list(), QStringLiteral("卡名称"), QStringLiteral("普通储值卡"));
        screen.list()->setCurrentRow(row);
        // Emitting rowActivated stands for the double-click that opens the modify dialog. The
        // dialog is read from the screen only after that.
        emit screen.list()->rowActivated(row);
        dialog = screen.modifyDialog();
        f = screen.modifyDialog()->form();
        confirm = screen.modifyDialog()->modifyButton();
    } else {
        QTest::mouseClick(screen.addButton(), Qt::LeftButton);
        dialog = screen.addDialog();
        f = screen.addDialog()->form();
        f->name->insert(QStringLiteral("倒序卡"));
        confirm = screen.addDialog()->addButton();
    }
    QVERIFY(activate(dialog));
    // The confirm button's label tells which of the two dialogs the case drives.
    QCOMPARE(confirm->text(), modify ? QStringLiteral("修改") : QStringLiteral("添加"));
    f->start->setDate(start);
    f->end->setDate(end);
    QTest::mouseClick(confirm, Qt::LeftButton);
    const QString sql = modify ? QStringLiteral("select * from 会员类型表 where 卡名称='普通储值卡'")
                               : QStringLiteral("select * from 会员类型表 where 卡名称='倒序卡'");
    if (saved) {
        QVERIFY(!dialog->isVisible());
        QCOMPARE(cell(sql, QStringLiteral("有效结束时间")).toString(), end.toString(QStringLiteral("yyyy-MM-dd")));
        return;
    }
    // The message names the end first, then the start. For the first row it reads with 2020-12-13
    // and 2026-12-12.
    QCOMPARE(script->last(), QStringLiteral("有效结束时间%1早于有效开始时间%2，请重新选择！")
                                 .arg(end.toString(QStringLiteral("yyyy-MM-dd")), start.toString(QStringLiteral("yyyy-MM-dd"))));
    QVERIFY(dialog->isVisible());
    QVERIFY(f->end->hasFocus());
    // A refused modify leaves the stored end at its seeded 2099-12-31; a refused add leaves no
    // row, so cell returns an invalid value.
    if (modify)
        QCOMPARE(cell(sql, QStringLiteral("有效结束时间")).toString(), QStringLiteral("2099-12-31"));
    else
        QVERIFY(!cell(sql, QStringLiteral("卡名称")).isValid());
    // Refusals write nothing to the log.
    QVERIFY(data->log().isEmpty());
}

void SettingsTest::cardTypeModify()
{
    TFklxsz screen(*session);
    screen.show();
    const int row = rowOf(screen.list(), QStringLiteral("卡名称"), QStringLiteral("普通储值卡"));
    const QVariant id = screen.list()->row(row).value(QStringLiteral("id"));
    screen.list()->setCurrentRow(row);
    emit screen.list()->rowActivated(row); // a double-click
    TFxgklx *dialog = screen.modifyDialog();
    QVERIFY(dialog->isVisible());
    CardTypeForm *f = dialog->form();
    QCOMPARE(f->name->text(), QStringLiteral("普通储值卡"));
    QVERIFY(f->name->isReadOnly());
    QCOMPARE(f->end->date(), QDate(2099, 12, 31));
    QVERIFY(f->storedValue->isChecked());

    f->countCard->setChecked(true);
    f->autoTopUp->setChecked(true);
    // Top-up is ticked here, yet the empty amount must still be stored as 0.
    f->threshold->clear(); // an emptied amount is stored as 0
    f->topUp->setText(QStringLiteral("30"));
    f->remark->setText(QStringLiteral("改成次卡"));
    QTest::mouseClick(dialog->modifyButton(), Qt::LeftButton);
    QVERIFY(script->texts().isEmpty());
    QVERIFY(!dialog->isVisible());

    const QString sql = QStringLiteral("select * from 会员类型表 where id=:id");
    // Written as the texts '1' and '0', read as the same yes/no values.
    QCOMPARE(cell(sql, QStringLiteral("是记次卡"), id).toString(), QStringLiteral("1"));
    QVERIFY(store::isTrue(cell(sql, QStringLiteral("是记次卡"), id)));
    QVERIFY(!store::isTrue(cell(sql, QStringLiteral("是否储值"), id)));
    // The emptied threshold is stored as 0, and the typed return amount as 30.
    QCOMPARE(cell(sql, QStringLiteral("自动储值消费额"), id).toDouble(), 0.0);
    QCOMPARE(cell(sql, QStringLiteral("自动储值返还额"), id).toDouble(), 30.0);
    QCOMPARE(cell(sql, QStringLiteral("卡名称"), id).toString(), QStringLiteral("普通储值卡"));
    QCOMPARE(cell(sql, QStringLiteral("修改人"), id).toString(), QStringLiteral("管理员"));
    QCOMPARE(data->log(), QStringList{QStringLiteral("|修改了会员类型普通储值卡的信息|管理员|财务室")});
    // The grid reloads the modified row, so the new remark shows under the cursor.
    QCOMPARE(screen.list()->current()->text(QStringLiteral("说明")), QStringLiteral("改成次卡"));
}

void SettingsTest::cardTypeWithUnusableValues()
{
    // A server's money column cannot hold a text at all; the data folder's can.
    const bool moneyText = !testing::onServer();
    // The start is set to a word and the end to an empty text. The money text is added only for a
    // data folder.
    store::Query(data->store(), QStringLiteral("update 会员类型表 set 有效开始时间='去年',有效结束时间=''%1 "
                                               "where 卡名称='普通记次卡'")
                                    .arg(moneyText ? QStringLiteral(",自动储值消费额='十元'") : QString()))
        .exec();
    TFklxsz screen(*session);
    screen.show();
    screen.list()->setCurrentRow(rowOf(screen.list(), QStringLiteral("卡名称"), QStringLiteral("普通记次卡")));
    QTest::mouseClick(screen.modifyButton(), Qt::LeftButton);
    // The dialog opens with what it could fill, and says what it could not.
    QVERIFY(screen.modifyDialog()->isVisible());
    // One message lists every value the dialog could not fill.
    QCOMPARE(script->texts().size(), 1);
    const QString told = script->last();
    // The money part is expected only where the money text could be written.
    for (const char *part : {"普通记次卡", "有效开始时间“去年”", "有效结束时间“”", "自动储值消费额“十元”"})
        if (moneyText || !QByteArray(part).startsWith("自动"))
            QVERIFY2(told.contains(QString::fromUtf8(part)), qPrintable(told));
    CardTypeForm *f = screen.modifyDialog()->form();
    QVERIFY(f->countCard->isChecked());
    // The unreadable start is shown as yesterday, the add default. Saving unchanged writes that
    // date and a 0 amount back over the bad values.
    QCOMPARE(f->start->date(), QDate::currentDate().addDays(-1));
    QTest::mouseClick(screen.modifyDialog()->modifyButton(), Qt::LeftButton);
    const QString sql = QStringLiteral("select * from 会员类型表 where 卡名称='普通记次卡'");
    QCOMPARE(cell(sql, QStringLiteral("有效开始时间")).toString(),
             QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(cell(sql, QStringLiteral("自动储值消费额")).toDouble(), 0.0);
}

void SettingsTest::cardTypeDeleteAndExpiredColour()
{
    store::Query(data->store(), QStringLiteral("update 会员类型表 set 状态='过期' where 卡名称='普通记次卡'")).exec();
    TFklxsz screen(*session);
    screen.show();
    const int row = rowOf(screen.list(), QStringLiteral("卡名称"), QStringLiteral("普通记次卡"));
    // Column 1 of the row. An expired card type is drawn white on red.
    const QModelIndex index = screen.list()->model()->index(row, 1);
    QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));

    screen.list()->setCurrentRow(row);
    // The queued Yes answers the delete question; 删除成功！ follows it.
    script->answer(true);
    QTest::mouseClick(screen.deleteButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), (QStringList{QStringLiteral("确定要删除卡类型普通记次卡吗？"), QStringLiteral("删除成功！")}));
    // One of the two seeded card types is left.
    QCOMPARE(screen.list()->rowCount(), 1);
    QCOMPARE(data->log(), QStringList{QStringLiteral("严重警告|删除了为普通记次卡的卡类型|管理员|财务室")});
}

// ---- payment methods --------------------------------------------------------------

void SettingsTest::paymentMethodAdd()
{
    TFfkfs screen(*session);
    screen.show();
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    TFtjfkfs *dialog = screen.addDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(activate(dialog));
    // A new payment method starts with both boxes unticked.
    QVERIFY(!dialog->turnoverBox()->isChecked() && !dialog->smsBox()->isChecked());

    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QCOMPARE(script->last(), QStringLiteral("付款方式名称不能为空！"));
    dialog->nameField()->insert(QStringLiteral("现金"));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    QCOMPARE(script->last(), QStringLiteral("付款方式名称重复，请重新输入！"));
    QVERIFY(dialog->isVisible());
    // The refused duplicate adds nothing: the two seeded methods remain.
    QCOMPARE(screen.list()->rowCount(), 2);

    dialog->nameField()->clear();
    dialog->nameField()->insert(QStringLiteral("支票"));
    QTest::mouseClick(dialog->addButton(), Qt::LeftButton);
    // A successful add shows no message. Unlike the cash-point dialog, this one closes and clears
    // its name.
    QCOMPARE(script->texts().size(), 2);
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->nameField()->text().isEmpty());
    QVERIFY(activate(&screen));
    QVERIFY(screen.addButton()->hasFocus());
    const int row = rowOf(screen.list(), QStringLiteral("付款方式"), QStringLiteral("支票"));
    QVERIFY(row >= 0);
    // The unticked boxes show as 否 in the grid. The adder and the time of adding are filled in.
    QCOMPARE(screen.list()->row(row).text(QStringLiteral("参与营业额")), QStringLiteral("否"));
    QCOMPARE(screen.list()->row(row).text(QStringLiteral("是否发送短信")), QStringLiteral("否"));
    QCOMPARE(screen.list()->row(row).text(QStringLiteral("添加人")), QStringLiteral("管理员"));
    QVERIFY(!screen.list()->row(row).text(QStringLiteral("添加时间")).isEmpty());
    QCOMPARE(data->log(), QStringList{QStringLiteral("|新增了一种付款方式支票|管理员|财务室")});

    // The boxes keep their state; 返回 clears the name.
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    QVERIFY(activate(dialog));
    dialog->turnoverBox()->setChecked(true);
    dialog->nameField()->insert(QStringLiteral("半途"));
    QTest::keyClick(dialog->nameField(), Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QVERIFY(dialog->nameField()->text().isEmpty());
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    QVERIFY(activate(dialog));
    QVERIFY(dialog->turnoverBox()->isChecked());
    dialog->nameField()->insert(QStringLiteral("代金券"));
    // Enter moves the focus through the boxes. The focused widget is looked up each time because
    // each Enter moves it on.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return); // to the boxes
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Enter in the last presses 添加
    QVERIFY(!dialog->isVisible());
    // The box ticked before the cancelled add stayed ticked and is stored as true.
    QVERIFY(store::isTrue(cell(QStringLiteral("select * from 付款方式表 where 付款方式='代金券'"), QStringLiteral("参与营业额"))));
}

void SettingsTest::paymentMethodDelete_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer"); // -1: no question may be asked
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("built-in, refused before the question")
        << "现金" << -1 << QStringList{"该付款方式为系统内定不能删除！"} << false;
    QTest::newRow("answered No") << "银行卡" << 0 << QStringList{"确定要删除付款方式银行卡吗？"} << false;
    QTest::newRow("answered Yes") << "银行卡" << 1 << QStringList{"确定要删除付款方式银行卡吗？", "删除成功！"} << true;
}

void SettingsTest::paymentMethodDelete()
{
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(bool, deleted);
    TFfkfs screen(*session);
    screen.show();
    screen.list()->setCurrentRow(rowOf(screen.list(), QStringLiteral("付款方式"), name));
    if (answer >= 0)
        script->answer(answer == 1);
    QTest::mouseClick(screen.deleteButton(), Qt::LeftButton);
    QCOMPARE(script->texts(), texts);
    QCOMPARE(rowOf(screen.list(), QStringLiteral("付款方式"), name) < 0, deleted);
    // Only the answered Yes writes a log line; a refusal or a No writes none.
    QCOMPARE(data->log(), deleted ? QStringList{QStringLiteral("严重警告|删除了为银行卡的付款方式|管理员|财务室")} : QStringList{});
}

// ---- the system-parameter row -------------------------------------------------------

void SettingsTest::parametersChangeOnlyTheirNineColumns()
{
    // Every column of the parameter row, as text keyed by its name. Comparing whole snapshots
    // catches a write to any column besides the nine the screen edits.
    auto snapshot = [&] {
        QHash<QString, QString> out;
        const QSqlRecord r = store::Query(data->store(), QStringLiteral("select * from 系统参数表")).exec().row();
        for (int i = 0; i < r.count(); ++i)
            out.insert(r.fieldName(i), r.value(i).toString());
        return out;
    };
    const auto before = snapshot();
    TFxtcs screen(*session);
    // The handler only shows the dialog and returns Rejected, so kit::openModal comes back and the
    // test goes on driving the open screen.
    script->onModal([](QDialog *d) {
        d->show();
        return QDialog::Rejected;
    });
    kit::openModal(&screen);
    QVERIFY(activate(&screen));
    // Loaded from the data set: 08:00, 50 and 193, with the focus on the hour field first.
    QCOMPARE(screen.hourField()->text(), QStringLiteral("08:00"));
    QCOMPARE(screen.memberCountField()->text(), QStringLiteral("50"));
    QCOMPARE(screen.footerPositionField()->text(), QStringLiteral("193"));
    QVERIFY(screen.hourField()->hasFocus());

    // Ticked boxes are stored as "-1", as the expected snapshot shows.
    for (QCheckBox *b : {screen.smsBox(), screen.callerIdBox(), screen.numberFirstBox(), screen.footerBox(),
                         screen.autoCardBox()})
        b->setChecked(true);
    // Typed through the Enter order; the digit fields refuse letters.
    screen.hourField()->selectAll();
    // "9:30" is stored as typed. An hour of one digit passes the check, as the businessHour rows
    // show.
    QTest::keyClicks(screen.hourField(), QStringLiteral("9:30"));
    QTest::keyClick(screen.hourField(), Qt::Key_Return);
    QVERIFY(screen.memberCountField()->hasFocus());
    screen.memberCountField()->selectAll();
    // The letter is refused, so "8a0" becomes 80.
    QTest::keyClicks(screen.memberCountField(), QStringLiteral("8a0"));
    QTest::keyClick(screen.memberCountField(), Qt::Key_Return);
    screen.footerPositionField()->selectAll();
    QTest::keyClicks(screen.footerPositionField(), QStringLiteral("200"));
    QTest::keyClick(screen.footerPositionField(), Qt::Key_Return);
    screen.sloganField()->selectAll();
    screen.sloganField()->insert(QStringLiteral("欢迎"));
    // Return in the slogan field, the last one, saves. The screen then closes with its one
    // message.
    QTest::keyClick(screen.sloganField(), Qt::Key_Return);

    QCOMPARE(script->texts(), QStringList{QStringLiteral("参数设置成功，请重新启动软件，使其生效！！！")});
    QVERIFY(!screen.isVisible());
    QCOMPARE(data->log(), QStringList{QStringLiteral("严重警告|修改了系统参数|管理员|财务室")});

    const auto after = snapshot();
    // The nine expected changes applied to the earlier snapshot. Any other column that differs
    // fails the comparison.
    QHash<QString, QString> expected = before;
    for (const char *c : {"启用短信", "启用来电宝", "先放号后发卡", "打印页脚信息", "自动卡号"})
        expected[QString::fromUtf8(c)] = QStringLiteral("-1");
    expected[QStringLiteral("营业时间")] = QStringLiteral("9:30");
    expected[QStringLiteral("前台显示会员数量")] = QStringLiteral("80");
    expected[QStringLiteral("页脚位置")] = QStringLiteral("200");
    expected[QStringLiteral("广告语")] = QStringLiteral("欢迎");
    QCOMPARE(after, expected);
}

void SettingsTest::businessHour_data()
{
    // The hour takes one or two digits from 0 to 23, and the minutes exactly two digits from 00 to
    // 59. So "8:5", "24:00" and "08:60" are refused.
    QTest::addColumn<QString>("hour");
    QTest::addColumn<bool>("valid");
    QTest::newRow("HH:mm") << "08:00" << true;
    QTest::newRow("H:mm") << "8:05" << true;
    QTest::newRow("last minute of the day") << "23:59" << true;
    QTest::newRow("midnight") << "0:00" << true;
    QTest::newRow("hour 24") << "24:00" << false;
    QTest::newRow("minute 60") << "08:60" << false;
    QTest::newRow("one-digit minute") << "8:5" << false;
    QTest::newRow("words") << "8点" << false;
    QTest::newRow("empty") << "" << false;
}

void SettingsTest::businessHour()
{
    QFETCH(QString, hour);
    QFETCH(bool, valid);
    QCOMPARE(store::isBusinessHour(hour), valid);
    // Valid hours end after the check itself; invalid ones are also driven through the screen and
    // through saveSystemParameters.
    if (valid)
        return;
    // Refused with a clear message; nothing is written and the screen stays.
    TFxtcs screen(*session);
    screen.show();
    screen.hourField()->setText(hour);
    screen.sloganField()->setText(QStringLiteral("不会写入"));
    QTest::mouseClick(screen.saveButton(), Qt::LeftButton);
    // The refusal is the one message, and it quotes the typed hour, even the empty one.
    QCOMPARE(script->texts(), QStringList{businessHourRefusal(hour)});
    QVERIFY(script->last().contains(QStringLiteral("营业时间“") + hour + QStringLiteral("”")));
    QVERIFY(screen.isVisible());
    // The changed slogan was not written either. A refused hour stops the whole save, not just the
    // hour column.
    QCOMPARE(parameter(QStringLiteral("营业时间")), QStringLiteral("08:00"));
    QCOMPARE(parameter(QStringLiteral("广告语")), QStringLiteral("谢谢惠顾，欢迎再次光临！"));
    QVERIFY(data->log().isEmpty());
    // A direct call with only the hour set is refused too, by throwing store::Error.
    SystemParameters p;
    p.hour = hour;
    bool refused = false;
    try {
        saveSystemParameters(*session, p);
    } catch (const store::Error &) {
        refused = true;
    }
    QVERIFY(refused);
}

void SettingsTest::lockNeedsItsRightOnTheParameterScreen()
{
    // u1 is given only the 系统参数 right. It can open the screen, but clicking the lock picture shows
    // nothing and leaves no message entry, while admin gets the lock and one entry.
    data->addOperator(QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("甲"), {QStringLiteral("系统参数")});
    for (const bool right : {false, true}) {
        signin::Session s{data->store(),
                          *signin::Operator::load(data->store(), right ? QStringLiteral("admin") : QStringLiteral("u1")),
                          QStringLiteral("财务室")};
        TFxtcs screen(s);
        screen.show();
        // Cleared on each pass, so the entry count belongs to that click alone.
        script->clear();
        QTest::mouseClick(screen.lockPicture(), Qt::LeftButton);
        QCOMPARE(screen.lock()->isVisible(), right);
        QCOMPARE(script->entries().size(), right ? 1 : 0);
    }
}

void SettingsTest::lockPassword()
{
    // The first eight characters are the date as ddMMyyyy. The password has 25 characters, and its
    // last 17 are the same for any date.
    QCOMPARE(backdesk::settings::lockPassword(QDate(2009, 9, 8)).left(8), QStringLiteral("08092009"));
    QCOMPARE(backdesk::settings::lockPassword(QDate(2009, 9, 8)).size(), 25);
    QCOMPARE(backdesk::settings::lockPassword(QDate(2009, 9, 8)).mid(8),
             backdesk::settings::lockPassword(QDate(2010, 1, 1)).mid(8));

    TFmmk lock(*session);
    lock.show();
    QVERIFY(activate(&lock));
    // Yesterday's password and a plain wrong text are both refused. Each time the lock stays open
    // and the contact screen stays hidden.
    for (const QString &wrong : {backdesk::settings::lockPassword(QDate::currentDate().addDays(-1)), QStringLiteral("x")}) {
        lock.passwordField()->setText(wrong);
        QTest::keyClick(lock.passwordField(), Qt::Key_Return);
        QCOMPARE(script->last(), QStringLiteral("密码错误,如果你不是恒蓝软件公司的工作人员，请勿擅入！！"));
        QVERIFY(lock.isVisible());
        QVERIFY(!lock.contactScreen()->isVisible());
    }
    QCOMPARE(script->texts().size(), 2);
    // The password produced without a date is accepted. The lock closes and opens the contact
    // screen.
    lock.passwordField()->setText(backdesk::settings::lockPassword());
    QTest::keyClick(lock.passwordField(), Qt::Key_Return);
    QVERIFY(!lock.isVisible());
    QVERIFY(lock.contactScreen()->isVisible());
    QCOMPARE(lock.contactScreen()->addressField()->text(), QStringLiteral("建设大街16号"));
    // Shown again, the lock's field is empty.
    lock.show();
    QVERIFY(lock.passwordField()->text().isEmpty());
}

void SettingsTest::contactScreen()
{
    // Nine bytes and more: the key starts again at byte 8.
    const QString nine = store::scramble(QStringLiteral("aaaaaaaaa"));
    // Nine letters give 18 characters, so here each input letter becomes two. Pair 8 equals pair
    // 0, yet pair 1 differs from pair 0 although both come from "a", so the output depends on
    // position.
    QCOMPARE(nine.size(), 18);
    QCOMPARE(nine.mid(16, 2), nine.left(2));
    QVERIFY(nine.mid(2, 2) != nine.left(2));

    TFoem screen(*session);
    screen.show();
    QVERIFY(activate(&screen));
    // The address field has the focus when the screen opens, and Return moves it on to the phone
    // field.
    QVERIFY(screen.addressField()->hasFocus());
    QCOMPARE(screen.personField()->text(), QStringLiteral("王经理"));
    screen.addressField()->setText(QStringLiteral("解放路123号国贸大厦"));
    screen.personField()->clear();
    QTest::keyClick(screen.addressField(), Qt::Key_Return);
    QVERIFY(screen.phoneField()->hasFocus());
    QTest::mouseClick(screen.saveButton(), Qt::LeftButton);
    QVERIFY(!screen.isVisible());
    QVERIFY(script->texts().isEmpty());
    // The address is stored scrambled, and unscramble gives back the typed text.
    QCOMPARE(parameter(QStringLiteral("公司地址")), store::scramble(QStringLiteral("解放路123号国贸大厦")));
    QCOMPARE(store::unscramble(parameter(QStringLiteral("公司地址"))), QStringLiteral("解放路123号国贸大厦"));
    // The emptied person is stored as an empty text. The untouched phone still loads as before.
    QCOMPARE(parameter(QStringLiteral("联系人")), QString());
    QCOMPARE(loadDealerContacts(data->store()).phone, QStringLiteral("0335-3055666"));
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"

// The member screen's entries into the shared member-record screens: loss,
// restore and deletion from the member search list with their rights and
// conditions, the gates refusing a lost card, the advanced query's result in
// the search list, the record view from the search and shift lists and the
// problem records.
#include "deskfixture.h"

#include "memberlist.h"
#include "recordscreens.h"
#include "shiftlist.h"

#include "kit/messages.h"
#include "records/problemscreens.h"
#include "records/standingscreens.h"
#include "records/tfgjcx.h"
#include "records/tftaxx.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

using namespace frontdesk;

// Each test gets fresh sample data and the member screen as the default operator; no extra
// operators are added except in rightsRefused.
class TestSharedRecords : public QObject {
    Q_OBJECT
    DeskFixture f;

    MemberList *members() { return f.screen->memberList(); }
    MemberRecords *records() { return f.screen->records(); }

    // Searches the member list for an own number and selects its row.
    void find(const QString &own)
    {
        members()->fieldBox()->setCurrentText(u("自编号"));
        members()->textField()->setText(own);
        members()->search();
        // find fails the test unless the search yields exactly one row.
        QCOMPARE(members()->grid()->rowCount(), 1);
    }
    QString state(const QString &card)
    {
        // Reads the 状态 text of the member row of a card.
        return f.sql(u("select 状态 from 会员表 where 卡号=:p0"), {card}).text(u("状态"));
    }

private slots:
    void init()
    {
        f.setUpData();
        f.openScreen();
    }
    void cleanup() { f.tearDown(); }

    void lossRefusesTheGatesUntilRestored()
    {
        kit::ScriptedMessages script;
        find(sample::storedOwn);
        // The next modal dialog is the loss screen: it is shown, given a reason and confirmed, and
        // Accepted is returned to the caller.
        script.onModal([&](QDialog *d) -> int {
            auto *loss = static_cast<::records::Tfgscz *>(d);
            loss->show();
            loss->reasonField()->setText(u("客人报失"));
            loss->okButton()->click();
            return QDialog::Accepted;
        });
        members()->button(u("挂失/恢复(&G)"))->click();
        QCOMPARE(script.last(), u("会员A001挂失已成功，该卡停止使用！"));
        QCOMPARE(state(sample::storedCard), u("已挂失"));
        // The list was run again and shows the new status.
        QCOMPARE(members()->currentRow()->text(u("状态")), u("已挂失"));
        // After the loss, focus returns to the member screen's card field.
        QCOMPARE(f.screen->focusWidget(), f.screen->cardField());

        f.lookUp(sample::storedCard);
        // Each of the three gates refuses the lost card with the same single message, and passGate
        // returns false; clearing before each gate keeps one message per gate.
        for (Gate g : {Gate::Deduct, Gate::Recharge, Gate::Mischarge}) {
            script.clear();
            QVERIFY(!f.screen->passGate(g));
            QCOMPARE(script.texts(), QStringList{u("此会员卡已挂失，请恢复后再操作！")});
        }

        // The list menu's entry restores it.
        script.clear();
        // The restore question is answered yes, giving the question and then the success text.
        script.answer(true);
        members()->action(u("挂失与恢复会员卡（&U）"))->trigger();
        QCOMPARE(script.texts(), (QStringList{u("您真的要恢复此会员卡吗？"), u("A001会员卡恢复成功，正常使用！")}));
        QCOMPARE(state(sample::storedCard), u("正常"));
        QCOMPARE(members()->currentRow()->text(u("状态")), u("正常"));
        // Two log rows mention A001: the loss and the restore.
        QCOMPARE(f.sql(u("select count(*) as n from 操作日志表 where 事件描述 like '%A001%'")).text(u("n")), u("2"));
    }

    void entriesByStatus()
    {
        kit::ScriptedMessages script;
        script.onModal([](QDialog *d) -> int { return d ? QDialog::Rejected : QDialog::Rejected; });
        // Expired: the loss entry does nothing, the deletion screen opens
        // without waiting, the focus in its reason.
        find(u("D001"));
        members()->button(u("挂失/恢复(&G)"))->click();
        // For the expired card, the loss entry shows nothing at all, neither message nor dialog.
        QVERIFY(script.entries().isEmpty());
        members()->action(u("删除失效卡（&D）"))->trigger();
        ::records::Tfsccz *del = records()->cardActions()->deletionScreen();
        // The deletion screen is shown without a modal wait, with focus in its reason field.
        QVERIFY(del->isVisible());
        QCOMPARE(del->focusWidget(), del->reasonField());
        del->reasonField()->setText(u("过期作废"));
        // The deletion asks for confirmation, answered yes here.
        script.answer(true);
        del->okButton()->click();
        QCOMPARE(script.last(), u("会员D001删除成功！"));
        // The list is run again and the deleted card no longer appears.
        QCOMPARE(members()->grid()->rowCount(), 0);
        // The history row records the operator who deleted the card.
        QCOMPARE(f.sql(u("select 删除人 from 会员历史表 where 卡号=:p0"), {sample::expiredCard}).text(u("删除人")),
                 f.screen->operatorName());

        // Normal: no deletion.
        script.clear();
        find(sample::storedOwn);
        members()->action(u("删除失效卡（&D）"))->trigger();
        // For a normal card the deletion entry does nothing and shows no message.
        QVERIFY(script.entries().isEmpty());
        QCOMPARE(state(sample::storedCard), u("正常"));
    }

    void rightsRefused()
    {
        sample::addOperator(*f.store, u("clerk"), u("小赵"), {});
        f.signIn(u("clerk"));
        kit::ScriptedMessages script;
        find(u("C001"));
        members()->button(u("挂失/恢复(&G)"))->click();
        members()->action(u("删除失效卡（&D）"))->trigger();
        f.screen->button(u("问题记录(&H)"))->click();
        // The three entries are each refused in turn, and the card stays lost.
        QCOMPARE(script.texts(), (QStringList{u("对不起，您没有会员卡挂失的权限，请联系管理员！！"),
                                              u("对不起，您没有删除失效卡的权限，请联系管理员！！"),
                                              u("对不起，您没有问题记录的权限，请联系管理员！！")}));
        QCOMPARE(state(sample::lostCard), u("已挂失"));
    }

    void advancedQueryFillsTheSearchList()
    {
        kit::ScriptedMessages script;
        QString counted;
        script.onModal([&](QDialog *d) -> int {
            auto *query = static_cast<::records::Tfgjcx *>(d);
            query->show();
            query->number(3)->setText(u("1"));  // 卡上余额 > 1
            query->button(u("查询(F1)"))->click();
            // The result line is read after the search and before confirming, to compare it with
            // the rows handed over.
            counted = query->resultLine()->text();
            query->button(u("确定"))->click();
            return QDialog::Accepted;
        });
        members()->button(u("高级查询(&H)"))->click();
        const int shown = members()->grid()->rowCount();
        QVERIFY(shown > 0);
        // The counted line matches the number of rows shown, and every row has 金额 above 1.
        QCOMPARE(counted, u(" 当前找到的会员数共 %1 位！").arg(shown));
        for (int r = 0; r < shown; ++r)
            QVERIFY(members()->grid()->row(r).text(u("金额")).toDouble() > 1);

        // 取消 leaves the list as it was.
        script.onModal([&](QDialog *d) -> int {
            auto *query = static_cast<::records::Tfgjcx *>(d);
            query->show();
            query->button(u("查询(F1)"))->click();
            query->button(u("取消"))->click();
            return QDialog::Rejected;
        });
        members()->button(u("高级查询(&H)"))->click();
        // A cancelled query leaves the list with the same number of rows.
        QCOMPARE(members()->grid()->rowCount(), shown);
    }

    void recordViewAndProblems()
    {
        kit::ScriptedMessages script;
        find(u("C001"));
        members()->action(u("查看会员档案（&Z）"))->trigger();
        ::records::Tftaxx *view = records()->recordView();
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), u("C001的档案信息"));
        QCOMPARE(view->fieldText(u("卡自编号")), u("C001"));
        // The name field joins the name and the sex with a space.
        QCOMPARE(view->fieldText(u("客人姓名")), u("张三 男"));
        view->backButton()->click();

        // From a shift list: modal.
        QStringList opened;
        // From a shift list and from the problem records, the screens open modally, so the handler
        // sees them in order by title.
        script.onModal([&](QDialog *d) -> int {
            opened << d->windowTitle();
            return QDialog::Rejected;
        });
        // Emitting the shift list's signal stands for a request from that list.
        emit f.screen->shiftList(0)->recordViewRequested(sample::storedOwn);
        f.screen->button(u("问题记录(&H)"))->click();
        QCOMPARE(opened, (QStringList{u("A001的档案信息"), u("问题记录")}));
    }
};

QTEST_MAIN(TestSharedRecords)
#include "tst_sharedrecords.moc"

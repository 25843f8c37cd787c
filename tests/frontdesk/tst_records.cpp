// The record screens of the member screen: the payment-method correction of
// a recharge row, the card record modification, the card password entries
// and the card swap from the member search list.
#include "deskfixture.h"

#include "memberlist.h"
#include "recordops.h"
#include "tfhkcz.h"
#include "tfkxxxg.h"
#include "tfxgfkfs.h"

#include "kit/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace frontdesk;

// Each test starts from fresh sample data: init fills the store and opens the member screen in the
// fixture f, and cleanup tears both down again.
class TestRecords : public QObject {
    Q_OBJECT
    DeskFixture f;

    void selectSerial(qint64 serial)
    {
        // Scans the journal grid for the row whose 流水号 text equals the serial and makes it the
        // current row; the test fails at once if no row matches.
        kit::DataGrid *grid = f.screen->journalGrid();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->row(r).text(u("流水号")) == QString::number(serial))
                return grid->setCurrentRow(r);
        QFAIL("no such journal row");
    }

    QString journalText(qint64 serial, const char *column)
    {
        // The column name is spliced into the statement with arg and only the serial is bound, so
        // callers pass a column name literal.
        return f.sql(u("select %1 from 储值流水表 where 流水号=:p0").arg(u(column)), {serial}).text(u(column));
    }

    QString memberText(const QString &card, const char *column)
    {
        // Same as journalText but for the 会员表 row of a card number; the column is spliced in and
        // only the card is bound.
        return f.sql(u("select %1 from 会员表 where 卡号=:p0").arg(u(column)), {card}).text(u(column));
    }

    // recordField finds a field of the card record screen by its caption and casts it with
    // qobject_cast, giving null if the widget is of another type.
    Tfkxxxg *record() { return static_cast<Tfkxxxg *>(f.screen->screen(Screen::CardRecord)); }
    template <typename T>
    T *recordField(const char *caption) { return qobject_cast<T *>(record()->field(u(caption))); }

    // Opens the card record modification of `card` by F4.
    void openRecord(const QString &card)
    {
        // The card must be looked up first, because F4 on the card field opens the record of the
        // card that is shown.
        f.lookUp(card);
        QTest::keyClick(f.screen->cardField(), Qt::Key_F4);
        QVERIFY(record()->isVisible());
    }

    // The member search list showing the row of own number `own`.
    MemberList *searchOwn(const QString &own)
    {
        MemberList *list = f.screen->memberList();
        // Tab index 1 holds the member search list; the search runs over the 自编号 column, and
        // callers check the rows it finds.
        f.screen->tabs()->setCurrentIndex(1);
        list->fieldBox()->setCurrentText(u("自编号"));
        list->textField()->setText(own);
        list->search();
        return list;
    }

private slots:
    void init()
    {
        // The temporary store location must exist before the sample data is written into it.
        QVERIFY(f.tmp.isValid());
        f.setUpData();
        // Two extra operators: clerk holds no rights at all, and keeper holds only 会员卡修改; tests
        // switch to them with signIn, and admin is signed in by default.
        sample::addOperator(*f.store, u("clerk"), u("无权员"), {});
        sample::addOperator(*f.store, u("keeper"), u("修改员"), {u("会员卡修改")});
        f.openScreen();
    }

    void cleanup() { f.tearDown(); }

    // Payment-method correction ---------------------------------------------

    void paymentMethodCorrection_data()
    {
        // An empty refusal means the correction is expected to save; written is the 说明 text
        // expected in the journal row afterwards.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("written");
        // With no remark, the saved text is built from the old and the new method: a bank-card row
        // changed to cash gives 把银行卡改为现金.
        QTest::newRow("no remark") << u("现金") << QString() << QString() << u("把银行卡改为现金");
        QTest::newRow("remark") << u("现金") << u("客人改付现金") << QString() << u("客人改付现金");
        // The empty and unknown methods are refused with the texts from textNoMethod and
        // textUnknownMethod, and nothing is written.
        QTest::newRow("empty method") << QString() << QString() << textNoMethod() << QString();
        QTest::newRow("unknown method") << u("支付宝") << QString() << textUnknownMethod(u("支付宝")) << QString();
    }

    void paymentMethodCorrection()
    {
        QFETCH(QString, method);
        QFETCH(QString, remark);
        QFETCH(QString, refusal);
        QFETCH(QString, written);
        kit::ScriptedMessages script;
        f.lookUp(sample::storedCard);
        selectSerial(2); // the recharge of 50 paid by bank card
        f.screen->correctPaymentMethod();
        auto *screen = static_cast<Tfxgfkfs *>(f.screen->screen(Screen::PaymentMethod));
        QVERIFY(screen->isVisible());
        // The screen opens filled from the selected row: its serial, its amount of 50 and its
        // current method, with two methods offered in the box.
        QCOMPARE(screen->serialField()->text(), u("2"));
        QCOMPARE(screen->amountField()->text(), u("50"));
        QCOMPARE(screen->methodField()->currentText(), u("银行卡"));
        QCOMPARE(screen->methodField()->count(), 2);
        // setEditText rather than choosing an item, so an empty method or one not in the list can
        // be entered.
        screen->methodField()->setEditText(method);
        screen->remarkField()->setText(remark);
        screen->okButton()->click();
        // Refused: exactly one message, the screen stays open, and the row keeps 银行卡 and 标志 充值,
        // with no log row written.
        if (!refusal.isEmpty()) {
            QCOMPARE(script.texts(), QStringList{refusal});
            QVERIFY(screen->isVisible());
            QCOMPARE(journalText(2, "付款方式"), u("银行卡"));
            QCOMPARE(journalText(2, "标志"), u("充值"));
            QCOMPARE(f.logRows(u("修改了付款方式")), 0);
            return;
        }
        // Saved: no message, the screen closes, and the row takes the new method and remark. Its
        // 标志 becomes 修改 while the amount stays 50.
        QVERIFY(script.texts().isEmpty());
        QVERIFY(!screen->isVisible());
        QCOMPARE(journalText(2, "付款方式"), method);
        QCOMPARE(journalText(2, "说明"), written);
        QCOMPARE(journalText(2, "标志"), u("修改"));
        QCOMPARE(journalText(2, "充值金额"), u("50"));
        // Exactly one 严重警告 log row names the signed-in operator and the computer.
        QCOMPARE(f.count(u("select count(*) as n from 操作日志表 where 事件类型='严重警告' and 事件描述='修改了付款方式' "
                           "and 用户='管理员' and 计算机='前台收银'")),
                 1);
        // The journal list was read again: the row is now white on red.
        selectSerial(2);
        QCOMPARE(f.screen->currentJournalRow()->text(u("标志")), u("修改"));
    }

    // Enter walks from the method to the remark and confirms there; Esc
    // leaves without writing.
    void correctionByKeyboard()
    {
        kit::ScriptedMessages script;
        f.lookUp(sample::storedCard);
        selectSerial(2);
        f.screen->correctPaymentMethod();
        auto *screen = static_cast<Tfxgfkfs *>(f.screen->screen(Screen::PaymentMethod));
        // The window is activated so that focusWidget reports real keyboard focus, which starts on
        // the method box.
        QApplication::setActiveWindow(screen);
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QCOMPARE(QApplication::focusWidget(), screen->methodField());
        // Esc closes the screen without writing, so the row still reads 充值.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!screen->isVisible());
        QCOMPARE(journalText(2, "标志"), u("充值"));

        // The same screen object is opened again and refilled from the selected row.
        f.screen->correctPaymentMethod();
        QApplication::setActiveWindow(screen);
        QVERIFY(QTest::qWaitForWindowActive(screen));
        screen->methodField()->setEditText(u("现金"));
        // The first Return only moves focus to the remark; the second confirms and writes 现金 with
        // no message.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), screen->remarkField());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(script.texts().isEmpty());
        QVERIFY(!screen->isVisible());
        QCOMPARE(journalText(2, "付款方式"), u("现金"));
    }

    void deductionRowIsNotCorrected()
    {
        // Row 3 is a deduction, so the correction screen never opens and no message is shown.
        kit::ScriptedMessages script;
        f.lookUp(sample::storedCard);
        selectSerial(3);
        f.screen->correctPaymentMethod();
        QVERIFY(!f.screen->screen(Screen::PaymentMethod)->isVisible());
        QVERIFY(script.texts().isEmpty());
    }

    // Card record modification ------------------------------------------------

    void modificationOpensWithTheStoredRecord()
    {
        // The payment method and recharge amount come from the card's 新开卡 journal row. The expiry
        // picker is enabled for admin, and focus starts on the name.
        kit::ScriptedMessages script;
        openRecord(sample::storedCard);
        QCOMPARE(recordField<QLineEdit>("客人姓名")->text(), u("张三"));
        QCOMPARE(recordField<QLineEdit>("卡自编号")->text(), sample::storedOwn);
        QCOMPARE(recordField<QLineEdit>("会员类型")->text(), u("普通储值卡"));
        QCOMPARE(recordField<QLineEdit>("充值付款方式")->text(), u("现金"));
        QCOMPARE(recordField<QLineEdit>("充值金额")->text(), u("100"));
        QCOMPARE(recordField<QDateEdit>("有效时间")->date(), QDate(2099, 12, 31));
        QVERIFY(recordField<QDateEdit>("有效时间")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), record()->field(u("客人姓名")));

        // Without its "新开卡" row: cash and three zeros.
        record()->backButton()->click();
        // Removing the 新开卡 row of the count card shows the defaults: 现金 and zero for the amount,
        // the bonus and the count.
        f.sql(u("delete from 储值流水表 where 会员卡号=:p0 and 标志='新开卡'"), {sample::countCard});
        openRecord(sample::countCard);
        QCOMPARE(recordField<QLineEdit>("充值付款方式")->text(), u("现金"));
        QCOMPARE(recordField<QLineEdit>("充值金额")->text(), u("0"));
        QCOMPARE(recordField<QLineEdit>("赠送金额")->text(), u("0"));
        QCOMPARE(recordField<QLineEdit>("有效次数")->text(), u("0"));
        QVERIFY(script.texts().isEmpty());
    }

    void modificationSavesAndShowsTheNewOwnNumber()
    {
        kit::ScriptedMessages script;
        openRecord(sample::storedCard);
        // Name, remark with a quote, verification mode and SMS flag are changed together and saved
        // in one go.
        recordField<QLineEdit>("客人姓名")->setText(u("李四"));
        recordField<QLineEdit>("说明备注")->setText(u("老客户's"));
        recordField<QComboBox>("验证方式")->setCurrentText(u("密码验证"));
        recordField<QCheckBox>("定阅短信")->setChecked(true);
        // Unchanged own number: saved without a clash with itself.
        QTest::keyClick(record()->field(u("客人姓名")), Qt::Key_F1);
        QVERIFY(script.texts().isEmpty());
        QVERIFY(!record()->isVisible());
        QCOMPARE(memberText(sample::storedCard, "姓名"), u("李四"));
        QCOMPARE(memberText(sample::storedCard, "说明"), u("老客户's"));
        QCOMPARE(memberText(sample::storedCard, "验证方式"), u("密码验证"));
        QCOMPARE(memberText(sample::storedCard, "订阅短信"), u("1"));
        // The balance of 155 is kept by the save, and the quote in the remark is stored as typed.
        QCOMPARE(memberText(sample::storedCard, "金额"), u("155"));

        // A new own number shows in the panel at once; the name only after
        // the next lookup.
        openRecord(sample::storedCard);
        // The padded own number is saved trimmed, as A009.
        recordField<QLineEdit>("卡自编号")->setText(u(" A009 "));
        record()->okButton()->click();
        QVERIFY(script.texts().isEmpty());
        QCOMPARE(memberText(sample::storedCard, "自编号"), u("A009"));
        QCOMPARE(f.screen->panelField(u("卡自编号"))->text(), u("A009"));
        // 李四 here comes from the lookup inside openRecord after the first save, not from this
        // save.
        QCOMPARE(f.screen->panelField(u("客人姓名"))->text(), u("李四"));
    }

    void modificationRefusals_data()
    {
        // focus is the caption of the field expected to hold focus after the refusal; blank names
        // and own numbers count as empty once trimmed.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("focus");
        // B001 belongs to another card, so it clashes, unlike the card's own unchanged number.
        QTest::newRow("own number of another card") << u("王五") << u("B001") << u("自编号重复，请重新输入！") << u("卡自编号");
        QTest::newRow("no name") << u("  ") << u("A001") << u("姓名不能为空！") << u("客人姓名");
        QTest::newRow("no own number") << u("王五") << u(" ") << u("自编号不能为空！") << u("卡自编号");
    }

    void modificationRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, own);
        QFETCH(QString, refusal);
        QFETCH(QString, focus);
        kit::ScriptedMessages script;
        openRecord(sample::storedCard);
        recordField<QLineEdit>("客人姓名")->setText(name);
        recordField<QLineEdit>("卡自编号")->setText(own);
        record()->okButton()->click();
        // Each refusal shows exactly one message and leaves the screen open with focus on the
        // field at fault, while the stored name and own number stay unchanged.
        QCOMPARE(script.texts(), QStringList{refusal});
        QVERIFY(record()->isVisible());
        QCOMPARE(QApplication::focusWidget(), record()->field(focus));
        QCOMPARE(memberText(sample::storedCard, "姓名"), u("张三"));
        QCOMPARE(memberText(sample::storedCard, "自编号"), sample::storedOwn);
    }

    void expiryNeedsItsRight()
    {
        kit::ScriptedMessages script;
        // A stored text the picker does not show in its own form stays as it is.
        f.sql(u("update 会员表 set 失效时间='2030-06-30 18:00:00' where 卡号=:p0"), {sample::storedCard});
        // keeper holds 会员卡修改 but gets the expiry picker disabled.
        f.signIn(u("keeper"));
        openRecord(sample::storedCard);
        auto *expiry = recordField<QDateEdit>("有效时间");
        QVERIFY(!expiry->isEnabled());
        // The picker shows only the date part of the stored text.
        QCOMPARE(expiry->date(), QDate(2030, 6, 30));
        expiry->setDate(QDate(2040, 1, 1)); // not by the operator: the field is disabled
        record()->okButton()->click();
        // The full stored text, time included, survives a save by keeper.
        QCOMPARE(memberText(sample::storedCard, "失效时间"), u("2030-06-30 18:00:00"));

        f.signIn(u("admin"));
        openRecord(sample::storedCard);
        QVERIFY(recordField<QDateEdit>("有效时间")->isEnabled());
        // Saving as admin without touching the date also keeps the stored text with its time.
        record()->okButton()->click();
        QCOMPARE(memberText(sample::storedCard, "失效时间"), u("2030-06-30 18:00:00"));
        openRecord(sample::storedCard);
        recordField<QDateEdit>("有效时间")->setDate(QDate(2031, 1, 31));
        record()->okButton()->click();
        // A date changed in the picker is written as a bare date, without a time.
        QCOMPARE(memberText(sample::storedCard, "失效时间"), u("2031-01-31"));
        QVERIFY(script.texts().isEmpty());
    }

    // Card password ------------------------------------------------------------

    void cardPasswordOnlyReports_data()
    {
        // Password and fingerprint cards get the 修改中 report; cards needing no verification and SMS
        // cards get the refusal.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::newRow("password") << u("密码验证") << u("修改中。。。。。。。");
        QTest::newRow("fingerprint") << u("指纹验证") << u("修改中。。。。。。。");
        QTest::newRow("none") << u("无需验证") << u("此卡刷卡时无需验证，不能进行此操作！！");
        QTest::newRow("sms") << u("短信验证") << u("此卡刷卡时无需验证，不能进行此操作！！");
    }

    void cardPasswordOnlyReports()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        // The mode is set before the lookup so that the screen reads it.
        f.sql(u("update 会员表 set 验证方式=:p0 where 卡号=:p1"), {mode, sample::storedCard});
        kit::ScriptedMessages script;
        f.lookUp(sample::storedCard);
        // The member screen's button and the search list's action each give the same message, so
        // it appears twice; the mode is left as it was.
        f.screen->button(u("修改密码(&X)"))->click();
        MemberList *list = searchOwn(sample::storedOwn);
        list->action(u("修改密码/指纹（&Y）"))->trigger();
        QCOMPARE(script.texts(), (QStringList{text, text}));
        QCOMPARE(memberText(sample::storedCard, "验证方式"), mode);

        // As clerk both entries are refused for lack of the right; the list is still filled by the
        // earlier search, so cardPassword is called directly.
        script.clear();
        f.signIn(u("clerk"));
        f.screen->button(u("修改密码(&X)"))->click();
        list->cardPassword();
        const QString denial = u("对不起，您没有修改卡密码的权限，请联系管理员！！");
        QCOMPARE(script.texts(), (QStringList{denial, denial}));
    }

    // Card swap ------------------------------------------------------------------

    void swapToFreeNumbersMovesTheHistory()
    {
        kit::ScriptedMessages script;
        // A visit row of the old card checks that visits move with the swap.
        f.sql(u("insert into 会员回访表 (卡号,姓名,回访时间) values(:p0,'张三','2009-09-09 10:00:00')"), {sample::storedCard});
        // The journal row count and the record id are taken before the swap to find the same
        // record afterwards.
        const int journalRows = f.count(u("select count(*) as n from 储值流水表 where 会员卡号=:p0"), {sample::storedCard});
        const QString id = memberText(sample::storedCard, "id");
        MemberList *list = searchOwn(sample::storedOwn);
        list->action(u("会员卡换卡操作（&T）"))->trigger();
        Tfhkcz *swap = list->swapScreen();
        QVERIFY(swap->isVisible());
        // The title carries the own number of the selected row, and focus starts on the new card
        // number.
        QCOMPARE(swap->windowTitle(), u("会员A001换卡操作"));
        QCOMPARE(swap->focusWidget(), swap->cardField());
        QApplication::setActiveWindow(swap);
        QVERIFY(QTest::qWaitForWindowActive(swap));
        QCOMPARE(QApplication::focusWidget(), swap->cardField());
        // Return in the card field moves focus to the own number; Return there confirms the swap.
        QTest::keyClicks(swap->cardField(), u("7001"));
        QTest::keyClick(swap->cardField(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), swap->ownField());
        QTest::keyClicks(swap->ownField(), u("G001"));
        QTest::keyClick(swap->ownField(), Qt::Key_Return);
        QVERIFY(script.texts().isEmpty());
        QVERIFY(!swap->isVisible());
        // A closed swap screen has its card field cleared for the next use.
        QVERIFY(swap->cardField()->text().isEmpty());

        // The same id now carries card 7001 and own number G001 with its balance of 155 kept.
        QCOMPARE(f.count(u("select count(*) as n from 会员表 where id=:p0 and 卡号='7001' and 自编号='G001' "
                           "and 金额=155"), {id}), 1);
        // No row keeps the old card number, and every journal row and the visit row now carry
        // 7001.
        QCOMPARE(f.count(u("select count(*) as n from 会员表 where 卡号=:p0"), {sample::storedCard}), 0);
        QCOMPARE(f.count(u("select count(*) as n from 储值流水表 where 会员卡号='7001'")), journalRows);
        QCOMPARE(f.count(u("select count(*) as n from 储值流水表 where 会员卡号=:p0"), {sample::storedCard}), 0);
        QCOMPARE(f.count(u("select count(*) as n from 会员回访表 where 卡号='7001'")), 1);
        // The log row names the old own number.
        QCOMPARE(f.count(u("select count(*) as n from 操作日志表 where 事件类型='严重警告' "
                           "and 事件描述='对自编号为A001进行换卡操作' and 用户='管理员'")), 1);
        // The list was read again: its statement still looks for A001.
        QCOMPARE(list->grid()->rowCount(), 0);

        // The new card number finds the record with its history.
        f.lookUp(u("7001"));
        QCOMPARE(f.screen->panelField(u("当前金额"))->text(), u("155"));
        // After looking up the new card, the panel shows the kept balance and the journal lists
        // all the moved rows.
        QCOMPARE(f.screen->journalGrid()->rowCount(), journalRows);
    }

    void swapRefusals_data()
    {
        // messages lists the expected texts in order; when both numbers clash, the card number is
        // reported before the own number.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QStringList>("messages");
        // The card's own current number counts as a clash in the swap, unlike in the record
        // modification.
        QTest::newRow("own number kept") << u("7002") << u("A001") << QStringList{u("自编号重复，请重新输入！")};
        QTest::newRow("card number taken") << u("2001") << u("G002") << QStringList{u("卡号重复，请重新输入！")};
        QTest::newRow("both taken") << u("2001") << u("B001")
                                    << QStringList{u("卡号重复，请重新输入！"), u("自编号重复，请重新输入！")};
        QTest::newRow("no card number") << u(" ") << u("G003") << QStringList{u("卡号不能为空，请刷卡！")};
        QTest::newRow("no own number") << u("7003") << QString() << QStringList{u("自编号不能为空，请重新输入！")};
    }

    void swapRefusals()
    {
        QFETCH(QString, card);
        QFETCH(QString, own);
        QFETCH(QStringList, messages);
        kit::ScriptedMessages script;
        MemberList *list = searchOwn(sample::storedOwn);
        // swapCard is called directly in place of the menu action.
        list->swapCard();
        Tfhkcz *swap = list->swapScreen();
        swap->cardField()->setText(card);
        swap->ownField()->setText(own);
        swap->okButton()->click();
        QCOMPARE(script.texts(), messages);
        // The screen stays open after a refusal, the record keeps its own number, and no card row
        // is added: only the existing 2001 row is found, with no swap logged.
        QVERIFY(swap->isVisible());
        QCOMPARE(memberText(sample::storedCard, "自编号"), sample::storedOwn);
        QCOMPARE(f.count(u("select count(*) as n from 会员表 where 卡号=:p0"), {card}), card == u("2001") ? 1 : 0);
        QCOMPARE(f.count(u("select count(*) as n from 操作日志表 where 事件描述 like '对自编号为%'")), 0);
        // 返回 clears both fields.
        swap->backButton()->click();
        QVERIFY(!swap->isVisible());
        QVERIFY(swap->cardField()->text().isEmpty() && swap->ownField()->text().isEmpty());
    }

    void swapNeedsRightAndFilledList()
    {
        kit::ScriptedMessages script;
        MemberList *list = f.screen->memberList();
        // With an empty list, the swap does nothing and shows no message, even for admin.
        list->swapCard(); // the list is not filled: nothing
        QVERIFY(!list->swapScreen()->isVisible());
        QVERIFY(script.texts().isEmpty());
        f.signIn(u("clerk"));
        // With the list filled, clerk gets the rights refusal and the swap screen stays closed.
        searchOwn(sample::storedOwn)->swapCard();
        QCOMPARE(script.texts(), QStringList{u("对不起，您没有换卡的权限，请联系管理员！！")});
        QVERIFY(!list->swapScreen()->isVisible());
    }
};

QTEST_MAIN(TestRecords)
#include "tst_records.moc"

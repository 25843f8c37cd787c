// Messages seam, general error handler, key routing and input fields.
#include "kit/fields.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "store/errors.h"
#include "store/money.h"

#include <QComboBox>
#include <QFileDialog>
#include <QAbstractFileIconProvider>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Types text key by key; characters outside ASCII (full-width digits) arrive
// as key events carrying their text, as an input method delivers them.
void typeKeys(QWidget* w, const QString& text)
{
    // Each character is sent on its own, so the field's per-key filter runs once for each
    // character, as it would for a cashier typing.
    for (const QChar c : text) {
        // QTest::keyClick can only map ASCII to a real key code. Wider characters, such as
        // full-width digits, go below as text-only events with Qt::Key_unknown.
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so the field's text already holds the character when this
        // loop moves on.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// Pastes text into the field as the user does: clipboard and Ctrl+V.
void pasteKeys(QWidget* w, const QString& text)
{
    // Filling the clipboard first makes Ctrl+V use the field's own paste path. That way a paste
    // filter sees the whole text in one piece rather than key by key.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

// A sample screen: three fields in Enter order, a confirm button pressed by
// Enter in the last one, a return button on Esc and on the close button,
// F2 on a third button, and a field outside the order.
class SampleScreen : public QDialog {
public:
    SampleScreen()
    {
        setWindowTitle(QStringLiteral("样例"));
        auto* layout = new QVBoxLayout(this);
        // The widgets are created inside the list and assigned to the members in the same
        // expression. The layout takes them into the dialog, so the screen owns every one of them.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 amount = new kit::MoneyEdit(QStringLiteral("0.0")), payment = new QComboBox,
                 disabled = new QLineEdit, remark = new QLineEdit, outside = new QLineEdit,
                 ok = new QPushButton(QStringLiteral("确定")),
                 back = new QPushButton(QStringLiteral("返回")),
                 deduct = new QPushButton(QStringLiteral("扣款(F2)"))})
            layout->addWidget(w);
        // An editable combo holds an inner line edit that takes the focus. This is why keyRouting
        // accepts focus on a descendant of the expected widget.
        payment->setEditable(true);
        payment->addItems({QStringLiteral("现金"), QStringLiteral("支票")});
        // This field is in the Enter order but disabled, so routing must step over it: Enter in
        // payment lands on remark.
        disabled->setEnabled(false);
        keys = new kit::KeyRouter(this);
        // Enter in remark, the last field of the order, presses ok instead of moving on.
        keys->setEnterOrder({amount, payment, disabled, remark}, ok);
        keys->bindEscape(back);
        // The window's close goes to the same button as Esc. Back's handler then decides whether
        // the screen really closes.
        keys->bindClose(back);
        keys->bindKey(Qt::Key_F2, deduct);
        // While mayClose is false, back is still clicked but the screen stays open. This lets
        // tests count presses without losing the window.
        connect(back, &QPushButton::clicked, this, [this] {
            if (mayClose)
                close();
        });
    }

    // Only these five names resolve; "disabled", "ok" and "deduct" give nullptr. So data rows may
    // use only these names as start or focusAfter.
    QWidget* byName(const QString& name) const
    {
        if (name == "amount") return amount;
        if (name == "payment") return payment;
        if (name == "remark") return remark;
        if (name == "outside") return outside;
        if (name == "back") return back;
        return nullptr;
    }

    kit::MoneyEdit* amount;
    QComboBox* payment;
    QLineEdit* disabled;
    QLineEdit* remark;
    QLineEdit* outside;
    QPushButton* ok;
    QPushButton* back;
    QPushButton* deduct;
    kit::KeyRouter* keys;
    // Read by back's click handler on each press.
    bool mayClose = true;
};

}  // namespace

class InputTest : public QObject {
    Q_OBJECT
private slots:
    void scriptRecordsTextsAndAnswers();
    void scriptRecordsUnexpectedQuestionWhenLenient();
    void modalOpeningDoesNotBlock();
    void guardShowsErrorAndContinues();
    void applicationCatchesErrorFromSlot();

    void keyRouting_data();
    void keyRouting();
    void enterActionOverridesOrder();
    void closeButtonPressesReturn();
    void keysOfAnotherWindowAreLeftAlone();

    void moneyFieldIgnoresRefusedKeys_data();
    void moneyFieldIgnoresRefusedKeys();
    void amountLimits_data();
    void amountLimits();
    void textFieldRefusesLongPaste();
    void qtOwnTextsAreChinese();
    void moneyFieldValue_data();
    void moneyFieldValue();
    void digitFieldAndPickers();
    void refusedInputLeavesASign_data();
    void refusedInputLeavesASign();
    void hintIsNotShownForTheProgramsOwnText();
};

// Scripted answers are consumed in order by ask calls only. The first ask gets true and the second
// false; info and warn consume none, so no answer is left over.
void InputTest::scriptRecordsTextsAndAnswers()
{
    kit::ScriptedMessages script;
    script.answer(true);
    script.answer(false);
    kit::info(nullptr, QStringLiteral("此卡为新卡，请发行后再操作"));
    QVERIFY(kit::ask(nullptr, QStringLiteral("该卡是新卡，您真的要开卡吗?")));
    kit::warn(nullptr, QStringLiteral("密码错误"));
    QVERIFY(!kit::ask(nullptr, QStringLiteral("是否打印充值信息?")));
    QCOMPARE(script.texts(),
             (QStringList{"此卡为新卡，请发行后再操作", "该卡是新卡，您真的要开卡吗?", "密码错误",
                          "是否打印充值信息?"}));
    // Index 1 is the first ask and index 2 the warn, so kinds are recorded per call.
    QCOMPARE(script.entries()[1].kind, kit::MessageKind::Question);
    QCOMPARE(script.entries()[2].kind, kit::MessageKind::Warning);
    QCOMPARE(script.pendingAnswers(), 0);
}

void InputTest::scriptRecordsUnexpectedQuestionWhenLenient()
{
    // The outer script is installed first; the inner one is placed over it for the block below.
    kit::ScriptedMessages outer;
    {
        // Lenient mode: an ask with no scripted answer returns false and is listed in unexpected()
        // instead of failing the test.
        kit::ScriptedMessages script(/*strict=*/false);
        QVERIFY(!kit::ask(nullptr, QStringLiteral("真的要删除吗?")));
        QCOMPARE(script.unexpected().size(), 1);
        QVERIFY(script.unexpected().first().contains(QStringLiteral("真的要删除吗?")));
    }
    // The inner script restored the outer one on leaving.
    kit::info(nullptr, QStringLiteral("x"));
    // Only "x" reaches outer, so the question asked under the inner script was never recorded
    // here.
    QCOMPARE(outer.texts(), QStringList{"x"});
}

void InputTest::modalOpeningDoesNotBlock()
{
    kit::ScriptedMessages script;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("关于本软件"));
    // Under a script, openModal returns at once with Rejected by default instead of running the
    // dialog's event loop.
    QCOMPARE(kit::openModal(&dialog), int(QDialog::Rejected));
    // The dialog is still shown even though the call did not block.
    QVERIFY(dialog.isVisible());
    QCOMPARE(script.entries().last().kind, kit::MessageKind::Modal);
    QCOMPARE(script.entries().last().text, QStringLiteral("关于本软件"));

    // The callback's return value becomes openModal's result. Here the title matches, so the
    // second call yields Accepted.
    script.onModal([](QDialog* d) { return d->windowTitle() == "关于本软件" ? int(QDialog::Accepted) : -1; });
    QCOMPARE(kit::openModal(&dialog), int(QDialog::Accepted));
}

void InputTest::guardShowsErrorAndContinues()
{
    kit::ScriptedMessages script;
    int after = 0;
    // guard returns false when the callable throws and shows the exception text. The increment
    // after the throw never runs.
    QVERIFY(!kit::guard(nullptr, [&] {
        throw std::runtime_error("数据库文件已损坏");
        ++after;
    }));
    // A callable that does not throw makes guard return true. So after ends at 1, counted only by
    // this call.
    QVERIFY(kit::guard(nullptr, [&] { ++after; }));
    QCOMPARE(after, 1);
    // The recorded text is exactly the exception's what() string, and there is nothing else.
    QCOMPARE(script.texts(), QStringList{"数据库文件已损坏"});
}

void InputTest::applicationCatchesErrorFromSlot()
{
    kit::ScriptedMessages script;
    QPushButton button(QStringLiteral("确定"));
    // The slot throws while the click event is being delivered. kit::Application, created in main,
    // is what turns it into a message.
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("no such table: 会员表"); });
    button.show();
    // Waiting for exposure makes sure the mouse click lands on a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);  // delivered through the application
    QCOMPARE(script.texts(), QStringList{"no such table: 会员表"});
}

void InputTest::keyRouting_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focusAfter");  // empty: unchanged
    QTest::addColumn<QString>("pressed");     // button clicked, or empty

    // Row: starting widget, key, widget holding focus afterwards, and the clicked button.
    QTest::newRow("Enter moves to the next field") << "amount" << int(Qt::Key_Return) << "payment" << "";
    QTest::newRow("keypad Enter too") << "amount" << int(Qt::Key_Enter) << "payment" << "";
    // The order is amount, payment, disabled, remark; disabled is skipped, so payment goes to
    // remark.
    QTest::newRow("Enter skips a disabled field") << "payment" << int(Qt::Key_Return) << "remark" << "";
    QTest::newRow("Enter in the last field confirms") << "remark" << int(Qt::Key_Return) << "" << "ok";
    QTest::newRow("Esc presses return") << "payment" << int(Qt::Key_Escape) << "" << "back";
    QTest::newRow("F2 presses its button") << "amount" << int(Qt::Key_F2) << "" << "deduct";
    // outside is not in the Enter order. The line edit therefore handles Enter itself and emits
    // returnPressed, which is checked at the end.
    QTest::newRow("Enter outside the order is the control's") << "outside" << int(Qt::Key_Return) << "" << "";
    // A focused button takes Enter as a press of itself, not as a move in the order.
    QTest::newRow("Enter on a focused button presses it") << "back" << int(Qt::Key_Return) << "" << "back";
}

void InputTest::keyRouting()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, focusAfter);
    QFETCH(QString, pressed);

    SampleScreen screen;
    // Keeps the Esc row's press of back from hiding the screen, so isVisible can be checked on
    // every row.
    screen.mayClose = false;
    screen.show();
    // setFocus only takes effect in the active window; QTRY then waits for the focus event to
    // arrive.
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QWidget* from = screen.byName(start);
    from->setFocus();
    QTRY_VERIFY(from->hasFocus());

    QSignalSpy ok(screen.ok, &QPushButton::clicked);
    QSignalSpy back(screen.back, &QPushButton::clicked);
    QSignalSpy deduct(screen.deduct, &QPushButton::clicked);
    QSignalSpy rejected(&screen, &QDialog::rejected);
    QSignalSpy returnPressed(screen.outside, &QLineEdit::returnPressed);

    // Sent to the real focus widget. For payment that is the combo's inner line edit, not the
    // combo itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

    // An empty focusAfter means focus must still be on the starting widget.
    QWidget* expectedFocus = focusAfter.isEmpty() ? from : screen.byName(focusAfter);
    // The descendant check covers the editable combo, whose inner line edit holds the focus.
    QVERIFY(expectedFocus->hasFocus() || expectedFocus->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(ok.count(), pressed == "ok" ? 1 : 0);
    QCOMPARE(back.count(), pressed == "back" ? 1 : 0);
    QCOMPARE(deduct.count(), pressed == "deduct" ? 1 : 0);
    // The screen saw the key first: the dialog's own Esc/Enter handling never ran.
    QCOMPARE(rejected.count(), 0);
    QVERIFY(screen.isVisible());
    // returnPressed must fire only on the row that starts in outside.
    QCOMPARE(returnPressed.count(), start == "outside" ? 1 : 0);
}

void InputTest::enterActionOverridesOrder()
{
    SampleScreen screen;
    int lookups = 0;
    // A callable given to onEnter replaces the Enter-order move for amount. The callable runs once
    // and the focus stays put.
    screen.keys->onEnter(screen.amount, [&] { ++lookups; });
    // A button given to onEnter lets a field outside the order press that button on Enter.
    screen.keys->onEnter(screen.outside, screen.deduct);
    QSignalSpy deduct(screen.deduct, &QPushButton::clicked);
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    screen.amount->setFocus();
    QTest::keyClick(screen.amount, Qt::Key_Return);
    QCOMPARE(lookups, 1);
    // Focus did not move to payment, so the callable replaced the move rather than adding to it.
    QVERIFY(screen.amount->hasFocus());
    screen.outside->setFocus();
    QTest::keyClick(screen.outside, Qt::Key_Return);
    QCOMPARE(deduct.count(), 1);

    // A disabled button is not pressed.
    screen.deduct->setEnabled(false);
    // F2 is bound to deduct, but the button is disabled, so the count stays 1.
    QTest::keyClick(screen.outside, Qt::Key_F2);
    QCOMPARE(deduct.count(), 1);
}

void InputTest::closeButtonPressesReturn()
{
    SampleScreen screen;
    QSignalSpy back(screen.back, &QPushButton::clicked);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));

    screen.mayClose = false;  // the return handler refuses to close
    // close() raises a close event, which bindClose turns into a press of back. QTRY_COMPARE lets
    // that press arrive through the event loop.
    screen.close();
    QTRY_COMPARE(back.count(), 1);
    // Back's handler did not call close(), so the screen is still shown.
    QVERIFY(screen.isVisible());

    screen.mayClose = true;
    screen.close();
    // Back is pressed once more, and this time its handler closes the screen. That close() from
    // inside the handler does not press back a third time, as the count of 2 below shows.
    QTRY_COMPARE(back.count(), 2);
    QVERIFY(!screen.isVisible());

    // A dialog that finishes itself in code closes without pressing return.
    for (auto finish : {&QDialog::accept, &QDialog::reject}) {
        // The screen is shown again for each of accept and reject.
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        (screen.*finish)();
        // The short wait gives any queued press of back time to arrive before the count is read.
        QTest::qWait(20);
        // Still 2: finishing the dialog in code hid it without pressing back.
        QCOMPARE(back.count(), 2);
        QVERIFY(!screen.isVisible());
    }
}

void InputTest::keysOfAnotherWindowAreLeftAlone()
{
    // The screen is shown but not activated, so its router must ignore keys meant for the other
    // dialog.
    SampleScreen screen;
    QSignalSpy back(screen.back, &QPushButton::clicked);
    screen.show();
    QDialog other;
    auto* field = new QLineEdit(&other);
    other.show();
    // Activating the other dialog makes the key below go to it.
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    field->setFocus();
    QSignalSpy rejected(&other, &QDialog::rejected);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(back.count(), 0);
    QCOMPARE(rejected.count(), 1);  // the other dialog's own Esc
}

void InputTest::moneyFieldIgnoresRefusedKeys_data()
{
    // Row: field pattern, input, text while typing, text after leaving, and text after a paste.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");          // typed key by key, then pasted whole
    QTest::addColumn<QString>("whileTyping");
    QTest::addColumn<QString>("afterLeaving");
    QTest::addColumn<QString>("pasted");        // a paste with anything but a number is refused whole

    // Money fields: digits, one point, two decimals; nothing that another
    // conversion could read as a different amount.
    QTest::newRow("exponent") << "0.0" << "1e5" << "15" << "15.0" << "";
    // A capital E is refused like e. Pattern "0.00" pads to two decimals on leaving, so "15"
    // becomes "15.00".
    QTest::newRow("capital exponent") << "0.00" << "1E5" << "15" << "15.00" << "";
    // The comma is dropped key by key, and the paste holding it is refused whole.
    QTest::newRow("thousands separator") << "0.00" << "1,000" << "1000" << "1000.00" << "";
    // Full-width digits are refused entirely. The field stays empty, and leaving adds no zeros to
    // an empty field.
    QTest::newRow("full-width digits") << "0.00" << "１００" << "" << "" << "";
    // The fifth key would be a third decimal and is refused, so "12.345" types as "12.34".
    QTest::newRow("third decimal") << "0.00" << "12.345" << "12.34" << "12.34" << "";
    QTest::newRow("minus sign") << "0.00" << "-5" << "5" << "5.00" << "";
    // Spaces are refused as keys. The pasted text, once its outer spaces are dropped, still reads
    // as the number 5.
    QTest::newRow("spaces around") << "0.00" << " 5 " << "5" << "5.00" << "5";
    // The field puts no bound on the number of digits; the upper limit comes from parsing, as
    // amountLimits shows.
    QTest::newRow("huge number stays as typed")
        << "0.00" << "99999999999999999999" << "99999999999999999999" << "99999999999999999999.00"
        << "99999999999999999999";
    // Each refused character is dropped on its own, and the digits between them stay.
    QTest::newRow("minus, brackets and v") << "0.00" << "-1(2)v3" << "123" << "123.00" << "";
    QTest::newRow("decimals filled up") << "0.00" << "12.5" << "12.5" << "12.50" << "12.5";
    // Pattern "0.0" shows one decimal, but "12.25" is kept on leaving rather than rounded, so the
    // amount does not change.
    QTest::newRow("more decimals than shown kept") << "0.0" << "12.25" << "12.25" << "12.25" << "12.25";
    // Leaving rewrites "007.5" as "7.50". Both are the same 750 cents.
    QTest::newRow("leading zeros dropped") << "0.00" << "007.5" << "007.5" << "7.50" << "007.5";
    // A bare fraction gets its leading zero on leaving: ".5" becomes "0.5".
    QTest::newRow("bare fraction") << "0.0" << ".5" << ".5" << "0.5" << ".5";
    QTest::newRow("empty stays empty") << "0.00" << "" << "" << "" << "";
    // Count fields: digits only.
    QTest::newRow("count exponent") << "0;(0)" << "1e1" << "11" << "11" << "";
    QTest::newRow("count decimal point") << "0;(0)" << "12.5" << "125" << "125" << "";
    QTest::newRow("count brackets") << "0;(0)" << "(3)v" << "3" << "3" << "";
    // Leading zeros go on leaving: "0042" becomes "42".
    QTest::newRow("count leading zeros") << "0;(0)" << "0042" << "0042" << "42" << "0042";
}

void InputTest::moneyFieldIgnoresRefusedKeys()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, whileTyping);
    QFETCH(QString, afterLeaving);
    QFETCH(QString, pasted);

    QWidget window;
    auto* field = new kit::MoneyEdit(pattern, &window);
    // A second field gives the focus somewhere to go, so the money field sees itself being left.
    auto* next = new QLineEdit(&window);
    next->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    typeKeys(field, text);
    QCOMPARE(field->text(), whileTyping);
    next->setFocus();
    QTRY_VERIFY(next->hasFocus());
    QCOMPARE(field->text(), afterLeaving);

    // Leaving the field never changes the amount.
    auto amount = [&](const QString& t) -> qint64 {
        try {
            return pattern == QLatin1String("0;(0)") ? store::parseCount(t, QStringLiteral("次数"))
                                                     : store::parseAmount(t, QStringLiteral("金额"));
        } catch (const store::ConversionError&) {
            return -1;
        }
    };
    // For example, "007.5" while typing and "7.50" after leaving must parse to the same cents.
    QCOMPARE(amount(afterLeaving), amount(whileTyping));

    field->clear();
    // insert goes through the same check a paste does, without touching the clipboard. In the
    // "exponent" row it refuses "1e5" whole and leaves the field empty, while typing gave "15".
    field->insert(text);  // what a paste does
    QCOMPARE(field->text(), pasted);
}

void InputTest::amountLimits_data()
{
    QTest::addColumn<bool>("count");
    QTest::addColumn<QString>("text");
    // Amounts are in cents: 9999999.99 yuan is 999999999. Counts are plain uses.
    QTest::addColumn<qint64>("value");     // cents or uses; -1 when refused
    QTest::addColumn<QString>("message");  // part of the refusal

    QTest::newRow("largest amount") << false << "9999999.99" << qint64(999999999) << "";
    // One cent over the largest amount is refused. The message names the caption and repeats the
    // text as typed.
    QTest::newRow("one cent more") << false << "10000000" << qint64(-1) << "充值金额“10000000”超出上限：一次最多9999999.99元！";
    QTest::newRow("ten digits") << false << "9999999999.99" << qint64(-1) << "一次最多9999999.99元";
    QTest::newRow("twenty digits") << false << "99999999999999999999" << qint64(-1) << "一次最多9999999.99元";
    // Leading zeros do not count toward the digit limit, so this parses to 1250 cents.
    QTest::newRow("leading zeros are no digits") << false << "0000000000012.5" << qint64(1250) << "";
    QTest::newRow("exponent") << false << "1e5" << qint64(-1) << "无效";
    QTest::newRow("full-width") << false << "１００" << qint64(-1) << "无效";
    // Counts have their own limit of 999999 uses.
    QTest::newRow("largest count") << true << "999999" << qint64(999999) << "";
    QTest::newRow("count too large") << true << "1000000" << qint64(-1) << "充值金额“1000000”超出上限：一次最多999999次！";
    QTest::newRow("count exponent") << true << "1e1" << qint64(-1) << "无效";
}

void InputTest::amountLimits()
{
    QFETCH(bool, count);
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(QString, message);
    // The caption is given to the parser and appears in the limit messages of the rows above.
    const QString caption = QStringLiteral("充值金额");
    try {
        // If no exception is thrown, the result must equal value, so a row that expects -1 fails
        // here.
        const qint64 got = count ? store::parseCount(text, caption) : store::parseAmount(text, caption);
        QCOMPARE(got, value);
    } catch (const store::ConversionError& e) {
        // If it throws, the row must expect a refusal, and the message must contain the row's
        // text.
        QCOMPARE(value, qint64(-1));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void InputTest::textFieldRefusesLongPaste()
{
    kit::ScriptedMessages script;
    QWidget window;
    auto* remark = new QLineEdit(&window);
    // Limits the field to 5 characters; the caption is named in any refusal message.
    kit::limitText(remark, 5, QStringLiteral("备注说明"));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    remark->setFocus();
    // The sixth and seventh keys are refused silently, with no message box.
    QTest::keyClicks(remark, QStringLiteral("1234567"));
    QCOMPARE(remark->text(), QStringLiteral("12345"));  // typing stops at the bound
    // processEvents lets any queued message appear before checking that none did.
    QCoreApplication::processEvents();
    QVERIFY(script.texts().isEmpty());

    remark->clear();
    // Three characters fit the limit of 5, so they are accepted and leave room for 2 more.
    remark->insert(QStringLiteral("一二三"));
    // 50000 characters against 2 left: the paste is refused whole, not cut down to fit.
    pasteKeys(remark, QString(50000, QLatin1Char('x')));  // a 50 KB paste
    QCOMPARE(remark->text(), QStringLiteral("一二三"));  // refused whole, nothing cut
    // The message arrives through the event loop, hence the QTRY. Exactly one is shown.
    QTRY_COMPARE(script.texts().size(), 1);
    QVERIFY2(script.last().contains(QStringLiteral("备注说明")) && script.last().contains(QStringLiteral("5个字")),
             qPrintable(script.last()));
}

namespace {

// Presses the button of the modal box shown next whose text starts with
// `press`, after writing down the texts of all its buttons.
void pressLater(QStringList* seen, const QString& press)
{
    // ask and info block in the box's own event loop. This timer fires inside that loop, once the
    // box is the active modal widget.
    QTimer::singleShot(50, [seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // All button texts are collected before anything is pressed, so the test sees the full
        // set.
        for (QAbstractButton* b : box->buttons())
            *seen << b->text().remove(QLatin1Char('&'));
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove(QLatin1Char('&')).startsWith(press))
                return b->click();
    });
}

}  // namespace

void InputTest::qtOwnTextsAreChinese()
{
    // The file dialog's list follows the desktop's locale and Qt's file-type
    // texts: Chinese whatever LANG said when the program started.
    QCOMPARE(QLocale::system().language(), QLocale::Chinese);
    // A folder's type name comes from Qt's own translations.
    QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
    // In short format, an English locale would spell the month as an abbreviation.
    const QString when = QLocale::system().toString(QDateTime(QDate(2026, 12, 13), QTime(5, 32)), QLocale::ShortFormat);
    QVERIFY2(!when.contains(QStringLiteral("Dec")), qPrintable(when));

    // The real boxes, not the scripted seam.
    QStringList seen;
    // The press must be scheduled before ask, because ask does not return until the box closes.
    pressLater(&seen, QStringLiteral("否"));
    // Pressing the second button makes ask return false.
    QVERIFY(!kit::ask(nullptr, QStringLiteral("是否打印充值信息?")));
    // The question box has exactly two buttons, in the order checked below.
    QCOMPARE(seen.size(), 2);
    QVERIFY2(seen[0].startsWith(QStringLiteral("是")) && seen[1].startsWith(QStringLiteral("否")),
             qPrintable(seen.join(' ')));

    seen.clear();
    pressLater(&seen, QStringLiteral("确定"));
    kit::info(nullptr, QStringLiteral("此卡为新卡"));
    // An info box has a single button.
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen[0].startsWith(QStringLiteral("确定")), qPrintable(seen.join(' ')));

    // The save dialog is Qt's own, with translated buttons.
    QStringList buttons;
    // Fires once the save dialog is the active modal widget, then reads its buttons and cancels
    // it.
    QTimer::singleShot(200, [&buttons] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            buttons << b->text().remove(QLatin1Char('&'));
        // Rejecting the dialog makes chooseSaveFile return a cancelled choice.
        dialog->reject();
    });
    // No ScriptedMessages exists in this test, so the seam opens Qt's real save dialog.
    const kit::SaveChoice choice =
        kit::messageSeam().chooseSaveFile(nullptr, QStringLiteral("abc"), {QStringLiteral("Excel Files(*.xls)")});
    QVERIFY(choice.cancelled());
    QVERIFY2(buttons.join(' ').contains(QStringLiteral("保存")) && buttons.join(' ').contains(QStringLiteral("取消")),
             qPrintable(buttons.join(' ')));

    // Password fields show "*".
    QLineEdit password;
    password.setEchoMode(QLineEdit::Password);
    // The style hint returns the password character as a code point, compared here with '*'.
    QCOMPARE(password.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &password), int('*'));
}

void InputTest::moneyFieldValue_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("zero, two decimals") << "0.00" << 0.0 << "0.00";
    QTest::newRow("zero, one decimal") << "0.0" << 0.0 << "0.0";
    QTest::newRow("zero, whole") << "0;(0)" << 0.0 << "0";
    // The count pattern "0;(0)" shows negatives in brackets, so -5 appears as "(5)".
    QTest::newRow("negative whole in brackets") << "0;(0)" << -5.0 << "(5)";
    // In double arithmetic, 0.1 + 0.2 is slightly above 0.3; the field still shows "0.30".
    QTest::newRow("sum without noise") << "0.00" << 0.1 + 0.2 << "0.30";
    // The money pattern has no bracket section, so negatives keep a minus sign.
    QTest::newRow("negative money") << "0.00" << -30.0 << "-30.00";
}

void InputTest::moneyFieldValue()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, shown);
    kit::MoneyEdit field(pattern);
    field.setValue(value);
    QCOMPARE(field.text(), shown);
    QVERIFY(field.value().has_value());
    // value() is rounded to cents. For 0.1 + 0.2 it is round(30.000…)/100, which is 0.3.
    QCOMPARE(*field.value(), std::round(value * 100) / 100);

    field.setText(QStringLiteral("abc"));
    // Text that is not a number gives no value, so callers can refuse it.
    QVERIFY(!field.value().has_value());  // the screen refuses it
    field.clear();
    // An empty field also gives no value, so blank and zero stay distinct.
    QVERIFY(!field.value().has_value());
}

void InputTest::digitFieldAndPickers()
{
    QWidget window;
    // A digit field allowing at most 2 digits.
    auto* month = new kit::DigitEdit(2, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    month->setFocus();
    // Letters and the minus sign are refused; after "12", further digits are refused by the
    // length.
    QTest::keyClicks(month, QStringLiteral("a1-x234"));
    QCOMPARE(month->text(), QStringLiteral("12"));
    // Backspace still works when the field is at its bound.
    QTest::keyClick(month, Qt::Key_Backspace);
    QCOMPARE(month->text(), QStringLiteral("1"));

    kit::DateEdit date(QDate(2009, 9, 9));
    kit::TimeEdit time(QTime(8, 0, 0));
    // The date shows as year-month-day with zero padding, and the time with seconds.
    QCOMPARE(date.text() + " " + time.text(), QStringLiteral("2009-09-09 08:00:00"));
}

void InputTest::refusedInputLeavesASign_data()
{
    // Row: field kind, text before, typed or pasted, input, text after, hint shown, and message
    // box.
    QTest::addColumn<QString>("kind");     // digits6, copies (one digit 1-9), money, count, text5
    QTest::addColumn<QString>("before");   // the field's text first
    QTest::addColumn<bool>("paste");       // typed key by key, or pasted whole
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("hint");     // the hint beside the field afterwards, empty: none
    QTest::addColumn<QString>("message");  // a message box, empty: none

    QTest::newRow("digit field: decimal point typed") << "digits6" << "" << false << "12.5" << "125" << "只能输入数字" << "";
    // The seventh digit is refused, and the hint names the 6-digit limit.
    QTest::newRow("digit field: a seventh digit typed") << "digits6" << "" << false << "1000801" << "100080"
                                                        << "最多只能输入6位数字" << "";
    // The field holds "12", so 4 digits are left. Five pasted digits do not fit, so nothing is
    // pasted.
    QTest::newRow("digit field: too long a paste") << "digits6" << "12" << true << "12345" << "12"
                                                   << "要粘贴5位数字，只能再输入4位，没有粘贴" << "";
    // Four digits fit the 4 left, giving "123456".
    QTest::newRow("digit field: paste that fits") << "digits6" << "12" << true << "3456" << "123456" << "" << "";
    QTest::newRow("digit field: paste with a letter") << "digits6" << "" << true << "12a" << ""
                                                      << "粘贴的内容不全是数字，没有粘贴" << "";
    // The copies field accepts only 1 to 9, so 0 is refused.
    QTest::newRow("one digit 1-9: zero") << "copies" << "" << false << "0" << "" << "只能输入1到9" << "";
    QTest::newRow("one digit 1-9: a second digit") << "copies" << "" << false << "23" << "2" << "只能输入一位数字" << "";
    QTest::newRow("money: exponent") << "money" << "" << false << "1e5" << "15" << "只能输入数字和小数点" << "";
    // The second point is refused and the digits after it are kept, giving "1.25".
    QTest::newRow("money: second point") << "money" << "" << false << "1.2.5" << "1.25" << "只能有一个小数点" << "";
    QTest::newRow("money: third decimal") << "money" << "" << false << "1.255" << "1.25" << "最多两位小数" << "";
    // The paste into "3" is refused whole, and "3" stays.
    QTest::newRow("money: paste of an exponent") << "money" << "3" << true << "1e5" << "3"
                                                 << "粘贴的内容不是金额，没有粘贴" << "";
    // When every key is accepted, no hint appears.
    QTest::newRow("money: good keys, no hint") << "money" << "" << false << "12.50" << "12.50" << "" << "";
    QTest::newRow("count: decimal point") << "count" << "" << false << "12.5" << "125" << "只能输入数字（整数）" << "";
    QTest::newRow("text: key at the bound") << "text5" << "" << false << "123456" << "12345" << "最多只能输入5个字" << "";
    // The only row with a message box. Four characters are pasted into "12" with 5 − 2 = 3 left,
    // so both a hint and a message name the counts.
    QTest::newRow("text: paste counts what is pasted and the room left")
        << "text5" << "12" << true << "一二三四" << "12" << "要粘贴4个字，只能再输入3个字，没有粘贴"
        << "备注说明最多只能输入5个字，要粘贴的内容有4个字，只能再输入3个字，没有粘贴。";
}

void InputTest::refusedInputLeavesASign()
{
    QFETCH(QString, kind);
    QFETCH(QString, before);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(QString, hint);
    QFETCH(QString, message);

    kit::ScriptedMessages script;
    QWidget window;
    window.resize(400, 100);
    QLineEdit* field = nullptr;
    if (kind == "digits6") {
        field = new kit::DigitEdit(6, &window);
    } else if (kind == "copies") {
        auto* d = new kit::DigitEdit(1, &window);
        // Narrows the accepted digits to the range '1'..'9'.
        d->setDigits(QLatin1Char('1'), QLatin1Char('9'));
        field = d;
    } else if (kind == "money" || kind == "count") {
        field = new kit::MoneyEdit(kind == "money" ? QStringLiteral("0.00") : QStringLiteral("0;(0)"), &window);
    } else {
        field = new QLineEdit(&window);
        kit::limitText(field, 5, QStringLiteral("备注说明"));
    }
    // The starting text is set by the program, not typed, so it raises no hint.
    field->setText(before);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // Moves the cursor to the end so the input is appended after the starting text.
    field->end(false);
    // Precondition: no hint before the input.
    QVERIFY(kit::shownHint(field).isEmpty());
    if (paste)
        pasteKeys(field, input);
    else
        typeKeys(field, input);
    QCOMPARE(field->text(), after);
    QCOMPARE(kit::shownHint(field), hint);
    // Flushes any queued message box before the texts are compared.
    QCoreApplication::processEvents();
    QCOMPARE(script.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!hint.isEmpty()) {
        // The hint stands beside the field, inside the window.
        auto* label = window.findChild<QLabel*>(QStringLiteral("kitHint"));
        QVERIFY(label);
        // The 400×100 window leaves room for the hint to sit inside it without covering the field.
        QVERIFY(window.rect().contains(label->geometry()));
        QVERIFY(!label->geometry().intersects(field->geometry()));
    }
}

void InputTest::hintIsNotShownForTheProgramsOwnText()
{
    QWidget window;
    auto* postcode = new kit::DigitEdit(6, &window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Text loaded from the database that the field would not take: kept as
    // it is, and no hint, whether the field has the focus or not.
    postcode->setText(QStringLiteral("1000801"));
    postcode->setFocus();
    // Set again while the field has the focus; it is still the program's own text.
    postcode->setText(QStringLiteral("10008X"));
    // Leaving the field must neither rewrite the text nor raise a hint.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(postcode->text(), QStringLiteral("10008X"));
    QVERIFY(kit::shownHint(postcode).isEmpty());
}

int main(int argc, char** argv)
{
    // kit::Application, not a plain QApplication, is what turns exceptions thrown in slots into
    // messages in applicationCatchesErrorFromSlot.
    kit::Application app(argc, argv);
    InputTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_input.moc"

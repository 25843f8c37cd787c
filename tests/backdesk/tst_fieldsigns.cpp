// The number and length-bounded fields of both programs' screens: a key a
// field cannot take leaves a hint beside it, and a paste that does not fit is
// refused whole, never cut. The screens are built as the programs build them;
// the front-desk card screens run over the card tests' member-screen stand-in.
#include "fakedesk.h"

#include "tfhycz.h"
#include "tfxkk.h"

#include "tfsjwh.h"
#include "records/customerscreens.h"
#include "records/idnumber.h"
#include "tffkfs.h"
#include "tfklxsz.h"
#include "tfmmk.h"
#include "tfsydsz.h"
#include "tfxtcs.h"

#include "kit/fields.h"
#include "kit/messages.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace backdesk::settings;

namespace {

void paste(QLineEdit *f, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
}

// The fields a user types into: line edits that are not a part of a picker
// or a drop-down list, and not read-only.
QList<QLineEdit *> inputFields(QWidget *screen)
{
    QList<QLineEdit *> out;
    for (QLineEdit *f : screen->findChildren<QLineEdit *>()) {
        if (qobject_cast<QAbstractSpinBox *>(f->parentWidget()) || qobject_cast<QComboBox *>(f->parentWidget())
            || f->isReadOnly())
            continue;
        out << f;
    }
    return out;
}

void clearHint(QWidget *screen)
{
    if (auto *hint = screen->findChild<QLabel *>(QStringLiteral("kitHint")))
        hint->hide();
}

} // namespace

class FieldSignsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportedCases_data();
    void reportedCases();
    void everyBoundedField_data();
    void everyBoundedField();

private:
    // The screen of the given name, shown and active.
    QDialog *screen(const QString &name);

    std::unique_ptr<FakeDesk> desk;
    std::unique_ptr<signin::Session> session;
    std::unique_ptr<kit::ScriptedMessages> script;
    std::vector<std::unique_ptr<QDialog>> screens;
};

void FieldSignsTest::init()
{
    desk = std::make_unique<FakeDesk>();
    desk->card = QStringLiteral("9001");
    desk->addCard(desk->card, false);
    session = std::make_unique<signin::Session>(signin::Session{
        desk->store(), *signin::Operator::load(desk->store(), QStringLiteral("admin")), QStringLiteral("财务室")});
    script = std::make_unique<kit::ScriptedMessages>(false);
}

void FieldSignsTest::cleanup()
{
    screens.clear();
    script.reset();
    session.reset();
    desk.reset();
}

QDialog *FieldSignsTest::screen(const QString &name)
{
    std::unique_ptr<QDialog> s;
    if (name == QStringLiteral("收银点设置"))
        s = std::make_unique<TFsydsz>(*session);
    else if (name == QStringLiteral("添加收银点"))
        s = std::make_unique<TFtjsyd>(*session);
    else if (name == QStringLiteral("添加卡类型"))
        s = std::make_unique<TFtjklx>(*session);
    else if (name == QStringLiteral("添加付款方式"))
        s = std::make_unique<TFtjfkfs>(*session);
    else if (name == QStringLiteral("系统参数设置"))
        s = std::make_unique<TFxtcs>(*session);
    else if (name == QStringLiteral("添加OEM信息"))
        s = std::make_unique<TFoem>(*session);
    else if (name == QStringLiteral("密码框"))
        s = std::make_unique<TFmmk>(*session);
    else if (name == QStringLiteral("系统维护"))
        s = std::make_unique<backdesk::maintenance::TFsjwh>(*session);
    else if (name == QStringLiteral("添加客户"))
        s = std::make_unique<records::TFtjkh>(*session);
    else if (name == QStringLiteral("会员卡充值"))
        s = std::make_unique<frontdesk::Tfhycz>(*desk);
    else if (name == QStringLiteral("会员发卡"))
        s = std::make_unique<frontdesk::Tfxkk>(*desk);
    if (!s)
        qFatal("no screen %s", qPrintable(name));
    QDialog *d = s.get();
    screens.push_back(std::move(s));
    openScreen(*d);
    // Fields enabled by a check box are enabled here: their keys are checked
    // all the same.
    for (QLineEdit *f : inputFields(d))
        f->setEnabled(true);
    return d;
}

// The faults found by hand, as they were found.
void FieldSignsTest::reportedCases_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("hint");

    QTest::newRow("card type: a point in a whole-yuan amount")
        << "添加卡类型" << "自动储值消费额" << "" << false << "12.5" << "125" << "只能输入数字";
    QTest::newRow("card type: eight digits pasted")
        << "添加卡类型" << "自动储值消费额" << "" << true << "12345678" << "" << "要粘贴8位数字，只能再输入7位，没有粘贴";
    QTest::newRow("customer: seven-digit postcode pasted")
        << "添加客户" << "邮编" << "" << true << "1000801" << "" << "要粘贴7位数字，只能再输入6位，没有粘贴";
    QTest::newRow("customer: twelve-digit mobile pasted") << "添加客户" << "移动电话" << "" << true << "139001380009"
                                                          << "" << "要粘贴12位数字，只能再输入11位，没有粘贴";
    QTest::newRow("customer: a letter in the mobile")
        << "添加客户" << "移动电话" << "" << false << "139o" << "139" << "只能输入数字";
    QTest::newRow("recharge: an exponent typed") << "会员卡充值" << "充值金额" << "" << false << "1e5" << "15"
                                                 << "只能输入数字和小数点";
    QTest::newRow("recharge: an exponent pasted") << "会员卡充值" << "充值金额" << "" << true << "1e5" << ""
                                                  << "粘贴的内容不是金额，没有粘贴";
    QTest::newRow("cash point: no copies") << "收银点设置" << "POS账单份数" << "" << false << "0" << "" << "只能输入1到9";
    QTest::newRow("cash point: a second margin digit")
        << "收银点设置" << "左边距" << "" << false << "12" << "1" << "只能输入一位数字";
    QTest::newRow("parameters: a letter in the member count")
        << "系统参数设置" << "前台显示会员数量" << "" << false << "5a" << "5" << "只能输入数字";
    QTest::newRow("parameters: business hour at its bound")
        << "系统参数设置" << "营业时间" << "" << false << "08:000" << "08:00" << "最多只能输入5个字";
    QTest::newRow("card type: a name paste with 22 held")
        << "添加卡类型" << "会员卡名称" << QString(22, QChar(0x5361)) << true << QString(30, QChar(0x5361))
        << QString(22, QChar(0x5361)) << "要粘贴30个字，只能再输入28个字，没有粘贴";
}

void FieldSignsTest::reportedCases()
{
    QFETCH(QString, screen);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(QString, hint);
    QDialog *s = this->screen(screen);
    auto *f = s->findChild<QLineEdit *>(field);
    QVERIFY(f);
    f->setText(before);
    f->setFocus();
    f->end(false);
    if (pasted)
        paste(f, input);
    else
        QTest::keyClicks(f, input);
    QCOMPARE(f->text(), after);
    QCOMPARE(kit::shownHint(f), hint);
}

// Every bounded field of the screens: a paste too long for it (or, in a
// money field, not a number) is refused whole with a hint, and so is a key
// it cannot take; QLineEdit's own maximum length, which cuts a paste, is
// used by none of them.
void FieldSignsTest::everyBoundedField_data()
{
    QTest::addColumn<QString>("screen");
    for (const char *s : {"收银点设置", "添加收银点", "添加卡类型", "添加付款方式", "系统参数设置", "添加OEM信息", "密码框",
                          "系统维护", "添加客户", "会员卡充值", "会员发卡"})
        QTest::newRow(s) << QString::fromUtf8(s);
}

void FieldSignsTest::everyBoundedField()
{
    QFETCH(QString, screen);
    QDialog *s = this->screen(screen);
    int checked = 0;
    for (QLineEdit *f : inputFields(s)) {
        const QString name = screen + QLatin1Char('/') + f->objectName();
        QVERIFY2(f->maxLength() == 32767, qPrintable(name + QStringLiteral(" cuts a paste at its maximum length")));
        // The ID number field has its own rules (digits and X).
        if (!f->validator() || qobject_cast<records::IdNumberEdit *>(f))
            continue;
        ++checked;
        // The field's tab may be hidden: shown for the keys.
        for (QWidget *w = f; w && w != s; w = w->parentWidget())
            w->show();
        f->clear();
        f->setFocus();
        const bool money = qobject_cast<kit::MoneyEdit *>(f) != nullptr;
        const QString tooMuch = money ? QStringLiteral("1e5") : QString(400, QLatin1Char('9'));
        paste(f, tooMuch);
        QVERIFY2(f->text().isEmpty(), qPrintable(name + QStringLiteral(": ") + f->text()));
        QVERIFY2(!kit::shownHint(f).isEmpty(), qPrintable(name));
        // Filled as far as it goes, one more key is refused with a hint.
        clearHint(s);
        if (!money) {
            for (int i = 0; i < 400 && kit::shownHint(f).isEmpty(); ++i)
                QTest::keyClick(f, Qt::Key_1);
        }
        clearHint(s);
        QTest::keyClick(f, Qt::Key_E);
        QVERIFY2(!kit::shownHint(f).isEmpty(), qPrintable(name));
        QVERIFY2(!f->text().contains(QLatin1Char('e')) || !money, qPrintable(name));
    }
    QVERIFY2(checked > 0, qPrintable(screen));
}

QTEST_MAIN(FieldSignsTest)
#include "tst_fieldsigns.moc"

// Screens left open while another till changes the card: the member screen
// opens an operation, a second process reports the card lost, marks it
// expired, deletes it or issues the number; the confirmation is refused with
// the gate's message, the screen stays open and not a byte of the data files
// changes. Changes the screen's gate lets through go ahead.
#include "deskfixture.h"

#include "cardops.h"
#include "memberlist.h"
#include "recordops.h"
#include "tfhkcz.h"

#include "kit/messages.h"
#include "store/store.h"

#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QPushButton>

using frontdesk::Gate;
using frontdesk::MemberList;
using frontdesk::Screen;
using frontdesk::Tfhkcz;

namespace {

// Every file of the data folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), f.readAll());
    }
    return files;
}

// The second till: started before the screen opens, told to act after.
class OtherTill {
public:
    explicit OtherTill(const QStringList &args)
    {
        proc.setProgram(QStringLiteral(CARDWORKER));
        proc.setArguments(args);
        proc.start();
    }
    ~OtherTill()
    {
        proc.closeWriteChannel();
        proc.waitForFinished(5000);
    }
    QString line()
    {
        while (!proc.canReadLine())
            if (!proc.waitForReadyRead(15000))
                return QStringLiteral("timeout");
        return QString::fromUtf8(proc.readLine()).trimmed();
    }
    QString act()
    {
        proc.write("go\n");
        return line();
    }
    QProcess proc;
};

// How a case opens its screen.
enum class Open { Recharge, Deduction, Mischarge, CountDeduction, CountRecharge, CountCorrection, Issue, Swap, Record, Visit };

} // namespace

class TestOpenScreens : public QObject {
    Q_OBJECT

    DeskFixture f;

    // Opens the screen of a case through the member screen, as a cashier
    // does, and fills its fields.
    QDialog *openAndFill(Open open, const QString &card)
    {
        auto fill = [](QDialog *screen, const QList<QPair<const char *, QString>> &texts) {
            for (const auto &[caption, text] : texts) {
                auto *field = screen->findChild<QLineEdit *>(u(caption));
                if (!field)
                    qFatal("no field %s", caption);
                field->setText(text);
            }
            return screen;
        };
        auto viaKey = [&](Qt::Key key, Screen s) {
            f.lookUp(card);
            QTest::keyClick(f.screen->cardField(), key);
            return f.screen->screen(s);
        };
        switch (open) {
        case Open::Recharge:
            return fill(viaKey(Qt::Key_F3, Screen::Recharge), {{"充值金额", u("10")}});
        case Open::Deduction:
            return fill(viaKey(Qt::Key_F2, Screen::Deduction), {{"消费金额", u("10")}});
        case Open::Mischarge:
            return fill(viaKey(Qt::Key_F5, Screen::Mischarge), {{"多收金额", u("5")}, {"原流水号", u("3")}});
        case Open::CountDeduction:
            return fill(viaKey(Qt::Key_F2, Screen::CountDeduction), {{"消费次数", u("1")}});
        case Open::CountRecharge:
            return fill(viaKey(Qt::Key_F3, Screen::CountRecharge), {{"充值次数", u("5")}, {"金额", u("50")}});
        case Open::CountCorrection:
            return fill(viaKey(Qt::Key_F5, Screen::CountCorrection), {{"多收次数", u("1")}, {"原流水号", u("3")}});
        case Open::Record:
            return fill(viaKey(Qt::Key_F4, Screen::CardRecord), {{"卡自编号", u("N001")}});
        case Open::Visit:
            f.lookUp(card);
            f.screen->button(u("添加回访(&T)"))->click();
            return fill(f.screen->screen(Screen::NewVisit), {{"客人态度", u("满意")}});
        case Open::Issue: {
            f.lookUp(card); // a number no member has: the issue screen, after the question
            QDialog *screen = f.screen->screen(Screen::CardIssue);
            auto *type = screen->findChild<QComboBox *>(u("会员类型"));
            type->setCurrentIndex(type->findText(u("普通储值卡")));
            return fill(screen, {{"客人姓名", u("新客")}, {"卡自编号", u("N001")}, {"充值金额", u("100")}});
        }
        case Open::Swap: {
            MemberList *list = f.screen->memberList();
            f.screen->tabs()->setCurrentIndex(1);
            list->fieldBox()->setCurrentText(u("自编号"));
            list->textField()->setText(f.sql(u("select 自编号 from 会员表 where 卡号=:p0"), {card}).text(u("自编号")));
            list->search();
            list->swapCard();
            return fill(list->swapScreen(), {{"新卡号", u("7001")}, {"自编号", u("N001")}});
        }
        }
        return nullptr;
    }

private slots:
    void init()
    {
        QVERIFY(f.tmp.isValid());
        f.setUpData();
        f.openScreen();
    }
    void cleanup() { f.tearDown(); }

    void changedWhileOpen_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QStringList>("change"); // what the other till does
        QTest::addColumn<QString>("refusal");    // empty: the confirmation goes through

        const QString stored = sample::storedCard, count = sample::countCard;
        const QString lost = frontdesk::textLost(), expired = frontdesk::textExpired(),
                      gone = frontdesk::textNewCard();
        struct Op {
            const char *name;
            Open open;
            QString card;
        };
        const Op money[] = {
            {"recharge", Open::Recharge, stored},
            {"deduction", Open::Deduction, stored},
            {"mis-charge correction", Open::Mischarge, stored},
            {"count deduction", Open::CountDeduction, count},
            {"count recharge", Open::CountRecharge, count},
            {"count correction", Open::CountCorrection, count},
        };
        for (const Op &op : money) {
            QTest::addRow("%s, card lost", op.name) << int(op.open) << op.card << QStringList{u("lost"), op.card} << lost;
            QTest::addRow("%s, card expired", op.name)
                << int(op.open) << op.card << QStringList{u("expired"), op.card} << expired;
            QTest::addRow("%s, card deleted", op.name)
                << int(op.open) << op.card << QStringList{u("delete"), op.card} << gone;
        }
        // A screen is chosen by the card's kind; a card whose kind changed
        // since is looked up again.
        QTest::newRow("recharge, card now a count card")
            << int(Open::Recharge) << stored << QStringList{u("kind"), stored} << u("此卡现为记次卡，请重新查询后再操作！");
        QTest::newRow("count deduction, card now a stored-value card")
            << int(Open::CountDeduction) << count << QStringList{u("kind"), count}
            << u("此卡现为储值卡，请重新查询后再操作！");
        QTest::newRow("card issue, number issued meanwhile")
            << int(Open::Issue) << sample::newCard << QStringList{u("issue"), sample::newCard, u("X001")}
            << frontdesk::textCardIssued(sample::newCard);
        QTest::newRow("card issue, same own number issued meanwhile")
            << int(Open::Issue) << sample::newCard << QStringList{u("issue"), sample::newCard, u("N001")}
            << frontdesk::textCardIssued(sample::newCard);
        QTest::newRow("record modification, card deleted")
            << int(Open::Record) << stored << QStringList{u("delete"), stored} << gone;
        QTest::newRow("return visit, card deleted")
            << int(Open::Visit) << stored << QStringList{u("delete"), stored} << gone;
        QTest::newRow("swap, card deleted")
            << int(Open::Swap) << stored << QStringList{u("delete"), stored} << u("该会员记录已不存在，请重新查询！");
        QTest::newRow("swap, new number issued meanwhile")
            << int(Open::Swap) << stored << QStringList{u("issue"), u("7001"), u("X001")}
            << frontdesk::textCardTaken();
        // The record modification and the swap ask for no standing at their
        // gates: a lost card keeps its holder's data up to date and moves to
        // its replacement card.
        QTest::newRow("record modification, card lost") << int(Open::Record) << stored << QStringList{u("lost"), stored}
                                                         << QString();
        QTest::newRow("swap, card lost") << int(Open::Swap) << stored << QStringList{u("lost"), stored} << QString();
    }

    void changedWhileOpen()
    {
        QFETCH(int, open);
        QFETCH(QString, card);
        QFETCH(QStringList, change);
        QFETCH(QString, refusal);

        kit::ScriptedMessages script;
        script.answer(true); // the new-card question of the card issue
        OtherTill other(QStringList{f.tmp.path()} + change);
        QCOMPARE(other.line(), u("ready"));

        QDialog *screen = openAndFill(Open(open), card);
        QVERIFY(screen && screen->isVisible());
        const int shown = script.texts().size();

        QCOMPARE(other.act(), u("done"));
        const auto before = snapshot(f.tmp.path());
        QVERIFY(!before.isEmpty());
        auto *ok = screen->findChild<QPushButton *>(Open(open) == Open::Record ? u("确定(F1)") : u("确定"));
        QVERIFY(ok);
        ok->click();

        if (refusal.isEmpty()) {
            QCOMPARE(script.texts().mid(shown).filter(u("请")).size(), 0);
            QVERIFY(!screen->isVisible());
            QCOMPARE(f.count(u("select count(*) as n from 会员表 where 自编号='N001'")), 1);
            return;
        }
        QCOMPARE(script.texts().mid(shown), QStringList{refusal});
        QVERIFY(screen->isVisible());
        QVERIFY(snapshot(f.tmp.path()) == before);
    }

    // Another till holds the write lock past the busy timeout: the cashier
    // is told in Chinese that nothing was written, the screen stays open,
    // the data files are as they were and the engine's own text is in the
    // error log.
    void recordedNothingWhileAnotherTillWrites()
    {
        kit::ScriptedMessages script;
        OtherTill other(QStringList{f.tmp.path(), u("hold")});
        QCOMPARE(other.line(), u("ready"));
        QDialog *screen = openAndFill(Open::Recharge, sample::storedCard);
        QVERIFY(screen && screen->isVisible());
        const int shown = script.texts().size();
        QCOMPARE(other.act(), u("done"));
        const auto before = snapshot(f.tmp.path());
        auto *ok = screen->findChild<QPushButton *>(u("确定"));
        QVERIFY(ok);
        ok->click();

        const QStringList told = script.texts().mid(shown);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(u("另一台工作站正在写入数据")), qPrintable(told.first()));
        QVERIFY2(!told.first().contains(u("locked")), qPrintable(told.first()));
        QVERIFY(screen->isVisible());
        auto after = snapshot(f.tmp.path());
        const QByteArray log = after.take(store::Store::errorLogName());
        QVERIFY(after == before);
        QVERIFY2(log.contains("database is locked"), log.constData());
    }
};

QTEST_MAIN(TestOpenScreens)
#include "tst_openscreens.moc"

#pragma once
// The member screen of the program on a fresh sample data folder, with every
// screen the gates open, for the tests of the lists, record screens and
// return visits.
#include "cardscreens.h"
#include "memberscreen.h"
#include "receiptform.h"
#include "sampledata.h"

#include "testing/backend.h"

#include "kit/datagrid.h"
#include "signin/operator.h"
#include "store/query.h"
#include "store/store.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

inline QString u(const char *s)
{
    return QString::fromUtf8(s);
}

class DeskFixture {
public:
    QTemporaryDir tmp;
    std::unique_ptr<store::Store> store;
    std::unique_ptr<frontdesk::TFprint> print;
    std::unique_ptr<frontdesk::TFMemberMain> screen;

    // Writes the sample data into the folder and opens it.
    void setUpData()
    {
        sample::write(tmp.path());
        store = testing::openStore(tmp.path());
        print = std::make_unique<frontdesk::TFprint>();
        print->setOutput([](const frontdesk::Receipt &, const frontdesk::ReceiptPage &) { return true; });
    }

    // A fresh member screen signed in as `user`.
    void openScreen(const QString &user = u("admin"))
    {
        screen = std::make_unique<frontdesk::TFMemberMain>(*store, *print);
        frontdesk::addCardScreens(*screen);
        signIn(user);
        screen->show();
        QVERIFY(QTest::qWaitForWindowActive(screen.get()));
        screen->focusCardNumber();
    }

    // Closes the screen and the store and starts a new empty folder.
    void tearDown()
    {
        screen.reset();
        store.reset();
        tmp.~QTemporaryDir();
        new (&tmp) QTemporaryDir();
    }

    void signIn(const QString &user) { screen->setOperator(*signin::Operator::load(*store, user)); }

    void lookUp(const QString &card)
    {
        screen->cardField()->setFocus();
        screen->cardField()->clear();
        QTest::keyClicks(screen->cardField(), card);
        QTest::keyClick(screen->cardField(), Qt::Key_Return);
    }

    // Runs a statement with bound values in order (:p0, :p1 ...).
    store::Query sql(const QString &statement, const QVariantList &values = {})
    {
        store::Query q(*store, statement);
        for (int i = 0; i < values.size(); ++i)
            q.bind(QStringLiteral(":p%1").arg(i), values.at(i));
        q.exec();
        return q;
    }
    int count(const QString &statement, const QVariantList &values = {})
    {
        return sql(statement, values).text(u("n")).toInt();
    }
    int logRows(const QString &description)
    {
        return count(u("select count(*) as n from 操作日志表 where 事件描述=:p0"), {description});
    }

    // A member row with the given columns (卡号 must be among them).
    void addMember(const QVariantMap &columns)
    {
        QStringList names, params;
        QVariantList values;
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << it.key();
            params << QStringLiteral(":p%1").arg(values.size());
            values << it.value();
        }
        sql(u("insert into 会员表 (%1) values(%2)").arg(names.join(u(",")), params.join(u(","))), values);
    }

    // Selects row r of a grid and double-clicks it.
    static void doubleClick(kit::DataGrid *grid, int r)
    {
        grid->setCurrentRow(r);
        QTableView *view = grid->view();
        const QPoint at = view->visualRect(view->currentIndex()).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    // The values of one field in every row of a grid.
    static QStringList column(kit::DataGrid *grid, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->row(r).text(field);
        return out;
    }
};

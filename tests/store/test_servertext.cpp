// How statements and values are handed to a PostgreSQL server: named
// parameters become numbered ones without touching quoted text, comments or
// casts, and result cells read back as the same values the data folder gives.
#include "store/pgconnection_p.h"

#include <QTest>

using namespace store::detail;

class TestServerText : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a statement, the text expected after numbering, and the parameter names in
    // the order they were first met. The position of a name in that list is its number.
    void numbered_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from 会员表 where 卡号=:kh" << "select * from 会员表 where 卡号=$1"
                               << QStringList{":kh"};
        // ":a" appears twice but gets one number: both uses become $1, and the names list holds
        // ":a" only once, so ":b" is $2.
        QTest::newRow("name twice, one number")
            << "update t set a=:a, b=:b where a<>:a" << "update t set a=$1, b=$2 where a<>$1"
            << QStringList{":a", ":b"};
        // The doubled quote in 'it''s :x' stays inside the string, so ":x" is not read as a
        // parameter and the first real name, ":y", becomes $1.
        QTest::newRow("quoted text kept") << "select ':kh', 'it''s :x' from t where a=:y"
                                          << "select ':kh', 'it''s :x' from t where a=$1" << QStringList{":y"};
        QTest::newRow("quoted name kept") << "select \"a:b\" from t where c=:c" << "select \"a:b\" from t where c=$1"
                                          << QStringList{":c"};
        // The "::" after ":v" ends the name and is kept as a cast, and "x::text" gives no
        // parameter at all.
        QTest::newRow("cast kept") << "select :v::integer, x::text from t" << "select $1::integer, x::text from t"
                                   << QStringList{":v"};
        QTest::newRow("comments kept") << "select 1 -- :no\nfrom t /* :none */ where a=:yes"
                                       << "select 1 -- :no\nfrom t /* :none */ where a=$1" << QStringList{":yes"};
        QTest::newRow("digits and underscore in names")
            << "where t between :sj1 and :sj_2" << "where t between $1 and $2" << QStringList{":sj1", ":sj_2"};
        // With no names found, the statement passes through unchanged and the list stays empty.
        QTest::newRow("time text is not a parameter") << "select '12:30:00'" << "select '12:30:00'" << QStringList{};
        // The SQL text here is escape '\', a single backslash in quotes. The backslash must not be
        // read as escaping the closing quote, or the scan would run past it.
        QTest::newRow("escape clause") << "x like :p escape '\\'" << "x like $1 escape '\\'" << QStringList{":p"};
    }

    void numbered()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        QStringList got;
        // numberedParameters returns UTF-8 bytes, so they are decoded before comparing. It fills
        // got with the names as a side result.
        QCOMPARE(QString::fromUtf8(numberedParameters(sql, &got)), expected);
        QCOMPARE(got, names);
    }

    // A password is found both as a "password=" keyword and as the part after the user name in a
    // URL. A URL with only a user name, or a service name alone, names none.
    void passwordsInConnectionStrings()
    {
        QVERIFY(!namesPassword(QStringLiteral("service=shop")));
        QVERIFY(!namesPassword(QStringLiteral("host=db dbname=membercard user=shop sslmode=verify-full")));
        QVERIFY(namesPassword(QStringLiteral("host=db password=geheim")));
        QVERIFY(namesPassword(QStringLiteral("postgresql://shop:geheim@db/membercard")));
        QVERIFY(!namesPassword(QStringLiteral("postgresql://shop@db/membercard")));
    }

    // pgValue takes the cell text, its length in bytes and the column's type id. Integer and bool
    // columns come back as qlonglong, with "t" as 1; numeric and float8 come back as double.
    void values()
    {
        // Type ids: int4 23, int8 20, numeric 1700, float8 701, text 25, bool 16.
        QCOMPARE(pgValue("42", 2, 23), QVariant(qlonglong(42)));
        QCOMPARE(pgValue("-7", 2, 20), QVariant(qlonglong(-7)));
        QCOMPARE(pgValue("12.30", 5, 1700), QVariant(12.3));
        QCOMPARE(pgValue("0.5", 3, 701), QVariant(0.5));
        QCOMPARE(pgValue("t", 1, 16), QVariant(qlonglong(1)));
        // An empty text cell must read as an empty string that is not null, so it stays apart from
        // an SQL null.
        const QVariant empty = pgValue("", 0, 25);
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.toString(), QString());
        // The length is counted in UTF-8 bytes: qstrlen gives 6 for these two characters, and all
        // 6 must be decoded.
        QCOMPARE(pgValue("会员", int(qstrlen("会员")), 25), QVariant(QStringLiteral("会员")));
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestServerText)
#include "test_servertext.moc"

#pragma once
// Inside the store: the connection to a PostgreSQL server through libpq.
//
// Statements are written with named parameters (":kh") like every statement
// of the program; here they become the server's numbered ones ($1) and are
// prepared once per connection, then run with their values sent apart from
// the text (never written into it). Results come back as text and are read
// into the same values the SQLite side gives: whole numbers as 64-bit
// integers, numeric and floating columns as doubles, everything else as
// text, null as a null text.
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace store::detail {

// One statement prepared on the server.
struct PgStatement {
    QByteArray name;        // the server's name for it ("s17")
    QByteArray text;        // the text with numbered parameters
    QStringList params;     // ":kh" for $1, and so on
    bool described = false; // columns read
    QSqlRecord columns;
    QList<unsigned> types;  // the columns' type ids
    // The last text read from each column, as sent and as converted: a
    // column that repeats its value from row to row (an operator, a payment
    // method, a flag) shares one string instead of converting it again.
    struct LastText {
        QByteArray bytes;
        QString text;
    };
    QList<LastText> lastText;
};

// A cell's value, as pgValue() reads it, with the statement's last text of
// the column reused when the text repeats.
QVariant pgCell(PgStatement &st, int column, const char *text, int length);

// The text of a statement with ":name" parameters written as "$1", "$2", …
// (a name used twice gets one number); quoted texts, quoted names, comments
// and "::" casts are left as they are.
QByteArray numberedParameters(const QString &sql, QStringList *names);

// True when a connection string (or URI) carries a password itself.
bool namesPassword(const QString &conninfo);

// Appends a text in the text form of the server's copy command: backslash,
// tab and line breaks escaped, so a remark with a tab or a line break
// arrives as typed.
void appendCopyText(QByteArray &out, const char *text, qsizetype length);

// Reads the result's column names and types into st (once).
void readColumns(PgStatement &st, const PGresult *res);

// A value of a result cell, read by the column's type id.
QVariant pgValue(const char *text, int length, unsigned type);

// A result's state: the SQLSTATE code, the server's message, whether the
// run succeeded.
struct PgOutcome {
    bool ok = false;
    QByteArray state;
    QString message;
};
PgOutcome pgOutcome(PGresult *res, PGconn *conn);

// A statement the server would not prepare.
struct PgFailure {
    PgOutcome outcome;
};

class PgConnection {
public:
    // Connects; throws DbError with a Chinese message naming the server and
    // database and what to check.
    explicit PgConnection(const QString &conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PGconn *handle() const { return m_conn; }
    // "主机 … 上的数据库 …", for messages.
    QString describe() const;

    // The statement for sql, prepared on the server when first asked for.
    // Throws PgFailure when the server refuses it.
    PgStatement &prepare(const QString &sql);

    // Runs a prepared statement with its values; the result is the caller's
    // to PQclear. A failed run is returned as it is (the caller reads the
    // error from it); null when the connection is gone.
    PGresult *run(PgStatement &st, const QList<QPair<QString, QVariant>> &binds);
    // Sends a prepared statement whose rows are then read one at a time
    // with PQgetResult (a long list never sits in memory whole). False when
    // it could not be sent.
    bool send(PgStatement &st, const QList<QPair<QString, QVariant>> &binds);

    // Runs a statement without parameters and without a result worth keeping
    // (begin, commit, rollback, set).
    PGresult *simple(const QString &sql);

    // True when the connection to the server is lost.
    bool broken() const;
    // Connects again (after the server was away); the statements prepared
    // before are gone with the old session. Returns false when the server is
    // still away.
    bool reconnect();
    // True when the session is inside a transaction block.
    bool inTransaction() const;

private:
    void setUpSession();
    QString m_conninfo;
    PGconn *m_conn = nullptr;
    QHash<QString, std::shared_ptr<PgStatement>> m_statements;
    int m_next = 0;
};

// The values sent for one run: texts in the server's input form (or null).
struct PgValues {
    QList<QByteArray> texts;
    QList<const char *> pointers;
    QList<int> lengths;
    explicit PgValues(const PgStatement &st, const QList<QPair<QString, QVariant>> &binds);
};

} // namespace store::detail

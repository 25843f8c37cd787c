/*
 * Talks to a PostgreSQL server through libpq. Named :parameters are rewritten to numbered ones,
 * statements are prepared and cached per connection, bound QVariants are sent as text, and text
 * results are turned back into QVariants by column type id. A PgConnection owns one PGconn;
 * prepare() comes before run() or send(), and reconnect() empties the cache because a reset
 * session loses its prepared statements.
 */
#include "store/pgconnection_p.h"

#include "store/errors.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlField>
#include <QTimeZone>

#include <libpq-fe.h>

#include <cstring>

namespace store::detail {

namespace {

// Type ids of the server's built-in types (pg_type.oid; fixed since ever).
enum : unsigned {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
};

bool isNameStart(QChar c)
{
    // Only ASCII letters and underscore start a parameter name, so a colon followed by a digit, a
    // non-ASCII letter or anything else stays literal text.
    return c == u'_' || (c.unicode() < 128 ? c.isLetter() : false);
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c.unicode() < 128 && c.isDigit());
}

// Column types for QSqlField descriptions: integers, oids and booleans as Int, floating and
// numeric as Double, bytea as QByteArray, every other type as QString.
QMetaType fieldType(unsigned type)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    case BoolOid:
        return QMetaType(QMetaType::Int);
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QMetaType(QMetaType::Double);
    case ByteaOid:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

// Each value becomes the text the server parses for the parameter; isNull is set for a null
// QVariant, a null QDateTime and a null QString, so the parameter goes as SQL NULL.
QByteArray valueText(const QVariant &value, bool *isNull)
{
    *isNull = false;
    if (value.isNull()) {
        *isNull = true;
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QByteArray::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits: 12.3 is sent as 12.3, not as its nearest binary
        // neighbour, so it compares equal with a stored 12.30.
        return QByteArray::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dt.isNull()) {
            *isNull = true;
            return {};
        }
        return dt.toString(Qt::ISODateWithMs).toUtf8();
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
    case QMetaType::QByteArray:
        return QByteArrayLiteral("\\x") + value.toByteArray().toHex();
    case QMetaType::QString: {
        const QString *s = static_cast<const QString *>(value.constData());
        if (s->isNull()) {
            *isNull = true;
            return {};
        }
        return s->toUtf8();
    }
    default:
        return value.toString().toUtf8();
    }
}

// Quotes a value for a connection string.
QString conninfoValue(const QString &v)
{
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again.
    QString out = v;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

} // namespace

// Rewrites :name parameters to $1, $2 in first-seen order, appending new names to names; a
// repeated name reuses its number: select :a, :b, :a becomes select $1, $2, $1 with names :a, :b.
// Quoted parts, comments and the :: cast are copied untouched.
QByteArray numberedParameters(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A quoted text or name, with its doubled quotes, as it is.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote inside the quoted part is an escaped quote and does not end
                    // it.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote leaves j at n, clamped so the copy runs to the end of the
            // text.
            out += QStringView(sql).mid(i, std::min(j, n - 1) - i + 1);
            i = j;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            // i is set one before the stop so the loop's increment lands on it, and the newline is
            // then copied as an ordinary character.
            i = stop - 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            out += QStringLiteral("::");
            ++i;
            continue;
        }
        if (c == u':' && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNamePart(sql.at(j)))
                ++j;
            const QString name = sql.mid(i, j - i);
            qsizetype at = names->indexOf(name);
            if (at < 0) {
                names->append(name);
                at = names->size() - 1;
            }
            out += u'$' + QString::number(at + 1);
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

// Escapes bytes for the COPY text format: backslash, tab, newline and carriage return become
// two-character escapes, so a value holding them is not split into columns or rows.
void appendCopyText(QByteArray &out, const char *text, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// Returns true only when the connection string sets a non-empty password; any parse error text is
// freed and ignored.
bool namesPassword(const QString &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (error)
        PQfreemem(error);
    if (!options)
        return false; // not readable: the connection attempt says why
    bool found = false;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            found = true;
    PQconninfoFree(options);
    return found;
}

// Column names and type ids come from the first result seen for a statement and are kept, since
// later results of the same prepared statement have the same columns.
void readColumns(PgStatement &st, const PGresult *res)
{
    if (st.described)
        return;
    const int n = PQnfields(res);
    for (int i = 0; i < n; ++i) {
        const unsigned type = PQftype(res, i);
        st.columns.append(QSqlField(QString::fromUtf8(PQfname(res, i)), fieldType(type)));
        st.types.append(type);
    }
    st.described = true;
}

QVariant pgValue(const char *text, int length, unsigned type)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return QVariant(qlonglong(QByteArray::fromRawData(text, length).toLongLong()));
    case BoolOid:
        // Booleans come as t or f in text results and become 1 or 0.
        return QVariant(qlonglong(length > 0 && text[0] == 't' ? 1 : 0));
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QVariant(QByteArray::fromRawData(text, length).toDouble());
    case ByteaOid: {
        size_t size = 0;
        // PQunescapeBytea decodes the escaped text into raw bytes in libpq memory, which are
        // copied into a QByteArray before being freed.
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray b(reinterpret_cast<const char *>(raw), qsizetype(size));
        PQfreemem(raw);
        return QVariant(b);
    }
    default:
        if (length == 0)
            return QVariant(QStringLiteral(""));
        return QVariant(QString::fromUtf8(text, length));
    }
}

// Numeric and byte columns go through pgValue. A text column reuses its previous QString when the
// bytes are identical, so a value repeated down a column shares one string's data instead of being
// decoded each row.
QVariant pgCell(PgStatement &st, int column, const char *text, int length)
{
    const unsigned type = st.types.at(column);
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    case BoolOid:
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
    case ByteaOid:
        return pgValue(text, length, type);
    default:
        break;
    }
    if (length == 0)
        return QVariant(QStringLiteral(""));
    if (st.lastText.size() != st.types.size())
        st.lastText.resize(st.types.size());
    PgStatement::LastText &last = st.lastText[column];
    if (last.bytes.size() == length && std::memcmp(last.bytes.constData(), text, size_t(length)) == 0)
        return QVariant(last.text);
    last.bytes = QByteArray(text, length);
    last.text = QString::fromUtf8(text, length);
    return QVariant(last.text);
}

// Builds parallel arrays for libpq, one entry per numbered parameter. The pointers point into
// texts, so the object must live until the libpq call returns; a null pointer sends SQL NULL.
PgValues::PgValues(const PgStatement &st, const QList<QPair<QString, QVariant>> &binds)
{
    const qsizetype n = st.params.size();
    texts.resize(n);
    pointers.resize(n);
    lengths.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QString &name = st.params.at(i);
        // The last value bound under a name counts, as with the Qt driver;
        // a name not bound is null.
        const QVariant *value = nullptr;
        for (qsizetype k = binds.size() - 1; k >= 0; --k)
            if (binds.at(k).first == name) {
                value = &binds.at(k).second;
                break;
            }
        bool isNull = true;
        if (value)
            texts[i] = valueText(*value, &isNull);
        pointers[i] = isNull ? nullptr : texts.at(i).constData();
        lengths[i] = int(texts.at(i).size());
    }
}

// Success covers command, rows, single row and empty query. A failure takes the result's SQLSTATE
// (08006 if it has none) and its message, or the connection's message if the result has none.
PgOutcome pgOutcome(PGresult *res, PGconn *conn)
{
    PgOutcome o;
    if (!res) {
        o.state = "08006"; // the connection failed
        o.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return o;
    }
    const ExecStatusType status = PQresultStatus(res);
    o.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE
        || status == PGRES_EMPTY_QUERY;
    if (!o.ok) {
        const char *state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        o.state = state ? QByteArray(state) : QByteArray("08006");
        o.message = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        if (o.message.isEmpty())
            o.message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    return o;
}

PgConnection::PgConnection(const QString &conninfo) : m_conninfo(conninfo)
{
    // Names the session on the server; without a QCoreApplication a fixed name is used.
    const QByteArray app = (QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                        : QStringLiteral("membercard"))
                               .toUtf8();
    const QByteArray info = conninfo.toUtf8();
    // Defaults first: what the connection string names wins over them. A few
    // seconds to connect, and keepalives so a dead network shows within
    // seconds instead of minutes.
    const char *keys[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                          "tcp_user_timeout", "application_name", "dbname", "client_encoding", nullptr};
    const char *values[] = {"5", "10", "3", "3", "15000", app.constData(), info.constData(), "UTF8", nullptr};
    // With expand_dbname set to 1, the connection string given as dbname is parsed into its own
    // keywords, which override the defaults listed before it.
    m_conn = PQconnectdbParams(keys, values, 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return; // the store reads the failure with broken() and reports it
    setUpSession();
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

void PgConnection::setUpSession()
{
    // Every file of the data set is a schema of the same name; the search
    // path covers them all, so statements name their tables unqualified.
    QStringList schemas;
    for (const DataFile &f : dataFiles())
        schemas << QString::fromUtf8(f.schema);
    QStringList set = {QStringLiteral("set search_path to ") + schemas.join(QStringLiteral(", ")),
                       // The date-time texts the server writes (the columns'
                       // "now" default) are in this workstation's time, as
                       // the data folder's are.
                       QStringLiteral("set time zone %1")
                           .arg(conninfoValue(QString::fromUtf8(QTimeZone::systemTimeZoneId()))),
                       // A row lock held longer than this by another till
                       // fails the operation instead of freezing the screen.
                       QStringLiteral("set lock_timeout = '%1ms'").arg(Store::busyTimeoutMs * 2)};
    // Each setting is sent as its own statement and its result discarded, so one that fails does
    // not stop the others from applying.
    for (const QString &s : set) {
        PGresult *res = PQexec(m_conn, s.toUtf8().constData());
        // A time zone the server does not know keeps the server's own.
        PQclear(res);
    }
}

QString PgConnection::describe() const
{
    const char *host = m_conn ? PQhost(m_conn) : nullptr;
    const char *db = m_conn ? PQdb(m_conn) : nullptr;
    const char *port = m_conn ? PQport(m_conn) : nullptr;
    QString h = host && *host ? QString::fromUtf8(host) : QStringLiteral("本机");
    if (port && *port)
        h += QStringLiteral(" 端口 %1").arg(QString::fromUtf8(port));
    return QStringLiteral("服务器 %1 上的数据库 %2").arg(h, db ? QString::fromUtf8(db) : QString());
}

bool PgConnection::broken() const
{
    return !m_conn || PQstatus(m_conn) != CONNECTION_OK;
}

bool PgConnection::reconnect()
{
    // Prepared statements belong to the old session, so the cache is dropped; the next prepare()
    // prepares again under fresh names because the counter keeps growing.
    m_statements.clear();
    if (!m_conn)
        return false;
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    setUpSession();
    return true;
}

bool PgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType t = PQtransactionStatus(m_conn);
    // A command still running counts as being in a transaction, as does a failed transaction
    // awaiting rollback.
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

PgStatement &PgConnection::prepare(const QString &sql)
{
    // Cached per original SQL text: a second prepare of the same text returns the same statement.
    if (const auto it = m_statements.constFind(sql); it != m_statements.constEnd())
        return **it;
    auto st = std::make_shared<PgStatement>();
    st->text = numberedParameters(sql, &st->params);
    st->name = "s" + QByteArray::number(++m_next);
    PGresult *res = PQprepare(m_conn, st->name.constData(), st->text.constData(), int(st->params.size()), nullptr);
    const PgOutcome o = pgOutcome(res, m_conn);
    PQclear(res);
    // On failure nothing is cached, so the next call tries to prepare the text again.
    if (!o.ok)
        throw PgFailure{o};
    return *m_statements.insert(sql, std::move(st)).value();
}

// Runs synchronously with every parameter as text; the caller owns the result and must PQclear it.
PGresult *PgConnection::run(PgStatement &st, const QList<QPair<QString, QVariant>> &binds)
{
    const PgValues v(st, binds);
    return PQexecPrepared(m_conn, st.name.constData(), int(v.pointers.size()), v.pointers.constData(),
                          v.lengths.constData(), nullptr, 0);
}

bool PgConnection::send(PgStatement &st, const QList<QPair<QString, QVariant>> &binds)
{
    const PgValues v(st, binds);
    if (!PQsendQueryPrepared(m_conn, st.name.constData(), int(v.pointers.size()), v.pointers.constData(),
                             v.lengths.constData(), nullptr, 0))
        return false;
    // Single-row mode must be set right after sending, before the first PQgetResult; the caller
    // then gets each row as its own result and must drain them all before the next statement.
    PQsetSingleRowMode(m_conn);
    return true;
}

PGresult *PgConnection::simple(const QString &sql)
{
    // Runs text without parameters through PQexec; the caller checks and clears the result.
    return PQexec(m_conn, sql.toUtf8().constData());
}

} // namespace store::detail

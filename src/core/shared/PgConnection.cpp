#include "core/shared/PgConnection.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <vector>

namespace {

// libpq's message, with a first line that says what to do about the common cases.
QString Explain(const QString& libpqMessage, const QString& where)
{
    const QString m = libpqMessage.trimmed();
    QString head;
    if (m.contains(QLatin1String("password authentication failed")) ||
        m.contains(QLatin1String("no password supplied")))
        head = QStringLiteral("The shared log's server at %1 refused the user name or password.").arg(where);
    else if (m.contains(QLatin1String("certificate verify failed")) ||
             m.contains(QLatin1String("root certificate file")) || m.contains(QLatin1String("certificate")))
        head =
            QStringLiteral("The shared log's server at %1 did not show a certificate this computer trusts; "
                           "nothing was sent.")
                .arg(where);
    else if (m.contains(QLatin1String("does not exist")) && m.contains(QLatin1String("database")))
        head = QStringLiteral("The shared log's database at %1 does not exist.").arg(where);
    else if (m.contains(QLatin1String("Connection refused")) || m.contains(QLatin1String("No such file")) ||
             m.contains(QLatin1String("could not connect")) || m.contains(QLatin1String("timeout")))
        head = QStringLiteral("The shared log's server at %1 cannot be reached.").arg(where);
    else
        head = QStringLiteral("The shared log's server at %1 failed.").arg(where);
    return m.isEmpty() ? head : head + QLatin1Char('\n') + m;
}

} // namespace

bool CPgStatementError::RefusesTheRow() const
{
    // 40: serialization failure or deadlock; 53: out of resources; 57: cancelled, shutting down; 08: the
    // connection; 55: an object in use; 58: a system error. Everything else is about the row or the rights.
    static const char* const kTransient[] = {"40", "53", "57", "08", "55", "58", "XX"};
    for (const char* prefix : kTransient)
        if (m_sqlState.startsWith(QLatin1String(prefix)))
            return false;
    return !m_sqlState.isEmpty();
}

CPgResult::CPgResult(pg_result* result) : m_result(result, PQclear) {}

int CPgResult::Rows() const
{
    return PQntuples(m_result.get());
}

int CPgResult::Affected() const
{
    return QByteArray(PQcmdTuples(m_result.get())).toInt();
}

QString CPgResult::Text(int row, int column) const
{
    if (PQgetisnull(m_result.get(), row, column))
        return QString();
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column));
}

bool CPgResult::IsNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) != 0;
}

qint64 CPgResult::Int(int row, int column) const
{
    return QByteArray(PQgetvalue(m_result.get(), row, column)).toLongLong();
}

bool CPgResult::Bool(int row, int column) const
{
    return PQgetvalue(m_result.get(), row, column)[0] == 't';
}

CPgConnection::CPgConnection(const QString& conninfo, const QString& password, const QString& applicationName)
{
    const QString problem = PgCheckConnInfo(conninfo);
    if (!problem.isEmpty())
        throw CNetException(problem);
    // What the connection string says wins: these are only the defaults of a logging program that must
    // notice a dead link quickly.
    std::vector<QByteArray> keys{"keepalives",       "keepalives_idle",  "keepalives_interval",
                                 "keepalives_count", "tcp_user_timeout", "connect_timeout",
                                 "application_name"};
    std::vector<QByteArray> values{"1", "10", "3", "3", "10000", "10", applicationName.toUtf8()};
    if (!password.isEmpty()) {
        keys.emplace_back("password");
        values.push_back(password.toUtf8());
    }
    keys.emplace_back("dbname");
    values.push_back(conninfo.toUtf8());
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // The connection string is expanded where it stands, last: its words override the defaults above.
    m_conn = PQconnectdbParams(k.data(), v.data(), 1);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // A constructor that throws runs no destructor: the failed connection is let go here.
        const QString message =
            PgHideSecrets(Explain(QString::fromUtf8(PQerrorMessage(m_conn)), Where()), conninfo);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw CNetException(message);
    }
}

CPgConnection::~CPgConnection()
{
    PQfinish(m_conn);
}

QString CPgConnection::Where() const
{
    const char* host = PQhost(m_conn);
    const char* port = PQport(m_conn);
    QString where = host ? QString::fromUtf8(host) : QStringLiteral("localhost");
    if (port && *port)
        where += QLatin1Char(':') + QString::fromUtf8(port);
    return where;
}

void CPgConnection::Fail(const QString& what) const
{
    QString message = Explain(QString::fromUtf8(PQerrorMessage(m_conn)), Where());
    if (!what.isEmpty())
        message = what + QLatin1Char('\n') + message;
    throw CNetException(message);
}

bool CPgConnection::IsOk() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

CPgResult CPgConnection::Exec(const QString& sql, const QStringList& params)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(params.size()));
    std::vector<const char*> values;
    for (const QString& p : params) {
        bytes.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : bytes.back().constData());
    }
    pg_result* r = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0);
    CPgResult result(r);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString error =
            QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn)).trimmed();
        if (PQstatus(m_conn) != CONNECTION_OK)
            Fail(QString());
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        throw CPgStatementError(
            QStringLiteral("The shared log's server at %1 refused a statement: %2").arg(Where(), error),
            state ? QString::fromLatin1(state) : QString());
    }
    return result;
}

void CPgConnection::ExecScript(const QString& sql)
{
    pg_result* r = PQexec(m_conn, sql.toUtf8().constData());
    CPgResult result(r);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (PQstatus(m_conn) != CONNECTION_OK)
            Fail(QString());
        throw CNetException(QStringLiteral("The shared log's server at %1 refused a statement: %2")
                                .arg(Where(), QString::fromUtf8(PQresultErrorMessage(r)).trimmed()));
    }
}

int CPgConnection::Socket() const
{
    return PQsocket(m_conn);
}

QStringList CPgConnection::TakeNotifications()
{
    if (!PQconsumeInput(m_conn))
        Fail(QString());
    QStringList payloads;
    while (PGnotify* n = PQnotifies(m_conn)) {
        payloads << QString::fromUtf8(n->extra);
        PQfreemem(n);
    }
    return payloads;
}

QString PgCheckConnInfo(const QString& conninfo)
{
    if (conninfo.trimmed().isEmpty())
        return QStringLiteral("No server is set for the shared log: give a connection string such as "
                              "\"host=db.example.org dbname=club user=ncs sslmode=verify-full\".");
    if (!conninfo.contains(QLatin1Char('=')) && !conninfo.contains(QLatin1String("://")))
        return QString(); // a database's name alone
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        QString why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        // libpq quotes the part of the string it could not read, which may hold the password whole.
        why.replace(QRegularExpression(QStringLiteral("\"[^\"]*\"")), QStringLiteral("\"...\""));
        return PgHideSecrets(QStringLiteral("The shared log's connection string cannot be read: %1").arg(why),
                             conninfo);
    }
    PQconninfoFree(options);
    return QString();
}

QString PgHideSecrets(const QString& text, const QString& conninfo)
{
    QString out = text;
    QStringList secrets;
    // password=word, password='several words', and whatever follows it up to the next key.
    static const QRegularExpression keyword(
        QStringLiteral("password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|\\S+)((?:\\s+[^=\\s]+(?=\\s|$))*)"));
    for (auto m = keyword.globalMatch(conninfo); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        QString value = one.captured(1);
        if (value.startsWith(QLatin1Char('\'')))
            value = value.mid(1).chopped(value.endsWith(QLatin1Char('\'')) && value.size() > 1 ? 1 : 0);
        secrets << value;
        for (const QString& word : one.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            secrets << word;
        for (const QString& word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            secrets << word;
    }
    // postgresql://user:password@host
    static const QRegularExpression uri(QStringLiteral("^\\w+://[^:/@]*:([^@]*)@"));
    if (const QRegularExpressionMatch m = uri.match(conninfo); m.hasMatch())
        secrets << m.captured(1);
    for (const QString& secret : secrets)
        if (secret.size() >= 2)
            out.replace(secret, QStringLiteral("****"));
    return out;
}

#pragma once
// Error types of the data store. Every failure of a statement, of a file or
// of a text that should be a number reaches the caller as one of these; the
// program's general error handler shows message() to the user.
#include <QString>
#include <stdexcept>

namespace store {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A statement or a database file failed. statement() holds the failing
// statement text (empty when the failure is not tied to one).
class DbError : public Error {
public:
    explicit DbError(const QString &message, const QString &statement = {}, int engineCode = 0);
    QString statement() const { return m_statement; }
    // The engine's result code when the engine failed (0 otherwise).
    int engineCode() const { return m_engineCode; }

    // The server gave up the transaction to let another one go on (a
    // serialization failure or a deadlock): running the whole transaction
    // again may well succeed.
    bool retryable() const { return m_retryable; }
    void setRetryable(bool r) { m_retryable = r; }

private:
    QString m_statement;
    int m_engineCode = 0;
    bool m_retryable = false;
};

// A text that should be a number (or a date, or scrambled text) is not.
class ConversionError : public Error {
public:
    using Error::Error;
};

} // namespace store

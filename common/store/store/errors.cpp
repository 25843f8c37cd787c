/*
 * Builds the store's exceptions, keeping the message as a QString and as UTF-8 text for what().
 */
#include "store/errors.h"

namespace store {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

DbError::DbError(const QString &message, const QString &statement, int engineCode)
    : Error(message), m_statement(statement), m_engineCode(engineCode) {}

} // namespace store

/*
 * Turns a database failure into a text for the user, the driver's own text and a flag telling
 * whether the connection is gone. The constructor taking a QSqlError and both factory functions
 * end in the constructor that stores these, with compose() building the user's text.
 * notConnected() and unreachable() set the flag themselves, as they have no QSqlError to classify.
 */
#include "db/DatabaseError.h"

namespace {

QString driverTextOf(const QSqlError &error)
{
    QString text = error.text().trimmed();
    const QString code = error.nativeErrorCode();
    // The code is added only when the text lacks it: "gone away" with code 2006 becomes "gone away
    // (2006)".
    if (!code.isEmpty() && !text.contains(code))
        text += QStringLiteral(" (%1)").arg(code);
    return text;
}

} // namespace

DatabaseError::DatabaseError(const QString &object, const QSqlError &error)
    : DatabaseError(compose(object, driverTextOf(error), isConnectionLoss(error)), driverTextOf(error),
                    isConnectionLoss(error))
{
}

DatabaseError::DatabaseError(const QString &text, const QString &driverText, bool lost)
    : LmvError(text), m_driverText(driverText), m_connectionLost(lost)
{
}

DatabaseError DatabaseError::notConnected(const QString &object)
{
    const QString driver = QStringLiteral("%1 is not connected").arg(object);
    return DatabaseError(compose(object, driver, true), driver, true);
}

DatabaseError DatabaseError::unreachable(const QString &object, const QString &driverText)
{
    return DatabaseError(compose(object, driverText, true), driverText, true);
}

bool DatabaseError::isConnectionLoss(const QSqlError &error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // A code that is empty or not a number, such as "HY000", does not count as a lost connection.
    if (!ok)
        return false;
    switch (code) {
    case 1053: // server shutdown in progress
    case 1927: // connection was killed
    case 2002: // cannot connect through socket
    case 2003: // cannot connect to server
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2055: // lost connection at handshake or reading
    case 4031: // disconnected by the server for inactivity
        return true;
    default:
        return false;
    }
}

QString DatabaseError::compose(const QString &object, const QString &driverText, bool lost)
{
    const QString clerk =
        lost ? tr("Förbindelsen med databasen bröts. Kontrollera nätverket och starta om programmet.")
             : tr("Databasen kunde inte utföra åtgärden.");
    // Both values go in with one arg() call, so a "%1" inside the object's name or the driver's
    // text is not replaced.
    return clerk + QStringLiteral("\n\n") + tr("Teknisk information: %1: %2").arg(object, driverText);
}

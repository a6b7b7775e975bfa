#pragma once
// A failed database operation. The text is for the store clerk (what
// happened, in the system's words) followed by the driver's own text for
// whoever looks after the installation. Statement parameters never appear in
// it, so a password given to a statement is never shown.

#include "base/LmvError.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QString>

class DatabaseError : public LmvError
{
    Q_DECLARE_TR_FUNCTIONS(DatabaseError)

public:
    // `object` names the connection or query the error came from.
    DatabaseError(const QString &object, const QSqlError &error);
    // A connection that is closed or was never opened.
    static DatabaseError notConnected(const QString &object);
    // A connection that could not be opened, with the driver's text.
    static DatabaseError unreachable(const QString &object, const QString &driverText);

    bool connectionLost() const { return m_connectionLost; }
    // The driver's text alone (shown when the databases cannot be opened at start).
    QString driverText() const { return m_driverText; }

    // True for the client library's and the server's "connection gone" errors.
    static bool isConnectionLoss(const QSqlError &error);

private:
    DatabaseError(const QString &text, const QString &driverText, bool lost);
    static QString compose(const QString &object, const QString &driverText, bool lost);

    QString m_driverText;
    bool m_connectionLost = false;
};

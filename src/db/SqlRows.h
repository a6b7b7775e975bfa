#pragma once
// Inside db only: runs one statement on one connection and holds the rows it
// returned. Values are bound by position, never pasted into the text; column
// names are matched without regard to letter case, as the server does.
// Database failures raise DatabaseError naming `object`, the query or
// connection the clerk's error text shows.

#include "db/DbConnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>

class SqlRows
{
    Q_DECLARE_TR_FUNCTIONS(SqlRows)

public:
    // A SELECT: every row it returns.
    static SqlRows select(DbConnection &connection, const QString &object, const QString &sql,
                          const QVariantList &binds = {});
    // An INSERT or UPDATE: the rows it matched (the connection counts found
    // rows, so a row already holding the value counts too).
    static int execute(DbConnection &connection, const QString &object, const QString &sql,
                       const QVariantList &binds);

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // Values of row `row`; a column the statement did not return raises
    // LmvError. NULL reads as empty text and as false.
    QString text(int row, const QString &column) const;
    bool boolean(int row, const QString &column) const;
    bool isNull(int row, const QString &column) const;
    // NULL reads as 0 and as an invalid time.
    int number(int row, const QString &column) const;
    QDateTime dateTime(int row, const QString &column) const;

private:
    QVariant value(int row, const QString &column) const;

    QString m_object;
    QSqlRecord m_record;
    QVector<QVector<QVariant>> m_rows;
};

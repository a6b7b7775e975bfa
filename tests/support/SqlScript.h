#pragma once
// Splits an SQL script into single statements, as the mysql client would:
// ";" ends a statement outside quotes and comments. A comment line
// "-- @database customer|store|webshop" sends the statements after it to that
// database, so one fixture file can fill all three.

#include <QList>
#include <QString>

struct SqlStatement
{
    QString database; // "customer", "store", "webshop", or empty before any directive
    QString sql;
};

namespace SqlScript {

QList<SqlStatement> split(const QString &script);

} // namespace SqlScript

/*
 * Runs one prepared statement and turns the answer into rows that stand on their own. Both entry
 * points check that the connection is open, then prepare, bind and execute through one helper;
 * select copies the rows out of the query, while execute hands back a row count. The typed readers
 * look their column up by name in those copies, so they need no connection.
 */
#include "db/SqlRows.h"

#include "db/DatabaseError.h"

#include <QSqlQuery>

namespace {

QString asText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The connection's database; raises DatabaseError when it is not open.
QSqlDatabase openDatabase(const DbConnection &connection)
{
    QSqlDatabase db = connection.database();
    if (!db.isOpen())
        throw DatabaseError::notConnected(connection.name());
    return db;
}

// The order matters: forward-only has to be set before the statement runs, and values are added
// after prepare, the first value filling the first placeholder.
void run(QSqlQuery &q, const QString &object, const QString &sql, const QVariantList &binds)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(object, q.lastError());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(object, q.lastError());
}

} // namespace

SqlRows SqlRows::select(DbConnection &connection, const QString &object, const QString &sql,
                        const QVariantList &binds)
{
    QSqlQuery q(openDatabase(connection));
    run(q, object, sql, binds);
    SqlRows result;
    result.m_object = object;
    result.m_record = q.record();
    const int columns = result.m_record.count();
    while (q.next()) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        result.m_rows.append(std::move(row));
    }
    // next() returns false after the last row and also when a fetch fails; without this test a
    // broken read would pass for a shorter result.
    if (q.lastError().isValid())
        throw DatabaseError(object, q.lastError());
    return result;
}

int SqlRows::execute(DbConnection &connection, const QString &object, const QString &sql,
                     const QVariantList &binds)
{
    QSqlQuery q(openDatabase(connection));
    run(q, object, sql, binds);
    return q.numRowsAffected();
}

// The row must lie between 0 and size() - 1. If two columns share a name, the first one wins.
QVariant SqlRows::value(int row, const QString &column) const
{
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return m_rows.at(row).at(i);
    }
    throw LmvError(tr("Fältet %1 finns inte i %2.").arg(column, m_object));
}

QString SqlRows::text(int row, const QString &column) const
{
    return asText(value(row, column));
}

int SqlRows::number(int row, const QString &column) const
{
    return value(row, column).toInt();
}

QDateTime SqlRows::dateTime(int row, const QString &column) const
{
    return value(row, column).toDateTime();
}

bool SqlRows::isNull(int row, const QString &column) const
{
    return value(row, column).isNull();
}

bool SqlRows::boolean(int row, const QString &column) const
{
    const QVariant v = value(row, column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // A byte 0 and the character '0' both count as unset, so a single byte 1 gives true and an
    // empty array gives false. Longer arrays go on to the number and text tests.
    if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() <= 8) {
        // BIT columns come as raw bytes.
        for (char b : v.toByteArray()) {
            if (b != 0 && b != '0')
                return true;
        }
        return false;
    }
    // Numeric text is decided here, so "2" is true and "0.0" false; only other text, such as " Yes
    // ", reaches the word list below.
    bool numeric = false;
    const double d = v.toDouble(&numeric);
    if (numeric)
        return d != 0.0;
    const QString s = asText(v).trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

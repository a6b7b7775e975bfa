/*
 * Runs SQL over a DbConnection and keeps the complete result in memory, so moving, reading and
 * locating need no further trips to the server. Open turns named parameters into positional binds
 * and hands them to execute, which fills m_record, m_rows and m_current together; Close empties
 * them. Changes go through m_buffer and m_changed: Append or Edit prepares them, SetField fills
 * them, and Post writes only the marked columns. The order is setSQL, ParamByName, Open, then
 * reading or editing, since setSQL drops both rows and parameters.
 */
#include "db/LmvQuery.h"

#include "db/DatabaseError.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Turns ":name" placeholders into "?" and lists the names in order, leaving
// quoted text and comments alone, so values are bound by position.
QString positional(const QString &sql, QStringList &names)
{
    // With "a = :id or b = :id" the result is "a = ? or b = ?" and names holds id twice, so a
    // repeated name is bound once for each place it stands.
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            // A backslash escapes the next character, so both are copied at once and an escaped
            // quote does not end the text; inside backticks the backslash has no such meaning. A
            // doubled quote needs no case of its own: the first closes the text and the second
            // opens it again.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < sql.size())
                out += sql.at(++i);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('-') && sql.mid(i, 3) == QLatin1String("-- ")) {
            // Stops before the newline, which the next turn copies; a comment on the last line
            // runs to the end of the text.
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? sql.size() : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameStart(sql.at(i + 1))) {
            int j = i + 1;
            while (j < sql.size() && isNameChar(sql.at(j)))
                ++j;
            names << sql.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

QString text(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

} // namespace

LmvQuery::LmvQuery(const QString &name, DbConnection &connection, const QString &table,
                   const QString &defaultSql, DefaultLoad load)
    : m_name(name), m_connection(connection), m_table(table), m_defaultSql(defaultSql), m_load(load),
      m_sql(QStringList{defaultSql})
{
}

void LmvQuery::setSQL(const QStringList &lines)
{
    // Closing first keeps rows of the old statement from being read as if they came from the new
    // one; a pending edit is dropped with them.
    Close();
    m_sql = lines;
    m_params.clear();
}

void LmvQuery::ParamByName(const QString &name, const QString &value)
{
    for (auto &p : m_params) {
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

void LmvQuery::select(const QStringList &lines, const Params &params)
{
    // setSQL clears the parameters, so they have to be set after it.
    setSQL(lines);
    for (const auto &p : params)
        ParamByName(p.first, p.second);
    Open();
}

bool LmvQuery::isDefaultStatement() const
{
    return m_sql.size() == 1 && m_sql.first() == m_defaultSql;
}

QSqlDatabase LmvQuery::openDatabase() const
{
    QSqlDatabase db = m_connection.database();
    if (!db.isOpen())
        throw DatabaseError::notConnected(m_connection.name());
    return db;
}

void LmvQuery::Open()
{
    // Closed before anything can fail, so an Open that raises leaves the query inactive and empty
    // rather than showing the previous rows.
    Close();
    if (isDefaultStatement() && m_load == DefaultLoad::ColumnsOnly) {
        // The columns are what an insert needs; the rows are never read.
        QSqlDatabase db = openDatabase();
        const QString table = db.driver()->escapeIdentifier(m_table, QSqlDriver::TableName);
        execute(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table), {});
        return;
    }
    QStringList names;
    const QString sql = positional(m_sql.join(QLatin1Char('\n')), names);
    QVector<QVariant> binds;
    for (const QString &n : names) {
        auto it = std::find_if(m_params.cbegin(), m_params.cend(), [&](const std::pair<QString, QString> &p) {
            return p.first.compare(n, Qt::CaseInsensitive) == 0;
        });
        if (it == m_params.cend())
            throw LmvError(tr("Parametern %1 i %2 saknar värde.").arg(n, m_name));
        binds << QVariant(it->second);
    }
    execute(sql, binds);
}

void LmvQuery::execute(const QString &sql, const QVector<QVariant> &binds)
{
    QSqlDatabase db = openDatabase();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(m_name, q.lastError());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(m_name, q.lastError());
    QSqlRecord record = q.record();
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row(record.count());
        for (int i = 0; i < record.count(); ++i)
            row[i] = q.value(i);
        rows.append(std::move(row));
    }
    // next() returns false both at the end and on a read failure; this check keeps a partly read
    // result from passing as complete.
    if (q.lastError().isValid())
        throw DatabaseError(m_name, q.lastError());
    m_record = record;
    m_rows = std::move(rows);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_active = true;
}

void LmvQuery::Close()
{
    m_active = false;
    m_state = State::Browse;
    m_rows.clear();
    m_record = QSqlRecord();
    m_current = -1;
    m_buffer.clear();
    m_changed.clear();
}

void LmvQuery::requireActive() const
{
    if (!m_active)
        throw LmvError(tr("Databasfrågan %1 är inte öppen.").arg(m_name));
}

void LmvQuery::First()
{
    requireActive();
    m_current = m_rows.isEmpty() ? -1 : 0;
}

void LmvQuery::Next()
{
    requireActive();
    // Steps at most one past the last row: with 3 rows the positions run 0, 1, 2, 3, and at 3 Eof
    // is true. An empty result stays at -1.
    if (m_current >= 0 && m_current < m_rows.size())
        ++m_current;
}

QStringList LmvQuery::FieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_record.count(); ++i)
        names << m_record.fieldName(i);
    return names;
}

int LmvQuery::fieldIndex(const QString &column) const
{
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int LmvQuery::requireField(const QString &column) const
{
    requireActive();
    const int i = fieldIndex(column);
    if (i < 0)
        throw LmvError(tr("Fältet %1 finns inte i %2.").arg(column, m_name));
    return i;
}

QVariant LmvQuery::FieldByName(const QString &column) const
{
    const int i = requireField(column);
    if (m_state != State::Browse)
        return m_buffer.at(i);
    if (Eof())
        return QVariant();
    return m_rows.at(m_current).at(i);
}

QString LmvQuery::AsString(const QString &column) const
{
    return text(FieldByName(column));
}

// Tries the possible forms in turn: NULL is false, a bool is itself, up to 8 bytes are true when
// one is neither 0 nor the character '0', a number is true unless zero, and other text only when
// it reads true, t, y or yes. So "0" is false, "2" is true and "no" is false.
bool LmvQuery::AsBoolean(const QString &column) const
{
    const QVariant v = FieldByName(column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() <= 8) {
        // BIT columns come as raw bytes.
        for (char b : v.toByteArray()) {
            if (b != 0 && b != '0')
                return true;
        }
        return false;
    }
    bool numeric = false;
    const double d = v.toDouble(&numeric);
    if (numeric)
        return d != 0.0;
    const QString s = text(v).trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

bool LmvQuery::IsNull(const QString &column) const
{
    return FieldByName(column).isNull();
}

bool LmvQuery::Locate(const QString &keyColumn, const QString &key)
{
    const int i = requireField(keyColumn);
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant &v = m_rows.at(r).at(i);
        // NULL is passed over, since text() would make it equal to an empty key.
        if (!v.isNull() && text(v) == key) {
            m_current = r;
            return true;
        }
    }
    return false;
}

void LmvQuery::Append()
{
    requireActive();
    if (m_table.isEmpty())
        throw LmvError(tr("Databasfrågan %1 kan inte ändras.").arg(m_name));
    m_state = State::Insert;
    m_buffer = QVector<QVariant>(m_record.count());
    for (int i = 0; i < m_record.count(); ++i)
        m_buffer[i] = QVariant(m_record.field(i).metaType());
    m_changed = QVector<bool>(m_record.count(), false);
}

void LmvQuery::Edit()
{
    requireActive();
    if (m_table.isEmpty())
        throw LmvError(tr("Databasfrågan %1 kan inte ändras.").arg(m_name));
    if (Eof())
        throw LmvError(tr("Databasfrågan %1 har ingen rad att ändra.").arg(m_name));
    m_state = State::Edit;
    // Works on a copy, so the held row keeps its original values for the WHERE clause in
    // postUpdate and for a Cancel.
    m_buffer = m_rows.at(m_current);
    m_changed = QVector<bool>(m_record.count(), false);
}

void LmvQuery::SetField(const QString &column, const QVariant &value)
{
    const int i = requireField(column);
    if (m_state == State::Browse)
        throw LmvError(tr("Databasfrågan %1 är inte i redigeringsläge.").arg(m_name));
    m_buffer[i] = value;
    // Marked even if the value equals the old one; the mark alone decides whether Post writes the
    // column.
    m_changed[i] = true;
}

void LmvQuery::Cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
    m_changed.clear();
}

// Does nothing outside an edit or append. When the write raises, the state and the buffer remain,
// so the caller can correct and Post again or Cancel.
void LmvQuery::Post()
{
    requireActive();
    if (m_state == State::Edit)
        postUpdate();
    else if (m_state == State::Insert)
        postInsert();
}

// Binds follow the order of the marks: new values first, then the row's old ones. Changing name in
// a row with key id gives UPDATE `t` SET `name` = ? WHERE `id` = ?.
void LmvQuery::postUpdate()
{
    QSqlDatabase db = openDatabase();
    QSqlDriver *drv = db.driver();
    auto ident = [&](const QString &n) { return drv->escapeIdentifier(n, QSqlDriver::FieldName); };

    QStringList sets;
    QVector<QVariant> binds;
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_changed.at(i)) {
            sets << ident(m_record.fieldName(i)) + QStringLiteral(" = ?");
            binds << m_buffer.at(i);
        }
    }
    if (sets.isEmpty()) {
        Cancel();
        return;
    }

    // The row is found by its primary key when the statement selected it,
    // otherwise by all of its original values (one row at most).
    const QVector<QVariant> &original = m_rows.at(m_current);
    QStringList where;
    const QSqlIndex pk = db.primaryIndex(m_table);
    bool byKey = pk.count() > 0;
    // All parts of the key must be among the selected columns; with one part missing, the
    // remaining ones could match several rows.
    for (int k = 0; byKey && k < pk.count(); ++k)
        byKey = fieldIndex(pk.fieldName(k)) >= 0;
    if (byKey) {
        for (int k = 0; k < pk.count(); ++k) {
            where << ident(pk.fieldName(k)) + QStringLiteral(" = ?");
            // The old key value is bound, so the row is found even when the key itself is being
            // changed.
            binds << original.at(fieldIndex(pk.fieldName(k)));
        }
    } else {
        // The operator <=> treats two NULLs as equal, where a plain = would never match a NULL
        // column.
        for (int i = 0; i < m_record.count(); ++i) {
            where << ident(m_record.fieldName(i)) + QStringLiteral(" <=> ?");
            binds << original.at(i);
        }
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(drv->escapeIdentifier(m_table, QSqlDriver::TableName),
                           sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    if (!byKey)
        sql += QStringLiteral(" LIMIT 1");

    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DatabaseError(m_name, q.lastError());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(m_name, q.lastError());
    // The count is of matched rows because DbConnection sets CLIENT_FOUND_ROWS, so saving values
    // equal to the stored ones does not end here.
    if (q.numRowsAffected() == 0)
        throw LmvError(
            tr("Ändringen kunde inte sparas: raden finns inte längre i databasen (%1).").arg(m_name));
    m_rows[m_current] = m_buffer;
    Cancel();
}

void LmvQuery::postInsert()
{
    QSqlDatabase db = openDatabase();
    QSqlDriver *drv = db.driver();

    QStringList cols, marks;
    QVector<QVariant> binds;
    // Columns not set are left out, so the table's own defaults apply instead of the buffer's
    // nulls.
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_changed.at(i)) {
            cols << drv->escapeIdentifier(m_record.fieldName(i), QSqlDriver::FieldName);
            marks << QStringLiteral("?");
            binds << m_buffer.at(i);
        }
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(drv->escapeIdentifier(m_table, QSqlDriver::TableName),
                                 cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DatabaseError(m_name, q.lastError());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(m_name, q.lastError());

    // A single auto-numbered key that was not given takes the server's number.
    const QVariant id = q.lastInsertId();
    const QSqlIndex pk = db.primaryIndex(m_table);
    if (id.isValid() && pk.count() == 1) {
        const int i = fieldIndex(pk.fieldName(0));
        if (i >= 0 && !m_changed.at(i))
            m_buffer[i] = id;
    }
    // The new row goes last whatever the statement's order or conditions, and stays null in
    // columns the server filled in by itself, other than the key.
    m_rows.append(m_buffer);
    m_current = m_rows.size() - 1;
    Cancel();
}

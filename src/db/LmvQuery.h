#pragma once
// A query object: a name, a connection, a default statement and the rows of
// its last execution, with a current row. It offers the ways the program
// reaches the tables:
//  1. selection: set the statement's lines and its named parameters (always
//     bound as values, never pasted into the text), open, read the rows;
//  2. key lookup among the rows held (Locate, exact match);
//  3. insert: Append, SetField, Post (written at once);
//  4. update of the current row: Edit, SetField, Post (written at once, the
//     row found by its table's primary key, or by all its original values).
// Column names are matched without regard to letter case. Database failures
// raise DatabaseError; misuse raises LmvError.

#include "db/DbConnection.h"

#include <QCoreApplication>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <utility>

class LmvQuery
{
    Q_DECLARE_TR_FUNCTIONS(LmvQuery)

public:
    // How the default statement is opened: with its rows, or with its columns
    // only (for tables that are read only through a selection, or appended to).
    enum class DefaultLoad { Rows, ColumnsOnly };
    using Params = QVector<std::pair<QString, QString>>;

    LmvQuery(const QString &name, DbConnection &connection, const QString &table, const QString &defaultSql,
             DefaultLoad load = DefaultLoad::Rows);
    LmvQuery(const LmvQuery &) = delete;
    LmvQuery &operator=(const LmvQuery &) = delete;

    const QString &name() const { return m_name; }
    DbConnection &connection() const { return m_connection; }
    const QString &table() const { return m_table; }
    const QString &defaultSql() const { return m_defaultSql; }

    // The statement, line by line. Setting it closes the query and forgets
    // the parameter values.
    const QStringList &SQL() const { return m_sql; }
    void setSQL(const QStringList &lines);
    // Value of the named parameter (":name" in the statement), as text.
    void ParamByName(const QString &name, const QString &value);
    // Close, set the lines and the parameters, open.
    void select(const QStringList &lines, const Params &params);

    // Executes the statement and holds all its rows; the first row becomes
    // current. Every parameter of the statement must have a value.
    void Open();
    void Close();
    bool Active() const { return m_active; }

    int RecordCount() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    bool Eof() const { return m_current < 0 || m_current >= m_rows.size(); }
    void First();
    void Next();
    int RecNo() const { return Eof() ? -1 : m_current; }

    QStringList FieldNames() const;
    bool HasField(const QString &column) const { return fieldIndex(column) >= 0; }
    // Values of the current row (of the row being edited or appended); a
    // null value when there is no current row.
    QVariant FieldByName(const QString &column) const;
    QString AsString(const QString &column) const;
    bool AsBoolean(const QString &column) const;
    bool IsNull(const QString &column) const;

    // Goes to the first held row whose column equals key exactly (letter
    // case counts); false and the current row unchanged when there is none.
    bool Locate(const QString &keyColumn, const QString &key);

    void Append();
    void Edit();
    void SetField(const QString &column, const QVariant &value);
    void Post();
    void Cancel();
    bool Editing() const { return m_state != State::Browse; }

private:
    // The connection's database; raises DatabaseError when it is not open.
    QSqlDatabase openDatabase() const;
    enum class State { Browse, Edit, Insert };

    void requireActive() const;
    int fieldIndex(const QString &column) const;
    int requireField(const QString &column) const;
    void execute(const QString &sql, const QVector<QVariant> &binds);
    void postUpdate();
    void postInsert();
    bool isDefaultStatement() const;

    QString m_name;
    DbConnection &m_connection;
    QString m_table;
    QString m_defaultSql;
    DefaultLoad m_load;

    QStringList m_sql;
    QVector<std::pair<QString, QString>> m_params;

    bool m_active = false;
    QSqlRecord m_record;
    QVector<QVector<QVariant>> m_rows;
    int m_current = -1;

    State m_state = State::Browse;
    QVector<QVariant> m_buffer;
    QVector<bool> m_changed;
};

#pragma once
// The print records that could not be written to the service's database,
// kept in the data folder until they are: "print-journal.txt", one entry a
// line (JSON, UTF-8), oldest first. Every change replaces the whole file
// through a temporary file that is flushed to disk before it takes the name,
// so a run that ends at any moment leaves the old journal or the new one.
//
// A line that cannot be read (a torn write by another tool, a damaged disk)
// never costs the entries around it: they are read as usual, the count of
// unreadable lines is reported, and before the journal is next replaced the
// damaged file is kept beside it ("print-journal.txt.unreadable-<time>").
//
// The print's mark has its own pending file (PrintMarks); an entry names the
// pending mark its print made, so that it leaves the journal only once its
// row is in the database and that mark is on the server.

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QVector>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcPrintJournal)

class PrintJournal
{
    Q_DECLARE_TR_FUNCTIONS(PrintJournal)

public:
    struct Entry
    {
        // The print record's row.
        QString customerId;
        QString storeId;
        QString storeName;
        QString country;
        QString publicationName; // the list's name of the publication
        QString pages;           // the page count as text, or the list of pages printed
        bool wholeDocument = true;
        int totalPages = 0;
        int printedPages = 0;
        QDateTime printDate; // to the second, as the database keeps it
        // The print's mark: the file name and its count in the pending marks.
        QString printedFile;
        int markCount = 0; // 0: the print made no mark
        // The row is known to be in the database.
        bool rowSent = false;

        // The line as a person reads it (--journal).
        QString describe() const;
        bool operator==(const Entry &o) const;
    };

    struct Contents
    {
        QVector<Entry> entries;
        int unreadable = 0; // lines that were not an entry
        bool ok = true;     // false: the file is there but could not be read
        QString error;
    };

    // The journal of the installation whose data folder is dataFolder.
    explicit PrintJournal(const QString &dataFolder);

    QString path() const { return m_path; }

    // The entries; none when there is no journal.
    Contents read() const;
    // Reads, lets change alter the entries, and replaces the journal with
    // them (removes it when none is left). False with error when the journal
    // could not be read or written; it is then as it was.
    bool update(const std::function<void(QVector<Entry> &)> &change, QString *error = nullptr);
    bool append(const Entry &entry, QString *error = nullptr);

    static QByteArray encode(const Entry &entry);
    // False when line is no complete entry.
    static bool decode(const QByteArray &line, Entry *entry);

private:
    QString m_path;
};

/*
 * Turns a finished print into a print mark, a database row and an upload, and later sends what the
 * database did not take. record() fills a journal entry first and derives the row from it, so a
 * row sent at once and a row sent later by sendJournal() are built from the same fields. What was
 * sent is recognised by a key of customer, store, publication and time to the second. A journaled
 * print then has two things to wait for: its row, noted in the journal once it is in, and its
 * mark, which must no longer be pending before the entry is erased.
 */
#include "session/PrintRecorder.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "db/DatabaseError.h"
#include "db/ServiceDatabase.h"
#include "session/PrintFlow.h"
#include "session/PrintMarks.h"

#include <QDir>
#include <QTime>
#include <algorithm>

namespace {

PrintRow rowOf(const PrintJournal::Entry &e)
{
    PrintRow row;
    row.customerId = e.customerId;
    row.storeId = e.storeId;
    row.storeName = e.storeName;
    row.printDate = e.printDate;
    row.wholeDocument = e.wholeDocument;
    row.totalPages = e.totalPages;
    row.publicationName = e.publicationName;
    row.country = e.country;
    row.pages = e.pages;
    row.printedPages = e.printedPages;
    return row;
}

// What a row sent from the journal is found by again (the time to the
// second, as the database keeps it).
QString keyOf(const QString &customerId, const QString &storeId, const QString &publication,
              const QDateTime &printDate)
{
    // The separator 0x1f keeps the parts apart: customer 1 with store 23 and customer 12 with
    // store 3 would both read 123 if simply joined. Milliseconds are left out, so prints at
    // 10:15:30.200 and 10:15:30.900 get the same key.
    return QStringList{customerId, storeId, publication,
                       printDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}
        .join(QChar(0x1f));
}

bool sameIdentity(const PrintJournal::Entry &e, const AppState &s)
{
    // The journal lies in the data folder and not in a customer's own folder, so it can hold
    // entries of an identity other than the one in use.
    return e.customerId == s.customerId && e.storeId == s.storeId;
}

} // namespace

PrintRecorder::PrintRecorder(AppContext &ctx, PrintMarks &marks, std::function<ServiceDatabase &()> database,
                             std::function<void()> databaseLost)
    : m_ctx(ctx), m_marks(marks), m_database(std::move(database)), m_databaseLost(std::move(databaseLost))
{
}

QString PrintRecorder::savedForLaterText()
{
    return tr("Utskriften är sparad och skickas när tjänsten svarar.");
}

PrintJournal PrintRecorder::journal() const
{
    return PrintJournal(m_ctx.state.dataFolder);
}

PrintOutcome PrintRecorder::record(const PrintRecord &print)
{
    const AppState &s = m_ctx.state;

    // 6-7.
    PrintMarks::Pending mark;
    // The mark is made before the row. Its name and count come back in mark and go into the
    // journal entry, which is later compared with the pending marks by that pair.
    m_marks.addMark(print.printedFile, &mark);
    qint64 size = m_marks.localSize();

    // 8. A print through the dialog records the whole document, whatever
    // range was chosen there.
    PrintJournal::Entry entry;
    entry.customerId = s.customerId;
    entry.storeId = s.storeId;
    entry.storeName = s.storeName;
    entry.country = s.country;
    entry.publicationName = print.addName;
    entry.wholeDocument = print.wholeDocument;
    entry.totalPages = print.pageCount;
    if (print.wholeDocument) {
        // A whole print of 12 pages stores the text "12"; a print of marked pages stores the list
        // itself, such as "7,5,2,", and has its pages counted from it.
        entry.pages = QString::number(print.pageCount);
        entry.printedPages = print.pageCount;
    } else {
        entry.pages = print.pageList;
        entry.printedPages = PrintFlow::pageListCount(print.pageList);
    }
    entry.printedFile = mark.name;
    // Count 0 stands for a print without a mark, so that sendJournal() does not hold the entry
    // back for one.
    entry.markCount = mark.name.isEmpty() ? 0 : mark.count;

    PrintOutcome outcome;
    try {
        PrintRow row = rowOf(entry);
        // The entry has no time yet: the direct insert uses the print's own time, and the entry
        // gets one only if it has to be journaled.
        row.printDate = print.printDate;
        m_database().insertPrint(row);
        // Noted only after the insert has succeeded. A later print of the same publication that
        // falls into the journal within the same second then sees the key as taken.
        m_recordedKeys.insert(keyOf(row.customerId, row.storeId, row.publicationName, row.printDate));
    } catch (const DatabaseError &e) {
        if (e.connectionLost() && m_databaseLost)
            m_databaseLost();
        // The time as the database keeps it, so that the row sent later is
        // found again by it.
        entry.printDate = print.printDate;
        // Drops the milliseconds: 14:05:09.731 becomes 14:05:09.000.
        entry.printDate.setTime(QTime(print.printDate.time().hour(), print.printDate.time().minute(),
                                      print.printDate.time().second()));
        PrintJournal j = journal();
        // Two prints of one publication within a second would share the
        // key and the second be taken for sent: it is moved on a second.
        QSet<QString> taken = m_recordedKeys;
        for (const PrintJournal::Entry &e : j.read().entries)
            taken.insert(keyOf(e.customerId, e.storeId, e.publicationName, e.printDate));
        // Steps on until a second is free: with 10:00:00 and 10:00:01 taken, the entry is kept as
        // printed at 10:00:02.
        while (taken.contains(keyOf(entry.customerId, entry.storeId, entry.publicationName, entry.printDate)))
            entry.printDate = entry.printDate.addSecs(1);
        // Neither the database nor the journal has the print now, so this is raised and the upload
        // below is not reached. The message carries both the journal's path and the database's
        // error.
        if (!j.append(entry))
            throw LmvError(QCoreApplication::translate("PrintMarks", "Kan inte skriva filen: %1")
                               .arg(QDir::toNativeSeparators(j.path())) +
                           QLatin1Char('\n') + e.text());
        m_ctx.activityLog.add(
            QStringLiteral("Print of %1 not recorded in the database (%2); saved in the print "
                           "journal, to be sent when the service answers")
                .arg(print.addName, e.driverText().isEmpty() ? e.text() : e.driverText()));
        outcome.record = PrintOutcome::Record::Journaled;
        outcome.reason = e.text();
    }

    // 9. Only a local copy built on the server's may replace it; otherwise
    // the mark stays pending for a later upload.
    try {
        // When the refresh returns false the size becomes 0 and nothing is uploaded. When it
        // succeeds the size is read again, because the refresh can have changed the local file
        // since the mark was added.
        if (!m_marks.serverCopyFetched())
            size = m_marks.refreshBeforeUpload() ? m_marks.localSize() : 0;
        if (size > 0)
            m_marks.upload(size);
    } catch (const LmvError &e) {
        // A recorded print has no journal entry, so its upload error goes on to the caller. For a
        // journaled print it is only logged, and the outcome still reports the reason the row was
        // not taken.
        if (outcome.record == PrintOutcome::Record::Recorded)
            throw;
        // The print is saved for later already; its mark waits with it.
        m_ctx.activityLog.add(QStringLiteral("Print mark of %1 not sent (%2); it is sent with the journal")
                                  .arg(print.printedFile, e.text()));
    }
    return outcome;
}

// Goes through the journal in three steps: the unsent rows, the pending marks, then the removal of
// finished entries. The marks are tried even when a row failed. Database and transfer errors are
// caught and end up in the failure text, where the earliest one is kept.
PrintRecorder::Replay PrintRecorder::sendJournal()
{
    Replay r;
    PrintJournal journal = this->journal();
    const PrintJournal::Contents contents = journal.read();
    r.unreadable = contents.unreadable;
    // Both start at the full count, so an early return reports every entry as still waiting.
    r.waiting = r.left = contents.entries.size();
    if (!contents.ok) {
        r.failure = QStringLiteral("the print journal %1 cannot be read: %2")
                        .arg(QDir::toNativeSeparators(journal.path()), contents.error);
        m_ctx.activityLog.add(r.failure);
        return r;
    }
    if (r.unreadable > 0)
        m_ctx.activityLog.add(QStringLiteral("%1 line(s) of the print journal %2 cannot be read; the file is "
                                             "kept beside it")
                                  .arg(r.unreadable)
                                  .arg(QDir::toNativeSeparators(journal.path())));
    // A mark can be pending with an empty journal, as after a print whose row was recorded but
    // whose upload failed, so both are asked before giving up.
    if (contents.entries.isEmpty() && m_marks.pending().isEmpty())
        return r;

    qCDebug(lcPrintJournal) << "print journal: sending" << r.waiting << "entries";
    // The rows, in the order of the prints.
    for (const PrintJournal::Entry &entry : contents.entries) {
        if (entry.rowSent)
            continue;
        qCDebug(lcPrintJournal).noquote() << "print journal: sending" << entry.describe();
        try {
            // Asked for inside the try, since opening the databases can raise the same error as
            // the insert.
            ServiceDatabase &db = m_database();
            // A run that ended after the insert but before the journal
            // took note of it has left the row there already.
            if (!db.hasPrint(entry.customerId, entry.storeId, entry.publicationName, entry.printDate)) {
                PrintRow row = rowOf(entry);
                // A print made before this run's store check (a start without
                // the service) knows no store details: the signed-in store's.
                if (sameIdentity(entry, m_ctx.state)) {
                    if (row.storeName.isEmpty())
                        row.storeName = m_ctx.state.storeName;
                    if (row.country.isEmpty())
                        row.country = m_ctx.state.country;
                }
                db.insertPrint(row);
            }
        } catch (const DatabaseError &e) {
            if (e.connectionLost() && m_databaseLost)
                m_databaseLost();
            r.failure = e.text();
            // Later rows are not tried after a failure, which keeps them in the order of the
            // prints.
            break;
        }
        QString error;
        // Written after each row and not once at the end, so a run that breaks off has at most one
        // row in the database without a note. Only the first matching unsent entry is flagged.
        const bool noted = journal.update(
            [&entry](QVector<PrintJournal::Entry> &entries) {
                for (PrintJournal::Entry &e : entries) {
                    if (!e.rowSent && e == entry) {
                        e.rowSent = true;
                        return;
                    }
                }
            },
            &error);
        if (!noted) {
            r.failure = error;
            break;
        }
        ++r.sent;
    }

    qCDebug(lcPrintJournal) << "print journal: sending the pending print marks";
    // The marks: the journal's and any other the server has not confirmed.
    try {
        r.marksSent = m_marks.sendPending();
    } catch (const LmvError &e) {
        r.marksSent = false;
        if (r.failure.isEmpty())
            r.failure = e.text();
    }

    // Read after the sending, so that the removal below judges by what is still unconfirmed.
    const QVector<PrintMarks::Pending> pending = m_marks.pending();
    const AppState &s = m_ctx.state;
    QString error;
    const bool settled = journal.update(
        [&](QVector<PrintJournal::Entry> &entries) {
            // An entry for A.pdf with count 3 stays as long as that name and count are pending.
            // Entries of another identity stay too, because the pending marks say nothing about
            // theirs.
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const PrintJournal::Entry &e) {
                                             return e.rowSent && sameIdentity(e, s) &&
                                                    (e.markCount == 0 ||
                                                     !pending.contains({e.printedFile, e.markCount}));
                                         }),
                          entries.end());
            r.left = entries.size();
        },
        &error);
    if (!settled && r.failure.isEmpty())
        r.failure = error;
    if (r.left > 0 && r.failure.isEmpty() && !r.marksSent)
        r.failure = QStringLiteral("the print marks are not yet confirmed on the server");

    m_ctx.activityLog.add(QStringLiteral("Print journal: %1 waiting, %2 record(s) sent, %3 left%4")
                              .arg(r.waiting)
                              .arg(r.sent)
                              .arg(r.left)
                              .arg(r.failure.isEmpty() ? QString() : QStringLiteral(": ") + r.failure));
    return r;
}

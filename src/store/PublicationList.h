#pragma once
// What the publication list shows: the customer's publications of the
// publication folder placed into the three tabs by their start and end
// days, filtered by kind on "Aktuella", with the printed flag from the print
// marks. The window writes the rows into StringGrid1 (writeRow) and makes a
// row current (openRow); this class holds no grid and keeps nothing between
// rebuilds.

#include <QDateTime>
#include <QLoggingCategory>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

struct AppContext;

Q_DECLARE_LOGGING_CATEGORY(lcPublicationList)

// One row of the grid, column by column.
struct PublicationRow
{
    QString name;         // column 0: the name field
    QString start;        // column 1: YYYY/MM/DD
    QString end;          // column 2: YYYY/MM/DD
    bool printed = false; // column 3: PrintedMarker when true, else empty
    QString fileName;     // column 4: the whole file name

    // What needs doing, beside the grid's columns.
    QDate startDay, endDay;
    int startsInDays = 0; // start day minus today
    int endsInDays = 0;   // end day minus today
    unsigned tabs = 0;    // bit per tab the row belongs to today
    // Filled in by the session from the store's own memory of its prints.
    bool changedSincePrinted = false; // the file differs from the one printed
    QDateTime lastPrinted;            // when this store last printed it, as remembered here
    QString lastPrintedPages;         // the pages then; empty for the whole document
    QDateTime changedAt;              // the current file's time stamp, when changed since printed

    QString printedCell() const;
    // Upcoming within two days, current and ending within two days.
    bool startsSoon() const;
    bool endsSoon() const;
    // Upcoming or current, and not printed or changed since printed.
    bool needsDoing() const;
};

class PublicationList
{
public:
    enum Tab { Kommande = 0, Aktuella = 1, Avslutade = 2 };

    // Column 3's text for a printed row; the grid draws "Accept.ico" over it.
    static QString PrintedMarker() { return QStringLiteral("      "); }

    struct Result
    {
        bool any = false;             // some publication of the customer lies in the folder, in any tab
        QVector<PublicationRow> rows; // the rows of the tab asked for, in folder order
        QStringList skipped;          // the customer's files whose start or end is not a date
        // Publications not printed, by tab (as the tabs list them today).
        int unprinted[3] = {0, 0, 0};
        // The upcoming and current publications, whatever tab was asked for
        // (the timeline and the reminder draw on them).
        QVector<PublicationRow> ahead;
    };

    // Days ahead in which a publication counts as starting or ending soon.
    static constexpr int SoonDays = 2;

    explicit PublicationList(AppContext &ctx);

    // The rebuild for tab Tabid: enumerates the publication folder, places
    // each file and flags those named in printMarks. Skipped
    // names are logged (and added to activityLog once per run).
    Result rebuild(int Tabid, const QString &kindFilter, const QStringList &printMarks);

    // The placement itself, without files or server.
    static Result build(const QStringList &fileNames, const QString &cid, int tab, const QString &kindFilter,
                        const QDateTime &now, const QSet<QString> &printMarks);

    // "*.*" and "!" pass everything; otherwise the kind must equal the
    // filter without regard to case.
    static bool kindPasses(const QString &kind, const QString &filter);
    // The kinds that cid's publications among fileNames carry, each once
    // (without regard to case), sorted: the kind filter's entries when the
    // database cannot be asked.
    static QStringList kindsIn(const QStringList &fileNames, const QString &cid);

    // The tabs (bit 0, 1, 2) a publication running from start to end
    // belongs to at `now`: "Kommande" before its start day, "Aktuella" from
    // the start day's midnight until the end day's midnight (when its kind
    // passes), "Avslutade" from the end day's midnight on.
    static unsigned tabsOf(const QDate &start, const QDate &end, const QDateTime &now, bool kindPass);

private:
    AppContext &m_ctx;
    QSet<QString> m_reported; // skipped names already in activityLog
};

/*
 * Places a customer's publication files by calendar day into upcoming, current and finished, and
 * picks the rows of one tab. rebuild lists the folder, drops names held back for another store and
 * hands the rest to build; only then does it put the results in folder order and report names
 * without usable dates. build touches neither disk nor clock: names, time and print marks come in
 * as arguments. The questions a row answers about itself read the tab bits and day counts stored
 * by build, so they hold for the day of that rebuild.
 */
#include "store/PublicationList.h"

#include "base/AppContext.h"
#include "store/PublicationName.h"
#include "store/RemovalHold.h"
#include "store/ServerLayout.h"

#include <QLocale>
#include <QMap>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPublicationList, "lumivara.publist")

QString PublicationRow::printedCell() const
{
    return printed ? PublicationList::PrintedMarker() : QString();
}

bool PublicationRow::startsSoon() const
{
    // On 10 March a start on the 12th gives startsInDays 2 and counts; the 13th gives 3 and does
    // not.
    return (tabs & (1u << PublicationList::Kommande)) && startsInDays > 0 &&
           startsInDays <= PublicationList::SoonDays;
}

bool PublicationRow::endsSoon() const
{
    return (tabs & (1u << PublicationList::Aktuella)) && endsInDays > 0 &&
           endsInDays <= PublicationList::SoonDays;
}

bool PublicationRow::needsDoing() const
{
    // The mask is binary 011. A publication with just the finished bit, 100, gives zero against it
    // and needs nothing, even if it was never printed.
    const unsigned ahead = (1u << PublicationList::Kommande) | (1u << PublicationList::Aktuella);
    return (tabs & ahead) && (!printed || changedSincePrinted);
}

PublicationList::PublicationList(AppContext &ctx) : m_ctx(ctx) {}

bool PublicationList::kindPasses(const QString &kind, const QString &filter)
{
    if (filter == QLatin1String("*.*") || filter == QLatin1String("!"))
        return true;
    const QLocale locale;
    return locale.toLower(kind) == locale.toLower(filter);
}

QStringList PublicationList::kindsIn(const QStringList &fileNames, const QString &cid)
{
    const QLocale locale;
    // The lower-cased key makes "Food" and "food" one entry under the spelling met first, and QMap
    // returns its values in key order, which sorts the result.
    QMap<QString, QString> kinds; // lower-cased -> as first seen
    for (const QString &file : fileNames) {
        const PublicationName n = PublicationName::parse(file);
        if (n.CId == cid && !n.AddSort.isEmpty() && !kinds.contains(locale.toLower(n.AddSort)))
            kinds.insert(locale.toLower(n.AddSort), n.AddSort);
    }
    return kinds.values();
}

namespace {

// A day stands for its local midnight, so comparing local days is comparing
// against those midnights.
unsigned tabsOnDay(const QDate &start, const QDate &end, const QDate &today, bool kindPass)
{
    // With start 1 March and end 15 March, the 1st to the 14th are current and the 15th is already
    // finished. Equal start and end leave no current day. A running publication whose kind does
    // not pass gets no bit at all.
    unsigned tabs = 0;
    if (today < start)
        tabs |= 1u << PublicationList::Kommande;
    if (start <= today && today < end && kindPass)
        tabs |= 1u << PublicationList::Aktuella;
    if (today >= end)
        tabs |= 1u << PublicationList::Avslutade;
    return tabs;
}

} // namespace

unsigned PublicationList::tabsOf(const QDate &start, const QDate &end, const QDateTime &now, bool kindPass)
{
    return tabsOnDay(start, end, now.toLocalTime().date(), kindPass);
}

PublicationList::Result PublicationList::build(const QStringList &fileNames, const QString &cid, int tab,
                                               const QString &kindFilter, const QDateTime &now,
                                               const QSet<QString> &printMarks)
{
    Result r;
    const QLocale locale;
    const bool anyKind = kindFilter == QLatin1String("*.*") || kindFilter == QLatin1String("!");
    const QString filter = locale.toLower(kindFilter);
    // Taken once, so that every file of this pass is judged against the same day even if midnight
    // falls meanwhile.
    const QDate today = now.toLocalTime().date();
    for (const QString &file : fileNames) {
        // Every file of the folder is looked at on every rebuild: the
        // fields are read in place, and copied only for a row.
        const PublicationName::Parts n = PublicationName::split(file);
        if (n.CId != cid)
            continue;
        const QDate start = PublicationName::parseDay(n.StartD);
        const QDate end = PublicationName::parseDay(n.EndD);
        // Checked before any is set: a folder holding just undated files of this customer leaves
        // any false and fills skipped.
        if (!start.isValid() || !end.isValid()) {
            r.skipped.append(file);
            continue;
        }
        r.any = true;
        const bool kindPass = anyKind || locale.toLower(n.AddSort.toString()) == filter;
        const unsigned tabs = tabsOnDay(start, end, today, kindPass);
        const bool printed = printMarks.contains(file);
        // Counted ahead of the early exit below, so the tabs not asked for get their numbers too.
        // The count for Aktuella follows the kind filter, because tabsOnDay withholds that bit
        // when the kind fails.
        for (int t = Kommande; t <= Avslutade; ++t) {
            if (!printed && (tabs & (1u << t)))
                ++r.unprinted[t];
        }
        const bool ahead = tabs & ((1u << Kommande) | (1u << Aktuella));
        if (!(tabs & (1u << tab)) && !ahead)
            continue;
        PublicationRow row;
        row.name = n.Name1.toString();
        row.start = PublicationName::displayDate(n.StartD);
        row.end = PublicationName::displayDate(n.EndD);
        row.printed = printed;
        row.fileName = file;
        row.startDay = start;
        row.endDay = end;
        row.startsInDays = int(today.daysTo(start));
        row.endsInDays = int(today.daysTo(end));
        row.tabs = tabs;
        // A row can belong to both lists. The copy into ahead has to come first, since the move
        // below leaves row without its contents.
        if (ahead)
            r.ahead.append(row);
        if (tabs & (1u << tab))
            r.rows.append(std::move(row));
    }
    return r;
}

PublicationList::Result PublicationList::rebuild(int Tabid, const QString &kindFilter,
                                                 const QStringList &printMarks)
{
    const QSet<QString> printed(printMarks.begin(), printMarks.end());
    const QString folder = ServerLayout::publicationFolder(m_ctx.state);
    // Few of the folder's files are rows: those are put in the folder's
    // order, not the whole folder (most of the time at 10,000 files).
    QStringList files = ServerLayout::publicationFilesAsListed(folder);
    // Another store's publications, held back from removal for now, are not listed meanwhile.
    const QSet<QString> others = RemovalHold::notSelectedFor(folder, m_ctx.state.storeId);
    if (!others.isEmpty())
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&others](const QString &f) { return others.contains(f); }),
                    files.end());
    Result r = build(files, m_ctx.state.customerId, Tabid, kindFilter, m_ctx.now(), printed);
    ServerLayout::inFolderOrder(r.rows,
                                [](const PublicationRow &row) -> const QString & { return row.fileName; });
    ServerLayout::inFolderOrder(r.ahead,
                                [](const PublicationRow &row) -> const QString & { return row.fileName; });
    ServerLayout::inFolderOrder(r.skipped, [](const QString &file) -> const QString & { return file; });
    for (const QString &s : qAsConst(r.skipped)) {
        qCWarning(lcPublicationList) << "skipped, start or end is not a date (YYYYMMDD):" << s;
        // The warning above repeats on each rebuild; m_reported lives as long as this object and
        // keeps activityLog to one entry per name.
        if (!m_reported.contains(s)) {
            m_reported.insert(s);
            m_ctx.activityLog.add(QStringLiteral("Publication skipped, start or end is not a date: ") + s);
        }
    }
    return r;
}

/*
 * Turns queue and job states into sentences for the user, without keeping any state of its own.
 * reason() translates one keyword, describe() joins the reasons with the queue's condition, and
 * line() and confirmNotReady() wrap that text with the queue's name. For jobs, pages() makes the
 * page text that callers pass to jobEnded(), and askReprint() adds its question to the same
 * sentence.
 */
#include "ui/PrinterStateText.h"

#include "viewer/PdfPageSelection.h"

#include <algorithm>


QString PrinterStateText::reason(const QString &keyword)
{
    QString k = keyword;
    // At most one suffix is dropped before the lookup: "media-empty-error" is compared as
    // "media-empty".
    for (const char *suffix : {"-error", "-warning", "-report"}) {
        if (k.endsWith(QLatin1String(suffix))) {
            k.chop(int(qstrlen(suffix)));
            break;
        }
    }
    if (k == QLatin1String("paused"))
        return tr("pausad");
    if (k == QLatin1String("media-empty") || k == QLatin1String("media-needed"))
        return tr("papperet är slut");
    if (k == QLatin1String("media-low"))
        return tr("papperet tar snart slut");
    if (k == QLatin1String("media-jam"))
        return tr("papperstrassel");
    if (k == QLatin1String("toner-low"))
        return tr("tonern tar snart slut");
    if (k == QLatin1String("toner-empty"))
        return tr("tonern är slut");
    if (k == QLatin1String("marker-supply-low"))
        return tr("färgen tar snart slut");
    if (k == QLatin1String("marker-supply-empty"))
        return tr("färgen är slut");
    if (k == QLatin1String("offline") || k == QLatin1String("shutdown"))
        return tr("skrivaren svarar inte");
    if (k == QLatin1String("door-open") || k == QLatin1String("cover-open"))
        return tr("en lucka är öppen");
    if (k == QLatin1String("connecting-to-device"))
        return tr("ansluter till skrivaren");
    // Returns the keyword as it came, suffix included, not the shortened k.
    return keyword;
}

QString PrinterStateText::describe(const CupsJob::QueueState &state)
{
    QStringList parts;
    if (state.state == CupsJob::QueueState::Stopped)
        parts << tr("stoppad");
    if (!state.accepting)
        parts << tr("tar inte emot utskrifter");
    for (const QString &r : state.reasons) {
        const QString said = reason(r);
        // Different keywords can share a text: "media-empty-error" and "media-needed-warning" both
        // become the same words, which are said once.
        if (!parts.contains(said))
            parts << said;
    }
    // The scheduler's own words, when an admin gave a reason for stopping.
    if (!state.message.isEmpty())
        return parts.isEmpty() ? state.message
                               : parts.join(QLatin1String(", ")) + QStringLiteral(" (%1)").arg(state.message);
    return parts.join(QLatin1String(", "));
}

QString PrinterStateText::line(const QString &queue, const CupsJob::QueueState &state)
{
    const QString said = describe(state);
    if (said.isEmpty())
        return {};
    // A ready queue can still have something to say, such as low toner, so readiness picks the
    // wording and not whether there is a line. The two-argument arg() fills both places in one
    // pass, so a "%2" inside a queue name is left alone.
    return state.ready() ? tr("Skrivaren ”%1”: %2").arg(queue, said)
                         : tr("Skrivaren ”%1” är inte redo: %2").arg(queue, said);
}

QString PrinterStateText::confirmNotReady(const QString &queue, const CupsJob::QueueState &state)
{
    return tr("Skrivaren ”%1” är inte redo: %2.\n\nSkriva ut ändå? Utskriften väntar i kön tills skrivaren "
              "är redo.")
        .arg(queue, describe(state));
}

QString PrinterStateText::pages(const QList<int> &pages, int pageCount)
{
    // Works on a sorted copy without duplicates, so that the size can be compared with the page
    // count: 2, 0, 2, 1 of a 3-page document becomes 0, 1, 2 and is called all 3 pages. A
    // pageCount of 0 means no claim about the whole document.
    QList<int> distinct = pages;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (pageCount > 0 && distinct.size() == pageCount)
        return tr("alla %1 sidor").arg(pageCount);
    if (distinct.size() == 1)
        return tr("sidan %1").arg(distinct.constFirst() + 1);
    return tr("sidorna %1").arg(PdfPageSelection::rangesText(distinct));
}

QString PrinterStateText::jobEnded(const QString &publication, const QString &pages,
                                   const CupsJob::JobState &state)
{
    switch (state.state) {
    case CupsJob::JobState::Completed:
        return tr("Utskriften av ”%1” (%2) är klar.").arg(publication, pages);
    case CupsJob::JobState::Aborted:
        return tr("Utskriften av ”%1” (%2) avbröts av skrivaren.").arg(publication, pages);
    case CupsJob::JobState::Cancelled:
        return tr("Utskriften av ”%1” (%2) avbröts.").arg(publication, pages);
    // Takes in Unknown, the state a job ends with when its answers stop coming.
    default:
        return tr("Utskriften av ”%1” (%2) kunde inte följas till slut.").arg(publication, pages);
    }
}

QString PrinterStateText::askReprint(const QString &publication, const QString &pages,
                                     const CupsJob::JobState &state)
{
    return jobEnded(publication, pages, state) + QStringLiteral("\n\n") + tr("Skriva ut samma sidor igen?");
}

QString PrinterStateText::reprintFailed(const QString &why)
{
    return tr("Det gick inte att skriva ut igen: %1").arg(why);
}

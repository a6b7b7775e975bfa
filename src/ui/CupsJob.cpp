/*
 * Turns a QPrinter's settings into CUPS options, queues a PDF file with them, and asks the
 * scheduler about queues and jobs. The constructor copies what it needs out of the QPrinter, so
 * submit and documentFormats later work from byte arrays alone. Options form an ordered list in
 * which a later entry replaces an earlier one of the same name: the queue's saved options, then
 * the printer's settings, then whatever addOption appended. The queries fall back to default
 * values when no answer comes. Without LMV_HAVE_CUPS the same functions exist, but handles returns
 * false and submit fails with a message.
 */
#include "ui/CupsJob.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <vector>

#ifdef LMV_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace {

// Where Qt's print dialog keeps the queue's own options (pages per sheet,
// page set, job options), name and value in turn. Qt's CUPS support uses
// this engine key without publishing it.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

} // namespace

CupsJob::CupsJob(const QPrinter &printer)
{
    // "queue/instance": the instance only selects saved options.
    const QString full = printer.printerName();
    // "office/draft" gives the queue "office" and the instance "draft"; without a slash the
    // instance stays empty.
    m_queue = full.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    m_instance = full.section(QLatin1Char('/'), 1).toLocal8Bit();

    auto add = [this](const QByteArray &name, const QByteArray &value) { m_options.append({name, value}); };
    add("media", printer.pageLayout().pageSize().key().toLocal8Bit());
    const int copies = printer.copyCount();
    if (copies > 1) {
        add("copies", QByteArray::number(copies));
        // The IPP name for the scheduler, the PPD name for the queue's driver.
        add("collate", printer.collateCopies() ? "true" : "false");
        add("Collate", printer.collateCopies() ? "True" : "False");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    // Auto takes the edge from the orientation, so that the sheets turn sideways like a book's in
    // both cases.
    case QPrinter::DuplexAuto:
        add("sides", printer.pageLayout().orientation() == QPageLayout::Portrait ? "two-sided-long-edge"
                                                                                 : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    // The dialog's own options go in after the settings above, so one of the same name, such as
    // sides, wins over them.
    const QStringList extra = printer.printEngine()
                                  ? printer.printEngine()->property(CupsOptionsKey).toStringList()
                                  : QStringList();
    // Names and values alternate; the bound i + 1 drops a last name that has no value.
    for (int i = 0; i + 1 < extra.size(); i += 2)
        add(extra.at(i).toLocal8Bit(), extra.at(i + 1).toLocal8Bit());
}

bool CupsJob::takesPdf(const QStringList &formats)
{
    // CUPS lists application/pdf wherever its filters turn PDF into what
    // the printer takes; a raw queue lists only what goes through untouched.
    return formats.contains(QStringLiteral("application/pdf"), Qt::CaseInsensitive);
}

QByteArray CupsJob::pageRanges(const QList<int> &pages)
{
    QList<int> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    // std::unique removes only neighbouring repeats, hence the sort before it. A repeat left in
    // would break a run: 3, 3, 4 would come out as "4,4-5" instead of "4-5".
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QByteArray out;
    // i is the first page of a run and j its last. Sorted pages 1, 2, 4, 6 give j = 1 and "2-3"
    // first, then 5 and 7 as runs of one. Adding 1 turns the 0-based index into a page number.
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i;
        while (j + 1 < sorted.size() && sorted.at(j + 1) == sorted.at(j) + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(sorted.at(i) + 1);
        if (j > i)
            out += '-' + QByteArray::number(sorted.at(j) + 1);
        i = j + 1;
    }
    return out;
}

bool CupsJob::QueueState::hasErrors() const
{
    for (const QString &r : reasons) {
        // The suffix tells how serious a reason is: "media-empty-error" counts,
        // "toner-low-warning" does not. Paused, offline and shutdown stop printing whatever their
        // suffix, so they are matched by name or beginning.
        if (r.endsWith(QLatin1String("-error")) || r == QLatin1String("paused") ||
            r.startsWith(QLatin1String("offline")) || r.startsWith(QLatin1String("shutdown")))
            return true;
    }
    return false;
}

#ifdef LMV_HAVE_CUPS

namespace {

// One IPP request to the scheduler; the response, or nullptr.
ipp_t *ask(ipp_op_t op, const char *uriAttribute, const QByteArray &uri, int jobId,
           std::initializer_list<const char *> wanted)
{
    ipp_t *request = ippNewRequest(op);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriAttribute, nullptr, uri.constData());
    if (jobId > 0)
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    std::vector<const char *> names(wanted);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(names.size()),
                  nullptr, names.data());
    // cupsDoRequest frees the request, whether or not it succeeds. The response belongs to the
    // caller, who has to ippDelete it.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    // Codes up to this one are successes, including those where attributes were ignored or
    // substituted. An error response is freed here, so a caller that gets nullptr has nothing to
    // release.
    if (response && ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        return nullptr;
    }
    return response;
}

QStringList keywords(ipp_t *response, const char *name)
{
    QStringList out;
    // IPP_TAG_ZERO matches an attribute of any value type. A missing attribute gives an empty
    // list.
    if (ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(attr); ++i) {
            const QString k = QString::fromUtf8(ippGetString(attr, i, nullptr));
            if (!k.isEmpty() && k != QLatin1String("none"))
                out << k;
        }
    }
    return out;
}

QByteArray uriOf(const char *kind, const QByteArray &name)
{
    char uri[HTTP_MAX_URI];
    // The coding flag percent-encodes characters that may not stand in a URI, and port 0 leaves
    // the port out. The URI only names the object; the connection used is CUPS_HTTP_DEFAULT.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/%s/%s", kind,
                     name.constData());
    // Returning a QByteArray copies the characters, so nothing points into the local buffer
    // afterwards.
    return uri;
}

} // namespace

CupsJob::QueueState CupsJob::queueState(const QString &queue)
{
    QueueState out;
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    // With no name or no answer the defaults go back: Unknown, accepting, no reasons. ready() is
    // true for them, so a caller who must know whether the scheduler answered has to look at
    // state.
    if (name.isEmpty())
        return out;
    ipp_t *response = ask(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uriOf("printers", name), 0,
                          {"printer-state", "printer-state-reasons", "printer-state-message",
                           "printer-is-accepting-jobs"});
    if (!response)
        return out;
    // A missing attribute reads as 0, which matches no case and leaves the state Unknown.
    switch (ippGetInteger(ippFindAttribute(response, "printer-state", IPP_TAG_ENUM), 0)) {
    case IPP_PSTATE_IDLE:
        out.state = QueueState::Idle;
        break;
    case IPP_PSTATE_PROCESSING:
        out.state = QueueState::Processing;
        break;
    case IPP_PSTATE_STOPPED:
        out.state = QueueState::Stopped;
        break;
    default:
        break;
    }
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        out.accepting = ippGetBoolean(a, 0);
    out.reasons = keywords(response, "printer-state-reasons");
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        out.message = QString::fromUtf8(ippGetString(a, 0, nullptr));
    ippDelete(response);
    return out;
}

CupsJob::JobState CupsJob::jobState(int jobId)
{
    JobState out;
    // submit returns 0 when it fails, and such an id is not asked about. Unknown also stands for
    // an unanswered request; ended() is false for it, so neither is taken for a finished job.
    if (jobId <= 0)
        return out;
    ipp_t *response = ask(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uriOf("jobs", QByteArray::number(jobId)), 0,
                          {"job-state", "job-state-reasons"});
    if (!response)
        return out;
    switch (ippGetInteger(ippFindAttribute(response, "job-state", IPP_TAG_ENUM), 0)) {
    case IPP_JSTATE_PENDING:
        out.state = JobState::Pending;
        break;
    case IPP_JSTATE_HELD:
        out.state = JobState::Held;
        break;
    case IPP_JSTATE_PROCESSING:
        out.state = JobState::Processing;
        break;
    case IPP_JSTATE_STOPPED:
        out.state = JobState::Stopped;
        break;
    case IPP_JSTATE_CANCELED:
        out.state = JobState::Cancelled;
        break;
    case IPP_JSTATE_ABORTED:
        out.state = JobState::Aborted;
        break;
    case IPP_JSTATE_COMPLETED:
        out.state = JobState::Completed;
        break;
    default:
        break;
    }
    out.reasons = keywords(response, "job-state-reasons");
    ippDelete(response);
    return out;
}

bool CupsJob::handles(const QPrinter &printer)
{
    // A QPrinter set to write a PDF file has another output format and is turned down here, even
    // if it names a printer.
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

int CupsJob::submit(const QString &pdfFile, const QString &title, QString *error) const
{
    int count = 0;
    cups_option_t *options = nullptr;
    // The queue's saved options first; those chosen for this print win.
    if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_queue.constData(),
                                             m_instance.isEmpty() ? nullptr : m_instance.constData())) {
        // cupsAddOption replaces a value already set under the same name and returns the new
        // count, so count and options have to be carried through both loops. A saved
        // sides=one-sided followed by a chosen two-sided-long-edge leaves one entry, the chosen
        // one.
        for (int i = 0; i < dest->num_options; ++i)
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
        // cupsAddOption made its own copies, so the destination can go. When none was found, the
        // job is still tried, without saved options.
        cupsFreeDests(1, dest);
    }
    for (const auto &o : m_options)
        count = cupsAddOption(o.first.constData(), o.second.constData(), count, &options);

    // The temporary byte arrays live until the call returns, so the pointers into them hold for
    // its whole length.
    const int job = cupsPrintFile(m_queue.constData(), QFile::encodeName(pdfFile).constData(),
                                  title.toLocal8Bit().constData(), count, options);
    cupsFreeOptions(count, options);
    // The text describes the last CUPS request, so it has to be read before another one is made on
    // this thread.
    if (job <= 0 && error)
        *error = QString::fromLocal8Bit(cupsLastErrorString());
    return job > 0 ? job : 0;
}

// The status of the answer is not looked at: a reply without the attribute gives an empty list,
// just as no reply does, and takesPdf is false for both.
QStringList CupsJob::documentFormats() const
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     m_queue.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "document-format-supported");
    QStringList formats;
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return formats;
    if (ipp_attribute_t *attr = ippFindAttribute(response, "document-format-supported", IPP_TAG_MIMETYPE)) {
        for (int i = 0; i < ippGetCount(attr); ++i)
            formats << QString::fromUtf8(ippGetString(attr, i, nullptr));
    }
    ippDelete(response);
    return formats;
}

#else

// Without CUPS this is the same default as for a scheduler that does not answer.
CupsJob::QueueState CupsJob::queueState(const QString &)
{
    return {};
}

CupsJob::JobState CupsJob::jobState(int)
{
    return {};
}

bool CupsJob::handles(const QPrinter &)
{
    return false;
}

// Keeps the rule of the CUPS build: 0 means not queued, and the reason is in *error.
int CupsJob::submit(const QString &, const QString &, QString *error) const
{
    if (error)
        *error = QStringLiteral("CUPS is not available");
    return 0;
}

QStringList CupsJob::documentFormats() const
{
    return {};
}

#endif

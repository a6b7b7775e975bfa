#include "ui/CupsJob.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <algorithm>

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
    const QStringList extra = printer.printEngine()
                                  ? printer.printEngine()->property(CupsOptionsKey).toStringList()
                                  : QStringList();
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
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QByteArray out;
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

#ifdef LMV_HAVE_CUPS

bool CupsJob::handles(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

int CupsJob::submit(const QString &pdfFile, const QString &title, QString *error) const
{
    int count = 0;
    cups_option_t *options = nullptr;
    // The queue's saved options first; those chosen for this print win.
    if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_queue.constData(),
                                             m_instance.isEmpty() ? nullptr : m_instance.constData())) {
        for (int i = 0; i < dest->num_options; ++i)
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
        cupsFreeDests(1, dest);
    }
    for (const auto &o : m_options)
        count = cupsAddOption(o.first.constData(), o.second.constData(), count, &options);

    const int job = cupsPrintFile(m_queue.constData(), QFile::encodeName(pdfFile).constData(),
                                  title.toLocal8Bit().constData(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0 && error)
        *error = QString::fromLocal8Bit(cupsLastErrorString());
    return job > 0 ? job : 0;
}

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

bool CupsJob::handles(const QPrinter &)
{
    return false;
}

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

#include "ui/CupsJob.h"

#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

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

#endif

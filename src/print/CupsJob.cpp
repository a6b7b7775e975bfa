/*
 * Turns the choices made on a printer into a list of CUPS options and hands a finished PDF to the
 * queue under that list. Options are laid down in layers: those saved for the queue first, then
 * the page setup, then the extra ones kept by the print engine. A name added again replaces its
 * earlier value, so the order of the layers decides which one wins. Without CUPS at build time, no
 * printer is handled and submitting fails with a message.
 */
#include "print/CupsJob.h"

#include <QPrintEngine>
#include <QPrinter>

#ifdef LMV_HAVE_CUPS
#include <cups/cups.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace {

// Where Qt's print dialog keeps the queue's own options (pages per sheet,
// page set, job options), name and value in turn. Qt's CUPS support uses
// this engine key without publishing it.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Owns the option array. cupsAddOption may move the array as it grows, so options() has to be read
// after the last add().
class Options
{
public:
    ~Options() { cupsFreeOptions(m_count, m_options); }
    void add(const QByteArray &name, const QByteArray &value)
    {
        m_count = cupsAddOption(name.constData(), value.constData(), m_count, &m_options);
    }
    int count() const { return m_count; }
    cups_option_t *options() const { return m_options; }

private:
    int m_count = 0;
    cups_option_t *m_options = nullptr;
};

} // namespace

bool CupsJob::handles(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

int CupsJob::submit(const QPrinter &printer, const QString &pdfFile, const QString &title, QString *error)
{
    // "queue/instance": the instance only selects saved options.
    const QString full = printer.printerName();
    const QByteArray queue = full.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    const QByteArray instance = full.section(QLatin1Char('/'), 1).toLocal8Bit();

    Options opts;
    // The saved options go in first, so that the calls to add() below override them. An unknown
    // queue gives null here and simply contributes nothing.
    if (cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                             instance.isEmpty() ? nullptr : instance.constData())) {
        for (int i = 0; i < dest->num_options; ++i)
            opts.add(dest->options[i].name, dest->options[i].value);
        cupsFreeDests(1, dest);
    }

    opts.add("media", printer.pageLayout().pageSize().key().toLocal8Bit());
    const int copies = printer.copyCount();
    if (copies > 1) {
        opts.add("copies", QByteArray::number(copies));
        opts.add("Collate", printer.collateCopies() ? "True" : "False");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        opts.add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        // A portrait sheet turns over its long edge and a landscape one over its short edge, so
        // the back reads the same way up as the front.
        opts.add("sides", printer.pageLayout().orientation() == QPageLayout::Portrait
                              ? "two-sided-long-edge"
                              : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        opts.add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        opts.add("sides", "two-sided-short-edge");
        break;
    }
    const QStringList extra = printer.printEngine()
                                  ? printer.printEngine()->property(CupsOptionsKey).toStringList()
                                  : QStringList();
    // Names sit at even places and values at odd ones. The bound i + 1 drops a last name that has
    // no value: five entries give two options.
    for (int i = 0; i + 1 < extra.size(); i += 2)
        opts.add(extra.at(i).toLocal8Bit(), extra.at(i + 1).toLocal8Bit());

    const int job = cupsPrintFile(queue.constData(), QFile::encodeName(pdfFile).constData(),
                                  title.toLocal8Bit().constData(), opts.count(), opts.options());
    // CUPS returns job number 0 on failure. Its error text describes the latest request, so it is
    // fetched before anything else is asked of CUPS.
    if (job <= 0 && error)
        *error = QString::fromLocal8Bit(cupsLastErrorString());
    return job > 0 ? job : 0;
}

#else

bool CupsJob::handles(const QPrinter &)
{
    return false;
}

int CupsJob::submit(const QPrinter &, const QString &, const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("CUPS is not available");
    return 0;
}

#endif

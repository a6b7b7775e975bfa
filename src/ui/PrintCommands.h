#pragma once
// The main window's printing: the printer and the print flow of the print
// button and the "Skriv ut..." menu item over the viewer. Around the flow:
// the chosen queue's state (asked off the window's thread, shown as a line
// and asked about before printing to a queue that is not ready), and every
// job queued with CUPS followed to its end; a job that did not come out is
// named, with its pages, and can be printed again in one step.

#include "session/PrintFlow.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

struct AppContext;
class PdfPrinter;
class PdfView;
class PrintJobWatch;

class PrintCommands : public QObject
{
    Q_OBJECT

public:
    // Becomes the viewer's print handler until destroyed.
    PrintCommands(AppContext &ctx, PdfView &viewer, PrintFlow::List list, PrintFlow::Recorder record);
    ~PrintCommands() override;
    PrintCommands(const PrintCommands &) = delete;
    PrintCommands &operator=(const PrintCommands &) = delete;

    PdfPrinter &printer() { return *m_printer; }
    PrintFlow &flow() { return *m_flow; }
    PrintJobWatch &jobs() { return *m_jobs; }

    // Prints the pages of pageList ("7,5,2,"; empty: the whole document) of
    // the publication shown, at once to the printer and settings of the last
    // print (no dialog), recorded and followed as any print. False when no
    // publication is shown or the list names pages it does not have.
    bool printAgain(const QString &pageList);

    // Asks the chosen queue's state again; printerStateChanged follows.
    void refreshPrinterState();
    // The state line's text: empty while the queue is ready.
    QString printerStateLine() const { return m_stateLine; }

signals:
    void printerStateChanged(const QString &line);
    // A followed job has ended; its text went to the activity log and the
    // status line.
    void jobEnded(int jobId, const QString &text);

private:
    class ViewerCommands;
    // What a queued job printed, to name it and print it again.
    struct Followed
    {
        PrintRecord record;
        QString path;
        QList<int> pages; // 0-based
    };

    void recorded(const PrintRecord &print);
    void reprint(const Followed &f);

    AppContext &m_ctx;
    PdfView &m_viewer;
    PrintFlow::List m_list;
    PrintFlow::Recorder m_record;
    std::unique_ptr<PdfPrinter> m_printer;
    std::unique_ptr<ViewerCommands> m_commands;
    std::unique_ptr<PrintFlow> m_flow;
    std::unique_ptr<PrintJobWatch> m_jobs;
    QHash<int, Followed> m_followed;
    QTimer m_stateTimer;
    QString m_stateLine;
    bool m_stateAsked = false;
};

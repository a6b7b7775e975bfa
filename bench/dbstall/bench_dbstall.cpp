// The window's event loop while the database answers slowly: the real main
// window (offscreen) talks to the sandbox's MariaDB through a relay that holds
// back every reply from the server by --delay-ms (default 5000). A 5 ms
// heartbeat on the window's thread records the longest gap during
//   (a) the first activation, with the store's ids on the command line
//       (sign-in), until the publication list is shown;
//   (b) the installation dialog's check of a customer id, password and store
//       id, until its outcome is shown;
//   (c) a click on a row of the publication list, until the publication's
//       description is shown.
// The relay is fast while the windows are made and between the steps, so
// each figure is the step's own.
//
//   bench_dbstall [--delay-ms MS] [--wait-s S]
//
// Goal for each: the longest gap under 50 ms. --wait-s bounds the wait for
// each step's result (default 600 s).

#include "DelayingRelay.h"
#include "SandboxFixture.h"
#include "StallMeter.h"
#include "TestProgram.h"

#include "ui/DescriptionWindow.h"
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QString Country = QString::fromLatin1(SandboxFixture::Country);
// A current publication of the demo chain that has a description.
const QString Described = QStringLiteral("sortiment");

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_dbstall: %s\n", qPrintable(text));
    std::exit(2);
}

struct Step
{
    const char *label;
    qint64 stallMs = -1;
};

// A grid row showing `text` in one of its cells; -1 when there is none.
int rowShowing(const QTableWidget *grid, const QString &text, int *column)
{
    for (int r = 1; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            if (item && item->text().compare(text, Qt::CaseInsensitive) == 0) {
                *column = c;
                return r;
            }
        }
    }
    return -1;
}

void clickCell(QTableWidget *grid, int row, int column)
{
    grid->scrollToItem(grid->item(row, column));
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

template<typename T>
T *control(QWidget *in, const char *name)
{
    T *found = in ? in->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        fail(QStringLiteral("no control %1").arg(QLatin1String(name)));
    return found;
}

// The publication folder as a fetch leaves it.
void placePublications(SandboxFixture &sandbox, TestProgram &program)
{
    const QString folder = program.path(QStringLiteral("pdf_") + Cid);
    QDir().mkpath(folder);
    for (const SandboxFixture::Publication &pub : sandbox.publicationsIn(Cid, Country)) {
        if (!QFile::copy(sandbox.ftpRoot() + QLatin1Char('/') + pub.path,
                         folder + QLatin1Char('/') + pub.fileName().toLower()))
            fail("cannot place " + pub.fileName());
    }
}

bool listShown(const TestProgram &p)
{
    return p.form->fetchButton->isEnabled() && p.form->publicationGrid->rowCount() > 1;
}

// With LMV_STALL_TRACE set, every event the window's thread takes longer than
// that many ms to deliver is named on stderr (receiver, its class and the
// event type), so a stall can be traced to its cause.
class TracingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    int traceMs = qEnvironmentVariableIntValue("LMV_STALL_TRACE");

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (traceMs <= 0)
            return QApplication::notify(receiver, event);
        if (m_depth > 0) {
            if (event->type() != QEvent::Paint || !qEnvironmentVariableIsSet("LMV_STALL_TRACE_PAINT"))
                return QApplication::notify(receiver, event);
            const QRect r = static_cast<QPaintEvent *>(event)->rect();
            QElapsedTimer t;
            t.start();
            const bool done = QApplication::notify(receiver, event);
            if (t.elapsed() >= 2)
                std::fprintf(stderr, "  paint: %lld ms %s '%s' %dx%d+%d+%d\n", static_cast<long long>(t.elapsed()),
                             receiver->metaObject()->className(), qPrintable(receiver->objectName()), r.width(),
                             r.height(), r.x(), r.y());
            return done;
        }
        const QEvent::Type type = event->type();
        const QString name = receiver->objectName();
        const char *cls = receiver->metaObject()->className();
        QElapsedTimer t;
        t.start();
        ++m_depth;
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 ms = t.elapsed();
        if (ms >= traceMs)
            std::fprintf(stderr, "trace: %lld ms %s '%s' event %d\n", static_cast<long long>(ms), cls,
                         qPrintable(name), int(type));
        return done;
    }

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char **argv)
{
    TracingApplication app(argc, argv);
    int delayMs = 5000;
    int waitS = 600;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); i += 2) {
        bool ok = i + 1 < args.size();
        const int value = ok ? args.at(i + 1).toInt(&ok) : 0;
        if (!ok || value < 0)
            fail("usage: bench_dbstall [--delay-ms MS] [--wait-s S]");
        if (args.at(i) == QLatin1String("--delay-ms"))
            delayMs = value;
        else if (args.at(i) == QLatin1String("--wait-s"))
            waitS = value;
        else
            fail("unknown option " + args.at(i));
    }
    const int waitMs = waitS * 1000;

    SandboxFixture sandbox;
    if (!sandbox.start(QStringLiteral("bench_dbstall")))
        fail(sandbox.errorString());
    DelayingRelay relay(sandbox.db().host(), quint16(sandbox.db().port()));
    if (!relay.start())
        fail(relay.errorString());
    Deployment deploy = sandbox.deployment();
    deploy.dbPort = relay.port();

    StallMeter meter;
    meter.start();
    Step activation{"first activation (sign-in)"};
    Step check{"installation dialog's check"};
    Step rowClick{"row click (description)"};

    // (a) and (c): an installed store started with its ids.
    {
        TestProgram p(deploy, {Cid, Store});
        if (!p.writeSettings(Cid, Store, Country))
            fail("cannot write the settings file");
        placePublications(sandbox, p);
        if (!p.create())
            fail("the window could not be created");

        relay.setDelay(delayMs);
        // The window's first paint is the window's own work, whatever the
        // database does: measured apart, and the activation from the moment
        // the window shows.
        meter.reset();
        p.form->show();
        if (!QTest::qWaitForWindowExposed(p.form.get()))
            fail("the window did not show");
        const qint64 firstPaint = meter.longest();
        meter.reset();
        p.form->onActivated(); // nothing when the window's activation has begun it already
        std::fprintf(stderr, "trace: activation begins\n");
        const bool shown = QTest::qWaitFor([&] { return p.ended() || listShown(p); }, waitMs);
        std::fprintf(stderr, "trace: activation ends\n");
        activation.stallMs = meter.longest();
        std::printf("the window's first paint (not counted in the activation): %lld ms\n",
                    static_cast<long long>(firstPaint));
        relay.setDelay(0);
        if (!shown || p.ended() || !p.prompt.texts(QStringLiteral("error")).isEmpty())
            fail("the first activation did not end with the list shown: " +
                 p.prompt.texts(QStringLiteral("error")).join(QLatin1String("; ")));

        QTableWidget *grid = p.form->publicationGrid;
        int column = 0;
        const int row = rowShowing(grid, Described, &column);
        if (row < 0)
            fail("no row shows " + Described);
        if (grid->currentRow() == row) {
            clickCell(grid, 0, column); // the header row: no description
            if (!QTest::qWaitFor([&] { return grid->currentRow() != row; }, waitMs))
                fail("the header row could not be chosen");
        }
        p.form->descriptionWindow->close();

        relay.setDelay(delayMs);
        meter.reset();
        clickCell(grid, row, column);
        const bool described = QTest::qWaitFor([&] { return p.form->descriptionWindow->isVisible(); }, waitMs);
        rowClick.stallMs = meter.longest();
        relay.setDelay(0);
        if (!described)
            fail("the description of " + Described + " was not shown");
        p.form->close();
    }

    // (b): no settings and no ids, so the first activation asks for them.
    {
        TestProgram p(deploy, {});
        if (!p.create())
            fail("the window could not be created");
        bool checked = false;
        QString outcome;
        QPointer<QWidget> dialog;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog) {
                dialog = QApplication::activeModalWidget();
                if (!dialog || dialog->objectName() != QLatin1String("Form2")) {
                    dialog = nullptr;
                    return;
                }
                control<QLineEdit>(dialog, "edCId")->setText(Cid);
                control<QLineEdit>(dialog, "edPassw")->setText(QString::fromLatin1(SandboxFixture::CustomerPassword));
                control<QLineEdit>(dialog, "edStoreId")->setText(Store);
                relay.setDelay(delayMs);
                meter.reset();
                QTest::mouseClick(control<QAbstractButton>(dialog, "Button1"), Qt::LeftButton);
                return;
            }
            auto *activate = control<QAbstractButton>(dialog, "Button2");
            const QString error = control<QLabel>(dialog, "lbError")->text();
            if (!activate->isEnabled() && error.isEmpty())
                return; // still checking
            check.stallMs = meter.longest();
            relay.setDelay(0);
            checked = true;
            outcome = error;
            poll.stop();
            if (activate->isEnabled())
                activate->click();
            else
                control<QAbstractButton>(dialog, "Button3")->click();
        });
        poll.start();
        QTimer::singleShot(waitMs, [&] {
            if (!checked)
                fail("the installation dialog's check did not end");
        });
        p.activate();
        if (!checked)
            fail("the installation dialog was not shown");
        if (!outcome.isEmpty())
            fail("the installation dialog's check failed: " + outcome);
        if (!QTest::qWaitFor([&] { return p.ended() || listShown(p); }, waitMs) || p.ended())
            fail("the activation after the installation dialog did not end with the list shown");
        p.form->close();
    }
    meter.stop();

    std::printf("database replies held back by %d ms (relay on port %u, %d connection(s))\n", delayMs,
                unsigned(relay.port()), relay.connections());
    bool met = true;
    for (const Step *s : {&activation, &check, &rowClick}) {
        const bool ok = s->stallMs < 50;
        met = met && ok;
        std::printf("longest event-loop stall, %s: %lld ms (goal < 50 ms)\n", s->label,
                    static_cast<long long>(s->stallMs));
        std::printf("RESULT|Longest event-loop stall, %s, database %d ms per reply (ms)|%lld|-|< 50|%s\n",
                    s->label, delayMs, static_cast<long long>(s->stallMs), ok ? "yes" : "no");
    }
    return met ? 0 : 1;
}

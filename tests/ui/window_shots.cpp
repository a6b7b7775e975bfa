// Pictures of the real main window and its dialogs against the sandbox, for
// looking at: a current publication open, a search hit, page 2 marked.
// Needs the test MariaDB (tests/support/mariadb-ctl.sh start DIR, then
// LMV_SERVICES_DIR=DIR's parent) and writes OUT/<window>.png.
//
//   xvfb-run -a -s "-screen 0 2800x1800x24" window_shots OUT [--font 1.5] [--high-contrast]
//
// QT_SCALE_FACTOR=2 in the environment shows a high-density screen.

#include "SandboxFixture.h"
#include "TestProgram.h"
#include "ui/AddTrackDialog.h"
#include "ui/ContrastChoice.h"
#include "ui/DescriptionWindow.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/SettingsOverview.h"
#include "viewer/PdfView.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    const QString out = args.value(1, QStringLiteral("."));
    QDir().mkpath(out);
    const int fontAt = int(args.indexOf(QStringLiteral("--font")));
    if (fontAt > 0) {
        QFont f = QApplication::font();
        f.setPointSizeF(f.pointSizeF() * args.value(fontAt + 1).toDouble());
        QApplication::setFont(f);
    }

    SandboxFixture sandbox;
    const QDate today(2024, 3, 15);
    if (!sandbox.start(QStringLiteral("windowshots"), today)) {
        qWarning("%s", qPrintable(sandbox.errorString()));
        return 1;
    }
    const QString cid = QString::fromLatin1(SandboxFixture::CustomerId);
    TestProgram p(sandbox.deployment(), {cid, QString::fromLatin1(SandboxFixture::StoreCentrum)});
    FixedClock clock{QDateTime(today, QTime(10, 20))};
    p.ctx.clock = &clock;
    if (!p.writeSettings(cid, QString::fromLatin1(SandboxFixture::StoreCentrum),
                         QString::fromLatin1(SandboxFixture::Country)) ||
        !p.create())
        return 1;
    if (args.contains(QStringLiteral("--high-contrast")))
        p.form->contrast()->setMode(ContrastChoice::Mode::High);
    p.form->resize(1300, 800);
    p.activate();
    p.waitIdle();
    p.form->fetchButton->click();
    p.waitIdle();
    QTableWidget *grid = p.form->publicationGrid;
    (void)QTest::qWaitFor([&] { return grid->rowCount() > 1; }, 20000);
    grid->setCurrentCell(1, 0);
    (void)QTest::qWaitFor([&] { return p.form->viewer->pageCount() > 0; }, 20000);
    p.form->viewer->selectPages({1});
    QTest::keyClicks(p.form->searchField, QStringLiteral("Erbjudanden"));
    p.form->searchButton->click();
    p.form->searchButton->click();
    QTest::qWait(1500); // pictures and the hit list are drawn in the background
    p.form->grab().save(out + QStringLiteral("/main.png"));

    for (QWidget *w :
         QList<QWidget *>{p.form->installDialog, p.form->settingsOverview, p.form->addTrackDialog,
                          p.form->removeTrackDialog, p.form->descriptionWindow}) {
        w->show();
        QTest::qWait(700);
        w->grab().save(out + QLatin1Char('/') + w->objectName() + QStringLiteral(".png"));
        w->hide();
    }
    p.waitIdle();
    return 0;
}

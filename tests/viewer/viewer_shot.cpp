// Shows the viewer as it sits in the main window's right half, with the tool
// bar's search and page controls: a leaflet open, a search hit highlighted
// and two pages marked. Saves a picture of the window.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" viewer_shot out.png [--broken]
//
// With --broken the file is cut short, as by a failed download, and the
// picture shows what the viewer says about it.

#include "ScriptedPrompt.h"
#include "TestPdf.h"
#include "ui/ViewerToolbar.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("viewer-shot.png");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Vecka_leaflet.pdf"));
    if (!TestPdf::writeLeaflet(pdf, 8))
        return 1;
    const bool broken = argc > 2 && QByteArray(argv[2]) == "--broken";
    if (broken && !TestPdf::writeTruncated(pdf, pdf, 0.5))
        return 1;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Lumivara Publish Client"));
    QFont tahoma = window.font();
    tahoma.setFamily(QStringLiteral("DejaVu Sans"));
    tahoma.setPointSize(9);
    window.setFont(tahoma);

    auto *toolbar = new QWidget(&window);
    toolbar->setFixedHeight(65);
    auto *tb = new QHBoxLayout(toolbar);
    auto *printButton = new QToolButton(toolbar);
    printButton->setText(QStringLiteral("Utskrift ..."));
    printButton->setMinimumWidth(120);
    auto *searchButton = new QToolButton(toolbar);
    searchButton->setText(QStringLiteral("Sök"));
    searchButton->setEnabled(false);
    auto *find = new QWidget(toolbar);
    auto *fg = new QGridLayout(find);
    fg->setContentsMargins(0, 0, 0, 0);
    auto *searchField = new QLineEdit(find);
    searchField->setFixedWidth(118);
    fg->addWidget(new QLabel(QStringLiteral("Söka i PDF"), find), 0, 0);
    fg->addWidget(searchField, 1, 0);
    auto *pageField = new QLineEdit(toolbar);
    pageField->setFixedWidth(30);
    auto *pageCountLabel = new QLabel(toolbar);
    pageCountLabel->setMinimumWidth(30);
    tb->addWidget(printButton);
    tb->addWidget(searchButton);
    tb->addWidget(find);
    tb->addSpacing(8);
    tb->addWidget(new QLabel(QStringLiteral("Sida"), toolbar));
    tb->addWidget(pageField);
    tb->addWidget(pageCountLabel);
    tb->addStretch(1);

    auto *viewer = new PdfView(&window);
    viewer->setAdvancedFontDrawing(false);
    viewer->setDeskColor(QColor(0x80, 0x80, 0x80));
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(6, 0, 6, 6);
    outer->addWidget(toolbar);
    outer->addWidget(viewer, 1);

    ScriptedPrompt prompt;
    ViewerToolbar bar({searchField, pageField, pageCountLabel, searchButton, printButton, viewer}, &prompt);

    window.resize(900, 860);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;
    viewer->load(pdf);
    bar.updateStatus();
    // Small enough that the marked neighbours of the hit's page show too.
    viewer->setZoom(PdfPageLayout::ZoomMode::Percent, 50);

    // Two pages marked on the thumbnails, then a search typed and run.
    PdfThumbnailBar *thumbs = viewer->thumbnailBar();
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, Qt::NoModifier,
                      thumbs->thumbRectInViewport(1).center());
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      thumbs->thumbRectInViewport(3).center());
    searchField->setFocus();
    searchField->setText(QStringLiteral("räksallad"));
    QTest::keyClick(searchField, Qt::Key_End); // a key released enables "Sök"

    QTest::mouseClick(searchButton, Qt::LeftButton);

    // Let the pictures of what is in view arrive.
    QSignalSpy painted(viewer, &PdfView::pagePainted);
    for (int i = 0; i < 40; ++i)
        QTest::qWait(50);
    return window.grab().save(out) ? 0 : 3;
}

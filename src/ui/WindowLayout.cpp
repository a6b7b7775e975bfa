/*
 * Writes the window's layout to the user's settings and reads it back through one shared set of
 * keys. Each null part is skipped, so on saving its stored value stays as it was. restore() leaves
 * the tab alone; rememberedTab() reads it separately, when the number of tabs is known. Stored
 * values are checked for range or place where a stale one could mislead, and otherwise the current
 * state or a fallback stands.
 */
#include "ui/WindowLayout.h"

#include "base/UserSettings.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QWidget>

namespace WindowLayout {

namespace {

const QString kGeometry = QStringLiteral("Window/Geometry");
const QString kMaximized = QStringLiteral("Window/Maximized");
const QString kSplitter = QStringLiteral("Window/ListSplitter");
const QString kBodySplitter = QStringLiteral("Window/BodySplitter");
const QString kZoom = QStringLiteral("Window/Zoom");
const QString kTab = QStringLiteral("Window/Tab");
const QString kFitWidth = QStringLiteral("FitWidth");
const QString kFitPage = QStringLiteral("FitPage");

// A fit mode is stored by name, so that it is fitted anew to the next window; a percentage is
// rounded, 133.4 becoming "133".
QString zoomText(const PdfView *viewer)
{
    switch (viewer->pageView()->zoomMode()) {
    case PdfPageLayout::ZoomMode::FitWidth:
        return kFitWidth;
    case PdfPageLayout::ZoomMode::FitPage:
        return kFitPage;
    case PdfPageLayout::ZoomMode::Percent:
        break;
    }
    return QString::number(qRound(viewer->zoomPercent()));
}

void restoreZoom(PdfView *viewer, const QString &text)
{
    if (text == kFitWidth) {
        viewer->setZoom(PdfPageLayout::ZoomMode::FitWidth);
    } else if (text == kFitPage) {
        viewer->setZoom(PdfPageLayout::ZoomMode::FitPage);
    } else {
        bool ok = false;
        const int percent = text.toInt(&ok);
        // Text that is no number, or a number outside the viewer's limits, leaves the zoom
        // unchanged.
        if (ok && percent >= PdfPageLayout::MinPercent && percent <= PdfPageLayout::MaxPercent)
            viewer->setZoom(PdfPageLayout::ZoomMode::Percent, percent);
    }
}

} // namespace

void save(const Parts &parts)
{
    QSettings settings = userSettings();
    if (parts.window) {
        const bool maximized = parts.window->isMaximized();
        // A maximised window's own geometry would fill the screen, so the size it returns to is
        // kept instead.
        settings.setValue(kGeometry, maximized ? parts.window->normalGeometry() : parts.window->geometry());
        settings.setValue(kMaximized, maximized);
    }
    if (parts.listSplitter)
        settings.setValue(kSplitter, parts.listSplitter->saveState());
    if (parts.bodySplitter)
        settings.setValue(kBodySplitter, parts.bodySplitter->saveState());
    if (parts.viewer)
        settings.setValue(kZoom, zoomText(parts.viewer));
    // Without a current tab the index is -1, and the tab remembered earlier stays.
    if (parts.tabs && parts.tabs->currentIndex() >= 0)
        settings.setValue(kTab, parts.tabs->currentIndex());
    settings.sync();
}

void restore(const Parts &parts)
{
    QSettings settings = userSettings();
    if (parts.window) {
        const QRect saved = settings.value(kGeometry).toRect();
        if (saved.isValid()) {
            if (onSomeScreen(saved))
                parts.window->setGeometry(saved);
            else
                parts.window->resize(saved.size());
        }
        // Comes after the geometry, so that leaving the maximised state returns to the saved size.
        if (settings.value(kMaximized).toBool())
            parts.window->setWindowState(parts.window->windowState() | Qt::WindowMaximized);
    }
    if (parts.listSplitter && settings.contains(kSplitter))
        parts.listSplitter->restoreState(settings.value(kSplitter).toByteArray());
    if (parts.bodySplitter && settings.contains(kBodySplitter))
        parts.bodySplitter->restoreState(settings.value(kBodySplitter).toByteArray());
    if (parts.viewer && settings.contains(kZoom))
        restoreZoom(parts.viewer, settings.value(kZoom).toString());
}

int rememberedTab(int fallback, int count)
{
    bool ok = false;
    const int tab = userSettings().value(kTab).toInt(&ok);
    // A missing value fails the conversion; with three tabs, a stored 3 also gives fallback.
    return ok && tab >= 0 && tab < count ? tab : fallback;
}

bool onSomeScreen(const QRect &frame)
{
    // A frame at x 1900, 200 wide, has its middle at 1999: off a single screen 1920 wide.
    const QPoint topMiddle(frame.center().x(), frame.top());
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        if (screen->geometry().contains(topMiddle))
            return true;
    }
    return false;
}

} // namespace WindowLayout

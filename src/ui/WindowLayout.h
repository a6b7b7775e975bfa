#pragma once
// The main window's layout kept for the user from one run to the next: its
// size and place, the splitters below the list and between the list and the
// viewer, the viewer's zoom and the
// list's tab (QSettings, user scope). A saved place that lies on no screen
// any more (a screen since removed) is ignored; the size is still used.

#include <QRect>

class PdfView;
class QSplitter;
class QTabBar;
class QWidget;

namespace WindowLayout {

struct Parts
{
    QWidget *window = nullptr;
    QSplitter *listSplitter = nullptr;
    QSplitter *bodySplitter = nullptr;
    PdfView *viewer = nullptr;
    QTabBar *tabs = nullptr;
};

void save(const Parts &parts);
// The size and place, the splitters and the zoom; the tab comes later, once
// the tabs are there (rememberedTab).
void restore(const Parts &parts);
// The tab the user left, or fallback when none is remembered or it is not
// one of count tabs.
int rememberedTab(int fallback, int count);
// Whether a window at frame could be seen and moved: the middle of its top
// edge lies on one of the screens.
bool onSomeScreen(const QRect &frame);

} // namespace WindowLayout

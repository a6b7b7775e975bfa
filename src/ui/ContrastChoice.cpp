/*
 * Keeps three exclusive menu actions, the saved setting and the viewer's contrast in step. A
 * triggered action goes through setMode, which stores the choice and calls apply, where the mode
 * is reduced to one on/off value for the viewer. While the system is followed, a palette change
 * seen by the event filter on the viewer runs apply again.
 */
#include "ui/ContrastChoice.h"

#include "base/UserSettings.h"
#include "viewer/PdfView.h"
#include "viewer/ViewerColors.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace {

const QString kContrast = QStringLiteral("View/Contrast");

QString keyOf(ContrastChoice::Mode mode)
{
    switch (mode) {
    case ContrastChoice::Mode::Normal:
        return QStringLiteral("Normal");
    case ContrastChoice::Mode::High:
        return QStringLiteral("High");
    case ContrastChoice::Mode::FollowSystem:
        break;
    }
    return QStringLiteral("System");
}

} // namespace

ContrastChoice::ContrastChoice(PdfView *viewer, QMenu *menu, QObject *parent)
    : QObject(parent), m_viewer(viewer), m_menu(menu), m_group(new QActionGroup(this))
{
    m_menu->setObjectName(QStringLiteral("contrastMenu"));
    // The order must match Mode: the index is cast to a Mode when an action is triggered, and
    // action() uses the Mode as an index into the group. Index 2, for example, is both
    // "contrastHighAction" and Mode::High.
    const char *names[] = {"contrastSystemAction", "contrastNormalAction", "contrastHighAction"};
    for (int i = 0; i < 3; ++i) {
        QAction *a = m_menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(names[i]));
        a->setCheckable(true);
        a->setData(i);
        m_group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { setMode(Mode(i)); });
    }
    // Set directly and not through setMode, so that opening the menu's owner writes nothing to the
    // settings.
    m_mode = savedMode();
    action(m_mode)->setChecked(true);
    retranslate();
    // A palette change reaches every widget; the viewer's is the one that matters.
    m_viewer->installEventFilter(this);
    apply();
}

ContrastChoice::Mode ContrastChoice::savedMode()
{
    const QString saved = userSettings().value(kContrast).toString();
    for (Mode m : {Mode::Normal, Mode::High}) {
        if (saved == keyOf(m))
            return m;
    }
    // "System", a missing value and an unknown one all end here.
    return Mode::FollowSystem;
}

void ContrastChoice::setMode(Mode mode)
{
    m_mode = mode;
    // setChecked does not emit triggered, so this cannot call setMode again; it matters when the
    // mode is set from code and not from the menu.
    action(mode)->setChecked(true);
    userSettings().setValue(kContrast, keyOf(mode));
    apply();
}

QAction *ContrastChoice::action(Mode mode) const
{
    return m_group->actions().at(int(mode));
}

void ContrastChoice::retranslate()
{
    m_menu->setTitle(tr("Kontrast"));
    action(Mode::FollowSystem)->setText(tr("Som i systemet"));
    action(Mode::Normal)->setText(tr("Normal"));
    action(Mode::High)->setText(tr("Hög kontrast"));
}

bool ContrastChoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewer && event->type() == QEvent::PaletteChange && m_mode == Mode::FollowSystem)
        apply();
    return QObject::eventFilter(watched, event);
}

void ContrastChoice::apply()
{
    const bool high = m_mode == Mode::High || (m_mode == Mode::FollowSystem &&
                                               ViewerColors::systemWantsHighContrast(m_viewer->palette()));
    m_viewer->setHighContrast(high);
}

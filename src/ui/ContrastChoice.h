#pragma once
// The viewer's colour scheme as the user chose it in the View menu: follow
// the desktop (high contrast when it runs a high-contrast theme), always
// the usual colours, or always high contrast. Kept per user; the desktop is
// followed again whenever its palette changes.

#include <QObject>

class PdfView;
class QAction;
class QActionGroup;
class QMenu;

class ContrastChoice : public QObject
{
    Q_OBJECT
public:
    enum class Mode { FollowSystem, Normal, High };

    // Fills menu with the three choices and applies the saved one.
    ContrastChoice(PdfView *viewer, QMenu *menu, QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    // Applies and saves the choice.
    void setMode(Mode mode);
    QAction *action(Mode mode) const;
    void retranslate();

    static Mode savedMode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    PdfView *m_viewer;
    QMenu *m_menu;
    QActionGroup *m_group;
    Mode m_mode = Mode::FollowSystem;
};

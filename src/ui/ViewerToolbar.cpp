#include "ui/ViewerToolbar.h"

#include "base/UserPrompt.h"
#include "viewer/PdfView.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

namespace {
// The hourglass for the whole application while a search runs.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
} // namespace

ViewerToolbar::ViewerToolbar(const Controls &controls, UserPrompt *prompt, QObject *parent)
    : QObject(parent), m_c(controls), m_prompt(prompt)
{
    connect(m_c.edFind, &QLineEdit::textChanged, this, &ViewerToolbar::edFindChange);
    m_c.edFind->installEventFilter(this);
    connect(m_c.SpeedButton4, &QAbstractButton::clicked, this, &ViewerToolbar::SpeedButton4Click);
    connect(m_c.edPage, &QLineEdit::textChanged, this, &ViewerToolbar::edPageChange);
    connect(m_c.WPViewPDF1, &PdfView::OnChangeViewPage, this, &ViewerToolbar::WPViewPDF1ChangeViewPage);
    connect(m_c.WPViewPDF1, &PdfView::OnKeyDown, this, &ViewerToolbar::WPViewPDF1KeyDown);
    connect(m_c.WPViewPDF1, &PdfView::OnViewerMessage, this, &ViewerToolbar::WPViewPDF1ViewerMessage);
}

bool ViewerToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_c.edFind && event->type() == QEvent::KeyRelease)
        edFindKeyUp();
    return QObject::eventFilter(watched, event);
}

void ViewerToolbar::edFindChange()
{
    // Only ever disables: pasted text waits for a key to enable the search.
    if (m_c.edFind->text().isEmpty())
        m_c.SpeedButton4->setEnabled(false);
}

void ViewerToolbar::edFindKeyUp()
{
    m_c.SpeedButton4->setEnabled(!m_c.edFind->text().isEmpty());
}

void ViewerToolbar::SpeedButton4Click()
{
    const QString text = m_c.edFind->text();
    int found;
    {
        WaitCursor wait;
        const bool findNext = text == LastFind;
        found = m_c.WPViewPDF1->FindText(text, true, true, true, findNext);
    }
    if (found < 0 && m_prompt)
        m_prompt->message(tr("Hittar ej texten: ") + text);
    LastFind = text;
}

void ViewerToolbar::edPageChange()
{
    bool ok = false;
    int page = m_c.edPage->text().toInt(&ok);
    if (!ok)
        page = -1;
    if (page > 0 && page != m_c.WPViewPDF1->GetViewPage()) {
        m_c.WPViewPDF1->CommandEx(PdfView::COMPDF_GotoPage, page - 1);
        UpdateStatus();
    }
}

void ViewerToolbar::UpdateStatus()
{
    if (!m_c.WPViewPDF1)
        return;
    const int count = m_c.WPViewPDF1->GetPageCount();
    const int page = m_c.WPViewPDF1->GetViewPage();
    if (count > 0) {
        m_c.NumPages->setText(QStringLiteral("/") + QString::number(count));
        m_c.edPage->setText(QString::number(page));
    } else {
        m_c.NumPages->clear();
        m_c.edPage->clear();
    }
}

void ViewerToolbar::UpdatePrintCaption()
{
    if (m_c.WPViewPDF1->CommandEx(PdfView::COMPDF_PageSelectionCount, 0) <= 0)
        m_c.SpeedButton2->setText(tr("Utskrift..."));
    else
        m_c.SpeedButton2->setText(tr("Antal markerade:") + QString::number(m_c.WPViewPDF1->CommandEx(
                                                               PdfView::COMPDF_PageSelectionCount, 0)));
}

void ViewerToolbar::WPViewPDF1ChangeViewPage()
{
    UpdateStatus();
}

void ViewerToolbar::WPViewPDF1KeyDown()
{
    UpdatePrintCaption();
    UpdateStatus();
}

void ViewerToolbar::WPViewPDF1ViewerMessage()
{
    UpdatePrintCaption();
}

/*
 * Links a search field, a page field and a print button to a PDF viewer through connections made
 * once in the constructor. Input goes to the viewer as findText or goToPage calls, and the
 * viewer's signals come back to rewrite the page display and the print caption. Writing the page
 * field fires its own change signal, which onPageEntered must recognise as no new request.
 * lastSearch carries the text from one search to the next.
 */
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
    // Qt keeps override cursors on a stack, so each set needs one restore. The object's lifetime
    // pairs them even when an exception ends the search; a copy would restore twice.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
} // namespace

ViewerToolbar::ViewerToolbar(const Controls &controls, UserPrompt *prompt, QObject *parent)
    : QObject(parent), m_c(controls), m_prompt(prompt)
{
    connect(m_c.searchField, &QLineEdit::textChanged, this, &ViewerToolbar::onSearchTextChanged);
    // QLineEdit has no signal for a key release, so eventFilter() watches the field's events.
    m_c.searchField->installEventFilter(this);
    connect(m_c.searchButton, &QAbstractButton::clicked, this, &ViewerToolbar::onSearchClicked);
    connect(m_c.pageField, &QLineEdit::textChanged, this, &ViewerToolbar::onPageEntered);
    connect(m_c.viewer, &PdfView::currentPageChanged, this, &ViewerToolbar::onViewPageChanged);
    connect(m_c.viewer, &PdfView::keyHandled, this, &ViewerToolbar::onViewerKeyPressed);
    connect(m_c.viewer, &PdfView::documentLoaded, this, &ViewerToolbar::onViewerDocumentLoaded);
    connect(m_c.viewer, &PdfView::documentCleared, this, &ViewerToolbar::onViewerDocumentCleared);
    connect(m_c.viewer, &PdfView::loadFailed, this, &ViewerToolbar::onViewerLoadFailed);
    connect(m_c.viewer, &PdfView::selectionChanged, this, &ViewerToolbar::onViewerSelectionChanged);
    connect(m_c.viewer, &PdfView::zoomChanged, this, &ViewerToolbar::onViewerZoomChanged);
    connect(m_c.viewer, &PdfView::textFound, this, &ViewerToolbar::onViewerTextFound);
    connect(m_c.viewer, &PdfView::textNotFound, this, &ViewerToolbar::onViewerTextNotFound);
}

bool ViewerToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_c.searchField && event->type() == QEvent::KeyRelease)
        onSearchKeyReleased();
    // The base class returns false, so the field still gets the event.
    return QObject::eventFilter(watched, event);
}

void ViewerToolbar::onSearchTextChanged()
{
    // Only ever disables: pasted text waits for a key to enable the search.
    if (m_c.searchField->text().isEmpty())
        m_c.searchButton->setEnabled(false);
}

void ViewerToolbar::onSearchKeyReleased()
{
    m_c.searchButton->setEnabled(!m_c.searchField->text().isEmpty());
}

void ViewerToolbar::onSearchClicked()
{
    search(false);
}

void ViewerToolbar::onSearchBackwards()
{
    search(true);
}

void ViewerToolbar::search(bool backwards)
{
    const QString text = m_c.searchField->text();
    int found;
    {
        // The inner scope restores the normal cursor before the message below opens.
        WaitCursor wait;
        PdfView::FindOptions options = PdfView::FindOption::Highlight | PdfView::FindOption::FromCurrentPage |
                                       PdfView::FindOption::CaseInsensitive;
        // Searching for the same word twice sets Next only the second time, because lastSearch is
        // stored after the search, also when nothing was found.
        options.setFlag(PdfView::FindOption::Next, text == lastSearch);
        options.setFlag(PdfView::FindOption::Backwards, backwards);
        found = m_c.viewer->findText(text, options);
    }
    if (found < 0 && m_prompt)
        m_prompt->message(tr("Hittar ej texten: ") + text);
    lastSearch = text;
}

void ViewerToolbar::onPageEntered()
{
    bool ok = false;
    int page = m_c.pageField->text().toInt(&ok);
    // Empty text and letters become -1, so clearing the field moves nothing.
    if (!ok)
        page = -1;
    // The field counts pages from 1 and goToPage from 0: typing 3 while page 1 is shown calls
    // goToPage(2). The comparison also stops the echo when updateStatus() writes the current page
    // into the field.
    if (page > 0 && page != m_c.viewer->currentPage()) {
        m_c.viewer->goToPage(page - 1);
        updateStatus();
    }
}

void ViewerToolbar::updateStatus()
{
    if (!m_c.viewer)
        return;
    const int count = m_c.viewer->pageCount();
    const int page = m_c.viewer->currentPage();
    if (count > 0) {
        m_c.pageCountLabel->setText(QStringLiteral("/") + QString::number(count));
        m_c.pageField->setText(QString::number(page));
    } else {
        m_c.pageCountLabel->clear();
        m_c.pageField->clear();
    }
}

void ViewerToolbar::updatePrintCaption()
{
    m_captionSet = true;
    // With no page marked the plain caption is used; four marked pages give "Antal markerade:4",
    // without a blank.
    if (m_c.viewer->selectedPageCount() <= 0)
        m_c.printButton->setText(tr("Utskrift..."));
    else
        m_c.printButton->setText(tr("Antal markerade:") + QString::number(m_c.viewer->selectedPageCount()));
}

void ViewerToolbar::retranslate()
{
    if (m_captionSet)
        updatePrintCaption();
}

void ViewerToolbar::onViewPageChanged()
{
    updateStatus();
}

void ViewerToolbar::onViewerKeyPressed()
{
    updatePrintCaption();
    updateStatus();
}

void ViewerToolbar::onViewerDocumentLoaded()
{
    updatePrintCaption();
}

void ViewerToolbar::onViewerDocumentCleared()
{
    updatePrintCaption();
}

void ViewerToolbar::onViewerLoadFailed()
{
    updatePrintCaption();
}

void ViewerToolbar::onViewerSelectionChanged()
{
    updatePrintCaption();
}

void ViewerToolbar::onViewerZoomChanged()
{
    updatePrintCaption();
}

void ViewerToolbar::onViewerTextFound()
{
    updatePrintCaption();
}

void ViewerToolbar::onViewerTextNotFound()
{
    // The message about a missed text comes from search(), so the caption is all that is refreshed
    // here.
    updatePrintCaption();
}

/*
 * Keeps a text field and the viewer's page selection in step, in both directions. Enter parses the
 * typed ranges and selects those pages, while a selection made in the viewer is written back as
 * range text. Loading or clearing a document empties the field.
 */
#include "ui/PageRangeField.h"

#include "base/UserPrompt.h"
#include "viewer/PdfPageSelection.h"
#include "viewer/PdfView.h"

#include <QLineEdit>

PageRangeField::PageRangeField(QLineEdit *field, PdfView *viewer, UserPrompt *prompt, QObject *parent)
    : QObject(parent), m_field(field), m_viewer(viewer), m_prompt(prompt)
{
    connect(m_field, &QLineEdit::returnPressed, this, &PageRangeField::apply);
    // No loop arises: setText() does not emit returnPressed, so writing the text back never runs
    // apply() again.
    connect(m_viewer, &PdfView::selectionChanged, this,
            [this] { m_field->setText(PdfPageSelection::rangesText(m_viewer->selectedPages())); });
    connect(m_viewer, &PdfView::documentLoaded, m_field, &QLineEdit::clear);
    connect(m_viewer, &PdfView::documentCleared, m_field, &QLineEdit::clear);
    retranslate();
}

void PageRangeField::retranslate()
{
    m_field->setPlaceholderText(tr("t.ex. 2,5-7"));
    m_field->setToolTip(tr("Sidorna som ska skrivas ut, till exempel 2,5-7. Enter markerar dem."));
}

bool PageRangeField::apply()
{
    const QString typed = m_field->text().trimmed();
    const int pageCount = m_viewer->pageCount();
    // Blank input clears the selection and counts as success, even with no document open, hence
    // the test before the page count.
    if (typed.isEmpty()) {
        m_viewer->selectPages({});
        return true;
    }
    QString refused;
    if (pageCount <= 0) {
        refused = tr("Ingen publikation är öppen.");
    } else {
        PdfPageSelection::RangeError error = PdfPageSelection::RangeError::None;
        const QList<int> pages = PdfPageSelection::parseRanges(typed, pageCount, &error);
        switch (error) {
        // Empty is accepted like None: the parsed list is applied without a warning.
        case PdfPageSelection::RangeError::None:
        case PdfPageSelection::RangeError::Empty:
            m_viewer->selectPages(pages);
            return true;
        case PdfPageSelection::RangeError::NotPages:
            refused = tr("”%1” är inga sidor. Skriv sidorna till exempel som 2,5-7.").arg(typed);
            break;
        case PdfPageSelection::RangeError::OutsideDocument:
            refused = tr("Sidorna ”%1” finns inte: publikationen har %2 sidor.").arg(typed).arg(pageCount);
            break;
        }
    }
    if (m_prompt)
        m_prompt->warning(refused);
    // A refusal leaves the viewer's selection as it was; with the text marked, the next key typed
    // replaces it.
    m_field->selectAll();
    return false;
}

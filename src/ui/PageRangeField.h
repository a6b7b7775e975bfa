#pragma once
// The field where the pages to print are typed as people type them
// ("2,5-7"). Enter marks those pages in the viewer, as clicking their
// thumbnails would, so the print button prints them; pages marked by
// clicking show in the field. A range that is not pages, or not pages of
// the open publication, is refused with a message and marks nothing.

#include <QCoreApplication>
#include <QObject>

class PdfView;
class QLineEdit;
class UserPrompt;

class PageRangeField : public QObject
{
    Q_OBJECT

public:
    PageRangeField(QLineEdit *field, PdfView *viewer, UserPrompt *prompt, QObject *parent = nullptr);

    // Applies the field's text; false (after the message) when refused.
    bool apply();
    void retranslate();

private:
    QLineEdit *m_field;
    PdfView *m_viewer;
    UserPrompt *m_prompt;
};

/*
 * Answers a screen reader's questions about the page view by asking the PdfView that is the
 * widget's parent, afresh on each call; no page or text is stored here. create hands the object to
 * Qt's accessibility factory, and interface_cast lets Qt reach its text and value sides. Without
 * such a parent the page text is empty and the page numbers are 0.
 */
#include "viewer/PdfPageAccessible.h"

#include "viewer/PdfPageView.h"
#include "viewer/PdfView.h"

PdfPageAccessible::PdfPageAccessible(PdfPageView *pages) : QAccessibleWidget(pages, QAccessible::Document) {}

QAccessibleInterface *PdfPageAccessible::create(const QString &className, QObject *object)
{
    if (className != QLatin1String("PdfPageView") || !object || !object->isWidgetType())
        return nullptr;
    auto *pages = qobject_cast<PdfPageView *>(object);
    return pages ? new PdfPageAccessible(pages) : nullptr;
}

void *PdfPageAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a bare void pointer, and each base sits at its own address in the object, so
    // the cast must name the very base asked for.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

PdfView *PdfPageAccessible::view() const
{
    // Null when the parent is missing or of another class, which is why the callers test the
    // result.
    return qobject_cast<PdfView *>(widget()->parentWidget());
}

QString PdfPageAccessible::pageText() const
{
    const PdfView *v = view();
    return v ? v->shownPageText() : QString();
}

QString PdfPageAccessible::text(QAccessible::Text t) const
{
    const PdfView *v = view();
    switch (t) {
    case QAccessible::Name: {
        // The page in the name too: a reader tells a change of the focused
        // object's name, where it may keep quiet about its value.
        const QString name = QAccessibleWidget::text(t);
        const QString position = v ? v->pagePositionText() : QString();
        return position.isEmpty() ? name : QStringLiteral("%1, %2").arg(name, position);
    }
    case QAccessible::Value:
        return v ? v->pagePositionText() : QString();
    case QAccessible::Description: {
        // Without a document: what the desk says (why a file cannot be shown).
        if (v && v->pageCount() == 0)
            return v->loadMessage();
        return pageText();
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

void PdfPageAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString PdfPageAccessible::text(int startOffset, int endOffset) const
{
    const QString all = pageText();
    // The start is bounded first, as it is the lower bound for the end. With 10 characters, (8,
    // 50) gives the last two and (6, 2) gives an empty string.
    startOffset = qBound(0, startOffset, int(all.size()));
    endOffset = qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int PdfPageAccessible::characterCount() const
{
    return int(pageText().size());
}

QVariant PdfPageAccessible::currentValue() const
{
    const PdfView *v = view();
    return v ? v->currentPage() : 0;
}

void PdfPageAccessible::setCurrentValue(const QVariant &value)
{
    // Values count pages from 1 and goToPage from 0, so 3 is passed on as 2.
    if (PdfView *v = view())
        v->goToPage(value.toInt() - 1);
}

QVariant PdfPageAccessible::maximumValue() const
{
    const PdfView *v = view();
    return v ? v->pageCount() : 0;
}

QVariant PdfPageAccessible::minimumValue() const
{
    const PdfView *v = view();
    // Twelve pages give the range 1 to 12; without pages both ends are 0.
    return v && v->pageCount() > 0 ? 1 : 0;
}

QString PdfPageAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return QString();
}

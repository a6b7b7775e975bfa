#pragma once
// What a screen reader finds in the viewer's pages: the page shown as its
// value ("Sida 3 av 12", and as a number a reader can set) and in its name,
// and that page's text, as far as it has been read off the window's thread
// already, as its text and description.

#include <QAccessibleWidget>

class PdfPageView;
class PdfView;

class PdfPageAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleValueInterface
{
public:
    explicit PdfPageAccessible(PdfPageView *pages);

    // The factory for QAccessible::installFactory: this interface for the
    // viewer's pages, nothing for any other object.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface: the shown page's text, read only, no caret.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // QAccessibleValueInterface: the page shown, 1-based; setting it turns there.
    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override { return 1; }

private:
    PdfView *view() const;
    QString pageText() const;
};

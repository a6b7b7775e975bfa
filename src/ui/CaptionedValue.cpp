/*
 * Gives a QLabel an accessible name made of its caption and its value. setCaption stores the
 * caption, as text or as a pointer to another label, in a dynamic property and sees that the
 * factory is registered. The factory answers only for labels carrying that property, and its
 * interface builds the name afresh from the property and the label's text at each request.
 */
#include "ui/CaptionedValue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace {

const char kCaption[] = "lmvAccessibleCaption";

class CaptionedValueAccessible : public QAccessibleWidget
{
public:
    explicit CaptionedValueAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        const auto *label = static_cast<const QLabel *>(object());
        const QVariant given = label->property(kCaption);
        const auto *captionLabel = qobject_cast<const QLabel *>(given.value<QObject *>());
        QString caption = (captionLabel ? captionLabel->text() : given.toString()).trimmed();
        while (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        // A link is heard as its words.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        const QString value =
            (rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text()).trimmed();
        // The two-argument arg() fills both places in one pass, so a "%1" inside the caption or
        // value stays as it is.
        return value.isEmpty() ? caption : QStringLiteral("%1: %2").arg(caption, value);
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt also tries the names of base classes, so a subclass of QLabel gets here too. A null
    // result leaves the label to Qt's other factories.
    if (className != QLatin1String("QLabel") || !object || !object->property(kCaption).isValid())
        return nullptr;
    return new CaptionedValueAccessible(static_cast<QLabel *>(object));
}

void install()
{
    // The static's initialiser runs once, so repeated setCaption calls register one factory.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void CaptionedValue::setCaption(QLabel *value, const QString &caption)
{
    install();
    value->setProperty(kCaption, caption);
}

void CaptionedValue::setCaption(QLabel *value, const QLabel *caption)
{
    install();
    value->setProperty(kCaption,
                       QVariant::fromValue(const_cast<QObject *>(static_cast<const QObject *>(caption))));
}

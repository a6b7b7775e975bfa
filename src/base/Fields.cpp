/*
 * Splits text by consuming it, one field per call: "a;b" yields "a" and leaves "b".
 */
#include "base/Fields.h"

QString takeField(QString &Infield, const QString &DelChar)
{
    // indexOf() finds an empty text at position 0, which would remove nothing and keep a loop from
    // ending.
    const int pos = DelChar.isEmpty() ? -1 : Infield.indexOf(DelChar);
    if (pos < 0) {
        QString all = Infield;
        Infield.clear();
        return all;
    }
    QString field = Infield.left(pos);
    Infield.remove(0, pos + DelChar.size());
    return field;
}

#pragma once
// A label that shows a value beside or below its caption (a store's name,
// the installation id): a screen reader hears the caption with the value,
// "Butiks ID: 1001", and the caption alone while the value is empty. Set it
// when the label is made, before its first text: a caption label is read as
// it reads at the time, a caption text is set again where the window sets
// its other captions.

#include <QString>

class QLabel;

namespace CaptionedValue {

void setCaption(QLabel *value, const QString &caption);
void setCaption(QLabel *value, const QLabel *caption);

} // namespace CaptionedValue

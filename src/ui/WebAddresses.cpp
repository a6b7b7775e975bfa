/*
 * Finds web and mail addresses in a text document, turns them into styled anchors, and tests
 * whether a given address can be opened. link() gathers matches block by block, trims trailing
 * punctuation, skips ranges that are already linked and formats the rest in a second pass. The
 * tests stand apart from it and take a plain string.
 */
#include "ui/WebAddresses.h"

#include <QColor>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVector>

namespace WebAddresses {

namespace {

const QRegularExpression &addressPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((?<![\w@.\-/])(https?://|mailto:|www\.)[^\s<>"]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Punctuation that ends a sentence rather than the address; a closing
// parenthesis belongs to the address when it closes one opened in it.
int trimmedLength(const QString &text)
{
    int n = int(text.size());
    qsizetype open = text.count(QLatin1Char('('));
    qsizetype close = text.count(QLatin1Char(')'));
    while (n > 0) {
        const QChar c = text.at(n - 1);
        if (QStringLiteral(".,;:!?'\u2019\u201D]}").contains(c)) {
            --n;
        } else if (c == QLatin1Char(')') && open < close) {
            --n;
            --close;
        } else {
            break;
        }
    }
    return n;
}

bool rangeHasLink(const QTextBlock &block, int from, int to)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int start = f.position() - block.position();
        const int end = start + f.length();
        // Both ranges exclude their end: a link from 4 to 10 does not touch an address starting at
        // 10.
        if (end > from && start < to && f.charFormat().isAnchor())
            return true;
    }
    return false;
}

} // namespace

void applyLinkFormat(QTextCharFormat &format, const QString &href)
{
    format.setAnchor(true);
    format.setAnchorHref(href);
    format.setFontUnderline(true);
    format.setForeground(QColor(0, 0, 0xEE));
}

void link(QTextDocument &doc)
{
    struct Found
    {
        int position;
        int length;
        QString href;
    };
    // Formatting can split fragments, so it waits until the walk is over. The stored positions
    // hold because no characters are added or removed.
    QVector<Found> found;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        auto it = addressPattern().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString address = m.captured().left(trimmedLength(m.captured()));
            const int from = int(m.capturedStart());
            if (address.size() <= m.capturedLength(1) ||
                rangeHasLink(block, from, from + int(address.size())))
                continue;
            const QString href = address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
                                     ? QStringLiteral("http://") + address
                                     : address;
            found.append({block.position() + from, int(address.size()), href});
        }
    }
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const Found &f : found) {
        cursor.setPosition(f.position);
        cursor.setPosition(f.position + f.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        applyLinkFormat(format, f.href);
        // Merging keeps other properties such as bold, and the edit block makes all the links one
        // undo step.
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

namespace {

// The address as a URL, or an invalid one when it holds blanks or control characters.
QUrl strictUrl(const QString &address)
{
    for (const QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSpace())
            return QUrl();
    }
    return QUrl(address, QUrl::StrictMode);
}

} // namespace

bool isOpenable(const QString &address)
{
    const QUrl url = strictUrl(address);
    // A mailto address has no host; its recipient is the path, so mailto: alone fails.
    if (url.isValid() && url.scheme().toLower() == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return isWebAddress(address);
}

bool isWebAddress(const QString &address)
{
    const QUrl url = strictUrl(address);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace WebAddresses

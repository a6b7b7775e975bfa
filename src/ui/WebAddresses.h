#pragma once
// Web addresses in description text: finding them to make them links, and
// deciding which links may be opened. A description comes from outside, and
// opening an arbitrary address (a path, a file: or custom scheme) could run
// a program, so only http, https and mailto addresses are ever opened.

#include <QString>

class QTextCharFormat;
class QTextDocument;

namespace WebAddresses {

// Makes every web address of the document's text a link: http:// and
// https:// addresses, mailto: addresses and addresses starting with "www."
// (linked as http://). Text that already is a link is left alone.
void link(QTextDocument &doc);

// The look and target of a link.
void applyLinkFormat(QTextCharFormat &format, const QString &href);

// True for an http or https address with a host, or a mailto address.
bool isOpenable(const QString &address);

// True for an http or https address with a host: what a link to a web site
// (the product's, the partner's) may open.
bool isWebAddress(const QString &address);

} // namespace WebAddresses

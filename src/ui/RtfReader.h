#pragma once
// Rich text (RTF) as the descriptions of publications hold it, read into a
// QTextDocument: paragraphs with alignment, indents and spacing; bold,
// italic, underline, strike-through, super- and subscript; font family and
// size; text and background colours; non-ASCII text through \'hh (in the
// code page of the document or of the font) and \u; HYPERLINK fields as
// links. Pictures, objects, style sheets, document information and unknown
// \* destinations are skipped.
//
// Descriptions come from outside, so every input gives a document in time
// linear in its length: group nesting is bounded, numbers are clamped, and
// text that does not start as RTF (or nests deeper than the bound) is shown
// as plain text.

#include "base/AnsiCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

class QTextDocument;

class RtfReader
{
public:
    enum class Result { Rtf, PlainText };

    // Deeper nesting than this is not taken for RTF.
    static constexpr int MaxDepth = 200;

    // codec: the code page of \'hh when the document names none, or one this
    // reader does not know.
    explicit RtfReader(const AnsiCodec &codec = AnsiCodec());

    // The text as stored in the database: characters beyond ASCII stand for
    // themselves. Replaces the document's content.
    Result read(const QString &text, QTextDocument &doc) const;
    // The bytes of an .rtf file: bytes beyond ASCII are read in the
    // document's code page.
    Result readBytes(const QByteArray &bytes, QTextDocument &doc) const;

    // "{\rtf" after leading white space.
    static bool looksLikeRtf(QStringView text);

private:
    Result readText(const QString &text, bool eightBit, QTextDocument &doc) const;

    AnsiCodec m_codec;
};

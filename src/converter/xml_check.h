// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_XML_CHECK_H
#define TAVREN_XML_CHECK_H

#include <QtCore/QString>

namespace tavren {

// The deepest element nesting that converts. QJsonDocument::fromJson refuses JSON nested
// deeper, and elements nest at least as deep in the JSON text as in the XML, so deeper
// documents are turned away before the recursive parser could exhaust the stack on them.
constexpr int maxConvertibleDepth = 1024;

struct XmlCheck {
    enum Result {
        NotWellFormed,
        WellFormed,
        // Elements nest deeper than the limit; the rest of the text was not read.
        TooDeep,
    };
    Result result;
    // Where the document type declaration ends, or without one the XML declaration, in UTF-16
    // code units; 0 without either. Only the prolog lies before it, so nothing up to there
    // shows in the value tree, and the converting parser, which reads both declarations by
    // rules of its own (a "?>" in a quoted value ends its XML declaration), is spared them.
    qsizetype doctypeEnd;
};

// Reads the whole text with QXmlStreamReader, and refuses what some Qt versions let through
// although XML does not allow it: a document type declaration anywhere but before the root
// element, a second one, a character that is no XML character (a control character, a
// lone surrogate, U+FFFE or U+FFFF), and a hexadecimal character reference whose digits
// begin with "0x" in text or an attribute value.
XmlCheck checkXml(const QString& text, int depthLimit);

// The index of the first character that XML does not allow, or -1. XML allows tab, line feed,
// carriage return, U+0020 to U+FFFD but the surrogates, and U+10000 up. Qt's reader refuses the
// others except in attribute names, whose characters it does not check (a NUL there would end
// the converting parser's text), and lets a lone surrogate pass on some versions, which
// QString::toUtf8() would turn into '?'. A text cut into pieces is never cut inside a pair.
qsizetype firstNonXmlCharacter(QStringView text);

// Whether `text` begins with "&#x0x" or "&#x0X". Qt reads the digits of a hexadecimal
// character reference as a number that may begin with "0x", so it takes "&#x0x41;" for "A";
// XML does not allow that, and the converting parser stops at the "x".
bool startsWithPrefixedHexReference(QStringView text);

// The length of the text that such a reference begins with.
constexpr qsizetype prefixedHexReferenceLength = 5;

} // namespace tavren

#endif // TAVREN_XML_CHECK_H

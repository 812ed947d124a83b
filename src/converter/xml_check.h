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

// Reads the whole text with QXmlStreamReader, and refuses what ReaderRefusals refuses beyond it.
XmlCheck checkXml(const QString& text, int depthLimit);

} // namespace tavren

#endif // TAVREN_XML_CHECK_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_XML_DECLARATION_H
#define TAVREN_CONVERT_XML_DECLARATION_H

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <vector>

// The XML declaration at the start of a text, as Qt's reader reads it. Qt takes pseudo-attributes
// that XML does not name (namespace declarations among them), quoted values that hold "?>", and
// references in the values, so the declaration is read by Qt's reader itself, never searched
// for words.
struct XmlDeclaration {
    enum class Reading {
        // No declaration begins the text, or Qt's reader refuses the one there, which it then
        // says when it reads the document.
        Absent,
        Read, // one that Qt's reader takes
        Incomplete, // the text ends inside what may still be a declaration
    };
    struct Span {
        qsizetype begin;
        qsizetype size;
    };
    Reading reading = Reading::Absent;
    qsizetype size = 0; // in bytes, up to and with its "?>", when read
    // The encoding it names, references replaced; empty when it names none. Qt's reader takes
    // the last encoding pseudo-attribute where there are several.
    QByteArray encoding;
    // Where the value of each encoding pseudo-attribute lies as written, quotes excluded.
    std::vector<Span> encodingValues;
};

// Reads the declaration at the start of `text`, which is in an encoding that writes ASCII as
// ASCII (its other bytes are taken as Latin-1, which a declaration needs only in values).
XmlDeclaration readXmlDeclaration(QByteArrayView text);

// Qt's reader decodes the bytes that it reads from a device by the encoding that the XML
// declaration names; it is given UTF-8, so each encoding pseudo-attribute of a declaration that
// it takes is made to name UTF-8 in the same room, so that no position moves and every other
// pseudo-attribute reads as before. A declaration that it refuses is left as it is, for the
// reader to say where it fails, as it does of the whole document.
void declareUtf8(QByteArray& text);

#endif // TAVREN_CONVERT_XML_DECLARATION_H

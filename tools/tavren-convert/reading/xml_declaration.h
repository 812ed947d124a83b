// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_XML_DECLARATION_H
#define TAVREN_CONVERT_XML_DECLARATION_H

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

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
    Reading reading = Reading::Absent;
    qsizetype size = 0; // in bytes, up to and with its "?>", when read
    // The encoding it names, references replaced; empty when it names none. Qt's reader takes
    // the last encoding pseudo-attribute where there are several.
    QByteArray encoding;
};

// Reads the declaration at the start of `text`, which is in an encoding that writes ASCII as
// ASCII (its other bytes are taken as Latin-1, which a declaration needs only in values). Only
// the declaration's own bytes are given to Qt's reader, so a long text costs no more than a
// short one.
XmlDeclaration readXmlDeclaration(QByteArrayView text);

// Whether a text that begins with `start` may still be inside its XML declaration, so that more
// of it is needed before the declaration can be made to name UTF-8.
bool mayEndInDeclaration(QByteArrayView start);

// Qt's reader decodes the bytes that it reads from a device by the encoding that the XML
// declaration names, where a string it reads is decoded already. It is given UTF-8, so each
// encoding pseudo-attribute that names an encoding is made to name UTF-8 in the same room, so
// that no position moves and every other pseudo-attribute reads as before; then the reader
// says of a declaration what it says reading the text as a string. Where it refuses the
// declaration, a name it refuses stays, for it to say the same of it. `start` holds the whole
// declaration, where there is one (see mayEndInDeclaration).
void declareUtf8(QByteArray& start);

// Qt's reader guesses the encoding of bytes from their start, and would take a NUL byte before
// the root for UTF-16: this mark before the UTF-8 it is given tells it UTF-8, and is skipped,
// counting no position. A U+FEFF that the text begins with (its input's own mark is gone
// already) is then a character before the root element, as the whole document's reading meets
// it.
inline constexpr char utf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The start of a text in UTF-8 as Qt's reader is given it: its declaration made to name UTF-8
// (declareUtf8), and the mark before it.
void startForReader(QByteArray& start);

#endif // TAVREN_CONVERT_XML_DECLARATION_H

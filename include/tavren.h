// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

/**
 * \file tavren.h
 * \brief The class Tavren: XML documents as JSON-shaped Qt value trees.
 *
 * Include it as `#include <tavren.h>` and link `%Tavren::Tavren` (CMake) or `tavren`
 * (pkg-config). The library is built on Qt 6 Core; its exported interface is the five members
 * of Tavren declared here and nothing else.
 */

#ifndef TAVREN_H
#define TAVREN_H

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/qglobal.h>

// Marks Tavren's members for export when the library is built, and for import when a program
// uses it.
#if defined(TAVREN_BUILDING_LIBRARY)
#define TAVREN_EXPORT Q_DECL_EXPORT
#else
#define TAVREN_EXPORT Q_DECL_IMPORT
#endif

/**
 * \brief Converts XML documents into JSON-shaped value trees of QVariantMap, QVariantList,
 * QString and null values.
 *
 * A value tree is a QVariantMap with exactly one entry, keyed by the root element's name
 * (namespace prefix included). Below it an element becomes null (no attributes, no children),
 * a QString (a text child alone) or a QVariantMap; attributes become entries named `@` and
 * the attribute's name; text and CDATA become `#text` entries; children that share a name
 * become one QVariantList in document order. Maps order their keys; nothing is trimmed and
 * nothing becomes a number or a boolean.
 *
 * The class holds no state and needs no set-up: all objects are alike, and any number of
 * threads may call any member at once, on one object or on several. Loading the library runs
 * none of its code, and nothing a call makes outlives it.
 */
class TAVREN_EXPORT Tavren {
public:
    /// \brief Does nothing; not exported, so it never calls into the library.
    Tavren() = default;
    /// \brief Does nothing; not exported.
    Tavren(const Tavren&) = default;
    /// \brief Does nothing; not exported.
    Tavren(Tavren&&) = default;
    /// \brief Does nothing; not exported.
    ~Tavren() = default;

    /**
     * \brief Copy assignment: changes neither object.
     * \param other the object assigned from, only named
     * \return this object
     */
    Tavren& operator=(const Tavren& other);

    /**
     * \brief Move assignment: changes neither object.
     * \param other the object assigned from, only named
     * \return this object
     */
    Tavren& operator=(Tavren&& other);

    /**
     * \brief Tells whether \p text is a well-formed XML document.
     *
     * QXmlStreamReader reads the whole text with its default settings (namespaces processed);
     * any error it reports, a premature end of the document included, gives false: an empty or
     * null string, plain words, two root elements, a document cut short, an undeclared entity,
     * an unbound namespace prefix, a duplicate attribute.
     *
     * Beyond Qt's own reader, these are refused on every Qt version:
     * - a document type declaration after the root element has begun (`<a/><!DOCTYPE a>`,
     *   `<a><!DOCTYPE a></a>`) or after another one (`<!DOCTYPE a><!DOCTYPE a><a/>`), which
     *   XML forbids and Qt before 6.5.3 lets pass;
     * - every character that XML does not allow, anywhere in the text, also where Qt's reader
     *   does not look (attribute names): a C0 control character other than tab, line feed and
     *   carriage return; a lone surrogate (half of a UTF-16 pair without its other half),
     *   which Qt 6.4 lets pass; U+FFFE; U+FFFF;
     * - a hexadecimal character reference whose digits begin with `0x` (`&#x0x41;`) in text or
     *   an attribute value, which Qt's reader takes for a character and XML does not allow.
     *
     * There is no depth limit here; see parse().
     *
     * \param text the document; only read
     * \return true exactly when the text is a well-formed XML document as above
     * \throws std::bad_alloc when memory runs out; nothing else is raised
     */
    bool verify(const QString& text);

    /**
     * \brief Converts \p text into its value tree.
     *
     * \p text is the document's characters, already decoded. The encoding that its XML
     * declaration names is not applied (the declaration is only markup here), so bytes
     * decoded in another encoding give wrong characters and no error:
     * `QString::fromUtf8(file.readAll())` of an ISO-8859-1 file turns every character beyond
     * ASCII into U+FFFD, the replacement character. Decode a file as XML does, by its byte
     * order mark, else by the encoding its declaration names, else as UTF-8, as tavren-convert
     * does; the README (/usr/share/doc/libtavren-dev/ from the package) and the main page of
     * this reference show how with QStringDecoder.
     *
     * Every text is checked as verify() checks it, and only a well-formed one is converted.
     * Entities declared in a DOCTYPE reach the tree as written (ampersand, name, semicolon);
     * the predefined entities and character references are replaced.
     *
     * \param text the document, decoded; only read
     * \return the value tree: a QVariantMap with one entry, keyed by the root element's name.
     *         A default-constructed (invalid) QVariant when verify() would give false, or for a
     *         tree that Qt's JSON reader, through which every tree passes, cannot read (Qt 6.4
     *         and 6.8 alike); nothing is raised or written in these cases:
     *         - deeper than 1,024 levels: every QVariantMap and QVariantList is a level, the
     *           top map included, and a string or null is none. So each element that becomes
     *           a map adds a level, and a name repeated among siblings adds a list: `<a>`
     *           nested 1,023 deep around `<a>x</a>` converts, around `<a k="1"/>` does not;
     *         - a JSON text of more than 2,147,483,647 bytes (INT_MAX, 2 GiB less one byte),
     *           the most that QJsonDocument::fromJson reads: about the document's UTF-8 size,
     *           more where characters are escaped (a quotation mark, backslash, tab or line
     *           end takes two bytes). The conversion stops as soon as the text is sure to
     *           pass it.
     * \throws rapidxml::parse_error (a std::exception whose what() is RapidXML's message)
     *         should the converting parser refuse a text that the check accepted; it reads
     *         exactly the markup that the check read, and no well-formed document is known to
     *         do so.
     * \throws std::bad_alloc when memory runs out.
     * \throws std::exception from the system's random source, should it fail while a
     *         document with many sibling names draws its hash key (not known to happen).
     */
    QVariant parse(const QString& text);

    /**
     * \brief Reads one entry of a value tree as a list, so that one loop walks one child and
     * several children of the same name alike.
     *
     * Follows QVariant's own answers, and never converts, stores a converted value or changes
     * the argument.
     *
     * \param value an entry of a value tree, or any QVariant
     * \return an empty list for a null value (an absent member, or an empty element); a list
     *         holding just \p value when it converts to a QString; the list itself when
     *         QVariant turns \p value into a non-empty list; otherwise (a QVariantMap, an empty
     *         list) a list holding \p value whole
     * \throws std::bad_alloc when memory runs out; nothing else is raised
     */
    static QList<QVariant> transContentAsList(const QVariant& value);
};

#endif // TAVREN_H

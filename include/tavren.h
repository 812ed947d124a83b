// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_H
#define TAVREN_H

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/qglobal.h>

#if defined(TAVREN_BUILDING_LIBRARY)
#define TAVREN_EXPORT Q_DECL_EXPORT
#else
#define TAVREN_EXPORT Q_DECL_IMPORT
#endif

// Converts XML documents into JSON-shaped value trees of QVariantMap, QVariantList,
// QString and null values. Holds no state: any number of objects and threads may use it.
class TAVREN_EXPORT Tavren {
public:
    Tavren() = default;
    Tavren(const Tavren&) = default;
    Tavren(Tavren&&) = default;
    ~Tavren() = default;

    // Both do nothing and return *this.
    Tavren& operator=(const Tavren& other);
    Tavren& operator=(Tavren&& other);

    // True exactly when QXmlStreamReader reads the whole text without an error and the text
    // holds no lone surrogate and no document type declaration after the root element or after
    // another one (which XML forbids, and Qt before 6.5.3 lets pass). Raises nothing.
    bool verify(const QString& text);

    // Returns the value tree: a QVariantMap with one entry, keyed by the root element's name.
    // Returns a default-constructed (invalid) QVariant when verify() gives false, or when the
    // elements nest deeper than a value tree can hold (1,024 levels).
    // The converting parser reads exactly the markup that verify() read, so no well-formed
    // document is known to make it raise; should it ever refuse one, its
    // rapidxml::parse_error (a std::exception) passes through. std::bad_alloc when memory
    // runs out.
    QVariant parse(const QString& text);

    // Reads one entry of a value tree as a list: null gives an empty list, a value that
    // converts to a string gives a list holding just that value, and a value that QVariant
    // turns into a non-empty list gives that list; anything else is wrapped whole. Never
    // converts or changes the value itself. Raises nothing.
    static QList<QVariant> transContentAsList(const QVariant& value);
};

#endif // TAVREN_H

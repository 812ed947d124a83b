// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_ROOT_CHILDREN_H
#define TAVREN_ROOT_CHILDREN_H

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// A document cut into the child elements of its root and what lies around them.
struct RootChildren {
    // The document with each child of the root replaced by "<NAME/>", all else as written.
    QString skeleton;
    // What each child is translated inside: the prolog, then the root's start tag with just
    // its namespace declarations; and the root's end tag.
    QString wrappingStart;
    QString wrappingEnd;
    QString rootName;
    QList<QString> names; // the children's qualified names, in document order
    QList<QString> children; // their text, start tag to end tag
};

// Splits a well-formed text by Qt's reader; nothing where its tokens do not stand in the text
// as written (an entity whose replacement text holds markup) or the reader fails.
std::optional<RootChildren> splitRootChildren(const QString& text);

#endif // TAVREN_ROOT_CHILDREN_H

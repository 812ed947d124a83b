// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_NAMES_TO_LIST_H
#define TAVREN_NAMES_TO_LIST_H

#include <QtCore/QString>
#include <QtCore/QStringList>

// The qualified names of the first elements at depths 2 and 3 of the XML `text`, each once, as
// far as Qt's reader reads it: names to give --list, which items hold and which may stand at
// other depths too, inside one another, or as an item's own name.
QStringList namesToList(const QString& text);

#endif // TAVREN_NAMES_TO_LIST_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "names_to_list.h"

#include <QtCore/QXmlStreamReader>

// Reads the text only until it has met an element at depth 2 and one at depth 3, or until its end
// or an XML error, and returns their names in document order.
QStringList namesToList(const QString& text)
{
    QXmlStreamReader reader(text);
    QStringList names;
    int depth = 0;
    bool seen[2] = { false, false }; // at depths 2 and 3
    while (!reader.atEnd() && !(seen[0] && seen[1])) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if ((depth == 2 || depth == 3) && !seen[depth - 2]) {
                seen[depth - 2] = true;
                const QString name = reader.qualifiedName().toString();
                // In <r><a><a/></a></r> both depths give "a", which is listed once, yet both count
                // as seen and end the loop.
                if (!names.contains(name))
                    names.append(name);
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return names;
}

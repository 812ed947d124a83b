// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/refusal.h"

#include <tavren.h>

#include <QtCore/QXmlStreamReader>

Refusal describeRefusal(const QString& text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        return { true, reader.lineNumber(), reader.columnNumber(), reader.errorString() };
    if (!Tavren().verify(text)) {
        // Older Qt versions' readers let these pass.
        return { false, 0, 0,
            QStringLiteral("not well-formed: a document type declaration out of place, or a "
                           "character or character reference that XML does not allow") };
    }
    return translationRefusal();
}

Refusal translationRefusal()
{
    // Elements nest too deep, or lists add levels past what Qt's JSON reader takes.
    return { false, 0, 0,
        QStringLiteral("cannot convert: nested deeper than a value tree can hold") };
}

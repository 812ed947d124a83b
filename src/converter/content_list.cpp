// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "tavren.h"

// Makes a list of any value by testing for null, then string, then list.
QList<QVariant> Tavren::transContentAsList(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (!value.canConvert<QString>()) {
        QList<QVariant> elements = value.toList();
        // Also empty when toList() cannot convert, as for a map.
        if (!elements.isEmpty())
            return elements;
    }
    return { value };
}

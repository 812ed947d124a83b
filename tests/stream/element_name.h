// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_ELEMENT_NAME_H
#define TAVREN_ELEMENT_NAME_H

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

// The name of the second start tag in `bytes`, or of the first where there is one alone, as far
// as the bytes show one ('<' and what follows up to white space, '/' or '>'); empty for none.
// Cheap and Qt-free, so that a fuzz target picks a name to select at any depth from any input,
// whatever Qt's reader makes of it.
inline QString elementNameInBytes(QByteArrayView bytes)
{
    QString found;
    int seen = 0;
    for (qsizetype at = 0; at + 1 < bytes.size() && seen < 2; ++at) {
        const char next = bytes[at + 1];
        if (bytes[at] != '<' || next == '?' || next == '!' || next == '/')
            continue;
        qsizetype end = at + 1;
        while (end < bytes.size() && bytes[end] != ' ' && bytes[end] != '\t' && bytes[end] != '\n'
            && bytes[end] != '\r' && bytes[end] != '/' && bytes[end] != '>')
            ++end;
        if (end == at + 1)
            continue;
        found = QString::fromUtf8(bytes.sliced(at + 1, end - at - 1));
        ++seen;
    }
    return found;
}

#endif // TAVREN_ELEMENT_NAME_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/mapped_text.h"

#include "reading/xml_decoding.h"

// Maps the file and keeps the offset where its text begins, failing if utf8TextStart() gives none;
// text() then starts after that mark.
bool MappedText::open(const QString& path)
{
    if (!document.open(path))
        return false;
    all = document.bytes();
    const std::optional<std::size_t> textStart
        = utf8TextStart(QByteArrayView(all.data(), qsizetype(all.size())));
    if (!textStart)
        return false;
    mark = qint64(*textStart);
    return true;
}

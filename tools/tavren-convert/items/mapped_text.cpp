// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/mapped_text.h"

#include "reading/xml_decoding.h"

#include <QtCore/QStringConverter>

bool MappedText::open(const QString& path)
{
    if (!document.open(path))
        return false;
    all = document.bytes();
    const XmlEncoding encoding
        = detectXmlEncoding(QByteArrayView(all.data(), qsizetype(all.size())));
    const auto named = QStringConverter::encodingForName(encoding.name.constData());
    if (!encoding.error.isEmpty() || !named || *named != QStringConverter::Utf8)
        return false;
    mark = encoding.markSize;
    return true;
}

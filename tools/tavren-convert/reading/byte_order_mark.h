// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_BYTE_ORDER_MARK_H
#define TAVREN_CONVERT_BYTE_ORDER_MARK_H

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

// Why a byte order mark and the encoding that the XML declaration after it names cannot both
// hold, which XML makes a fatal error; empty when they agree or there is no declaration.
// `markEncoding` is the mark's ("UTF-8", "UTF-16BE", "UTF-16LE"; others are not judged);
// `declaredName` the encoding that the declaration names, as written, or empty. A UTF-8 mark
// allows only UTF-8; a UTF-16 mark allows UTF-16 and its own byte order.
QString byteOrderMarkContradiction(QByteArrayView markEncoding, QByteArrayView declaredName);

#endif // TAVREN_CONVERT_BYTE_ORDER_MARK_H

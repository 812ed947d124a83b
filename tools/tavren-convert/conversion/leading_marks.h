// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_LEADING_MARKS_H
#define TAVREN_CONVERT_LEADING_MARKS_H

#include <QtCore/QByteArray>

// The JSON text that QJsonDocument::toJson writes, with a U+FEFF that begins a string written
// "\uFEFF", as the direct writer writes it: Qt's own JSON reader drops the raw character there.
QByteArray withEscapedLeadingMarks(const QByteArray& json);

#endif // TAVREN_CONVERT_LEADING_MARKS_H

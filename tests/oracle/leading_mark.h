// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_ORACLE_LEADING_MARK_H
#define TAVREN_ORACLE_LEADING_MARK_H

#include <QtCore/QByteArray>

namespace oracle {

// The command's JSON text with the one difference from QJsonDocument::toJson's undone: each
// "\uFEFF" that begins a string back to the raw U+FEFF that toJson writes. A "\uFEFF" anywhere
// else, which the command never writes, stays, so that a comparison with toJson's text fails on
// it.
QByteArray withRawLeadingMarks(const QByteArray& json);

} // namespace oracle

#endif // TAVREN_ORACLE_LEADING_MARK_H

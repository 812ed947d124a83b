// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_DOCUMENT_CONVERSION_H
#define TAVREN_CONVERT_DOCUMENT_CONVERSION_H

#include "conversion/convert_file.h"

// Converts one whole document ("-" is standard input): on `threads` threads where it can be cut
// into its root's children, else on this one, the members that `listed` names written as lists.
// Memory that runs out is the document's result, a limit of the machine rather than a fault of
// the document.
Conversion convertDocument(const QString& path, QJsonDocument::JsonFormat format, int threads = 1,
    const tavren::ListedNames& listed = {});

#endif // TAVREN_CONVERT_DOCUMENT_CONVERSION_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CUT_COMPARISON_H
#define TAVREN_CUT_COMPARISON_H

#include "conversion/convert_file.h"
#include "items/item_selection.h"
#include "items/skeleton_source.h"

#include <QtCore/QString>

#include <translation.h>

// How the cut reading of a document went.
enum class CutRoute {
    Taken, // it gave the answer itself
    FellBack, // it gave way to the serial reading, after some lines or none
};

// Reads the file's items as the command does (runItems: the cut reading, and the serial one from
// where it gave way), from the file on several threads and on one, and through a pipe in short
// reads, and on one thread with Qt's reader alone. Empty when they all agree in every line, the
// exit status, the message and the number of items, and each took the route it was meant to; else
// what differs. Each route is forced in turn: the serial reading, the file mapped where it is
// UTF-8, the file as it arrives, the cut reading made to give way at a batch. `route` says
// FellBack where the cut reading of the file itself gave way on threads or on one, unmade to,
// `pipeRoute` where that of the text as it arrives did, from the file or a pipe.
// `limits` lets a small text fill several pieces and batches.
QString cutDisagreement(const QString& path, const ItemSelection& selection,
    CutRoute* route = nullptr, CuttingLimits limits = {}, CutRoute* pipeRoute = nullptr);

// Whether the cut reading of the file at `path` should give the answer itself: the serial
// reading converts it whole, its bytes are UTF-8 and the markup scanner takes its text.
bool cutReadingShouldTake(const QString& path, const ItemSelection& selection);

// Writes the document at `path` to `copyPath` in `encoding` (a name Qt knows, such as "UTF-16"
// or "ISO-8859-1"), with a byte order mark where the encoding has one and its XML declaration
// naming it; empty where the document is not UTF-8, holds a character that the encoding lacks,
// or cannot be written.
QString encodedCopy(const QString& path, const QString& copyPath, const char* encoding);

// Converts the whole document at `path` on several threads and on one, in `format`. Empty when
// the threads give no answer (`route` says FellBack) or the same bytes as one thread; else what
// differs. The threads take documents whose translation fits in `jsonSizeLimit` bytes. Both write
// the members that `listed` names as lists.
QString wholeDisagreement(const QString& path, QJsonDocument::JsonFormat format,
    CutRoute* route = nullptr, CuttingLimits limits = {},
    std::size_t jsonSizeLimit = tavren::maxJsonTextSize, const tavren::ListedNames& listed = {});

#endif // TAVREN_CUT_COMPARISON_H

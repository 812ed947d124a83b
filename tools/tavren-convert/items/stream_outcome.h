// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_STREAM_OUTCOME_H
#define TAVREN_CONVERT_STREAM_OUTCOME_H

#include "items/route.h"
#include "reading/exit_status.h"

#include <QtCore/QString>

// How streaming one document ended: Converted, or the first failure and its line.
struct StreamOutcome {
    ExitStatus status = Converted;
    QString error; // one line without its line break; empty when converted
    qint64 items = 0; // the elements that the selection chose
    // Whether Qt's reader stopped at a fault of the text, which nothing further in the document
    // outranks but bytes that do not decode (an item's refusal and the checks at the end are
    // outranked by such a fault further on).
    bool readerFault = false;
    Route route = Route::Serial; // the reading that began
    // Whether a cut reading gave way, at a fault or a construct it does not take, to Qt's reader
    // alone, which read on from after the last batch delivered.
    bool resumed = false;
};

#endif // TAVREN_CONVERT_STREAM_OUTCOME_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CAPTURED_LINES_H
#define TAVREN_CAPTURED_LINES_H

#include "items/stream_outcome.h"
#include "output/standard_output.h"

#include <QtCore/QByteArray>

#include <functional>

// How a run of the command's streaming went, and the lines it wrote.
struct CapturedRun {
    StreamOutcome outcome;
    QByteArray lines;
};

// Runs `stream` with standard output, where the lines go, in a file in memory.
CapturedRun withCapturedLines(const std::function<StreamOutcome(LineOutput&)>& stream);

#endif // TAVREN_CAPTURED_LINES_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_STANDARD_STREAMS_H
#define TAVREN_CONVERT_STANDARD_STREAMS_H

// Which of standard input and output the command was started without.
struct ClosedStreams {
    bool input = false;
    bool output = false;
};

// Holds each closed standard descriptor (0, 1 and 2) open on /dev/null, so that the next file
// Qt or the command opens does not take its number and get read or written as that stream. To
// be called first, before anything opens a file.
ClosedStreams reserveClosedStandardStreams();

#endif // TAVREN_CONVERT_STANDARD_STREAMS_H

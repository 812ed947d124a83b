// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_EXIT_STATUS_H
#define TAVREN_CONVERT_EXIT_STATUS_H

// Ordered by severity: a run of several files exits with the worst of them.
enum ExitStatus {
    Converted = 0,
    NotConverted = 1, // the input is not XML that converts
    CannotRun = 2, // a wrong option, an unreadable file or output that cannot be written
    // A plan that the ranges scanned on other machines cannot give, which --plan alone makes.
    RangesDoNotJoin = 3,
};

#endif // TAVREN_CONVERT_EXIT_STATUS_H

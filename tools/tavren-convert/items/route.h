// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ROUTE_H
#define TAVREN_CONVERT_ROUTE_H

// The ways a document is read. Each gives the same answer; they differ in speed and memory.
enum class Route {
    // Items: Qt's reader reads the whole text on one thread and hands the items to the threads.
    Serial,
    // Items: the markup scanner cuts them from a regular UTF-8 file's mapped bytes.
    FileCut,
    // Items: the same from the decoded text of a pipe, another encoding or a part, held in a
    // window as it arrives.
    StreamCut,
    // A whole document: its root's children cut from the file and converted on threads.
    WholeOnThreads,
    // A whole document read and converted on one thread.
    WholeOnOneThread,
};

#endif // TAVREN_CONVERT_ROUTE_H

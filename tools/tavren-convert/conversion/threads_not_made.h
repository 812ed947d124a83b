// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_THREADS_NOT_MADE_H
#define TAVREN_CONVERT_THREADS_NOT_MADE_H

#include <QtCore/QString>

#include <system_error>

// The line that says the system would not make the threads asked for: a limit of the machine,
// not a fault of the document.
QString threadsNotMade(int threads, const std::system_error& error);

#endif // TAVREN_CONVERT_THREADS_NOT_MADE_H

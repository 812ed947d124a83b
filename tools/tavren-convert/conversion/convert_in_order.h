// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_CONVERT_IN_ORDER_H
#define TAVREN_CONVERT_CONVERT_IN_ORDER_H

#include "conversion/convert_file.h"

#include <QtCore/QStringList>

#include <functional>

// Converts the files on up to `threads` threads and hands each result to `deliver` on the
// calling thread, in the files' order, so that what is written does not depend on the number
// of threads. `progress` is called with the number of files done after each result and now and
// then while one is awaited. Stops early, once the running conversions end, when `deliver` returns
// false. Returns why the threads could not be made, and then delivers nothing; else empty. The
// members that `listed` names are written as lists.
QString convertInOrder(const QStringList& files, int threads, QJsonDocument::JsonFormat format,
    const std::function<bool(Conversion&&)>& deliver,
    const std::function<void(qsizetype done)>& progress, const tavren::ListedNames& listed = {});

#endif // TAVREN_CONVERT_CONVERT_IN_ORDER_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_CONVERT_FILE_H
#define TAVREN_CONVERT_CONVERT_FILE_H

#include "items/route.h"
#include "reading/exit_status.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QString>

#include <listed_names.h>

// What converting one file gives: its JSON text, or the line that says why there is none.
struct Conversion {
    ExitStatus status = Converted;
    QByteArray json; // ends with a line break; empty unless converted
    QString error; // one line without its line break; empty when converted
    Route route = Route::WholeOnOneThread;
};

// How a whole document's JSON is written: its layout, and the members written as lists.
struct OutputFormat {
    QJsonDocument::JsonFormat layout = QJsonDocument::Indented;
    tavren::ListedNames listed;
};

// Reads, decodes and converts one file ("-" is standard input), the members that `listed` names
// written as lists. Safe to call from any thread. Throws std::bad_alloc when memory runs out.
Conversion convertFile(
    const QString& path, QJsonDocument::JsonFormat format, const tavren::ListedNames& listed = {});

#endif // TAVREN_CONVERT_CONVERT_FILE_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_EVERY_DOCUMENT_H
#define TAVREN_EVERY_DOCUMENT_H

#include "document_list.h"
#include "items/item_selection.h"

#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QPair>
#include <QtCore/QString>

Q_DECLARE_METATYPE(ItemSelection)

// Which selections by name at any depth each document gets besides: "//NAME" with the name of
// its first element at depth 2, and "/ROOT//NAME" with its root's and that of its first
// element at depth 3, so that items stand below elements that hold them and beside others.
enum class ByName { No, Yes };

// Adds a row to the current Qt Test table for each document in `directory` (and below it, up to
// `limit` of them) and selection, named after `label`; with `listing`, one more for each with
// the selection writing the namesToList of the document as lists.
void addDocuments(const QString& directory, const QString& label,
    const QList<QPair<QString, ItemSelection>>& selections, int limit = -1,
    ByName byName = ByName::No, bool listing = false);

// Adds the columns "path" and "selection" to the current Qt Test table, and a row for each
// selection of every document of projectDocuments (the first 300 of /usr/share's, the seeds of
// the stream corpus read from their first byte, a row with an empty path when the benchmark
// documents are absent); with `listing`, each selection a second time with its document's
// namesToList written as lists.
void addEveryDocument(const QList<QPair<QString, ItemSelection>>& selections,
    ByName byName = ByName::No, bool listing = false);

// The selections by name of the document at `path` (see ByName), as far as its elements read.
QList<QPair<QString, ItemSelection>> byNameSelections(const QString& path);

#endif // TAVREN_EVERY_DOCUMENT_H

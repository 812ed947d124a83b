// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_CONVERSION_H
#define TAVREN_CONVERT_ITEM_CONVERSION_H

#include "exit_status.h"
#include "items/text_window.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qt_json_assembly.h>

#include <memory>
#include <vector>

struct ItemBatch;

// An ancestor of the items that Qt's reader cuts, shared by the jobs of every item under it, so
// that its start tag is neither copied nor read again for each item.
struct ItemAncestor {
    std::shared_ptr<const ItemAncestor> parent; // null for the root
    QString tag; // its start tag with its name and namespace declarations alone
    QString name; // its qualified name
    // Of its and its ancestors' start and end tags with their names alone.
    qsizetype namedSize;
    int depth; // 1 for the root
};

// One item of a streamed document, ready to convert on its own: as if from a small document made
// of the whole document's DOCTYPE, the item's ancestors' start tags as written, the item as
// written, and the ancestors' end tags. So entities and namespace prefixes declared outside the
// item resolve, and depth counts from the root, as in the whole document.
struct ItemJob {
    QString doctype; // shared with the reader, which holds it
    std::shared_ptr<const ItemAncestor> parent; // null for the root
    TextSpan item;
    QString name; // the item's qualified name
    // Whether the reader's own reading of the document, with the whole document's check of what
    // Qt's reader lets pass, stands for the small document's check: true unless the item nests
    // deeper than that check takes.
    bool checkedByReader = false;
    QString position; // "FILE:LINE:COLUMN" of the item's start tag in the whole document
    // Set instead of all the above for items that were cut from the bytes and are checked
    // together; see batch_conversion.h.
    std::shared_ptr<const ItemBatch> batch;
    // The result waits until ItemPipeline::release() has been given at least this.
    qint64 releasedBy = 0;
};

// What converting an item gives: its line, or why there is none.
struct ItemResult {
    ExitStatus status = Converted;
    QByteArray line; // {"NAME":VALUE} and a line break; empty unless converted
    QString error; // one line without its line break; empty when converted
    qint64 lines = 1; // in `line`, which for a batch holds a line for each item it chose
    // For a batch of a whole document's root's children, their values in place of lines.
    tavren::WrittenChildren values {};
};

// Converts the item as parse would and takes its value out of the small document's: what the
// whole document's tree holds for it, the ancestors' attributes left out. Where the reader's
// reading stands for the check, the item is translated in its ancestors' names alone, without
// the DOCTYPE and the namespace declarations, which leave nothing in its value; otherwise, and
// wherever that gives no line, the small document is checked as parse checks it and written
// straight from its translation, or by parse and Qt's JSON classes where the direct writer is
// unsure, which gives the message of an item that does not convert. A batch goes to convertBatch.
// Safe on any thread.
ItemResult convertItem(const ItemJob& job);

#endif // TAVREN_CONVERT_ITEM_CONVERSION_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_JOBS_H
#define TAVREN_CONVERT_ITEM_JOBS_H

#include "items/text_window.h"
#include "reading/exit_status.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qt_json_assembly.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // Set instead of all the above for a whole document, one of several files converted each
    // on one thread: its path, and the layout of its JSON, which its result's line holds.
    QString file;
    QJsonDocument::JsonFormat format = QJsonDocument::Indented;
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

// An element above the item depth, as the small documents of the items under it need it. Each
// is made once and shared by every batch that holds items under it and by the elements below
// it, so that a long namespace declaration on the root is held once, whatever the number of
// parents under it.
struct BatchAncestor {
    std::shared_ptr<const BatchAncestor> parent; // null for the root
    std::size_t begin; // its '<' in the document, which tells it from every other element
    std::string checked; // its start tag with its name and namespace declarations as written
    std::string_view name; // its qualified name as written, in the document's bytes
    // The bytes of its and its ancestors' start tags as `checked` holds them and their end tags.
    std::size_t wrappingSize;
    // The same with names alone, as in the items' translation.
    std::size_t namedSize;
    std::size_t depth; // 1 for the root
    // Whether its or an ancestor's `checked` tag may refer to an entity of the DOCTYPE.
    bool refersToEntity;
};

// The elements that open between an item under `from` and the next under `to`, outermost
// first; as many close first, innermost first. Both are at the same depth (null for none).
std::vector<const BatchAncestor*> ancestorsOpened(
    const BatchAncestor* from, const BatchAncestor* to);

// An element at the item depth, as cut from the document's bytes.
struct BatchItem {
    std::size_t begin; // its '<'
    std::size_t end; // after its end tag
    std::size_t nameSize; // its qualified name follows the '<'
    bool chosen; // whether the selection chose it; the others are only checked
    std::size_t parent; // into ItemBatch::parents
};

// Consecutive elements at the item depth, under one parent or several, cut from a document's
// UTF-8 bytes without reading them, to be checked as one small document and converted each
// alone.
struct ItemBatch {
    std::string_view text; // the whole document's bytes, which outlive the batch
    std::string_view declaration; // the XML declaration as written; empty without one
    std::string_view doctype; // as written; empty without one
    // Where not empty, the batch's check reads "<!DOCTYPE NAME>" in the DOCTYPE's place, since
    // nothing of the batch refers to what it declares (see doctype_stand_in.h).
    std::string_view doctypeStandInName;
    // The items' parents in document order, each once; null for items that are the root.
    std::vector<std::shared_ptr<const BatchAncestor>> parents;
    std::vector<BatchItem> items;
    std::size_t bytes = 0; // of the items
    std::size_t largestItem = 0; // in bytes
    // Of what the small document holds besides the items, which each batch copies and reads
    // again: the DOCTYPE and the ancestors' start and end tags.
    std::size_t wrappingBytes = 0;
    // Set for the root's children of a whole document: each item's value is written in this
    // layout, for assembleQtJsonDocument, rather than its line.
    std::optional<tavren::JsonLayout> valueLayout;
};

// Where the readings hand the items they find, to be converted.
class ItemSink {
public:
    virtual ~ItemSink() = default;
    // False once nothing more is taken.
    virtual bool submit(ItemJob&& job) = 0;
};

#endif // TAVREN_CONVERT_ITEM_JOBS_H

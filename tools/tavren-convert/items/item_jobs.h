// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_JOBS_H
#define TAVREN_CONVERT_ITEM_JOBS_H

#include "reading/exit_status.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <listed_names.h>
#include <qt_json_assembly.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ItemBatch;

// One job of the pipeline: a batch of items of one document.
struct ItemJob {
    std::shared_ptr<const ItemBatch> batch; // see batch_conversion.h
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
    // Where its '<' lies in the document (in UTF-16 units where Qt's reader read it), which
    // tells it from every other element.
    std::size_t begin;
    std::string checked; // its start tag with its name and namespace declarations as written
    std::string_view name; // its qualified name as written, in `checked`
    // The bytes of its and its ancestors' start tags as `checked` holds them and their end tags.
    std::size_t wrappingSize;
    // The same with names alone, as in the items' translation.
    std::size_t namedSize;
    std::size_t depth; // 1 for the root
    // Whether its or an ancestor's `checked` tag may refer to an entity of the DOCTYPE.
    bool refersToEntity;
};

// The ancestor under `parent` (null for the root) whose '<' lies at `begin`, at `depth`, from its
// start tag as the batches check it, `checked`: "<", its qualified name of `nameSize` bytes, and
// its namespace declarations alone.
std::shared_ptr<const BatchAncestor> madeAncestor(std::shared_ptr<const BatchAncestor> parent,
    std::size_t begin, std::string checked, std::size_t nameSize, std::size_t depth);

// The elements that open between an item under `from` and the next under `to` (null for
// none), outermost first; before them, those of `from` up to the first that `to` shares close,
// innermost first. Items chosen by name at any depth have parents at different depths.
std::vector<const BatchAncestor*> ancestorsOpened(
    const BatchAncestor* from, const BatchAncestor* to);
// The element that `from` and `to` are both in, themselves included; null for none.
const BatchAncestor* sharedAncestor(const BatchAncestor* from, const BatchAncestor* to);

// An element at the item depth, as cut from the document's bytes.
struct BatchItem {
    std::size_t begin; // its '<'
    std::size_t end; // after its end tag
    std::size_t nameSize; // its qualified name follows the '<'
    bool chosen; // whether the selection chose it; the others are only checked
    std::size_t parent; // into ItemBatch::parents
};

// What Qt's reader knows of an item it read.
struct ReadItem {
    QString position; // "FILE:LINE:COLUMN" of its start tag in the whole document
    // Whether the reader's reading of the document, with the refusals beyond it, stands for
    // the item's own check: true unless the item nests deeper than that check takes.
    bool checkedByReader;
};

// Consecutive items of a document, under one parent or several, converted each alone. Either
// cut from the document's UTF-8 bytes without reading them, to be checked as one small
// document first; or read by Qt's reader, which checked them in the document, in their UTF-8
// bytes, each named in the messages by its position.
struct ItemBatch {
    // The whole document's bytes, which outlive the batch; or, for items that Qt's reader
    // read, `heldText`.
    std::string_view text;
    std::string heldText; // the read items' bytes, one after another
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
    // The members written as lists: the selection's, which outlives the batch.
    const tavren::ListedNames* listed = nullptr;
    // One for each item, where Qt's reader read them; empty where they were cut.
    std::vector<ReadItem> readItems;
    // The DOCTYPE that `doctype` views, where Qt's reader read it, shared by the batches.
    std::shared_ptr<const std::string> heldDoctype;
};

// Where the readings hand the items they find, to be converted.
class ItemSink {
public:
    virtual ~ItemSink() = default;
    // False once nothing more is taken.
    virtual bool submit(ItemJob&& job) = 0;
};

#endif // TAVREN_CONVERT_ITEM_JOBS_H

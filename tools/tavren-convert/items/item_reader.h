// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_ITEM_READER_H
#define TAVREN_CONVERT_ITEM_READER_H

#include "items/doctype_finder.h"
#include "items/item_jobs.h"
#include "items/item_selection.h"
#include "items/stream_outcome.h"
#include "items/text_device.h"
#include "items/text_position.h"
#include "items/text_window.h"
#include "reading/text_source.h"

#include <reader_refusals.h>

#include <QtCore/QXmlStreamReader>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What stands in for the items of a text in which each was replaced by an empty element:
// told of each element at the item depth that the reader meets, it says whether one of its
// own stands there.
class PlaceholderCheck {
public:
    virtual ~PlaceholderCheck() = default;
    // The element from `start` to `end` in the text; false when it is no placeholder.
    virtual bool passed(qint64 start, qint64 end) = 0;
    // Whether the next placeholder not passed begins at `start`: where items stand at any
    // depth, their depth does not tell a placeholder from an element of the text.
    virtual bool standsAt(qint64 start) const = 0;
};

// Reads a document's text with Qt's reader, pulling it from `input`, and hands the elements that
// `selection` chooses to `pipeline` in batches, each as it ends or, at the latest, before the
// reader asks for more text. With `placeholders`, the text is one
// whose items were taken out and converted elsewhere: every element at the item depth is only
// shown to `placeholders`, and the reader checks the rest as it checks any document.
class ItemReader {
public:
    ItemReader(const QString& path, const ItemSelection& selection, TextSource& input,
        ItemSink& pipeline, std::function<bool()> beforeRead, const std::atomic<bool>& itemRefused,
        std::function<void(qint64, qint64)> progress, PlaceholderCheck* placeholders = nullptr);

    // For a text that is a frame of a document, whose positions are to be named as the
    // document's.
    void shiftPositions(const PositionShift& frame) { shift = frame; }
    // The frame's first element at the item depth stands for an item of the document's that
    // was converted before: it is read past.
    void leaveOutFramedItem() { framedItemsLeft = 1; }

    StreamOutcome run();
    qint64 itemsFound() const { return items; }

private:
    std::optional<QByteArray> nextPiece();
    std::optional<QByteArray> readPiece();
    void forgetTextRead();
    qint64 lastStartTagOpen() const;
    // Whether text that the document is refused for lies before `end`.
    bool refusedBefore(qint64 end) const
    {
        return refusals.refused() && refusals.refusedAt() < end;
    }
    // Gathers the item that ends at `end` into the batch that goes next; true once it is full.
    bool gather(qint64 end);
    // Hands the batch gathered so far to the pipeline. False where delivery stopped for a
    // reason other than an item that the document refuses: the reading then ends.
    bool submitBatch();
    StreamOutcome read();
    StreamOutcome failAt(qint64 line, qint64 column, const QString& message) const;
    // Where the frame ends inside a comment: finds in `piece` the first "--" after the frame.
    void findCommentDashes(QStringView piece, qint64 pieceStart);
    QString positionOf(qint64 tagStart, qint64 end) const;
    TextPosition shifted(TextPosition inText, qint64 lineStart) const;
    bool within(int elementDepth) const;
    bool startElement(qint64 end);
    bool endElement(qint64 end);

    const QString source;
    const ItemSelection& selection;
    const int itemDepth;
    const bool anyDepth; // items of a name at any depth, not at itemDepth alone
    ItemSink& pipeline;
    const std::function<bool()> beforeRead;
    const std::atomic<bool>& itemRefused;
    const std::function<void(qint64, qint64)> progress; // may be empty
    PlaceholderCheck* const placeholders;
    std::optional<PositionShift> shift;
    int framedItemsLeft = 0;

    TextSource& input;
    TextDevice device;
    QXmlStreamReader reader;
    TextWindow window;
    bool firstPiece = true;
    bool deliveryStopped = false;
    // Once an item is refused or the document is, no more items go: the rest is read only to
    // find the fault that the whole document would name.
    bool submitting = true;
    // The failure for an element that an entity's text makes at item depth or above.
    std::optional<StreamOutcome> cannotStream;
    // What Qt's reader lets pass that the document is refused for.
    tavren::ReaderRefusals refusals;

    DoctypeFinder doctypeFinder;
    std::shared_ptr<const std::string> doctype; // as written, in UTF-8; null without one
    bool doctypeSeen = false;
    // The innermost open element above the item depth, whose start tag, with its name and
    // namespace declarations alone, the items under it share.
    std::shared_ptr<const BatchAncestor> parent;
    std::shared_ptr<ItemBatch> batch; // the items read and not handed over yet
    QStringList names;
    int depth = 0;
    qint64 itemStart = -1; // -1 outside an item
    int itemElementDepth = 0; // the item's depth, while in one
    int deepestInItem = 0; // the depth of its deepest element so far, counted from the root
    qint64 items = 0; // the elements that the selection chose
    QString itemPosition;
    // Where the last token ended, and Qt's column there.
    qint64 lastEnd = 0;
    qint64 lastColumn = 0;
    // Of the first "--" after a frame that ends inside a comment, -1 while none is read.
    qint64 commentDashes = -1;
    bool afterDash = false; // the text so far ends in "-"
};

#endif // TAVREN_CONVERT_ITEM_READER_H

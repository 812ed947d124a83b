// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_SKELETON_SOURCE_H
#define TAVREN_CONVERT_SKELETON_SOURCE_H

#include "items/cutting_limits.h"
#include "items/document_bytes.h"
#include "items/item_jobs.h"
#include "items/item_reader.h"
#include "items/item_selection.h"
#include "items/markup_scanner.h"
#include "items/outside_runs.h"
#include "items/resumption.h"
#include "reading/text_source.h"

#include <QtCore/QStringDecoder>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The text that Qt's reader checks of a document whose items are cut from its bytes by the
// markup scanner: the document with each element at the item depth replaced by "<_/>", and
// items with nothing but white space between them by one, since white space after an element
// changes nothing that a check finds. Each
// piece that the reader pulls scans the bytes on, and the items cut on the way go to `submit`
// in batches; a batch's result is to be released once the reader has passed the placeholders
// of all its items, which it tells passed().
class SkeletonSource : public TextSource, public PlaceholderCheck, private ScanSink {
public:
    // `bytes` outlive the source and the batches; their text is read as it arrives.
    SkeletonSource(DocumentBytes& bytes, const ItemSelection& selection,
        std::function<bool(ItemJob&&)> submit, CuttingLimits limits = {});

    // For a whole document, whose items are the root's children: their values are written in
    // `layout`, and `skeleton` gets the document with each of them replaced by an empty element
    // of its name, whose translation holds the rest of the tree; `doctypeEnd` where the DOCTYPE
    // ends in it, in bytes (0 without one), which is where it ends in the text.
    void writeValues(tavren::JsonLayout layout, std::string& skeleton, std::size_t& doctypeEnd);

    // Called while a long run outside the items is scanned through to give Qt's reader a
    // piece, as it would be between two pieces.
    void whileShortening(std::function<void()> step) { shortening = std::move(step); }

    std::optional<DecodedPiece> next() override;
    ExitStatus failureStatus() const override { return status; }
    const QString& failure() const override { return reason; }
    qint64 bytesRead() const override { return bytes.inputRead(scanner.position()); }
    qint64 size() const override { return bytes.inputSize(); }

    bool passed(qint64 start, qint64 end) override;
    bool standsAt(qint64 start) const override
    {
        return !placeholders.empty() && placeholders.front().start == start;
    }
    // The items whose placeholders have passed so far, and so the batches that may be
    // released.
    qint64 itemsPassed() const { return passedCount; }
    // Whether the scanner read the whole text and the reader passed each of its placeholders.
    bool complete() const;
    // What must stay at hand of the text before what is needed: the declaration, the DOCTYPE,
    // and the start tags of the open elements, which the batches read again.
    std::vector<KeptSpan> keptSpans() const;
    // The elements that the selection chose.
    qint64 chosen() const { return chosenCount; }
    // Where in the text the bytes begin that the batches not delivered yet may still read, once
    // the first `delivered` batches are; what lies before is no more needed but for the
    // DOCTYPE, which is short and read again.
    std::size_t neededFrom(qint64 delivered);
    // Where the reading goes on from once the first `delivered` batches are, and no more: after
    // their last item or, in a text that cannot be read again, amid a long run outside the
    // items past it, once all before has read without a fault (so that the run's bytes need not
    // be held). Its position and its byte in the input are the caller's to give. Nothing when
    // none is.
    std::optional<Resumption> resumption(qint64 delivered);
    // Where that resumption begins in the text, 0 for none.
    std::size_t resumableFrom(qint64 delivered);

private:
    void outside(std::size_t begin, std::size_t end) override;
    void item(std::size_t begin, std::size_t end, std::string_view name) override;
    void closeBatch();
    std::size_t fixedShare(bool wholeDoctype);
    std::size_t batchBytes() const;
    // The items' parent as the scanner stands, null at depth 1.
    const std::shared_ptr<const BatchAncestor>& currentParent();
    std::optional<DecodedPiece> fail(ExitStatus failed, const QString& why);
    // Scans a piece's worth on; false at the end, or where the reading fails.
    bool scanOn();
    // Waits for more of the text where the scanner needs it; false when none can come.
    bool growText();

    DocumentBytes& bytes;
    std::string_view text;
    std::string_view declaration; // the XML declaration that begins the text; empty without
    const ItemSelection& selection;
    const std::function<bool(ItemJob&&)> submit;
    const CuttingLimits limits;
    MarkupScanner scanner;
    std::size_t stuckAt = std::size_t(-1); // the scanner's position when the text last grew
    MarkupScanner::Status scanStatus = MarkupScanner::Status::Going;
    QStringDecoder decoder;
    ExitStatus status = Converted;
    QString reason;

    QByteArray takePiece();
    // Appends `bytes` of the skeleton to `piece`, shortened, and counts what went in.
    void appendShortened(std::string_view bytes, QByteArray& piece);
    OutsideRuns runs;
    std::function<void()> shortening;

    // What the scans cut and the reader has not been given yet, in order: text outside the
    // items, or a placeholder for the items from `begin` on.
    struct Segment {
        std::size_t begin;
        std::size_t end;
        qint64 items; // 0 for text
    };
    std::deque<Segment> segments;
    qint64 pieceUnits = 0; // of the piece being taken, in UTF-16 units
    qint64 skeletonUnits = 0; // of the pieces given before it
    struct Placeholder {
        qint64 start; // in the skeleton
        qint64 items; // that it stands for
    };
    std::deque<Placeholder> placeholders; // not passed yet
    bool afterPlaceholder = false; // nothing but white space since the last one
    qint64 itemCount = 0;
    qint64 passedCount = 0;
    qint64 chosenCount = 0;

    // The scanner's ancestors as the batches hold them, root first, as of `chainAncestry`.
    std::vector<std::shared_ptr<const BatchAncestor>> chain;
    const std::shared_ptr<const BatchAncestor> noParent; // for items that are the root
    std::uint64_t chainAncestry = 0;
    bool chainKnown = false;
    QStringList ancestorNames; // for a selection by path
    std::shared_ptr<ItemBatch> batch;
    std::size_t batchFixedBytes = 0; // its fixedShare() when it began
    // The DOCTYPE's name where a batch may read it in its place, once the first item is met.
    bool doctypeExamined = false;
    std::string_view doctypeStandInName;
    // Whether the batch closed last read the DOCTYPE whole, so the next scan cuts as much.
    bool lastBatchReadDoctype = true;
    std::optional<tavren::JsonLayout> valueLayout;
    std::string* translationSkeleton = nullptr;
    std::size_t* translationDoctypeEnd = nullptr;
    struct SubmittedBatch {
        std::size_t begin; // of its first item
        std::size_t end; // of its last
        std::shared_ptr<const BatchAncestor> parent; // its last item's
        qint64 chosenThrough; // the items chosen up to its end
    };
    // Forgets the batches before the first `delivered`, keeping the last of them.
    void forgetDelivered(qint64 delivered);
    // The declaration, the DOCTYPE read so far and the start tags of `parent` and its
    // ancestors, root first.
    QByteArray contextFrame(const BatchAncestor* parent) const;
    std::size_t resumptionOffset() const;
    // Amid a long run outside the items, with every item cut so far delivered: moves where the
    // reading would resume to here, once the text from where it would resume now reads without
    // a fault; further on in the same run, it moves on unchecked.
    void resumeAmidRun();
    // Whether `frame`, then the text from `from` to `to`, reads as the start of a document
    // would, with nothing that Qt's reader or its refusals find wrong (as yet).
    bool readsWithoutFault(const QByteArray& frame, std::size_t from, std::size_t to) const;
    struct RunPoint {
        std::size_t offset; // of a byte of the run, after one
        qint64 run; // the runs begun before it, its own among them
        qint64 chosenThrough;
        QByteArray frame;
        bool framedRoot;
        qint64 commentLines; // before it in the comment that it lies in, else -1
    };
    // The line breaks in the comment that the run lies in before `point`, else -1.
    qint64 commentLinesBefore(std::size_t point) const;
    std::optional<RunPoint> runPoint;
    // Where a resumption was from when the text from it was found faulty: it is not read again.
    std::size_t faultyFrom = std::size_t(-1);
    std::size_t fedTo = 0; // the text's bytes given to `runs`
    std::deque<SubmittedBatch> batchesOut; // submitted and not known delivered
    std::optional<SubmittedBatch> lastDelivered;
    qint64 batchesForgotten = 0; // taken off batchesOut
};

#endif // TAVREN_CONVERT_SKELETON_SOURCE_H

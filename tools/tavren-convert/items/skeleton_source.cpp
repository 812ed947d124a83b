// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/skeleton_source.h"

#include "items/doctype_stand_in.h"
#include "items/text_position.h"
#include "reading/xml_declaration.h"
#include "reading/xml_decoding.h"

#include <reader_refusals.h>

#include <QtCore/QXmlStreamReader>

#include <algorithm>

namespace {

const char placeholder[] = "<_/>";
// A batch holds at least this many times the size of its DOCTYPE and first ancestors' tags in
// items.
constexpr std::size_t doctypeShare = 4;
constexpr qint64 placeholderSize = sizeof placeholder - 1;
// The text that a resumption amid a run passes over is read to check it this much at a time.
constexpr std::size_t checkedPieceBytes = 1024 * 1024;

bool isWhiteSpace(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

// "</NAME>"
std::size_t endTagSize(std::string_view name) { return name.size() + 3; }

} // namespace

SkeletonSource::SkeletonSource(DocumentBytes& bytes, const ItemSelection& selection,
    std::function<bool(ItemJob&&)> submit, CuttingLimits limits)
    : bytes(bytes)
    , text(bytes.text())
    , selection(selection)
    , submit(std::move(submit))
    , limits(limits)
    , scanner(text, selection.depth(), bytes.complete(), selection.soughtName())
    , decoder(QStringConverter::Utf8, documentDecodingFlags)
{
    // The batches' small documents carry it, since what it says (standalone="yes" above all)
    // changes what the check of their DOCTYPE and items allows.
    const XmlDeclaration read = readXmlDeclaration(
        QByteArrayView(text.data(), qMin(qsizetype(text.size()), xmlDeclarationRoom)));
    if (read.reading == XmlDeclaration::Reading::Read)
        declaration = text.substr(0, std::size_t(read.size));
}

void SkeletonSource::writeValues(
    tavren::JsonLayout layout, std::string& skeleton, std::size_t& doctypeEnd)
{
    valueLayout = layout;
    translationSkeleton = &skeleton;
    translationDoctypeEnd = &doctypeEnd;
}

std::optional<DecodedPiece> SkeletonSource::fail(ExitStatus failed, const QString& why)
{
    status = failed;
    reason = why;
    scanStatus = MarkupScanner::Status::Declined;
    return std::nullopt;
}

std::optional<DecodedPiece> SkeletonSource::next()
{
    QByteArray piece;
    // A piece of a long run may shorten to nothing.
    while (piece.isEmpty()) {
        while (segments.empty()) {
            if (scanOn())
                continue;
            if (status != Converted)
                return std::nullopt;
            // The end of a run that the text ends in.
            pieceUnits = 0;
            appendShortened({}, piece);
            if (piece.isEmpty())
                return std::nullopt;
            break;
        }
        if (!piece.isEmpty())
            break;
        piece = takePiece();
        if (piece.isEmpty() && shortening) {
            resumeAmidRun();
            shortening();
        }
    }
    QString decoded = decoder(piece);
    if (decoder.hasError() || decoded.size() != pieceUnits)
        return fail(NotConverted, QStringLiteral("bytes that are not UTF-8"));
    skeletonUnits += pieceUnits;
    return DecodedPiece { std::move(decoded), std::move(piece) };
}

bool SkeletonSource::scanOn()
{
    if (scanStatus == MarkupScanner::Status::NeedsMore && !growText()) {
        fail(NotConverted, QStringLiteral("a construct too long to hold"));
        return false;
    }
    if (scanStatus != MarkupScanner::Status::Going)
        return false;
    // A scan cuts a batch's worth of items at least, since each closes its batches.
    std::size_t budget
        = std::max(limits.bytesPerPiece, doctypeShare * fixedShare(lastBatchReadDoctype));
    const std::size_t from = scanner.position();
    const bool beforeItems = itemCount == 0;
    scanStatus = scanner.scan(budget, *this);
    // Text at hand is scanned on in the same batches, so that an input that arrives in short
    // reads makes no more batches (each of which reads the DOCTYPE again) than one read at
    // once; but before the reading waits for the input, the batches close, so that their lines
    // go out first.
    bool extended = !beforeItems;
    for (;;) {
        const std::size_t scanned = scanner.position() - from;
        const std::string_view doctype = scanner.doctype();
        if (!extended && !doctype.empty()) {
            // Qt's reader is about to read the DOCTYPE, which may take it long: the scan goes on
            // past it over several times its size, for the threads to convert the items there
            // meanwhile.
            extended = true;
            const auto doctypeEnd = std::size_t(doctype.data() - text.data()) + doctype.size();
            budget = std::max(budget,
                (doctypeEnd > from ? doctypeEnd - from : 0)
                    + std::max(budget, doctypeShare * doctype.size()));
        }
        if (scanned >= budget)
            break;
        if (scanStatus == MarkupScanner::Status::NeedsMore) {
            if (bytes.wouldWait())
                break;
            if (!growText()) {
                fail(NotConverted, QStringLiteral("a construct too long to hold"));
                return false;
            }
        } else if (scanStatus != MarkupScanner::Status::Going || !beforeItems) {
            break;
        }
        scanStatus = scanner.scan(budget - scanned, *this);
        if (scanStatus == MarkupScanner::Status::Going && scanner.position() - from == scanned)
            break;
    }
    if (scanStatus == MarkupScanner::Status::Declined) {
        fail(NotConverted, QStringLiteral("the scanner does not take the text"));
        return false;
    }
    // Each scan's batches go before its placeholders, so that once the reader has passed a
    // placeholder its batch may be released.
    closeBatch();
    afterPlaceholder = false;
    // All before the first item lies outside the items, so the DOCTYPE stands in the skeleton
    // where it stands in the text.
    const std::string_view doctype = scanner.doctype();
    if (translationDoctypeEnd && !doctype.empty())
        *translationDoctypeEnd = std::size_t(doctype.data() - text.data()) + doctype.size();
    return status == Converted;
}

bool SkeletonSource::growText()
{
    // Whatever comes first is taken, so that each end tag is read as soon as it arrives; but a
    // construct that is still cut short then waits until its text has doubled, so that a long
    // one is scanned again a few times, not once per read.
    const std::size_t at = scanner.position();
    const std::size_t pending = text.size() - at;
    if (pending > limits.largestHeldConstruct)
        return false;
    bytes.grow(at == stuckAt ? std::max<std::size_t>(pending, 1) : 1);
    stuckAt = at;
    text = bytes.text();
    scanner.extend(text, bytes.complete());
    // The batch being cut holds items that lie past the text it was begun in.
    if (batch)
        batch->text = text;
    scanStatus = MarkupScanner::Status::Going;
    return true;
}

// The next piece of the skeleton from what the scans cut: a comment or a run of text outside
// the items, however long, goes a piece at a time, so that none is held whole here.
QByteArray SkeletonSource::takePiece()
{
    QByteArray piece;
    pieceUnits = 0;
    while (!segments.empty() && std::size_t(piece.size()) < limits.bytesPerPiece) {
        Segment& segment = segments.front();
        if (segment.items > 0) {
            // What a run held back goes before the placeholder that ends it.
            appendShortened({}, piece);
            placeholders.push_back({ skeletonUnits + pieceUnits, segment.items });
            appendShortened(std::string_view(placeholder, placeholderSize), piece);
            segments.pop_front();
            continue;
        }
        std::size_t size = std::min(segment.end - segment.begin,
            std::max<std::size_t>(limits.bytesPerPiece - std::size_t(piece.size()), 1));
        // A piece ends between characters.
        while (segment.begin + size < segment.end
            && (static_cast<unsigned char>(text[segment.begin + size]) & 0xC0) == 0x80)
            ++size;
        appendShortened(text.substr(segment.begin, size), piece);
        segment.begin += size;
        fedTo = segment.begin;
        if (segment.begin == segment.end)
            segments.pop_front();
    }
    return piece;
}

void SkeletonSource::appendShortened(std::string_view bytes, QByteArray& piece)
{
    const qsizetype before = piece.size();
    if (bytes.empty())
        runs.finish(piece);
    else
        runs.feed(bytes, piece);
    pieceUnits += utf16Units(
        std::string_view(piece.constData() + before, std::size_t(piece.size() - before)));
}

void SkeletonSource::outside(std::size_t begin, std::size_t end)
{
    const std::string_view bytes = text.substr(begin, end - begin);
    if (translationSkeleton)
        *translationSkeleton += bytes;
    if (afterPlaceholder && isWhiteSpace(bytes))
        return;
    afterPlaceholder = false;
    if (!segments.empty() && segments.back().items == 0 && segments.back().end == begin)
        segments.back().end = end;
    else
        segments.push_back({ begin, end, 0 });
}

const std::shared_ptr<const BatchAncestor>& SkeletonSource::currentParent()
{
    if (chainKnown && chainAncestry == scanner.ancestry())
        return chain.empty() ? noParent : chain.back();
    // An element still open has the ancestors it had, so only those below the deepest one kept
    // are made anew; the others stay shared with the batches already cut.
    const std::vector<OpenElement>& ancestors = scanner.ancestors();
    std::size_t kept = std::min(chain.size(), ancestors.size());
    while (kept > 0 && chain[kept - 1]->begin != ancestors[kept - 1].begin)
        --kept;
    chain.resize(kept);
    if (!selection.choosesEveryElement())
        ancestorNames.resize(qsizetype(kept));
    for (std::size_t level = kept; level < ancestors.size(); ++level) {
        const OpenElement& ancestor = ancestors[level];
        chain.push_back(madeAncestor(level == 0 ? nullptr : chain.back(), ancestor.begin,
            namespaceWrapping(text.substr(ancestor.begin, ancestor.tagEnd - ancestor.begin)),
            ancestor.name.size(), level + 1));
        if (!selection.choosesEveryElement())
            ancestorNames.append(
                QString::fromUtf8(ancestor.name.data(), qsizetype(ancestor.name.size())));
    }
    chainKnown = true;
    chainAncestry = scanner.ancestry();
    return chain.empty() ? noParent : chain.back();
}

void SkeletonSource::item(std::size_t begin, std::size_t end, std::string_view name)
{
    if (afterPlaceholder) {
        ++segments.back().items;
    } else {
        segments.push_back({ begin, end, 1 });
        afterPlaceholder = true;
    }
    ++itemCount;
    if (translationSkeleton) {
        *translationSkeleton += '<';
        *translationSkeleton += name;
        *translationSkeleton += "/>";
    }
    if (status != Converted)
        return;

    const std::shared_ptr<const BatchAncestor>& parent = currentParent();
    const std::size_t size = end - begin;
    if (!doctypeExamined) {
        doctypeExamined = true;
        doctypeStandInName = doctypeNameStandingIn(scanner.doctype());
    }
    const bool readsDoctype = doctypeStandInName.empty() || (parent && parent->refersToEntity)
        || mayReferToDeclaredEntity(text.substr(begin, size));
    // A batch that must read the DOCTYPE whole holds as much more as a batch that began so.
    if (batch && readsDoctype && !batch->doctypeStandInName.empty()) {
        batch->doctypeStandInName = {};
        const std::size_t more = fixedShare(true) - fixedShare(false);
        batch->wrappingBytes += more;
        batchFixedBytes += more;
    }
    // The tags of the ancestors that open before the item, and so close after it, in the
    // batch's small document.
    std::size_t opening = 0;
    const bool newParent = !batch || batch->parents.back() != parent;
    if (batch && newParent) {
        for (const BatchAncestor* ancestor :
            ancestorsOpened(batch->parents.back().get(), parent.get()))
            opening += ancestor->checked.size() + endTagSize(ancestor->name);
        if (batch->bytes + batch->wrappingBytes - batchFixedBytes + opening + size > batchBytes())
            closeBatch();
    } else if (batch
        && batch->bytes + batch->wrappingBytes - batchFixedBytes + size > batchBytes()) {
        closeBatch();
    }
    if (!batch) {
        batch = std::make_shared<ItemBatch>();
        batch->text = text;
        batch->declaration = declaration;
        batch->doctype = scanner.doctype();
        if (!readsDoctype)
            batch->doctypeStandInName = doctypeStandInName;
        batch->valueLayout = valueLayout;
        batch->listed = &selection.listed();
        batch->parents.push_back(parent);
        batch->wrappingBytes = fixedShare(readsDoctype);
        batchFixedBytes = batch->wrappingBytes;
    } else if (newParent) {
        batch->parents.push_back(parent);
        batch->wrappingBytes += opening;
    }
    bool chosen = true;
    if (!selection.choosesEveryElement()) {
        QStringList names = ancestorNames;
        names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        chosen = selection.chooses(names);
    }
    chosenCount += chosen;
    batch->items.push_back({ begin, end, name.size(), chosen, batch->parents.size() - 1 });
    batch->bytes += size;
    batch->largestItem = std::max(batch->largestItem, size);
}

void SkeletonSource::closeBatch()
{
    if (!batch)
        return;
    lastBatchReadDoctype = batch->doctypeStandInName.empty();
    batchesOut.push_back({ batch->items.front().begin, batch->items.back().end,
        batch->parents[batch->items.back().parent], chosenCount });
    ItemJob job;
    job.batch = std::move(batch);
    job.releasedBy = itemCount;
    batch.reset();
    if (!submit(std::move(job)))
        fail(CannotRun, QString());
}

// What each batch's small document holds whatever its items: the DOCTYPE, whole or by its name,
// and the first item's ancestors' tags, which the batch copies and Qt's reader reads again.
std::size_t SkeletonSource::fixedShare(bool wholeDoctype)
{
    const std::shared_ptr<const BatchAncestor>& parent = currentParent();
    const std::size_t doctype = wholeDoctype || doctypeStandInName.empty()
        ? scanner.doctype().size()
        : doctypeStandInSize(doctypeStandInName);
    return declaration.size() + doctype + (parent ? parent->wrappingSize : 0);
}

// So a batch holds several times that in items and in the tags of the parents that follow: a
// DOCTYPE or a namespace declaration of megabytes then costs a fraction more, not once per few
// items.
std::size_t SkeletonSource::batchBytes() const
{
    return std::max(limits.batchBytes, doctypeShare * batchFixedBytes);
}

bool SkeletonSource::passed(qint64 start, qint64 end)
{
    if (placeholders.empty() || placeholders.front().start != start
        || end != start + placeholderSize)
        return false;
    passedCount += placeholders.front().items;
    placeholders.pop_front();
    return true;
}

bool SkeletonSource::complete() const
{
    return scanStatus == MarkupScanner::Status::Done && status == Converted && segments.empty()
        && placeholders.empty() && passedCount == itemCount;
}

void SkeletonSource::forgetDelivered(qint64 delivered)
{
    for (; batchesForgotten < delivered && !batchesOut.empty(); ++batchesForgotten) {
        lastDelivered = std::move(batchesOut.front());
        batchesOut.pop_front();
    }
}

std::size_t SkeletonSource::neededFrom(qint64 delivered)
{
    forgetDelivered(delivered);
    std::size_t needed = batchesOut.empty() ? scanner.position() : batchesOut.front().begin;
    if (!segments.empty())
        needed = std::min(needed, segments.front().begin);
    return needed;
}

std::vector<KeptSpan> SkeletonSource::keptSpans() const
{
    std::vector<KeptSpan> kept { { 0, declaration.size() } };
    const std::string_view doctype = scanner.doctype();
    if (!doctype.empty()) {
        const auto begin = std::size_t(doctype.data() - text.data());
        kept.push_back({ begin, begin + doctype.size() });
    }
    for (const OpenElement& ancestor : scanner.ancestors())
        kept.push_back({ ancestor.begin, ancestor.tagEnd });
    return kept;
}

std::size_t SkeletonSource::resumptionOffset() const
{
    if (runPoint && (!lastDelivered || lastDelivered->end <= runPoint->offset))
        return runPoint->offset;
    return lastDelivered ? lastDelivered->end : 0;
}

std::size_t SkeletonSource::resumableFrom(qint64 delivered)
{
    forgetDelivered(delivered);
    return resumptionOffset();
}

QByteArray SkeletonSource::contextFrame(const BatchAncestor* parent) const
{
    std::vector<const BatchAncestor*> open;
    for (const BatchAncestor* ancestor = parent; ancestor; ancestor = ancestor->parent.get())
        open.push_back(ancestor);
    QByteArray frame(declaration.data(), qsizetype(declaration.size()));
    const std::string_view doctype = scanner.doctype();
    frame.append(doctype.data(), qsizetype(doctype.size()));
    for (auto ancestor = open.rbegin(); ancestor != open.rend(); ++ancestor)
        frame.append((*ancestor)->checked.data(), qsizetype((*ancestor)->checked.size()));
    return frame;
}

std::optional<Resumption> SkeletonSource::resumption(qint64 delivered)
{
    forgetDelivered(delivered);
    Resumption resumed;
    if (runPoint && resumptionOffset() == runPoint->offset) {
        resumed.itemsBefore = runPoint->chosenThrough;
        resumed.framedRoot = runPoint->framedRoot;
        resumed.setFrame(runPoint->frame, TextPosition());
        resumed.shift.openCommentLines = runPoint->commentLines;
        return resumed;
    }
    if (!lastDelivered)
        return std::nullopt;
    resumed.itemsBefore = lastDelivered->chosenThrough;
    QByteArray frame = contextFrame(lastDelivered->parent.get());
    if (!lastDelivered->parent) {
        frame.append(placeholder, placeholderSize);
        resumed.framedRoot = true;
    }
    // The text's position there is the caller's to give, once it has counted to it.
    resumed.setFrame(std::move(frame), TextPosition());
    return resumed;
}

void SkeletonSource::resumeAmidRun()
{
    // A file is read again from wherever the reading resumes, at no cost in memory; a text
    // that cannot be is resumed amid a run, once all that was scanned has been fed, so that
    // the run goes on to the last byte fed.
    if (bytes.rereadable() || status != Converted || !segments.empty() || !runs.amidShortenedRun())
        return;
    // The last byte fed, after another of the run: what the resumed reading begins with reads
    // as the run's own, whatever its frame ends with.
    const std::size_t point = fedTo - 1;
    if (runPoint && runPoint->run == runs.runsBegun()) {
        runPoint->offset = point;
        runPoint->commentLines = commentLinesBefore(point);
        return;
    }
    // The resumed reading passes over all before the point, so every item there must have gone
    // out.
    if (batch || !batchesOut.empty())
        return;
    const std::size_t from = resumptionOffset();
    if (from == faultyFrom || from > point)
        return;
    const std::optional<Resumption> resumed = resumption(batchesForgotten);
    if (!readsWithoutFault(resumed ? resumed->frame : QByteArray(), from, point)) {
        faultyFrom = from;
        return;
    }
    const std::shared_ptr<const BatchAncestor>& parent = currentParent();
    QByteArray frame = contextFrame(parent.get());
    // Past the root's end an empty element stands for it, as after its last item.
    const bool framedRoot = !parent && scanner.rootSeen();
    if (framedRoot)
        frame.append(placeholder, placeholderSize);
    if (runs.runInComment())
        frame.append("<!--");
    runPoint = RunPoint { point, runs.runsBegun(), chosenCount, std::move(frame), framedRoot,
        commentLinesBefore(point) };
}

qint64 SkeletonSource::commentLinesBefore(std::size_t point) const
{
    // The byte at the point, the last fed, is the resumed text's first.
    if (!runs.runInComment())
        return -1;
    return runs.commentLineBreaks() - (text[point] == '\n' ? 1 : 0);
}

bool SkeletonSource::readsWithoutFault(
    const QByteArray& frame, std::size_t from, std::size_t to) const
{
    const std::string_view read = text.substr(from, to - from);
    // A hexadecimal reference whose digits begin with "0x" is refused only once the token that
    // it lies in has ended, which it may not have here.
    if (read.find("&#x0x") != std::string_view::npos
        || read.find("&#x0X") != std::string_view::npos)
        return false;
    QXmlStreamReader reader;
    tavren::ReaderRefusals refusals;
    QStringDecoder decoder(QStringConverter::Utf8, documentDecodingFlags);
    qint64 units = 0;
    const auto readable = [&](QByteArray piece, bool first) {
        const QString decoded = decoder(piece);
        if (decoder.hasError() || !refusals.readPiece(decoded, units))
            return false;
        units += decoded.size();
        // As the resumed reading is given it: UTF-8, and said to be.
        if (first)
            startForReader(piece);
        reader.addData(piece);
        for (;;) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (reader.hasError())
                return reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
            if (!refusals.judgeToken(token, reader))
                return false;
        }
    };
    // The declaration, where the frame holds none, begins the text and goes whole in the first
    // piece.
    std::size_t at = from;
    QByteArray piece = frame;
    do {
        std::size_t size = std::min(to - at, checkedPieceBytes);
        while (at + size < to && (static_cast<unsigned char>(text[at + size]) & 0xC0) == 0x80)
            ++size;
        piece.append(text.data() + at, qsizetype(size));
        if (!readable(std::move(piece), at == from))
            return false;
        piece.clear();
        at += size;
    } while (at < to);
    return !refusals.refused();
}

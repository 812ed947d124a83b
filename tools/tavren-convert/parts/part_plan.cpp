// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/part_plan.h"

#include "items/mapped_document.h"
#include "items/markup_scanner.h"
#include "parts/on_threads.h"
#include "parts/plan_fingerprint.h"
#include "parts/plan_steps.h"
#include "parts/range_scan.h"
#include "parts/utf8_validity.h"
#include "reading/xml_declaration.h"
#include "reading/xml_decoding.h"

#include <QtCore/QStringConverter>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Ranges per thread, so that a thread whose ranges scan fast takes another's.
constexpr int rangesPerThread = 4;
// Below this a range costs more to start than to scan.
constexpr std::size_t smallestRange = 64 * 1024;

class NoSink : public ScanSink {
    void outside(std::size_t, std::size_t) override { }
    void item(std::size_t, std::size_t, std::string_view) override { }
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A place at or after `from` and before `to` where a range likely begins in content: a '<' that
// begins a start or end tag right after a '>' and white space. Only likely: the chaining finds
// out whether the range before ends there, and scans the range again from where it does if not.
std::size_t likelyContentStart(std::string_view text, std::size_t from, std::size_t to)
{
    // Within the range alone, so that a long text without markup is not searched once a range.
    const std::string_view range = text.substr(0, std::min(to, text.size()));
    for (std::size_t at = range.find('<', from); at != npos && at + 1 < to;
         at = range.find('<', at + 1)) {
        const char next = text[at + 1];
        if (next != '/' && next != '_' && next != ':'
            && !std::isalpha(static_cast<unsigned char>(next)))
            continue;
        std::size_t before = at;
        while (before > from && isSpace(text[before - 1]))
            --before;
        if (before > from && text[before - 1] == '>')
            return at;
    }
    return npos;
}

std::string_view nameOf(std::string_view startTag)
{
    std::size_t end = 1;
    while (end < startTag.size() && !isSpace(startTag[end]) && startTag[end] != '/'
        && startTag[end] != '>')
        ++end;
    return startTag.substr(1, end - 1);
}

// The first start tag at `depth` that a place has in a range, or null.
const DepthStart* startAt(const std::vector<DepthStart>& starts, int depth)
{
    for (const DepthStart& start : starts) {
        if (start.depth == depth)
            return &start;
    }
    return nullptr;
}

} // namespace

// Where a place found within a range stands, from where the range stands and the place's
// position counted from the range's start.
TextPosition beyond(TextPosition rangeStart, TextPosition inRange)
{
    if (inRange.line == 1)
        return { rangeStart.line, rangeStart.column + inRange.column };
    return { rangeStart.line + inRange.line - 1, inRange.column };
}

PartPlan wholeDocumentPlan(const FileIdentity& file)
{
    PartPlan plan;
    plan.file = file;
    PlannedPart whole;
    whole.end = file.size;
    plan.parts.push_back(whole);
    return plan;
}

std::optional<ContentStart> contentStart(std::string_view text)
{
    // The prolog and the root's start tag, by the markup scanner itself, one construct a step.
    MarkupScanner prolog(text, 2);
    NoSink noSink;
    MarkupScanner::Status status = MarkupScanner::Status::Going;
    while (status == MarkupScanner::Status::Going && prolog.ancestors().empty())
        status = prolog.scan(1, noSink);
    if (status != MarkupScanner::Status::Going || prolog.ancestors().empty())
        return std::nullopt;
    ContentStart start;
    start.rootEnd = prolog.position();
    const OpenElement root = prolog.ancestors().front();
    start.root = { root.begin, root.tagEnd };
    if (!isNulFreeUtf8(text.substr(0, start.rootEnd)))
        return std::nullopt;
    return start;
}

std::vector<std::size_t> plannedPlaces(
    const CutChooser& cuts, qint64 size, int parts, std::size_t markSize, std::size_t textSize)
{
    std::vector<std::size_t> places;
    for (const qint64 cut : cuts(size, parts))
        places.push_back(
            std::size_t(std::clamp<qint64>(cut - qint64(markSize), 0, qint64(textSize))));
    std::sort(places.begin(), places.end());
    return places;
}

std::size_t guessedRangeStart(
    std::string_view text, std::size_t rootEnd, std::size_t ranges, std::size_t range)
{
    if (range == 0)
        return rootEnd;
    const std::size_t content = text.size() - rootEnd;
    // Past the start of the first range, which may share its place where the content is short.
    const std::size_t from = std::max(rootEnd + content * range / ranges, rootEnd + 1);
    const std::size_t to = rootEnd + content * (range + 1) / ranges;
    return likelyContentStart(text, from, to);
}

std::vector<std::vector<std::size_t>> placesByRange(const std::vector<std::size_t>& starts,
    const std::vector<std::size_t>& places, std::vector<std::size_t>& rangeOf)
{
    std::vector<std::vector<std::size_t>> rangePlaces(starts.size());
    rangeOf.assign(places.size(), 0);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::size_t range = std::size_t(
            std::upper_bound(starts.begin(), starts.end(), places[i]) - starts.begin());
        rangeOf[i] = range == 0 ? 0 : range - 1;
    }
    for (std::size_t range = 0; range < starts.size(); ++range)
        rangePlaces[range].push_back(starts[range]);
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i] > starts[rangeOf[i]])
            rangePlaces[rangeOf[i]].push_back(places[i]);
    }
    return rangePlaces;
}

std::optional<std::vector<Cut>> chainRanges(std::size_t textSize, const ContentStart& start,
    int itemDepth, const std::vector<std::size_t>& places, const std::vector<std::size_t>& starts,
    std::vector<RangeSummary>& summaries, const std::vector<char>& valid, const RangeRescan& rescan)
{
    std::vector<std::size_t> rangeOf;
    placesByRange(starts, places, rangeOf);
    // In order: what each range closes of what was open before it, and what it leaves open.
    std::vector<std::optional<Cut>> cuts(places.size());
    std::vector<std::size_t> waiting; // places whose range held no item after them
    std::vector<TagSpan> open { start.root };
    std::size_t position = start.rootEnd;
    for (std::size_t range = 0; range < starts.size(); ++range) {
        if (!valid[range])
            return std::nullopt;
        RangeSummary& summary = summaries[range];
        // The range before ended elsewhere than where this one was guessed to begin in content.
        if (summary.begin != position && !rescan(range, position, summary))
            return std::nullopt;
        const long long depth = (long long)open.size();
        if (summary.declined || depth + summary.lowest < 0 || depth + summary.lowestStart <= 0
            || depth + summary.lowestCdata <= 0)
            return std::nullopt;
        const int wanted = int(itemDepth - 1 - depth);
        const auto cutAt = [&](const DepthStart& start) {
            Cut cut { start.at,
                std::vector<TagSpan>(open.begin(), open.begin() + (depth + start.lowest)) };
            cut.ancestors.insert(
                cut.ancestors.end(), start.openInRange.begin(), start.openInRange.end());
            return cut;
        };
        // The range's first place is its start, where the places waiting find their item.
        if (const DepthStart* start = startAt(summary.starts[0], wanted)) {
            for (const std::size_t place : waiting)
                cuts[place] = cutAt(*start);
            waiting.clear();
        }
        std::size_t placeInRange = 1;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (rangeOf[i] != range)
                continue;
            const bool ownPlace = places[i] > starts[range];
            const std::vector<DepthStart>& found = summary.starts[ownPlace ? placeInRange++ : 0];
            // A place that the range scanned again from past it has its item from the start.
            const DepthStart* start = places[i] < summary.begin ? startAt(summary.starts[0], wanted)
                                                                : startAt(found, wanted);
            if (start)
                cuts[i] = cutAt(*start);
            else
                waiting.push_back(i);
        }
        open.resize(std::size_t(depth + summary.lowest));
        open.insert(open.end(), summary.leftOpen.begin(), summary.leftOpen.end());
        position = summary.stop;
    }
    if (position != textSize || !open.empty())
        return std::nullopt;
    std::vector<Cut> result;
    for (std::optional<Cut>& cut : cuts)
        result.push_back(cut ? std::move(*cut) : Cut { textSize, {} });
    return result;
}

namespace {

// Cuts the text (after its mark) at the places given, each moved to the next element at
// `itemDepth`; nothing where the markup scanner would decline it or its bytes are not UTF-8.
std::optional<std::vector<Cut>> cutText(std::string_view text, int itemDepth,
    const std::vector<std::size_t>& places, int threads, std::vector<std::size_t>& rangeStarts)
{
    const std::optional<ContentStart> start = contentStart(text);
    if (!start)
        return std::nullopt;
    const std::size_t rootEnd = start->rootEnd;
    const std::size_t content = text.size() - rootEnd;
    const std::size_t ranges = std::max<std::size_t>(1,
        std::min<std::size_t>(
            std::size_t(std::max(threads, 1)) * rangesPerThread, content / smallestRange));
    std::vector<std::size_t> starts { rootEnd };
    for (std::size_t i = 1; i < ranges; ++i) {
        const std::size_t at = guessedRangeStart(text, rootEnd, ranges, i);
        if (at != npos)
            starts.push_back(at);
    }
    const auto limitOf = [&](std::size_t range) {
        return range + 1 < starts.size() ? starts[range + 1] : text.size();
    };
    std::vector<std::size_t> rangeOf;
    const std::vector<std::vector<std::size_t>> rangePlaces
        = placesByRange(starts, places, rangeOf);
    const int deepestAncestry = itemDepth - 1;
    std::vector<RangeSummary> summaries(starts.size());
    std::vector<char> valid(starts.size());
    onThreads(starts.size(), threads, [&](std::size_t range) {
        summaries[range]
            = scanRange(text, starts[range], limitOf(range), rangePlaces[range], deepestAncestry);
        valid[range] = isNulFreeUtf8(text.substr(starts[range], limitOf(range) - starts[range]));
    });
    std::optional<std::vector<Cut>> cuts = chainRanges(text.size(), *start, itemDepth, places,
        starts, summaries, valid, [&](std::size_t range, std::size_t from, RangeSummary& summary) {
            summary = scanRange(
                text, from, std::max(limitOf(range), from), rangePlaces[range], deepestAncestry);
            return true;
        });
    if (cuts)
        rangeStarts = std::move(starts);
    return cuts;
}

} // namespace

bool regularFileIdentity(const QString& path, FileIdentity& identity)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    identity.size = qint64(status.st_size);
    identity.modifiedSeconds = qint64(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = qint64(status.st_mtim.tv_nsec);
    return true;
}

std::vector<qint64> evenCuts(qint64 size, int parts)
{
    std::vector<qint64> cuts;
    for (int part = 1; part < parts; ++part)
        cuts.push_back(size / parts * part + size % parts * part / parts);
    return cuts;
}

int plannedCutDepth(const ItemSelection& selection)
{
    const bool byName = !selection.soughtName().empty();
    const int depth = byName ? std::max(selection.depth(), 2) : selection.depth();
    if ((selection.atAnyDepth() && !byName) || depth < 2 || depth > deepestPlannedItemDepth)
        return 0;
    return depth;
}

namespace {

// The plan of the regular file at `path`, as planParts makes it but for the fingerprints.
void choosePlan(const QString& path, const FileIdentity& file, const ItemSelection& selection,
    int parts, int threads, PartPlan& plan, const CutChooser& cuts)
{
    plan = wholeDocumentPlan(file);
    const int itemDepth = plannedCutDepth(selection);
    if (parts < 2 || itemDepth == 0)
        return;
    MappedDocument document;
    if (!document.open(path))
        return;
    const std::string_view bytes = document.bytes();
    if (qint64(bytes.size()) != file.size)
        return;
    const std::optional<std::size_t> markSize
        = utf8TextStart(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!markSize)
        return;
    const std::string_view text = bytes.substr(*markSize);
    const std::vector<std::size_t> places
        = plannedPlaces(cuts, file.size, parts, *markSize, text.size());
    std::vector<std::size_t> rangeStarts;
    const std::optional<std::vector<Cut>> cutsMade
        = cutText(text, itemDepth, places, threads, rangeStarts);
    if (!cutsMade || !document.intact())
        return;
    // Where each part begins in the document, counted on the threads a piece at a time between
    // the scan's ranges and the parts: each piece begins at a '<', so no CR LF is split.
    const auto positionsAt = [&](const std::vector<std::size_t>& bounds) {
        std::vector<std::size_t> pieces = bounds;
        pieces.insert(pieces.end(), rangeStarts.begin(), rangeStarts.end());
        pieces.push_back(text.size());
        std::sort(pieces.begin(), pieces.end());
        pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
        std::vector<TextPosition> atPiece(pieces.size());
        onThreads(pieces.size() - 1, threads, [&](std::size_t i) {
            PositionCounter counter;
            const std::string_view piece = text.substr(pieces[i], pieces[i + 1] - pieces[i]);
            counter.countTo(piece, piece.size());
            atPiece[i + 1] = counter.position();
        });
        for (std::size_t i = 1; i < pieces.size(); ++i)
            atPiece[i] = beyond(atPiece[i - 1], atPiece[i]);
        std::vector<TextPosition> counted;
        for (const std::size_t bound : bounds)
            counted.push_back(atPiece[std::size_t(
                std::lower_bound(pieces.begin(), pieces.end(), bound) - pieces.begin())]);
        return counted;
    };
    assembleCutPlan(text, *markSize, selection, *cutsMade, positionsAt, plan);
}

} // namespace

void assembleCutPlan(std::string_view text, std::size_t markSize, const ItemSelection& selection,
    const std::vector<Cut>& cuts, const PositionsAt& positionsAt, PartPlan& plan)
{
    const std::string sought = selection.soughtName();
    if (!sought.empty()) {
        for (const Cut& cut : cuts) {
            for (std::size_t level = std::size_t(selection.depth()) - 1;
                 level < cut.ancestors.size(); ++level) {
                const TagSpan& tag = cut.ancestors[level];
                if (nameOf(text.substr(tag.begin, tag.end - tag.begin)) == sought)
                    return;
            }
        }
    }

    std::vector<std::size_t> bounds { 0 };
    for (const Cut& cut : cuts)
        bounds.push_back(std::max(bounds.back(), cut.at));
    const std::vector<TextPosition> counted = positionsAt(bounds);

    PartPlan cutPlan = plan;
    cutPlan.cut = true;
    cutPlan.markSize = qint64(markSize);
    const XmlDeclaration declaration = readXmlDeclaration(
        QByteArrayView(text.data(), qMin(qsizetype(text.size()), xmlDeclarationRoom)));
    if (declaration.reading == XmlDeclaration::Reading::Read)
        cutPlan.declaration = { qint64(markSize), qint64(markSize) + declaration.size };
    MarkupScanner prolog(text, 2);
    NoSink noSink;
    while (prolog.ancestors().empty() && prolog.scan(1, noSink) == MarkupScanner::Status::Going) { }
    if (!prolog.doctype().empty()) {
        const qint64 begin = qint64(markSize) + qint64(prolog.doctype().data() - text.data());
        cutPlan.doctype = { begin, begin + qint64(prolog.doctype().size()) };
    }
    cutPlan.parts.clear();
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        PlannedPart part;
        part.begin = i == 0 ? 0 : qint64(markSize + bounds[i]);
        part.end = i + 1 < bounds.size() ? qint64(markSize + bounds[i + 1]) : plan.file.size;
        part.start = counted[i];
        if (i > 0 && bounds[i] < text.size()) {
            for (const TagSpan& tag : cuts[i - 1].ancestors)
                part.ancestors.push_back(
                    { qint64(markSize + tag.begin), qint64(markSize + tag.end) });
        }
        if (i + 1 < bounds.size() && bounds[i + 1] < text.size()) {
            for (const TagSpan& tag : cuts[i].ancestors) {
                const std::string_view name = nameOf(text.substr(tag.begin, tag.end - tag.begin));
                part.openAtEnd.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
                // Such a start tag is refused where it stands, in an earlier part, but the end
                // tags made of the names must read as end tags.
                if (!isXmlName(part.openAtEnd.constLast()))
                    return;
            }
        }
        cutPlan.parts.push_back(std::move(part));
    }
    plan = std::move(cutPlan);
}

namespace {

// Each part's fingerprint, from the bytes as they are now: should the file change after its
// size and modification time were taken, the plan fails rather than holding the new bytes'.
bool seal(const QString& path, PartPlan& plan, int threads)
{
    MappedDocument document;
    if (plan.file.size > 0 && !document.open(path))
        return false;
    const std::string_view bytes = document.bytes();
    if (qint64(bytes.size()) != plan.file.size)
        return false;
    onThreads(plan.parts.size(), threads, [&](std::size_t i) {
        plan.parts[i].fingerprint = partFingerprint(bytes, plan, plan.parts[i]);
    });
    FileIdentity after;
    return (plan.file.size == 0 || document.intact()) && regularFileIdentity(path, after)
        && after == plan.file;
}

} // namespace

Planned planParts(
    const QString& path, const ItemSelection& selection, int parts, const PlanOptions& options)
{
    Planned planned;
    FileIdentity file;
    if (!regularFileIdentity(path, file)) {
        planned.error
            = QStringLiteral("tavren-convert: cannot plan %1: not a regular file").arg(path);
        return planned;
    }
    choosePlan(path, file, selection, parts, options.threads, planned.plan, options.cuts);
    if (!seal(path, planned.plan, options.threads))
        planned.error = QStringLiteral("tavren-convert: cannot plan %1: it cannot be read, or it "
                                       "changed while it was planned")
                            .arg(path);
    return planned;
}

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/range_plan.h"

#include "items/mapped_document.h"
#include "parts/on_threads.h"
#include "parts/plan_fingerprint.h"
#include "parts/plan_json.h"
#include "parts/plan_steps.h"
#include "parts/utf8_validity.h"
#include "reading/xml_decoding.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <map>

namespace {

// Makes a cutting plan in steps that can run apart. One step scans a single range of the file and
// gives a JSON line of what it found; the join chains the lines of all the ranges into the plan.
// The join can instead fingerprint one part as a seal, and a later join takes the seals, which
// follow the ranges' lines, without reading the parts' bytes. Offsets in the lines count from the
// file's start, while the scan and the chaining count from the text after the byte order mark.
// Scanned summaries, seals and plans go out only if the file is unchanged.
constexpr std::size_t npos = std::string_view::npos;

// What a reader of a range's summary or a part's seal checks first, so that one of another
// layout is refused.
constexpr int rangeFormat = 1;

using Outcome = RangeStepResult::Outcome;

// The third field, the output, stays empty, so a failed step gives a reason and no line.
RangeStepResult failed(Outcome outcome, const QString& why) { return { outcome, why, {} }; }

QJsonObject identityJson(const FileIdentity& file)
{
    return {
        { QStringLiteral("size"), double(file.size) },
        { QStringLiteral("modified_seconds"), double(file.modifiedSeconds) },
        { QStringLiteral("modified_nanoseconds"), double(file.modifiedNanoseconds) },
    };
}

// Offsets are whole numbers that a double holds exactly up to 2^53.
bool wholeNumber(const QJsonValue& value, qint64& number)
{
    // The bound holds in both directions. Depths are counted from where a range begins and fall
    // below 0 when it closes elements opened before it, so -2 has to pass here while 2.5 does not.
    constexpr double largestExact = 9007199254740992.0;
    if (!value.isDouble())
        return false;
    const double read = value.toDouble();
    if (read < -largestExact || read > largestExact || read != qint64(read))
        return false;
    number = qint64(read);
    return true;
}

// Adds the mark's size to turn text offsets into file offsets: with a mark of 3 bytes, a tag at 10
// to 15 goes out as [13, 18]. LineReader::offset takes the mark off again.
QJsonArray spansJson(const std::vector<TagSpan>& tags, std::size_t markSize)
{
    QJsonArray spans;
    for (const TagSpan& tag : tags)
        spans.append(QJsonArray { double(markSize + tag.begin), double(markSize + tag.end) });
    return spans;
}

// What every line of a plan's ranges and seals begins with, so that a line of another plan or
// file is told apart.
QJsonObject lineHead(const RangePlanRequest& request, const FileIdentity& file)
{
    return {
        { QStringLiteral("format"), rangeFormat },
        { QStringLiteral("file"), identityJson(file) },
        { QStringLiteral("plan"), request.parts },
        { QStringLiteral("selection"),
            QJsonObject { { request.selectionOption, request.selectionValue } } },
    };
}

// The join splits its input at line breaks, so an object must stay on one line. Compact output has
// no breaks of its own, and JSON escapes those inside strings.
QByteArray lineOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Zeros pad the digest to sixteen digits. The join formats a seal's digest again with this and
// compares the texts, so another spelling of the same number is refused.
QString fingerprintText(quint64 fingerprint)
{
    return QStringLiteral("%1").arg(fingerprint, 16, 16, QLatin1Char('0'));
}

// The file mapped, known to be the one asked for.
struct OpenedFile {
    // Taken before the file is mapped; `unchanged` compares it with the identity at the end of a
    // step.
    FileIdentity identity;
    MappedDocument document;
    // A view into the mapping that `document` holds, so it must not be used after `document` is
    // gone. It is empty for an empty file.
    std::string_view bytes;
};

bool openFile(const QString& path, OpenedFile& opened)
{
    if (!regularFileIdentity(path, opened.identity))
        return false;
    // An empty file has nothing to map, so it counts as opened with no bytes.
    if (opened.identity.size == 0)
        return true;
    if (!opened.document.open(path))
        return false;
    opened.bytes = opened.document.bytes();
    // The identity and the mapping come from two separate looks at the file. One that grew or
    // shrank between them shows here as a size that differs.
    return qint64(opened.bytes.size()) == opened.identity.size;
}

// Whether the file still holds what was read of it, as it was when it was opened.
bool unchanged(const QString& path, const OpenedFile& opened)
{
    // Asked once the bytes have been used, so that a change during the reading shows too. An empty
    // file was not mapped, so only its identity is compared.
    FileIdentity after;
    return (opened.identity.size == 0 || opened.document.intact())
        && regularFileIdentity(path, after) && after == opened.identity;
}

const QString cannotRead = QStringLiteral("it cannot be read, or it changed meanwhile");

} // namespace

// `range` counts from 0 here and from 1 in the line. A document that cannot be cut is still
// Outcome::Done: the line then carries the reason under "declined", and the join reports it.
// CannotRead is kept for a file that fails to open or that changed.
RangeStepResult scanPlanRange(const RangePlanRequest& request, int range, int ranges)
{
    OpenedFile opened;
    if (!openFile(request.path, opened))
        return failed(Outcome::CannotRead, cannotRead);
    QJsonObject summary = lineHead(request, opened.identity);
    summary.insert(QStringLiteral("range"), QJsonArray { range + 1, ranges });
    // Works on `summary` by reference and is called before any result is inserted, so a declined
    // line holds the head, the range and the reason alone.
    const auto declined = [&](const QString& why) {
        summary.insert(QStringLiteral("declined"), why);
        return RangeStepResult { Outcome::Done, QString(), lineOf(summary) };
    };
    const std::optional<ItemSelection> selection
        = plannedSelection(request.selectionOption, request.selectionValue);
    const int itemDepth = selection ? plannedCutDepth(*selection) : 0;
    if (request.parts < 2 || itemDepth == 0)
        return declined(QStringLiteral("a plan of one part"));
    const std::optional<std::size_t> markSize
        = utf8TextStart(QByteArrayView(opened.bytes.data(), qsizetype(opened.bytes.size())));
    if (!markSize)
        return declined(QStringLiteral("not in UTF-8"));
    // From here on offsets count from after the mark; markSize is added back wherever one is
    // written to the line.
    const std::string_view text = opened.bytes.substr(*markSize);
    const std::optional<ContentStart> start = contentStart(text);
    if (!start)
        return declined(QStringLiteral("a prolog that the markup scanner declines"));

    const std::size_t count = std::size_t(ranges);
    // The guess depends on the text and the numbers alone, so a run for one range can work out
    // where the others begin without their results.
    const std::size_t begin = guessedRangeStart(text, start->rootEnd, count, std::size_t(range));
    if (begin == npos) {
        // No place in its share where a range would begin: the range before reads it.
        summary.insert(QStringLiteral("begin"), QJsonValue());
        if (!unchanged(request.path, opened))
            return failed(Outcome::CannotRead, cannotRead);
        return { Outcome::Done, QString(), lineOf(summary) };
    }
    // The range reads up to the next one that has a start, passing over those without. If range 2
    // of 4 has none and range 3 begins at 900, range 1 ends at 900. With none after it, it ends
    // with the text.
    std::size_t limit = text.size();
    for (std::size_t next = std::size_t(range) + 1; next < count; ++next) {
        const std::size_t at = guessedRangeStart(text, start->rootEnd, count, next);
        if (at != npos) {
            limit = at;
            break;
        }
    }
    // The range's own start comes first, then the planned places in its share. The join works out
    // the same lists with placesByRange and refuses a summary whose places differ, so the order
    // matters.
    std::vector<std::size_t> places { begin };
    for (const std::size_t place :
        plannedPlaces(request.cuts, opened.identity.size, request.parts, *markSize, text.size())) {
        // The last range takes the places at the text's end too.
        if (place > begin && (place < limit || limit == text.size()))
            places.push_back(place);
    }
    // The last argument is the number of elements around an item: 2 for items at depth 3. The
    // join's reader holds a start's ancestors to the same number.
    const RangeSummary scanned = scanRange(text, begin, limit, places, itemDepth - 1);
    // Up to where it stopped, past its limit where a construct runs on: the positions are
    // counted over those bytes, as UTF-8. (Bytes that are not UTF-8 anywhere keep any plan from
    // cutting.)
    if (!isNulFreeUtf8(text.substr(begin, std::max(limit, scanned.stop) - begin)))
        return declined(QStringLiteral("bytes that are not UTF-8 without a NUL"));
    if (scanned.declined)
        return declined(QStringLiteral("markup that the markup scanner declines"));

    // The positions of the places that a cut may take, counted from the range's start.
    std::vector<std::size_t> offsets { scanned.stop };
    for (const std::vector<DepthStart>& found : scanned.starts) {
        for (const DepthStart& depthStart : found)
            offsets.push_back(depthStart.at);
    }
    // The counter moves forward through the text, so the offsets must ascend. Two places can lead
    // to the same start, which is then counted once.
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::map<std::size_t, TextPosition> positions;
    // The view begins at the range's start, so the positions are relative to it. The line numbers
    // of the document before it are unknown here, and the join adds them.
    const std::string_view counted = text.substr(begin, scanned.stop - begin);
    PositionCounter counter;
    for (const std::size_t offset : offsets) {
        counter.countTo(counted, offset - begin);
        positions[offset] = counter.position();
    }

    // INT_MAX marks a depth that was not found and becomes null in the line. readRange leaves the
    // field as RangeSummary sets it when it meets the null.
    const auto depthOf = [](int depth) { return depth == INT_MAX ? QJsonValue() : depth; };
    // One array for each place, empty where no start was found, so that `starts` and `places`
    // match by index. readRange takes the six fields of a start by their order, so that order has
    // to stay the same in both.
    QJsonArray starts;
    for (const std::vector<DepthStart>& found : scanned.starts) {
        QJsonArray atPlace;
        for (const DepthStart& depthStart : found) {
            const TextPosition at = positions[depthStart.at];
            atPlace.append(QJsonArray { depthStart.depth, double(*markSize + depthStart.at),
                depthStart.lowest, double(at.line), double(at.column),
                spansJson(depthStart.openInRange, *markSize) });
        }
        starts.append(atPlace);
    }
    QJsonArray placesJson;
    for (const std::size_t place : places)
        placesJson.append(double(*markSize + place));
    // Present in the map because scanned.stop was put among the offsets.
    const TextPosition end = positions[scanned.stop];
    summary.insert(QStringLiteral("begin"), double(*markSize + begin));
    summary.insert(QStringLiteral("stop"), double(*markSize + scanned.stop));
    summary.insert(QStringLiteral("end"), QJsonArray { double(end.line), double(end.column) });
    summary.insert(QStringLiteral("lowest"), scanned.lowest);
    summary.insert(QStringLiteral("end_depth"), scanned.endDepth);
    summary.insert(QStringLiteral("lowest_start"), depthOf(scanned.lowestStart));
    summary.insert(QStringLiteral("lowest_cdata"), depthOf(scanned.lowestCdata));
    summary.insert(QStringLiteral("left_open"), spansJson(scanned.leftOpen, *markSize));
    summary.insert(QStringLiteral("places"), placesJson);
    summary.insert(QStringLiteral("starts"), starts);
    // Tested after the last use of the mapping, so that a summary mixed from two states of the
    // file does not go out.
    if (!unchanged(request.path, opened))
        return failed(Outcome::CannotRead, cannotRead);
    return { Outcome::Done, QString(), lineOf(summary) };
}

namespace {

// One range's summary as read back and checked against the text it stands for.
struct ReadRange {
    bool declined = false;
    QString whyDeclined;
    // False for a declined range and for one whose "begin" is null; `summary` and the fields after
    // it are filled in only where it is true.
    bool hasStart = false;
    // Its offsets have the mark taken off, so they index the text directly.
    RangeSummary summary;
    std::vector<std::size_t> places;
    TextPosition end; // at `stop`, from `begin`
    std::map<std::size_t, TextPosition> positions; // of the starts, from `begin`
};

// Reads the checks that a line passes, with the reason for the first that fails.
class LineReader {
public:
    LineReader(std::size_t markSize, std::size_t textSize, int deepestAncestry)
        : markSize(markSize)
        , textSize(textSize)
        , deepestAncestry(deepestAncestry)
    {
    }

    // The reason for the first failure. Later ones do not replace it, so the innermost check's
    // words are what the join reports.
    QString fault;

    // Gives an offset in the text from one in the file: with a mark of 3 bytes, 13 becomes 10 and
    // 2 is refused. The text's end itself is allowed, as a stop or a place may lie there. The
    // lower bound is tested before the subtraction, so the unsigned result cannot wrap.
    bool offset(const QJsonValue& value, std::size_t& at, const char* what)
    {
        qint64 number = 0;
        if (!wholeNumber(value, number) || number < qint64(markSize)
            || number - qint64(markSize) > qint64(textSize))
            return fail(QStringLiteral("%1 is no offset in the file's text").arg(what));
        at = std::size_t(number - qint64(markSize));
        return true;
    }

    // Depths may be negative. Opening or closing an element takes at least a byte, so the text's
    // size bounds them both ways.
    bool depth(const QJsonValue& value, int& read, const char* what)
    {
        qint64 number = 0;
        if (!wholeNumber(value, number) || number < -qint64(textSize) - 1
            || number > qint64(textSize) + 1)
            return fail(QStringLiteral("%1 is no depth").arg(what));
        read = int(number);
        return true;
    }

    // Start tags within the range, in order and apart: at least "<a>".
    bool tags(const QJsonValue& value, std::size_t begin, std::size_t stop,
        std::vector<TagSpan>& read, const char* what)
    {
        const QJsonArray spans = value.toArray();
        if (!value.isArray() || spans.size() > qsizetype(textSize))
            return fail(QStringLiteral("%1 are no start tags").arg(what));
        // The end of the tag before, so that tags may touch but not overlap or go back. The first
        // may begin at the range's start.
        std::size_t from = begin;
        for (const QJsonValue& span : spans) {
            const QJsonArray pair = span.toArray();
            TagSpan tag { 0, 0 };
            // The pair's size is tested before its elements are reached, and both offsets are read
            // before they are compared. [13, 15] is refused for its length, as is a tag that ends
            // past `stop`.
            if (!span.isArray() || pair.size() != 2 || !offset(pair[0], tag.begin, what)
                || !offset(pair[1], tag.end, what) || tag.begin < from || tag.end < tag.begin + 3
                || tag.end > stop)
                return fail(
                    QStringLiteral("%1 are not start tags in order within the range").arg(what));
            from = tag.end;
            read.push_back(tag);
        }
        return true;
    }

    bool position(
        const QJsonValue& line, const QJsonValue& column, std::size_t bytes, TextPosition& read)
    {
        // Each line break and each UTF-16 unit takes a byte at least.
        if (!wholeNumber(line, read.line) || !wholeNumber(column, read.column) || read.line < 1
            || read.column < 0 || read.line - 1 + read.column > qint64(bytes))
            return fail(QStringLiteral("a line and column that its bytes cannot hold"));
        return true;
    }

    // Returns false so that a check can fail and leave in one statement.
    bool fail(const QString& why)
    {
        if (fault.isEmpty())
            fault = why;
        return false;
    }

private:
    std::size_t markSize;
    std::size_t textSize;
    // How many elements lie around an item, or 0 where the selection has no depth to cut at.
    int deepestAncestry;

public:
    int ancestry() const { return deepestAncestry; }
};

// Returns true for a declined range and for one without a start too, as both are lines that
// scanPlanRange writes. The join decides what they mean. After false, the reason is in
// reader.fault.
bool readRange(const QJsonObject& object, LineReader& reader, ReadRange& read)
{
    const QJsonValue declined = object.value(QStringLiteral("declined"));
    if (!declined.isUndefined()) {
        read.declined = true;
        read.whyDeclined = declined.toString();
        return declined.isString() || reader.fail(QStringLiteral("no reason it declined"));
    }
    // True for a written null only. A missing "begin" is undefined, goes on to the offset check
    // and is refused there.
    if (object.value(QStringLiteral("begin")).isNull())
        return true;
    read.hasStart = true;
    RangeSummary& summary = read.summary;
    const QJsonArray end = object.value(QStringLiteral("end")).toArray();
    const QJsonValue lowestStart = object.value(QStringLiteral("lowest_start"));
    const QJsonValue lowestCdata = object.value(QStringLiteral("lowest_cdata"));
    // These two come first, since the checks that follow measure positions and tags against them.
    if (!reader.offset(object.value(QStringLiteral("begin")), summary.begin, "its begin")
        || !reader.offset(object.value(QStringLiteral("stop")), summary.stop, "its stop"))
        return false;
    // Tested before stop - begin is taken, which is unsigned and would wrap.
    if (summary.stop < summary.begin)
        return reader.fail(QStringLiteral("it stops before it begins"));
    if (end.size() != 2 || !reader.position(end[0], end[1], summary.stop - summary.begin, read.end)
        || !reader.depth(object.value(QStringLiteral("lowest")), summary.lowest, "its lowest")
        || !reader.depth(
            object.value(QStringLiteral("end_depth")), summary.endDepth, "its end depth")
        || (!lowestStart.isNull()
            && !reader.depth(lowestStart, summary.lowestStart, "its lowest start"))
        || (!lowestCdata.isNull()
            && !reader.depth(lowestCdata, summary.lowestCdata, "its lowest CDATA"))
        || !reader.tags(object.value(QStringLiteral("left_open")), summary.begin, summary.stop,
            summary.leftOpen, "the elements it leaves open"))
        return false;
    // Depth is 0 where the range begins, so the lowest is at most 0, and whatever was opened above
    // the lowest is still open at the end. A range that closes two elements and then opens one has
    // lowest -2, end depth -1 and one open tag.
    if (summary.lowest > 0 || summary.endDepth < summary.lowest
        || qint64(summary.leftOpen.size()) != qint64(summary.endDepth) - summary.lowest)
        return reader.fail(QStringLiteral("depths that its open elements do not match"));
    const QJsonArray places = object.value(QStringLiteral("places")).toArray();
    const QJsonArray starts = object.value(QStringLiteral("starts")).toArray();
    // The two lists are matched by index, and the range's own start makes at least one place.
    if (places.isEmpty() || places.size() != starts.size() || places.size() > maxPlannedParts)
        return reader.fail(QStringLiteral("no start for each of its places"));
    for (const QJsonValue& value : places) {
        std::size_t place = 0;
        if (!reader.offset(value, place, "a place"))
            return false;
        read.places.push_back(place);
    }
    for (const QJsonValue& value : starts) {
        const QJsonArray found = value.toArray();
        std::vector<DepthStart> atPlace;
        for (const QJsonValue& entry : found) {
            const QJsonArray fields = entry.toArray();
            DepthStart start { 0, 0, 0, {} };
            TextPosition position;
            // The six fields are counted before they are taken by index. A more exact reason from
            // a failed field is kept, since the first reason stands.
            if (!entry.isArray() || fields.size() != 6
                || !reader.depth(fields[0], start.depth, "a start's depth")
                || !reader.offset(fields[1], start.at, "a start")
                || !reader.depth(fields[2], start.lowest, "a start's lowest"))
                return reader.fail(QStringLiteral("a start that is none"));
            // The lowest depth before a start is between the range's start and its lowest.
            if (start.at < summary.begin || start.at >= summary.stop || start.lowest > 0
                || start.lowest < summary.lowest || start.depth < start.lowest)
                return reader.fail(QStringLiteral("a start outside the range or its depths"));
            // The ancestors must end at or before the start they belong to, so start.at is the
            // limit here and not the range's stop.
            if (!reader.position(fields[3], fields[4], start.at - summary.begin, position)
                || !reader.tags(
                    fields[5], summary.begin, start.at, start.openInRange, "a start's ancestors"))
                return false;
            // The elements opened in the range and still open at the start: a start at depth 1
            // after a lowest of -1 has 2 of them. More than an item has ancestors cannot frame
            // one.
            if (qint64(start.openInRange.size()) != qint64(start.depth) - start.lowest
                || start.openInRange.size() > std::size_t(reader.ancestry()))
                return reader.fail(QStringLiteral("a start whose ancestors its depth does not "
                                                  "match"));
            read.positions[start.at] = position;
            atPlace.push_back(std::move(start));
        }
        summary.starts.push_back(std::move(atPlace));
    }
    return true;
}

// Looks at the head's keys alone, so a line may have further ones, as its range or seal does. The
// join compares the file first by itself, because another file is CannotRead and not Refused.
bool sameHead(const QJsonObject& object, const QJsonObject& head)
{
    for (auto it = head.begin(); it != head.end(); ++it) {
        if (object.value(it.key()) != it.value())
            return false;
    }
    return true;
}

// Whether the bytes of `tag` hold a start tag that leaves its element open.
bool opensElement(std::string_view text, const TagSpan& tag)
{
    // Needs a tag of 3 bytes or more, as it looks at the first two and the last two. "<a>" passes;
    // "<a/>", "</a>" and "<!-->" do not.
    return text[tag.begin] == '<' && text[tag.end - 1] == '>' && text[tag.end - 2] != '/'
        && text[tag.begin + 1] != '/' && text[tag.begin + 1] != '!' && text[tag.begin + 1] != '?';
}

// What a seal says of the part it was made for: its bytes, where it begins and its ancestors.
QJsonObject partEntry(const PlannedPart& part)
{
    // The ancestors' offsets are the plan's, counted from the file's start. The object is written
    // into a seal and later compared whole with one made afresh, so both sides must build it here.
    QJsonArray ancestors;
    for (const ByteSpan& ancestor : part.ancestors)
        ancestors.append(QJsonArray { double(ancestor.begin), double(ancestor.end) });
    return {
        { QStringLiteral("bytes"), QJsonArray { double(part.begin), double(part.end) } },
        { QStringLiteral("line"), double(part.start.line) },
        { QStringLiteral("column"), double(part.start.column) },
        { QStringLiteral("ancestors"), ancestors },
    };
}

// Whether a start tag begins at `at`: a '<' and a name's first byte, as the markup scanner reads
// it.
bool beginsStartTag(std::string_view text, std::size_t at)
{
    // Reads the byte after `at`, so the caller must know that there is one.
    const auto next = static_cast<unsigned char>(text[at + 1]);
    return text[at] == '<'
        && (next >= 0x80 || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')
            || next == '_' || next == ':');
}

} // namespace

// Reads and checks the lines, chains the ranges into cuts and builds the plan. With `sealPart`, a
// number from 1, it then gives that part's seal; otherwise it gives the finished plan, with its
// fingerprints taken from the seals or, where there are none, computed on `threads`. Refused is
// for lines that do not fit the plan, CannotJoin for a document or request that cannot be cut this
// way.
RangeStepResult joinPlanRanges(const RangePlanRequest& request, const QByteArray& lines,
    int threads, std::optional<int> sealPart)
{
    OpenedFile opened;
    if (!openFile(request.path, opened))
        return failed(Outcome::CannotRead, cannotRead);
    // The join reads the frame and the parts' ancestors' start tags, nothing in between.
    opened.document.readScattered();
    const QJsonObject head = lineHead(request, opened.identity);
    const std::optional<ItemSelection> selection
        = plannedSelection(request.selectionOption, request.selectionValue);
    const int itemDepth = selection ? plannedCutDepth(*selection) : 0;
    const std::optional<std::size_t> markSize
        = utf8TextStart(QByteArrayView(opened.bytes.data(), qsizetype(opened.bytes.size())));
    const std::string_view text = markSize ? opened.bytes.substr(*markSize) : std::string_view();
    // Without a selection itemDepth is 0. The max keeps the ancestry from becoming -1, which
    // readRange would turn into a huge unsigned bound.
    LineReader reader(markSize.value_or(0), text.size(), std::max(itemDepth - 1, 0));

    // The lines: every range's summary, then the seals, if any.
    QList<QByteArray> given = lines.split('\n');
    // The newline after the last line leaves an empty piece, and that one is dropped. An empty
    // line elsewhere is refused as no JSON object.
    if (!given.isEmpty() && given.constLast().isEmpty())
        given.removeLast();
    std::vector<ReadRange> ranges;
    std::vector<quint64> seals;
    std::vector<QJsonValue> sealedParts; // the part that each seal was made for
    // 0 until the first summary says how many there are; the others must then say the same.
    int rangeCount = 0;
    const auto refused = [&](qsizetype line, const QString& why) {
        return failed(Outcome::Refused,
            QStringLiteral("line %1 is not a line that --plan-range or --plan-seal wrote for "
                           "this plan (%2)")
                .arg(line + 1)
                .arg(why));
    };
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QJsonDocument document = QJsonDocument::fromJson(given[i]);
        const QJsonObject object = document.object();
        if (!document.isObject())
            return refused(i, QStringLiteral("not a JSON object"));
        qint64 format = 0;
        if (!wholeNumber(object.value(QStringLiteral("format")), format) || format != rangeFormat)
            return refused(i, QStringLiteral("not of format %1").arg(rangeFormat));
        // Compared ahead of the rest of the head, so that a file of another size or time gets this
        // message and not one about the plan.
        if (object.value(QStringLiteral("file")) != head.value(QStringLiteral("file")))
            return failed(Outcome::CannotRead,
                QStringLiteral("line %1 is of another file (its size or modification time "
                               "differ)")
                    .arg(i + 1));
        if (!sameHead(object, head))
            return refused(i, QStringLiteral("of another plan: its parts or selection differ"));
        const QJsonArray range = object.value(QStringLiteral("range")).toArray();
        // A line with a range is a summary; one without must be a seal.
        if (!range.isEmpty()) {
            qint64 number = 0;
            qint64 count = 0;
            // Summaries come in order and before any seal: with three ranges, [1,3], [2,3] and
            // [3,3]. A repeated, skipped or late one is refused.
            if (!seals.empty() || range.size() != 2 || !wholeNumber(range[0], number)
                || !wholeNumber(range[1], count) || count < 1 || count > maxPlanRanges
                || (rangeCount != 0 && count != rangeCount) || number != qint64(ranges.size()) + 1)
                return refused(i, QStringLiteral("not the next range"));
            rangeCount = int(count);
            ReadRange read;
            if (!readRange(object, reader, read))
                return refused(i, reader.fault);
            ranges.push_back(std::move(read));
            continue;
        }
        qint64 part = 0;
        // Kept beside the digest under the same index, to be compared once the ranges have given
        // the plan's parts.
        sealedParts.push_back(object.value(QStringLiteral("part")));
        const QJsonValue fingerprint = object.value(QStringLiteral("fingerprint"));
        bool isNumber = false;
        const quint64 digest = fingerprint.toString().toULongLong(&isNumber, 16);
        // Seals begin only after the last summary and count up from 1. Formatting the digest again
        // refuses short forms: "ff" reads as 255, which would be written with fourteen zeros
        // before it.
        if (ranges.empty() || std::size_t(rangeCount) != ranges.size()
            || !wholeNumber(object.value(QStringLiteral("seal")), part)
            || part != qint64(seals.size()) + 1 || !fingerprint.isString() || !isNumber
            || fingerprint.toString() != fingerprintText(digest))
            return refused(i, QStringLiteral("not the next part's seal"));
        seals.push_back(digest);
    }
    // This catches input that ends early, such as 2 summaries of 3, and empty input, where both
    // numbers are 0.
    if (ranges.empty() || std::size_t(rangeCount) != ranges.size())
        return failed(Outcome::Refused,
            QStringLiteral("it holds %1 of the %2 ranges' summaries")
                .arg(ranges.size())
                .arg(rangeCount));
    const auto cannotJoin = [](const QString& why) { return failed(Outcome::CannotJoin, why); };
    // Past this point the selection is known to be there, as a depth other than 0 comes from one;
    // it is dereferenced below.
    if (request.parts < 2 || itemDepth == 0)
        return cannotJoin(QStringLiteral("a plan of one part"));
    // Looked at after all the lines have been read, so a malformed later line is reported ahead of
    // a declined range.
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].declined)
            return cannotJoin(
                QStringLiteral("range %1 declined: %2").arg(i + 1).arg(ranges[i].whyDeclined));
    }
    if (!markSize)
        return cannotJoin(QStringLiteral("not in UTF-8"));
    const std::optional<ContentStart> start = contentStart(text);
    if (!start)
        return cannotJoin(QStringLiteral("a prolog that the markup scanner declines"));

    // The ranges that begin somewhere, each with the places that it was given, as --plan gives
    // them.
    const std::vector<std::size_t> places
        = plannedPlaces(request.cuts, opened.identity.size, request.parts, *markSize, text.size());
    std::vector<std::size_t> starts;
    std::vector<RangeSummary> summaries;
    std::vector<const ReadRange*> scanned;
    // Drops the ranges without a start, so the three lists below share an index that can differ
    // from the range's number. The pointers stay good because `ranges` does not change any more.
    for (const ReadRange& range : ranges) {
        if (!range.hasStart)
            continue;
        // The first must begin right after the root's start tag and the others must ascend
        // strictly, so that no content is left out before them and none begins twice at one place.
        if ((starts.empty() && range.summary.begin != start->rootEnd)
            || (!starts.empty() && range.summary.begin <= starts.back()))
            return failed(Outcome::Refused,
                QStringLiteral("its ranges do not begin in order where the content does"));
        starts.push_back(range.summary.begin);
        summaries.push_back(range.summary);
        scanned.push_back(&range);
    }
    if (starts.empty())
        return failed(Outcome::Refused, QStringLiteral("no range begins where the content does"));
    std::vector<std::size_t> rangeOf;
    const std::vector<std::vector<std::size_t>> rangePlaces
        = placesByRange(starts, places, rangeOf);
    for (std::size_t i = 0; i < scanned.size(); ++i) {
        // A summary holds starts for the places it was scanned for. With other places, chaining
        // would match the starts to the wrong cuts.
        if (scanned[i]->places != rangePlaces[i])
            return failed(Outcome::Refused,
                QStringLiteral("a range was scanned for other places than this plan's"));
    }
    QString rescanned;
    // scanPlanRange declines a range whose bytes are not UTF-8, and declined ranges have ended the
    // join above, so each one left counts as valid.
    const std::vector<char> valid(starts.size(), 1);
    // The ranges' bytes are not scanned here, so a range that would have to be scanned again ends
    // the chaining. The callback notes where, and that becomes the reason given.
    const std::optional<std::vector<Cut>> cuts = chainRanges(text.size(), *start, itemDepth, places,
        starts, summaries, valid, [&](std::size_t range, std::size_t, RangeSummary&) {
            rescanned = QStringLiteral("a range begins inside what the range before it holds, "
                                       "at byte %1")
                            .arg(*markSize + starts[range]);
            return false;
        });
    if (!cuts)
        return cannotJoin(rescanned.isEmpty()
                ? QStringLiteral("the ranges do not chain into one document that the markup "
                                 "scanner takes")
                : rescanned);

    // The positions where a part may begin, from the frame's and each range's.
    std::map<std::size_t, TextPosition> positions { { 0, TextPosition() } };
    // Counts through the prolog and the root's start tag, which no range covers, to find where the
    // first range stands.
    PositionCounter frame;
    frame.countTo(text, start->rootEnd);
    TextPosition at = frame.position();
    for (const ReadRange* range : scanned) {
        for (const auto& [offset, position] : range->positions)
            positions[offset] = beyond(at, position);
        // The next range is taken to begin where this one stopped, so the ends add up from range
        // to range without the bytes being read.
        at = beyond(at, range->end);
    }
    positions[text.size()] = at;
    bool positioned = true;
    const auto positionsAt = [&](const std::vector<std::size_t>& bounds) {
        std::vector<TextPosition> found;
        for (const std::size_t bound : bounds) {
            const auto it = positions.find(bound);
            // Stays false once a bound is missing. The callback has no way to fail, so it hands
            // back a default position and the flag is tested after the plan is assembled.
            positioned = positioned && it != positions.end();
            found.push_back(it == positions.end() ? TextPosition() : it->second);
        }
        return found;
    };

    // Starts as the plan of the whole document, which assembleCutPlan turns into one that cuts or
    // leaves as it is.
    WrittenPlan written { wholeDocumentPlan(opened.identity), request.selectionOption,
        request.selectionValue, request.listed, selection };
    PartPlan& plan = written.plan;
    assembleCutPlan(text, *markSize, *selection, *cuts, positionsAt, plan);
    if (!positioned)
        return failed(Outcome::Refused, QStringLiteral("a part begins where no range says"));
    if (!plan.cut)
        return cannotJoin(QStringLiteral("an element open where a part would begin cannot "
                                         "frame it"));
    // Where the parts are read (each sealed here, or its own seal), that each but the first
    // begins with a start tag; the join with the seals reads none of the parts' bytes.
    for (std::size_t i = 0; i < plan.parts.size() && seals.empty(); ++i) {
        const PlannedPart& part = plan.parts[i];
        // part.begin counts from the file's start and `text` from after the mark, so the mark is
        // taken off. The first part begins at 0, in front of the mark, and has nothing to take
        // off.
        const std::size_t begin = std::size_t(part.begin) - (part.begin > 0 ? *markSize : 0);
        if ((!sealPart || std::size_t(*sealPart) == i + 1) && part.begin > 0 && begin < text.size()
            && (begin + 1 >= text.size() || !beginsStartTag(text, begin)))
            return failed(Outcome::Refused,
                QStringLiteral("part %1 would begin at bytes that hold no start tag").arg(i + 1));
    }
    // The ancestors' spans come from the lines, so the bytes they point at are looked at here
    // before they can frame a part.
    for (const PlannedPart& part : plan.parts) {
        for (const ByteSpan& ancestor : part.ancestors) {
            if (!opensElement(text,
                    { std::size_t(ancestor.begin) - *markSize,
                        std::size_t(ancestor.end) - *markSize }))
                return failed(Outcome::Refused,
                    QStringLiteral("it points at bytes that hold no start tag of an element "
                                   "open where a part begins"));
        }
    }

    if (sealPart) {
        // The number of parts is known only once the plan is assembled, so this cannot be tested
        // any earlier.
        if (*sealPart < 1 || std::size_t(*sealPart) > plan.parts.size())
            return failed(
                Outcome::Refused, QStringLiteral("the plan has no part %1").arg(*sealPart));
        QJsonObject seal = head;
        seal.insert(QStringLiteral("seal"), *sealPart);
        seal.insert(QStringLiteral("part"), partEntry(plan.parts[std::size_t(*sealPart - 1)]));
        // Covers the part's bytes together with the declaration, the DOCTYPE and its ancestors'
        // tags, so it needs the assembled plan and not just the part's bounds.
        seal.insert(QStringLiteral("fingerprint"),
            fingerprintText(
                partFingerprint(opened.bytes, plan, plan.parts[std::size_t(*sealPart - 1)])));
        if (!unchanged(request.path, opened))
            return failed(Outcome::CannotRead, cannotRead);
        return { Outcome::Done, QString(), lineOf(seal) };
    }
    if (!seals.empty()) {
        // One seal for each part, so that the loop below can pair them by index.
        if (seals.size() != plan.parts.size())
            return failed(Outcome::Refused,
                QStringLiteral("it holds %1 seals for a plan of %2 parts")
                    .arg(seals.size())
                    .arg(plan.parts.size()));
        for (std::size_t i = 0; i < seals.size(); ++i) {
            // A seal vouches for the bytes of the part it was made for, and only for those.
            if (sealedParts[i] != QJsonValue(partEntry(plan.parts[i])))
                return failed(Outcome::Refused,
                    QStringLiteral("the seal of part %1 was made for another part than the "
                                   "ranges give")
                        .arg(i + 1));
            plan.parts[i].fingerprint = seals[i];
        }
    } else {
        // Each call writes the fingerprint of its own part and otherwise just reads the plan and
        // the mapping, so the calls need no lock.
        onThreads(plan.parts.size(), threads, [&](std::size_t i) {
            plan.parts[i].fingerprint = partFingerprint(opened.bytes, plan, plan.parts[i]);
        });
    }
    // After the last fingerprint, so that digests of a file that changed meanwhile do not get into
    // a plan.
    if (!unchanged(request.path, opened))
        return failed(Outcome::CannotRead, cannotRead);
    const QByteArray json = planJson(written);
    // The plan is checked as a part reads it, so that no line makes a plan that --plan never
    // writes.
    QString fault;
    // The plan read back is dropped; only whether it reads matters, and `fault` says why it does
    // not.
    if (!readPlanJson(json, fault))
        return failed(Outcome::Refused, fault);
    return { Outcome::Done, QString(), json };
}

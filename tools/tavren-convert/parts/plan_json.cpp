// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/plan_json.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <xml_check.h>

namespace {

// What a reader of a plan checks first, so that a plan of another layout is refused. Format 1
// had no fingerprints.
constexpr int planFormat = 2;

// It also opens the longer refusals, which append their reason in parentheses, such as " (its
// parts end before the file does)".
const QString notAPlan = QStringLiteral("not a plan that --plan wrote");

// A span goes out as [begin, end] with the end exclusive, so [10, 25] covers 15 bytes. spanOf
// reads this form back.
QJsonArray spanJson(const ByteSpan& span) { return { double(span.begin), double(span.end) }; }

// Offsets are whole numbers that a double holds exactly up to 2^53.
bool wholeNumber(const QJsonValue& value, qint64& number)
{
    constexpr double largestExact = 9007199254740992.0;
    if (!value.isDouble())
        return false;
    const double read = value.toDouble();
    // The bounds are tested before the cast, so that qint64 can hold what it is given. 1.5 casts
    // to 1 and is refused; 0 passes.
    if (read < 0 || read > largestExact || read != qint64(read))
        return false;
    // Written on success alone: otherwise the caller's own value stays, as the 0 of `format` in
    // readPlanJson does.
    number = qint64(read);
    return true;
}

// toArray gives an empty array for any other type, and the size is tested before the elements are
// reached. An empty span such as [0, 0] passes, a reversed one such as [9, 4] does not. `span` may
// be half written where this returns false.
bool spanOf(const QJsonValue& value, ByteSpan& span)
{
    const QJsonArray pair = value.toArray();
    return value.isArray() && pair.size() == 2 && wholeNumber(pair[0], span.begin)
        && wholeNumber(pair[1], span.end) && span.begin <= span.end;
}

// Sixteen hex digits: a JSON number would not hold 64 bits.
QString fingerprintText(quint64 fingerprint)
{
    // Width 16, base 16, padded with zeros: 255 becomes "00000000000000ff". fingerprintOf insists
    // on that width.
    return QStringLiteral("%1").arg(fingerprint, 16, 16, QLatin1Char('0'));
}

bool fingerprintOf(const QJsonValue& value, quint64& fingerprint)
{
    const QString text = value.toString();
    if (!value.isString() || text.size() != 16)
        return false;
    // toULongLong would take upper-case digits too. Holding each character to 0-9 and a-f leaves a
    // fingerprint one spelling, the one that fingerprintText writes.
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    bool read = false;
    fingerprint = text.toULongLong(&read, 16);
    return read;
}

// [0, 0] stands for a declaration or DOCTYPE that the file does not have. An empty span elsewhere,
// such as [5, 5], is not none, and layoutFault refuses it.
bool isNone(const ByteSpan& span) { return span.begin == 0 && span.end == 0; }

// What --plan never writes for a file of the plan's size, or nothing: a plan is outside input,
// and each of its spans is read, so none may reach past the file, and each part's frame must be
// one that its reading takes at a cost that the file bounds: no more ancestors than the items'
// depth has, each a start tag of its own. (Qt's reader looks each element's namespace up through
// every declaration in scope, so that a frame of one start tag repeated would cost the square of
// its length.)
QString layoutFault(const PartPlan& plan, const std::optional<ItemSelection>& selection)
{
    const qint64 size = plan.file.size;
    // The ends suffice, since spanOf has already required begin <= end. The parts' spans and their
    // ancestors' were held to the size as readPlanJson read them.
    if (plan.declaration.end > size || plan.doctype.end > size)
        return QStringLiteral("its declaration or DOCTYPE lies past the file's end");
    if (!plan.cut) {
        // front() needs at least one part, and readPlanJson refuses an empty list before it calls
        // this.
        const PlannedPart& whole = plan.parts.front();
        if (plan.parts.size() != 1 || plan.markSize != 0 || !isNone(plan.declaration)
            || !isNone(plan.doctype) || !whole.ancestors.empty() || !whole.openAtEnd.isEmpty()
            || whole.start.line != 1 || whole.start.column != 0)
            return QStringLiteral("a plan that does not cut has one part, the whole file, and "
                                  "points at nothing in it");
        return QString();
    }
    // The test for 0 must come before cutDepth - 1 is taken as an unsigned count below.
    const int cutDepth = selection ? plannedCutDepth(*selection) : 0;
    if (cutDepth == 0)
        return QStringLiteral("a plan that cuts chooses items at one depth from 2 to %1, or of "
                              "one name at any depth")
            .arg(deepestPlannedItemDepth);
    if (plan.parts.size() < 2)
        return QStringLiteral("a plan that cuts has two parts or more");
    // The mark is the three bytes EF BB BF, so it has no other length. It must also fit: a file of
    // 2 bytes cannot hold it.
    if ((plan.markSize != 0 && plan.markSize != 3) || plan.markSize > size)
        return QStringLiteral("a plan that cuts has a byte order mark of UTF-8 or none");
    // Where the content may begin: past the mark, the declaration and the DOCTYPE, in order.
    qint64 prolog = plan.markSize;
    // Nothing may stand between the mark and the declaration. After a mark of 3 bytes, [3, 41] is
    // taken and moves the prolog's end to 41, while [4, 41] is refused.
    if (!isNone(plan.declaration)) {
        if (plan.declaration.begin != prolog || plan.declaration.end == plan.declaration.begin)
            return QStringLiteral("its declaration does not begin the text");
        prolog = plan.declaration.end;
    }
    // A DOCTYPE may stand apart from the declaration, as XML allows white space and comments
    // between them, but it may not overlap it.
    if (!isNone(plan.doctype)) {
        if (plan.doctype.begin < prolog || plan.doctype.end == plan.doctype.begin)
            return QStringLiteral("its DOCTYPE does not follow the declaration");
        prolog = plan.doctype.end;
    }
    // An item at depth 3 lies in two elements, the root and its parent, so a part that begins at
    // one needs 2 start tags before it.
    const std::size_t ancestry = std::size_t(cutDepth - 1);
    for (std::size_t i = 0; i < plan.parts.size(); ++i) {
        const PlannedPart& part = plan.parts[i];
        const QString which = QString::number(i + 1);
        // Each line break and each UTF-16 unit takes a byte at least.
        if (part.start.line < 1 || part.start.line - 1 + part.start.column > part.begin
            || (i == 0 && (part.start.line != 1 || part.start.column != 0)))
            return QStringLiteral("part %1 begins at a line and column that its bytes cannot "
                                  "hold")
                .arg(which);
        // The first part is let off because it begins at byte 0 and holds the prolog itself.
        if (i > 0 && part.begin < prolog)
            return QStringLiteral("part %1 begins before the content").arg(which);
        // The elements open at a part's start: as many as the items' depth has ancestors, the
        // start tags in order and apart, between the prolog and the part.
        const std::size_t ancestors = i > 0 && part.begin < size ? ancestry : 0;
        // With items at depth 3, a part from byte 500 of 1000 must have exactly 2 ancestors; the
        // first part, or one that begins at byte 1000, must have none.
        if (part.ancestors.size() != ancestors)
            return QStringLiteral("part %1 has %2 ancestors, not %3")
                .arg(which)
                .arg(part.ancestors.size())
                .arg(ancestors);
        // The end of the last tag passed. Tags may touch, as [40, 46] and [46, 52] do, but not
        // overlap, and the shortest one, "<a>", takes 3 bytes.
        qint64 from = prolog;
        for (const ByteSpan& ancestor : part.ancestors) {
            if (ancestor.begin < from || ancestor.end - ancestor.begin < 3
                || ancestor.end > part.begin)
                return QStringLiteral("part %1's ancestors are not start tags in order before it")
                    .arg(which);
            from = ancestor.end;
        }
        // A part that reaches the file's end reads the document's own end tags. An earlier one
        // stops inside the items' ancestors, which runPart closes with these names, so there must
        // be one for each level.
        const qsizetype open = part.end < size ? qsizetype(ancestry) : 0;
        if (part.openAtEnd.size() != open)
            return QStringLiteral("part %1 has %2 elements open at its end, not %3")
                .arg(which)
                .arg(part.openAtEnd.size())
                .arg(open);
    }
    return QString();
}

} // namespace

// Gives nothing for an unknown option, or for a depth that is no number or out of range. For a
// path the result is what fromPath gives, its message dropped, so a caller has to word the refusal
// itself.
std::optional<ItemSelection> plannedSelection(const QString& option, const QString& value)
{
    if (option == QLatin1String("item-path")) {
        QString error;
        return ItemSelection::fromPath(value, &error);
    }
    if (option == QLatin1String("item-depth")) {
        bool isNumber = false;
        const int depth = value.toInt(&isNumber);
        if (isNumber && depth >= 1 && depth <= tavren::maxConvertibleDepth)
            return ItemSelection::atDepth(depth);
    }
    return std::nullopt;
}

// readPlanJson checks this layout field by field, so a key or a type changed here has to change
// there as well.
QByteArray planJson(const WrittenPlan& written)
{
    const PartPlan& plan = written.plan;
    QJsonArray parts;
    for (const PlannedPart& part : plan.parts) {
        QJsonArray ancestors;
        for (const ByteSpan& ancestor : part.ancestors)
            ancestors.append(spanJson(ancestor));
        parts.append(QJsonObject {
            { QStringLiteral("bytes"), spanJson({ part.begin, part.end }) },
            { QStringLiteral("line"), double(part.start.line) },
            { QStringLiteral("column"), double(part.start.column) },
            { QStringLiteral("ancestors"), ancestors },
            { QStringLiteral("open_at_end"), QJsonArray::fromStringList(part.openAtEnd) },
            { QStringLiteral("fingerprint"), fingerprintText(part.fingerprint) },
        });
    }
    // The selection is an object with a single key, the option's name: items at depth 3 give
    // {"item-depth":"3"}, the value kept as text.
    QJsonObject object {
        { QStringLiteral("format"), planFormat },
        { QStringLiteral("file"),
            QJsonObject {
                { QStringLiteral("size"), double(plan.file.size) },
                { QStringLiteral("modified_seconds"), double(plan.file.modifiedSeconds) },
                { QStringLiteral("modified_nanoseconds"), double(plan.file.modifiedNanoseconds) },
            } },
        { QStringLiteral("selection"),
            QJsonObject { { written.selectionOption, written.selectionValue } } },
        { QStringLiteral("cut"), plan.cut },
        { QStringLiteral("byte_order_mark"), double(plan.markSize) },
        { QStringLiteral("declaration"), spanJson(plan.declaration) },
        { QStringLiteral("doctype"), spanJson(plan.doctype) },
        { QStringLiteral("parts"), parts },
    };
    // Only where given, so that a plan without lists reads as before.
    if (!written.listed.isEmpty())
        object.insert(QStringLiteral("list"), QJsonArray::fromStringList(written.listed));
    // Compact output has no line breaks, and JSON escapes those inside strings, so the newline
    // added here is the only one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<WrittenPlan> readPlanJson(const QByteArray& json, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that does not parse gives an empty object, whose lookups are undefined. The isObject
    // tests below are what refuse it.
    const QJsonObject object = document.object();
    qint64 format = 0;
    // Tested before the other fields, which another layout may not have. A plan with no readable
    // format leaves `format` at 0 and gets the general refusal instead.
    if (document.isObject() && wholeNumber(object.value(QStringLiteral("format")), format)
        && format != planFormat) {
        error = QStringLiteral("a plan of format %1, which this tavren-convert does not read (it "
                               "reads format %2); make the plan again with its --plan")
                    .arg(format)
                    .arg(planFormat);
        return std::nullopt;
    }
    WrittenPlan written;
    PartPlan& plan = written.plan;
    const QJsonObject file = object.value(QStringLiteral("file")).toObject();
    const QJsonObject selection = object.value(QStringLiteral("selection")).toObject();
    const QJsonArray parts = object.value(QStringLiteral("parts")).toArray();
    // The terms stop at the first that fails, so selection.begin() is reached only once the size
    // is known to be 1. The number of parts is bounded before the loop reads them.
    const bool read = document.isObject() && format == planFormat
        && wholeNumber(file.value(QStringLiteral("size")), plan.file.size)
        && wholeNumber(file.value(QStringLiteral("modified_seconds")), plan.file.modifiedSeconds)
        && wholeNumber(
            file.value(QStringLiteral("modified_nanoseconds")), plan.file.modifiedNanoseconds)
        && selection.size() == 1 && selection.begin().value().isString()
        && object.value(QStringLiteral("cut")).isBool()
        && wholeNumber(object.value(QStringLiteral("byte_order_mark")), plan.markSize)
        && spanOf(object.value(QStringLiteral("declaration")), plan.declaration)
        && spanOf(object.value(QStringLiteral("doctype")), plan.doctype) && !parts.isEmpty()
        && parts.size() <= maxPlannedParts;
    if (!read) {
        error = notAPlan;
        return std::nullopt;
    }
    // Absent where --list was not given; else the names, each an element's.
    const QJsonValue list = object.value(QStringLiteral("list"));
    // planJson leaves an empty list out, so an array that is present but empty is refused.
    bool listRead = list.isUndefined() || (list.isArray() && !list.toArray().isEmpty());
    for (const QJsonValue& name : list.toArray()) {
        listRead = listRead && name.isString() && isXmlName(name.toString());
        written.listed.append(name.toString());
    }
    if (!listRead) {
        error = QStringLiteral("not a plan that --plan wrote");
        return std::nullopt;
    }
    written.selectionOption = selection.begin().key();
    written.selectionValue = selection.begin().value().toString();
    written.selection = plannedSelection(written.selectionOption, written.selectionValue);
    if (!written.selection) {
        error = notAPlan;
        return std::nullopt;
    }
    plan.cut = object.value(QStringLiteral("cut")).toBool();
    // Where the next part must begin. It lets no gap or overlap through: after [0, 400], a part
    // from 401 or from 399 is refused.
    qint64 previousEnd = 0;
    for (const QJsonValue& value : parts) {
        const QJsonObject entry = value.toObject();
        PlannedPart part;
        ByteSpan bytes;
        const QJsonArray ancestors = entry.value(QStringLiteral("ancestors")).toArray();
        const QJsonArray openAtEnd = entry.value(QStringLiteral("open_at_end")).toArray();
        bool fine = spanOf(entry.value(QStringLiteral("bytes")), bytes)
            && bytes.begin == previousEnd && bytes.end <= plan.file.size
            && wholeNumber(entry.value(QStringLiteral("line")), part.start.line)
            && wholeNumber(entry.value(QStringLiteral("column")), part.start.column)
            && entry.value(QStringLiteral("ancestors")).isArray()
            && entry.value(QStringLiteral("open_at_end")).isArray()
            && openAtEnd.size() < deepestPlannedItemDepth
            && fingerprintOf(entry.value(QStringLiteral("fingerprint")), part.fingerprint);
        // Refused before the spans are read, with a reason of its own. The part is not yet in
        // plan.parts, so its number from 1 is the size plus 1.
        if (fine && ancestors.size() >= deepestPlannedItemDepth) {
            error = notAPlan
                + QStringLiteral(" (part %1 has more ancestors than a plan cuts items deep)")
                      .arg(plan.parts.size() + 1);
            return std::nullopt;
        }
        for (const QJsonValue& ancestor : ancestors) {
            ByteSpan span;
            fine = fine && spanOf(ancestor, span) && span.end <= plan.file.size;
            part.ancestors.push_back(span);
        }
        // runPart writes these between "</" and '>' after the part's text, so each must be a plain
        // name that cannot read as other markup.
        for (const QJsonValue& name : openAtEnd) {
            fine = fine && name.isString() && isXmlName(name.toString());
            part.openAtEnd.append(name.toString());
        }
        if (!fine) {
            error = notAPlan;
            return std::nullopt;
        }
        part.begin = bytes.begin;
        part.end = bytes.end;
        previousEnd = bytes.end;
        plan.parts.push_back(std::move(part));
    }
    // The parts are known to touch from byte 0 on, so ending at the size shows that they cover the
    // whole file.
    if (previousEnd != plan.file.size) {
        error = notAPlan + QStringLiteral(" (its parts end before the file does)");
        return std::nullopt;
    }
    // This comes last because it relies on what the loop has established: ordered spans, none of
    // them past the file's end.
    const QString fault = layoutFault(plan, written.selection);
    if (!fault.isEmpty()) {
        error = notAPlan + QStringLiteral(" (") + fault + QLatin1Char(')');
        return std::nullopt;
    }
    return written;
}

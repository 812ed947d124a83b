// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/part_run.h"

#include "items/mapped_document.h"
#include "items/markup_scanner.h"
#include "parts/plan_fingerprint.h"

#include <QtCore/QFile>

#include <cctype>
#include <optional>
#include <string>

namespace {

bool readSpan(QFile& file, const ByteSpan& span, QByteArray& into)
{
    if (span.end == span.begin)
        return true;
    if (!file.seek(span.begin))
        return false;
    const QByteArray bytes = file.read(span.end - span.begin);
    if (bytes.size() != span.end - span.begin)
        return false;
    into += bytes;
    return true;
}

bool beginsWith(std::string_view bytes, std::string_view start)
{
    return bytes.substr(0, start.size()) == start;
}

bool endsWith(std::string_view bytes, std::string_view end)
{
    return bytes.size() >= end.size() && bytes.substr(bytes.size() - end.size()) == end;
}

// Whether `bytes` begin as a start tag does: a '<', then a name's first byte.
bool beginsStartTag(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes[0] != '<')
        return false;
    const auto first = static_cast<unsigned char>(bytes[1]);
    return first >= 0x80 || std::isalpha(first) || first == '_' || first == ':';
}

// Whether `tag` has the form of a start tag that leaves its element open.
bool isOpenStartTag(std::string_view tag)
{
    return tag.size() >= 3 && beginsStartTag(tag) && endsWith(tag, ">") && !endsWith(tag, "/>");
}

// What is wrong with what `part` reads of `file` by its plan, or nothing: the spans must hold what
// --plan points at (a declaration, a DOCTYPE, start tags, and the part beginning with an item's),
// so that a plan edited by hand frames the part's text with context alone and never with markup
// that would read the text as something else.
QString frameFault(std::string_view file, const PartPlan& plan, const PlannedPart& part)
{
    const auto bytesOf = [&](const ByteSpan& span) {
        return file.substr(std::size_t(span.begin), std::size_t(span.end - span.begin));
    };
    if (!plan.cut)
        return QString();
    const std::string_view declaration = bytesOf(plan.declaration);
    if (!declaration.empty() && !(beginsWith(declaration, "<?xml") && endsWith(declaration, "?>")))
        return QStringLiteral("no XML declaration");
    const std::string_view doctype = bytesOf(plan.doctype);
    if (!doctype.empty() && !(beginsWith(doctype, "<!DOCTYPE") && endsWith(doctype, ">")))
        return QStringLiteral("no DOCTYPE");
    for (const ByteSpan& ancestor : part.ancestors) {
        if (!isOpenStartTag(bytesOf(ancestor)))
            return QStringLiteral("no start tag of an element open where the part begins");
    }
    // Each part but the first, unless empty or at the end, begins with an item's start tag.
    if (part.begin > 0 && part.begin < part.end
        && !beginsStartTag(file.substr(std::size_t(part.begin), 2)))
        return QStringLiteral("no start tag where the part begins");
    return QString();
}

// What `part` reads of the file at `path` against its plan: CannotRun where its bytes are not
// those that it was planned for, by their fingerprint (one more pass over them, from the page
// cache that the reading then reads them from again), or where they are not what the plan
// points at.
std::optional<StreamOutcome> planRefusal(
    const QString& path, const PartPlan& plan, const PlannedPart& part)
{
    MappedDocument document;
    FileIdentity file;
    const bool same = regularFileIdentity(path, file) && file == plan.file
        && (plan.file.size == 0 || document.open(path))
        && qint64(document.bytes().size()) == plan.file.size
        && partFingerprint(document.bytes(), plan, part) == part.fingerprint
        && (plan.file.size == 0 || document.intact());
    if (!same)
        return StreamOutcome { CannotRun,
            QStringLiteral("tavren-convert: %1 is not the file that the plan was made for "
                           "(its size, modification time or bytes differ)")
                .arg(path) };
    const QString fault = frameFault(document.bytes(), plan, part);
    if (!fault.isEmpty())
        return StreamOutcome { CannotRun,
            QStringLiteral("tavren-convert: the plan points at bytes of %1 that hold %2")
                .arg(path, fault) };
    return std::nullopt;
}

} // namespace

StreamOutcome runPart(
    const PartOf& of, const ItemSelection& selection, LineOutput& output, const RunOptions& options)
{
    const QString& path = of.path;
    const PartPlan& plan = of.plan;
    const PlannedPart& part = plan.parts[std::size_t(of.number - 1)];
    if (const std::optional<StreamOutcome> refusal = planRefusal(path, plan, part))
        return *refusal;
    if (!plan.cut)
        return runItems({ path, std::nullopt }, selection, output, options);
    if (part.begin == part.end)
        return { Converted, QString(), 0, false, Route::StreamCut };

    Resumption resumption;
    resumption.inputOffset = qMax(part.begin, plan.markSize);
    const bool toTheEnd = part.end == plan.file.size;
    resumption.inputEnd = toTheEnd ? -1 : part.end;
    QByteArray frame;
    if (part.begin > 0) {
        QFile document(path);
        bool read = document.open(QIODevice::ReadOnly)
            && readSpan(document, plan.declaration, frame)
            && readSpan(document, plan.doctype, frame);
        for (const ByteSpan& ancestor : part.ancestors) {
            QByteArray tag;
            read = read && readSpan(document, ancestor, tag);
            frame += namespaceWrapping(std::string_view(tag.constData(), std::size_t(tag.size())));
        }
        if (!read)
            return { CannotRun,
                QStringLiteral("tavren-convert: cannot read %1: %2")
                    .arg(path, document.errorString()) };
    }
    resumption.setFrame(std::move(frame), part.start);
    if (!toTheEnd) {
        for (qsizetype open = part.openAtEnd.size() - 1; open >= 0; --open)
            resumption.closing += "</" + part.openAtEnd[open].toUtf8() + '>';
    }
    RunOptions quiet = options;
    quiet.progress = nullptr;
    const StreamOutcome outcome = runItems({ path, resumption }, selection, output, quiet);
    if (outcome.status != NotConverted || outcome.readerFault || toTheEnd)
        return outcome;
    // The lines are those of this part, which went out already; the message is the one the
    // document's rest may outrank, which Qt's reader alone finds.
    resumption.inputEnd = -1;
    resumption.closing.clear();
    LineOutput dropped(false);
    quiet.route = Route::Serial;
    StreamOutcome rest = runItems({ path, resumption }, selection, dropped, quiet);
    rest.route = outcome.route;
    rest.resumed = outcome.resumed;
    return rest;
}

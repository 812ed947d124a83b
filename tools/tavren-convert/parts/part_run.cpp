// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "parts/part_run.h"

#include "items/markup_scanner.h"

#include <QtCore/QFile>

namespace {

const std::function<void(qint64, qint64)> noProgress = [](qint64, qint64) {};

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

} // namespace

StreamOutcome streamPart(const QString& path, const PartPlan& plan, int number,
    const ItemSelection& selection, int threads, LineOutput& output)
{
    FileIdentity file;
    if (!regularFileIdentity(path, file) || !(file == plan.file))
        return { CannotRun,
            QStringLiteral("tavren-convert: %1 is not the file that the plan was made for "
                           "(its size or modification time differ)")
                .arg(path) };
    if (!plan.cut)
        return streamItems(path, selection, threads, output, noProgress);
    const PlannedPart& part = plan.parts[std::size_t(number - 1)];
    if (part.begin == part.end)
        return { Converted, QString() };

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
    const StreamOutcome outcome = streamItemsSerially(path, selection, threads, output, noProgress,
        IncrementalDecoder::defaultChunkSize, &resumption);
    if (outcome.status != NotConverted || outcome.readerFault || toTheEnd)
        return outcome;
    // The lines are those of this part, which went out already; the message is the one the
    // document's rest may outrank.
    resumption.inputEnd = -1;
    resumption.closing.clear();
    LineOutput dropped(false);
    return streamItemsSerially(path, selection, threads, dropped, noProgress,
        IncrementalDecoder::defaultChunkSize, &resumption);
}

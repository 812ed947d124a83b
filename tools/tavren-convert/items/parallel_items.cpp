// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/parallel_items.h"

#include "conversion/item_pipeline.h"
#include "items/item_reader.h"
#include "items/skeleton_source.h"
#include "reading/xml_decoding.h"

#include "items/mapped_document.h"

#include <QtCore/QStringConverter>

#include <atomic>

// Returns nullopt where this way does not apply or did not get through. Items are delivered while
// the document is still being checked, so linesWritten may then be above zero and tells how many
// lines had already been handed to the output.
std::optional<StreamOutcome> streamItemsInParallel(const QString& path,
    const ItemSelection& selection, int threads, LineOutput& output,
    const std::function<void(qint64 read, qint64 size)>& progress, qint64& linesWritten,
    CuttingLimits limits)
{
    linesWritten = 0;
    if (threads < 2 || path == QLatin1String("-"))
        return std::nullopt;
    MappedDocument document;
    if (!document.open(path))
        return std::nullopt;
    const std::string_view bytes = document.bytes();
    const XmlEncoding encoding
        = detectXmlEncoding(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const auto named = QStringConverter::encodingForName(encoding.name.constData());
    // The text is cut by its bytes as they stand, with no decoding first, so only UTF-8 is taken.
    if (!encoding.error.isEmpty() || !named || *named != QStringConverter::Utf8)
        return std::nullopt;
    const std::string_view text = bytes.substr(std::size_t(encoding.markSize));

    bool batchFailed = false; // set on the delivering thread, read after finish()
    qint64 written = 0;
    // Atomic because beforeRead reads it while delivery is still adding to it; the plain variables
    // above are read only once the pipeline has finished.
    std::atomic<qint64> batchesDelivered = 0;
    // The callbacks hold references to the variables above, which therefore have to be declared
    // before the pipeline to outlive it.
    ItemPipeline pipeline(
        threads,
        [&](ItemResult&& result) {
            if (result.status != Converted) {
                batchFailed = true;
                return false;
            }
            written += result.lines;
            ++batchesDelivered;
            return output.append(result.line);
        },
        [&] { return output.flush(); });
    if (!pipeline.startFailure().isEmpty())
        return std::nullopt;
    SkeletonSource skeleton(
        text, encoding.markSize, selection,
        [&](ItemJob&& job) { return pipeline.submit(std::move(job)); }, limits);
    // The reader asks for the next piece once it has read all of the last: the placeholders in
    // it have passed, and the batches cut before them may go.
    const std::function<bool()> beforeRead = [&] {
        pipeline.release(skeleton.itemsPassed());
        // Offsets in the skeleton leave out the byte order mark, those in the document include it:
        // with a mark of 3 bytes, 1000 becomes 1003.
        document.forgetBefore(
            std::size_t(encoding.markSize) + skeleton.neededFrom(batchesDelivered));
        return pipeline.flush();
    };
    const std::atomic<bool> noItemRefused = false;
    ItemReader reader(
        path, selection, skeleton, pipeline, beforeRead, noItemRefused, progress, &skeleton);
    const bool checked = reader.run().status == Converted && skeleton.complete();
    // Batches cut after the reader's last request have not been released by beforeRead, so they
    // are let go here, and only if the whole check succeeded.
    if (checked)
        pipeline.release(skeleton.itemsPassed());
    else
        pipeline.stopDelivering();
    const bool delivered = pipeline.finish();
    linesWritten = written;
    // Tested first, so that an output failure is reported as CannotRun and not returned as
    // nullopt.
    if (!output.error.isEmpty())
        return StreamOutcome { CannotRun, QString() };
    if (!checked || !delivered || batchFailed)
        return std::nullopt;
    return StreamOutcome { Converted, QString(), skeleton.chosen() };
}

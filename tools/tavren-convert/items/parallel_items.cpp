// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/parallel_items.h"

#include "conversion/item_pipeline.h"
#include "items/item_reader.h"
#include "items/skeleton_source.h"
#include "reading/xml_decoding.h"

#include <QtCore/QFile>
#include <QtCore/QStringConverter>

#include <sys/stat.h>

#include <atomic>

namespace {

bool isRegularFile(const QFile& file)
{
    struct stat status;
    return fstat(file.handle(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

std::optional<StreamOutcome> streamItemsInParallel(const QString& path,
    const ItemSelection& selection, int threads, LineOutput& output,
    const std::function<void(qint64 read, qint64 size)>& progress, qint64& linesWritten,
    CuttingLimits limits)
{
    linesWritten = 0;
    if (threads < 2 || path == QLatin1String("-"))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !isRegularFile(file) || file.size() <= 0)
        return std::nullopt;
    const qint64 size = file.size();
    const uchar* bytes = file.map(0, size);
    if (!bytes)
        return std::nullopt;
    const auto* data = reinterpret_cast<const char*>(bytes);
    const XmlEncoding encoding = detectXmlEncoding(QByteArrayView(data, size));
    const auto named = QStringConverter::encodingForName(encoding.name.constData());
    if (!encoding.error.isEmpty() || !named || *named != QStringConverter::Utf8)
        return std::nullopt;
    const std::string_view text(data + encoding.markSize, std::size_t(size - encoding.markSize));

    bool batchFailed = false; // set on the delivering thread, read after finish()
    qint64 written = 0;
    ItemPipeline pipeline(
        threads,
        [&](ItemResult&& result) {
            if (result.status != Converted) {
                batchFailed = true;
                return false;
            }
            written += result.lines;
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
        pipeline.release(skeleton.placeholdersPassed());
        return pipeline.flush();
    };
    const std::atomic<bool> noItemRefused = false;
    ItemReader reader(
        path, selection, skeleton, pipeline, beforeRead, noItemRefused, progress, &skeleton);
    const bool checked = reader.run().status == Converted && skeleton.complete();
    if (checked)
        pipeline.release(skeleton.placeholdersPassed());
    else
        pipeline.stopDelivering();
    const bool delivered = pipeline.finish();
    linesWritten = written;
    if (!output.error.isEmpty())
        return StreamOutcome { CannotRun, QString() };
    if (!checked || !delivered || batchFailed)
        return std::nullopt;
    return StreamOutcome { Converted, QString(), skeleton.chosen() };
}

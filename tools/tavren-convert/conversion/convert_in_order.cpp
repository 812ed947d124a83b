// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#include "conversion/convert_in_order.h"

#include "conversion/document_conversion.h"
#include "conversion/item_pipeline.h"

QString convertInOrder(const QStringList& files, int threads, QJsonDocument::JsonFormat format,
    const std::function<bool(Conversion&&)>& deliver,
    const std::function<void(qsizetype done)>& progress, const tavren::ListedNames& listed)
{
    const qsizetype count = files.size();
    // One thread is the calling one, whose heap is the main one, which a large document's
    // conversion reuses best; and a single document has all the threads to itself.
    if (threads <= 1 || count == 1) {
        for (qsizetype index = 0; index < count; ++index) {
            if (!deliver(convertDocument(files.at(index), format, threads, listed)))
                break;
            progress(index + 1);
        }
        return QString();
    }
    qsizetype done = 0;
    ItemPipeline pipeline(
        threads,
        [&](ItemResult&& result) {
            if (!deliver({ result.status, std::move(result.line), std::move(result.error) }))
                return false;
            progress(++done);
            return true;
        },
        [] { return true; }, ItemPipeline::readingBacklog, ItemPipeline::Jobs::Documents);
    if (!pipeline.startFailure().isEmpty())
        return pipeline.startFailure();
    for (const QString& file : files) {
        ItemJob job;
        job.file = file;
        job.format = format;
        job.listed = &listed;
        if (!pipeline.submit(std::move(job)))
            break;
    }
    pipeline.finish();
    return QString();
}

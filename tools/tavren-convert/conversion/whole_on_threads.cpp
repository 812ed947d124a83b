// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/whole_on_threads.h"

#include "items/cut_reading.h"

#include <checked_translation.h>
#include <qt_json_writer.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

std::optional<Conversion> convertWholeOnThreads(
    const QString& path, QJsonDocument::JsonFormat format, int threads, CuttingLimits limits)
{
    const tavren::JsonLayout layout = format == QJsonDocument::Indented
        ? tavren::JsonLayout::Indented
        : tavren::JsonLayout::Compact;
    std::vector<tavren::WrittenChild> children; // on the delivering thread until readCut returns
    std::string skeleton;
    std::size_t doctypeEnd = 0;
    qint64 chosen = 0;
    const CutReadingOptions options { limits, wholeOnThreadsLargest,
        [&](SkeletonSource& source) { source.writeValues(layout, skeleton, doctypeEnd); } };
    const CutReading reading = readCut(
        path, ItemSelection::atDepth(2), threads,
        [&](ItemResult&& result) {
            for (tavren::WrittenChild& child : result.values)
                children.push_back(std::move(child));
            return true;
        },
        [] { return true; }, [](qint64, qint64) {}, options, chosen);
    if (reading != CutReading::Checked)
        return std::nullopt;

    // What lies outside the children passed Qt's reader, with placeholders for them; the
    // skeleton's empty elements stand where they stood.
    std::string json;
    try {
        json = tavren::translateCheckedUtf8(skeleton.data(), doctypeEnd);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::string().swap(skeleton);
    std::string written;
    if (json.empty()
        || tavren::assembleQtJsonDocument(json, children, layout, written)
            != tavren::QtJsonWriting::Written)
        return std::nullopt;
    std::string().swap(json);
    QByteArray bytes(written.data(), qsizetype(written.size()));
    std::string().swap(written);
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    return Conversion { Converted, std::move(bytes), QString() };
}

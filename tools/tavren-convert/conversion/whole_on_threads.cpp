// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "conversion/whole_on_threads.h"

#include "conversion/cut_reading.h"
#include "items/mapped_text.h"

#include <checked_translation.h>
#include <qt_json_assembly.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Copying this much takes longer than starting a thread, so each helper has at least this much
// of the output to write.
constexpr std::size_t bytesPerWritingThread = 256 * 1024;

// The pieces go to whichever thread is free, the calling one too, so that a thread that could
// not be made leaves its share to the others.
void writeOnThreads(tavren::QtJsonAssembly& assembly, char* out, int threads)
{
    std::atomic<std::size_t> next = 0;
    const auto writePieces = [&] {
        for (std::size_t piece; (piece = next.fetch_add(1)) < assembly.pieces();)
            assembly.write(piece, out);
    };
    const std::size_t helperCount = std::min(
        { std::size_t(threads - 1), assembly.size() / bytesPerWritingThread, assembly.pieces() });
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(helperCount);
        while (helpers.size() < helperCount)
            helpers.emplace_back(writePieces);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    writePieces();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

std::optional<Conversion> convertWholeOnThreads(const QString& path,
    QJsonDocument::JsonFormat format, const tavren::ListedNames& listed, const RunOptions& options)
{
    MappedText document;
    if (!document.open(path))
        return std::nullopt;
    const tavren::JsonLayout layout = format == QJsonDocument::Indented
        ? tavren::JsonLayout::Indented
        : tavren::JsonLayout::Compact;
    // On the delivering thread until readCut returns.
    tavren::QtJsonAssembly assembly(layout, &listed);
    std::string skeleton;
    std::size_t doctypeEnd = 0;
    CutRequest request(path, ItemSelection::atDepth(2).listing(listed), options);
    request.prepare
        = [&](SkeletonSource& source) { source.writeValues(layout, skeleton, doctypeEnd); };
    const CutReading reading = readCut(
        document, request,
        [&](ItemResult&& result) {
            assembly.add(std::move(result.values));
            return true;
        },
        [] { return true; });
    if (!reading.checked)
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
    if (json.empty() || assembly.plan(json) != tavren::QtJsonWriting::Written)
        return std::nullopt;
    std::string().swap(json);
    // One thread's translation would give nothing, which convertFile says.
    if (assembly.translatedSize() > options.jsonSizeLimit)
        return std::nullopt;

    // Written where it is handed on, with room for the line break that compact text lacks.
    QByteArray bytes(qsizetype(assembly.size() + 1), Qt::Uninitialized);
    writeOnThreads(assembly, bytes.data(), options.threads);
    if (assembly.size() > 0 && bytes[qsizetype(assembly.size()) - 1] == '\n')
        bytes.chop(1);
    else
        bytes[qsizetype(assembly.size())] = '\n';
    return Conversion { Converted, std::move(bytes), QString(), Route::WholeOnThreads };
}

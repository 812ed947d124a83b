// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds tavren-convert's parallel readings (the markup scanner, batches checked on threads, Qt's
// reader over what lies outside them) against the serial ones on one thread: for items, with the
// serial reading where the parallel one gives way, the same lines, exit status and message; for a
// whole document assembled from its root's children, the same bytes in both layouts.
//
// The first byte picks the items (every element at depth 1, 2 or 3, or those at /*/a) or the
// whole document, and how small the pieces of the scan and the batches are, so that short texts
// fill several, and batches hold the items of one parent or of several.
#include "parallel_comparison.h"

#include <QtCore/QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

ItemSelection selectionFor(std::uint8_t choice)
{
    if (choice % 4 < 3)
        return ItemSelection::atDepth(1 + choice % 4);
    QString error;
    return *ItemSelection::fromPath(QStringLiteral("/*/a"), &error);
}

CuttingLimits limitsFor(std::uint8_t choice)
{
    CuttingLimits limits;
    if (choice & 0x10)
        limits.bytesPerPiece = 1 + (choice >> 5);
    // From one item a batch to a few hundred bytes, which span several parents of short items.
    if (choice & 0x08) {
        const std::size_t step = 7 - (choice >> 5);
        limits.batchBytes = step == 0 ? 1 : step * 48;
    }
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString path = QStringLiteral("/tmp/fuzz_parallel-%1.xml").arg(getpid());
    {
        QFile file(path);
        const qint64 textSize = qint64(size) - 1;
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(data) + 1, textSize) != textSize)
            std::abort();
    }
    QString disagreement;
    if ((data[0] & 0x04) == 0) {
        disagreement
            = parallelDisagreement(path, selectionFor(data[0]), nullptr, limitsFor(data[0]));
    } else {
        for (const auto format : { QJsonDocument::Compact, QJsonDocument::Indented }) {
            if (disagreement.isEmpty())
                disagreement = wholeDisagreement(path, format, nullptr, limitsFor(data[0]));
        }
    }
    if (!disagreement.isEmpty()) {
        std::fprintf(stderr, "choice %d: %s\n", data[0] % 8, disagreement.toUtf8().constData());
        std::abort();
    }
    return 0;
}

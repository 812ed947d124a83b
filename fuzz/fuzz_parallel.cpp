// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds tavren-convert's parallel reading of items (the markup scanner, batches checked on
// threads, Qt's reader over what lies outside the items, and the serial reading where it gives
// way) against the serial reading on one thread: the same lines, exit status and message.
//
// The first byte picks the items (every element at depth 1, 2 or 3, or those at /*/a) and how
// small the pieces of the scan and the batches are, so that short texts fill several.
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
    if (choice & 0x08)
        limits.batchBytes = 1 + (choice >> 5) * 16;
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
    const QString disagreement
        = parallelDisagreement(path, selectionFor(data[0]), nullptr, limitsFor(data[0]));
    if (!disagreement.isEmpty()) {
        std::fprintf(stderr, "selection %d: %s\n", data[0] % 4, disagreement.toUtf8().constData());
        std::abort();
    }
    return 0;
}

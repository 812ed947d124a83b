// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_CUTTING_LIMITS_H
#define TAVREN_CONVERT_CUTTING_LIMITS_H

#include <cstddef>

// How much of the document one piece of the skeleton scans, and how many bytes of items one
// batch holds (an item larger than that goes alone).
struct CuttingLimits {
    // Document bytes that one piece scans; the reader's window then holds little.
    std::size_t bytesPerPiece = 1024 * 1024;
    // Enough that Qt's reader and a short DOCTYPE cost little per item, few enough that the
    // threads share the work; a long DOCTYPE or long namespace declarations on the ancestors
    // make batches larger (see skeleton_source.cpp).
    std::size_t batchBytes = 64 * 1024;
    // Of a text that arrives as it is read, what one construct (an item, a comment, a tag) may
    // hold before the cut reading gives way to Qt's reader alone, which holds no construct but
    // an item.
    std::size_t largestHeldConstruct = 64 * 1024 * 1024;
};

#endif // TAVREN_CONVERT_CUTTING_LIMITS_H

// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_SCANNER_COMPARISON_H
#define TAVREN_SCANNER_COMPARISON_H

#include "items/markup_scanner.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <vector>

// One item as the scanner or Qt's reader sees it, in bytes.
struct FoundItem {
    std::size_t begin;
    std::size_t end;
    QByteArray name;
    std::vector<std::size_t> ancestorBegins; // root first
    bool operator==(const FoundItem& other) const
    {
        return begin == other.begin && end == other.end && name == other.name
            && ancestorBegins == other.ancestorBegins;
    }
};

// What one scan of a text reported, or the first rule of the scanner's own that it broke.
struct ScanResult {
    MarkupScanner::Status status = MarkupScanner::Status::Going;
    std::vector<FoundItem> items;
    std::size_t doctypeEnd = 0; // 0 without a DOCTYPE
    QString fault; // empty unless the reports overlap, leave gaps, run out of range or never end
};

// Scans `bytes` for the items at `depth` (or from there down, those of `soughtName` and the
// elements that hold none), `step` bytes a call, checking that the reports tile the text in
// order and that items with the same ancestry have the same ancestors.
ScanResult scanText(
    const QByteArray& bytes, int depth, std::size_t step, std::string_view soughtName = {});

// Empty when the scanner agrees with Qt's reader on `bytes` at `depth`, read in steps of each
// of `steps`: it keeps its own rules, reads the text alike at every step, and, where Qt's
// reader finds the text well-formed UTF-8, either declines it or reports the very elements that
// Qt's reader reports at that depth, with their ancestors. Otherwise what differs.
QString scannerDisagreement(
    const QByteArray& bytes, int depth, const std::vector<std::size_t>& steps);

#endif // TAVREN_SCANNER_COMPARISON_H

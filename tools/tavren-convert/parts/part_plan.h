// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_PART_PLAN_H
#define TAVREN_CONVERT_PART_PLAN_H

#include "items/item_selection.h"
#include "items/text_position.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

// The most parts a plan cuts a document into.
constexpr int maxPlannedParts = 1024;
// Items deeper than this are not cut into parts: their plan is one part. What the plan keeps of
// the ancestors at each place it might cut grows with the square of the depth.
constexpr int deepestPlannedItemDepth = 64;

// The depth at which a plan cuts before elements for the items that `selection` chooses, or 0
// where it cannot cut: items at one depth are cut before themselves, items of a name at any
// depth before the elements at their least depth, or below the root (where no element of the
// name is open, since an item is read whole by one part).
int plannedCutDepth(const ItemSelection& selection);

// Bytes of the file, from `begin` to before `end`.
struct ByteSpan {
    qint64 begin = 0;
    qint64 end = 0;
};

// One part of a document: the bytes of its own (the items that begin in them are its items),
// and what a reading of them needs to know of the bytes before.
struct PlannedPart {
    qint64 begin = 0;
    qint64 end = 0;
    TextPosition start; // where `begin` stands in the document, as Qt's reader counts
    std::vector<ByteSpan> ancestors; // the start tags of the elements open at `begin`, root first
    QStringList openAtEnd; // the names of the elements open at `end`, root first
    quint64 fingerprint = 0; // of the bytes that it reads (parts/plan_fingerprint.h)
};

// Which file a plan is for, as the system tells it cheaply; each part's fingerprint tells it by
// the bytes that the part reads.
struct FileIdentity {
    qint64 size = -1;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const FileIdentity& other) const
    {
        return size == other.size && modifiedSeconds == other.modifiedSeconds
            && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

// A document cut at item boundaries into parts that are read each on its own and give, in order,
// the lines of one reading of the whole.
struct PartPlan {
    FileIdentity file;
    // Whether the parts were cut; else the one part is the whole document, read as one run reads
    // it (a document that the markup scanner declines, one not in UTF-8).
    bool cut = false;
    qint64 markSize = 0; // the byte order mark's
    ByteSpan declaration; // the XML declaration, empty without one
    ByteSpan doctype; // empty without one
    std::vector<PlannedPart> parts;
};

// The size and modification time of the regular file at `path`; false for what is none.
bool regularFileIdentity(const QString& path, FileIdentity& identity);

// Where a plan is asked to cut a file of `size` bytes into `parts`: parts - 1 offsets, in
// order. Each cut moves on to the next item's start.
using CutChooser = std::function<std::vector<qint64>(qint64 size, int parts)>;
// Cuts into parts of the same size.
std::vector<qint64> evenCuts(qint64 size, int parts);

// How a plan is made: on up to `threads` threads, asked to cut where `cuts` says.
struct PlanOptions {
    int threads = 1;
    CutChooser cuts = evenCuts;
};

// A plan, or, where there is none, why.
struct Planned {
    PartPlan plan;
    QString error; // empty where the plan was made
};

// Plans `parts` parts (1 to maxPlannedParts) of the regular file at `path` for the items that
// `selection` chooses, each part with the fingerprint of the bytes that it reads; none where the
// file cannot be read or changes meanwhile.
Planned planParts(
    const QString& path, const ItemSelection& selection, int parts, const PlanOptions& options);

#endif // TAVREN_CONVERT_PART_PLAN_H

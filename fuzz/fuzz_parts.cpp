// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds a document cut into parts by tavren-convert's plan, each part streamed on its own, against
// the command's one-machine run over the whole document: the parts' lines in order up to the first
// part that fails, that part's exit status and its message are the whole run's.
//
// The first byte picks the item depth (1 to 3) and the number of parts (1 to 64); the second
// where the cuts are asked for: at every byte, or at places that it seeds, anywhere in the text
// (inside tags, attribute values, comments, CDATA sections, processing instructions, the
// DOCTYPE, references, multi-byte characters, between CR and LF). The plan moves each to the next
// item's start. Two of its bits also make the parts' cut reading take a batch for each item, and
// give way to Qt's reader at any construct of over 300 bytes. Each input runs a second time with
// the names of the first elements at depths 2 and 3 written as lists, which the plan carries to
// its parts. And the same plan, without the lists, joined from the summaries of 1 to 16 ranges
// (the second byte's low bits) must be --plan's byte for byte, or left to --plan where it must.
#include "element_name.h"
#include "input_file.h"
#include "names_to_list.h"
#include "parts_comparison.h"
#include "range_comparison.h"
#include "reading/xml_decoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int mostFuzzedParts = 64;

// Whether `choice` asks for a cut at every byte.
bool everyByte(std::uint8_t choice) { return choice & 0x80; }

CutChooser cutsFor(std::uint8_t choice)
{
    if (everyByte(choice)) {
        return [](qint64 size, int) {
            std::vector<qint64> cuts;
            for (qint64 at = 1; at < size && cuts.size() + 1 < std::size_t(maxPlannedParts); ++at)
                cuts.push_back(at);
            return cuts;
        };
    }
    return [choice](qint64 size, int parts) {
        // A small generator of its own, so that an input always asks for the same cuts.
        std::uint32_t state = 0x9E3779B9u ^ choice;
        std::vector<qint64> cuts;
        for (int part = 1; part < parts; ++part) {
            state = state * 1664525u + 1013904223u;
            cuts.push_back(qint64((std::uint64_t(state >> 8) * std::uint64_t(size + 1)) >> 24));
        }
        std::sort(cuts.begin(), cuts.end());
        return cuts;
    };
}

CuttingLimits limitsFor(std::uint8_t choice)
{
    CuttingLimits limits;
    if (choice & 0x40)
        limits.batchBytes = 1;
    if (choice & 0x20) {
        limits.bytesPerPiece = 16;
        limits.largestHeldConstruct = 300;
    }
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const InputFile input("fuzz_parts", reinterpret_cast<const char*>(data) + 2, qint64(size) - 2);
    const QString& path = input.path();
    const int depth = 1 + data[0] % 3;
    const int parts = 1 + (data[0] / 3) % mostFuzzedParts;
    const tavren::ListedNames listed = listedNames(namesToList(
        decodeXml(QByteArray(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2)).text));
    // And the outermost elements of a name that the input holds, at any depth.
    QString error;
    const std::optional<ItemSelection> byName = ItemSelection::fromPath(QStringLiteral("//")
            + elementNameInBytes(
                QByteArrayView(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2)),
        &error);
    for (const tavren::ListedNames* names :
        { static_cast<const tavren::ListedNames*>(nullptr), &listed }) {
        if (names && names->empty())
            continue;
        const ItemSelection selection
            = names ? ItemSelection::atDepth(depth).listing(*names) : ItemSelection::atDepth(depth);
        QString disagreement = partsDisagreement(
            path, selection, parts, cutsFor(data[1]), nullptr, limitsFor(data[1]));
        if (disagreement.isEmpty() && byName)
            disagreement = partsDisagreement(path, names ? byName->listing(*names) : *byName, parts,
                cutsFor(data[1]), nullptr, limitsFor(data[1]));
        const int ranges = 1 + data[1] % 16;
        // Each part's seal reads every range's summary, so sealing the parts one by one costs
        // the square of their number: it is left out where the cuts fall at every byte.
        const bool sealing = !everyByte(data[1]);
        if (disagreement.isEmpty() && !names)
            disagreement = rangeRouteFault(
                rangePlanComparison(path, selection, parts, ranges, cutsFor(data[1]), sealing),
                ranges);
        if (disagreement.isEmpty() && !names && byName)
            disagreement = rangeRouteFault(
                rangePlanComparison(path, *byName, parts, ranges, cutsFor(data[1]), sealing),
                ranges);
        if (!disagreement.isEmpty()) {
            std::fprintf(stderr, "depth %d, %d parts, cuts %d, %d names listed: %s\n", depth, parts,
                data[1], names ? int(names->names().size()) : 0, disagreement.toUtf8().constData());
            input.fail();
        }
    }
    return 0;
}

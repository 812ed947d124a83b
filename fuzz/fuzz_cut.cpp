// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds tavren-convert's cut reading (the markup scanner, batches checked on threads, Qt's reader
// over what lies outside them) against Qt's reader alone on one thread: for items, through the
// command's own entry (from the file on threads and on one, and through a pipe), with Qt's
// reader going on alone where the cut reading gives way, the same lines, exit status and
// message; for a
// whole document assembled from its root's children, the same bytes in both layouts, taken by the
// threads exactly when its translation fits the limit on the JSON text.
//
// The first byte picks the items (every element at depth 1, 2 or 3, or those at /*/a) or the
// whole document, and how small the pieces of the scan and the batches are, so that short texts
// fill several, and batches hold the items of one parent or of several. Items and the whole
// document are compared a second time with the names of the first elements at depths 2 and 3
// written as lists. For items, a byte 0x01 stands for its previous byte repeated past what a run
// outside the items keeps of itself, as in fuzz_outside_runs, so that short inputs make the long
// runs that a pipe's reading lets go of and resumes amid.
#include "cut_comparison.h"
#include "element_name.h"
#include "input_file.h"
#include "names_to_list.h"
#include "reading/xml_decoding.h"

#include <checked_translation.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// The text of an input for items, with each 0x01 expanded, up to a bound on the whole.
QByteArray withLongRuns(QByteArrayView bytes)
{
    constexpr qsizetype repeated = 700;
    constexpr qsizetype most = 64 * 1024;
    QByteArray text;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\x01' && at > 0 && text.size() + repeated <= most)
            text.append(repeated, bytes[at - 1]);
        else
            text.append(bytes[at]);
    }
    return text;
}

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

// The size of the whole document's translation as one thread makes it, 0 where it makes none.
std::size_t translatedSize(const std::uint8_t* text, std::size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(text), qsizetype(size));
    const tavren::XmlCheck check = tavren::checkXml(xml, tavren::maxConvertibleDepth);
    if (check.result != tavren::XmlCheck::WellFormed)
        return 0;
    try {
        return tavren::translateCheckedXml(xml, check).size();
    } catch (const std::exception&) {
        return 0;
    }
}

// The threads take a whole document exactly when its translation fits the limit on the JSON
// text, which they reckon from its parts.
QString jsonSizeLimitDisagreement(
    const QString& path, const std::uint8_t* text, std::size_t size, CuttingLimits limits)
{
    const std::size_t translated = translatedSize(text, size);
    if (translated == 0)
        return QString();
    for (const std::size_t limit : { translated, translated - 1 }) {
        CutRoute route {};
        const QString disagreement
            = wholeDisagreement(path, QJsonDocument::Compact, &route, limits, limit);
        if (!disagreement.isEmpty())
            return disagreement;
        if ((route == CutRoute::Taken) != (limit == translated))
            return QStringLiteral("a translation of %1 bytes, the limit %2: %3")
                .arg(translated)
                .arg(limit)
                .arg(route == CutRoute::Taken ? QStringLiteral("taken")
                                              : QStringLiteral("fell back"));
    }
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool items = (data[0] & 0x04) == 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    const QByteArray text = items ? withLongRuns(bytes) : bytes.toByteArray();
    const InputFile input("fuzz_cut", text);
    const QString& path = input.path();
    const tavren::ListedNames listed = listedNames(namesToList(decodeXml(text).text));
    QString disagreement;
    if (items) {
        const ItemSelection selection = selectionFor(data[0]);
        disagreement = cutDisagreement(path, selection, nullptr, limitsFor(data[0]));
        if (disagreement.isEmpty() && !listed.empty()) {
            disagreement
                = cutDisagreement(path, selection.listing(listed), nullptr, limitsFor(data[0]));
            if (!disagreement.isEmpty())
                disagreement.prepend(QStringLiteral("listing: "));
        }
        // And the outermost elements of a name that the input holds, at any depth.
        QString error;
        const std::optional<ItemSelection> byName
            = ItemSelection::fromPath(QStringLiteral("//") + elementNameInBytes(text), &error);
        if (disagreement.isEmpty() && byName)
            disagreement = cutDisagreement(path, *byName, nullptr, limitsFor(data[0]));
    } else {
        CutRoute route {};
        for (const auto format : { QJsonDocument::Compact, QJsonDocument::Indented }) {
            if (disagreement.isEmpty())
                disagreement = wholeDisagreement(path, format, &route, limitsFor(data[0]));
            if (disagreement.isEmpty() && !listed.empty()) {
                CutRoute listedRoute {};
                disagreement = wholeDisagreement(path, format, &listedRoute, limitsFor(data[0]),
                    tavren::maxJsonTextSize, listed);
                if (!disagreement.isEmpty())
                    disagreement.prepend(QStringLiteral("listing: "));
            }
        }
        // Taken, the text is UTF-8, which Qt decodes as the command does but for a leading
        // byte order mark, which it keeps.
        const bool leadingMark = size >= 4 && data[1] == 0xEF && data[2] == 0xBB && data[3] == 0xBF;
        if (disagreement.isEmpty() && route == CutRoute::Taken && !leadingMark)
            disagreement = jsonSizeLimitDisagreement(path, data + 1, size - 1, limitsFor(data[0]));
    }
    if (!disagreement.isEmpty()) {
        std::fprintf(stderr, "choice %d: %s\n", data[0] % 8, disagreement.toUtf8().constData());
        input.fail();
    }
    return 0;
}

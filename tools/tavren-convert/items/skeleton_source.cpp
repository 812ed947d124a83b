// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "items/skeleton_source.h"

#include "reading/xml_declaration.h"
#include "reading/xml_decoding.h"

#include <algorithm>

namespace {

const char placeholder[] = "<_/>";
// A batch holds at least this many times the DOCTYPE's size in items.
constexpr std::size_t doctypeShare = 4;
constexpr qint64 placeholderSize = sizeof placeholder - 1;

bool isWhiteSpace(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

// The UTF-16 units of UTF-8 text: one for each character, two beyond U+FFFF.
qint64 utf16Units(std::string_view bytes)
{
    qint64 units = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

} // namespace

SkeletonSource::SkeletonSource(std::string_view text, qint64 markSize,
    const ItemSelection& selection, std::function<bool(ItemJob&&)> submit, CuttingLimits limits)
    : text(text)
    , markSize(markSize)
    , selection(selection)
    , submit(std::move(submit))
    , limits(limits)
    , scanner(text, selection.depth())
    , decoder(QStringConverter::Utf8, documentDecodingFlags)
{
    // The batches' small documents carry it, since what it says (standalone="yes" above all)
    // changes what the check of their DOCTYPE and items allows.
    const XmlDeclaration read = readXmlDeclaration(
        QByteArrayView(text.data(), qMin(qsizetype(text.size()), xmlDeclarationRoom)));
    if (read.reading == XmlDeclaration::Reading::Read)
        declaration = text.substr(0, std::size_t(read.size));
}

void SkeletonSource::writeValues(
    tavren::JsonLayout layout, std::string& skeleton, std::size_t& doctypeEnd)
{
    valueLayout = layout;
    translationSkeleton = &skeleton;
    translationDoctypeEnd = &doctypeEnd;
}

std::optional<DecodedPiece> SkeletonSource::fail(ExitStatus failed, const QString& why)
{
    status = failed;
    reason = why;
    scanStatus = MarkupScanner::Status::Declined;
    return std::nullopt;
}

std::optional<DecodedPiece> SkeletonSource::next()
{
    piece.clear();
    pieceUnits = 0;
    while (piece.isEmpty()) {
        if (scanStatus != MarkupScanner::Status::Going)
            return std::nullopt;
        scanStatus = scanner.scan(limits.bytesPerPiece, *this);
        if (scanStatus == MarkupScanner::Status::Declined)
            return fail(NotConverted, QStringLiteral("the scanner does not take the text"));
        // Each piece's batches and placeholders go with it, so that once the reader asks for
        // the next piece, all that was submitted may be released.
        closeBatch();
        afterPlaceholder = false;
        // All before the first item lies outside the items, so the DOCTYPE stands in the
        // skeleton where it stands in the text.
        const std::string_view doctype = scanner.doctype();
        if (translationDoctypeEnd && !doctype.empty())
            *translationDoctypeEnd = std::size_t(doctype.data() - text.data()) + doctype.size();
        if (status != Converted)
            return std::nullopt;
    }
    QString decoded = decoder(piece);
    if (decoder.hasError() || decoded.size() != pieceUnits)
        return fail(NotConverted, QStringLiteral("bytes that are not UTF-8"));
    skeletonUnits += pieceUnits;
    return DecodedPiece { std::move(decoded), piece };
}

void SkeletonSource::outside(std::size_t begin, std::size_t end)
{
    const std::string_view bytes = text.substr(begin, end - begin);
    if (translationSkeleton)
        *translationSkeleton += bytes;
    if (afterPlaceholder && isWhiteSpace(bytes))
        return;
    afterPlaceholder = false;
    piece.append(bytes.data(), qsizetype(bytes.size()));
    pieceUnits += utf16Units(bytes);
}

std::shared_ptr<const ItemWrapping> SkeletonSource::currentWrapping()
{
    if (wrapping && wrappingAncestry == scanner.ancestry())
        return wrapping;
    auto made = std::make_shared<ItemWrapping>();
    ancestorNames.clear();
    for (const OpenElement& ancestor : scanner.ancestors()) {
        made->checked
            += namespaceWrapping(text.substr(ancestor.begin, ancestor.tagEnd - ancestor.begin));
        made->named += '<';
        made->named += ancestor.name;
        made->named += '>';
        made->names.emplace_back(ancestor.name);
        if (!selection.choosesEveryElement())
            ancestorNames.append(
                QString::fromUtf8(ancestor.name.data(), qsizetype(ancestor.name.size())));
    }
    for (auto name = made->names.rbegin(); name != made->names.rend(); ++name)
        made->closing += "</" + *name + '>';
    wrapping = std::move(made);
    wrappingAncestry = scanner.ancestry();
    return wrapping;
}

void SkeletonSource::item(std::size_t begin, std::size_t end, std::string_view name)
{
    if (afterPlaceholder) {
        ++placeholders.back().items;
    } else {
        placeholders.push_back({ skeletonUnits + pieceUnits, 1 });
        piece.append(placeholder, placeholderSize);
        pieceUnits += placeholderSize;
        afterPlaceholder = true;
    }
    ++itemCount;
    if (translationSkeleton) {
        *translationSkeleton += '<';
        *translationSkeleton += name;
        *translationSkeleton += "/>";
    }
    if (status != Converted)
        return;

    const std::size_t size = end - begin;
    if (batch && (wrappingAncestry != scanner.ancestry() || batch->bytes + size > batchBytes()))
        closeBatch();
    if (!batch) {
        batch = std::make_shared<ItemBatch>();
        batch->text = text;
        batch->declaration = declaration;
        batch->doctype = scanner.doctype();
        batch->wrapping = currentWrapping();
        batch->valueLayout = valueLayout;
    }
    bool chosen = true;
    if (!selection.choosesEveryElement()) {
        QStringList names = ancestorNames;
        names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        chosen = selection.matches(names);
    }
    chosenCount += chosen;
    batch->items.push_back({ begin, end, name.size(), chosen });
    batch->bytes += size;
}

void SkeletonSource::closeBatch()
{
    if (!batch)
        return;
    batchBegins.push_back(batch->items.front().begin);
    ItemJob job;
    job.batch = std::move(batch);
    job.releasedBy = itemCount;
    batch.reset();
    if (!submit(std::move(job)))
        fail(CannotRun, QString());
}

// Each batch is checked with the DOCTYPE before it, so a batch holds several times the DOCTYPE's
// size in items: a DOCTYPE of megabytes then costs a fraction more, not once per few items.
std::size_t SkeletonSource::batchBytes() const
{
    return std::max(limits.batchBytes, doctypeShare * scanner.doctype().size());
}

bool SkeletonSource::passed(qint64 start, qint64 end)
{
    if (placeholders.empty() || placeholders.front().start != start
        || end != start + placeholderSize)
        return false;
    passedCount += placeholders.front().items;
    placeholders.pop_front();
    return true;
}

bool SkeletonSource::complete() const
{
    return scanStatus == MarkupScanner::Status::Done && status == Converted && placeholders.empty()
        && passedCount == itemCount;
}

std::size_t SkeletonSource::neededFrom(qint64 delivered)
{
    for (; batchesForgotten < delivered && !batchBegins.empty(); ++batchesForgotten)
        batchBegins.pop_front();
    return batchBegins.empty() ? scanner.position() : batchBegins.front();
}
